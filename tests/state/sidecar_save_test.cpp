#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "state/app_state.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "support/blocked_writes.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/xmp_reads.h"
#include "support/file_state.h"

namespace vt {
namespace {

using test::TempDir;

// A folder with the given photo files (empty), listed in path order in `app.files`.
struct Folder {
  TempDir dir;
  AppState app;
  explicit Folder(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      test::put(dir.file(n), "");
      app.files.push_back(dir.file(n));
    }
    app.folder = dir.path();
  }
  std::string at(const std::string& name) const { return dir.file(name); }
  void rate(const std::string& name, uint8_t stars) {
    app.metas[at(name)].stars = stars;
    app.sidecar_dirty = app.xmp_dirty = true;
  }
  void save() { flush_sidecars(app); }
};

using test::same_file_state;
using test::stat_of;

TEST(SaveSidecars, FlagsDecideWhatIsWritten) {
  Folder f({"a.jpg", "b.jpg"});
  f.app.metas[f.at("a.jpg")].stars = 2;

  f.save();  // neither flag: nothing
  EXPECT_FALSE(test::exists(f.at(".vantelle.json")));

  const Instant before = f.app.last_save;
  f.app.sidecar_dirty = true;  // JSON only
  f.save();
  EXPECT_TRUE(test::exists(f.at(".vantelle.json")));
  EXPECT_FALSE(test::exists(f.at("a.xmp")));
  EXPECT_FALSE(f.app.sidecar_dirty);
  EXPECT_GT(f.app.last_save, before);

  std::filesystem::remove(f.at(".vantelle.json"));
  f.app.xmp_dirty = true;  // the XMP flag alone writes the JSON too
  f.save();
  EXPECT_TRUE(test::exists(f.at(".vantelle.json")));
  EXPECT_EQ(test::get(f.at("a.xmp")), xmp_packet_text(f.at("a.jpg"), f.app.metas[f.at("a.jpg")], {}, {}));
  EXPECT_FALSE(test::exists(f.at("b.xmp")));
  EXPECT_FALSE(f.app.xmp_dirty);
  EXPECT_FALSE(f.app.sidecar_error);
}

TEST(SaveSidecars, PhotosWithoutDataLoseTheirSidecar) {
  Folder f({"a.jpg", "b.jpg", "c.jpg"});
  test::put(f.at("b.xmp"), "<x:xmpmeta x:xmptk=\"vantelle\"/>");
  ImageMeta scores;
  scores.ai_rating_artistic = 8;
  f.app.metas[f.at("b.jpg")] = scores;
  f.app.develop[f.at("c.jpg")].dehaze = 5.0f;  // develop alone needs a packet
  f.app.xmp_dirty = true;
  f.save();
  EXPECT_FALSE(test::exists(f.at("a.xmp")));
  EXPECT_FALSE(test::exists(f.at("b.xmp")));
  EXPECT_FALSE(test::exists(f.at("b.xmp.bak")));
  ASSERT_TRUE(test::exists(f.at("c.xmp")));
  EXPECT_NE(test::get(f.at("c.xmp"))->find("crs:Dehaze=\"+5\""), std::string::npos);
  EXPECT_FALSE(test::exists(f.at(".vantelle.json")));  // no record has content
}

TEST(SaveSidecars, TwinsShareOneSidecar) {
  struct Case {
    const char* what;
    int raw_stars, jpg_stars;  // 0: no data
    std::optional<int> rating;  // in the sidecar, which names the later twin; absent: no sidecar
  };
  const Case cases[] = {
      {"both rated in one save: the later in path order", 2, 4, 4},
      {"only the RAW is rated", 2, 0, 2},
      {"only the JPEG is rated", 0, 4, 4},
      {"neither: removed", 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // "IMG_1.Cx.jpg" sorts between the twins and has its own sidecar.
    Folder f({"IMG_1.CR2", "IMG_1.JPG", "IMG_1.Cx.jpg"});
    test::put(f.at("IMG_1.xmp"), "<x:xmpmeta x:xmptk=\"vantelle\"/>");
    f.rate("IMG_1.CR2", static_cast<uint8_t>(c.raw_stars));
    f.rate("IMG_1.JPG", static_cast<uint8_t>(c.jpg_stars));
    f.rate("IMG_1.Cx.jpg", 1);
    f.save();
    const auto text = test::get(f.at("IMG_1.xmp"));
    ASSERT_EQ(text.has_value(), c.rating.has_value()) << c.what;
    if (c.rating) {
      EXPECT_NE(text->find("rdf:about=\"IMG_1.JPG\""), std::string::npos) << c.what;
      EXPECT_NE(text->find("xmp:Rating=\"" + std::to_string(*c.rating) + "\""), std::string::npos) << c.what;
    }
    EXPECT_TRUE(test::exists(f.at("IMG_1.Cx.xmp"))) << c.what;
  }
}

TEST(SaveSidecars, UnchangedFilesAreNotRewritten) {
  Folder f({"a.jpg", "b.jpg", "c.jpg"});
  f.rate("a.jpg", 1);
  f.rate("b.jpg", 2);
  f.rate("c.jpg", 3);
  f.save();
  const auto a0 = stat_of(f.at("a.xmp")), b0 = stat_of(f.at("b.xmp")), j0 = stat_of(f.at(".vantelle.json"));

  f.rate("b.jpg", 5);
  f.save();
  EXPECT_TRUE(same_file_state(a0, stat_of(f.at("a.xmp"))));
  EXPECT_FALSE(same_file_state(b0, stat_of(f.at("b.xmp"))));
  EXPECT_FALSE(same_file_state(j0, stat_of(f.at(".vantelle.json"))));

  // A file another program changed since, even to the same size, holds its
  // newer decision: saves leave it as it is until the photo is edited here.
  std::string other = *test::get(f.at("c.xmp"));
  other.replace(other.find("xmp:Rating=\"3\""), 14, "xmp:Rating=\"4\"");
  test::put(f.at("c.xmp"), other);
  f.rate("b.jpg", 4);
  f.save();
  EXPECT_EQ(test::get(f.at("c.xmp")), other);
  f.rate("c.jpg", 2);
  f.save();
  EXPECT_EQ(test::get(f.at("c.xmp")), xmp_packet_text(f.at("c.jpg"), f.app.metas[f.at("c.jpg")], {}, {}));
  EXPECT_FALSE(test::exists(f.at("c.xmp.bak")));  // it still carries our toolkit mark

  // Sidecars read when the folder opened count as known too.
  Folder g({"a.jpg"});
  g.rate("a.jpg", 2);
  g.save();
  AppState fresh;
  fresh.files = g.app.files;
  fresh.folder = g.app.folder;
  fresh.metas = load_sidecar_json(g.dir.path());
  for (const std::string& photo : fresh.files) {
    PhotoSidecarRead read = test::read_photo_sidecar(photo, &fresh.metas[photo]);
    fresh.metas[photo] = *read.meta;
  }
  const auto s0 = stat_of(g.at("a.xmp"));
  fresh.xmp_dirty = true;
  flush_sidecars(fresh);
  EXPECT_TRUE(same_file_state(s0, stat_of(g.at("a.xmp"))));
}

TEST(SaveSidecars, ForeignSidecarIsBackedUpOnce) {
  Folder f({"a.jpg", "b.jpg"});
  const std::string foreign_a = "<x:xmpmeta x:xmptk=\"Other\"><rdf:Description xmp:Rating=\"5\"/></x:xmpmeta>";
  const std::string foreign_b = "<x:xmpmeta x:xmptk=\"Other\"><rdf:Description xmp:Label=\"Red\"/></x:xmpmeta>";
  test::put(f.at("a.xmp"), foreign_a);
  test::put(f.at("b.xmp"), foreign_b);
  test::put(f.at("b.xmp.bak"), "older backup");
  f.rate("a.jpg", 2);
  f.save();
  EXPECT_EQ(test::get(f.at("a.xmp.bak")), foreign_a);
  EXPECT_EQ(test::get(f.at("a.xmp")), xmp_packet_text(f.at("a.jpg"), f.app.metas[f.at("a.jpg")], {}, {}));
  // No data here, but another program's sidecar: never removed, nor touched.
  EXPECT_EQ(test::get(f.at("b.xmp")), foreign_b);
  EXPECT_EQ(test::get(f.at("b.xmp.bak")), "older backup");

  f.rate("a.jpg", 3);
  f.save();
  EXPECT_EQ(test::get(f.at("a.xmp.bak")), foreign_a);
}

TEST(SaveSidecars, AFailedWriteKeepsTheOldSidecarAndReports) {
  Folder f({"a.jpg", "b.jpg"});
  f.rate("a.jpg", 1);
  f.rate("b.jpg", 1);
  f.save();
  // A folder at the old temporary name stops nothing.
  std::filesystem::create_directory(f.at("a.xmp.vantelle-tmp"));
  f.rate("a.jpg", 2);
  f.save();
  EXPECT_NE(test::get(f.at("a.xmp"))->find("xmp:Rating=\"2\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(f.at("a.xmp.vantelle-tmp")));
  EXPECT_FALSE(f.app.sidecar_error);
  const auto rated_2 = test::get(f.at("a.xmp"));

  {
    test::BlockedWrites disk;
    disk.block(f.at("a.xmp"));
    f.rate("a.jpg", 4);
    f.rate("b.jpg", 4);
    f.save();
    EXPECT_EQ(test::get(f.at("a.xmp")), rated_2);
    EXPECT_NE(test::get(f.at("b.xmp"))->find("xmp:Rating=\"4\""), std::string::npos);  // the others go on
    ASSERT_TRUE(f.app.sidecar_error);
    EXPECT_EQ(*f.app.sidecar_error, "Impossible d’écrire « a.xmp » : disque plein");
    EXPECT_TRUE(f.app.xmp_dirty);  // still due
  }

  // A folder under a sidecar's name is no sidecar: left alone, like a file
  // above the cap, with no failure (the write that failed above goes through
  // now); the status bar names it once.
  std::filesystem::remove(f.at("a.xmp.vantelle-tmp"));
  std::filesystem::remove(f.at("b.xmp"));
  std::filesystem::create_directories(f.at("b.xmp/inner"));
  f.rate("b.jpg", 0);
  f.save();
  EXPECT_FALSE(f.app.sidecar_error) << *f.app.sidecar_error;
  EXPECT_NE(test::get(f.at("a.xmp"))->find("xmp:Rating=\"4\""), std::string::npos);

  // Nor is it written onto: no temporary stays behind.
  f.rate("b.jpg", 2);
  f.save();
  EXPECT_FALSE(f.app.sidecar_error) << *f.app.sidecar_error;
  EXPECT_EQ(f.app.not_a_file_sidecars, std::vector<std::string>{f.at("b.xmp")});
  size_t temps = 0;
  for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
    temps += e.path().filename().string().ends_with(".vantelle-tmp");
  EXPECT_EQ(temps, 0u);
  EXPECT_TRUE(std::filesystem::is_directory(f.at("b.xmp/inner")));

  std::filesystem::remove_all(f.at("b.xmp"));
  f.rate("b.jpg", 0);
  f.save();
  EXPECT_FALSE(f.app.sidecar_error);  // cleared by a save without failure
}

}  // namespace
}  // namespace vt
