// Cross-checks against an independent XMP implementation: our packets parse
// with exiv2's XMP toolkit, and packets exiv2 writes are read by our reader.
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"

namespace vt {
namespace {

class Exiv2Xmp : public ::testing::Test {
 protected:
  // Runs once before the suite's tests. It mutes exiv2's log so that parser warnings stay out of
  // the test output, and it initializes the XMP toolkit, which must happen before any decode or
  // encode call below.
  static void SetUpTestSuite() {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  }
  // Gives the property's string form, or the marker "<absent>" when the key is missing. A missing
  // property then fails EXPECT_EQ with a readable value instead of dereferencing end().
  static std::string value(const Exiv2::XmpData& d, const char* key) {
    auto it = d.findKey(Exiv2::XmpKey(key));
    return it == d.end() ? std::string("<absent>") : it->toString();
  }
};

TEST_F(Exiv2Xmp, OurPacketParses) {
  ImageMeta m;
  m.stars = 4;
  m.color = 3;
  m.tagged = true;
  // The IPTC fields carry &, quotes, < and a \x01 byte in the country. The checks below show that
  // the writer's escaping survives a real XML parser and that the byte is left out, so Country
  // reads back as "France".
  m.iptc = IptcData{"Jean & Marie", "(c) \"moi\"", "Un <titre>", "L\xC3\xA9gende", {"mer", "\xC3\xA9t\xC3\xA9"},
                    "Saint-Malo", "France\x01"};
  AdjustParams a;
  a.brightness = 0.5f;
  a.temperature = 10.0f;
  a.clarity = -12.0f;
  // As checked below, color 3 is written as the label Green, and brightness 0.5 as Exposure2012
  // "+0.50". Temperature 10 is written as 5700 along with WhiteBalance Custom.
  const std::string packet = xmp_packet_text("/p/IMG_1.CR2", m, a, CropRect{0.1f, 0.2f, 0.9f, 0.8f});

  Exiv2::XmpData d;
  // decode returns 0 only on success. ASSERT stops the test here, since every later lookup depends
  // on the parse.
  ASSERT_EQ(Exiv2::XmpParser::decode(d, packet), 0);
  EXPECT_EQ(value(d, "Xmp.xmp.Rating"), "4");
  EXPECT_EQ(value(d, "Xmp.xmp.Label"), "Green");
  EXPECT_EQ(value(d, "Xmp.crs.Exposure2012"), "+0.50");
  EXPECT_EQ(value(d, "Xmp.crs.Temperature"), "5700");
  EXPECT_EQ(value(d, "Xmp.crs.WhiteBalance"), "Custom");
  EXPECT_EQ(value(d, "Xmp.crs.Clarity2012"), "-12");
  EXPECT_EQ(value(d, "Xmp.crs.CropLeft"), "0.100000");
  EXPECT_EQ(value(d, "Xmp.crs.CropBottom"), "0.800000");
  EXPECT_EQ(value(d, "Xmp.crs.HasCrop"), "True");
  EXPECT_EQ(value(d, "Xmp.photoshop.Headline"), "Un <titre>");
  EXPECT_EQ(value(d, "Xmp.photoshop.Country"), "France");
  auto subject = d.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
  ASSERT_NE(subject, d.end());
  ASSERT_EQ(subject->count(), 2);
  EXPECT_EQ(subject->toString(0), "mer");
  EXPECT_EQ(subject->toString(1), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(value(d, "Xmp.dc.creator"), "Jean & Marie");
  // exiv2 prints a language alternative with its qualifier in front, so the rights text comes back
  // prefixed by lang="x-default".
  EXPECT_EQ(value(d, "Xmp.dc.rights"), "lang=\"x-default\" (c) \"moi\"");
}

TEST_F(Exiv2Xmp, PacketWrittenByExiv2IsRead) {
  Exiv2::XmpData d;
  d["Xmp.xmp.Rating"] = "3";
  d["Xmp.xmp.Label"] = "Green";
  d["Xmp.crs.Exposure2012"] = "+1.25";
  d["Xmp.crs.Temperature"] = "6500";
  d["Xmp.crs.CropLeft"] = "0.1";
  d["Xmp.crs.CropTop"] = "0.2";
  d["Xmp.crs.CropRight"] = "0.9";
  d["Xmp.crs.CropBottom"] = "0.7";
  d["Xmp.photoshop.City"] = "Paris & \"Co\"";
  // Each read appends one item. The arrays are built by hand so that dc:subject is an unordered
  // bag and dc:creator an ordered sequence, which are the two list kinds the reader must accept.
  Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
  bag.read("a<b");
  bag.read("c");
  d.add(Exiv2::XmpKey("Xmp.dc.subject"), &bag);
  Exiv2::XmpArrayValue seq(Exiv2::xmpSeq);
  seq.read("Anne");
  d.add(Exiv2::XmpKey("Xmp.dc.creator"), &seq);
  // The lang= prefix makes exiv2 store the description as a language alternative with an x-default
  // entry.
  d["Xmp.dc.description"] = "lang=x-default Une l\xC3\xA9gende";
  // Compact: simple properties as attributes; otherwise as elements. Both read alike.
  for (const bool compact : {true, false}) {
    std::string packet;
    // The element-form search runs only in the non-compact branch. It proves that branch really
    // writes elements, so both of the reader's paths are exercised.
    ASSERT_EQ(Exiv2::XmpParser::encode(packet, d, compact ? Exiv2::XmpParser::useCompactFormat : 0), 0);
    if (!compact) {
      ASSERT_NE(packet.find("<xmp:Rating>3</xmp:Rating>"), std::string::npos) << packet;
    }

    const XmpSidecar x = parse_xmp_sidecar(packet);
    EXPECT_EQ(x.rating, 3) << packet;
    EXPECT_EQ(x.label, std::optional<std::string>("Green")) << compact;
    EXPECT_EQ(x.develop.brightness, 1.25f) << compact;
    // Temperature 6500 reads back as 50, and the first test's 10 was written as 5700, which fits
    // 5500 plus 20 per unit.
    EXPECT_EQ(x.develop.temperature, 50.0f) << compact;
    EXPECT_EQ(x.crop, (CropRect{0.1f, 0.2f, 0.9f, 0.7f})) << compact;
    ASSERT_TRUE(x.iptc);
    // Rights, headline and country have no source property here, so they read back as empty
    // strings.
    EXPECT_EQ(*x.iptc, (IptcData{"Anne", "", "", "Une l\xC3\xA9gende", {"a<b", "c"}, "Paris & \"Co\"", ""}))
        << compact;
    // The packet carries exiv2's toolkit mark rather than this program's, so it must not be taken
    // as one of its own.
    EXPECT_FALSE(is_own_packet(packet));
  }
}

}  // namespace
}  // namespace vt
