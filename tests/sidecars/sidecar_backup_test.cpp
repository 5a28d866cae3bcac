/*
 * Checks the copies kept before a sidecar is replaced or removed. A backup takes the sidecar's
 * name with a counter before its extension, plus a ".bak" suffix. Each distinct content of another
 * program's packet, or of an unreadable ".vantelle.json", is kept once; this program's own packets
 * are never kept. A private file stays private in both the backup and the rewrite. A symbolic link
 * is kept as a link to the same target, and that target is never copied, changed or removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sidecars/sidecar_backup.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_writer.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// This packet carries this program's own toolkit mark; with an extra trailing newline it still
// counts as ours.
const std::string kOurs = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"vantelle\">\n</x:xmpmeta>\n";

// This packet comes from another toolkit, and each rating gives a distinct version to back up.
std::string foreign(const char* rating) {
  return std::string("<x:xmpmeta x:xmptk=\"Other\"><rdf:Description xmp:Rating=\"") + rating +
         "\"/></x:xmpmeta>";
}

// lstat gives a link's own mode rather than its target's; a failed call leaves st zeroed, so the
// result is 0.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// Every entry of the folder whose name ends in ".bak".
std::vector<std::string> backups(const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".bak") out.push_back(e.path().filename().string());
  // Sorting makes the comparison independent of directory order; "a (1).xmp.bak" comes first
  // because a space sorts before a dot.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SidecarBackup, NamesCountBeforeTheSidecarsExtension) {
  // Counter 0 adds no number; any other counter puts " (n)" before the last extension, and a dot
  // in a folder name does not count as an extension.
  EXPECT_EQ(backup_path("/s/IMG_0001.xmp", 0), "/s/IMG_0001.xmp.bak");
  EXPECT_EQ(backup_path("/s/IMG_0001.xmp", 1), "/s/IMG_0001 (1).xmp.bak");
  EXPECT_EQ(backup_path("/s/.vantelle.json", 2), "/s/.vantelle (2).json.bak");
  EXPECT_EQ(backup_path("/s.d/noext", 1), "/s.d/noext (1).bak");
}

TEST(SidecarBackup, EachForeignVersionIsKeptOnce) {
  TempDir dir;
  const std::string xmp = dir.file("a.xmp");
  test::put(xmp, foreign("5"));
  ASSERT_FALSE(put_xmp_sidecar(xmp, kOurs));
  EXPECT_EQ(test::get(dir.file("a.xmp.bak")), foreign("5"));

  test::put(xmp, foreign("2"));  // another program's second version
  ASSERT_FALSE(put_xmp_sidecar(xmp, kOurs));
  EXPECT_EQ(test::get(dir.file("a (1).xmp.bak")), foreign("2"));

  // This content already sits in a.xmp.bak, so removing the sidecar adds no third backup.
  test::put(xmp, foreign("5"));  // the first version again: already kept
  ASSERT_FALSE(put_xmp_sidecar(xmp, std::nullopt));
  EXPECT_FALSE(test::exists(xmp));
  EXPECT_EQ(backups(dir), (std::vector<std::string>{"a (1).xmp.bak", "a.xmp.bak"}));
  EXPECT_EQ(test::get(dir.file("a.xmp.bak")), foreign("5"));

  // Our own packets are never backed up.
  ASSERT_FALSE(put_xmp_sidecar(xmp, kOurs));
  ASSERT_FALSE(put_xmp_sidecar(xmp, kOurs + "\n"));
  EXPECT_EQ(backups(dir).size(), 2u);
}

TEST(SidecarBackup, UnreadableJsonVersionsAreKeptOnceEach) {
  TempDir dir;
  const std::string json = dir.file(".vantelle.json");
  MetaMap m;
  m[dir.file("a.jpg")].stars = 1;
  test::put(json, "{ damaged");
  ASSERT_FALSE(save_sidecar_json(dir.path(), m));
  test::put(json, "{ damaged again");
  m[dir.file("a.jpg")].stars = 2;
  ASSERT_FALSE(save_sidecar_json(dir.path(), m));
  EXPECT_EQ(test::get(dir.file(".vantelle.json.bak")), "{ damaged");
  EXPECT_EQ(test::get(dir.file(".vantelle (1).json.bak")), "{ damaged again");
  EXPECT_EQ(load_sidecar_json(dir.path()).at(dir.file("a.jpg")).stars, 2);
}

TEST(SidecarBackup, BackupsAndRewritesKeepPrivateFilesPrivate) {
  TempDir dir;
  const std::string xmp = dir.file("a.xmp");
  test::put(xmp, foreign("3"));
  ::chmod(xmp.c_str(), 0600);
  ASSERT_FALSE(put_xmp_sidecar(xmp, kOurs));
  // Masking with 077 keeps only the group and other permission bits, and these must be clear.
  EXPECT_EQ(mode_of(dir.file("a.xmp.bak")) & 077, 0u);
  EXPECT_EQ(mode_of(xmp) & 077, 0u);
  EXPECT_EQ(test::get(xmp), kOurs);
}

TEST(SidecarBackup, LinkedSidecarIsKeptAsTheLinkNeverAsACopy) {
  TempDir dir, elsewhere;
  const std::string secret = elsewhere.file("private.xmp");
  test::put(secret, foreign("4"));
  ::chmod(secret.c_str(), 0600);
  const std::string xmp = dir.file("a.xmp");
  fs::create_symlink(secret, xmp);

  ASSERT_FALSE(put_xmp_sidecar(xmp, kOurs));
  EXPECT_EQ(test::get(secret), foreign("4"));  // the target is untouched
  EXPECT_EQ(mode_of(secret), 0600u);
  ASSERT_TRUE(fs::is_symlink(dir.file("a.xmp.bak")));
  EXPECT_EQ(fs::read_symlink(dir.file("a.xmp.bak")), secret);
  EXPECT_FALSE(fs::is_symlink(xmp));  // our packet replaced the link itself
  EXPECT_EQ(test::get(xmp), kOurs);
  // Only non-link entries are read here, so the target's content must not appear in any regular
  // file.
  for (const auto& e : fs::directory_iterator(dir.path())) {  // no regular copy of the target anywhere
    if (!fs::is_symlink(e.path())) {
      EXPECT_NE(test::get(e.path().string()), foreign("4")) << e.path();
    }
  }

  // The same link again is not kept twice; removing it leaves the target alone.
  fs::remove(xmp);
  fs::create_symlink(secret, xmp);
  // Removing the sidecar deletes the link itself; that link is already kept, so no second backup
  // appears.
  ASSERT_FALSE(put_xmp_sidecar(xmp, std::nullopt));
  EXPECT_FALSE(test::exists(xmp));
  EXPECT_EQ(test::get(secret), foreign("4"));
  EXPECT_EQ(backups(dir), std::vector<std::string>{"a.xmp.bak"});
}

}  // namespace
}  // namespace vt
