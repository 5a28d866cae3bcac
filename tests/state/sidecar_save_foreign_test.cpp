// Sidecars other programs wrote: the record the folder opens with, and what a
// save does to the file. Only what was decided here changes, and a file that
// says what the record does stays byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_reader.h"
#include "state/app_state.h"
#include "state/sidecar_save.h"
#include "support/digikam_sidecar.h"
#include "support/exiftool_tags.h"
#include "support/run_program.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"
#include "support/file_bytes.h"

namespace vt {
namespace {

using test::kDigikamSidecar;
using test::TempDir;
namespace fs = std::filesystem;

constexpr const char* kPhoto = "IMG_0001.NEF";

// A wrapper as exiftool writes it by default: one description per namespace,
// single quotes, properties as elements.
std::string exiftool_packet(const std::string& descriptions) {
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n" +
         descriptions + "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
}

const std::string kExiftoolDefault = exiftool_packet(
    "\n <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
    "  <dc:description>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Au large</rdf:li>\n   </rdf:Alt>\n"
    "  </dc:description>\n"
    "  <dc:subject>\n   <rdf:Bag>\n    <rdf:li>phare</rdf:li>\n    <rdf:li>mer</rdf:li>\n   </rdf:Bag>\n"
    "  </dc:subject>\n"
    "  <dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Phare du Cr\xC3\xA9" "ac\xE2\x80\x99h</rdf:li>\n"
    "   </rdf:Alt>\n  </dc:title>\n </rdf:Description>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
    "  <xmp:Label>Bleu</xmp:Label>\n  <xmp:Rating>3</xmp:Rating>\n </rdf:Description>\n");

const std::string kExiftoolShorthand = exiftool_packet(
    "\n <rdf:Description rdf:about=''\n  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n"
    "  photoshop:City='Brest'\n  photoshop:State='Finist\xC3\xA8re'/>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
    "  xmp:Label='rouge'\n  xmp:Rating='2'/>\n");

// A rating, a label, a caption, keywords and a country, as exiftool writes them.
const std::string kRatedGreen = exiftool_packet(
    "\n <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
    "  <dc:description>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Au large</rdf:li>\n   </rdf:Alt>\n"
    "  </dc:description>\n"
    "  <dc:subject>\n   <rdf:Bag>\n    <rdf:li>phare</rdf:li>\n    <rdf:li>mer</rdf:li>\n   </rdf:Bag>\n"
    "  </dc:subject>\n </rdf:Description>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>\n"
    "  <photoshop:Country>France</photoshop:Country>\n </rdf:Description>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
    "  <xmp:Label>Green</xmp:Label>\n  <xmp:Rating>1</xmp:Rating>\n </rdf:Description>\n");

// Keywords in a node of their own, as some catalogues write them.
const std::string kNodeId =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    " <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "   xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
    "  <xmp:Rating>2</xmp:Rating>\n"
    "  <dc:subject rdf:nodeID=\"anon2\"/>\n"
    " </rdf:Description>\n"
    " <rdf:Bag rdf:nodeID=\"anon2\">\n"
    "  <rdf:li>phare</rdf:li>\n  <rdf:li>mer</rdf:li>\n  <rdf:li>granit</rdf:li>\n  <rdf:li>brume</rdf:li>\n"
    " </rdf:Bag>\n"
    "</rdf:RDF>\n</x:xmpmeta>\n";

// A camera maker's crop in pixels, as `exiftool -o x.xmp photo.nef` writes it.
const std::string kPixelCrop = exiftool_packet(
    "\n <rdf:Description rdf:about=''\n  xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'>\n"
    "  <crs:CropBottom>2000</crs:CropBottom>\n  <crs:CropLeft>0</crs:CropLeft>\n"
    "  <crs:CropRight>3008</crs:CropRight>\n  <crs:CropTop>0</crs:CropTop>\n"
    "  <crs:HasCrop>True</crs:HasCrop>\n </rdf:Description>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
    "  <xmp:Rating>9</xmp:Rating>\n </rdf:Description>\n");

// A Camera Raw crop and settings beside another program's settings.
const std::string kDeveloped = exiftool_packet(
    "\n <rdf:Description rdf:about=''\n  xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'>\n"
    "  <crs:CropBottom>0.8</crs:CropBottom>\n  <crs:CropLeft>0.2</crs:CropLeft>\n"
    "  <crs:CropRight>0.9</crs:CropRight>\n  <crs:CropTop>0.1</crs:CropTop>\n"
    "  <crs:Exposure2012>+0.333333</crs:Exposure2012>\n  <crs:HasCrop>True</crs:HasCrop>\n"
    "  <crs:Sharpness>40</crs:Sharpness>\n </rdf:Description>\n");

// The meta namespace under another prefix.
const std::string kXmpRoot =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xmp:xmpmeta xmlns:xmp=\"adobe:ns:meta/\" xmp:xmptk=\"Other 2.1\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xap:Rating=\"2\">\n"
    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Phare</rdf:li></rdf:Alt></dc:title>\n"
    "  </rdf:Description>\n </rdf:RDF>\n</xmp:xmpmeta>\n";

ImageMeta record(uint8_t stars, std::optional<uint8_t> color, std::optional<IptcData> iptc = std::nullopt) {
  ImageMeta m;
  m.stars = stars;
  m.color = color;
  m.iptc = std::move(iptc);
  return m;
}

IptcData fields(std::vector<std::string> keywords, std::string caption = "", std::string city = "",
                std::string country = "", std::string creator = "") {
  IptcData i;
  i.keywords = std::move(keywords);
  i.caption = std::move(caption);
  i.city = std::move(city);
  i.country = std::move(country);
  i.creator = std::move(creator);
  return i;
}

using Edit = std::function<void(AppState&, const std::string& photo)>;

Edit rate(uint8_t stars) {
  return [stars](AppState& app, const std::string& p) { app.metas[p].stars = stars; };
}

struct Case {
  const char* what;
  std::optional<ImageMeta> json;  // the photo's ".vantelle.json" record; none: no file
  std::string sidecar;
  ImageMeta opened;  // the record once the folder is open
  std::optional<CropRect> crop;
  Edit edit;  // none: the photo is not touched
  // After the save, as exiftool reads the file: each tag that changes, with its
  // new value (empty: gone). Without an edit and changes, the file stays byte for byte.
  std::map<std::string, std::string> changed;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"exiftool's default form, untouched", std::nullopt, kExiftoolDefault,
                 record(3, 4, fields({"phare", "mer"}, "Au large")), std::nullopt, {}, {}});
  out.push_back({"exiftool's default form, rated here", std::nullopt, kExiftoolDefault,
                 record(3, 4, fields({"phare", "mer"}, "Au large")), std::nullopt, rate(5),
                 {{"XMP-xmp:Rating", "5"}}});
  out.push_back({"exiftool's shorthand, the record's stars", record(4, std::nullopt), kExiftoolShorthand,
                 record(4, 1, fields({}, "", "Brest")), std::nullopt, {}, {{"XMP-xmp:Rating", "4"}}});
  out.push_back({"4 stars and no label over Rating 1 and Green",
                 record(4, std::nullopt, fields({}, "", "", "", "Anne")), kRatedGreen,
                 record(4, 3, fields({"phare", "mer"}, "Au large", "", "France", "Anne")), std::nullopt, {},
                 {{"XMP-xmp:Rating", "4"}, {"XMP-dc:Creator", "Anne"}}});
  out.push_back({"a label cleared here", std::nullopt, kRatedGreen,
                 record(1, 3, fields({"phare", "mer"}, "Au large", "", "France")), std::nullopt,
                 [](AppState& app, const std::string& p) { app.metas[p].color.reset(); },
                 {{"XMP-xmp:Label", ""}}});
  out.push_back({"digiKam with its own namespaces, untouched", std::nullopt, kDigikamSidecar,
                 record(3, 1, fields({"Bretagne"})), std::nullopt, {}, {}});
  out.push_back({"digiKam, a keyword added here", std::nullopt, kDigikamSidecar, record(3, 1, fields({"Bretagne"})),
                 std::nullopt,
                 [](AppState& app, const std::string& p) { app.metas[p].iptc->keywords.push_back("phare"); },
                 // The peers' copies of the keywords (digiKam's, Lightroom's, MediaPro's,
                 // Microsoft's) go with the old keywords.
                 {{"XMP-dc:Subject", "<rdf:Bag><rdf:li>Bretagne</rdf:li><rdf:li>phare</rdf:li></rdf:Bag>"},
                  {"XMP-digiKam:TagsList", ""},
                  {"XMP-lr:HierarchicalSubject", ""},
                  {"XMP-mediapro:CatalogSets", ""},
                  {"XMP-microsoft:LastKeywordXMP", ""}}});
  out.push_back({"keywords behind rdf:nodeID, rated here", std::nullopt, kNodeId,
                 record(2, std::nullopt, fields({"phare", "mer", "granit", "brume"})), std::nullopt, rate(4),
                 {{"XMP-xmp:Rating", "4"}}});
  out.push_back({"keywords behind rdf:nodeID, one removed here", std::nullopt, kNodeId,
                 record(2, std::nullopt, fields({"phare", "mer", "granit", "brume"})), std::nullopt,
                 [](AppState& app, const std::string& p) { app.metas[p].iptc->keywords.pop_back(); },
                 {{"XMP-dc:Subject",
                   "<rdf:Bag><rdf:li>phare</rdf:li><rdf:li>mer</rdf:li><rdf:li>granit</rdf:li></rdf:Bag>"}}});
  out.push_back({"a crop in pixels and a rating of 9, rated here", std::nullopt, kPixelCrop, record(9, std::nullopt),
                 std::nullopt, rate(3), {{"XMP-xmp:Rating", "3"}}});
  out.push_back({"a crop in pixels and a rating of 9, labelled here: both stay in their form", std::nullopt,
                 kPixelCrop, record(9, std::nullopt), std::nullopt,
                 [](AppState& app, const std::string& p) { app.metas[p].color = 4; }, {{"XMP-xmp:Label", "Blue"}}});
  out.push_back({"a crop and settings, untouched", std::nullopt, kDeveloped, ImageMeta{},
                 CropRect{0.2f, 0.1f, 0.9f, 0.8f}, {}, {}});
  out.push_back({"a crop reset here", std::nullopt, kDeveloped, ImageMeta{}, CropRect{0.2f, 0.1f, 0.9f, 0.8f},
                 [](AppState& app, const std::string& p) { app.crops.erase(p); },
                 {{"XMP-crs:HasCrop", ""},
                  {"XMP-crs:CropLeft", ""},
                  {"XMP-crs:CropTop", ""},
                  {"XMP-crs:CropRight", ""},
                  {"XMP-crs:CropBottom", ""}}});
  out.push_back({"an xmp:xmpmeta root, rated here", std::nullopt, kXmpRoot, record(2, std::nullopt),
                 std::nullopt, rate(5), {{"XMP-xmp:Rating", "5"}}});
  return out;
}

