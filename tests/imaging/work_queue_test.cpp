// The decode workers' queue order and the workers' life.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "support/decode_fixtures.h"
#include "imaging/decode_worker.h"
#include "imaging/work_queue.h"
#include "support/wait_until.h"
#include "support/queue_picks.h"

namespace vt {
namespace {

using namespace std::chrono_literals;

std::vector<std::pair<size_t, std::string>> photos(std::vector<size_t> positions) {
  std::vector<std::pair<size_t, std::string>> v;
  for (size_t p : positions) v.push_back({p, "/f/" + std::to_string(p) + ".jpg"});
  return v;
}

std::vector<size_t> range(size_t a, size_t b) {
  std::vector<size_t> v;
  for (size_t i = a; i < b; ++i) v.push_back(i);
  return v;
}

size_t position_of(const std::string& path) { return std::stoul(path.substr(3)); }

std::vector<size_t> drain(WorkQueue& q) {
  std::vector<size_t> order;
  while (auto p = test::try_take_next(q)) order.push_back(position_of(*p));
  return order;
}

TEST(WorkQueueOrder, WindowTables) {
  struct Case {
    const char* what;
    std::vector<size_t> pending;
    size_t s, e;
    std::vector<size_t> want;
  };
  const Case cases[] = {
      {"initial window: list order", range(0, 6), 0, 0, {0, 1, 2, 3, 4, 5}},
      {"window past the end: nearest first", range(0, 4), 100, 120, {3, 2, 1, 0}},
      {"sparse", {50, 3, 17}, 10, 20, {17, 3, 50}},  // 3 scores -7, 50 scores -30
      {"window start only", {0, 1, 2, 3, 9}, 2, 3, {2, 3, 1, 0, 9}},
  };
  for (const Case& c : cases) {
    WorkQueue q;
    q.refill(photos(c.pending));
    q.set_window(c.s, c.e);
    EXPECT_EQ(drain(q), c.want) << c.what;
  }
}

TEST(WorkQueueOrder, OutwardsFromTheWindowWithTiesEitherWay) {
  WorkQueue q;
  q.refill(photos(range(0, 100)));
  q.set_window(20, 40);
  const std::vector<size_t> got = drain(q);
  ASSERT_EQ(got.size(), 100u);
  EXPECT_EQ(std::vector<size_t>(got.begin(), got.begin() + 20), range(20, 40));
  EXPECT_EQ(got[20], 40u);
  // Then 19 and 41 in either order, 18 and 42, ..., 0 and 60, then 61..99.
  for (size_t d = 1; d <= 20; ++d) {
    const std::set<size_t> pair{got[21 + 2 * (d - 1)], got[22 + 2 * (d - 1)]};
    EXPECT_EQ(pair, (std::set<size_t>{20 - d, 40 + d})) << "distance " << d;
  }
  EXPECT_EQ(std::vector<size_t>(got.begin() + 61, got.end()), range(61, 100));
}

// Every pick has the best score of what is pending, for random windows and
// window changes between picks.
TEST(WorkQueueOrder, EachPickHasTheBestScore) {
  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    std::set<size_t> pending;
    while (pending.size() < 60) pending.insert(rng() % 200);
    WorkQueue q;
    q.refill(photos(std::vector<size_t>(pending.begin(), pending.end())));
    while (!pending.empty()) {
      size_t s = rng() % 220, e = rng() % 220;
      if (rng() % 3 == 0) std::swap(s, e);
      q.set_window(s, e);
      const auto score = [&](size_t p) -> int64_t {
        if (s <= p && p < e) return 1'000'000'000 - int64_t(p);
        if (p < s) return int64_t(p) - int64_t(s);
        return int64_t(e) - int64_t(p);
      };
      int64_t best = INT64_MIN;
      for (size_t p : pending) best = std::max(best, score(p));
      const auto got = test::try_take_next(q);
      ASSERT_TRUE(got);
      const size_t p = position_of(*got);
      ASSERT_EQ(score(p), best) << "window [" << s << "," << e << ") took " << p;
      pending.erase(p);
    }
    EXPECT_FALSE(test::try_take_next(q));
  }
}

TEST(WorkQueue, RefillReplacesAndKeepsOneEntryPerPhoto) {
  WorkQueue q;
  q.refill(photos({1, 2, 3}));
  q.refill({{7, "/f/a"}, {2, "/f/b"}, {5, "/f/a"}});  // a repeated path keeps its last position
  EXPECT_EQ(q.pending_count(), 2u);
  EXPECT_EQ(test::try_take_next(q), "/f/b");
  EXPECT_EQ(test::try_take_next(q), "/f/a");
  EXPECT_EQ(test::try_take_next(q), std::nullopt);
}

// A photo aside is taken by no worker until it is given back at its place;
// a new list keeps it aside only if it still holds it.
TEST(WorkQueue, APhotoSetAsideWaitsUntilGivenBack) {
  WorkQueue q;
  q.refill(photos({0, 1, 2, 3}));
  EXPECT_TRUE(q.set_aside("/f/0.jpg"));
  EXPECT_TRUE(q.set_aside("/f/0.jpg"));    // aside already
  EXPECT_FALSE(q.set_aside("/f/9.jpg"));   // never listed
  EXPECT_EQ(q.pending_count(), 3u);
  EXPECT_EQ(q.aside_count(), 1u);
  EXPECT_EQ(test::try_take_next(q), "/f/1.jpg");
  EXPECT_FALSE(q.set_aside("/f/1.jpg"));   // taken by a worker already

  q.add(photos({0, 5}));  // listed again: stays aside, at its new place
  EXPECT_EQ(q.aside_count(), 1u);
  const uint64_t wakes = q.wake_count();
  q.give_back("/f/0.jpg");
  EXPECT_GT(q.wake_count(), wakes);  // a worker may take it now
  q.give_back("/f/0.jpg");           // back already: nothing more
  EXPECT_EQ(drain(q), (std::vector<size_t>{0, 2, 3, 5}));

  q.refill(photos({0, 1}));
  ASSERT_TRUE(q.set_aside("/f/1.jpg"));
  q.refill(photos({1, 2}));  // still listed: still aside
  EXPECT_EQ(drain(q), (std::vector<size_t>{2}));
  q.refill(photos({3}));     // no longer listed: forgotten
  EXPECT_EQ(q.aside_count(), 0u);
  q.give_back("/f/1.jpg");
  EXPECT_EQ(drain(q), (std::vector<size_t>{3}));
}

TEST(WorkQueue, WakeUps) {
  WorkQueue q;
  EXPECT_EQ(q.window(), (std::pair<size_t, size_t>{0, 0}));
  uint64_t w = q.wake_count();
  q.set_window(0, 0);  // the stored values: nothing happens
  EXPECT_EQ(q.wake_count(), w);
  q.set_window(3, 9);  // new values, nothing pending: stored, nobody woken
  EXPECT_EQ(q.window(), (std::pair<size_t, size_t>{3, 9}));
  EXPECT_EQ(q.wake_count(), w);
  q.refill({});  // an empty refill still wakes
  EXPECT_EQ(q.wake_count(), ++w);
  q.refill(photos({1}));
  EXPECT_EQ(q.wake_count(), ++w);
  q.set_window(3, 9);
  EXPECT_EQ(q.wake_count(), w);
  q.set_window(4, 9);
  EXPECT_EQ(q.wake_count(), ++w);
  q.shutdown();
  EXPECT_EQ(q.wake_count(), ++w);
  EXPECT_TRUE(q.stopped());
  EXPECT_EQ(test::try_take_next(q), std::nullopt);  // no work after the stop
  EXPECT_EQ(q.take_next(), std::nullopt);
}

// Receives until `n` messages came or the deadline passed.
std::vector<DecodeResult> receive(Receiver<DecodeResult>& rx, size_t n,
                                  std::chrono::milliseconds limit = test::kWorkerDeadline) {
  std::vector<DecodeResult> out;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (out.size() < n && std::chrono::steady_clock::now() < end) {
    DecodeResult r;
    if (rx.try_recv(r) == RecvStatus::Message) {
      out.push_back(std::move(r));
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  return out;
}

// Every message until every sender (every worker) is gone; none when the
// channel never closes.
std::optional<std::vector<DecodeResult>> receive_until_closed(Receiver<DecodeResult>& rx) {
  std::vector<DecodeResult> out;
  RecvStatus status = RecvStatus::Empty;
  const bool closed = test::wait_until([&] {
    for (DecodeResult r; (status = rx.try_recv(r)) == RecvStatus::Message;) out.push_back(std::move(r));
    return status == RecvStatus::Closed;
  });
  if (!closed) return std::nullopt;
  return out;
}

// True once every sender (every worker) is gone.
bool closes(Receiver<DecodeResult>& rx, std::chrono::milliseconds limit = test::kWorkerDeadline) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    DecodeResult r;
    if (rx.try_recv(r) == RecvStatus::Closed) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

OrError<ColorImage> tiny(const std::string&) { return OrError<ColorImage>::ok(ColorImage{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}}); }

TEST(DecodeWorkers, EveryPhotoOnceThenAllEndAtShutdown) {
  auto q = std::make_shared<WorkQueue>();
  auto [tx, rx] = channel<DecodeResult>();
  EXPECT_EQ(start_decode_workers(q, tx, kDecodeWorkers, tiny), 8u);
  tx = Sender<DecodeResult>();  // the workers hold the only senders
  q->refill(photos(range(0, 40)));
  const auto got = receive(rx, 40);
  ASSERT_EQ(got.size(), 40u);
  std::set<std::string> paths;
  for (const auto& r : got) {
    paths.insert(r.path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image->rgba, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  }
  EXPECT_EQ(paths.size(), 40u);
  q->refill({});  // wake them with nothing to do: they go back to waiting
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(closes(rx, 50ms));
  q->shutdown();
  EXPECT_TRUE(closes(rx));
}

TEST(DecodeWorkers, ErrorsAndPanicsAreValues) {
  auto q = std::make_shared<WorkQueue>();
  auto [tx, rx] = channel<DecodeResult>();
  // One worker: after the panic it must go on with the next photo.
  start_decode_workers(q, tx, 1, [](const std::string& p) -> OrError<ColorImage> {
    if (p == "/f/0.jpg") throw std::runtime_error("index out of range");
    if (p == "/f/1.jpg") return OrError<ColorImage>::fail("no embedded JPEG preview found");
    return tiny(p);
  });
  q->refill(photos({0, 1, 2}));
  const auto got = receive(rx, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].path, "/f/0.jpg");
  EXPECT_FALSE(got[0].ok());
  EXPECT_EQ(got[0].error, "panic during decode");
  EXPECT_EQ(got[1].error, "no embedded JPEG preview found");
  EXPECT_TRUE(got[2].ok());
  q->shutdown();
}

// Thumbnails in bulk yield the processor to the window: the workers run ten
// nice levels below the thread that started them (at most 19).
TEST(DecodeWorkers, RunBelowTheWindowsPriority) {
  const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  auto q = std::make_shared<WorkQueue>();
  auto [tx, rx] = channel<DecodeResult>();
  auto seen = std::make_shared<std::atomic<int>>(-100);
  start_decode_workers(q, tx, 1, [seen](const std::string& p) {
    *seen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return tiny(p);
  });
  q->refill(photos({0}));
  ASSERT_EQ(receive(rx, 1).size(), 1u);
  EXPECT_EQ(seen->load(), std::min(own + 10, 19));
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), own);
  q->shutdown();
}

