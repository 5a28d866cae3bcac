// The card watcher: which folders are cards, and the lists it sends.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "transfer/card_watcher.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using namespace vt;
using vt::test::TempDir;
namespace fs = std::filesystem;

TEST(CardWatch, SubFoldersHoldingDcimInParentAndPathOrder) {
  TempDir a, b;
  for (const char* card : {"Z_CARD", "EOS_DIGITAL", "NIKON"}) fs::create_directories(a.file(card) + "/DCIM");
  fs::create_directories(a.file("USB_STICK") + "/docs");       // no DCIM
  std::ofstream(a.file("DCIM")) << "a file, not a card";      // a file at the parent's level
  fs::create_directories(b.file("SD") + "/DCIM");
  std::ofstream(b.file("NOTDIR")) << "x";
  fs::create_directories(b.file("FILECARD"));
  std::ofstream(b.file("FILECARD") + "/DCIM") << "a file named DCIM";

  const CardList cards = look_for_cards({b.path(), a.path(), "/nonexistent/parent"});
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0], (CardInfo{b.file("SD") + "/DCIM", "Carte SD"}));
  EXPECT_EQ(cards[1], (CardInfo{a.file("EOS_DIGITAL") + "/DCIM", "Carte EOS_DIGITAL"}));
  EXPECT_EQ(cards[2].label, "Carte NIKON");
  EXPECT_EQ(cards[3].label, "Carte Z_CARD");
  EXPECT_TRUE(look_for_cards({}).empty());
}

TEST(CardWatch, FirstListAlsoWhenEmptyThenOnlyChangesEachWakingTheGui) {
  TempDir t;
  auto [tx, rx] = channel<CardList>();
  auto wakes = std::make_shared<std::atomic<int>>(0);  // outlives the test with the thread
  std::thread([tx = std::move(tx), p = t.path(), wakes]() mutable {
    card_watcher(std::move(tx), {p}, [wakes] { ++*wakes; }, std::chrono::milliseconds(5));
  }).detach();
  // The wake follows its list's send: wait for it.
  auto wakes_after = [&](int want) {
    test::wait_until([&] { return wakes->load() >= want; });
    return wakes->load();
  };
  std::optional<CardList> first = rx.recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->empty());
  EXPECT_EQ(wakes_after(1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // ten looks, nothing changed
  EXPECT_EQ(wakes->load(), 1);
  fs::create_directories(t.file("CARD") + "/DCIM");
  std::optional<CardList> second = rx.recv();
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ((*second)[0].label, "Carte CARD");
  EXPECT_EQ(wakes_after(2), 2);
  fs::remove_all(t.file("CARD"));
  std::optional<CardList> third = rx.recv();
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(third->empty());
  EXPECT_EQ(wakes_after(3), 3);
  // Dropping the receiver ends the thread at its next send.
}
