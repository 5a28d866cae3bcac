// Sidecars as other photo programs write them: read to the right record, and
// rewritten after an edit here with everything of theirs as it stood.
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <sstream>
#include <map>
#include <set>

#include "catalog/color_labels.h"
#include "sidecars/xmp_document.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "support/digikam_sidecar.h"
#include "support/exiftool_tags.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/run_program.h"
#include "support/xmp_writes.h"

extern char** environ;

namespace vt {
namespace {

using test::kDigikamSidecar;
using test::TempDir;

using test::run;

using test::exiftool_runs;

// Writes exiftool's output to a file in `dir`. An empty result is taken below as exiftool not
// being runnable, and the exiftool half of a check is then skipped.
std::optional<std::map<std::string, std::string>> exiftool_tags(const std::string& xmp, const TempDir& dir) {
  return test::exiftool_tags(xmp, dir.file("exiftool.out"));
}

// exiftool's names for the properties this program writes.
const std::set<std::string> kOwnExiftoolTags = {
    "XMP-xmp:Rating",         "XMP-xmp:Label",          "XMP-photomech:Tagged",
    "XMP-photoshop:Headline", "XMP-photoshop:City",     "XMP-photoshop:Country",  "XMP-dc:Creator",
    "XMP-dc:Rights",          "XMP-dc:Description",     "XMP-dc:Subject",         "XMP-crs:HasCrop",
    "XMP-crs:CropLeft",       "XMP-crs:CropTop",        "XMP-crs:CropRight",      "XMP-crs:CropBottom",
    "XMP-crs:CropAngle",      "XMP-crs:ProcessVersion", "XMP-crs:Exposure2012",   "XMP-crs:Highlights2012",
    "XMP-crs:Shadows2012",    "XMP-crs:Whites2012",     "XMP-crs:Blacks2012",     "XMP-crs:Contrast2012",
    "XMP-crs:WhiteBalance",   "XMP-crs:ColorTemperature", "XMP-crs:Tint",         "XMP-crs:Vibrance",
    "XMP-crs:Saturation",     "XMP-crs:Texture",        "XMP-crs:Clarity2012",    "XMP-crs:Dehaze",
    "XMP-crs:HasSettings",    "XMP-tiff:ImageWidth",    "XMP-tiff:ImageHeight",   "XMP-tiff:Orientation"};

// A peer's copy of the rating (Microsoft's), by exiv2's namespace and name and
// by exiftool's: a rating set here replaces it.
const std::pair<std::string, std::string> kRatingCopy = {"http://ns.microsoft.com/photo/1.0/", "Rating"};
// exiftool's name for the same Microsoft rating copy as kRatingCopy, checked in exiftool's output
// the way kRatingCopy is checked in exiv2's.
const std::string kRatingCopyTag = "XMP-microsoft:RatingPercent";

// exiv2's properties of a packet by namespace URI and path, with their values.
std::map<std::pair<std::string, std::string>, std::string> exiv2_properties(const std::string& packet) {
  Exiv2::XmpData data;
  std::map<std::pair<std::string, std::string>, std::string> out;
  // A nonzero result means exiv2 could not parse the packet. The test is failed and an empty map
  // returned, which then compares unequal to any sample that has foreign properties.
  if (Exiv2::XmpParser::decode(data, packet) != 0) {
    ADD_FAILURE() << "exiv2 cannot read:\n" << packet;
    return out;
  }
  // The key turns exiv2's prefix back into a namespace URI, so that packets using different
  // prefixes for one namespace yield the same keys. A second datum with the same key overwrites
  // the first.
  for (const Exiv2::Xmpdatum& d : data) out[{Exiv2::XmpProperties::ns(d.groupName()), d.tagName()}] = d.toString();
  return out;
}

// A property is this program's only when its URI is in this map and prefix:name is in
// kOwnXmpProperties. For example, {xap URI, "Rating"} becomes "xmp:Rating", which is own. Any URI
// missing from the map, including a spelling without a trailing slash, counts as another
// program's.
bool own_property(const std::pair<std::string, std::string>& key) {
  static const std::map<std::string, std::string> prefixes = {
      {"http://ns.adobe.com/xap/1.0/", "xmp"},
      {"http://purl.org/dc/elements/1.1/", "dc"},
      {"http://ns.adobe.com/camera-raw-settings/1.0/", "crs"},
      {"http://ns.adobe.com/photoshop/1.0/", "photoshop"},
      {"http://ns.camerabits.com/photomechanic/1.0/", "photomechanic"},
      {"http://ns.adobe.com/tiff/1.0/", "tiff"}};
  const auto p = prefixes.find(key.first);
  if (p == prefixes.end()) return false;
  const std::string name = p->second + ":" + key.second;
  for (std::string_view own : kOwnXmpProperties)
    if (own == name) return true;
  return false;
}

IptcData iptc(std::string creator, std::string copyright, std::string headline, std::string caption,
              std::vector<std::string> keywords, std::string city, std::string country) {
  return IptcData{std::move(creator), std::move(copyright), std::move(headline), std::move(caption),
                  std::move(keywords), std::move(city), std::move(country)};
}

// What reading a sample must yield. The label is held as the colour index color_of_label gives, so
// label spellings in any language compare alike. Every default means the field is absent.
struct Expected {
  int rating = 0;
  std::optional<uint8_t> color;
  bool tagged = false;
  std::optional<IptcData> iptc;
  float brightness = 0, contrast = 0, temperature = 0, texture = 0;
  std::optional<CropRect> crop;
};

struct Written {
  const char* program;
  std::string text;
  Expected read;
  bool xml = true;  // false: not XML, replaced by this program's packet with a copy kept
};

// Label words in several languages and cases must map to the same indices. For example, "Rouge"
// maps to 1, "jaune" to 2, "Green" to 3, "Blue" to 4 and "violet" to 5.
std::vector<Written> sidecars_of_other_programs() {
  std::vector<Written> out;
  // Here each namespace has its own description, and three descriptions share rdf:about=''.
  // dc:title and photoshop:State are not taken for the headline or the country, so both stay
  // empty.
  out.push_back({"exiftool, default form",
                 "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                 "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
                 "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n"
                 " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                 "  <dc:subject>\n   <rdf:Bag>\n    <rdf:li>phare</rdf:li>\n   </rdf:Bag>\n  </dc:subject>\n"
                 "  <dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Phare du Cr\xC3\xA9"
                 "ac\xE2\x80\x99h</rdf:li>\n   </rdf:Alt>\n  </dc:title>\n </rdf:Description>\n\n"
                 " <rdf:Description rdf:about=''\n  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>\n"
                 "  <photoshop:State>Finist\xC3\xA8re</photoshop:State>\n </rdf:Description>\n\n"
                 " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
                 "  <xmp:Label>Rouge</xmp:Label>\n  <xmp:Rating>4</xmp:Rating>\n </rdf:Description>\n"
                 "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>",
                 {.rating = 4, .color = 1, .iptc = iptc("", "", "", "", {"phare"}, "", "")}});
  // Shows white space around '=' in an attribute, and &amp; inside an attribute value decoded to
  // "Brest & Co".
  out.push_back({"exiftool, shorthand with single quotes",
                 "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                 "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
                 "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n"
                 " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                 "  <dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>T</rdf:li>\n   </rdf:Alt>\n"
                 "  </dc:title>\n </rdf:Description>\n\n"
                 " <rdf:Description rdf:about=''\n  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n"
                 "  photoshop:City='Brest &amp; Co'/>\n\n"
                 " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
                 "  xmp:Rating = '2'\n  xmp:Label='jaune'/>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>",
                 {.rating = 2, .color = 2, .iptc = iptc("", "", "", "", {}, "Brest & Co", "")}});
  // Everything here is given as attributes of one description. The crop is expected as
  // CropRect{left, top, right, bottom}, so CropLeft 0.2 and CropTop 0.1 come first. The padding
  // line before the trailer must not stop the packet from being read.
  out.push_back({"Camera Raw, attributes in a packet wrapper",
                 "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
                 " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                 "  <rdf:Description rdf:about=\"\"\n"
                 "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                 "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
                 "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
                 "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
                 "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
                 "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                 "   xmp:Rating=\"3\"\n   xmp:Label=\"Blue\"\n"
                 "   xmp:CreatorTool=\"Adobe Photoshop Lightroom Classic 13.0\"\n"
                 "   tiff:Make=\"Canon\"\n   tiff:Orientation=\"1\"\n   tiff:ImageWidth=\"6000\"\n"
                 "   tiff:ImageLength=\"4000\"\n   exif:ExposureTime=\"1/250\"\n   photoshop:City=\"Quimper\"\n"
                 "   crs:Version=\"16.0\"\n   crs:ProcessVersion=\"15.4\"\n   crs:WhiteBalance=\"As Shot\"\n"
                 "   crs:Temperature=\"6000\"\n   crs:Exposure2012=\"+0.35\"\n   crs:Contrast2012=\"+12\"\n"
                 "   crs:Texture=\"+15\"\n   crs:Sharpness=\"40\"\n   crs:HasSettings=\"True\"\n"
                 "   crs:CropTop=\"0.1\"\n   crs:CropLeft=\"0.2\"\n   crs:CropBottom=\"0.8\"\n"
                 "   crs:CropRight=\"0.9\"\n   crs:CropAngle=\"0\"\n   crs:HasCrop=\"True\">\n"
                 "   <crs:ToneCurvePV2012>\n    <rdf:Seq>\n     <rdf:li>0, 0</rdf:li>\n"
                 "     <rdf:li>255, 255</rdf:li>\n    </rdf:Seq>\n   </crs:ToneCurvePV2012>\n"
                 "   <dc:subject>\n    <rdf:Bag>\n     <rdf:li>phare</rdf:li>\n     <rdf:li>mer</rdf:li>\n"
                 "    </rdf:Bag>\n   </dc:subject>\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n"
                 "                                                                                \n"
                 "<?xpacket end=\"w\"?>",
                 {.rating = 3,
                  .color = 4,
                  .iptc = iptc("", "", "", "", {"phare", "mer"}, "Quimper", ""),
                  .brightness = 0.35f,
                  .contrast = 12.0f,
                  .temperature = 25.0f,
                  .texture = 15.0f,
                  .crop = CropRect{0.2f, 0.1f, 0.9f, 0.8f}}});
  // The references &#xA;, &#xE9; and &apos; in the caption must decode to a newline, é and a plain
  // apostrophe. There is no xmp:Label, so no colour is expected.
  out.push_back({"darktable, a caption with character references",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
                 " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                 "  <rdf:Description rdf:about=\"\"\n"
                 "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                 "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
                 "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                 "    xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"\n"
                 "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
                 "   xmp:Rating=\"2\"\n   xmpMM:DerivedFrom=\"IMG_0001.CR2\"\n"
                 "   darktable:import_timestamp=\"63842150400000000\"\n   darktable:xmp_version=\"5\"\n"
                 "   darktable:raw_params=\"0\"\n   darktable:auto_presets_applied=\"1\"\n"
                 "   darktable:history_end=\"1\"\n   darktable:iop_order_version=\"4\">\n"
                 "   <dc:description>\n    <rdf:Alt>\n"
                 "     <rdf:li xml:lang=\"x-default\">Ligne 1&#xA;Ligne 2 &#xE9;t&#xE9; &apos;x&apos;</rdf:li>\n"
                 "    </rdf:Alt>\n   </dc:description>\n"
                 "   <lr:hierarchicalSubject>\n    <rdf:Bag>\n     <rdf:li>lieux|Bretagne</rdf:li>\n"
                 "    </rdf:Bag>\n   </lr:hierarchicalSubject>\n"
                 "   <darktable:history>\n    <rdf:Seq>\n     <rdf:li\n      darktable:num=\"0\"\n"
                 "      darktable:operation=\"exposure\"\n      darktable:enabled=\"1\"\n"
                 "      darktable:modversion=\"6\"\n      darktable:params=\"0000000000000000\"\n"
                 "      darktable:multi_name=\"&lt;&gt;\"/>\n    </rdf:Seq>\n   </darktable:history>\n"
                 "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n",
                 {.rating = 2, .iptc = iptc("", "", "", "Ligne 1\nLigne 2 \xC3\xA9t\xC3\xA9 'x'", {}, "", "")}});
  out.push_back({"exiv2",
                 "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
                 " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                 "  <rdf:Description rdf:about=\"\"\n"
                 "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                 "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
                 "    xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\"\n"
                 "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                 "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n"
                 "   xmp:Rating=\"5\"\n   photoshop:State=\"Bretagne\"\n"
                 "   Iptc4xmpCore:Location=\"Pointe du Raz\"\n   photomechanic:Tagged=\"True\">\n"
                 "   <dc:creator>\n    <rdf:Seq>\n     <rdf:li>Anne</rdf:li>\n    </rdf:Seq>\n   </dc:creator>\n"
                 "   <dc:rights>\n    <rdf:Alt>\n     <rdf:li xml:lang=\"fr-FR\">\xC2\xA9 Anne</rdf:li>\n"
                 "     <rdf:li xml:lang=\"x-default\">(c) Anne</rdf:li>\n    </rdf:Alt>\n   </dc:rights>\n"
                 "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>",
                 {.rating = 5, .tagged = true, .iptc = iptc("Anne", "(c) Anne", "", "", {}, "", "")}});
  // The CRLF inside the caption is read as a single "\n", as XML line-end handling gives.
  // MicrosoftPhoto:Rating 75 is not taken for the rating; xmp:Rating 4 is.
  out.push_back({"a byte-order mark and CRLF line ends",
                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\r\n"
                 "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
                 "<rdf:Description rdf:about=\"uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b\" "
                 "xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\">"
                 "<MicrosoftPhoto:Rating>75</MicrosoftPhoto:Rating></rdf:Description>\r\n"
                 "<rdf:Description rdf:about=\"uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b\" "
                 "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>4</xmp:Rating></rdf:Description>\r\n"
                 "<rdf:Description rdf:about=\"uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b\" "
                 "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description><rdf:Alt>"
                 "<rdf:li xml:lang=\"x-default\">Ligne A\r\nLigne B</rdf:li></rdf:Alt></dc:description>"
                 "</rdf:Description>\r\n</rdf:RDF>\r\n</x:xmpmeta>\r\n",
                 {.rating = 4, .iptc = iptc("", "", "", "Ligne A\nLigne B", {}, "", "")}});
  // The text ends unclosed, so it is read by the pattern reader. The rewrite replaces it whole
  // with this program's packet instead of merging into it.
  out.push_back({"not XML",
                 "xmp:Rating=\"3\" xmp:Label=\"Green\"\n<dc:subject><rdf:Bag><rdf:li>a &amp; b</rdf:li></rdf:Bag>"
                 "</dc:subject>\n<unclosed",
                 {.rating = 3, .color = 3, .iptc = iptc("", "", "", "", {"a & b"}, "", "")},
                 false});
  return out;
}

// The properties of `names`, as a rewrite's changes.
OwnXmpSet changing(std::initializer_list<std::string_view> names) {
  // Each name must be one of kOwnXmpProperties, since its index is dereferenced without a check.
  OwnXmpSet set;
  for (const std::string_view n : names) set.set(*own_xmp_index(n));
  return set;
}

void expect_read(const XmpSidecar& x, const Expected& e, const std::string& what) {
  EXPECT_EQ(x.rating, e.rating) << what;
  // The label is compared through its colour index, which keeps the comparison in line with the
  // Expected field.
  EXPECT_EQ(x.label ? color_of_label(*x.label) : std::nullopt, e.color) << what;
  EXPECT_EQ(x.tagged, e.tagged) << what;
  EXPECT_EQ(x.iptc, e.iptc) << what;
  EXPECT_EQ(x.develop.brightness, e.brightness) << what;
  EXPECT_EQ(x.develop.contrast, e.contrast) << what;
  EXPECT_EQ(x.develop.temperature, e.temperature) << what;
  EXPECT_EQ(x.develop.texture, e.texture) << what;
  EXPECT_EQ(x.crop, e.crop) << what;
}

class ForeignSidecars : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // exiv2 logging is muted so that decoding samples does not print. The parser is initialised
    // once, before any decode in this suite.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  }
};

TEST_F(ForeignSidecars, ReadAndRewrittenWithEverythingOfTheirsUnchanged) {
  for (const Written& w : sidecars_of_other_programs()) {
    SCOPED_TRACE(w.program);
    TempDir dir;
    // The photo can stay empty: read_xmp_file is given only its path and finds the sidecar named
    // after it.
    const std::string photo = dir.file("IMG_0001.CR2"), sidecar = dir.file("IMG_0001.xmp");
    test::put(photo, "");
    test::put(sidecar, w.text);
    const std::optional<XmpSidecar> before = read_xmp_file(photo);
    ASSERT_TRUE(before);
    expect_read(*before, w.read, "as read");
    // These tags are taken before the rewrite, so they describe the untouched file.
    const auto tags_before = exiftool_tags(sidecar, dir);

    // An edit here: another rating, tagged, a headline.
    ImageMeta m;
    // Moving by 2 keeps the rating within 0 to 5 and always differs from the one read: 4 becomes
    // 2, 5 becomes 3, 2 becomes 4, and 0 becomes 2.
    m.stars = static_cast<uint8_t>(before->rating >= 3 ? before->rating - 2 : before->rating + 2);
    m.color = w.read.color;
    m.tagged = true;
    m.iptc = before->iptc.value_or(IptcData{});
    m.iptc->headline = "Vu d'ici";
    // A false result means the write succeeded.
    ASSERT_FALSE(test::write_photo_sidecar(photo, m, before->develop, before->crop));
    const std::string after = *test::get(sidecar);
    const std::optional<XmpSidecar> reread = read_xmp_file(photo);
    ASSERT_TRUE(reread);
    // The develop settings and crop are passed back unchanged, so their expectations stay as read.
    // Only the rating, tagged and the IPTC fields change.
    Expected e = w.read;
    e.rating = m.stars;
    e.tagged = true;
    e.iptc = m.iptc;
    expect_read(*reread, e, "after the rewrite");

    EXPECT_EQ(test::get(sidecar + ".bak"), w.text);  // the first rewrite keeps a copy, as ever
    if (!w.xml) {
      // Text that is not XML gives exactly the packet this program would write for the record,
      // with nothing of the old text merged in.
      EXPECT_EQ(after, xmp_packet_text(photo, m, before->develop, before->crop));
      continue;
    }
    // Every property of another namespace or name, as exiv2 reads it, is there
    // unchanged, but for a peer's copy of the rating changed here, which goes.
    const auto theirs = [](std::map<std::pair<std::string, std::string>, std::string> all) {
      std::erase_if(all, [](const auto& kv) { return own_property(kv.first) || kv.first == kRatingCopy; });
      return all;
    };
    const auto props_before = theirs(exiv2_properties(w.text)), props_after = theirs(exiv2_properties(after));
    // Without at least one foreign property, the equality below would hold trivially.
    EXPECT_FALSE(props_before.empty());
    EXPECT_EQ(props_before, props_after) << after;
    // Only the CRLF sample carries the Microsoft rating. For the others this check holds from the
    // start.
    EXPECT_FALSE(exiv2_properties(after).count(kRatingCopy)) << after;

    // And as exiftool reads them.
    if (!tags_before) continue;
    auto tags_after = exiftool_tags(sidecar, dir);
    ASSERT_TRUE(tags_after);
    // Drops exiftool tags this program writes, plus the Microsoft rating copy, so that only other
    // programs' tags are compared before and after.
    auto ours_dropped = [](std::map<std::string, std::string> tags) {
      std::erase_if(tags, [](const auto& kv) {
        return kOwnExiftoolTags.count(kv.first) != 0 || kv.first == kRatingCopyTag;
      });
      return tags;
    };
    EXPECT_EQ(ours_dropped(*tags_before), ours_dropped(*tags_after)) << after;
    EXPECT_FALSE(tags_after->count(kRatingCopyTag)) << after;
    // operator[] inserts an empty value for a missing tag, so a rating left unwritten fails here
    // as a mismatch.
    EXPECT_EQ((*tags_after)["XMP-xmp:Rating"], std::to_string(m.stars));
    EXPECT_EQ((*tags_after)["XMP-photoshop:Headline"], "Vu d'ici");

    // Rewritten again with the same record: nothing changes.
    const auto stamp = entry_stamp(sidecar);
    ASSERT_FALSE(test::write_photo_sidecar(photo, m, before->develop, before->crop));
    EXPECT_EQ(test::get(sidecar), after);
    EXPECT_EQ(entry_stamp(sidecar), stamp);
  }
  // The skip comes after the loop, so every exiv2 check has already run and only the exiftool part
  // is reported as missing.
  if (!exiftool_runs()) GTEST_SKIP() << "exiftool cannot be run: checked with exiv2 only";
}

// The peers' namespaces as exiftool writes them: Microsoft's without its
// trailing slash, one description each.
std::optional<std::string> exiftool_peer_sidecar(const TempDir& dir) {
  const std::string out = dir.file("exiftool.xmp");
  // Each tag puts the same decisions into a different peer's vocabulary, so every case below has
  // copies to remove. A failed run gives no sidecar, and that spelling is skipped.
  if (!run({"exiftool", "-q", "-o", out, "-XMP-xmp:Rating=3", "-XMP-xmp:Label=Red", "-XMP-dc:Subject=Bretagne",
            "-XMP-digiKam:ColorLabel=1", "-XMP-digiKam:PickLabel=2", "-XMP-digiKam:TagsList=Lieux/Bretagne",
            "-XMP-microsoft:RatingPercent=50", "-XMP-microsoft:LastKeywordXMP=Lieux/Bretagne",
            "-XMP-lr:HierarchicalSubject=Lieux|Bretagne", "-XMP-mediapro:CatalogSets=Lieux|Bretagne"}))
    return std::nullopt;
  return test::get(out);
}

// `text` with each of the peers' namespaces spelled without its trailing slash.
std::string peers_without_trailing_slash(std::string text) {
  for (const std::string uri : {"http://www.digikam.org/ns/1.0/", "http://ns.microsoft.com/photo/1.0/",
                                "http://ns.adobe.com/lightroom/1.0/", "http://ns.iview-multimedia.com/mediapro/1.0/"}) {
    // Only a URI followed directly by a double quote is matched, and only its first occurrence.
    // Erasing one character at `at + size - 1` removes the slash: "…/photo/1.0/\"" becomes
    // "…/photo/1.0\"".
    const size_t at = text.find(uri + "\"");
    // A URI that is not there in this spelling fails the test here instead of silently leaving the
    // text unchanged.
    EXPECT_NE(at, std::string::npos) << uri;
    if (at != std::string::npos) text.erase(at + uri.size() - 1, 1);
  }
  return text;
}

// A label, keywords or rating set or cleared here removes exactly the peers'
// copies of that field, whichever spelling of their namespace the file uses;
// every other property of theirs stays as it stood, and nothing is written in
// their vocabularies.
TEST_F(ForeignSidecars, ADecisionRemovesThePeersCopiesOfItsField) {
  const std::string digikam = "http://www.digikam.org/ns/1.0/", microsoft = "http://ns.microsoft.com/photo/1.0/";
  using Key = std::pair<std::string, std::string>;
  ImageMeta decided;
  decided.stars = 5;
  decided.color = 3;
  decided.iptc = IptcData{};
  decided.iptc->keywords = {"mer"};
  decided.iptc->headline = "Vu d'ici";
  struct Case {
    const char* what;
    ImageMeta meta;
    OwnXmpSet changes;
    std::set<Key> gone;
  };
  // Clearing a label removes the digiKam ColorLabel just as setting one does. A title set removes
  // no peer property at all.
  const Case cases[] = {
      {"a label set", decided, changing({"xmp:Label"}), {{digikam, "ColorLabel"}}},
      {"a label cleared", ImageMeta{}, changing({"xmp:Label"}), {{digikam, "ColorLabel"}}},
      {"keywords set",
       decided,
       changing({"dc:subject"}),
       {{digikam, "TagsList"},
        {"http://ns.adobe.com/lightroom/1.0/", "hierarchicalSubject"},
        {"http://ns.iview-multimedia.com/mediapro/1.0/", "CatalogSets"},
        {microsoft, "LastKeywordXMP"}}},
      {"a rating set", decided, changing({"xmp:Rating"}), {{microsoft, "Rating"}}},
      {"a title set", decided, changing({"photoshop:Headline"}), {}},
  };
  // Unlike the earlier filter, this one keeps the Microsoft rating, because whether it is removed
  // is exactly what the cases measure.
  const auto theirs = [](std::map<Key, std::string> all) {
    std::erase_if(all, [](const auto& kv) { return own_property(kv.first); });
    return all;
  };
  TempDir dir;
  const std::optional<std::string> by_exiftool = exiftool_peer_sidecar(dir);
  struct Spelling {
    const char* what;
    std::optional<std::string> sidecar;
  };
  const Spelling spellings[] = {
      {"the namespaces as published", kDigikamSidecar},
      {"without their trailing slash", peers_without_trailing_slash(kDigikamSidecar)},
      {"as exiftool writes them", by_exiftool},
  };
  for (const Spelling& sp : spellings) {
    // exiftool may not have run, leaving no sidecar to try for this spelling.
    if (!sp.sidecar) continue;
    SCOPED_TRACE(sp.what);
    // Taken once per spelling. Every case merges into the same unmodified text, so the cases do
    // not affect each other.
    const auto before = theirs(exiv2_properties(*sp.sidecar));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::optional<std::string> merged =
          merge_xmp_packet(*sp.sidecar, xmp_packet_text("/p/a.jpg", c.meta, {}, std::nullopt), c.changes);
      ASSERT_TRUE(merged);
      auto expected = before;
      // erase returns 1 only for a key that was present, so each copy a case expects to remove
      // must really have been in the source.
      for (const Key& k : c.gone) EXPECT_EQ(expected.erase(k), 1u) << k.second;
      EXPECT_EQ(theirs(exiv2_properties(*merged)), expected) << *merged;
    }
  }
  // The two hand-written spellings were still checked before this skip.
  if (!by_exiftool) GTEST_SKIP() << "exiftool cannot be run: its own sidecar is not tried";
}

