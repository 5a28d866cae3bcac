// Records of ".vantelle.json" for photos that are not in the folder: kept as
// their text when the folder is read, written back as they stood by every
// save, and left out once the window holds a record of that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "state/app_state.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "support/open_wait.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using test::TempDir;

std::string record(int stars, const char* color = "null") {
  return "{\"stars\": " + std::to_string(stars) + ", \"color\": " + color + ", \"reject\": false, \"tagged\": false}";
}

std::string pretty(const std::string& name, int stars, const char* color = "null") {
  return "    \"" + name + "\": {\n      \"stars\": " + std::to_string(stars) + ",\n      \"color\": " + color +
         ",\n      \"reject\": false,\n      \"tagged\": false\n    }";
}

TEST(AbsentRecords, GoBackIntoEachSaveInThePrettyFormUntilTheWindowHoldsThem) {
  TempDir dir;
  test::put(dir.file(".vantelle.json"), "{\"entries\": {\"gone.jpg\": " + record(4, "1") + ", \"a.jpg\": " + record(1) +
                                        ", \"empty.jpg\": " + record(0) + ", \"z.jpg\": [2]}}");
  const std::optional<FileContent> file = read_whole_file(dir.file(".vantelle.json"));
  ASSERT_TRUE(file);
  EntryTexts others;
  const MetaMap held = sidecar_json_records(
      dir.path(), *file, nullptr, nullptr, [&](const std::string& photo) { return photo == dir.file("a.jpg"); }, others);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held.at(dir.file("a.jpg")).stars, 1);
  ASSERT_EQ(others.entries.size(), 2u);  // a record without content would not be written back
  EXPECT_EQ(others.entries[0].name, "gone.jpg");
  EXPECT_EQ(others.entries[1].name, "z.jpg");

  MetaMap metas;
  metas[dir.file("a.jpg")].stars = 5;
  ASSERT_FALSE(save_sidecar_json(dir.path(), metas, {}, {}, others, {}, {}));
  EXPECT_EQ(test::get(dir.file(".vantelle.json")), "{\n  \"entries\": {\n" + pretty("a.jpg", 5) + ",\n" +
                                                   pretty("gone.jpg", 4, "1") + ",\n" + pretty("z.jpg", 2) +
                                                   "\n  }\n}");

  // The window's records decide for the names it holds, content or not, for
  // those it lists without a record (a photo renamed there), and for those it
  // let go of.
  metas[dir.file("z.jpg")] = ImageMeta{};
  const std::string only_a = "{\n  \"entries\": {\n" + pretty("a.jpg", 5) + "\n  }\n}";
  ASSERT_FALSE(save_sidecar_json(dir.path(), metas, {}, {}, others, {dir.file("gone.jpg")}, {}));
  EXPECT_EQ(test::get(dir.file(".vantelle.json")), only_a);
  ASSERT_FALSE(save_sidecar_json(dir.path(), metas, {}, {}, others, {}, {dir.file("gone.jpg")}));
  EXPECT_EQ(test::get(dir.file(".vantelle.json")), only_a);
  metas.erase(dir.file("a.jpg"));
  ASSERT_FALSE(save_sidecar_json(dir.path(), metas, {}, {}, others, {}, {dir.file("gone.jpg")}));
  EXPECT_FALSE(test::exists(dir.file(".vantelle.json")));
}

