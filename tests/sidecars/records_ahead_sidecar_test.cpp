// The XMP sidecar's "xmp_written" entry that a mark carries for its photo:
// read and written with the mark, and put into that member only once the
// photo stands under its name.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_json.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

TEST(WrittenAheadSidecar, AMarksSidecarEntryIsReadAsWritten) {
  AheadMarks marks;
  marks["a.jpg"] = AheadMark{PhotoIdentity{10, 20}, "w", std::nullopt, SidecarPrint{"a.xmp", "0123456789abcdef"}};
  marks["b \"c\".jpg"] = AheadMark{PhotoIdentity{11, 21}, "w", std::nullopt, SidecarPrint{"b \"c\".xmp", "ff"}};
  marks["d.jpg"] = AheadMark{PhotoIdentity{12, 22}, "w", std::nullopt, std::nullopt};
  const std::string doc = "{\n  \"entries\": {},\n  \"written_ahead\": " + ahead_marks_text(marks) + "\n}";
  EXPECT_EQ(parse_ahead_marks(doc), marks);
}

// The photo a.jpg stands as marked; b.jpg never came, and its job has ended.
TEST(WrittenAheadSidecar, OnlyAnArrivedPhotosSidecarEntryReachesTheMember) {
  struct Case {
    const char* what;
    std::string a_fields;  // the sidecar fields of a.jpg's mark
    std::optional<std::string> a_entry;
  };
  const Case cases[] = {
      {"with its entry", R"(, "sidecar": "a.xmp", "sidecar_hash": "0123456789abcdef")", "0123456789abcdef"},
      {"without one", "", std::nullopt},
      {"one that cannot be read: the photo keeps its record all the same", R"(, "sidecar": "a.xmp", "sidecar_hash": 7)",
       std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string a = dir.file("a.jpg");
    write_text(a, "0123456789");
    const struct timespec t[2] = {{5, 0}, {5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), t, 0), 0);
    write_text(dir.file(".vantelle.json"),
               R"({"entries": {"a.jpg": {"stars": 3}, "b.jpg": {"stars": 4}},)"
               R"( "xmp_written": {"c.xmp": "00000000000000cc"},)"
               R"( "written_ahead": {"entries": {}, "photos": {)"
               R"("a.jpg": {"size": 10, "mtime_ns": 5000000000)" +
                   c.a_fields + R"(, "writer": "ended"},)"
                                R"( "b.jpg": {"size": 10, "mtime_ns": 5000000000, "sidecar": "b.xmp",)"
                                R"( "sidecar_hash": "fedcba9876543210", "writer": "ended"}}}})");
    ASSERT_FALSE(ahead_writer_running("ended"));
    ASSERT_FALSE(settle_stale_records(dir.path())) << c.what;
    XmpPending written;
    const MetaMap records = load_sidecar_json(dir.path(), nullptr, &written);
    XmpPending want{{"c.xmp", "00000000000000cc"}};
    if (c.a_entry) want["a.xmp"] = *c.a_entry;
    EXPECT_EQ(written, want) << c.what;
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(records.at(a).stars, 3) << c.what;
    EXPECT_TRUE(parse_ahead_marks(read_text(dir.file(".vantelle.json"))).empty()) << c.what;
  }
}

}  // namespace
}  // namespace vt
