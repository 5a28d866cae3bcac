// Every job start ends with a final message.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "transfer/job_launch.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

TEST(JobLaunch, EveryStartEndsWithAFinalMessage) {
  // A thread that cannot be created: one error line, then the end.
  RunningJob job = launch_job(TransferMode::Copy, 4, [](const Sender<JobProgress>&, const CancelFlag&) {},
                              [](std::function<void()>) { return false; });
  EXPECT_EQ(job.kind, TransferMode::Copy);
  std::vector<JobProgress> all = test::drain(job.progress_rx);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].error, "Tâche : impossible de démarrer le fil d’exécution");
  EXPECT_TRUE(all[1].done);
  EXPECT_EQ(all[1].total, 4u);
  // A body that throws outside its items.
  RunningJob thrown = launch_job(
      TransferMode::Export, 2, [](const Sender<JobProgress>&, const CancelFlag&) { throw std::runtime_error("x"); },
      [](std::function<void()> f) {
        f();
        return true;
      });
  all = test::drain(thrown.progress_rx);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].error, "Tâche : x");
  EXPECT_TRUE(all[1].done);
}

TEST(JobLaunch, TheEndSaysHowFarTheJobWent) {
  auto [tx, rx] = channel<JobProgress>();
  send_job_end(tx, 3, 7);
  const std::vector<JobProgress> all = test::drain(rx);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].done);
  EXPECT_EQ(all[0].index, 3u);
  EXPECT_EQ(all[0].total, 7u);
  EXPECT_FALSE(all[0].error);
  EXPECT_EQ(all[0].name, "");
}

}  // namespace
}  // namespace vt