// Undeclared prefixes are read by their usual names, but a declared prefix bound to another URI is
// not taken for the xap namespace. Values in element form are trimmed of white space. Only the
// first occurrence of a property counts. An undeclared entity or an unclosed tag sends the text to
// the pattern reader, which keeps &nbsp; as written but decodes &amp;.
TEST(XmpXml, OnePropertyInEveryFormItComesIn) {
  struct Case {
    const char* what;
    std::string text;
    int rating;
    std::optional<uint8_t> color;
    std::string city;
  };
  const Case cases[] = {
      {"single quotes", "<rdf:Description xmp:Rating='3'/>", 3, {}, ""},
      {"white space around the equals sign", "<rdf:Description xmp:Rating =\n \"3\" xmp:Label\t= 'Bleu'/>", 3, 4, ""},
      {"element form", "<rdf:Description><xmp:Rating>\n 2 \n</xmp:Rating></rdf:Description>", 2, {}, ""},
      {"other prefixes for the namespaces",
       "<r:RDF xmlns:r='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><r:Description "
       "xmlns:a='http://ns.adobe.com/xap/1.0/' a:Rating='4'><a:Label>violet</a:Label></r:Description></r:RDF>",
       4, 5, ""},
      {"the usual prefix bound to another namespace",
       "<rdf:Description xmlns:xmp='http://example.com/ns/' xmp:Rating='4'/>", 0, {}, ""},
      {"a structure's field is no property of the photo",
       "<rdf:Description><xmpMM:DerivedFrom><rdf:Description xmp:Rating='5'/></xmpMM:DerivedFrom>"
       "</rdf:Description>",
       0, {}, ""},
      {"several descriptions: the first occurrence counts",
       "<rdf:RDF><rdf:Description xmp:Rating='1'/><rdf:Description xmp:Rating='5' xmp:Label='Vert'/></rdf:RDF>", 1,
       3, ""},
      {"entity and character references",
       "<rdf:Description photoshop:City='A&#x26;B &#233;t&#xE9; &apos;x&apos; &quot;&lt;&gt;'/>", 0, {},
       "A&B \xC3\xA9t\xC3\xA9 'x' \"<>"},
      {"character data", "<rdf:Description><photoshop:City><![CDATA[<Brest>]]></photoshop:City></rdf:Description>", 0,
       {}, "<Brest>"},
      {"an undeclared entity: not XML, read by the patterns",
       "<rdf:Description xmp:Rating=\"3\" photoshop:City=\"a &nbsp; b\"/>", 3, {}, "a &nbsp; b"},
      {"unclosed: not XML", "<rdf:Description xmp:Rating=\"2\" photoshop:City=\"Caf&amp;\">", 2, {}, "Caf&"},
      {"a packet wrapper and a byte-order mark",
       "\xEF\xBB\xBF<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
       "<rdf:RDF><rdf:Description xmp:Rating='5'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>",
       5, {}, ""},
  };
  for (const Case& c : cases) {
    const XmpSidecar x = parse_xmp_sidecar(c.text);
    EXPECT_EQ(x.rating, c.rating) << c.what;
    EXPECT_EQ(x.label ? color_of_label(*x.label) : std::nullopt, c.color) << c.what;
    EXPECT_EQ(x.iptc ? x.iptc->city : "", c.city) << c.what;
  }
}

