// A folder whose XMP sidecars other programs read and write too: decisions
// made there are taken in, none of theirs is removed or overwritten unasked,
// their names are kept, and crops cover the same pixels everywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "state/app_state.h"
#include "state/folder_open.h"
#include "state/rename_apply.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "support/open_wait.h"
#include "imaging/decoder.h"
#include "imaging/jpeg_codec.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/run_program.h"

extern char** environ;

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A folder of photos; each run of the program is a fresh state opened on it.
struct Shoot {
  TempDir dir;
  std::unique_ptr<AppState> app;
  explicit Shoot(const std::vector<std::string>& names) {
    for (const std::string& n : names) test::put(dir.file(n), "");
  }
  std::string at(const std::string& name) const { return dir.file(name); }
  void open() {
    app = std::make_unique<AppState>();
    test::open_folder_now(*app, dir.path());
  }
  void rate(const std::string& photo, uint8_t stars) {
    app->metas[at(photo)].stars = stars;
    app->sidecar_dirty = app->xmp_dirty = true;
  }
  void save() { flush_sidecars(*app); }
  uint8_t stars(const std::string& photo) const {
    const auto it = app->metas.find(at(photo));
    return it == app->metas.end() ? 0 : it->second.stars;
  }
  std::optional<ImageMeta> json_entry(const std::string& photo) const {
    const auto text = test::get(dir.file(".vantelle.json"));
    const auto doc = text ? parse_sidecar_json(*text) : std::nullopt;
    if (!doc || !doc->entries.contains(photo)) return std::nullopt;
    return doc->entries.at(photo);
  }
};

// What another program does to a sidecar of ours: the rating changed in place
// and a title added.
std::string edited_elsewhere(std::string text, int from, int to) {
  const std::string old_rating = "xmp:Rating=\"" + std::to_string(from) + "\"";
  const size_t at = text.find(old_rating);
  EXPECT_NE(at, std::string::npos) << text;
  if (at == std::string::npos) return text;
  text.replace(at, old_rating.size(), "xmp:Rating=\"" + std::to_string(to) + "\"");
  text.insert(text.find("  </rdf:Description>"),
              "   <dc:title>\n    <rdf:Alt>\n     <rdf:li xml:lang=\"x-default\">Phare</rdf:li>\n    </rdf:Alt>\n"
              "   </dc:title>\n");
  return text;
}

TEST(SharedSidecars, ADecisionMadeElsewhereIsTakenInAtTheNextOpen) {
  Shoot s({"a.jpg", "b.jpg", "c.jpg"});
  s.open();
  s.rate("a.jpg", 3);
  s.rate("b.jpg", 2);
  s.save();
  test::put(s.at("a.xmp"), edited_elsewhere(*test::get(s.at("a.xmp")), 3, 4));
  // And a label in French, in place, by a French-language catalogue.
  std::string b = *test::get(s.at("b.xmp"));
  b.insert(b.find("    crs:ProcessVersion"), "    xmp:Label=\"Vert\"\n");
  test::put(s.at("b.xmp"), b);

  s.open();
  EXPECT_EQ(s.stars("a.jpg"), 4) << "the newer rating, though the JSON record says 3";
  EXPECT_EQ(s.app->metas.at(s.at("b.jpg")).stars, 2);
  EXPECT_EQ(s.app->metas.at(s.at("b.jpg")).color, std::optional<uint8_t>(3));
  // The next save writes them back, and keeps the title.
  s.rate("c.jpg", 1);
  s.save();
  EXPECT_EQ(s.json_entry("a.jpg")->stars, 4);
  EXPECT_EQ(s.json_entry("b.jpg")->color, std::optional<uint8_t>(3));
  const std::string a = *test::get(s.at("a.xmp"));
  EXPECT_EQ(parse_xmp_sidecar(a).rating, 4);
  EXPECT_NE(a.find("Phare"), std::string::npos) << a;
  // The catalogue's label says what the record does: left in its words.
  EXPECT_EQ(parse_xmp_sidecar(*test::get(s.at("b.xmp"))).label, std::optional<std::string>("Vert"));

  // Opened again, nothing is taken in twice nor written again.
  const auto a_stamp = entry_stamp(s.at("a.xmp"));
  s.open();
  s.rate("c.jpg", 2);
  s.save();
  EXPECT_EQ(s.stars("a.jpg"), 4);
  EXPECT_EQ(entry_stamp(s.at("a.xmp")), a_stamp);
}

