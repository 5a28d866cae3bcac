// A file under an XMP sidecar's name larger than any real sidecar: never read
// whole, never backed up, replaced or removed; the photo's decisions go to
// ".vantelle.json" only, and the status bar names the file once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "state/app_state.h"
#include "frame/bar_texts.h"
#include "state/sidecar_recovery.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_size.h"
#include "sidecars/xmp_writer.h"
#include "support/file_state.h"
#include "support/open_wait.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/xmp_writes.h"

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// A sparse file: as large as asked, with no disk space used.
void sparse(const std::string& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

size_t entries_in(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(OversizedSidecar, SixteenMebibytesAreTheLargestSidecarRead) {
  TempDir dir;
  test::put(dir.file("a.jpg"), "");
  const struct {
    uint64_t size;
    bool oversized;
  } cases[] = {{16 * kMiB, false}, {16 * kMiB + 1, true}, {500 * kMiB, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    sparse(dir.file("a.xmp"), c.size);
    EXPECT_EQ(leave_xmp_alone(dir.file("a.xmp")), c.oversized);  // a regular file: left alone for its size only
    bool oversized = !c.oversized;
    const std::optional<XmpSidecar> read = read_xmp_file(dir.file("a.jpg"), &oversized);
    EXPECT_EQ(oversized, c.oversized);
    EXPECT_EQ(read.has_value(), !c.oversized);  // zeros are text without properties
  }
  // A missing or small sidecar is not oversized.
  fs::remove(dir.file("a.xmp"));
  bool oversized = true;
  EXPECT_FALSE(read_xmp_file(dir.file("a.jpg"), &oversized));
  EXPECT_FALSE(oversized);
  test::put(dir.file("a.xmp"), "<x:xmpmeta><rdf:Description xmp:Rating=\"2\"/></x:xmpmeta>");
  EXPECT_EQ(read_xmp_file(dir.file("a.jpg"), &oversized)->rating, 2);
  EXPECT_FALSE(oversized);
}

// Written, removed, patched with an AI description: the file stays as it was,
// with no backup and no temporary file beside it, itself or through a link.
TEST(OversizedSidecar, NeverReplacedRemovedOrBackedUp) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked);
    TempDir dir;
    test::put(dir.file("a.jpg"), "");
    if (linked) {
      sparse(dir.file("big.bin"), 500 * kMiB);
      fs::create_symlink(dir.file("big.bin"), dir.file("a.xmp"));
    } else {
      sparse(dir.file("a.xmp"), 500 * kMiB);
    }
    const size_t before_count = entries_in(dir.path());
    const struct stat before = test::stat_of(dir.file("a.xmp"));
    const struct stat target_before = test::stat_of(dir.file(linked ? "big.bin" : "a.xmp"));
    ImageMeta rated;
    rated.stars = 3;
    const std::string packet = xmp_packet_text(dir.file("a.jpg"), rated, {}, std::nullopt);
    for (const std::optional<std::string>& wanted : {std::optional<std::string>(packet), std::optional<std::string>()}) {
      bool left_alone = false;
      EXPECT_FALSE(put_xmp_sidecar(dir.file("a.xmp"), wanted, &left_alone));
      EXPECT_TRUE(left_alone);
    }
    EXPECT_FALSE(test::write_photo_sidecar(dir.file("a.jpg"), rated, {}, std::nullopt));
    EXPECT_FALSE(write_ai_description(dir.file("a.jpg"), "Une description"));
    EXPECT_TRUE(test::same_file_state(test::stat_of(dir.file("a.xmp")), before));
    EXPECT_TRUE(test::same_file_state(test::stat_of(dir.file(linked ? "big.bin" : "a.xmp")), target_before));
    EXPECT_FALSE(test::exists(dir.file("a.xmp.bak")));
    EXPECT_EQ(entries_in(dir.path()), before_count);
  }
}