// An empty property carrying rdf:nodeID is read from the node with the same nodeID, whether that
// node is a typed container or an rdf:Description. A node with a different nodeID leaves no
// keywords.
TEST(XmpXml, ListsBehindANodeId) {
  const std::string head =
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
      "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject rdf:nodeID='k'/></rdf:Description>";
  struct Case {
    const char* what;
    std::string node;
    std::vector<std::string> keywords;
  };
  const Case cases[] = {
      {"a typed container", "<rdf:Bag rdf:nodeID='k'><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag>", {"a", "b"}},
      {"a node description", "<rdf:Description rdf:nodeID='k'><rdf:li>a</rdf:li></rdf:Description>", {"a"}},
      {"a node of another name", "<rdf:Bag rdf:nodeID='other'><rdf:li>a</rdf:li></rdf:Bag>", {}},
  };
  for (const Case& c : cases) {
    // The head leaves rdf:RDF open so each node can be appended before it is closed.
    const XmpSidecar x = parse_xmp_sidecar(head + c.node + "</rdf:RDF>");
    EXPECT_EQ(x.iptc ? x.iptc->keywords : std::vector<std::string>{}, c.keywords) << c.what;
  }
  // A node description is no description of the photo: its properties are not the photo's.
  EXPECT_EQ(parse_xmp_sidecar(head + "<rdf:Description rdf:nodeID='k' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                                     "xmp:Rating='5'><rdf:li>a</rdf:li></rdf:Description></rdf:RDF>")
                .rating,
            0);

  // Replaced, the property takes its node with it; left, both stay.
  const std::string text = head + "<rdf:Bag rdf:nodeID='k'><rdf:li>a</rdf:li></rdf:Bag></rdf:RDF>";
  ImageMeta m;
  m.iptc = IptcData{};
  m.iptc->keywords = {"c"};
  const std::string packet = xmp_packet_text("/p/a.jpg", m, {}, std::nullopt);
  // When dc:subject is replaced, both the reference and the bag it pointed to must go, leaving no
  // nodeID anywhere.
  const std::optional<std::string> replaced = merge_xmp_packet(text, packet, changing({"dc:subject"}));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->find("nodeID"), std::string::npos) << *replaced;
  EXPECT_EQ(parse_xmp_sidecar(*replaced).iptc->keywords, std::vector<std::string>{"c"});
  // A rating-only change leaves the reference and its node in place. They come back with double
  // quotes, as the merge writes attributes.
  const std::optional<std::string> left = merge_xmp_packet(text, packet, changing({"xmp:Rating"}));
  ASSERT_TRUE(left);
  EXPECT_NE(left->find("<dc:subject rdf:nodeID=\"k\"/>"), std::string::npos) << *left;
  EXPECT_NE(left->find("<rdf:Bag rdf:nodeID=\"k\"><rdf:li>a</rdf:li></rdf:Bag>"), std::string::npos) << *left;
}

