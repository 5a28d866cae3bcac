// Free names in a folder: the first free number, a stem shortened to fit.
#include <unistd.h>

#include <filesystem>

#include "transfer/file_copy.h"
#include "transfer/unique_destination.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

TEST(UniqueDestination, TakenNamesGetTheFirstFreeNumber) {
  TempDir dir;
  for (const char* n : {"IMG_1.CR2", "IMG_1 (1).CR2", "README", ".hidden", "a.tar.gz", "x."})
    write_text(dir.file(n), "x");
  ASSERT_EQ(::symlink("/nonexistent/target", dir.file("link.jpg").c_str()), 0);  // dangling: still taken
  const std::pair<const char*, const char*> cases[] = {
      {"IMG_1.CR2", "IMG_1 (2).CR2"}, {"README", "README (1)"}, {".hidden", ".hidden (1)"},
      {"a.tar.gz", "a.tar (1).gz"},   {"x.", "x (1)"},          {"free.jpg", "free.jpg"},
      {"link.jpg", "link (1).jpg"},
  };
  for (const auto& [name, want] : cases)
    EXPECT_EQ(unique_destination(system_file_ops(), dir.path(), name), dir.file(want)) << name;
}

TEST(UniqueDestination, UnusableStemBecomesPhoto) {
  TempDir dir;
  const std::string bad_stem = "\xff\xfe.jpg";
  write_text(dir.file(bad_stem), "x");
  EXPECT_EQ(unique_destination(system_file_ops(), dir.path(), bad_stem), dir.file("photo (1).jpg"));
  const std::string bad_ext = "a.\xff";
  write_text(dir.file(bad_ext), "x");
  EXPECT_EQ(unique_destination(system_file_ops(), dir.path(), bad_ext), dir.file("a (1)"));
}

// A numbered name that would pass 255 bytes shortens the stem, by whole
// characters, never the number or the extension.
TEST(UniqueDestination, LongNamesShortenTheStemToFit) {
  const std::string e_acute = "\xC3\xA9", smile = "\xF0\x9F\x98\x80";
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string name;
    int taken_numbered;  // "(1)" … "(n)" taken as well
    std::string want;
  };
  const Case cases[] = {
      {std::string(251, 'a') + ".jpg", 0, std::string(247, 'a') + " (1).jpg"},
      {std::string(251, 'a') + ".jpg", 1, std::string(247, 'a') + " (2).jpg"},
      {repeat(e_acute, 125) + "x.jpg", 0, repeat(e_acute, 123) + " (1).jpg"},  // 247 bytes would cut an é
      {repeat(smile, 63), 0, repeat(smile, 62) + " (1)"},
      {std::string(240, 'b') + ".CR2", 0, std::string(240, 'b') + " (1).CR2"},  // fits: unchanged
  };
  for (const Case& c : cases) {
    std::set<std::string> taken{"/d/" + c.name};
    for (int n = 1; n <= c.taken_numbered; ++n)
      taken.insert(unique_destination([&](const std::string& p) { return taken.count(p) > 0; }, "/d", c.name));
    const std::string got = unique_destination([&](const std::string& p) { return taken.count(p) > 0; }, "/d", c.name);
    EXPECT_EQ(got, "/d/" + c.want) << c.name.size() << " bytes";
    EXPECT_LE(got.size() - 3, 255u);
  }
  // On a real folder: a photo with a name of 255 bytes copied beside itself.
  TempDir src, dst;
  const std::string longest = std::string(251, 'p') + ".CR2";
  write_text(src.file(longest), "raw");
  write_text(dst.file(longest), "old");
  FaultyOps ops;
  const PathOrError r = copy_or_move(ops, src.file(longest), dst.path(), longest, false);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(*r.path, dst.file(std::string(247, 'p') + " (1).CR2"));
  EXPECT_EQ(read_text(*r.path), "raw");
}

}  // namespace
}  // namespace vt
