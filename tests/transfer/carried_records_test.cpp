// Records travel with their photos: a move stopped at any step of its file
// operations, with the window as far along as the messages let it be (moved
// photos dropped from the open folder's records, that folder's sidecar
// saved), leaves every photo whole at its source or at its destination with
// its own record in the ".vantelle.json" of the folder where it stands.
#include <filesystem>
#include <map>

#include "state/app_state.h"
#include "state/intake.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "transfer/transfer_worker.h"
#include "support/transfer_fixture.h"
#include "support/records.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

using test::rated;

bool hidden_partial(const std::string& name) { return name.starts_with(".") && name.ends_with(".vantelle-part"); }

// The photos of a shoot, told apart by their bytes; photo i is rated i, the
// last one is not rated. The destination already holds a "p2.jpg" rated 5.
struct Shoot {
  TempDir src, dst;
  static constexpr int kRated = 4;
  std::vector<std::string> photos;      // p1.jpg … p5.jpg in the source
  std::map<std::string, int> stars_of;  // bytes -> stars (0: no record)

  explicit Shoot(bool xmp) {
    MetaMap records;
    for (int i = 1; i <= kRated + 1; ++i) {
      const std::string p = src.file("p" + std::to_string(i) + ".jpg");
      const std::string bytes = "photo " + std::to_string(i) + std::string(size_t(i) * 1000, char('a' + i));
      write_text(p, bytes);
      if (xmp) write_text(src.file("p" + std::to_string(i) + ".xmp"), "<x" + std::to_string(i) + "/>");
      photos.push_back(p);
      stars_of[bytes] = i <= kRated ? i : 0;
      if (i <= kRated) records[p] = rated(uint8_t(i));
    }
    EXPECT_FALSE(save_sidecar_json(src.path(), records));
    write_text(dst.file("p2.jpg"), "older photo");
    EXPECT_FALSE(save_sidecar_json(dst.path(), {{dst.file("p2.jpg"), rated(5)}}));
  }

  std::vector<PhotoEntry> items(const AppState& app) const {
    std::vector<PhotoEntry> out;
    for (const std::string& p : photos) {
      const auto it = app.metas.find(p);
      out.push_back(PhotoEntry{p, it == app.metas.end() ? ImageMeta{} : it->second});
    }
    return out;
  }
};

// The open source folder as the window holds it.
void open_source(AppState& app, const Shoot& s) {
  app.folder = s.src.path();
  app.files = s.photos;
  app.metas = load_sidecar_json(s.src.path());
}

// The stars of `path` in its folder's sidecar as it is on disk; 0 without an entry.
int recorded_stars(const std::string& folder, const std::string& path) {
  const MetaMap records = load_sidecar_json(folder);
  const auto it = records.find(path);
  return it == records.end() ? 0 : it->second.stars;
}

// Every photo whole somewhere, each copy of it with its own record beside it.
void check_records(const Shoot& s, const std::string& at) {
  std::map<std::string, int> copies;
  for (const std::string& p : s.photos) {
    if (!fs::exists(p)) continue;
    const std::string bytes = read_text(p);
    ++copies[bytes];
    EXPECT_EQ(recorded_stars(s.src.path(), p), s.stars_of.at(bytes)) << at << ": " << p << " in the source";
  }
  for (const auto& e : fs::directory_iterator(s.dst.path())) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || !name.ends_with(".jpg") || hidden_partial(name)) continue;
    const std::string path = e.path().string();
    const std::string bytes = read_text(path);
    const auto it = s.stars_of.find(bytes);
    if (it == s.stars_of.end()) {
      EXPECT_EQ(name, "p2.jpg") << at;
      EXPECT_EQ(recorded_stars(s.dst.path(), path), 5) << at << ": the older photo's record";
      continue;
    }
    ++copies[bytes];
    EXPECT_EQ(recorded_stars(s.dst.path(), path), it->second) << at << ": " << path << " in the destination";
  }
  for (const auto& [bytes, stars] : s.stars_of)
    EXPECT_GT(copies[bytes], 0) << at << ": the photo rated " << stars << " is lost";
}

struct Case {
  const char* name;
  bool xmp;     // "Inclure les sidecars XMP"
  bool across;  // renames out of the source refused: copy, flush, then remove
};

TEST(MovedRecords, AMoveKilledAtAnyStepKeepsEveryRecordWhereItsPhotoStands) {
  const Case cases[] = {
      {"same file system, no XMP", false, false},
      {"same file system, XMP", true, false},
      {"across file systems, no XMP", false, true},
      {"across file systems, XMP", true, true},
  };
  for (const Case& c : cases) {
    for (size_t k = 0;; ++k) {
      Shoot s(c.xmp);
      AppState app;
      open_source(app, s);
      auto [tx, rx] = channel<JobProgress>();
      app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), TransferMode::Move};
      const std::string at = std::string(c.name) + ", killed at step " + std::to_string(k);
      FaultyOps ops;
      size_t calls = 0;
      bool killed = false;
      ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
        if (c.across && path.starts_with(s.src.path()) && (op == "rename_new" || op == "rename_over"))
          return os_error(EXDEV);
        if (!killed && calls++ == k) {
          // The moment of the kill: the window has taken in every message so
          // far and saved the open folder's sidecar.
          take_in_results(app);
          flush_sidecars(app);
          check_records(s, at);
          killed = true;
        }
        if (killed) throw test::Killed{};
        return std::nullopt;
      };
      try {
        transfer_worker(ops, TransferJob{tx, s.items(app), s.dst.path(), std::make_shared<std::atomic<bool>>(false),
                                         0, 85, c.xmp, TransferMode::Move});
      } catch (const test::Killed&) {
      }
      if (killed) continue;
      // No step left to stop at: the whole move, taken in by the window.
      tx = Sender<JobProgress>();
      take_in_results(app);
      flush_sidecars(app);
      EXPECT_FALSE(app.job) << c.name;
      check_records(s, std::string(c.name) + ", whole run");
      for (const std::string& p : s.photos) EXPECT_FALSE(fs::exists(p)) << c.name << ": " << p;
      EXPECT_TRUE(load_sidecar_json(s.src.path()).empty()) << c.name;
      EXPECT_GE(k, s.photos.size()) << c.name;  // the kills did fall inside the move
      break;
    }
  }
}