void mark_edited(AppState& app) { app.sidecar_dirty = app.xmp_dirty = true; }

TEST(ForeignSidecarSave, OnlyWhatWasDecidedHereChanges) {
  if (!test::exiftool_runs()) GTEST_SKIP() << "exiftool cannot be run";
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string photo = dir.file(kPhoto), sidecar = dir.file("IMG_0001.xmp");
    test::put(photo, "");
    // Another photo of the folder, rated here, so that every save writes the XMP sidecars.
    test::put(dir.file("other.jpg"), "");
    test::put(sidecar, c.sidecar);
    if (c.json) ASSERT_FALSE(save_sidecar_json(dir.path(), MetaMap{{photo, *c.json}}));
    const auto before = test::exiftool_tags(sidecar, dir.file("exiftool.out"));
    ASSERT_TRUE(before);

    AppState app;
    test::open_folder_now(app, dir.path());
    ASSERT_TRUE(app.metas.contains(photo));
    EXPECT_EQ(app.metas.at(photo), c.opened);
    EXPECT_EQ(app.crops.contains(photo) ? std::optional(app.crops.at(photo)) : std::nullopt, c.crop);

    if (c.edit) c.edit(app, photo);
    app.metas[dir.file("other.jpg")].stars = 1;
    mark_edited(app);
    flush_sidecars(app);
    ASSERT_FALSE(app.sidecar_error) << *app.sidecar_error;

    if (!c.edit && c.changed.empty()) {
      EXPECT_EQ(test::get(sidecar), c.sidecar);
      EXPECT_FALSE(test::exists(sidecar + ".bak"));
      continue;
    }
    // exiftool reads every tag of the other program's as before, and this
    // program's changed ones only.
    auto after = test::exiftool_tags(sidecar, dir.file("exiftool.out"));
    ASSERT_TRUE(after);
    std::map<std::string, std::string> expected = *before;
    for (const auto& [tag, value] : c.changed)
      if (value.empty())
        expected.erase(tag);
      else
        expected[tag] = value;
    EXPECT_EQ(*after, expected) << *test::get(sidecar);
    EXPECT_EQ(test::get(sidecar + ".bak"), c.sidecar);  // one copy of theirs, as it was

    // Another change here: the file is this program's rewrite now, never kept again.
    app.metas[photo].tagged = !app.metas[photo].tagged;
    mark_edited(app);
    flush_sidecars(app);
    EXPECT_EQ(parse_xmp_sidecar(*test::get(sidecar)).tagged, app.metas[photo].tagged);

    // exiftool rates the photo and retitles it while the folder is open; a
    // change here then keeps that rating, and the file is not kept again.
    ASSERT_TRUE(test::run({"exiftool", "-q", "-overwrite_original", "-XMP-xmp:Rating=1", "-XMP-dc:Title=Nouveau",
                           sidecar}));
    app.metas[photo].tagged = !app.metas[photo].tagged;
    mark_edited(app);
    flush_sidecars(app);
    const XmpSidecar last = parse_xmp_sidecar(*test::get(sidecar));
    EXPECT_EQ(last.rating, 1);
    EXPECT_EQ(last.tagged, app.metas[photo].tagged);
    after = test::exiftool_tags(sidecar, dir.file("exiftool.out"));
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["XMP-dc:Title"], "Nouveau");
    size_t backups = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) backups += e.path().extension() == ".bak";
    EXPECT_EQ(backups, 1u);
  }
}

}  // namespace
}  // namespace vt
