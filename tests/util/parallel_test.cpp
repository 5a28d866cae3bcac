// Under ThreadSanitizer these also check the hand-offs: the caller's plain
// writes before a loop or a queued job, and its plain reads after the loop,
// are reported as races if the ordering is not stated to the sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/channel.h"
#include "util/parallel.h"
#include "util/threads.h"

using namespace vt;

TEST(ParallelFor, EveryIndexOnceWithTheCallersData) {
  for (size_t n : {size_t(0), size_t(1), size_t(17), size_t(20000)}) {
    std::vector<size_t> in(n), seen(n, 0), out(n, 0);
    for (size_t i = 0; i < n; ++i) in[i] = 3 * i + 1;
    vt::parallel_for(size_t{0}, n, [&](size_t i) {
      ++seen[i];
      out[i] = in[i] * 2;
    });
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(seen[i], 1u) << "n=" << n << " i=" << i;
      ASSERT_EQ(out[i], 6 * i + 2) << "n=" << n << " i=" << i;
    }
  }
}

TEST(ParallelFor, ChunksTileTheRangeExactly) {
  // An offset start and a grain that does not divide the size.
  const uint32_t first = 5, last = 5 + 1000;
  std::vector<int> seen(last, 0);
  vt::parallel_for(tbb::blocked_range<uint32_t>(first, last, 16), [&](const tbb::blocked_range<uint32_t>& r) {
    ASSERT_LT(r.begin(), r.end());
    for (uint32_t i = r.begin(); i != r.end(); ++i) ++seen[i];
  });
  for (uint32_t i = 0; i < last; ++i) ASSERT_EQ(seen[i], i < first ? 0 : 1) << i;
}

TEST(ParallelFor, ExceptionFromABodyReachesTheCaller) {
  EXPECT_THROW(vt::parallel_for(size_t{0}, size_t{1000},
                                [](size_t i) {
                                  if (i == 637) throw std::runtime_error("chunk");
                                }),
               std::runtime_error);
}

TEST(PoolEnqueue, JobSeesWhatWasWrittenBeforeItWasQueued) {
  auto [tx, rx] = channel<std::string>();
  std::vector<std::string> inputs(8);
  for (size_t i = 0; i < inputs.size(); ++i) {
    inputs[i] = "photo " + std::to_string(i);
    pool_enqueue([&inputs, i, tx = tx] { tx.send(inputs[i] + " lue"); });
  }
  std::vector<std::string> got;
  for (size_t i = 0; i < inputs.size(); ++i) {
    auto m = rx.recv();
    ASSERT_TRUE(m);
    got.push_back(*m);
  }
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"photo 0 lue", "photo 1 lue", "photo 2 lue", "photo 3 lue", "photo 4 lue",
                                           "photo 5 lue", "photo 6 lue", "photo 7 lue"}));
}