// A loader that holds one photo until released, to act while it decodes.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, released = false;
  OrError<ColorImage> load(const std::string& p) {
    std::unique_lock l(m);
    entered = true;
    cv.notify_all();
    cv.wait(l, [&] { return released; });
    return tiny(p);
  }
  void wait_entered() {
    std::unique_lock l(m);
    cv.wait(l, [&] { return entered; });
  }
  void release() {
    std::lock_guard l(m);
    released = true;
    cv.notify_all();
  }
};

// Holds every photo until released, counting the decodes that began.
struct CountingGate {
  std::mutex m;
  std::condition_variable cv;
  size_t entered = 0;
  bool released = false;
  OrError<ColorImage> load(const std::string& p) {
    std::unique_lock l(m);
    ++entered;
    cv.notify_all();
    cv.wait(l, [&] { return released; });
    return tiny(p);
  }
  void wait_entered(size_t n) {
    std::unique_lock l(m);
    cv.wait(l, [&] { return entered >= n; });
  }
  size_t entered_now() {
    std::lock_guard l(m);
    return entered;
  }
  void release() {
    std::lock_guard l(m);
    released = true;
    cv.notify_all();
  }
};

TEST(DecodeLimit, WorkersOverTheLimitWaitUntilItRises) {
  auto q = std::make_shared<WorkQueue>();
  EXPECT_EQ(q->decode_limit(), SIZE_MAX);  // none until set
  q->set_decode_limit(1);
  auto [tx, rx] = channel<DecodeResult>();
  auto gate = std::make_shared<CountingGate>();
  start_decode_workers(q, tx, 3, [gate](const std::string& p) { return gate->load(p); });
  q->refill(photos({0, 1, 2}));
  gate->wait_entered(1);
  // The two other workers wait, however long they are given.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(gate->entered_now(), 1u);
  EXPECT_EQ(q->decoding_count(), 1u);
  EXPECT_EQ(q->pending_count(), 2u);
  q->set_decode_limit(3);  // a rise wakes them
  gate->wait_entered(3);
  EXPECT_EQ(q->decoding_count(), 3u);
  gate->release();
  EXPECT_EQ(receive(rx, 3).size(), 3u);
  q->shutdown();
}

