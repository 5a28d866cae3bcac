// The bounded TIFF reader: fields, hostile structures, EXIF inside a JPEG.
#include <gtest/gtest.h>

#include <cstring>

#include "support/decode_fixtures.h"
#include "imaging/jpeg_codec.h"
#include "imaging/orientation.h"
#include "imaging/tiff_reader.h"

namespace vt {
namespace {

using fx::Bytes;

TEST(TiffReader, OrientationField) {
  struct Case {
    uint16_t type;
    uint32_t value;
    std::optional<Orientation> want;
  };
  const Case cases[] = {
      {3, 1, Orientation::Normal},   {3, 6, Orientation::Rotate90}, {3, 8, Orientation::Rotate270},
      {3, 262, Orientation::Rotate90},  // low 8 bits
      {4, 3, Orientation::Rotate180}, {1, 5, Orientation::Transpose},
      {3, 0, std::nullopt},          {3, 9, std::nullopt},          {3, 255, std::nullopt},
      {2, 6, std::nullopt},          // ASCII is not accepted
      {9, 6, std::nullopt},          // nor SLONG
  };
  for (bool be : {false, true}) {
    for (const Case& c : cases) {
      const Bytes payload = fx::exif_orientation_payload(c.value, be, c.type);
      const auto t = TiffData::parse_tiff(std::span(payload).subspan(6));
      ASSERT_TRUE(t);
      EXPECT_EQ(exif_orientation(*t), c.want) << "type " << c.type << " value " << c.value << " be " << be;
    }
  }
  // No value at all.
  const Bytes t = fx::tiff({false, {fx::Entry{0x0112, 3, 0, {}}}, std::nullopt});
  EXPECT_EQ(exif_orientation(*TiffData::parse_tiff(t)), std::nullopt);
}

TEST(TiffReader, RejectsAndBoundsHostileStructures) {
  using fx::long_entry;
  using fx::short_entry;
  EXPECT_FALSE(TiffData::parse_tiff(Bytes{'I', 'I', 'R', 'O', 8, 0, 0, 0, 0, 0}));  // magic is not 42
  EXPECT_FALSE(TiffData::parse_tiff(Bytes{'I', 'I', 42, 0, 0xF0, 0, 0, 0}));       // IFD0 outside
  EXPECT_FALSE(TiffData::parse(Bytes{'X', 'X', 42, 0}));

  // IFD0 claiming 65535 entries in a small buffer.
  Bytes big = fx::tiff({false, {short_entry(0x0112, 6)}, std::nullopt});
  big[8] = 0xFF;
  big[9] = 0xFF;
  EXPECT_FALSE(TiffData::parse_tiff(big));

  // IFD0's next pointer and the EXIF pointer loop back to IFD0.
  Bytes loop = fx::tiff({false, {short_entry(0x0112, 3), long_entry(0x8769, 8)}, std::nullopt});
  loop[8 + 2 + 2 * 12] = 8;  // next IFD = 8
  const auto t = TiffData::parse_tiff(loop);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->fields(TiffDir::Ifd1).empty());
  EXPECT_TRUE(t->fields(TiffDir::Exif).empty());
  EXPECT_EQ(exif_orientation(*t), Orientation::Rotate180);

  // A value stored out of bounds drops that field only.
  Bytes oob = fx::tiff({true, {fx::Entry{0x010F, 2, 40, Bytes(40, 'x')}, short_entry(0x0112, 8, true)}, std::nullopt});
  oob.resize(oob.size() - 30);
  const auto o = TiffData::parse_tiff(oob);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->find(TiffDir::Ifd0, 0x010F), nullptr);
  EXPECT_EQ(exif_orientation(*o), Orientation::Rotate270);
}

TEST(TiffReader, ValuesOfEachDirectory) {
  const Bytes exif_dir = [] {
    // An EXIF IFD placed by hand after the main structure.
    Bytes d;
    d.insert(d.end(), {1, 0});                                 // 1 entry
    d.insert(d.end(), {0x9d, 0x82, 5, 0, 1, 0, 0, 0});         // FNumber RATIONAL x1 at ...
    d.insert(d.end(), {0, 0, 0, 0});                           // offset patched below
    d.insert(d.end(), {0, 0, 0, 0});
    return d;
  }();
  Bytes t = fx::tiff({false,
                      {fx::Entry{0x010F, 2, 8, Bytes{'C', 'a', 'n', 'o', 'n', 0, 'z', 0}}, fx::long_entry(0x8769, 0)},
                      std::vector<fx::Entry>{fx::long_entry(0x0201, 4096), fx::short_entry(0x0202, 2000)}});
  const uint32_t exif_at = uint32_t(t.size());
  t.insert(t.end(), exif_dir.begin(), exif_dir.end());
  const uint32_t rat_at = uint32_t(t.size());
  t.insert(t.end(), {28, 0, 0, 0, 10, 0, 0, 0});  // 28/10
  // Patch the EXIF pointer (IFD0 entry 1) and the rational's offset.
  std::memcpy(&t[8 + 2 + 12 + 8], &exif_at, 4);
  std::memcpy(&t[exif_at + 2 + 8], &rat_at, 4);
  const auto d = TiffData::parse(t);
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->find(TiffDir::Ifd0, 0x010F));
  EXPECT_EQ(d->find(TiffDir::Ifd0, 0x010F)->ascii(), "Canon");
  EXPECT_EQ(d->find(TiffDir::Ifd1, 0x0201)->uint_at(0), 4096u);
  EXPECT_EQ(d->find(TiffDir::Ifd1, 0x0202)->uint_at(0), 2000u);
  EXPECT_EQ(d->find(TiffDir::Ifd1, 0x0112), nullptr);
  ASSERT_TRUE(d->find(TiffDir::Exif, 0x829D));
  EXPECT_EQ(d->find(TiffDir::Exif, 0x829D)->data, (std::vector<uint8_t>{28, 0, 0, 0, 10, 0, 0, 0}));  // 28/10
  EXPECT_EQ(d->find(TiffDir::Exif, 0x829D)->uint_at(0), std::nullopt);
}

TEST(TiffReader, FindsExifInsideJpeg) {
  // APP0, an XMP APP1, then the EXIF APP1: the EXIF one is found.
  Bytes j = fx::jpeg_solid(16, 16, fx::kRed);
  j = fx::with_orientation(std::move(j), 6, true);
  Bytes xmp{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', 0};
  j = fx::insert_segment(std::move(j), 0xE1, xmp);
  j = fx::insert_segment(std::move(j), 0xE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  const auto t = TiffData::parse(j);
  ASSERT_TRUE(t);
  EXPECT_EQ(exif_orientation(*t), Orientation::Rotate90);
  const auto d = decode_jpeg(j.data(), j.size(), 0, JpegStrictness::RejectWarnings);
  ASSERT_TRUE(d) << d.error;
  EXPECT_EQ(d.value->own_orientation, Orientation::Rotate90);
}

}  // namespace
}  // namespace vt