// Beside a photo at opening, and put there while the folder is open.
TEST(OversizedSidecar, OpenFolderLeavesItAloneKeepsTheRatingInJsonAndSaysSoOnce) {
  TempDir dir;
  test::put(dir.file("IMG_1.jpg"), "");
  test::put(dir.file("IMG_2.jpg"), "");
  test::put(dir.file("IMG_3.jpg"), "");
  sparse(dir.file("IMG_1.xmp"), 500 * kMiB);
  test::put(dir.file("IMG_2.xmp"), "<x:xmpmeta><rdf:Description xmp:Rating=\"2\"/></x:xmpmeta>");
  const struct stat big = test::stat_of(dir.file("IMG_1.xmp"));

  AppState app;
  test::open_folder_now(app, dir.path());
  ASSERT_EQ(app.files.size(), 3u);
  EXPECT_EQ(app.metas.at(dir.file("IMG_2.jpg")).stars, 2);  // the other sidecars are read as ever
  EXPECT_EQ(oversized_sidecar_text(app), "Sidecar XMP ignor\u00e9 (trop grand) : \u00ab IMG_1.xmp \u00bb");

  app.metas[dir.file("IMG_1.jpg")].stars = 3;
  app.sidecar_dirty = app.xmp_dirty = true;
  flush_sidecars(app);
  EXPECT_FALSE(app.sidecar_error);
  EXPECT_EQ(load_sidecar_json(dir.path()).at(dir.file("IMG_1.jpg")).stars, 3);
  EXPECT_TRUE(test::same_file_state(test::stat_of(dir.file("IMG_1.xmp")), big));
  EXPECT_FALSE(test::exists(dir.file("IMG_1.xmp.bak")));
  EXPECT_FALSE(test::exists(dir.file("IMG_1.xmp.vantelle-tmp")));
  EXPECT_EQ(app.oversized_sidecars.size(), 1u);  // the save names it no second time

  // IMG_3's sidecar appears, too large, while the folder is open.
  sparse(dir.file("IMG_3.xmp"), 20 * kMiB);
  const struct stat big3 = test::stat_of(dir.file("IMG_3.xmp"));
  app.metas[dir.file("IMG_3.jpg")].reject = true;
  app.sidecar_dirty = app.xmp_dirty = true;
  flush_sidecars(app);
  EXPECT_TRUE(load_sidecar_json(dir.path()).at(dir.file("IMG_3.jpg")).reject);
  EXPECT_TRUE(test::same_file_state(test::stat_of(dir.file("IMG_3.xmp")), big3));
  EXPECT_EQ(oversized_sidecar_text(app),
            "Sidecar XMP ignor\u00e9 (trop grand) : \u00ab IMG_1.xmp \u00bb (et 1 autre fichier)");
  EXPECT_FALSE(test::exists(dir.file("IMG_3.xmp.bak")));
  EXPECT_NE(test::get(dir.file("IMG_2.xmp"))->find("xmp:Rating=\"2\""), std::string::npos);

  // Another folder: nothing of this one is said.
  TempDir other;
  test::open_folder_now(app, other.path());
  EXPECT_FALSE(oversized_sidecar_text(app));
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Another program's sidecar of exactly `size` bytes: a rating and a long
// property of its own.
std::string foreign_sidecar(size_t size) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"other\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:other=\"http://example.com/other/1.0/\" xmp:Rating=\"2\" other:Blob=\"";
  const std::string tail = "\"/>\n </rdf:RDF>\n</x:xmpmeta>\n";
  return head + std::string(size - head.size() - tail.size(), 'A') + tail;
}

struct CapCase {
  const char* name;
  std::function<void(const TempDir&)> beside;  // what stands under the sidecar's name
  std::function<void(ImageMeta&)> decide;         // the decision made in the program
  const char* notice;                             // what the status bar says, once
};

// The cap holds both ways: no save writes a sidecar above it, and what is not
// a file under a sidecar's name is left alone like a file above it. Either
// way the decision is in ".vantelle.json", no save fails for it, and no close
// keeps anything aside.
TEST(OversizedSidecar, TheCapHoldsBothWays) {
  const CapCase cases[] = {
      {"another program's sidecar of exactly 16 MiB",
       [](const TempDir& d) { test::put(d.file("IMG_1.xmp"), foreign_sidecar(16 * kMiB)); },
       [](ImageMeta& m) { m.color = 1; },  // a label more: the file would grow past the cap
       "Sidecar XMP ignor\u00e9 (trop grand) : \u00ab IMG_1.xmp \u00bb"},
      {"a packet that would be larger than 16 MiB", [](const TempDir&) {},
       [](ImageMeta& m) {
         m.stars = 5;
         m.iptc.emplace().keywords.assign(600000, std::string(30, 'k'));
       },
       "Sidecar XMP ignor\u00e9 (trop grand) : \u00ab IMG_1.xmp \u00bb"},
      {"a folder under the sidecar's name", [](const TempDir& d) { fs::create_directory(d.file("IMG_1.xmp")); },
       [](ImageMeta& m) { m.stars = 5; }, "Sidecar XMP ignor\u00e9 (pas un fichier) : \u00ab IMG_1.xmp \u00bb"},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::put(dir.file("IMG_1.jpg"), "");
    c.beside(dir);
    const bool was_file = fs::is_regular_file(dir.file("IMG_1.xmp"));
    const std::optional<std::string> before = was_file ? test::get(dir.file("IMG_1.xmp")) : std::nullopt;

    AppState app;
    test::open_folder_now(app, dir.path());
    for (int save = 0; save < 2; ++save) {  // a later decision is saved alike
      c.decide(app.metas[dir.file("IMG_1.jpg")]);
      app.metas[dir.file("IMG_1.jpg")].stars = static_cast<uint8_t>(5 - save);
      app.sidecar_dirty = app.xmp_dirty = true;
      flush_sidecars(app);
      EXPECT_FALSE(app.sidecar_error) << *app.sidecar_error;
      EXPECT_FALSE(app.save_failed);
      EXPECT_EQ(load_sidecar_json(dir.path()).at(dir.file("IMG_1.jpg")).stars, 5 - save);
    }
    EXPECT_FALSE(write_ai_description(dir.file("IMG_1.jpg"), "Une description"));  // nor does the AI's patch
    if (was_file)
      EXPECT_TRUE(test::get(dir.file("IMG_1.xmp")) == before);
    else if (fs::is_directory(dir.file("IMG_1.xmp")))
      EXPECT_TRUE(fs::is_empty(dir.file("IMG_1.xmp")));
    else
      EXPECT_FALSE(test::exists(dir.file("IMG_1.xmp")));
    const std::optional<std::string> notice =
        oversized_sidecar_text(app) ? oversized_sidecar_text(app) : not_a_file_sidecar_text(app);
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(app.oversized_sidecars.size() + app.not_a_file_sidecars.size(), 1u);  // said once
    EXPECT_FALSE(keep_unsaved_records(app).kept);  // nothing for the close to keep aside

    AppState again;  // the next run shows the decision the folder's sidecar holds
    test::open_folder_now(again, dir.path());
    EXPECT_EQ(again.metas[dir.file("IMG_1.jpg")].stars, 4);
  }
}

}  // namespace
}  // namespace vt