TEST(XmpXml, TextureUnderItsCameraRawName) {
  AdjustParams a;
  a.texture = 15.0f;
  const std::string packet = xmp_packet_text("/p/a.jpg", ImageMeta{}, a, std::nullopt);
  // The value is written signed, as "+15", and only under the crs:Texture name.
  EXPECT_NE(packet.find("    crs:Texture=\"+15\"\n"), std::string::npos) << packet;
  EXPECT_EQ(packet.find("Texture2012"), std::string::npos);
  EXPECT_EQ(parse_xmp_sidecar(packet).develop.texture, 15.0f);
  // This program's older packets, and a file holding both names.
  EXPECT_EQ(parse_xmp_sidecar("<rdf:Description crs:Texture2012='-20'/>").develop.texture, -20.0f);
  EXPECT_EQ(parse_xmp_patterns("crs:Texture2012=\"-20\"").develop.texture, -20.0f);
  // When both names are present, crs:Texture wins: 7 is read, not -20.
  EXPECT_EQ(parse_xmp_sidecar("<rdf:Description crs:Texture2012='-20' crs:Texture='+7'/>").develop.texture, 7.0f);
}

TEST(XmpMerge, AnotherProgramsFileOfOnlyThisProgramsPropertiesKeepsItsForm) {
  TempDir dir;
  const std::string photo = dir.file("a.jpg"), sidecar = dir.file("a.xmp");
  test::put(photo, "");
  ImageMeta m;
  m.stars = 2;
  m.tagged = true;
  // Another program's, with nothing but properties this program writes: its
  // wrapper and layout stay, the values decided here go in.
  const std::string theirs =
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/' "
      "x:xmptk='Image::ExifTool 12.57'>\n<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n  <xmp:Label>Orange</xmp:Label>\n"
      "  <xmp:Rating>4</xmp:Rating>\n </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
  test::put(sidecar, theirs);
  // The record has no develop settings, so no ProcessVersion is added. With no label set, the
  // file's Orange label is left alone.
  ASSERT_FALSE(test::write_photo_sidecar(photo, m, {}, std::nullopt));
  const std::string after = *test::get(sidecar);
  // The file stays another program's, so its xpacket wrapper is kept.
  EXPECT_TRUE(after.starts_with("<?xpacket begin=")) << after;
  EXPECT_NE(after.find("<xmp:Label>Orange</xmp:Label>"), std::string::npos) << after;  // no label of ours
  EXPECT_EQ(after.find("ProcessVersion"), std::string::npos) << after;
  const XmpSidecar x = parse_xmp_sidecar(after);
  EXPECT_EQ(x.rating, 2);
  EXPECT_TRUE(x.tagged);
  // One of this program's packets of another record becomes the new packet, byte for byte.
  test::put(sidecar, xmp_packet_text(photo, m, {}, std::nullopt));
  m.stars = 3;
  m.tagged = false;
  ASSERT_FALSE(test::write_photo_sidecar(photo, m, {}, std::nullopt));
  EXPECT_EQ(test::get(sidecar), xmp_packet_text(photo, m, {}, std::nullopt));
}

