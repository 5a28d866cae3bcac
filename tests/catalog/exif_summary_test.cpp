/*
 * Tests `read_exif_summary` and `subsec_millis` against files built in a temporary folder.
 * `summary_of` wraps a TIFF structure from `build_tiff` in a JPEG, writes it and reads it back, so
 * each test controls which IFD0 and EXIF tags exist and with which types. The table tests pin down
 * how dates, sub-seconds, shutter text and camera names are derived. The later tests damage, cut
 * or disguise the bytes and expect either the empty summary, a partial one or simply no crash.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalog/exif_summary.h"
#include "support/temp_dir.h"
#include "support/tiff_builder.h"

namespace vt {
namespace {

using test::ascii;
using test::Tag;

// Writes a JPEG holding the given IFD0 and EXIF tags and reads its summary.
ExifSummary summary_of(const std::vector<Tag>& ifd0, const std::vector<Tag>& exif) {
  // The summary is read before `dir` leaves scope at the return, so the file still exists during
  // the read.
  test::TempDir dir;
  const std::string path = dir.file("a.jpg");
  test::write_file(path, test::jpeg_with_exif(test::build_tiff(ifd0, exif)));
  return read_exif_summary(path);
}

// An empty optional in the first three fields means that tag is not written at all; in the last
// two it means the summary must leave that field absent.
struct DateCase {
  const char* label;
  std::optional<std::string> original;  // 0x9003
  std::optional<std::string> plain;     // 0x0132
  std::optional<std::string> subsec;    // 0x9291
  std::optional<std::string> date;
  std::optional<int64_t> capture_ms;
};

TEST(ExifSummary, DateAndCaptureTime) {
  // Reading the table: with a time, the date's colons become dashes and sub-seconds add
  // milliseconds, so "5" gives 1710498030000 + 500 and "0123" gives + 12. A date without a time is
  // kept as written with no capture time. A blank DateTimeOriginal yields an empty date and blocks
  // the DateTime fall-back. Out-of-range months and letters keep the text but drop the capture
  // time, while day 31 of February still converts. A fraction inside the date text is cut and
  // ignored.
  const DateCase cases[] = {
      {"sub-seconds 5", "2024:03:15 10:20:30", {}, "5", "2024-03-15 10:20:30", 1710498030500},
      {"no sub-seconds", "2024:03:15 10:20:30", {}, {}, "2024-03-15 10:20:30", 1710498030000},
      {"sub-seconds 0123", "2024:03:15 10:20:30", {}, "0123", "2024-03-15 10:20:30", 1710498030012},
      {"fraction in the date text", "2024:03:15 10:20:30.123", {}, {}, "2024-03-15 10:20:30",
       1710498030000},
      {"date only", "2024:03:15", {}, {}, "2024:03:15", {}},
      {"blank original, no fall-back", "    ", "2023:12:31 23:59:59", {}, "", {}},
      {"fall-back to DateTime", {}, "2023:12:31 23:59:59", {}, "2023-12-31 23:59:59", 1704067199000},
      {"sub-seconds with the fall-back", {}, "2023:12:31 23:59:59", "5", "2023-12-31 23:59:59",
       1704067199500},
      {"original wins over DateTime", "2024:03:15 10:20:30", "2023:12:31 23:59:59", {},
       "2024-03-15 10:20:30", 1710498030000},
      {"month 13", "2024:13:01 00:00:00", {}, {}, "2024-13-01 00:00:00", {}},
      {"month 0", "2024:00:10 00:00:00", {}, {}, "2024-00-10 00:00:00", {}},
      {"day 31 of February rolls over", "2024:02:31 12:00:00", {}, {}, "2024-02-31 12:00:00",
       1709380800000},
      {"signed year", "+202:01:01 00:00:00", {}, {}, "+202-01-01 00:00:00", -55792713600000},
      {"letters in the time", "2024:03:15 1x:20:30", {}, {}, "2024-03-15 1x:20:30", {}},
      {"padding around the text", "  2024:03:15 10:20:30  ", {}, {}, "2024-03-15 10:20:30",
       1710498030000},
      {"no date tag", {}, {}, "5", {}, {}},
  };
  for (const DateCase& c : cases) {
    std::vector<Tag> ifd0, exif;
    if (c.plain) ifd0.push_back(ascii(0x0132, *c.plain));
    if (c.original) exif.push_back(ascii(0x9003, *c.original));
    if (c.subsec) exif.push_back(ascii(0x9291, *c.subsec));
    if (exif.empty()) exif.push_back(test::short_tag(0x8827, 100));  // keeps an EXIF directory
    const ExifSummary s = summary_of(ifd0, exif);
    EXPECT_EQ(s.date, c.date) << c.label;
    EXPECT_EQ(s.capture_ms, c.capture_ms) << c.label;
  }
}

// The tag is present but has type 7 instead of ASCII, which counts as present for the fall-back
// decision yet unreadable.
TEST(ExifSummary, UnusableOriginalDateDoesNotFallBack) {
  // A DateTimeOriginal of the wrong type exists: the date is absent, DateTime unused.
  const ExifSummary s = summary_of({ascii(0x0132, "2023:12:31 23:59:59")},
                                   {{0x9003, 7, 4, "2024"}});
  EXPECT_FALSE(s.date);
  EXPECT_FALSE(s.capture_ms);
}

TEST(ExifSummary, SubsecMillis) {
  // As the cases show, sub-seconds are read as the leading digits of a fraction: "12" gives 120
  // and "987654" is cut, not rounded, to 987. Spaces between digits are skipped, and text with no
  // digits gives no value.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"5", 500}, {"12", 120}, {"0123", 12}, {"987654", 987}, {" 4 2", 420}, {"abc", std::nullopt},
      {"", std::nullopt}, {"000", 0}};
  for (auto [text, ms] : cases) EXPECT_EQ(subsec_millis(text), ms) << text;
}

TEST(ExifSummary, ShutterText) {
  // The cases show the rules: a numerator of 1 gives "1/d", and an exposure under one second gives
  // "1/" with the rounded d/n, so 2/3 gives 1.5, rounded to "1/2", and 3/1000 gives "1/333". Other
  // exposures print seconds with one decimal, so 10/10 is "1.0s" while 1/1 stays "1/1". A zero
  // numerator or denominator gives no text.
  const struct {
    uint32_t n, d;
    std::optional<std::string> text;
  } cases[] = {
      {1, 250, "1/250"}, {10, 2500, "1/250"}, {1, 3, "1/3"},    {2, 3, "1/2"},
      {13, 10, "1.3s"},  {0, 1, {}},          {1, 0, {}},       {30, 1, "30.0s"},
      {10, 10, "1.0s"},  {3, 1000, "1/333"},  {1, 1, "1/1"},    {5, 2, "2.5s"},
  };
  for (const auto& c : cases) {
    const ExifSummary s = summary_of({}, {test::rational(0x829A, c.n, c.d)});
    EXPECT_EQ(s.shutter, c.text) << c.n << "/" << c.d;
  }
}

TEST(ExifSummary, CameraFromMakeAndModel) {
  // The make is dropped when the model already starts with it, compared without case, so "Acme"
  // plus "acme x2" gives the model alone. "ACME CORPORATION" is not a prefix of "ACME Z 6", so
  // both are joined with a space.
  const struct {
    std::optional<std::string> make, model, camera;
  } cases[] = {
      {"Acme", "acme x2", "acme x2"},
      {"Acme", "Acme X1", "Acme X1"},
      {"ACME CORPORATION", "ACME Z 6", "ACME CORPORATION ACME Z 6"},
      {"Acme", {}, "Acme"},
      {{}, "X100", "X100"},
      {{}, {}, {}},
      {"   ", "X100", "X100"},                       // a blank make counts as none
      {"ÉCLAIR", "éclair 16", "éclair 16"},          // lower-cased beyond ASCII
      {"  Acme ", " Acme X1  ", "Acme X1"},          // trimmed before comparing
  };
  for (const auto& c : cases) {
    std::vector<Tag> ifd0;
    if (c.make) ifd0.push_back(ascii(0x010F, *c.make));
    if (c.model) ifd0.push_back(ascii(0x0110, *c.model));
    // A DateTime tag is always added, so a summary with no camera still has other content to read.
    ifd0.push_back(ascii(0x0132, "2024:03:15 10:20:30"));
    EXPECT_EQ(summary_of(ifd0, {}).camera, c.camera) << c.make.value_or("-") << "|" << c.model.value_or("-");
  }
}

TEST(ExifSummary, ExposureLensAndSize) {
  // Width comes from a LONG tag and height from a SHORT tag, so both integer types must be
  // accepted for the image size. The rational 28/10 must read as exactly 2.8.
  const ExifSummary s = summary_of(
      {ascii(0x010F, "Acme")},
      {test::rational(0x829D, 28, 10), test::short_tag(0x8827, 400), ascii(0x9003, "2024:03:15 10:20:30"),
       test::rational(0x920A, 50, 1), test::long_tag(0xA002, 6000), test::short_tag(0xA003, 4000),
       ascii(0xA434, "Zoom \xff 24-70")});
  EXPECT_EQ(s.f_number, 2.8);
  EXPECT_EQ(s.iso, 400u);
  EXPECT_EQ(s.focal_mm, 50.0);
  EXPECT_EQ(s.width, 6000u);
  EXPECT_EQ(s.height, 4000u);
  EXPECT_EQ(s.lens, "Zoom \xEF\xBF\xBD 24-70");  // an invalid byte becomes U+FFFD
}

// ISO is read from 0x8833 when 0x8827 is absent. A zero denominator gives no aperture rather than
// a division result, and a width written as a rational is ignored.
TEST(ExifSummary, IsoFallbackAndBadFields) {
  // ISO only in ISOSpeed; an aperture over zero; a size of the wrong type.
  const ExifSummary s = summary_of({}, {test::rational(0x829D, 28, 0), test::long_tag(0x8833, 3200),
                                        test::rational(0xA002, 6000, 1)});
  EXPECT_EQ(s.iso, 3200u);
  EXPECT_FALSE(s.f_number);
  EXPECT_FALSE(s.width);
}

TEST(ExifSummary, UnreadableFilesGiveTheEmptySummary) {
  test::TempDir dir;
  const std::string tiff = test::build_tiff({ascii(0x010F, "Acme")}, {ascii(0x9003, "2024:03:15 10:20:30")});
  const std::string jpeg = test::jpeg_with_exif(tiff);
  struct Case {
    const char* name;
    std::string bytes;
    bool date_kept = false;  // a damaged field leaves the others readable
  };
  // The bytes are a start-of-image marker followed by a start-of-scan marker, so no segment before
  // the scan can hold EXIF data.
  std::string no_exif = "\xFF\xD8\xFF\xDA" + std::string(64, 'x');
  std::string cut_header = jpeg.substr(0, 24);             // inside the TIFF header
  std::string bad_offset = jpeg;                           // IFD0 offset far beyond the data
  // The TIFF header starts at "II*", and its bytes 4 to 7 hold the IFD0 offset, which now points
  // outside the file.
  bad_offset.replace(jpeg.find("II*") + 4, 4, test::le32(0x7FFFFFF0));
  std::string huge_count = jpeg;                           // Make claims 2^31 bytes
  // The header is 8 bytes and IFD0 begins with a 2-byte entry count. In the first entry, which is
  // Make, the tag and type take 4 bytes, so +8+2+4 is that entry's count field. Only Make is
  // spoiled, so the EXIF date stays readable, which is why this case sets `date_kept`.
  huge_count.replace(jpeg.find("II*") + 8 + 2 + 4, 4, test::le32(0x80000000u));
  // 2 << 20 is 2 MiB of 0xFF fill bytes after the start-of-image marker, with no segment ever
  // starting.
  std::string endless_fill = "\xFF\xD8" + std::string(2 << 20, '\xFF');
  // The EXIF segment starts beyond the first MiB: not read.
  std::string late = "\xFF\xD8";
  // Each APP2 segment is 4 marker and length bytes plus 0xFFFD payload bytes, 65,537 in all.
  // Seventeen of them push the EXIF segment past byte 1,114,131, which is beyond the 1 MiB that is
  // read.
  for (int i = 0; i < 17; ++i) late += "\xFF\xE2\xFF\xFF" + std::string(0xFFFD, 'p');
  // substr(2) drops the intact JPEG's own start-of-image marker, since `late` already begins with
  // one.
  late += jpeg.substr(2);
  const Case cases[] = {
      {"text.jpg", "just some text, not a photo\n"},
      {"empty.jpg", ""},
      {"no_exif.jpg", no_exif},
      {"cut_header.jpg", cut_header},
      {"bad_offset.jpg", bad_offset},
      {"huge_count.jpg", huge_count, true},
      {"endless_fill.jpg", endless_fill},
      {"late.jpg", late},
  };
  for (const Case& c : cases) {
    test::write_file(dir.file(c.name), c.bytes);
    const ExifSummary s = read_exif_summary(dir.file(c.name));
    EXPECT_EQ(s.date, c.date_kept ? std::optional<std::string>("2024-03-15 10:20:30") : std::nullopt)
        << c.name;
    // No case may yield a camera: either nothing is read, or, in `huge_count`, the Make entry is
    // the damaged one.
    EXPECT_FALSE(s.camera) << c.name;
  }
  // A missing path and a folder must both give a value equal to the default summary, not a partial
  // one.
  EXPECT_EQ(read_exif_summary(dir.file("missing.jpg")), ExifSummary{});
  EXPECT_EQ(read_exif_summary(dir.path()), ExifSummary{});  // a folder, not a file

  // Control: the intact file reads, also when its TIFF structure starts the file (RAW).
  test::write_file(dir.file("ok.jpg"), jpeg);
  // The zero padding follows the bare TIFF structure, so the file starts with the TIFF header as
  // RAW files do.
  test::write_file(dir.file("ok.dng"), tiff + std::string(4096, '\0'));
  for (const char* name : {"ok.jpg", "ok.dng"}) {
    const ExifSummary s = read_exif_summary(dir.file(name));
    EXPECT_EQ(s.camera, "Acme") << name;
    EXPECT_EQ(s.date, "2024-03-15 10:20:30") << name;
  }
}

TEST(ExifSummary, DamagedBytesNeverCrash) {
  // Random byte damage to a full summary's EXIF structure, in a JPEG and as a RAW file.
  const std::string tiff = test::build_tiff(
      {ascii(0x010F, "Acme"), ascii(0x0110, "Acme X1"), ascii(0x0132, "2023:12:31 23:59:59")},
      {test::rational(0x829A, 1, 250), test::rational(0x829D, 28, 10), test::short_tag(0x8827, 400),
       ascii(0x9003, "2024:03:15 10:20:30"), ascii(0x9291, "5"), test::rational(0x920A, 50, 1),
       test::long_tag(0xA002, 6000), test::long_tag(0xA003, 4000), ascii(0xA434, "Zoom")});
  test::TempDir dir;
  // A fixed seed makes every damaged input the same on each run, so a crash can be reproduced.
  std::mt19937 rng(12345);
  for (int round = 0; round < 1000; ++round) {
    std::string damaged = tiff;
    const int hits = 1 + int(rng() % 8);
    // Each round overwrites 1 to 8 random bytes with random values.
    for (int h = 0; h < hits; ++h) damaged[rng() % damaged.size()] = char(rng() & 0xFF);
    // Every fifth round also cuts the damaged data to a random length below its size, which can be
    // zero.
    if (round % 5 == 0) damaged.resize(rng() % damaged.size());
    test::write_file(dir.file("a.jpg"), test::jpeg_with_exif(damaged));
    test::write_file(dir.file("a.nef"), damaged);
    (void)read_exif_summary(dir.file("a.jpg"));
    (void)read_exif_summary(dir.file("a.nef"));
  }
  // Containers the EXIF library recognises by their first bytes, followed by damage.
  const std::string heads[] = {"FUJIFILMCCD-RAW 0201FF383501", std::string("\0\0\0\x18" "ftypcrx ", 12),
                               "IIRO\x08\0\0\0", "IIU\0\x08\0\0\0", "MM\0*\0\0\0\x08"};
  for (const std::string& head : heads)
    for (int round = 0; round < 100; ++round) {
      std::string damaged = head + tiff;
      // Only bytes after `head` are damaged, so each container's recognisable first bytes stay
      // intact and the reader goes past them into the spoiled TIFF data.
      for (int h = 0; h < 6; ++h) damaged[head.size() + rng() % tiff.size()] = char(rng() & 0xFF);
      test::write_file(dir.file("b.raf"), damaged);
      (void)read_exif_summary(dir.file("b.raf"));
    }
}

}  // namespace
}  // namespace vt
