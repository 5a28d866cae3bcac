// Each save writes through a temporary name of its own, so that nothing
// standing at a temporary name, another writer's file included, stops it; and
// the leftovers of a killed save still go at the next open where the file
// system has no locks to tell them from a file being written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/sidecar_save.h"
#include "support/blocked_writes.h"
#include "sidecars/sidecar_json.h"
#include "support/open_wait.h"
#include "platform/held_files.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

bool rated_in_xmp(const std::string& xmp, int stars) {
  const auto text = test::get(xmp);
  return text && text->find("xmp:Rating=\"" + std::to_string(stars) + "\"") != std::string::npos;
}

TEST(TempNames, NothingStandingAtATemporaryNameBlocksASave) {
  TempDir outside;
  test::put(outside.file("target"), "outside");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> put;
    fs::file_type kind;
  };
  std::vector<int> held;
  const Case cases[] = {
      {"a folder", [](const std::string& at) { fs::create_directory(at); }, fs::file_type::directory},
      {"a link", [&](const std::string& at) { fs::create_symlink(outside.file("target"), at); }, fs::file_type::symlink},
      {"a file another save holds",
       [&](const std::string& at) {
         int fd = -1;
         ASSERT_EQ(create_held(at, 0666, fd), 0);
         held.push_back(fd);
       },
       fs::file_type::regular},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::put(dir.file("a.jpg"), "");
    AppState app;
    test::open_folder_now(app, dir.path());
    for (const char* sidecar : {".vantelle.json", "a.xmp"}) c.put(dir.file(std::string(sidecar) + ".vantelle-tmp"));
    app.metas[dir.file("a.jpg")].stars = 3;
    app.sidecar_dirty = app.xmp_dirty = true;
    flush_sidecars(app);
    EXPECT_FALSE(app.sidecar_error) << c.what << ": " << app.sidecar_error.value_or("");
    EXPECT_EQ(load_sidecar_json(dir.path())[dir.file("a.jpg")].stars, 3) << c.what;
    EXPECT_TRUE(rated_in_xmp(dir.file("a.xmp"), 3)) << c.what;
    for (const char* sidecar : {".vantelle.json", "a.xmp"})
      EXPECT_EQ(fs::symlink_status(dir.file(std::string(sidecar) + ".vantelle-tmp")).type(), c.kind) << c.what;
    for (int fd : held) ::close(fd);
    held.clear();
  }
  EXPECT_EQ(test::get(outside.file("target")), "outside");
}

TEST(TempNames, ATakenNameOfItsOwnIsPassedOver) {
  TempDir dir;
  test::BlockedWrites disk;  // notes the names it makes
  MetaMap m;
  m[dir.file("a.jpg")].stars = 1;
  ASSERT_FALSE(save_sidecar_json(dir.path(), m));
  ASSERT_EQ(disk.temps().size(), 1u);
  // The names of this writer's next saves: "<target>.<mark>-<pid>-<n>.vantelle-tmp", n counting up.
  const std::string first = disk.temps()[0].substr(0, disk.temps()[0].size() - kTempSuffix.size());
  const std::string prefix = first.substr(0, first.rfind('-') + 1);
  const long n = std::stol(first.substr(prefix.size()));
  for (long i = n + 1; i <= n + 20; ++i) fs::create_directory(prefix + std::to_string(i) + ".vantelle-tmp");
  m[dir.file("a.jpg")].stars = 2;
  EXPECT_FALSE(save_sidecar_json(dir.path(), m));
  EXPECT_EQ(load_sidecar_json(dir.path())[dir.file("a.jpg")].stars, 2);
  EXPECT_EQ(disk.temps().size(), 2u);
  EXPECT_FALSE(test::exists(disk.temps()[1]));
}

// On a file system without locks (NFS without its lock daemon).
struct NoLocks {
  NoLocks() { refuse_locks_for_testing(true); }
  ~NoLocks() { refuse_locks_for_testing(false); }
};

// A process id that no process of this machine has now.
long ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(TempNames, LeftoversOfAnEndedWriterGoAtTheNextOpenWithoutLocks) {
  TempDir dir;
  test::put(dir.file("a.jpg"), "");
  // This machine's mark, from a name a save made.
  std::string mark;
  {
    test::BlockedWrites disk;
    MetaMap m;
    m[dir.file("a.jpg")].stars = 1;
    ASSERT_FALSE(save_sidecar_json(dir.path(), m));
    const std::string made(file_name_of(disk.temps().at(0)));  // ".vantelle.json.<mark>-<pid>-<n>.vantelle-tmp"
    mark = made.substr(std::string(".vantelle.json.").size(), 8);
  }
  const std::string other_mark = mark == "00000000" ? "11111111" : "00000000";
  const std::string ended = std::to_string(ended_process());
  const std::string mine = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool stays;
  };
  const Case cases[] = {
      {"a.xmp." + mark + "-" + ended + "-7.vantelle-tmp", false},
      {".vantelle.json." + mark + "-" + ended + "-8.vantelle-tmp", false},
      {"a.xmp." + mark + "-" + mine + "-999999.vantelle-tmp", true},  // this process may be writing it
      {"a.xmp." + mark + "-1-9.vantelle-tmp", true},                  // a process that runs
      {"a.xmp." + other_mark + "-" + ended + "-7.vantelle-tmp", true},  // another machine's
      {"a.xmp.vantelle-tmp", true},                                      // the name says no writer
      {"b.xmp." + mark + "-" + ended + "-7.vantelle-tmp", true},        // no photo of that sidecar
  };
  for (const Case& c : cases) test::put(dir.file(c.name), "left");
  {
    NoLocks no_locks;
    AppState app;
    test::open_folder_now(app, dir.path());
  }
  for (const Case& c : cases) EXPECT_EQ(test::exists(dir.file(c.name)), c.stays) << c.name;

  // Where locks work, a file no writer holds goes whatever its name says.
  AppState app;
  test::open_folder_now(app, dir.path());
  for (const Case& c : cases)
    EXPECT_EQ(test::exists(dir.file(c.name)), c.name.starts_with("b.xmp")) << c.name;
}

}  // namespace
}  // namespace vt
