/*
 * Checks read_exif_summary against a table of sample photos installed on the system, with the
 * date, capture time, camera, lens and ISO expected for each file. It also checks that many
 * threads reading the same files at once get what a single thread gets. Both tests share the
 * kSamples table and skip when sample1.jpg is not installed. The first compares field by field,
 * leaving out dates for rows marked broken. The second compares whole summaries with ExifSummary's
 * equality.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/exif_summary.h"

namespace vt {
namespace {

// Sample photos of Debian's golang-github-rwcarlsen-goexif-dev package, written by
// many cameras; three of them are deliberately corrupt. The expected values are
// what exiftool reads from the same EXIF bytes (IFD0 Make, Model, ModifyDate; EXIF
// DateTimeOriginal, SubSecTimeOriginal, ISO, LensModel), put through the summary's
// rules by a separate script: date normalised, time as UTC, make and model joined.
const char* const kSampleDir = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/";

// date is "YYYY-MM-DD HH:MM:SS". capture_ms counts milliseconds since the Unix epoch, taking the
// date as UTC and adding the sub-second field. For sample1.jpg, 2003-11-23 18:07:37 is 1069610857
// s, and with 630 that gives 1069610857630. camera joins make and model, so "NIKON CORPORATION"
// and "NIKON D2H" give "NIKON CORPORATION NIKON D2H". Absent fields are nullopt.
struct Sample {
  const char* file;
  std::optional<std::string> date;
  std::optional<int64_t> capture_ms;
  std::optional<std::string> camera;
  std::optional<std::string> lens;
  std::optional<uint32_t> iso;
  // exiftool abandons an EXIF directory whose first entry is broken, while our
  // reader keeps the entries that still parse: the date is then not compared.
  bool exif_dir_broken = false;
};

// Row order matters: ConcurrentReadsAgree matches each result to its sample by position. The
// corrupt files must still yield a summary. The 2099 and 2216 dates give seconds beyond 2^31 and,
// for 2216, beyond 2^32, so capture_ms must hold them without wrapping. FailedHash-NoDate has a
// camera but neither date nor capture time. The f1 to f8 files carry dates without make or model.
// ISO values such as 53, 227 and 801 are expected as stored.
const Sample kSamples[] = {
    {"corrupt/huge_tag_exif.jpg", "2012-07-20 18:53:43", int64_t{1342810423000}, "HTC ADR6400L", std::nullopt, std::nullopt, true},
    {"corrupt/infinite_loop_exif.jpg", "2007-05-10 19:04:16", int64_t{1178823856000}, std::nullopt, std::nullopt, std::nullopt},
    {"corrupt/max_uint32_exif.jpg", "2012-07-20 18:53:43", int64_t{1342810423000}, "HTC ADR6400L", std::nullopt, std::nullopt, true},
    {"sample1.jpg", "2003-11-23 18:07:37", int64_t{1069610857630}, "NIKON CORPORATION NIKON D2H", std::nullopt, std::nullopt},
    {"samples/2004-01-11-22-45-15-sep-2004-01-11-22-45-15a.jpg", "2004-01-11 22:45:15", int64_t{1073861115000}, "Samsung Techwin U-CA 501", std::nullopt, uint32_t{150}},
    {"samples/2006-08-03-16-29-38-sep-2006-08-03-16-29-38a.jpg", "2006-08-03 16:29:38", int64_t{1154622578000}, "Canon PowerShot SD600", std::nullopt, std::nullopt},
    {"samples/2006-11-11-19-17-56-sep-2006-11-11-19-17-56a.jpg", "2006-11-11 19:17:56", int64_t{1163272676000}, "NIKON E3200", std::nullopt, uint32_t{50}},
    {"samples/2006-12-10-23-58-20-sep-2006-12-10-23-58-20a.jpg", "2006-12-10 23:58:20", int64_t{1165795100000}, "Canon PowerShot A80", std::nullopt, std::nullopt},
    {"samples/2006-12-17-07-09-14-sep-2006-12-17-07-09-14a.jpg", "2006-12-17 07:09:14", int64_t{1166339354000}, "PENTAX Corporation PENTAX Optio S6", std::nullopt, uint32_t{64}},
    {"samples/2006-12-21-15-55-26-sep-2006-12-21-15-55-26a.jpg", "2006-12-21 15:55:26", int64_t{1166716526000}, "SONY DSC-W15", std::nullopt, uint32_t{100}},
    {"samples/2007-01-01-12-00-00-sep-2007-01-01-12-00-00a.jpg", "2007-01-01 12:00:00", int64_t{1167652800000}, "EASTMAN KODAK COMPANY KODAK EASYSHARE C713 ZOOM DIGITAL CAMERA", std::nullopt, uint32_t{200}},
    {"samples/2007-01-17-21-49-44-sep-2007-01-17-21-49-44a.jpg", "2007-01-17 21:49:44", int64_t{1169070584000}, "Digital Camera 6MP-9Y8", std::nullopt, uint32_t{50}},
    {"samples/2007-02-02-18-13-29-sep-2007-02-02-18-13-29a.jpg", "2007-02-02 18:13:29", int64_t{1170440009000}, "PENTAX Corporation PENTAX Optio S5z", std::nullopt, uint32_t{200}},
    {"samples/2007-05-02-17-02-21-sep-2007-05-02-17-02-21a.jpg", "2007-05-02 17:02:21", int64_t{1178125341000}, "Canon IXY DIGITAL 55", std::nullopt, std::nullopt},
    {"samples/2007-05-12-08-19-07-sep-2007-05-12-08-19-07a.jpg", "2007-05-12 08:19:07", int64_t{1178957947000}, "CASIO COMPUTER CO.,LTD. EX-Z70", std::nullopt, std::nullopt},
    {"samples/2007-05-26-04-49-45-sep-2007-05-26-04-49-45a.jpg", "2007-05-26 04:49:45", int64_t{1180154985000}, "NIKON COOLPIX L3", std::nullopt, uint32_t{50}},
    {"samples/2007-05-30-14-28-01-sep-2007-05-30-14-28-01a.jpg", "2007-05-30 14:28:01", int64_t{1180535281000}, "NIKON COOLPIX S6", std::nullopt, uint32_t{53}},
    {"samples/2007-06-06-16-15-25-sep-2007-06-06-16-15-25a.jpg", "2007-06-06 16:15:25", int64_t{1181146525000}, "NIKON E3700", std::nullopt, uint32_t{50}},
    {"samples/2007-06-26-10-13-04-sep-2007-06-26-10-13-04a.jpg", "2007-06-26 10:13:04", int64_t{1182852784000}, "CEC DV", std::nullopt, uint32_t{100}},
    {"samples/2007-07-13-17-02-30-sep-2007-07-13-17-02-30a.jpg", "2007-07-13 17:02:30", int64_t{1184346150000}, "Vivitar ViviCam X30", std::nullopt, uint32_t{64}},
    {"samples/2007-08-15-14-42-46-sep-2007-08-15-14-42-46a.jpg", "2007-08-15 14:42:46", int64_t{1187188966000}, "EASTMAN KODAK COMPANY KODAK C663 ZOOM DIGITAL CAMERA", std::nullopt, uint32_t{80}},
    {"samples/2007-08-24-02-40-42-sep-2007-08-24-02-40-42a.jpg", "2007-08-24 02:40:42", int64_t{1187923242000}, "Canon PowerShot SD450", std::nullopt, std::nullopt},
    {"samples/2007-11-07-11-40-44-sep-2007-11-07-11-40-44a.jpg", "2007-11-07 11:40:44", int64_t{1194435644000}, "FUJIFILM FinePix Z1", std::nullopt, uint32_t{64}},
    {"samples/2008-06-02-10-03-57-sep-2008-06-02-10-03-57a.jpg", "2008-06-02 10:03:57", int64_t{1212401037000}, "Polaroid i533", std::nullopt, uint32_t{100}},
    {"samples/2008-06-06-13-29-29-sep-2008-06-06-13-29-29a.jpg", "2008-06-06 13:29:29", int64_t{1212758969000}, "Canon DIGITAL IXUS 75", std::nullopt, uint32_t{80}},
    {"samples/2008-06-17-01-21-30-sep-2008-06-17-01-21-30a.jpg", "2008-06-17 01:21:30", int64_t{1213665690000}, "Polaroid 5MP Digital Camera", std::nullopt, uint32_t{100}},
    {"samples/2008-09-02-17-43-48-sep-2008-09-02-17-43-48a.jpg", "2008-09-02 17:43:48", int64_t{1220377428000}, "Sony Ericsson Z550a", std::nullopt, std::nullopt},
    {"samples/2009-03-26-09-23-20-sep-2009-03-26-09-23-20a.jpg", "2009-03-26 09:23:20", int64_t{1238059400000}, "Canon PowerShot SD750", std::nullopt, uint32_t{160}},
    {"samples/2009-04-11-03-01-38-sep-2009-04-11-03-01-38a.jpg", "2009-04-11 03:01:38", int64_t{1239418898000}, "NIKON COOLPIX L18", std::nullopt, uint32_t{227}},
    {"samples/2009-04-23-07-21-35-sep-2009-04-23-07-21-35a.jpg", "2009-04-23 07:21:35", int64_t{1240471295000}, "PENTAX Corporation PENTAX Optio S50", std::nullopt, uint32_t{100}},
    {"samples/2009-06-11-19-23-18-sep-2009-06-11-19-23-18a.jpg", "2009-06-11 19:23:18", int64_t{1244748198000}, "Canon EOS DIGITAL REBEL XTi", std::nullopt, uint32_t{200}},
    {"samples/2009-06-20-07-59-05-sep-2009-06-20-07-59-05a.jpg", "2009-06-20 07:59:05", int64_t{1245484745000}, "EASTMAN KODAK COMPANY KODAK EASYSHARE Z710 ZOOM DIGITAL CAMERA", std::nullopt, uint32_t{160}},
    {"samples/2009-08-05-08-11-31-sep-2009-08-05-08-11-31a.jpg", "2009-08-05 08:11:31", int64_t{1249459891000}, "FUJIFILM FinePix E550", std::nullopt, uint32_t{100}},
    {"samples/2010-06-08-04-44-24-sep-2010-06-08-04-44-24a.jpg", "2010-06-08 04:44:24", int64_t{1275972264000}, "SONY DSC-S600", std::nullopt, uint32_t{80}},
    {"samples/2010-06-20-20-07-39-sep-2010-06-20-20-07-39a.jpg", "2010-06-20 20:07:39", int64_t{1277064459000}, "Canon PowerShot SD1200 IS", std::nullopt, uint32_t{800}},
    {"samples/2010-09-02-08-43-02-sep-2010-09-02-08-43-02a.jpg", "2010-09-02 08:43:02", int64_t{1283416982000}, "OLYMPUS IMAGING CORP. FE370,X880,C575", std::nullopt, uint32_t{800}},
    {"samples/2011-01-24-22-06-02-sep-2011-01-24-22-06-02a.jpg", "2011-01-24 22:06:02", int64_t{1295906762000}, "Nokia 6350", std::nullopt, std::nullopt},
    {"samples/2011-03-07-09-28-03-sep-2011-03-07-09-28-03a.jpg", "2011-03-07 09:28:03", int64_t{1299490083000}, "LG Elec. GU295", std::nullopt, std::nullopt},
    {"samples/2011-05-07-13-02-49-sep-2011-05-07-13-02-49a.jpg", "2011-05-07 13:02:49", int64_t{1304773369000}, "HTC RAPH800", std::nullopt, std::nullopt},
    {"samples/2011-08-07-19-22-57-sep-2011-08-07-19-22-57a.jpg", "2011-08-07 19:22:57", int64_t{1312744977650}, "NIKON CORPORATION NIKON D200", std::nullopt, uint32_t{400}},
    {"samples/2011-10-28-17-50-18-sep-2011-10-28-17-50-18a.jpg", "2011-10-28 17:50:18", int64_t{1319824218920}, "Canon EOS 5D Mark II", std::nullopt, uint32_t{800}},
    {"samples/2011-10-28-18-25-43-sep-2011-10-28-18-25-43.jpg", "2011-10-28 18:25:43", int64_t{1319826343500}, "NIKON CORPORATION NIKON D80", std::nullopt, uint32_t{1250}},
    {"samples/2011-11-18-15-38-34-sep-Photo11181538.jpg", "2011-11-18 15:38:34", int64_t{1321630714000}, "PANTECH P2020", std::nullopt, std::nullopt},
    {"samples/2012-06-02-10-12-28-sep-2012-06-02-10-12-28.jpg", "2012-06-02 10:12:28", int64_t{1338631948000}, "Panasonic DMC-FH25", std::nullopt, uint32_t{100}},
    {"samples/2012-09-21-22-07-34-sep-2012-09-21-22-07-34.jpg", "2012-09-21 22:07:34", int64_t{1348265254000}, "Canon PowerShot SD940 IS", std::nullopt, uint32_t{500}},
    {"samples/2012-12-19-21-38-40-sep-temple_square1.jpg", "2012-12-19 21:38:40", int64_t{1355953120000}, "HTC ADR6400L", std::nullopt, uint32_t{801}},
    {"samples/2012-12-21-11-15-19-sep-IMG_0001.jpg", "2012-12-21 11:15:19", int64_t{1356088519000}, "Canon EOS REBEL T4i", "EF-S18-55mm f/3.5-5.6 IS II", uint32_t{1600}},
    {"samples/2013-02-05-23-12-09-sep-DSCI0001.jpg", "2013-02-05 23:12:09", int64_t{1360105929000}, "Polaroid i532", std::nullopt, uint32_t{100}},
    {"samples/2099-08-12-19-59-29-sep-2099-08-12-19-59-29a.jpg", "2099-08-12 19:59:29", int64_t{4090247969000}, "NIKON CORPORATION NIKON D70s", std::nullopt, std::nullopt},
    {"samples/2216-11-15-11-46-51-sep-2216-11-15-11-46-51a.jpg", "2216-11-15 11:46:51", int64_t{7790557611000}, "EASTMAN KODAK COMPANY KODAK EASYSHARE C813 ZOOM DIGITAL CAMERA", std::nullopt, uint32_t{80}},
    {"samples/FailedHash-NoDate-sep-remembory.jpg", std::nullopt, std::nullopt, "Brother MFC-7840W", std::nullopt, std::nullopt},
    {"samples/f1-exif.jpg", "2012-11-04 05:42:02", int64_t{1352007722000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/f2-exif.jpg", "2012-11-04 05:42:32", int64_t{1352007752000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/f3-exif.jpg", "2012-11-04 05:42:32", int64_t{1352007752000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/f4-exif.jpg", "2012-11-04 05:42:32", int64_t{1352007752000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/f5-exif.jpg", "2012-11-04 05:42:32", int64_t{1352007752000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/f6-exif.jpg", "2012-11-04 05:42:32", int64_t{1352007752000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/f7-exif.jpg", "2012-11-04 05:42:32", int64_t{1352007752000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/f8-exif.jpg", "2012-11-04 05:42:32", int64_t{1352007752000}, std::nullopt, std::nullopt, std::nullopt},
    {"samples/geodegrees_as_string.jpg", "2014-04-26 19:09:19", int64_t{1398539359000}, std::nullopt, std::nullopt, uint32_t{125}},
    {"samples/has-lens-info.jpg", "2014-09-01 15:03:47", int64_t{1409583827880}, "Apple iPhone 4S", "iPhone 4S back camera 4.28mm f/2.4", uint32_t{50}},
};

// The sample check looks for one known file; when it is missing the whole test is skipped, so a
// machine without the package still passes.
TEST(ExifSamples, MatchAnIndependentReader) {
  if (!std::filesystem::exists(std::string(kSampleDir) + "sample1.jpg"))
    GTEST_SKIP() << "goexif sample photos not installed";
  for (const Sample& s : kSamples) {
    // Each path is the directory, which ends in a slash, joined to the row's relative name,
    // including the corrupt/ and samples/ subfolders.
    const ExifSummary got = read_exif_summary(std::string(kSampleDir) + s.file);
    // For rows with a broken EXIF directory, the expected date and time come from exiftool, which
    // dropped that directory. The reader here keeps the entries that still parse, so neither date
    // nor capture_ms is compared for those rows.
    if (!s.exif_dir_broken) {
      EXPECT_EQ(got.date, s.date) << s.file;
      EXPECT_EQ(got.capture_ms, s.capture_ms) << s.file;
    }
    // Camera, lens and ISO are compared for every row, the broken ones included.
    EXPECT_EQ(got.camera, s.camera) << s.file;
    EXPECT_EQ(got.lens, s.lens) << s.file;
    EXPECT_EQ(got.iso, s.iso) << s.file;
  }
}

TEST(ExifSamples, ConcurrentReadsAgree) {
  // The folder's EXIF thread, pool jobs and the ingest worker read at the same time.
  if (!std::filesystem::exists(std::string(kSampleDir) + "sample1.jpg"))
    GTEST_SKIP() << "goexif sample photos not installed";
  // Reference results are read on this thread alone before any worker starts, in table order, so
  // alone[i] belongs to kSamples[i].
  std::vector<ExifSummary> alone;
  for (const Sample& s : kSamples) alone.push_back(read_exif_summary(std::string(kSampleDir) + s.file));
  // The outer vector is sized to 8 before any thread starts and never resized. Each thread appends
  // only to its own inner vector, captured by reference, so no two threads write to the same
  // vector.
  std::vector<std::vector<ExifSummary>> together(8);
  std::vector<std::thread> threads;
  for (auto& out : together)
    threads.emplace_back([&out] {
      // Five rounds over the whole table give 5 × N results per thread in table order, so entry i
      // belongs to sample i % N.
      for (int round = 0; round < 5; ++round)
        for (const Sample& s : kSamples) out.push_back(read_exif_summary(std::string(kSampleDir) + s.file));
    });
  // Every thread is joined before any result is read.
  for (auto& t : threads) t.join();
  // Each result must equal the single-thread one for the same sample, found by taking the index
  // modulo the table size.
  for (const auto& out : together)
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], alone[i % alone.size()]) << kSamples[i % alone.size()].file;
}

}  // namespace
}  // namespace vt
