#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "util/channel.h"
#include "util/wake_signal.h"

using namespace vt;

TEST(WakeSignal, OneHookCallPerRoundOfSends) {
  int calls = 0;
  auto wake = std::make_shared<WakeSignal>([&] { ++calls; });
  auto [tx, rx] = channel<int>();
  tx.send(0);
  EXPECT_EQ(calls, 0) << "no wake asked for yet";
  rx.wake_on_send(wake);
  tx.send(1);
  tx.send(2);
  EXPECT_EQ(calls, 1);
  wake->rearm();
  tx.send(3);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(rx.has_message());
  int v = 0;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rx.try_recv(v), RecvStatus::Message);
  EXPECT_FALSE(rx.has_message());
}

// A worker that ends without a last message leaves a closed channel, which
// the loop must see as soon as a message: the last sender's going wakes it.
TEST(WakeSignal, TheLastSendersGoingWakesAReceiverThatIsStillThere) {
  int calls = 0;
  auto wake = std::make_shared<WakeSignal>([&] { ++calls; });
  auto [tx, rx] = channel<int>();
  rx.wake_on_send(wake);
  std::optional<Sender<int>> copy(tx);
  copy.reset();
  EXPECT_EQ(calls, 0) << "another sender is left";
  { Sender<int> gone = std::move(tx); }
  EXPECT_EQ(calls, 1);
  int v = 0;
  EXPECT_EQ(rx.try_recv(v), RecvStatus::Closed);

  // A receiver already gone asks for nothing.
  auto [tx2, rx2] = channel<int>();
  rx2.wake_on_send(wake);
  wake->rearm();
  { Receiver<int> dropped = std::move(rx2); }
  { Sender<int> gone = std::move(tx2); }
  EXPECT_EQ(calls, 1);
}

TEST(WakeSignal, NoSendIsLeftWithoutAWake) {
  // A loop that sleeps until woken, as the frame loop does: rearm, drain, then
  // sleep unless the sends so far are all in. A lost wake leaves it asleep
  // with messages queued.
  constexpr int kSends = 20000;
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  auto wake = std::make_shared<WakeSignal>([&] {
    std::lock_guard lock(m);
    woken = true;
    cv.notify_one();
  });
  auto [tx, rx] = channel<int>();
  rx.wake_on_send(wake);
  std::thread sender([tx = std::move(tx)] {
    for (int i = 0; i < kSends; ++i) {
      tx.send(i);
      if (i % 64 == 0) std::this_thread::yield();
    }
  });
  int got = 0;
  bool stuck = false;
  while (got < kSends && !stuck) {
    wake->rearm();
    while (rx.try_recv()) ++got;
    if (got == kSends) break;
    std::unique_lock lock(m);
    stuck = !cv.wait_for(lock, std::chrono::seconds(30), [&] { return woken; });
    woken = false;
  }
  sender.join();
  EXPECT_FALSE(stuck) << "asleep with " << got << " of " << kSends << " taken";
  EXPECT_EQ(got, kSends);
}
