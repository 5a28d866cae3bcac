// What tells the photo a record was written ahead for, and how the marks of
// a ".vantelle.json" are read and settled.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_json.h"
#include "support/coarse_times.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

constexpr int64_t kSecond = 1'000'000'000;

void set_mtime(const std::string& path, int64_t ns) {
  const struct timespec t[2] = {{time_t(ns / kSecond), long(ns % kSecond)}, {time_t(ns / kSecond), long(ns % kSecond)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// Two bodies with the same numbering write RAW files of one size: a record
// written for one must not stick to the other, however close their times.
TEST(PhotoIdentity, AnotherPhotoOfTheSameSizeIsAnotherPhotoWhateverItsTime) {
  struct Case {
    const char* name;
    int64_t apart_ns;  // the file's time after the time the record was written for
    bool same;
  };
  const Case cases[] = {
      {"the same time", 0, true},
      {"1 ns later", 1, false},
      {"0.5 s later", kSecond / 2, false},
      {"1.9 s earlier", -19 * kSecond / 10, false},
      {"2.5 s later", 25 * kSecond / 10, false},
  };
  const int64_t written_for = 1'700'000'000 * kSecond;  // whole seconds, as off a FAT card
  for (const Case& c : cases) {
    TempDir dir;
    const std::string photo = dir.file("IMG_0001.NEF");
    write_text(photo, std::string(4096, 'r'));
    set_mtime(photo, written_for + c.apart_ns);
    EXPECT_EQ(photo_stands_at(photo, PhotoIdentity{4096, written_for}), c.same) << c.name;
    EXPECT_FALSE(photo_stands_at(photo, PhotoIdentity{4095, written_for + c.apart_ns})) << c.name << ", other size";
  }
}

// Where the file system keeps coarse times (FAT rounds a copied time to 2 s),
// the copy of the photo is still the photo; elsewhere only the exact time is.
TEST(PhotoIdentity, TheTwoSecondsOnlyWhereTheFileSystemRoundsTimes) {
  struct Case {
    int64_t apart_ns;
    bool coarse, same;
  };
  const Case cases[] = {
      {0, false, true},           {kSecond / 2, false, false}, {2 * kSecond, false, false},
      {0, true, true},            {kSecond / 2, true, true},   {-19 * kSecond / 10, true, true},
      {2 * kSecond, true, true},  {25 * kSecond / 10, true, false},
  };
  const int64_t t = 1'700'000'001 * kSecond + 123'456'789;
  for (const Case& c : cases)
    EXPECT_EQ(same_photo_time(t + c.apart_ns, t, c.coarse), c.same) << c.apart_ns << " ns apart, coarse " << c.coarse;
}

// Where times are coarse, same-size photos a second apart fall within the
// 2 s; a mark carries its photo's fingerprint, so a same-size photo swapped
// into its name is not the one marked.
TEST(WrittenAheadMarks, UnderCoarseTimesASwappedPhotoOfTheSameSizeIsNotTheOneMarked) {
  const struct Case {
    const char* name;
    bool swapped;
    uint8_t stars_after;  // the entry once the ended job's marks are settled
  } cases[] = {
      {"the photo arrived", false, 5},
      {"another photo of its size took its name", true, 1},
  };
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const std::string ended = std::string(host) + "/a-boot-gone-by/4242/1234/1";
  ASSERT_FALSE(ahead_writer_running(ended));
  for (const Case& c : cases) {
    test::CoarseTimes coarse;
    TempDir dir;
    const std::string a = dir.file("IMG_0001.CR2"), b = dir.file("IMG_0002.CR2");
    write_text(a, "body one " + std::string(4096, 'r'));
    write_text(b, "body two " + std::string(4096, 'r'));
    set_mtime(a, 1'700'000'000 * kSecond);
    set_mtime(b, 1'700'000'001 * kSecond);
    const std::optional<PhotoIdentity> photo = photo_identity_for(a, dir.path());
    ASSERT_TRUE(photo && photo->head_hash) << c.name;
    ImageMeta before, written;
    before.stars = 1;
    written.stars = 5;
    const AheadMarks marks{{"IMG_0001.CR2", AheadMark{*photo, ended, before}}};
    ASSERT_FALSE(save_sidecar_json(dir.path(), {{a, written}}, {}, ahead_marks_text(marks)));
    EXPECT_EQ(parse_ahead_marks(read_text(dir.file(".vantelle.json"))), marks) << c.name;
    if (c.swapped) {
      fs::rename(a, dir.file("swap"));
      fs::rename(b, a);
      fs::rename(dir.file("swap"), b);
    }
    EXPECT_FALSE(settle_stale_records(dir.path())) << c.name;
    const MetaMap records = load_sidecar_json(dir.path());
    ASSERT_EQ(records.count(a), 1u) << c.name;
    EXPECT_EQ(records.at(a).stars, c.stars_after) << c.name;
    EXPECT_TRUE(parse_ahead_marks(read_text(dir.file(".vantelle.json"))).empty()) << c.name;
  }
}

// A ".vantelle.json" whose member holds `n` marks of `writer` for photos
// "P{i}.CR3" of size 10 + i, and that many entries of 3 stars for them.
std::string sidecar_with_marks(int n, const std::string& writer) {
  std::string entries, photos;
  for (int i = 0; i < n; ++i) {
    const std::string name = "P" + std::to_string(i) + ".CR3";
    entries += std::string(i ? "," : "") + "\n    \"" + name +
               "\": {\"stars\": 3, \"color\": null, \"reject\": false, \"tagged\": false}";
    photos += std::string(i ? "," : "") + "\n      \"" + name + "\": {\"size\": " + std::to_string(10 + i) +
              ", \"mtime_ns\": 5, \"writer\": \"" + writer + "\"}";
  }
  return "{\n  \"entries\": {" + entries + "\n  },\n  \"written_ahead\": {\n    \"entries\": {},\n    \"photos\": {" +
         photos + "\n    }\n  }\n}";
}

// The marks are read member by member: every one of a large member, the
// later of two of one name, none of a member cut short.
TEST(WrittenAheadMarks, EveryMarkOfALargeMemberIsReadAndABrokenMemberGivesNone) {
  const std::string big = sidecar_with_marks(20000, "w");
  const AheadMarks marks = parse_ahead_marks(big);
  ASSERT_EQ(marks.size(), 20000u);
  EXPECT_EQ(marks.at("P19999.CR3").photo, (PhotoIdentity{20009, 5}));
  EXPECT_EQ(marks.at("P0.CR3").writer, "w");

  const std::string twice =
      R"({"entries": {}, "written_ahead": {"entries": {"a.jpg": {"stars": 2}}, "photos": {)"
      R"("a.jpg": {"size": 1, "mtime_ns": 2, "writer": "x"}, "a.jpg": {"size": 7, "mtime_ns": -8, "writer": "y\"z"}}}})";
  const AheadMarks later = parse_ahead_marks(twice);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later.at("a.jpg").photo, (PhotoIdentity{7, -8}));
  EXPECT_EQ(later.at("a.jpg").writer, "y\"z");
  ASSERT_TRUE(later.at("a.jpg").before);
  EXPECT_EQ(later.at("a.jpg").before->stars, 2);

  const std::string cut = big.substr(0, big.size() - 200);
  EXPECT_TRUE(parse_ahead_marks(cut).empty());
  const std::string bad_size =
      R"({"entries": {}, "written_ahead": {"entries": {}, "photos": {"a.jpg": {"size": -1, "mtime_ns": 2, "writer": "x"}}}})";
  EXPECT_TRUE(parse_ahead_marks(bad_size).empty());
}

