/*
 * Tests pick_folder, which runs a folder-picker program found on PATH, and picker_answer, which
 * turns a picker's exit status and output into a chosen directory. Shell scripts written to a
 * temporary bin folder play zenity and kdialog, with PATH set to that folder alone. Each call
 * gives a FolderPick: Chosen with a directory, Cancelled when a picker ran without giving a usable
 * directory, or NoPicker when none could run. kdialog is used when zenity is absent, and a zenity
 * cancel does not fall through to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "platform/folder_picker.h"

namespace vt {
// Lets gtest print a FolderPick in failure messages; the names are indexed by the enum's integer
// value, so they assume PickKind lists Chosen, Cancelled, NoPicker in that order.
void PrintTo(const FolderPick& p, std::ostream* os) {
  static const char* const kinds[] = {"Chosen", "Cancelled", "NoPicker"};
  *os << kinds[static_cast<int>(p.kind)] << " '" << p.dir << "'";
}
}  // namespace vt

using namespace vt;
namespace fs = std::filesystem;
using vt::test::TempDir;

namespace {

// PATH holds only a folder of stub picker scripts, so no system picker is found.
class PickerStubs : public ::testing::Test {
 protected:
  // Each test gets bin alone on PATH, a "chosen dir" whose name holds a space, and a photo file
  // that is not a directory.
  void SetUp() override {
    fs::create_directories(bin());
    fs::create_directories(chosen());
    std::ofstream(t_.file("photo.jpg")) << "x";
    path_.set(bin());
  }
  std::string bin() const { return t_.file("bin"); }
  std::string chosen() const { return t_.file("chosen dir"); }
  // Owner rights include execute; a script without it is no picker, as the next test shows.
  void script(const char* name, const std::string& body) {
    std::ofstream(bin() + "/" + name) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin() + "/" + name, fs::perms::owner_all);
  }

  test::TempDir t_;
  test::EnvGuard path_{"PATH"};
};

}  // namespace

TEST_F(PickerStubs, NoProgramOnPathIsNoPicker) {
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::NoPicker, ""}));
  // A file of that name that cannot be executed is not a picker either.
  std::ofstream(bin() + "/zenity") << "#!/bin/sh\necho /\n";
  EXPECT_EQ(pick_folder().kind, PickKind::NoPicker);
}

TEST_F(PickerStubs, AnswersMapToChosenOrCancelled) {
  const struct {
    const char* program;
    std::string body;
    FolderPick expected;
  } cases[] = {
      {"zenity", "printf '%s\\n' '" + chosen() + "'", {PickKind::Chosen, chosen()}},
      {"kdialog", "printf '%s\\n' '" + chosen() + "'", {PickKind::Chosen, chosen()}},
      {"zenity", "exit 1", {PickKind::Cancelled, ""}},
      {"kdialog", "exit 1", {PickKind::Cancelled, ""}},
      // It ran, but the answer is no directory: that is no choice, not a missing picker.
      {"zenity", "echo '" + t_.file("photo.jpg") + "'", {PickKind::Cancelled, ""}},
      {"zenity", "echo '" + t_.file("missing") + "'", {PickKind::Cancelled, ""}},
      {"zenity", "kill -9 $$", {PickKind::Cancelled, ""}},
  };
  // Both stubs are removed before each case, so exactly one picker is on PATH.
  for (const auto& c : cases) {
    fs::remove(bin() + "/zenity");
    fs::remove(bin() + "/kdialog");
    script(c.program, c.body);
    EXPECT_EQ(pick_folder(), c.expected) << c.program << ": " << c.body;
  }
}

// A zenity exit status of 1 is a cancel, and kdialog is then not run even though it would answer.
TEST_F(PickerStubs, ZenityCancelDoesNotFallBackToKdialog) {
  script("zenity", "exit 1");
  script("kdialog", "echo '" + chosen() + "'");
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::Cancelled, ""}));
}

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
  // Only status 0 counts, exactly one trailing line feed is removed, and the rest must name an
  // existing directory: dir followed by two line feeds keeps one and fails.
  for (const Case& c : cases) EXPECT_EQ(picker_answer(c.status, c.out), c.expected) << c.out;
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
  // An unset PATH is saved as empty and restored that way at the end.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", bin.c_str(), 1);  // only the stubs: no system picker is found

  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::NoPicker, ""}));  // no picker at all
  // The stub answers only when called with --getexistingdirectory, so the expected Chosen result
  // also checks the argument.
  script("kdialog", "[ \"$1\" = --getexistingdirectory ] && echo '" + t.file("chosen") + "'");
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::Chosen, t.file("chosen")}));  // the fallback
  // zenity exits 3 unless given --file-selection --directory; its answer winning over kdialog's
  // shows it is tried first.
  script("zenity",
         "[ \"$*\" = '--file-selection --directory' ] || exit 3\nprintf '%s\\n' '" + t.path() + "'");
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::Chosen, t.path()}));  // zenity first
  script("zenity", "exit 1");
  EXPECT_EQ(pick_folder(), (FolderPick{PickKind::Cancelled, ""}));  // cancelled: no second picker
  ::setenv("PATH", old_path.c_str(), 1);
}
