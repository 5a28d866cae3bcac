/*
 * Exercises the folder browser's helpers on real temporary trees. list_sub_folders yields a
 * folder's real, non-hidden subdirectories in byte order, or an error text with no names.
 * parent_folder and child_folder step up and down a path, and browse_start_folder starts at HOME
 * when it names a directory and at root otherwise. The permission test lists in an unprivileged
 * child and gives the owner full rights again before the temporary tree is removed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "platform/folder_browse.h"
#include "support/unprivileged.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// create_directories builds every missing level, so a name such as "b/inner" also makes "b".
void make_dirs(const test::TempDir& t, const Names& names) {
  for (const std::string& n : names) fs::create_directories(t.file(n));
}

}  // namespace

TEST(SubFolders, OnlyVisibleRealDirectoriesInByteOrder) {
  test::TempDir t;
  make_dirs(t, {"b", "B", "a", "\xc3\x89t\xc3\xa9", "zz", "10", "9", "a b", "a0", ".hidden", ".git/objects",
                "b/inner"});
  std::ofstream(t.file("file.jpg")) << "x";
  std::ofstream(t.file(".dotfile")) << "x";
  fs::create_directory_symlink(t.file("a"), t.file("link_to_dir"));
  // A link back to the folder itself; like the other links, it must be absent from the listing.
  fs::create_directory_symlink(t.path(), t.file("loop"));
  fs::create_symlink(t.file("file.jpg"), t.file("link_to_file"));
  fs::create_symlink(t.file("gone"), t.file("dangling"));

  // An empty error text means the listing succeeded; dot entries, plain files and all four links
  // are left out of the names.
  const SubFolders got = list_sub_folders(t.path());
  EXPECT_EQ(got.error, "");
  // Prefix first; then space (0x20) < digits < upper case < lower case < UTF-8 lead bytes (0xC3).
  EXPECT_EQ(got.names, (Names{"10", "9", "B", "a", "a b", "a0", "b", "zz", "\xc3\x89t\xc3\xa9"}));
  // A trailing slash names the same directory.
  EXPECT_EQ(list_sub_folders(t.path() + "/").names, got.names);
  // Listing "b" shows its own child, while the top listing holds only direct children.
  EXPECT_EQ(list_sub_folders(t.file("b")).names, Names{"inner"});
}

TEST(SubFolders, EmptyDirectoryIsNoErrorAndUnreadableOnesAre) {
  test::TempDir t;
  make_dirs(t, {"empty"});
  std::ofstream(t.file("file.jpg")) << "x";
  const SubFolders empty = list_sub_folders(t.file("empty"));
  EXPECT_TRUE(empty.names.empty());
  EXPECT_EQ(empty.error, "");

  // A missing path, a regular file, a path through a file and the empty string each give an error
  // and no names.
  for (const std::string& bad : {t.file("missing"), t.file("file.jpg"), t.file("file.jpg/sub"),
                                 std::string()}) {
    const SubFolders got = list_sub_folders(bad);
    EXPECT_TRUE(got.names.empty()) << bad;
    EXPECT_NE(got.error, "") << bad;
  }
}

TEST(SubFolders, DirectoryWithoutReadPermissionGivesAnError) {
  test::TempDir t;
  make_dirs(t, {"locked/inside"});
  // Anyone may pass through the folders above; nobody may read "locked".
  fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // Write and search but no read on "locked": the path resolves, yet its entries cannot be listed.
  fs::permissions(t.file("locked"), fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                        fs::perms::others_exec);
  // Runs without privileges, since a privileged process may read the folder anyway; the child
  // reports "names, " when it saw entries, so only "error" passes.
  const std::optional<std::string> got = test::run_unprivileged([&] {
    const SubFolders s = list_sub_folders(t.file("locked"));
    return std::string(s.names.empty() ? "" : "names, ") + (s.error.empty() ? "no error" : "error");
  });
  fs::permissions(t.file("locked"), fs::perms::owner_all);  // so the temp dir can be removed
  ASSERT_TRUE(got) << "the listing's child failed";
  EXPECT_EQ(*got, "error");
}

// A path's trailing and doubled slashes go first, then its last name, so "/home//" and "/home/"
// both give "/"; empty and root paths stay at "/".
TEST(FolderPaths, ParentDropsTheLastComponentAndStopsAtRoot) {
  const struct {
    std::string path, parent;
  } cases[] = {
      {"/", "/"},
      {"//", "/"},
      {"", "/"},
      {"/home", "/"},
      {"/home/", "/"},
      {"/home/ana", "/home"},
      {"/home/ana/", "/home"},
      {"/home/ana//", "/home"},
      {"/home//ana", "/home"},
      {"/home/ana/Photos 2024", "/home/ana"},
      {"/m\xc3\xa9" "dia/\xc3\xa9t\xc3\xa9", "/m\xc3\xa9" "dia"},
  };
  for (const auto& c : cases) EXPECT_EQ(parent_folder(c.path), c.parent) << c.path;
}

TEST(FolderPaths, ChildJoinsWithOneSlash) {
  const struct {
    std::string dir, name, child;
  } cases[] = {
      {"/", "home", "/home"},
      {"/home", "ana", "/home/ana"},
      {"/home/", "ana", "/home/ana"},
      {"/a b", "c d", "/a b/c d"},
  };
  // At the root the join must not double the slash: "/" and "home" give "/home".
  for (const auto& c : cases) EXPECT_EQ(child_folder(c.dir, c.name), c.child) << c.dir;
  // Entering a child and going up comes back.
  EXPECT_EQ(parent_folder(child_folder("/home/ana", "Photos")), "/home/ana");
  EXPECT_EQ(parent_folder(child_folder("/", "home")), "/");
}

TEST(FolderPaths, BrowserStartsAtAHomeThatIsADirectoryElseRoot) {
  test::TempDir t;
  std::ofstream(t.file("file")) << "x";
  test::EnvGuard home("HOME");
  home.set(t.path());
  EXPECT_EQ(browse_start_folder(), t.path());
  for (const std::string& bad : {t.file("missing"), t.file("file"), std::string("relative"),
                                 std::string()}) {
    home.set(bad);
    EXPECT_EQ(browse_start_folder(), "/") << bad;
  }
  home.unset();
  EXPECT_EQ(browse_start_folder(), "/");
}
