#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/temp_dir.h"
#include "platform/crash_log.h"
#include "util/panic.h"
#include "util/threads.h"

using namespace vt;

TEST(CrashRecord, WindowsFileTimeEpoch) {
  // 1601-01-01 to 1970-01-01: 369 years with 89 leap days = 134774 days.
  EXPECT_EQ(filetime_intervals(0, 0), 134774ULL * 86400ULL * 10000000ULL);
  EXPECT_EQ(filetime_intervals(0, 0), 116444736000000000ULL);
  // 2024-01-01T00:00:00Z is 1704067200 s after 1970; nanoseconds count in 100-ns steps.
  EXPECT_EQ(filetime_intervals(1704067200, 123456789), 133485408001234567ULL);
  EXPECT_EQ(filetime_intervals(1704067200, 99), 133485408000000000ULL);
}

TEST(CrashRecord, ThreeItemsEachEndingInOneLineFeed) {
  const std::string r = crash_record(133485408001234567ULL, "src/app/x.cpp:12:5", "first\nsecond",
                                     "frame 0\nframe 1\n");
  EXPECT_EQ(r,
            "=== panic at SystemTime { intervals: 133485408001234567 } ===\n"
            "panicked at src/app/x.cpp:12:5:\nfirst\nsecond\n"
            "frame 0\nframe 1\n");
  // Without a message there is no ":" LF after the location; a backtrace
  // without a final LF gets exactly one.
  EXPECT_EQ(crash_record(7, "a.cpp:1:2", "", "bt"),
            "=== panic at SystemTime { intervals: 7 } ===\npanicked at a.cpp:1:2\nbt\n");
  EXPECT_EQ(crash_record(0, "a.cpp:1:2", "m", "bt\n\n\n"),
            "=== panic at SystemTime { intervals: 0 } ===\npanicked at a.cpp:1:2:\nm\nbt\n");
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(CrashLog, AppendsWellFormedRecordsAndKeepsEarlierOnes) {
  namespace fs = std::filesystem;
  const test::TempDir dir;
  const std::string path = dir.file("vantelle/crash.log");  // folder made on demand
  install_crash_log(path);
  ASSERT_FALSE(fs::exists(dir.file("vantelle")));  // installing writes nothing

  append_crash_record("src/a.cpp:3:9", "two\nlines");
  const std::string first = slurp(path);
  const std::regex record(
      "=== panic at SystemTime \\{ intervals: [0-9]{18} \\} ===\n"
      "panicked at src/a.cpp:3:9:\ntwo\nlines\n"
      "([^\n]+\n)+");
  EXPECT_TRUE(std::regex_match(first, record)) << first;
  EXPECT_EQ(first.find('\r'), std::string::npos);

  // A failed check anywhere goes through the sink: one record, then the throw.
  EXPECT_FALSE(run_guarded([] { VT_CHECK(1 + 1 == 3); }, "test job"));
  const std::string both = slurp(path);
  ASSERT_EQ(both.compare(0, first.size(), first), 0);  // the first record is untouched
  const std::string second = both.substr(first.size());
  EXPECT_TRUE(std::regex_search(second, std::regex("^=== panic at SystemTime \\{ intervals: [0-9]+ \\} ===\n"
                                                   "panicked at [^\n]*crash_log_test\\.cpp:[0-9]+:[0-9]+:\n"
                                                   "check failed: 1 \\+ 1 == 3\n")))
      << second;
  EXPECT_EQ(second.find("=== panic", 1), std::string::npos);  // logged once, not again by the catch
}

TEST(CrashLog, EachPanicIsOneRecordWhoeverCatchesIt) {
  namespace fs = std::filesystem;
  const test::TempDir dir;
  const std::string path = dir.file("crash.log");
  install_crash_log(path);
  auto records = [&] {
    const std::string all = slurp(path);
    size_t n = 0;
    for (size_t at = all.find("=== panic at "); at != std::string::npos; at = all.find("=== panic at ", at + 1)) ++n;
    return n;
  };
  // A worker's catch site that reports what it caught, as the decode workers do.
  try {
    panic("in decode");
  } catch (const std::exception& e) {
    report_panic("decode_worker", e.what());
  }
  EXPECT_EQ(records(), 1u);
  // An ordinary exception escaping a guarded job is logged by the guard.
  EXPECT_FALSE(run_guarded([] { throw std::runtime_error("boom"); }, "worker"));
  EXPECT_EQ(records(), 2u);
  EXPECT_NE(slurp(path).find("panicked at worker:\nboom\n"), std::string::npos);
  // A panic raised while handling another one is a new panic.
  try {
    try {
      panic("first");
    } catch (const PanicError&) {
      panic("second");
    }
  } catch (const PanicError&) {
  }
  EXPECT_EQ(records(), 4u);
  EXPECT_TRUE(run_guarded([] {}, "worker"));
  EXPECT_EQ(records(), 4u);
}