// Records of every form, kept as text or written from the window's map, give
// the same bytes; entries of one name read twice keep the later one, also
// when it has no content.
TEST(AbsentRecords, TheirTextIsTheOneTheWriterGivesARecord) {
  TempDir dir;
  SidecarFile doc;
  ImageMeta full;
  full.stars = 255;
  full.color = 0;
  full.reject = full.tagged = true;
  full.iptc = IptcData{"Anne \"A\" \\", "\xC2\xA9 2024", "", "l1\nl2\t/\xC3\xA9\x1f\x7f\b\f\r", {"", "mer", "\x01"}, "Brest", ""};
  full.ai_description = "";
  full.ai_rating_artistic = 1;
  full.ai_rating_technical = 2;
  full.ai_rating_overall = 0;
  full.ai_rating_comment = "tr\xC3\xA8s \"bien\"";
  doc.entries["\xC3\xA9t\xC3\xA9 \"1\".jpg"] = full;
  ImageMeta empty_iptc;
  empty_iptc.stars = 1;
  empty_iptc.iptc = IptcData{};
  doc.entries["B.JPG"] = empty_iptc;
  ImageMeta colour;
  colour.color = 7;
  doc.entries["a\\b.jpg"] = colour;
  test::put(dir.file(".vantelle.json"), sidecar_json_text(doc));
  const std::string expected = *test::get(dir.file(".vantelle.json"));

  EntryTexts others;
  const std::optional<FileContent> file = read_whole_file(dir.file(".vantelle.json"));
  ASSERT_TRUE(file);
  const auto none = [](const std::string&) { return false; };
  EXPECT_TRUE(sidecar_json_records(dir.path(), *file, nullptr, nullptr, none, others).empty());
  ASSERT_EQ(others.entries.size(), 3u);
  std::filesystem::remove(dir.file(".vantelle.json"));
  ASSERT_FALSE(save_sidecar_json(dir.path(), {}, {}, {}, others, {}, {}));
  EXPECT_EQ(test::get(dir.file(".vantelle.json")), expected);

  // Out of order and given twice: the later entry of a name stands.
  const std::string repeated = "{\"entries\": {\"z.jpg\": " + record(2) + ", \"y.jpg\": " + record(3) +
                               ", \"z.jpg\": " + record(0) + ", \"x.jpg\": " + record(1) + ", \"y.jpg\": " +
                               record(4) + "}}";
  test::put(dir.file(".vantelle.json"), repeated);
  const std::optional<FileContent> again = read_whole_file(dir.file(".vantelle.json"));
  sidecar_json_records(dir.path(), *again, nullptr, nullptr, none, others);
  ASSERT_FALSE(save_sidecar_json(dir.path(), {}, {}, {}, others, {}, {}));
  EXPECT_EQ(test::get(dir.file(".vantelle.json")),
            "{\n  \"entries\": {\n" + pretty("x.jpg", 1) + ",\n" + pretty("y.jpg", 4) + "\n  }\n}");

  // An unreadable file gives nothing to keep.
  test::put(dir.file(".vantelle.json"), repeated + ",");
  const std::optional<FileContent> broken = read_whole_file(dir.file(".vantelle.json"));
  sidecar_json_records(dir.path(), *broken, nullptr, nullptr, none, others);
  EXPECT_TRUE(others.entries.empty());
}

// Two photos and two thousand records of photos gone: the window holds the
// records of its photos only, and its saves keep the others, also after
// another writer changed them.
TEST(AbsentRecords, TheOpenFoldersSavesKeepThemWithoutHoldingThem) {
  TempDir dir;
  test::put(dir.file("IMG_1.jpg"), "");
  test::put(dir.file("IMG_2.jpg"), "");
  std::string json = "{\"entries\": {\"IMG_1.jpg\": " + record(1);
  for (int i = 0; i < 2000; ++i) json += ", \"gone_" + std::to_string(i) + ".jpg\": " + record(1 + i % 5);
  test::put(dir.file(".vantelle.json"), json + "}}");

  AppState app;
  test::open_folder_now(app, dir.path());
  EXPECT_EQ(app.metas.size(), 1u);
  EXPECT_EQ(app.metas.at(dir.file("IMG_1.jpg")).stars, 1);
  for (const uint8_t stars : {3, 4}) {
    app.metas[dir.file("IMG_2.jpg")].stars = stars;
    app.sidecar_dirty = app.xmp_dirty = true;
    flush_sidecars(app);
  }
  MetaMap saved = load_sidecar_json(dir.path());
  EXPECT_EQ(saved.size(), 2002u);
  EXPECT_EQ(saved.at(dir.file("IMG_2.jpg")).stars, 4);
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(saved.at(dir.file("gone_" + std::to_string(i) + ".jpg")).stars, 1 + i % 5);

  // Another writer changes one, removes one and adds one; then a photo of one
  // of those names arrives with its record.
  {
    std::lock_guard lock(sidecar_lock());
    saved[dir.file("gone_0.jpg")].stars = 5;
    saved.erase(dir.file("gone_1.jpg"));
    saved[dir.file("new.jpg")].tagged = true;
    ASSERT_FALSE(save_sidecar_json(dir.path(), saved));
  }
  test::put(dir.file("gone_2.jpg"), "");
  app.files.push_back(dir.file("gone_2.jpg"));
  app.metas[dir.file("gone_2.jpg")].reject = true;
  app.sidecar_dirty = true;
  flush_sidecars(app);
  saved = load_sidecar_json(dir.path());
  EXPECT_EQ(saved.size(), 2002u);
  EXPECT_EQ(saved.at(dir.file("gone_0.jpg")).stars, 5);
  EXPECT_FALSE(saved.contains(dir.file("gone_1.jpg")));
  EXPECT_TRUE(saved.at(dir.file("new.jpg")).tagged);
  EXPECT_TRUE(saved.at(dir.file("gone_2.jpg")).reject);
  EXPECT_EQ(saved.at(dir.file("gone_2.jpg")).stars, 0);
  EXPECT_EQ(saved.at(dir.file("IMG_2.jpg")).stars, 4);
  EXPECT_FALSE(app.sidecar_error);
}

}  // namespace
}  // namespace vt