// A photo given back with its thumbnail cached costs a worker a small read:
// the decode limit does not hold it back, but it holds back one given back
// without (its preview's decode failed).
TEST(DecodeLimit, APhotoGivenBackWithItsThumbnailCachedIsTakenOverTheLimit) {
  auto q = std::make_shared<WorkQueue>();
  q->refill(photos({0, 1, 2, 3}));
  ASSERT_TRUE(q->set_aside("/f/0.jpg"));
  ASSERT_TRUE(q->set_aside("/f/1.jpg"));
  q->set_decode_limit(1);
  auto [tx, rx] = channel<DecodeResult>();
  auto gate = std::make_shared<CountingGate>();
  start_decode_workers(q, tx, 3, [gate](const std::string& p) { return gate->load(p); });
  gate->wait_entered(1);  // /f/2.jpg
  q->give_back("/f/1.jpg", false);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(gate->entered_now(), 1u);  // the limit holds
  ASSERT_TRUE(q->set_aside("/f/1.jpg"));
  q->give_back("/f/0.jpg", true);
  gate->wait_entered(2);
  EXPECT_EQ(q->decoding_count(), 2u);
  EXPECT_EQ(q->pending_count(), 1u);  // /f/3.jpg waits for the limit
  q->give_back("/f/1.jpg", false);
  gate->release();
  EXPECT_EQ(receive(rx, 4).size(), 4u);
  q->shutdown();
}

