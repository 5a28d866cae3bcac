/*
 * Tests the XMP sidecar writer and the planning of sidecar saves. The packet text is compared with
 * golden strings, and lines that depend on their values are checked for when they appear. Crop
 * edges are mapped into the photo's stored frame by orientation, and needs_packet decides whether
 * any packet is due. plan_xmp_sidecar turns the file on disk, the new packet and a SidecarHistory
 * into a Keep, Write or Remove step, which put_xmp_sidecar then carries out. Most results are
 * checked by reading them back through parse_xmp_sidecar.
 */
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/xmp_reads.h"
#include "support/xmp_writes.h"

namespace vt {
namespace {

using test::TempDir;
// Used to check that a NaN setting is written out as "NaN" and still counts as a setting that
// needs a packet.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Brightness 0.5, highlights 12.5, shadows -0.3, blacks 13.5, temperature 10,
// tint -7, clarity 100, dehaze -0.004; the other values 0.
AdjustParams sample_develop() {
  AdjustParams a;
  a.brightness = 0.5f;
  // In the golden packet 12.5 becomes +12 and 13.5 becomes +14, so halves round to the even
  // integer. Shadows -0.3 and dehaze -0.004 become "-0", keeping their sign.
  a.highlights = 12.5f;
  a.shadows = -0.3f;
  a.blacks = 13.5f;
  a.temperature = 10.0f;
  a.tint = -7.0f;
  a.clarity = 100.0f;
  a.dehaze = -0.004f;
  return a;
}

// Color 2 is written as Yellow. The headline's quotes and <b> are escaped and its \x01 dropped,
// and the description keeps its newline but loses the \x07. The empty keyword stays as an empty
// rdf:li.
ImageMeta sample_meta() {
  ImageMeta m;
  m.stars = 4;
  m.color = 2;
  m.tagged = true;
  m.iptc = IptcData{"Jean & Marie",
                    "\xC2\xA9 2024",
                    "Un \"titre\" <b>\x01",
                    "Ligne 1\nLigne 2\x07",
                    {"mer", "", "\xC3\xA9t\xC3\xA9"},
                    "Saint-Malo",
                    "France"};
  // The AI fields never reach the packet: the golden text below has no trace of them.
  m.ai_description = "jamais dans le paquet";
  m.ai_rating_overall = 9;
  return m;
}

// rdf:about holds only the file name, without its folder, with & escaped. Simple properties are
// attributes in a fixed order, and the tiff lines come from the PhotoFrame. The lists follow as
// elements after the closing ">".
const char* const kGoldenPacket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"vantelle\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"IMG_&amp;1.CR2\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
    "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
    "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n"
    "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
    "    xmp:Rating=\"4\"\n"
    "    xmp:Label=\"Yellow\"\n"
    "    photomechanic:Tagged=\"True\"\n"
    "    photoshop:Headline=\"Un &quot;titre&quot; &lt;b&gt;\"\n"
    "    photoshop:City=\"Saint-Malo\"\n"
    "    photoshop:Country=\"France\"\n"
    "    crs:HasCrop=\"True\"\n"
    "    crs:CropLeft=\"0.100000\"\n"
    "    crs:CropTop=\"0.200000\"\n"
    "    crs:CropRight=\"0.900000\"\n"
    "    crs:CropBottom=\"0.800000\"\n"
    "    crs:CropAngle=\"0\"\n"
    "    tiff:ImageWidth=\"6000\"\n"
    "    tiff:ImageLength=\"4000\"\n"
    "    tiff:Orientation=\"1\"\n"
    "    crs:ProcessVersion=\"11.0\"\n"
    "    crs:Exposure2012=\"+0.50\"\n"
    "    crs:Highlights2012=\"+12\"\n"
    "    crs:Shadows2012=\"-0\"\n"
    "    crs:Blacks2012=\"+14\"\n"
    "    crs:WhiteBalance=\"Custom\"\n"
    "    crs:Temperature=\"5700\"\n"
    "    crs:Tint=\"-7\"\n"
    "    crs:Clarity2012=\"+100\"\n"
    "    crs:Dehaze=\"-0\"\n"
    "    crs:HasSettings=\"True\"\n"
    "    >\n"
    "   <dc:creator>\n"
    "    <rdf:Seq>\n"
    "     <rdf:li>Jean &amp; Marie</rdf:li>\n"
    "    </rdf:Seq>\n"
    "   </dc:creator>\n"
    "   <dc:rights>\n"
    "    <rdf:Alt>\n"
    "     <rdf:li xml:lang=\"x-default\">\xC2\xA9 2024</rdf:li>\n"
    "    </rdf:Alt>\n"
    "   </dc:rights>\n"
    "   <dc:description>\n"
    "    <rdf:Alt>\n"
    "     <rdf:li xml:lang=\"x-default\">Ligne 1\nLigne 2</rdf:li>\n"
    "    </rdf:Alt>\n"
    "   </dc:description>\n"
    "   <dc:subject>\n"
    "    <rdf:Bag>\n"
    "     <rdf:li>mer</rdf:li>\n"
    "     <rdf:li></rdf:li>\n"
    "     <rdf:li>\xC3\xA9t\xC3\xA9</rdf:li>\n"
    "    </rdf:Bag>\n"
    "   </dc:subject>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

TEST(XmpPacket, GoldenPacket) {
  const CropRect crop{0.1f, 0.2f, 0.9f, 0.8f};
  // PhotoFrame{1, 6000, 4000} yields tiff Orientation 1, ImageWidth 6000 and ImageLength 4000.
  // With orientation 1 the crop is written as given.
  EXPECT_EQ(xmp_packet_text("/photos/IMG_&1.CR2", sample_meta(), sample_develop(), crop, PhotoFrame{1, 6000, 4000}),
            kGoldenPacket);
}

TEST(XmpPacket, CropOfAPhotoShownRotatedIsWrittenInTheStoredFrame) {
  // Shown upright, a photo stored 6000 x 4000 with orientation 6 (turned a
  // quarter clockwise) is 4000 wide: the crop's left edge is the stored top.
  const CropRect shown{0.125f, 0.25f, 0.5f, 0.75f};
  struct Case {
    uint8_t orientation;
    const char* edges;  // left, top, right, bottom in the stored frame
  };
  // Worked case, orientation 6: the stored left and right are the shown top 0.25 and bottom 0.75,
  // and the stored top and bottom are 1 − 0.5 and 1 − 0.125. Orientation 3 and 2 give the same
  // edges, as do 8 and 5.
  const Case cases[] = {
      {1, "0.125000 0.250000 0.500000 0.750000"}, {3, "0.500000 0.250000 0.875000 0.750000"},
      {6, "0.250000 0.500000 0.750000 0.875000"}, {8, "0.250000 0.125000 0.750000 0.500000"},
      {2, "0.500000 0.250000 0.875000 0.750000"}, {5, "0.250000 0.125000 0.750000 0.500000"},
  };
  for (const Case& c : cases) {
    const std::string p = xmp_packet_text("/p/a.jpg", ImageMeta{}, {}, shown, PhotoFrame{c.orientation, 6000, 4000});
    const XmpSidecar x = parse_xmp_sidecar(p);
    ASSERT_TRUE(x.crop) << p;
    char edges[64];
    std::snprintf(edges, sizeof edges, "%.6f %.6f %.6f %.6f", x.crop->left, x.crop->top, x.crop->right,
                  x.crop->bottom);
    EXPECT_STREQ(edges, c.edges) << int(c.orientation);
    // The orientation line must be in the packet, since crop_to_shown needs it to map the stored
    // crop back. The next check requires that round trip to give back the shown rectangle exactly.
    EXPECT_NE(p.find("    tiff:Orientation=\"" + std::to_string(c.orientation) + "\"\n"), std::string::npos) << p;
    EXPECT_EQ(crop_to_shown(*x.crop, c.orientation), shown) << int(c.orientation);
  }
  // Without the photo's frame (it could not be read): as shown, no frame lines.
  const std::string bare = xmp_packet_text("/p/a.jpg", ImageMeta{}, {}, shown);
  EXPECT_EQ(bare.find("tiff:"), std::string::npos);
  EXPECT_EQ(parse_xmp_sidecar(bare).crop, shown);
}

// The shortest packet: the fixed lines only.
const char* const kMinimalPacket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"vantelle\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
    "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
    "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n"
    "    xmp:Rating=\"-1\"\n"
    "    crs:ProcessVersion=\"11.0\"\n"
    "    >\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

TEST(XmpPacket, ConditionalLines) {
  ImageMeta rejected;
  rejected.stars = 3;
  rejected.reject = true;
  rejected.color = 7;             // a label without a name writes no xmp:Label
  rejected.iptc = IptcData{};     // present but empty: no IPTC line
  // The reject writes Rating -1 even with 3 stars. Color 7 writes no label and the empty IPTC
  // writes nothing. The name with the \xFF byte comes out as an empty rdf:about. Without a frame
  // there is no tiff namespace line, and ProcessVersion is always written.
  EXPECT_EQ(xmp_packet_text("/p/bad\xFF.jpg", rejected, AdjustParams{}, std::nullopt), kMinimalPacket);

  ImageMeta m;
  m.stars = 200;  // read back as a signed 8-bit value
  // Edges within 0.0005 of the full frame count as no crop, so neither HasCrop nor any crop line
  // is written. Default develop values write no HasSettings.
  const std::string p = xmp_packet_text("/p/a.jpg", m, AdjustParams{}, CropRect{0.0005f, 0, 1, 0.9995f});
  // 200 read as a signed 8-bit value is 200 − 256 = -56.
  EXPECT_NE(p.find("xmp:Rating=\"-56\"\n"), std::string::npos);
  EXPECT_EQ(p.find("crs:HasCrop"), std::string::npos);
  EXPECT_EQ(p.find("crs:HasSettings"), std::string::npos);

  // A bottom edge of 0.998, 0.002 short of the full frame, is enough to write the crop. The crop
  // lines follow Rating directly, and 0 stars writes Rating "0".
  const std::string c = xmp_packet_text("/p/a.jpg", ImageMeta{}, AdjustParams{}, CropRect{0, 0, 1, 0.998f});
  EXPECT_NE(c.find("    xmp:Rating=\"0\"\n"
                   "    crs:HasCrop=\"True\"\n"
                   "    crs:CropLeft=\"0.000000\"\n"
                   "    crs:CropTop=\"0.000000\"\n"
                   "    crs:CropRight=\"1.000000\"\n"
                   "    crs:CropBottom=\"0.998000\"\n"
                   "    crs:CropAngle=\"0\"\n"),
            std::string::npos)
      << c;

  AdjustParams odd;
  odd.temperature = 0.03f;
  odd.saturation = kNaN;
  const std::string d = xmp_packet_text("/p/a.jpg", ImageMeta{}, odd, std::nullopt);
  // Even a temperature too small to move the written 5500 still writes WhiteBalance Custom before
  // it.
  EXPECT_NE(d.find("    crs:WhiteBalance=\"Custom\"\n    crs:Temperature=\"5500\"\n"), std::string::npos);
  EXPECT_NE(d.find("    crs:Saturation=\"NaN\"\n"), std::string::npos);
  // HasSettings is still written for a NaN-only develop, and it is the last attribute before the
  // closing ">".
  EXPECT_NE(d.find("    crs:HasSettings=\"True\"\n    >\n"), std::string::npos);
}

TEST(XmpPacket, WhoNeedsAPacket) {
  struct Case {
    const char* what;
    ImageMeta meta;
    AdjustParams develop;
    std::optional<CropRect> crop;
    bool expected;
  };
  ImageMeta artistic;
  artistic.ai_rating_artistic = 8;
  ImageMeta label0;
  label0.color = 0;
  AdjustParams nan_develop;
  nan_develop.texture = kNaN;
  AdjustParams tiny;
  tiny.highlights = 0.1f;
  // The AI score alone needs no packet, since AI fields are never written, while a color
  // explicitly set to 0 does. A crop within 0.001 of every edge counts as full frame, a 0.002 gap
  // does not, and a NaN edge counts as a crop.
  const Case cases[] = {
      {"nothing", ImageMeta{}, AdjustParams{}, std::nullopt, false},
      {"only an AI artistic score", artistic, AdjustParams{}, std::nullopt, false},
      {"label 0", label0, AdjustParams{}, std::nullopt, true},
      {"develop NaN", ImageMeta{}, nan_develop, std::nullopt, true},
      {"develop written as +0", ImageMeta{}, tiny, std::nullopt, true},
      {"full-frame crop", ImageMeta{}, AdjustParams{}, CropRect{0.001f, 0.001f, 0.999f, 0.999f}, false},
      {"crop", ImageMeta{}, AdjustParams{}, CropRect{0.0f, 0.0f, 1.0f, 0.998f}, true},
      {"NaN crop edge", ImageMeta{}, AdjustParams{}, CropRect{kNaN, 0, 1, 1}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(needs_packet(c.meta, c.develop, c.crop), c.expected) << c.what;
}

// write_rdf_list appends to out and leaves the existing text alone. It escapes each item and keeps
// empty ones. The final true adds xml:lang="x-default" to each rdf:li, at the fixed three, four
// and five space indents.
TEST(XmpPacket, RdfList) {
  std::string out = "x\n";
  write_rdf_list(out, "dc:subject", "Bag", {"a<b", ""}, false);
  write_rdf_list(out, "dc:rights", "Alt", {"c"}, true);
  EXPECT_EQ(out,
            "x\n"
            "   <dc:subject>\n"
            "    <rdf:Bag>\n"
            "     <rdf:li>a&lt;b</rdf:li>\n"
            "     <rdf:li></rdf:li>\n"
            "    </rdf:Bag>\n"
            "   </dc:subject>\n"
            "   <dc:rights>\n"
            "    <rdf:Alt>\n"
            "     <rdf:li xml:lang=\"x-default\">c</rdf:li>\n"
            "    </rdf:Alt>\n"
            "   </dc:rights>\n");
}

// Reads of this thread fail on a file of mode 000 for as long as one lives,
// as for a user without access (root reads it otherwise).
class NoAccess {
 public:
  // Mode 000 alone does not stop root. Under root the file-system uid of this thread becomes
  // 65534, so permission checks apply as for another user.
  explicit NoAccess(const std::string& path) : path_(path) {
    ::chmod(path.c_str(), 0);
    if (::geteuid() == 0) ::setfsuid(65534);
  }
  // The root file-system uid is restored before the chmod, because as uid 65534 the chmod back to
  // 0644 would not be permitted on a file owned by root.
  ~NoAccess() {
    if (::geteuid() == 0) ::setfsuid(0);
    ::chmod(path_.c_str(), 0644);
  }
  // Copying is deleted so that the restore in the destructor runs once per chmod.
  NoAccess(const NoAccess&) = delete;
  NoAccess& operator=(const NoAccess&) = delete;

 private:
  std::string path_;
};

// A sidecar the save cannot read, whether another program's or one of its
// own packets, is neither replaced nor removed: nothing of it could be kept.
TEST(XmpSave, AnUnreadableSidecarIsNeitherReplacedNorRemoved) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // the folder itself stays open to look in
  const std::string photo = dir.file("a.jpg"), sidecar = dir.file("a.xmp");
  ImageMeta rated;
  rated.stars = 4;
  // This program's own packet for a 4-star photo. It is the text written in the third case and the
  // packet offered in the first.
  const std::string own = xmp_packet_text(photo, rated, AdjustParams{}, std::nullopt);
  const struct {
    const char* name;
    std::string there;
    bool with_packet;
  } cases[] = {
      {"another program's, a packet to write", "<x:xmpmeta x:xmptk=\"Other\"><rdf:Description/></x:xmpmeta>", true},
      {"another program's, nothing to write", "<x:xmpmeta x:xmptk=\"Other\"><rdf:Description/></x:xmpmeta>", false},
      {"this program's own, nothing to write", own, false},
  };
  for (const auto& c : cases) {
    // Each case starts by rewriting the sidecar, so no case depends on what the previous one left.
    test::put(sidecar, c.there);
    SidecarStep step;
    {
      NoAccess unreadable(sidecar);
      // Preconditions: the file can be stat'ed but not read, which is the situation under test.
      ASSERT_FALSE(read_whole_file(sidecar)) << "the file must not be readable";
      ASSERT_TRUE(entry_stamp(sidecar)) << "the file must be seen";
      // The plan is made while the file is unreadable. The checks come after the scope ends, so
      // the file can be read back to compare.
      step = plan_xmp_sidecar(sidecar, c.with_packet ? std::optional(own) : std::nullopt, SidecarHistory{});
    }
    // In all three cases the step is Keep, and the bytes on disk are unchanged.
    EXPECT_EQ(step.action, SidecarAction::Keep) << c.name;
    EXPECT_EQ(test::get(sidecar), c.there) << c.name;
  }
}

// A packet this program wrote before it named the texture crs:Texture is
// still only its own: emptied here, it is removed, not rewritten.
TEST(XmpSave, AnOlderOwnPacketIsRemovedOnceNothingIsLeftInIt) {
  TempDir dir;
  const std::string photo = dir.file("a.jpg"), sidecar = dir.file("a.xmp");
  AdjustParams textured;
  textured.texture = 20;
  // Written under the current name first. Only the property name is then changed to the older
  // crs:Texture2012, and the rest is left as this program wrote it.
  std::string older = xmp_packet_text(photo, ImageMeta{}, textured, std::nullopt);
  const size_t at = older.find("crs:Texture=");
  ASSERT_NE(at, std::string::npos);
  older.replace(at, std::string_view("crs:Texture=").size(), "crs:Texture2012=");
  test::put(sidecar, older);
  // With no packet to write, the file is still recognized as this program's own despite the older
  // name, so the step is Remove.
  EXPECT_EQ(plan_xmp_sidecar(sidecar, std::nullopt, SidecarHistory{}).action, SidecarAction::Remove);
}

// Another program's file stays that program's: rewritten with a rating made
// here, it keeps its toolkit mark; emptied later of this program's fields,
// it stays, its mark unchanged.
TEST(XmpSave, AnotherProgramsFileKeepsItsToolkitAndIsNeverRemoved) {
  TempDir dir;
  const std::string photo = dir.file("f.jpg"), sidecar = dir.file("f.xmp");
  // The other program's sidecar uses single-quoted attributes and properties written as elements,
  // with its own toolkit mark, a Red label and rating 2.
  test::put(sidecar,
            "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/' "
            "x:xmptk='Image::ExifTool 12.57'>\n<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
            " <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n  <xmp:Label>Red</xmp:Label>\n"
            "  <xmp:Rating>2</xmp:Rating>\n </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
  // One save, then what the save knows of the file for the next, as the writer keeps it.
  const auto save = [&](const ImageMeta& m, const SidecarHistory& h) {
    std::optional<std::string> packet;
    // As in a real save, a packet is made only when needs_packet says the photo has something to
    // write.
    if (needs_packet(m, {}, std::nullopt)) packet = xmp_packet_text(photo, m, {}, std::nullopt);
    const SidecarStep step = plan_xmp_sidecar(sidecar, packet, h);
    if (step.action != SidecarAction::Keep) {
      const bool write = step.action == SidecarAction::Write;
      // Keep touches nothing. Write puts step.text, and any other action passes no text.
      // keeps_theirs is passed through, and each save here is expected to return false.
      EXPECT_FALSE(put_xmp_sidecar(sidecar, write ? std::optional(step.text) : std::nullopt, nullptr, step.keeps_theirs));
    }
    // The next history records the step's hash as both written and seen, and its values as the
    // base. The next plan therefore finds the file unchanged since this save.
    SidecarHistory next;
    next.written = step.hash;
    next.seen = true;
    next.seen_hash = step.hash;
    next.base = step.values;
    return next;
  };
  // Double quotes here though the original used single ones: the rewrite reserializes the
  // attributes but keeps the toolkit value.
  const std::string toolkit = "x:xmptk=\"Image::ExifTool 12.57\"";
  ImageMeta rated;
  rated.stars = 3;
  rated.color = 1;
  // The first save, 3 stars and color 1, rewrites the file instead of replacing it.
  const SidecarHistory after_rating = save(rated, SidecarHistory{});
  ASSERT_TRUE(test::exists(sidecar));
  EXPECT_NE(test::get(sidecar)->find(toolkit), std::string::npos) << *test::get(sidecar);
  EXPECT_EQ(parse_xmp_sidecar(*test::get(sidecar)).rating, 3);

  save(ImageMeta{}, after_rating);  // no stars, no label: nothing of this program's left
  ASSERT_TRUE(test::exists(sidecar));
  const std::string emptied = *test::get(sidecar);
  EXPECT_NE(emptied.find(toolkit), std::string::npos) << emptied;
  const XmpSidecar x = parse_xmp_sidecar(emptied);
  // The emptied file stays, and the other program's former Red label and rating 2 do not return.
  EXPECT_EQ(x.rating, 0) << emptied;
  EXPECT_FALSE(x.label) << emptied;
}

}  // namespace
}  // namespace vt