TEST(SharedSidecars, AChangeElsewhereWhileOpenIsKeptUnlessThePhotoIsEditedHere) {
  Shoot s({"a.jpg", "b.jpg"});
  s.open();
  s.rate("a.jpg", 3);
  s.rate("b.jpg", 3);
  s.save();
  const std::string elsewhere = edited_elsewhere(*test::get(s.at("a.xmp")), 3, 5);
  test::put(s.at("a.xmp"), elsewhere);
  s.rate("b.jpg", 1);  // every sidecar is looked at by this save
  s.save();
  EXPECT_EQ(test::get(s.at("a.xmp")), elsewhere);
  // The folder opened again (its save first): the newer rating comes in.
  open_folder(*s.app, s.dir.path());
  test::wait_folder_taken_in(*s.app);
  test::wait_folder_reads_ended();
  EXPECT_EQ(s.stars("a.jpg"), 5);

  // Edited here after another program's change: this edit is the newest.
  test::put(s.at("a.xmp"), edited_elsewhere(*test::get(s.at("a.xmp")), 5, 1));
  s.rate("a.jpg", 2);
  s.save();
  const std::string a = *test::get(s.at("a.xmp"));
  EXPECT_EQ(parse_xmp_sidecar(a).rating, 2);
  EXPECT_NE(a.find("Phare"), std::string::npos) << "its title stays";
}

// Another program's rating kept by a save that writes a label decided here:
// the record takes it, and no later session brings the older rating back.
TEST(SharedSidecars, ARatingKeptFromElsewhereIsTheRecordsToo) {
  Shoot s({"h.jpg", "k.jpg"});
  s.open();
  s.rate("h.jpg", 3);
  s.save();
  s.open();
  test::put(s.at("h.xmp"), edited_elsewhere(*test::get(s.at("h.xmp")), 3, 5));  // while the window is open
  s.app->metas[s.at("h.jpg")].color = 1;
  s.app->sidecar_dirty = s.app->xmp_dirty = true;
  s.save();
  XmpSidecar h = parse_xmp_sidecar(*test::get(s.at("h.xmp")));
  EXPECT_EQ(h.rating, 5);
  EXPECT_EQ(h.label, std::optional<std::string>("Red"));
  EXPECT_EQ(s.stars("h.jpg"), 5) << "the window shows the rating the file keeps";
  ASSERT_TRUE(s.json_entry("h.jpg"));
  EXPECT_EQ(s.json_entry("h.jpg")->stars, 5);
  EXPECT_EQ(s.json_entry("h.jpg")->color, std::optional<uint8_t>(1));

  s.open();
  s.rate("k.jpg", 2);  // only another photo
  s.save();
  h = parse_xmp_sidecar(*test::get(s.at("h.xmp")));
  EXPECT_EQ(h.rating, 5);
  EXPECT_EQ(s.stars("h.jpg"), 5);
  EXPECT_EQ(s.json_entry("h.jpg")->stars, 5);
  EXPECT_NE(test::get(s.at("h.xmp"))->find("Phare"), std::string::npos) << "the other program's title stays";
}

