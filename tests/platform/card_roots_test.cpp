#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/card_roots.h"
#include "platform/folder_picker.h"
#include "transfer/card_watcher.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using namespace vt;
using vt::test::TempDir;
namespace fs = std::filesystem;

TEST(FolderPicker, AnswerIsAnExistingDirectoryWithOneLineFeedRemoved) {
  TempDir t;
  const std::string dir = t.path();
  fs::create_directories(t.file("sub dir"));
  std::ofstream(t.file("file.jpg")) << "x";
  struct Case {
    int status;
    std::string out;
    std::optional<std::string> expected;
  } cases[] = {
      {0, dir + "\n", dir},
      {0, dir, dir},
      {0, dir + "/sub dir\n", dir + "/sub dir"},
      {1, "", std::nullopt},                    // cancelled
      {1, dir + "\n", std::nullopt},            // cancelled, whatever it printed
      {5, dir + "\n", std::nullopt},            // failed
      {0, dir + "\n\n", std::nullopt},          // only one LF is removed
      {0, dir + "/file.jpg\n", std::nullopt},   // not a directory
      {0, dir + "/missing\n", std::nullopt},
      {0, "\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(picker_answer(c.status, c.out), c.expected) << c.out;
}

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

TEST(CardWatch, MountParentsFromTheEnvironment) {
  ::setenv("VANTELLE_CARD_ROOTS", "/a::/b c:", 1);
  EXPECT_EQ(card_mount_parents(), (std::vector<std::string>{"/a", "/b c"}));
  ::unsetenv("VANTELLE_CARD_ROOTS");
  ::setenv("USER", "ana", 1);
  EXPECT_EQ(card_mount_parents(),
            (std::vector<std::string>{"/media/ana", "/run/media/ana", "/media", "/mnt"}));
}

TEST(FolderPicker, RunsThePickerProgramFromPath) {
  TempDir t;
  const fs::path bin = t.file("bin");
  fs::create_directories(bin);
  fs::create_directories(t.file("chosen"));
  auto script = [&](const char* name, const std::string& body) {
    std::ofstream(bin / name) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  };
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", bin.c_str(), 1);  // only the stubs: no system picker is found

  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::NoPicker, ""}));  // no picker at all
  script("kdialog", "[ \"$1\" = --getexistingdirectory ] && echo '" + t.file("chosen") + "'");
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::Chosen, t.file("chosen")}));  // the fallback
  script("zenity",
         "[ \"$*\" = '--file-selection --directory' ] || exit 3\nprintf '%s\\n' '" + t.path() + "'");
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::Chosen, t.path()}));  // zenity first
  script("zenity", "exit 1");
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::Cancelled, ""}));  // cancelled: no second picker
  ::setenv("PATH", old_path.c_str(), 1);
}