TEST(DecodeWorkers, RefillDuringDecodeGivesTwoMessages) {
  auto q = std::make_shared<WorkQueue>();
  auto [tx, rx] = channel<DecodeResult>();
  auto gate = std::make_shared<Gate>();
  start_decode_workers(q, tx, 1, [gate](const std::string& p) { return gate->load(p); });
  q->refill(photos({4}));
  gate->wait_entered();
  q->refill(photos({4}));  // its thumbnail has not arrived yet
  gate->release();
  const auto got = receive(rx, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].path, "/f/4.jpg");
  EXPECT_EQ(got[1].path, "/f/4.jpg");
  q->shutdown();
}

TEST(DecodeWorkers, APhotoCountsAsDecodingFromItsTakingToItsResult) {
  auto q = std::make_shared<WorkQueue>();
  auto [tx, rx] = channel<DecodeResult>();
  auto gate = std::make_shared<Gate>();
  start_decode_workers(q, tx, 1, [gate](const std::string& p) { return gate->load(p); });
  EXPECT_EQ(q->decoding_count(), 0u);
  q->refill(photos({7}));
  gate->wait_entered();
  EXPECT_EQ(q->decoding_count(), 1u);
  EXPECT_EQ(q->pending_count(), 0u);
  gate->release();
  // Its result in hand, nothing is on its way any more, though the image
  // still holds its room until released.
  ASSERT_EQ(receive(rx, 1).size(), 1u);
  EXPECT_EQ(q->decoding_count(), 0u);
  q->shutdown();
}