TEST(XmpMerge, OwnValuesGoWhereTheFileBindsTheirNamespaces) {
  // ns1 is bound to the xap namespace, and the prefix xmp to an unrelated one. Values must go to
  // the ns1 properties, while the xmp-prefixed attributes are another program's and must stay as
  // written.
  const std::string theirs =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other 1.0'><rdf:RDF "
      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:ns1='http://ns.adobe.com/xap/1.0/' xmlns:xmp='http://example.com/ns/' "
      "ns1:Rating='2' xmp:Rating='keep' xmp:Label='me'><ns1:Label>Red</ns1:Label>"
      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T &amp; &lt;t&gt;</rdf:li></rdf:Alt></dc:title>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  ImageMeta m;
  m.stars = 5;
  const OwnXmpSet changes = changing({"xmp:Rating", "xmp:Label"});
  const std::optional<std::string> merged =
      merge_xmp_packet(theirs, xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), changes);
  ASSERT_TRUE(merged);
  const XmpSidecar x = parse_xmp_sidecar(*merged);
  EXPECT_EQ(x.rating, 5);
  // The record has no colour and xmp:Label is in the changes, so the ns1:Label element is removed.
  EXPECT_FALSE(x.label);  // a label cleared here: theirs goes
  EXPECT_NE(merged->find("ns1:Rating=\"5\""), std::string::npos) << *merged;
  EXPECT_NE(merged->find("xmp:Rating=\"keep\" xmp:Label=\"me\""), std::string::npos) << *merged;
  EXPECT_NE(merged->find("xmlns:xmp=\"http://example.com/ns/\""), std::string::npos) << *merged;
  EXPECT_NE(merged->find("T &amp; &lt;t&gt;"), std::string::npos) << *merged;
  // The file stays the other program's.
  EXPECT_NE(merged->find("x:xmptk=\"Other 1.0\""), std::string::npos) << *merged;
  EXPECT_FALSE(is_own_packet(*merged));
  // Merging the same values again changes nothing.
  EXPECT_EQ(merge_xmp_packet(*merged, xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), changes), merged);
  // What cannot be merged into: not XML, no RDF.
  EXPECT_FALSE(merge_xmp_packet("<a", xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), changes));
  EXPECT_FALSE(merge_xmp_packet("<html><body/></html>", xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), changes));
}

