/*
 * Tests the XMP reader from its text patterns up to whole sidecars on disk. `read_xmp_attribute`,
 * element-form labels and `read_rdf_list` are checked on raw strings first. Next come
 * `parse_xmp_sidecar`'s conversions of temperature, rating, tag, crop, IPTC fields and develop
 * values, and the rules `merge_xmp_record` uses to combine a sidecar with the JSON record.
 * `read_photo_sidecar` is checked for finding the sidecar by stem. Finally, one reference record
 * is read from our attribute-form packet, from a stored exiftool element-form fixture and, when
 * exiftool can be spawned, from a freshly written exiftool sidecar.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/xmp_reads.h"

// Passed to `posix_spawnp` so exiftool runs with this test's environment.
extern char** environ;

namespace vt {
namespace {

using test::TempDir;

TEST(XmpPatterns, Attribute) {
  struct Case {
    const char* text;
    const char* name;
    std::optional<std::string> value;
  };
  // A match needs `name="` exactly: spaces around `=` and single quotes are not matched. A name
  // ending another name counts ("xcrs:Tint" for "crs:Tint"), and only the first occurrence is used
  // even if empty. The value is trimmed of surrounding whitespace, and a blank one is absent.
  const Case cases[] = {
      {R"(a xmp:Rating="3" b)", "xmp:Rating", "3"},
      {R"(xcrs:Tint="5")", "crs:Tint", "5"},  // inside a longer name
      {R"(a="" a="3")", "a", std::nullopt},   // only the first occurrence counts
      {"a=\" \xC2\xA0 7\t\xE3\x80\x80\"", "a", "7"},
      {R"(a="   ")", "a", std::nullopt},
      {R"(a="open)", "a", std::nullopt},
      {R"(a = "3")", "a", std::nullopt},
      {R"(a='3')", "a", std::nullopt},
      {R"(<xmp:Rating>3</xmp:Rating>)", "xmp:Rating", std::nullopt},
      {R"(a="x &amp; y")", "a", "x &amp; y"},  // no decoding here
  };
  for (const Case& c : cases) EXPECT_EQ(read_xmp_attribute(c.text, c.name), c.value) << c.text;
}

// A simple property in element form, as the pattern reader finds it (here the
// label, which it keeps as the text has it: undecoded).
TEST(XmpPatterns, ElementForm) {
  struct Case {
    const char* text;
    std::optional<std::string> value;
  };
  // The element form of the label is matched by its exact name, needs text content and an end tag,
  // and rejects nested structures; an attribute form with a value is preferred, and a blank one
  // falls back to the element.
  const Case cases[] = {
      {"<xmp:Label>Red</xmp:Label>", "Red"},
      {"<xmp:Label>\n  Red\t</xmp:Label>", "Red"},
      {"<xmp:Label xml:lang='fr'>Rouge</xmp:Label>", "Rouge"},
      {"<xmp:LabelColor>x</xmp:LabelColor><xmp:Label>Blue</xmp:Label>", "Blue"},  // not a longer name
      {"<xmp:LabelColor>x</xmp:LabelColor>", std::nullopt},
      {"<xmp:Label/>", std::nullopt},
      {"<xmp:Label  />", std::nullopt},
      {"<xmp:Label></xmp:Label>", std::nullopt},
      {"<xmp:Label> </xmp:Label>", std::nullopt},
      {"<xmp:Label>Red", std::nullopt},
      {"<xmp:Label", std::nullopt},
      {"<xmp:Label><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></xmp:Label>", std::nullopt},  // a structure
      {"<xmp:Label>R&amp;D</xmp:Label>", "R&amp;D"},  // no decoding here, as for attributes
      {"<d xmp:Label=\"Green\"/><xmp:Label>Blue</xmp:Label>", "Green"},  // the attribute form first
      {"<d xmp:Label=\" \"/><xmp:Label>Blue</xmp:Label>", "Blue"},       // an empty one counts as absent
      {"</xmp:Label><xmp:Label>Purple</xmp:Label>", "Purple"},  // the end tag after the start tag
      {"<xmp:Label>Red</xmp:Label", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_xmp_patterns(c.text).label, c.value) << c.text;
}

TEST(XmpPatterns, List) {
  using L = std::vector<std::string>;
  struct Case {
    const char* text;
    L items;
  };
  // Items are trimmed, blank ones are dropped and entities are decoded once ("&amp;lt;" gives
  // "&lt;"). The property must open as a bare `<p>` and close with `</p>`. Only the first such
  // element is read, an item without its end tag is dropped, and a stray end tag before the start
  // tag is skipped.
  const Case cases[] = {
      {"<p><rdf:Bag><rdf:li>a</rdf:li><rdf:li xml:lang=\"x-default\"> b </rdf:li></rdf:Bag></p>", {"a", "b"}},
      {"<p><rdf:li>a</rdf:li><rdf:li>  </rdf:li><rdf:li></rdf:li><rdf:li>c</rdf:li></p>", {"a", "c"}},
      {"<p><rdf:li>&amp;lt; &quot;x&quot; &gt;</rdf:li></p>", {"&lt; \"x\" >"}},
      {"<p a=\"1\"><rdf:li>a</rdf:li></p>", {}},
      {"<p><rdf:li>a</rdf:li>", {}},
      {"<p><rdf:li>a</rdf:li><rdf:li>b</p>", {"a"}},
      {"<rdf:li>out</rdf:li><p></p>", {}},
      {"<p><rdf:li>a</rdf:li></p><p><rdf:li>b</rdf:li></p>", {"a"}},
      {"</p><p><rdf:li>a</rdf:li></p>", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_rdf_list(c.text, "p"), c.items) << c.text;
}

// Wraps attributes in a bare `rdf:Description`, with no namespace declarations, which the pattern
// reader does not need.
std::string attrs(const std::string& body) { return "<rdf:Description " + body + "></rdf:Description>"; }

TEST(XmpParse, Temperature) {
  struct Case {
    const char* value;
    float slider;
  };
  // Kelvin values map with 5500 K as 0 and 20 K per step above it (6000 gives 25, 5510 gives 0.5,
  // 7500 gives 100), and 2000 K reads as -100. Values up to 200 are taken as slider values,
  // clamped to ±100 (150 gives 100, 201 is Kelvin and gives -100). Unparsable text gives 0, and
  // -inf clamps to -100.
  const Case cases[] = {{"7500", 100.0f}, {"6000", 25.0f}, {"2000", -100.0f}, {"150", 100.0f},
                        {"-50", -50.0f},  {"200", 100.0f}, {"201", -100.0f},  {"5500", 0.0f},
                        {"5510", 0.5f},   {"abc", 0.0f},   {"-inf", -100.0f}};
  for (const Case& c : cases)
    EXPECT_EQ(parse_xmp_sidecar(attrs(std::string("crs:Temperature=\"") + c.value + "\"")).develop.temperature,
              c.slider)
        << c.value;
  // NaN is passed through unclamped; it needs `isnan` because NaN never compares equal.
  EXPECT_TRUE(std::isnan(parse_xmp_sidecar(attrs("crs:Temperature=\"NaN\"")).develop.temperature));
}

TEST(XmpParse, RatingAndTag) {
  struct Case {
    const char* value;
    int rating;
  };
  // Truncated towards zero, within a signed byte; what is no number is no rating.
  const Case ratings[] = {{"-1", -1}, {"3.7", 3},    {"9", 9},  {"-1.9", -1}, {"-0.5", 0},  {"5", 5},
                          {"5.5", 5}, {"300", 127},  {"-300", -128}, {"x", 0},  {"nan", 0}, {"+4", 4}};
  for (const Case& c : ratings)
    EXPECT_EQ(parse_xmp_sidecar(attrs(std::string("xmp:Rating=\"") + c.value + "\"")).rating, c.rating) << c.value;

  // Any case of "true" is accepted after trimming; "1", "yes" and partial or longer words are not.
  const std::pair<const char*, bool> tags[] = {{"True", true}, {"true", true}, {"TRUE", true}, {" True ", true},
                                               {"1", false},   {"yes", false}, {"Truex", false}, {"tru", false}};
  for (const auto& [value, tagged] : tags)
    EXPECT_EQ(parse_xmp_sidecar(attrs(std::string("photomechanic:Tagged=\"") + value + "\"")).tagged, tagged)
        << value;
}

TEST(XmpParse, Crop) {
  struct Case {
    const char* edges;
    std::optional<CropRect> crop;
  };
  // All four edges must parse, and right must lie past left. A crop that is the whole frame to
  // within a hair counts as none, and so does a pixel crop that clamps to the whole frame. NaN or
  // a decimal comma rejects the crop.
  const Case cases[] = {
      {R"(crs:CropLeft="0.2" crs:CropTop="0.1" crs:CropRight="0.9" crs:CropBottom="0.8")",
       CropRect{0.2f, 0.1f, 0.9f, 0.8f}},
      {R"(crs:CropLeft="0.2" crs:CropTop="0.1" crs:CropRight="0.1" crs:CropBottom="0.8")", std::nullopt},
      {R"(crs:CropLeft="0.2" crs:CropTop="0.1" crs:CropRight="0.9")", std::nullopt},
      {R"(crs:CropLeft="0" crs:CropTop="0" crs:CropRight="1" crs:CropBottom="0.9995")", std::nullopt},
      // Edges are clamped to 0 … 1; a crop in pixels clamps to no crop.
      {R"(crs:CropLeft="-0.5" crs:CropTop="0.1" crs:CropRight="1.5" crs:CropBottom="0.8")",
       CropRect{0.0f, 0.1f, 1.0f, 0.8f}},
      {R"(crs:CropLeft="0" crs:CropTop="0" crs:CropRight="3008" crs:CropBottom="2000")", std::nullopt},
      {R"(crs:CropLeft="120" crs:CropTop="80" crs:CropRight="3008" crs:CropBottom="2000")", std::nullopt},
      {R"(crs:CropLeft="0" crs:CropTop="0" crs:CropRight="1" crs:CropBottom="0.8")", CropRect{0.0f, 0.0f, 1.0f, 0.8f}},
      {R"(crs:CropLeft="NaN" crs:CropTop="0.1" crs:CropRight="0.9" crs:CropBottom="0.8")", std::nullopt},
      {R"(crs:CropLeft="0,2" crs:CropTop="0.1" crs:CropRight="0.9" crs:CropBottom="0.8")", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_xmp_sidecar(attrs(c.edges)).crop, c.crop) << c.edges;
}

TEST(XmpParse, DescriptiveFieldsAndDevelop) {
  // The City attribute has its entities decoded, the headline is trimmed, Exposure2012 becomes
  // brightness 2.5, Tint "+0" stays 0, and the blank keyword is dropped.
  const XmpSidecar x = parse_xmp_sidecar(
      "<rdf:Description photoshop:City=\"Caf&quot;&amp;\" photoshop:Headline=\" H \" crs:Exposure2012=\"+2.50\" "
      "crs:Dehaze=\"+10\" crs:Tint=\"+0\">"
      "<dc:creator><rdf:Seq><rdf:li>C1</rdf:li><rdf:li>C2</rdf:li></rdf:Seq></dc:creator>"
      "<dc:subject><rdf:Bag><rdf:li>k1</rdf:li><rdf:li> </rdf:li><rdf:li>k3</rdf:li></rdf:Bag></dc:subject>"
      "</rdf:Description>");
  ASSERT_TRUE(x.iptc);
  // Positions follow the exiftool tags below: creator, rights, headline, description, keywords,
  // city, country.
  EXPECT_EQ(*x.iptc, (IptcData{"C1", "", "H", "", {"k1", "k3"}, "Caf\"&", ""}));
  AdjustParams expected;
  expected.brightness = 2.5f;
  expected.dehaze = 10.0f;
  // A byte comparison of the whole struct, so every develop field not named must keep its default.
  EXPECT_EQ(std::memcmp(&x.develop, &expected, sizeof expected), 0);
  // IPTC fields that are all blank give no IPTC data at all.
  EXPECT_FALSE(parse_xmp_sidecar(attrs("photoshop:City=\"  \"")).iptc);
}

TEST(XmpMerge, JsonRecordComesFirst) {
  XmpSidecar blue;
  blue.rating = 4;
  blue.label = "Blue";
  struct Case {
    const char* what;
    ImageMeta json;
    XmpSidecar xmp;
    uint8_t stars;
    std::optional<uint8_t> color;
    bool reject, tagged;
  };
  ImageMeta two;
  two.stars = 2;
  ImageMeta tagged;
  tagged.tagged = true;
  ImageMeta label0;
  label0.color = 0;
  ImageMeta rejected;
  rejected.reject = true;
  XmpSidecar minus1;
  minus1.rating = -1;
  minus1.label = "Red";
  XmpSidecar minus2;
  minus2.rating = -2;
  minus2.label = "Orange";
  XmpSidecar tag_only;
  tag_only.tagged = true;
  // Stars, reject and a set colour in the record win, and colour 0 counts as set. A record that is
  // only tagged takes the sidecar's rating and label. Rating -1 means reject, -2 changes nothing,
  // and "Orange" maps to no colour. Labels map Red to 1 and Blue to 4, and a tag is added but
  // never cleared.
  const Case cases[] = {
      {"stars win, the label is taken", two, blue, 2, 4, false, false},
      {"only tagged takes rating and label", tagged, blue, 4, 4, false, true},
      {"label 0 is the record's, the rating is taken", label0, blue, 4, 0, false, false},
      {"reject wins, the label is taken", rejected, blue, 0, 4, true, false},
      {"rating -1 rejects, label read too", ImageMeta{}, minus1, 0, 1, true, false},
      {"rating -2 and an unknown label change nothing", ImageMeta{}, minus2, 0, std::nullopt, false, false},
      {"the tag is added", two, tag_only, 2, std::nullopt, false, true},
      {"a tag is never cleared", tagged, XmpSidecar{}, 0, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    ImageMeta m = c.json;
    merge_xmp_record(m, c.xmp);
    EXPECT_EQ(m.stars, c.stars) << c.what;
    EXPECT_EQ(m.color, c.color) << c.what;
    EXPECT_EQ(m.reject, c.reject) << c.what;
    EXPECT_EQ(m.tagged, c.tagged) << c.what;
  }

  XmpSidecar with_iptc;
  with_iptc.iptc = IptcData{"x", "", "", "", {}, "Paris", ""};
  ImageMeta own;
  own.iptc = IptcData{};
  own.iptc->city = "Lyon";
  merge_xmp_record(own, with_iptc);
  // The record's non-empty city stays and its empty creator is filled from the sidecar.
  EXPECT_EQ(own.iptc, (IptcData{"x", "", "", "", {}, "Lyon", ""}));  // field by field
  ImageMeta none;
  merge_xmp_record(none, with_iptc);
  // With no IPTC data in the record, the sidecar's is taken whole.
  EXPECT_EQ(none.iptc, with_iptc.iptc);
}

TEST(XmpRead, PhotoSidecarOnDisk) {
  TempDir dir;
  // Missing sidecar: nothing at all, not even a record.
  PhotoSidecarRead r = test::read_photo_sidecar(dir.file("a.jpg"), nullptr);
  EXPECT_FALSE(r.meta || r.develop || r.crop);

  // A sidecar the reader rejects gives no record, even though it holds a rating.
  test::put(dir.file("bad.xmp"), "xmp:Rating=\"3\" \xC3");
  r = test::read_photo_sidecar(dir.file("bad.jpg"), nullptr);
  EXPECT_FALSE(r.meta);

  // A sidecar that says nothing still creates the default record.
  test::put(dir.file("empty.xmp"), "<x:xmpmeta/>");
  r = test::read_photo_sidecar(dir.file("empty.jpg"), nullptr);
  ASSERT_TRUE(r.meta);
  EXPECT_EQ(*r.meta, ImageMeta{});
  EXPECT_FALSE(r.develop);

  test::put(dir.file("zero.xmp"), attrs("crs:Exposure2012=\"+0.00\" crs:Tint=\"-0\""));
  // Develop values that are all zero, signed or not, give no develop result.
  EXPECT_FALSE(test::read_photo_sidecar(dir.file("zero.CR2"), nullptr).develop);

  // RAW and JPEG of one stem read the same file.
  test::put(dir.file("IMG_1.xmp"), attrs("xmp:Rating=\"3\" crs:Dehaze=\"+10\" crs:CropLeft=\"0.2\" crs:CropTop=\"0.1\" "
                                     "crs:CropRight=\"0.9\" crs:CropBottom=\"0.8\""));
  ImageMeta json;
  json.stars = 5;
  // Both photos share the stem IMG_1, so both read IMG_1.xmp; the raw photo's JSON record keeps 5
  // stars, the JPEG with no record takes 3.
  const PhotoSidecarRead raw = test::read_photo_sidecar(dir.file("IMG_1.CR2"), &json);
  const PhotoSidecarRead jpg = test::read_photo_sidecar(dir.file("IMG_1.JPG"), nullptr);
  ASSERT_TRUE(raw.meta && jpg.meta && raw.develop && jpg.develop);
  EXPECT_EQ(raw.meta->stars, 5);
  EXPECT_EQ(jpg.meta->stars, 3);
  EXPECT_EQ(raw.develop->dehaze, 10.0f);
  // No exposure was written, so brightness stays 0 beside the read dehaze.
  EXPECT_EQ(raw.develop->brightness, 0.0f);
  EXPECT_EQ(jpg.crop, (CropRect{0.2f, 0.1f, 0.9f, 0.8f}));
}

// One record in every field the reader knows, as our writer puts it (attribute form).
struct Reference {
  ImageMeta meta;
  AdjustParams develop;
  // Edges left, top, right, bottom, the same order the exiftool arguments give.
  CropRect crop{0.2f, 0.1f, 0.9f, 0.8f};
  Reference() {
    meta.stars = 4;
    meta.color = 1;
    meta.tagged = true;
    meta.iptc = IptcData{"Anne & Co", "(c) \"moi\"", "Titre", "Une <l\xC3\xA9gende>", {"mer", "\xC3\xA9t\xC3\xA9"},
                         "Paris", "France"};
    develop.brightness = 0.5f;
    develop.highlights = -40.0f;
    develop.shadows = 25.0f;
    develop.whites = 5.0f;
    develop.blacks = -10.0f;
    develop.contrast = 15.0f;
    develop.temperature = 25.0f;  // 6000 K
    develop.tint = -5.0f;
    develop.vibrance = 10.0f;
    develop.saturation = -20.0f;
    develop.clarity = 12.0f;
    develop.dehaze = 10.0f;
  }
};

// The same record in another program's words.
void expect_reference(const XmpSidecar& x, const std::string& what) {
  const Reference ref;
  EXPECT_EQ(x.rating, 4) << what;
  // Colour 1 of the reference record is written and read as the label "Red".
  EXPECT_EQ(x.label, std::optional<std::string>("Red")) << what;
  EXPECT_TRUE(x.tagged) << what;
  EXPECT_EQ(x.iptc, ref.meta.iptc) << what;
  EXPECT_EQ(x.crop, ref.crop) << what;
  EXPECT_EQ(std::memcmp(&x.develop, &ref.develop, sizeof ref.develop), 0) << what;
}

std::string stored_fixture(const std::string& name) {
  // Fixtures sit in `fixtures` two directories above this source file.
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name).string();
}

// exiftool's arguments for the reference record.
const std::vector<std::string> kExiftoolTags = {
    "-XMP-xmp:Rating=4", "-XMP-xmp:Label=Red", "-XMP-photomech:Tagged#=True", "-XMP-crs:Exposure2012=+0.50",
    "-XMP-crs:Highlights2012=-40", "-XMP-crs:Shadows2012=+25", "-XMP-crs:Whites2012=+5",
    "-XMP-crs:Blacks2012=-10", "-XMP-crs:Contrast2012=+15", "-XMP-crs:ColorTemperature=6000", "-XMP-crs:Tint=-5",
    "-XMP-crs:Vibrance=+10", "-XMP-crs:Saturation=-20", "-XMP-crs:Clarity2012=+12", "-XMP-crs:Dehaze=+10",
    "-XMP-crs:CropLeft=0.2", "-XMP-crs:CropTop=0.1", "-XMP-crs:CropRight=0.9", "-XMP-crs:CropBottom=0.8",
    "-XMP-dc:Creator=Anne & Co", "-XMP-dc:Rights=(c) \"moi\"", "-XMP-dc:Description=Une <l\xC3\xA9gende>",
    "-XMP-dc:Subject=mer", "-XMP-dc:Subject=\xC3\xA9t\xC3\xA9", "-XMP-photoshop:Headline=Titre",
    "-XMP-photoshop:City=Paris", "-XMP-photoshop:Country=France"};

// Runs exiftool to write a new sidecar; false when it cannot be run.
bool exiftool_write(const std::string& out) {
  // `-q` keeps exiftool quiet and `-o` makes it write a new file from the tag arguments alone.
  std::vector<std::string> args{"exiftool", "-q"};
  args.insert(args.end(), kExiftoolTags.begin(), kExiftoolTags.end());
  args.insert(args.end(), {"-o", out});
  std::vector<char*> argv;
  // argv points into `args`' buffers, so `args` must outlive the spawn; the trailing null ends the
  // list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "exiftool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // Success needs a normal exit with status 0; a spawn failure returns false above and the test
  // skips.
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(XmpRead, ElementFormGivesTheSameRecord) {
  const Reference ref;
  expect_reference(parse_xmp_sidecar(xmp_packet_text("/p/a.jpg", ref.meta, ref.develop, ref.crop)), "our packet");

  const auto stored = test::get(stored_fixture("exiftool_sidecar.xmp"));
  ASSERT_TRUE(stored);
  // Confirms the fixture really uses element form, so the reader's element path is what gets
  // checked.
  ASSERT_NE(stored->find("<xmp:Rating>4</xmp:Rating>"), std::string::npos);  // element form indeed
  expect_reference(parse_xmp_sidecar(*stored), "stored exiftool sidecar");

  // The rating and label of an exiftool sidecar reach a photo without a record.
  TempDir dir;
  test::put(dir.file("IMG_2.xmp"), *stored);
  const PhotoSidecarRead r = test::read_photo_sidecar(dir.file("IMG_2.CR2"), nullptr);
  ASSERT_TRUE(r.meta && r.develop && r.crop);
  EXPECT_EQ(r.meta->stars, 4);
  EXPECT_EQ(r.meta->color, std::optional<uint8_t>(1));
  EXPECT_TRUE(r.meta->tagged);

  // The skip comes only after the stored fixture and our own packet have been checked.
  if (!exiftool_write(dir.file("fresh.xmp"))) GTEST_SKIP() << "exiftool cannot be run: stored sidecar only";
  const auto fresh = test::get(dir.file("fresh.xmp"));
  ASSERT_TRUE(fresh);
  expect_reference(parse_xmp_sidecar(*fresh), "exiftool sidecar written now");
}

TEST(XmpRead, OwnPacketRoundTrip) {
  ImageMeta m;
  m.stars = 3;
  m.color = 5;
  m.tagged = true;
  // Text with `&`, `<`, quotes and a newline must come back unchanged through escaping and
  // reading.
  m.iptc = IptcData{"A & B", "(c) <moi>", "Titre \"x\"", "L1\nL2", {"k&1", "k2"}, "Paris", "France"};
  AdjustParams a;
  a.brightness = -0.75f;
  a.highlights = -40.0f;
  a.temperature = 25.0f;
  a.dehaze = 3.0f;
  const CropRect crop{0.25f, 0.125f, 0.75f, 0.875f};
  const XmpSidecar x = parse_xmp_sidecar(xmp_packet_text("/p/a.jpg", m, a, crop));
  EXPECT_EQ(x.rating, 3);
  // Colour 5 is written as the label "Purple".
  EXPECT_EQ(x.label, std::optional<std::string>("Purple"));
  EXPECT_TRUE(x.tagged);
  EXPECT_EQ(x.iptc, m.iptc);
  EXPECT_EQ(std::memcmp(&x.develop, &a, sizeof a), 0);
  EXPECT_EQ(x.crop, crop);
}

}  // namespace
}  // namespace vt