TEST(DecodeWorkers, ShutdownWhileDecodingFinishesThatPhoto) {
  auto q = std::make_shared<WorkQueue>();
  auto [tx, rx] = channel<DecodeResult>();
  auto gate = std::make_shared<Gate>();
  start_decode_workers(q, tx, 1, [gate](const std::string& p) { return gate->load(p); });
  tx = Sender<DecodeResult>();
  q->refill(photos({1, 2, 3}));
  gate->wait_entered();
  q->shutdown();
  gate->release();
  const auto got = receive_until_closed(rx);
  ASSERT_TRUE(got) << "the worker never ended";
  ASSERT_EQ(got->size(), 1u);  // the photo in hand, nothing after the stop
  EXPECT_EQ((*got)[0].path, "/f/1.jpg");
}

TEST(DecodeWorkers, EndWhenTheReceiverIsGone) {
  auto q = std::make_shared<WorkQueue>();
  auto gate = std::make_shared<Gate>();
  {
    auto [tx, rx] = channel<DecodeResult>();
    start_decode_workers(q, tx, 1, [gate](const std::string& p) { return gate->load(p); });
    q->refill(photos({1, 2, 3}));
    gate->wait_entered();
  }  // the folder's receiving end is dropped while the photo decodes
  gate->release();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(q->pending_count(), 2u);  // the worker ended at its failed send
}

// Results the intake has not released hold the workers back: by count, or
// by the bytes of their images (the 2 x 1 test image holds 8).
TEST(DecodeBackPressure, WorkersStopAtEitherLimitWhileResultsAreHeld) {
  struct Case {
    const char* what;
    ResultLimits limits;
    size_t held;
  };
  const Case cases[] = {
      {"count", {4, size_t(1) << 30}, 4},
      {"bytes", {1000, 24}, 3},
  };
  for (const Case& c : cases) {
    auto q = std::make_shared<WorkQueue>(c.limits);
    auto [tx, rx] = channel<DecodeResult>();
    start_decode_workers(q, tx, 1, tiny);
    q->refill(photos(range(0, 50)));
    auto held = receive(rx, c.held);
    ASSERT_EQ(held.size(), c.held) << c.what;
    // None beyond the limit, however long the worker is given.
    EXPECT_TRUE(receive(rx, 1, 300ms).empty()) << c.what;
    EXPECT_EQ(q->results_out(), c.held) << c.what;
    EXPECT_EQ(q->pending_count(), 50 - c.held) << c.what;
    held.clear();  // the intake lets them go: the worker goes on
    EXPECT_EQ(receive(rx, c.held).size(), c.held) << c.what;
    q->shutdown();
  }
}

TEST(DecodeBackPressure, AResumingWorkerTakesTheWindowAsItIsThen) {
  auto q = std::make_shared<WorkQueue>(ResultLimits{5, size_t(1) << 30});
  auto [tx, rx] = channel<DecodeResult>();
  start_decode_workers(q, tx, 1, tiny);
  q->refill(photos(range(0, 100)));
  auto held = receive(rx, 5);
  ASSERT_EQ(held.size(), 5u);  // positions 0 to 4, in list order
  EXPECT_TRUE(receive(rx, 1, 300ms).empty());  // the worker waits at the limit
  q->set_window(60, 70);       // the user scrolled while the worker waited
  held.clear();
  std::vector<size_t> next;  // each result released as soon as it is seen
  while (next.size() < 13) {
    auto got = receive(rx, 1);
    if (got.empty()) break;
    next.push_back(position_of(got[0].path));
  }
  ASSERT_EQ(next.size(), 13u);
  EXPECT_EQ(std::vector<size_t>(next.begin(), next.begin() + 11),
            (std::vector<size_t>{60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70}));
  EXPECT_EQ(std::set<size_t>(next.begin() + 11, next.end()), (std::set<size_t>{59, 71}));
  q->shutdown();
}

