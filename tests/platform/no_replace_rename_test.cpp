// The no-replace rename on file systems that lack the kernel's no-replace
// rename, hard links, or both (exFAT through FUSE): played by system calls
// that answer as such a file system does and make the real call otherwise.
#include "platform/no_replace_rename.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/transfer_fixture.h"

namespace vt {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// What the played file system answers instead of making a call (0: the call
// is made), and what another process does just before the final rename.
struct Script {
  int renameat2_error = 0;
  int linkat_error = 0;
  int renameat_error = 0;
  void (*meanwhile)(const std::string& dest) = nullptr;
};

struct Played {
  Script script;
  std::string dest;                // the final name's whole path, for `meanwhile`
  std::vector<std::string> calls;  // the calls that name or rename entries, in order
};
Played g_played;

// Records the call; true when the script answers `error` for it.
bool refused(const char* call, int error) {
  g_played.calls.push_back(call);
  if (error == 0) return false;
  errno = error;
  return true;
}

const RenameCalls kPlayedCalls{
    [](int fd, const char* f, int td, const char* t, unsigned flags) {
      return refused("renameat2", g_played.script.renameat2_error) ? -1
                                                                    : system_rename_calls().renameat2(fd, f, td, t, flags);
    },
    [](int fd, const char* f, int td, const char* t, int flags) {
      return refused("linkat", g_played.script.linkat_error) ? -1 : system_rename_calls().linkat(fd, f, td, t, flags);
    },
    [](int dir, const char* name, int flags) {
      refused("unlinkat", 0);
      return system_rename_calls().unlinkat(dir, name, flags);
    },
    [](int dir, const char* name, int flags, mode_t mode) {
      refused("openat", 0);
      return system_rename_calls().openat(dir, name, flags, mode);
    },
    [](int fd, struct stat* st) { return system_rename_calls().fstat(fd, st); },
    [](int dir, const char* name, struct stat* st, int flags) {
      return system_rename_calls().fstatat(dir, name, st, flags);
    },
    [](int fd) { return system_rename_calls().close(fd); },
    [](int fd, const char* f, int td, const char* t) {
      if (g_played.script.meanwhile) g_played.script.meanwhile(g_played.dest);
      return refused("renameat", g_played.script.renameat_error) ? -1 : system_rename_calls().renameat(fd, f, td, t);
    },
};

// A folder's entries: a file by its bytes, a link as "-> target".
std::map<std::string, std::string> entries(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    out[name] = e.is_symlink() ? "-> " + std::filesystem::read_symlink(e.path()).string() : read_text(e.path().string());
  }
  return out;
}

enum class AtName { Nothing, UsersFile, DanglingLink };

void users_file_takes_name(const std::string& dest) {
  const std::string mine = dest + ".user";
  write_text(mine, "USER");
  ASSERT_EQ(std::rename(mine.c_str(), dest.c_str()), 0);
}
void written_into(const std::string& dest) { write_text(dest, "WRITTEN"); }

using Calls = std::vector<std::string>;
using Entries = std::map<std::string, std::string>;

struct Case {
  const char* what;
  AtName at_name;
  Script script;
  int error;  // expected result
  Calls calls;
  Entries dest;    // the destination folder afterwards
  Entries source;  // the source folder afterwards
};

const Entries kPhotoThere{{"a.jpg", "PHOTO"}};
const Entries kPhotoLeft{{".a.jpg.part", "PHOTO"}};
const Calls kToPlaceholder{"renameat2", "linkat", "openat", "renameat"};

