// The GUI side of a file job: the drain keeps the records a job wrote into the
// open folder, and the progress block's "Annuler" stops the job.
#include "state/app_state.h"
#include "state/intake.h"
#include "state/job_ops.h"
#include "windows/job_progress.h"
#include "support/ui_harness.h"
#include "support/transfer_fixture.h"
#include "support/job_wait.h"
#include "support/wait_until.h"
#include "support/records.h"

namespace vt {
namespace {

using test::rated;

TEST(JobDrain, RecordsCarriedIntoTheOpenFolderReachItsNextSave) {
  AppState app;
  app.folder = "/shoot";
  app.metas["/shoot/a.jpg"] = rated(1);
  auto [tx, rx] = channel<JobProgress>();
  app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), TransferMode::Copy};
  JobProgress end;
  end.index = end.total = 2;
  end.done = true;
  end.carried = {{"/shoot/a (1).jpg", rated(4)}, {"/elsewhere/b.jpg", rated(5)}};
  tx.send(std::move(end));
  take_in_results(app);
  EXPECT_FALSE(app.job);
  EXPECT_EQ(app.metas.at("/shoot/a (1).jpg").stars, 4);
  EXPECT_EQ(app.metas.at("/shoot/a.jpg").stars, 1);
  EXPECT_FALSE(app.metas.count("/elsewhere/b.jpg"));
  EXPECT_TRUE(app.sidecar_dirty);
}

// Photos moved into their own folder: "a (1).jpg" goes to "a (1) (1).jpg", then
// "a.jpg" takes the name "a (1).jpg" it left. Taken in within one frame, the
// second photo's record stays under its new name.
TEST(JobDrain, ARecordCarriedToANameAnotherPhotoLeftInTheSameFrameIsKept) {
  AppState app;
  app.folder = "/shoot";
  app.files = {"/shoot/a (1).jpg", "/shoot/a.jpg"};
  app.metas["/shoot/a (1).jpg"] = rated(1);
  app.metas["/shoot/a.jpg"] = rated(2);
  auto [tx, rx] = channel<JobProgress>();
  app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), TransferMode::Move};
  JobProgress first{"a (1).jpg", std::nullopt, "/shoot/a (1).jpg", 1, 2, false};
  first.carried = {{"/shoot/a (1) (1).jpg", rated(1)}};
  JobProgress second{"a.jpg", std::nullopt, "/shoot/a.jpg", 2, 2, false};
  second.carried = {{"/shoot/a (1).jpg", rated(2)}};
  tx.send(std::move(first));
  tx.send(std::move(second));
  take_in_results(app);
  EXPECT_TRUE(app.files.empty());
  EXPECT_FALSE(app.metas.count("/shoot/a.jpg"));
  ASSERT_TRUE(app.metas.count("/shoot/a (1).jpg"));
  EXPECT_EQ(app.metas.at("/shoot/a (1).jpg").stars, 2);
  EXPECT_EQ(app.metas.at("/shoot/a (1) (1).jpg").stars, 1);
  EXPECT_TRUE(app.sidecar_dirty);
}

TEST(JobDrain, AWorkerGoneWithoutItsFinalMessageEndsTheJob) {
  AppState app;
  app.ingest_form.last_folder = "/dest/20240517";
  {
    auto [tx, rx] = channel<JobProgress>();
    app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), TransferMode::Ingest};
    tx.send(JobProgress{"a.jpg", std::nullopt, "/dest/20240517/a.jpg", 1, 2, false});
    take_in_results(app);
    EXPECT_TRUE(app.job);  // still running while its sender lives
  }
  take_in_results(app);
  EXPECT_FALSE(app.job);
  EXPECT_EQ(app.job_errors, std::vector<std::string>{"Tâche : arrêtée sans message de fin"});
  EXPECT_FALSE(app.folder);  // an ingest with an error opens nothing
}

TEST(JobDrain, StartResetsTheProgressOfThePreviousJob) {
  test::TempDir src, dst;
  test::write_text(src.file("a.jpg"), "a");
  AppState app;
  app.job_errors = {"old : error"};
  app.job_file = "old.jpg";
  app.job_done = 9;
  start_transfer_job(app, TransferMode::Copy, {{src.file("a.jpg"), {}}}, dst.path(), false, 0, 85);
  ASSERT_TRUE(app.job);
  EXPECT_TRUE(app.job_errors.empty());
  EXPECT_TRUE(app.job_file.empty());
  EXPECT_EQ(app.job_total, 1u);
  ASSERT_TRUE(test::wait_job_ended(app)) << "the job never ended";
  EXPECT_EQ(app.job_done, 1u);
  EXPECT_EQ(app.job_file, "a.jpg");
}

TEST(JobProgressBlock, CancelButtonStopsTheRunningJob) {
  test::UiHarness ui;
  AppState app;
  auto [tx, rx] = channel<JobProgress>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  app.job = RunningJob{std::move(rx), cancel, TransferMode::Ingest};
  app.job_done = 3;
  app.job_total = 10;
  ImVec2 lo, hi;
  const auto body = [&] {
    job_progress(app);
    lo = ImGui::GetItemRectMin();  // "Annuler": the last item while there are no errors
    hi = ImGui::GetItemRectMax();
  };
  ui.frame(body, ImVec2(-1, -1), false);
  EXPECT_GT(hi.x - lo.x, 20.0f);
  ui.click(body, ImVec2((lo.x + hi.x) / 2, (lo.y + hi.y) / 2));
  EXPECT_TRUE(cancel->load());
}

}  // namespace
}  // namespace vt