// exiftool's sidecar with a rating and a label only: rated here, then cleared
// here, it stays exiftool's file, emptied of those fields, never removed.
TEST(SharedSidecars, AnotherProgramsSidecarEmptiedHereStaysItsOwn) {
  Shoot s({"f.jpg", "g.jpg"});
  test::put(s.at("f.xmp"),
            "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
            "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n"
            " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
            "  <xmp:Label>Red</xmp:Label>\n  <xmp:Rating>2</xmp:Rating>\n </rdf:Description>\n"
            "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
  s.open();
  EXPECT_EQ(s.stars("f.jpg"), 2);
  s.rate("f.jpg", 3);
  s.save();
  std::string text = *test::get(s.at("f.xmp"));
  EXPECT_EQ(parse_xmp_sidecar(text).rating, 3);
  EXPECT_NE(text.find("x:xmptk=\"Image::ExifTool 12.57\""), std::string::npos) << text;

  s.app->metas[s.at("f.jpg")] = ImageMeta{};
  s.rate("g.jpg", 1);  // the folder still saves its sidecars
  s.save();
  ASSERT_TRUE(test::exists(s.at("f.xmp"))) << "another program's file is never removed";
  text = *test::get(s.at("f.xmp"));
  const XmpSidecar f = parse_xmp_sidecar(text);
  EXPECT_EQ(f.rating, 0);
  EXPECT_FALSE(f.label);
  EXPECT_NE(text.find("x:xmptk=\"Image::ExifTool 12.57\""), std::string::npos) << text;
}

TEST(SharedSidecars, NoSidecarIsRemovedThatThisProgramDidNotWriteThere) {
  Shoot s({"p1.jpg", "p2.jpg", "p3.jpg"});
  test::put(s.at("p3.xmp"),
            "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
            "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li>"
            "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>");
  const std::string p3 = *test::get(s.at("p3.xmp"));
  // Two running copies of the program on one folder.
  s.open();
  std::unique_ptr<AppState> first = std::move(s.app);
  s.open();
  std::unique_ptr<AppState> second = std::move(s.app);

  first->metas[s.at("p2.jpg")].stars = 4;
  first->sidecar_dirty = first->xmp_dirty = true;
  flush_sidecars(*first);
  ASSERT_TRUE(test::exists(s.at("p2.xmp")));
  const std::string p2 = *test::get(s.at("p2.xmp"));

  // The second copy has no record of p2: its save leaves the first one's sidecar.
  second->metas[s.at("p1.jpg")].stars = 1;
  second->sidecar_dirty = second->xmp_dirty = true;
  flush_sidecars(*second);
  EXPECT_EQ(test::get(s.at("p2.xmp")), p2);
  EXPECT_EQ(test::get(s.at("p3.xmp")), p3) << "another program's sidecar of a photo without data";
  EXPECT_FALSE(test::exists(s.at("p3.xmp.bak")));

  // What a copy wrote itself goes when its photo no longer needs it.
  second->metas[s.at("p1.jpg")].stars = 0;
  second->sidecar_dirty = second->xmp_dirty = true;
  flush_sidecars(*second);
  EXPECT_FALSE(test::exists(s.at("p1.xmp")));
  EXPECT_EQ(test::get(s.at("p2.xmp")), p2);
}

TEST(SharedSidecars, ASidecarNamedInCapitalsIsFoundAndKeepsItsName) {
  Shoot s({"IMG_0001.JPG", "IMG_0002.JPG"});
  test::put(s.at("IMG_0001.XMP"),
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
            "xmlns:MicrosoftPhoto='http://ns.microsoft.com/photo/1.0/' xmp:Rating='3' "
            "MicrosoftPhoto:Rating='50'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt>"
            "</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>");
  s.open();
  EXPECT_EQ(s.stars("IMG_0001.JPG"), 3);
  s.rate("IMG_0001.JPG", 4);
  s.save();
  EXPECT_FALSE(test::exists(s.at("IMG_0001.xmp")));
  const std::string text = *test::get(s.at("IMG_0001.XMP"));
  EXPECT_EQ(parse_xmp_sidecar(text).rating, 4);
  EXPECT_NE(text.find(">T</rdf:li>"), std::string::npos) << text;
  EXPECT_EQ(text.find("MicrosoftPhoto:Rating"), std::string::npos) << text;  // its copy of the rating goes

  // An AI description finds it too.
  ASSERT_FALSE(write_ai_description(s.at("IMG_0001.JPG"), "Un phare"));
  EXPECT_FALSE(test::exists(s.at("IMG_0001.xmp")));
  EXPECT_NE(test::get(s.at("IMG_0001.XMP"))->find("Un phare"), std::string::npos);
}

// Renamed with its photo, or arrived with another, it keeps its name at the
// saves: no second sidecar of the usual name stands before it.
TEST(SharedSidecars, ASidecarNamedInCapitalsKeepsItsNameAfterItsPhotoIsRenamed) {
  Shoot s({"IMG_0001.JPG", "IMG_0002.JPG"});
  s.open();
  s.rate("IMG_0001.JPG", 2);
  s.save();
  ASSERT_TRUE(test::exists(s.at("IMG_0001.xmp")));
  fs::rename(s.at("IMG_0001.xmp"), s.at("IMG_0001.XMP"));  // as another program names it
  s.open();
  s.app->rename_form.scope = BatchScope::Current;  // the first photo
  s.app->rename_form.template_text = "Phare";
  execute_rename(*s.app);
  ASSERT_TRUE(s.app->rename_form.errors.empty()) << s.app->rename_form.errors.front();
  ASSERT_TRUE(test::exists(s.at("Phare.XMP")));
  s.rate("Phare.JPG", 4);
  s.save();
  EXPECT_FALSE(test::exists(s.at("Phare.xmp")));
  EXPECT_EQ(parse_xmp_sidecar(*test::get(s.at("Phare.XMP"))).rating, 4);

  // A photo that arrives in the open folder with such a sidecar.
  test::put(s.at("IMG_0003.JPG"), "");
  test::put(s.at("IMG_0003.XMP"), *test::get(s.at("Phare.XMP")));
  s.app->files.push_back(s.at("IMG_0003.JPG"));
  s.rate("IMG_0003.JPG", 1);
  s.save();
  EXPECT_FALSE(test::exists(s.at("IMG_0003.xmp")));
  EXPECT_EQ(parse_xmp_sidecar(*test::get(s.at("IMG_0003.XMP"))).rating, 1);
}

using test::run;

// An EXIF block holding only the orientation, as an APP1 payload.
std::vector<uint8_t> exif_orientation_block(uint16_t orientation) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  // header, IFD0 at 8
                            1, 0,                                                    // one entry
                            0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0,
                            0, 0, 0, 0};  // no next directory
  return b;
}

