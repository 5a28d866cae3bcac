// The rename plan: conflict rules, counters, case-blind file systems, its memo.
#include <cctype>
#include <filesystem>

#include "transfer/rename_plan.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_text;

class CaseBlindOps : public test::FaultyOps {
 public:
  bool exists(const FilePath& file) const override {
    const fs::path p(file.path);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(p.parent_path(), ec))
      if (lower(e.path().filename().string()) == lower(p.filename().string())) return true;
    return false;
  }

 private:
  static std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
};

struct Planned {
  std::vector<std::string> names;
  size_t conflicts;
};

Planned plan(const FileOps& ops, const char* tpl, const std::vector<PhotoEntry>& targets, uint32_t seq = 1,
             const std::unordered_map<std::string, ExifSummary>& exif = {}) {
  const RenamePlan p = plan_rename(ops, RenameInputs{tpl, seq, exif}, targets);
  Planned out{{}, p.conflicts};
  for (size_t i = 0; i < p.entries.size(); ++i) {
    EXPECT_EQ(p.entries[i].source, targets[i].path);
    out.names.push_back(p.entries[i].new_name);
  }
  return out;
}

PhotoEntry target(const std::string& path, uint8_t stars = 0) {
  ImageMeta m;
  m.stars = stars;
  return PhotoEntry{path, m};
}

TEST(RenamePlan, ConflictRules) {
  TempDir d;
  for (const char* n : {"IMG_0001.CR2", "IMG_0001.JPG", "3.jpg", "4.jpg", "Photo.jpg", "README", ".hidden", ".kx_ren_3.tmp"})
    write_text(d.file(n), "x");
  test::FaultyOps ops;
  ExifSummary same_day;
  same_day.date = "2024-05-17 10:00:00";
  const std::unordered_map<std::string, ExifSummary> exif{{d.file("3.jpg"), same_day}, {d.file("4.jpg"), same_day}};
  struct Case {
    const char* what;
    const char* tpl;
    std::vector<PhotoEntry> targets;
    std::vector<std::string> names;
    size_t conflicts;
  };
  const Case cases[] = {
      {"nothing to rename", "{filename}", {}, {}, 0},
      // One shot: one stem, shared with no other shot.
      {"RAW and JPEG of one shot", "{filename}", {target(d.file("IMG_0001.CR2")), target(d.file("IMG_0001.JPG"))},
       {"IMG_0001.CR2", "IMG_0001.JPG"}, 0},
      {"a shot whose stem another shot took", "X",
       {target(d.file("IMG_0001.CR2")), target(d.file("IMG_0001.JPG")), target(d.file("3.jpg"))},
       {"X.CR2", "X.JPG", "X.jpg"}, 1},
      {"same date, no counter", "{date}", {target(d.file("3.jpg")), target(d.file("4.jpg"))},
       {"20240517.jpg", "20240517.jpg"}, 1},
      {"folded duplicates", "X{stars}", {target(d.file("3.jpg"), 1), target(d.file("README"), 1)}, {"X1.jpg", "X1"}, 1},
      // 3.jpg becomes 4.jpg, which belongs to a target that itself becomes 5.jpg.
      {"chain", "{stars}", {target(d.file("3.jpg"), 4), target(d.file("4.jpg"), 5)}, {"4.jpg", "5.jpg"}, 0},
      {"taken by a photo outside the plan", "{stars}", {target(d.file("3.jpg"), 4)}, {"4.jpg"}, 1},
      // Dots and blanks at the ends go: both stems are "0".
      {"trimmed to one stem", " . {stars}", {target(d.file("3.jpg"), 0), target(d.file("4.jpg"), 0)}, {"0.jpg", "0.jpg"}, 1},
      {"empty name", " . .. ", {target(d.file("3.jpg")), target(d.file("4.jpg"))}, {"", ""}, 2},
      {"no extension", "n{seq}", {target(d.file("README")), target(d.file(".hidden"))}, {"n1", "n2"}, 0},
      // A photo a rename left under its temporary name goes back to a real
      // name; no template gives a temporary name (a leading dot goes).
      {"from a temporary name", "IMG{seq}", {target(d.file(".kx_ren_3.tmp"))}, {"IMG1.tmp"}, 0},
      {"to a temporary name", ".kx_ren_{seq}", {target(d.file(".kx_ren_3.tmp"))}, {"kx_ren_1.tmp"}, 0},
  };
  for (const Case& c : cases) {
    const Planned p = plan(ops, c.tpl, c.targets, 1, exif);
    EXPECT_EQ(p.names, c.names) << c.what;
    EXPECT_EQ(p.conflicts, c.conflicts) << c.what;
  }
}