TEST(XmpMerge, AValueLeftAsItReadsKeepsItsFormItemsAndLanguages) {
  const std::string theirs =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
      "xmlns:xmp='http://ns.adobe.com/xap/1.0/'><xmp:Rating>3</xmp:Rating>"
      "<dc:creator><rdf:Seq><rdf:li>Anne</rdf:li><rdf:li>Yann</rdf:li></rdf:Seq></dc:creator>"
      "<dc:rights><rdf:Alt><rdf:li xml:lang='x-default'>(c) Anne</rdf:li><rdf:li xml:lang='fr'>\xC2\xA9 Anne</rdf:li>"
      "</rdf:Alt></dc:rights></rdf:Description></rdf:RDF></x:xmpmeta>";
  ImageMeta m;
  m.stars = 3;
  m.iptc = IptcData{"Anne", "(c) Anne", "", "", {}, "", ""};
  // An empty change set replaces nothing, even though the new packet lists only Anne as creator
  // and only the x-default rights. The file's element form, second creator and fr item all
  // survive.
  const std::optional<std::string> same =
      merge_xmp_packet(theirs, xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), OwnXmpSet{});
  ASSERT_TRUE(same);
  for (const char* kept : {"<xmp:Rating>3</xmp:Rating>", "<rdf:li>Yann</rdf:li>", "\xC2\xA9 Anne"})
    EXPECT_NE(same->find(kept), std::string::npos) << kept << "\n" << *same;
  // A changed value replaces the property whole.
  m.stars = 4;
  m.iptc->copyright = "(c) Yann";
  const std::optional<std::string> changed =
      merge_xmp_packet(theirs, xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), changing({"xmp:Rating", "dc:rights"}));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->find("<xmp:Rating>"), std::string::npos) << *changed;
  EXPECT_EQ(changed->find("\xC2\xA9 Anne"), std::string::npos) << *changed;
  EXPECT_NE(changed->find("<rdf:li>Yann</rdf:li>"), std::string::npos) << *changed;  // the creator stayed
  const XmpSidecar x = parse_xmp_sidecar(*changed);
  EXPECT_EQ(x.rating, 4);
  EXPECT_EQ(x.iptc->copyright, "(c) Yann");
}

// 100000 nested elements sit both before rdf:RDF and inside a foreign property. Reading and
// merging must both still succeed.
TEST(XmpXml, ElementsNestedDeeplyDoNoHarm) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<e>";
  for (int i = 0; i < 100000; ++i) deep += "</e>";
  const std::string text = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + deep +
                           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                           "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='2'><xmp:Other>" +
                           deep + "</xmp:Other></rdf:Description></rdf:RDF></x:xmpmeta>";
  EXPECT_EQ(parse_xmp_sidecar(text).rating, 2);
  ImageMeta m;
  m.stars = 3;
  const std::optional<std::string> merged =
      merge_xmp_packet(text, xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), changing({"xmp:Rating"}));
  ASSERT_TRUE(merged);
  EXPECT_EQ(parse_xmp_sidecar(*merged).rating, 3);
  // The merge writes the empty innermost element as "<e/>", so only 99999 consecutive "<e>" (3 ×
  // 99999 characters) are expected, not all 100000.
  EXPECT_NE(merged->find(deep.substr(0, 3 * 99999)), std::string::npos);  // all but the empty innermost one
}

}  // namespace
}  // namespace vt