TEST(NoReplaceRename, EachWayInTurnNeverReplacingAFileItDidNotMake) {
  const Case cases[] = {
      {"the kernel's no-replace rename", AtName::Nothing, {}, 0, {"renameat2"}, kPhotoThere, {}},
      {"hard links without it", AtName::Nothing, {EINVAL}, 0, {"renameat2", "linkat", "unlinkat"}, kPhotoThere, {}},
      {"neither, as exFAT through FUSE", AtName::Nothing, {EINVAL, EPERM}, 0, kToPlaceholder, kPhotoThere, {}},
      {"neither, on an older kernel", AtName::Nothing, {ENOSYS, EOPNOTSUPP}, 0, kToPlaceholder, kPhotoThere, {}},
      {"neither, another way of saying so", AtName::Nothing, {EOPNOTSUPP, ENOSYS}, 0, kToPlaceholder, kPhotoThere,
       {}},
      // A taken name stops every way with EEXIST, whichever tells it first.
      {"taken, told by the kernel", AtName::UsersFile, {}, EEXIST, {"renameat2"}, {{"a.jpg", "USER"}}, kPhotoLeft},
      {"taken, told by the link", AtName::UsersFile, {EINVAL}, EEXIST, {"renameat2", "linkat"}, {{"a.jpg", "USER"}},
       kPhotoLeft},
      {"taken, told by the placeholder", AtName::UsersFile, {EINVAL, EPERM}, EEXIST,
       {"renameat2", "linkat", "openat"}, {{"a.jpg", "USER"}}, kPhotoLeft},
      {"taken by a dangling link", AtName::DanglingLink, {EINVAL, EPERM}, EEXIST, {"renameat2", "linkat", "openat"},
       {{"a.jpg", "-> nowhere"}}, kPhotoLeft},
      // Refusals of this rename are the result, not a reason to try another way.
      {"another file system", AtName::Nothing, {EXDEV}, EXDEV, {"renameat2"}, {}, kPhotoLeft},
      {"a link refused for itself", AtName::Nothing, {EINVAL, EACCES}, EACCES, {"renameat2", "linkat"}, {},
       kPhotoLeft},
      // A failed final rename takes back only the placeholder made for it.
      {"the final rename fails", AtName::Nothing, {EINVAL, EPERM, EIO}, EIO,
       {"renameat2", "linkat", "openat", "renameat", "unlinkat"}, {}, kPhotoLeft},
      {"it fails, a user's file in the placeholder's place", AtName::Nothing,
       {EINVAL, EPERM, EIO, users_file_takes_name}, EIO, kToPlaceholder, {{"a.jpg", "USER"}}, kPhotoLeft},
      {"it fails, the placeholder written into", AtName::Nothing, {EINVAL, EPERM, EIO, written_into}, EIO,
       kToPlaceholder, {{"a.jpg", "WRITTEN"}}, kPhotoLeft},
  };
  for (const Case& c : cases) {
    for (const bool by_folder : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (by_folder ? ", folders held open" : ", by path"));
      TempDir src, dest;
      write_text(src.file(".a.jpg.part"), "PHOTO");
      if (c.at_name == AtName::UsersFile) write_text(dest.file("a.jpg"), "USER");
      if (c.at_name == AtName::DanglingLink) {
        ASSERT_EQ(::symlink("nowhere", dest.file("a.jpg").c_str()), 0);
      }
      g_played = Played{c.script, dest.file("a.jpg"), {}};

      int err = -1;
      if (by_folder) {
        const int src_fd = ::open(src.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int dest_fd = ::open(dest.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(src_fd, 0);
        ASSERT_GE(dest_fd, 0);
        err = rename_no_replace(kPlayedCalls, src_fd, ".a.jpg.part", dest_fd, "a.jpg");
        ::close(src_fd);
        ::close(dest_fd);
      } else {
        err = rename_no_replace(kPlayedCalls, AT_FDCWD, src.file(".a.jpg.part").c_str(), AT_FDCWD,
                                dest.file("a.jpg").c_str());
      }

      EXPECT_EQ(err, c.error);
      EXPECT_EQ(g_played.calls, c.calls);
      EXPECT_EQ(entries(dest.path()), c.dest);
      EXPECT_EQ(entries(src.path()), c.source);
    }
  }
}

}  // namespace
}  // namespace vt