// Marks of a job nobody here can tell has ended (another machine's) are
// settled by the photo alone: the photos that arrived keep their entries and
// lose their marks; the others keep both, for that job. A file none of whose
// photos arrived is left byte for byte.
TEST(WrittenAheadMarks, AnotherMachinesMarksAreSettledForThePhotosThatArrived) {
  const struct Case {
    const char* name;
    std::vector<int> arrived;  // of the 100 marks, more than are asked one by one
  } cases[] = {
      {"every tenth", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"only late in the member", {70, 80, 99}},
      {"none", {}},
  };
  const std::string writer = "another-machine/boot/4242/1234/1";
  for (const Case& c : cases) {
    TempDir dir;
    const std::string written = sidecar_with_marks(100, writer);
    write_text(dir.file(".vantelle.json"), written);
    for (const int i : c.arrived) {
      const std::string photo = dir.file("P" + std::to_string(i) + ".CR3");
      write_text(photo, std::string(size_t(10 + i), 'p'));
      set_mtime(photo, 5);
    }
    ASSERT_TRUE(ahead_writer_running(writer));
    ASSERT_FALSE(settle_stale_records(dir.path())) << c.name;
    const std::string now = read_text(dir.file(".vantelle.json"));
    if (c.arrived.empty()) {
      EXPECT_EQ(now, written) << c.name;
    }
    const AheadMarks left = parse_ahead_marks(now);
    EXPECT_EQ(left.size(), 100 - c.arrived.size()) << c.name;
    for (int i = 0; i < 100; ++i) {
      const bool came = std::count(c.arrived.begin(), c.arrived.end(), i) > 0;
      EXPECT_EQ(left.count("P" + std::to_string(i) + ".CR3"), came ? 0u : 1u) << c.name << " " << i;
    }
    const MetaMap records = load_sidecar_json(dir.path());
    EXPECT_EQ(records.size(), 100u) << c.name;
  }
}

}  // namespace
}  // namespace vt
