#include <gtest/gtest.h>

#include <barrier>
#include <tuple>
#include <thread>

#include "util/channel.h"

using namespace vt;

TEST(Channel, SendFailsOnceReceiverIsGone) {
  auto [tx, rx] = channel<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(2));
}

TEST(Channel, ClosedOnlyWhenEverySenderIsGoneAndDrained) {
  auto [tx, rx] = channel<int>();
  int v = 0;
  EXPECT_EQ(rx.try_recv(v), RecvStatus::Empty);
  {
    Sender<int> clone = tx;
    clone.send(7);
    { auto drop = std::move(tx); }
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Message);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Empty);  // the clone still lives
  }
  EXPECT_EQ(rx.try_recv(v), RecvStatus::Closed);
}

TEST(Channel, BlockingReceiveSeesMessagesThenEnd) {
  auto [tx, rx] = channel<int>();
  std::thread t([tx = std::move(tx)] {
    for (int i = 0; i < 100; ++i) tx.send(i);
  });
  int sum = 0;
  while (auto m = rx.recv()) sum += *m;
  t.join();
  EXPECT_EQ(sum, 4950);
}

// Whichever end goes last frees the channel; the other must be done with its
// lock by then. Run under ThreadSanitizer this shows any unlock of freed memory.
// Each round waits twice for three threads to meet, which a loaded machine
// makes slow: enough rounds to meet the race, not so many that it runs for minutes.
TEST(Channel, EndsDroppedOnTwoThreadsAtOnce) {
  constexpr int rounds = 500;
  Sender<int> tx;
  Receiver<int> rx;
  std::barrier sync(3);
  std::thread sender_side([&] {
    for (int i = 0; i < rounds; ++i) {
      sync.arrive_and_wait();
      { auto last = std::move(tx); }
      sync.arrive_and_wait();
    }
  });
  std::thread receiver_side([&] {
    for (int i = 0; i < rounds; ++i) {
      sync.arrive_and_wait();
      Receiver<int> replaced;
      replaced = std::move(rx);  // the move assignment closes too
      { auto last = std::move(replaced); }
      sync.arrive_and_wait();
    }
  });
  for (int i = 0; i < rounds; ++i) {
    std::tie(tx, rx) = channel<int>();
    tx.send(i);  // something left for the receiver to clear
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    EXPECT_FALSE(tx) << i;
    EXPECT_FALSE(rx) << i;
  }
  sender_side.join();
  receiver_side.join();
}

// A message may carry a sender of its own channel (a reply path handed back
// with a request); closing the receiver destroys it and must not deadlock.
struct Request {
  Sender<Request> reply_to;
};

TEST(Channel, ClosingWithAQueuedSenderOfItself) {
  auto [tx, rx] = channel<Request>();
  EXPECT_TRUE(tx.send(Request{tx}));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(Request{}));
}