TEST(DecodeBackPressure, EveryResultArrivesOnceAndErrorsHoldNoRoom) {
  auto q = std::make_shared<WorkQueue>(ResultLimits{16, size_t(1) << 30});
  auto [tx, rx] = channel<DecodeResult>();
  start_decode_workers(q, tx, kDecodeWorkers, [](const std::string& p) {
    return position_of(p) % 7 == 0 ? OrError<ColorImage>::fail("not a JPEG file") : tiny(p);
  });
  tx = Sender<DecodeResult>();
  q->refill(photos(range(0, 2000)));
  std::multiset<std::string> seen;
  size_t errors = 0, most_out = 0;
  std::vector<DecodeResult> frame;  // taken in batches, released a batch later
  const auto end = std::chrono::steady_clock::now() + test::kWorkerDeadline;
  while (seen.size() < 2000 && std::chrono::steady_clock::now() < end) {
    most_out = std::max(most_out, q->results_out());
    frame.clear();
    DecodeResult r;
    while (frame.size() < 32 && rx.try_recv(r) == RecvStatus::Message) {
      seen.insert(r.path);
      errors += r.ok() ? 0 : 1;
      frame.push_back(std::move(r));
    }
    std::this_thread::sleep_for(100us);
  }
  EXPECT_LE(most_out, 16u);
  EXPECT_EQ(errors, 286u);  // 0, 7, ..., 1995
  ASSERT_EQ(seen.size(), 2000u);
  for (size_t i = 0; i < 2000; ++i) EXPECT_EQ(seen.count(photos({i})[0].second), 1u) << i;
  frame.clear();
  EXPECT_EQ(q->results_out(), 0u);
  EXPECT_EQ(q->result_bytes_out(), 0u);
  q->shutdown();
  EXPECT_TRUE(closes(rx));
}

TEST(DecodeBackPressure, ShutdownEndsWorkersWaitingForRoom) {
  auto q = std::make_shared<WorkQueue>(ResultLimits{2, size_t(1) << 30});
  auto [tx, rx] = channel<DecodeResult>();
  start_decode_workers(q, tx, kDecodeWorkers, tiny);
  tx = Sender<DecodeResult>();
  q->refill(photos(range(0, 100)));
  auto held = receive(rx, 2);
  ASSERT_EQ(held.size(), 2u);
  q->shutdown();
  const auto rest = receive_until_closed(rx);
  ASSERT_TRUE(rest) << "a worker never ended";  // every worker ended, with the results still held
  EXPECT_TRUE(rest->empty());
}

TEST(DecodeWorkers, RealThumbnails) {
  fx::TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  fx::write_file(dir.file("a.jpg"), fx::jpeg_solid(1000, 750, fx::kGreen));
  fx::write_file(dir.file("b.nef"), fx::raw_file({std::nullopt, std::nullopt, {}, 20000}));
  auto q = std::make_shared<WorkQueue>();
  auto [tx, rx] = channel<DecodeResult>();
  start_decode_workers(q, tx);
  q->refill({{0, dir.file("a.jpg")}, {1, dir.file("b.nef")}});
  auto got = receive(rx, 2);
  q->shutdown();
  ::unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(got.size(), 2u);
  if (got[0].path != dir.file("a.jpg")) std::swap(got[0], got[1]);
  ASSERT_TRUE(got[0].ok()) << got[0].error;
  EXPECT_EQ(got[0].image->width, 384u);
  EXPECT_EQ(got[0].image->height, 288u);
  EXPECT_EQ(got[1].error, "no embedded JPEG preview found");
}

}  // namespace
}  // namespace vt
