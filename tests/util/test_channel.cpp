/*
 * Tests how the channel reacts as its ends go away. A send fails once the receiver is dropped. The
 * receiver reports Closed only after every sender clone is gone and the queue is empty. A blocking
 * receive ends after the last message.
 */
#include <gtest/gtest.h>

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