std::vector<uint8_t> with_app1(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& payload) {
  const size_t len = payload.size() + 2;
  std::vector<uint8_t> seg = {0xFF, 0xE1, uint8_t(len >> 8), uint8_t(len & 0xFF)};
  seg.insert(seg.end(), payload.begin(), payload.end());
  jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
  return jpeg;
}

bool reddish(const PixelImage& img, uint32_t x, uint32_t y) {
  const uint8_t* p = img.pixels.data() + (size_t(y) * img.width + x) * img.channels;
  return p[0] > 150 && p[2] < 100;
}

TEST(PortraitCrop, ASquareCropCoversTheSameStoredPixelsElsewhereAndHere) {
  // Stored 300 x 200 and turned a quarter clockwise when shown (orientation 6):
  // shown 200 x 300. The square chosen on screen, 150 px a side at (25, 75),
  // is stored at x 75..225, y 25..175 (a shown column x is stored row 199 - x).
  // Those stored pixels are red, the others blue.
  constexpr uint32_t W = 300, H = 200;
  PixelImage stored{W, H, 3, std::vector<uint8_t>(size_t(W) * H * 3)};
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      const bool inside = x >= 75 && x < 225 && y >= 25 && y < 175;
      uint8_t* p = stored.pixels.data() + (size_t(y) * W + x) * 3;
      p[0] = inside ? 220 : 30;
      p[1] = 30;
      p[2] = inside ? 30 : 220;
    }
  auto jpeg = encode_jpeg_rgb(stored, 95, true);
  ASSERT_TRUE(jpeg);
  Shoot s({});
  const std::vector<uint8_t> file = with_app1(std::move(*jpeg.value), exif_orientation_block(6));
  test::put(s.at("portrait.jpg"), std::string(file.begin(), file.end()));

  // As the program shows it, the chosen square is the red one.
  const CropRect square{25.0f / 200, 75.0f / 300, 175.0f / 200, 225.0f / 300};
  {
    auto shown = load_image(s.at("portrait.jpg"), true);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown.value->width, 200u);
    ASSERT_EQ(shown.value->height, 300u);
    EXPECT_TRUE(reddish(*shown.value, 30, 80) && reddish(*shown.value, 170, 220));
    EXPECT_FALSE(reddish(*shown.value, 20, 150) || reddish(*shown.value, 100, 70));
  }

  s.open();
  s.app->crops[s.at("portrait.jpg")] = square;
  s.app->sidecar_dirty = s.app->xmp_dirty = true;
  s.save();

  // The edges another program reads, applied to the stored pixels.
  const std::string out = s.dir.file("exiftool.txt");
  if (!run({"exiftool", "-n", "-s3", "-f", "-XMP-crs:CropLeft", "-XMP-crs:CropTop", "-XMP-crs:CropRight",
            "-XMP-crs:CropBottom", "-XMP-tiff:ImageWidth", "-XMP-tiff:ImageHeight", "-XMP-tiff:Orientation",
            s.at("portrait.xmp")},
           out)) {
    GTEST_SKIP() << "exiftool cannot be run";
  }
  std::istringstream values(*test::get(out));
  double left, top, right, bottom;
  int width, height, orientation;
  ASSERT_TRUE(values >> left >> top >> right >> bottom >> width >> height >> orientation) << *test::get(out);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(orientation, 6);
  EXPECT_NEAR(left * width, 75, 0.01);
  EXPECT_NEAR(right * width, 225, 0.01);
  EXPECT_NEAR(top * height, 25, 0.01);
  EXPECT_NEAR(bottom * height, 175, 0.01);
  EXPECT_NEAR((right - left) * width, (bottom - top) * height, 0.01) << "a square in the stored pixels too";

  // Opened again, the program shows the same crop.
  s.open();
  ASSERT_TRUE(s.app->crops.contains(s.at("portrait.jpg")));
  EXPECT_EQ(s.app->crops.at(s.at("portrait.jpg")), square);
}

}  // namespace
}  // namespace vt