// The names written ahead for photos that did not arrive get their former
// entries back; a photo without a record never takes another one's.
struct SettleCase {
  const char* name;
  TransferMode mode;
  bool second;           // a second photo named a.jpg, from another folder
  uint8_t second_stars;  // its record (0: none)
  int expected_a;        // stars of "a.jpg" in the destination's sidecar afterwards
};

TEST(MovedRecords, NamesWrittenAheadThatNoPhotoTookGetTheirFormerEntriesBack) {
  const SettleCase cases[] = {
      {"copy, the photo failed", TransferMode::Copy, false, 0, 4},
      {"move, the photo failed", TransferMode::Move, false, 0, 4},
      {"copy, an unrated photo took its name", TransferMode::Copy, true, 0, 4},
      {"move, an unrated photo took its name", TransferMode::Move, true, 0, 4},
      {"copy, a rated photo took its name", TransferMode::Copy, true, 1, 1},
      {"move, a rated photo took its name", TransferMode::Move, true, 1, 1},
  };
  for (const SettleCase& c : cases) {
    TempDir x, y, dst;
    write_text(x.file("a.jpg"), "failing");
    write_text(y.file("a.jpg"), "second");
    // An entry left for a photo no longer there.
    ASSERT_FALSE(save_sidecar_json(dst.path(), {{dst.file("a.jpg"), rated(4)}}));
    std::vector<PhotoEntry> items{{x.file("a.jpg"), rated(3)}};
    if (c.second) items.push_back({y.file("a.jpg"), c.second_stars ? rated(c.second_stars) : ImageMeta{}});
    FaultyOps ops;
    ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
      if (path == x.file("a.jpg") && (op == "rename_new" || op == "open_read")) return os_error(EACCES);
      return std::nullopt;
    };
    auto [tx, rx] = channel<JobProgress>();
    transfer_worker(ops, TransferJob{tx, items, dst.path(), std::make_shared<std::atomic<bool>>(false), 0, 85, false,
                                     c.mode});
    tx = Sender<JobProgress>();
    const std::vector<JobProgress> all = test::drain(rx);
    ASSERT_EQ(all.size(), items.size() + 1) << c.name;
    EXPECT_TRUE(all[0].error) << c.name;
    EXPECT_EQ(read_text(x.file("a.jpg")), "failing") << c.name;
    EXPECT_EQ(recorded_stars(dst.path(), dst.file("a.jpg")), c.expected_a) << c.name;
    EXPECT_EQ(recorded_stars(dst.path(), dst.file("a (1).jpg")), 0) << c.name;
    if (c.second) {
      EXPECT_EQ(read_text(dst.file("a.jpg")), "second") << c.name;
    }
  }
}

// A move whose record cannot reach the destination's sidecar leaves the photo
// where it is, with an error line; a photo without a record still moves, and a
// copy goes on without its record, as its source keeps it.
TEST(MovedRecords, APhotoWhoseRecordCannotFollowIsNotMoved) {
  for (const TransferMode mode : {TransferMode::Move, TransferMode::Copy}) {
    TempDir src, dst;
    write_text(src.file("a.jpg"), "rated");
    write_text(src.file("b.jpg"), "plain");
    fs::create_directory(dst.file(".vantelle.json"));  // no file can be written under that name
    FaultyOps ops;
    auto [tx, rx] = channel<JobProgress>();
    transfer_worker(ops, TransferJob{tx, {{src.file("a.jpg"), rated(2)}, {src.file("b.jpg"), {}}}, dst.path(),
                                     std::make_shared<std::atomic<bool>>(false), 0, 85, false, mode});
    tx = Sender<JobProgress>();
    const std::vector<JobProgress> all = test::drain(rx);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[1].error);
    EXPECT_EQ(read_text(dst.file("b.jpg")), "plain");
    if (mode == TransferMode::Move) {
      ASSERT_TRUE(all[0].error);
      EXPECT_TRUE(all[0].error->starts_with("a.jpg : ")) << *all[0].error;
      EXPECT_FALSE(all[0].path);
      EXPECT_EQ(read_text(src.file("a.jpg")), "rated");
      EXPECT_FALSE(fs::exists(dst.file("a.jpg")));
      EXPECT_FALSE(fs::exists(src.file("b.jpg")));
    } else {
      EXPECT_FALSE(all[0].error);
      EXPECT_EQ(read_text(dst.file("a.jpg")), "rated");
    }
    EXPECT_TRUE(fs::is_directory(dst.file(".vantelle.json")));
  }
}

}  // namespace
}  // namespace vt