// The files of one shot (one folder, one stem) take one counter value and one
// stem, wherever they stand among the targets; the same stem in two folders
// is two shots.
TEST(RenamePlan, FilesOfOneShotTakeOneNumberAndOneStem) {
  TempDir d;
  fs::create_directories(d.file("g"));
  fs::create_directories(d.file("h"));
  test::FaultyOps ops;
  ExifSummary june;
  june.date = "2024-06-15 09:30:00";
  const std::unordered_map<std::string, ExifSummary> exif{{d.file("p.JPG"), june}};
  struct Case {
    const char* what;
    const char* tpl;
    std::vector<PhotoEntry> targets;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"pairs and singles", "{seq:2}",
       {target(d.file("IMG_1.CR2")), target(d.file("IMG_1.JPG")), target(d.file("IMG_2.JPG")),
        target(d.file("IMG_3.JPG")), target(d.file("IMG_3.CR2"))},
       {"01.CR2", "01.JPG", "02.JPG", "03.JPG", "03.CR2"}},
      // Apart in the displayed order (a rating sort), still one shot.
      {"a pair apart in the list", "{seq:2}",
       {target(d.file("IMG_1.JPG")), target(d.file("IMG_2.JPG")), target(d.file("IMG_1.CR2"))},
       {"01.JPG", "02.JPG", "01.CR2"}},
      {"a pair split across folders", "{seq:2}",
       {target(d.file("g/IMG_4.CR2")), target(d.file("h/IMG_4.JPG")), target(d.file("g/IMG_4.JPG"))},
       {"01.CR2", "02.JPG", "01.JPG"}},
      {"a name with two dots is its own shot", "{seq}",
       {target(d.file("a.b.jpg")), target(d.file("a.jpg")), target(d.file("a.b.CR2"))}, {"1.jpg", "2.jpg", "1.CR2"}},
      // The JPEG is the one rated, and the one whose EXIF is known.
      {"the shot's rating is its best", "{stars}_{seq}",
       {target(d.file("IMG_1.CR2"), 0), target(d.file("IMG_1.JPG"), 4), target(d.file("IMG_2.JPG"), 2)},
       {"4_1.CR2", "4_1.JPG", "2_2.JPG"}},
      {"the shot's date from the file that has one", "{date}_{seq}",
       {target(d.file("p.CR2")), target(d.file("p.JPG"))}, {"20240615_1.CR2", "20240615_1.JPG"}},
  };
  for (const Case& c : cases) {
    const Planned p = plan(ops, c.tpl, c.targets, 1, exif);
    EXPECT_EQ(p.names, c.names) << c.what;
    EXPECT_EQ(p.conflicts, 0u) << c.what;
  }
  // Shots count from the first value, and a shot of several files uses one.
  EXPECT_EQ(plan(ops, "{seq}", {target(d.file("a.CR2")), target(d.file("a.JPG")), target(d.file("b.JPG"))}, 999999)
                .names,
            (std::vector<std::string>{"999999.CR2", "999999.JPG", "1000000.JPG"}));
}

TEST(RenamePlan, CountersAndCaseBlindFileSystems) {
  TempDir d;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "Photo.jpg"}) write_text(d.file(n), "x");
  test::FaultyOps ops;
  const Planned counted =
      plan(ops, "{seq}", {target(d.file("a.jpg")), target(d.file("b.jpg")), target(d.file("c.jpg"))}, 999999);
  EXPECT_EQ(counted.names, (std::vector<std::string>{"999999.jpg", "1000000.jpg", "1000001.jpg"}));
  EXPECT_EQ(plan(ops, "x", {target(d.file("a.jpg"))}, 4294967295u).conflicts, 0u);
  // Only a letter case apart: the photo itself is there under the new name.
  EXPECT_EQ(plan(ops, "photo", {target(d.file("Photo.jpg"))}).conflicts, 0u);
  EXPECT_EQ(plan(CaseBlindOps(), "photo", {target(d.file("Photo.jpg"))}).conflicts, 1u);
}

TEST(RenamePlan, MemoFollowsItsInputsAndTheDisk) {
  TempDir d;
  write_text(d.file("a.jpg"), "x");
  test::FaultyOps ops;
  std::unordered_map<std::string, ExifSummary> exif;
  RenamePlanMemo memo;
  std::vector<PhotoEntry> targets{target(d.file("a.jpg"), 2)};
  const auto names = [&] {
    const RenamePlan p = plan_rename(ops, RenameInputs{"{stars}_{iso}", 1, exif}, targets, memo);
    return std::make_pair(p.entries[0].new_name, p.conflicts);
  };
  EXPECT_EQ(names(), std::make_pair(std::string("2_{iso}.jpg"), size_t(0)));
  ExifSummary s;
  s.iso = 400;
  exif[d.file("a.jpg")] = s;  // the EXIF arrived
  EXPECT_EQ(names().first, "2_400.jpg");
  targets[0].meta.stars = 5;
  EXPECT_EQ(names().first, "5_400.jpg");
  write_text(d.file("5_400.jpg"), "someone else");  // same inputs, the disk changed
  EXPECT_EQ(names().second, 1u);
}

}  // namespace
}  // namespace vt
