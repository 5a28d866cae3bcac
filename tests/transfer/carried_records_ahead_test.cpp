// Records a copy or move writes into its destination before the photos take
// their names belong to those photos only: a job stopped at any step leaves
// no record that another photo, put later under one of those names, would
// take; a job still running keeps them; a job rewrites that sidecar a
// bounded number of times, whatever its length.
#include <fcntl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "state/app_state.h"
#include "state/folder_load.h"
#include "state/intake.h"
#include "state/sidecar_save.h"
#include "catalog/folder_listing.h"
#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "support/open_wait.h"
#include "transfer/carried_records.h"
#include "util/photo_paths.h"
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

// Stars of `path` in `records`; 0 without an entry.
int stars_in(const MetaMap& records, const std::string& path) {
  const auto it = records.find(path);
  return it == records.end() ? 0 : it->second.stars;
}

// What a read of `folder` holds of each photo: the records of those it lists,
// and the entries it carries as their text for photos not there (yet).
MetaMap held_or_carried(const std::string& folder, const FolderRecords& r) {
  MetaMap all = r.metas;
  if (!r.others) return all;
  std::string doc = "{\"entries\": {";
  const char* sep = "";
  for (const EntryTexts::Entry& e : r.others->entries) {
    doc += sep;
    doc.append(r.others->text, e.at, e.size);
    sep = ",";
  }
  doc += "}}";
  if (const std::optional<SidecarFile> parsed = parse_sidecar_json(doc))
    for (const auto& [name, meta] : parsed->entries) all[join_path(folder, name)] = meta;
  return all;
}

std::string name_of(int i) { return "p" + std::to_string(i) + ".jpg"; }
std::string shot_bytes(int i) { return "shot " + std::to_string(i) + std::string(size_t(i) * 700, char('a' + i)); }
std::string other_bytes(int i) { return "other shoot " + std::to_string(i); }

// Five photos rated 1 to 5 to move into `dst`, whose sidecar already holds an
// entry (4 stars) for a "p3.jpg" that is no longer there.
struct Shoot {
  TempDir src, dst, other;
  static constexpr int kPhotos = 5;
  static constexpr int kFormerP3 = 4;
  std::vector<PhotoEntry> items;

  Shoot() {
    for (int i = 1; i <= kPhotos; ++i) {
      write_text(src.file(name_of(i)), shot_bytes(i));
      write_text(other.file(name_of(i)), other_bytes(i));
      items.push_back(PhotoEntry{src.file(name_of(i)), rated(uint8_t(i))});
    }
    EXPECT_FALSE(save_sidecar_json(dst.path(), {{dst.file(name_of(3)), rated(kFormerP3)}}));
  }

  // What `dst` should say of photo i once another shoot's unrated photo may
  // stand under its name.
  int expected_stars(int i) const {
    const std::string bytes = read_text(dst.file(name_of(i)));
    if (bytes == shot_bytes(i)) return i;
    EXPECT_EQ(bytes, other_bytes(i));
    return i == 3 ? kFormerP3 : 0;
  }
};

std::optional<std::string> file_bytes(const std::string& path) {
  if (!fs::exists(path)) return std::nullopt;
  return read_text(path);
}

void put_back(const std::string& path, const std::optional<std::string>& bytes) {
  if (bytes)
    write_text(path, *bytes);
  else
    fs::remove(path);
}

struct KillCase {
  const char* name;
  bool across;   // renames out of the source refused: copy, flush, then remove
  bool by_hand;  // the other photos are copied in by hand, then the folder opened; else by a copy job
};
constexpr KillCase kKillCases[] = {
    {"across file systems, then a copy job", true, false},
    {"across file systems, copied by hand, then opened", true, true},
    {"same file system, then a copy job", false, false},
    {"same file system, copied by hand, then opened", false, true},
};

// Moves the shoot's photos into `dst` with the file operations killed at
// their call number k (renames out of the source refused when `across`); the
// sidecar `json` is put back as it stood at that call, since a kill stops the
// job's later writes. False when the move ended before call k.
bool move_killed_at(const Shoot& s, size_t k, bool across, const std::string& json) {
  std::optional<std::string> left;
  FaultyOps ops;
  size_t calls = 0;
  bool killed = false;
  ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
    if (across && path.starts_with(s.src.path()) && (op == "rename_new" || op == "rename_over" || op == "link_new"))
      return os_error(EXDEV);
    if (!killed && calls++ == k) {
      left = file_bytes(json);
      killed = true;
    }
    if (killed) throw test::Killed{};
    return std::nullopt;
  };
  auto [tx, rx] = channel<JobProgress>();
  try {
    transfer_worker(ops, TransferJob{tx, s.items, s.dst.path(), std::make_shared<std::atomic<bool>>(false), 0, 85,
                                     false, TransferMode::Move});
  } catch (const test::Killed&) {
  }
  ops.die();
  if (killed) put_back(json, left);
  return killed;
}

// The other shoot's photos put under the names `folder` lacks, copied by hand
// and the folder read, or by a copy job: the records `folder` then gives.
MetaMap fill_missing_names(const Shoot& s, const std::string& folder, bool by_hand) {
  std::vector<PhotoEntry> others;
  for (int i = 1; i <= Shoot::kPhotos; ++i)
    if (!fs::exists(join_path(folder, name_of(i)))) others.push_back(PhotoEntry{s.other.file(name_of(i)), {}});
  if (by_hand) {
    for (const PhotoEntry& o : others) fs::copy_file(o.path, join_path(folder, file_name_of(o.path)));
    const std::atomic<bool> go_on{false};
    return read_folder_records(folder, list_folder(folder), go_on).metas;
  }
  FaultyOps plain;
  auto [tx, rx] = channel<JobProgress>();
  transfer_worker(plain, TransferJob{tx, others, folder, std::make_shared<std::atomic<bool>>(false), 0, 85, false,
                                     TransferMode::Copy});
  return load_sidecar_json(folder);
}

TEST(RecordsWrittenAhead, AMoveKilledAtAnyStepLeavesNoRecordForAnotherPhotoUnderItsNames) {
  for (const KillCase& c : kKillCases) {
    for (size_t k = 0;; ++k) {
      Shoot s;
      const std::string at = std::string(c.name) + ", killed at step " + std::to_string(k);
      const std::string json = s.dst.file(".vantelle.json");
      if (!move_killed_at(s, k, c.across, json)) break;
      const MetaMap records = fill_missing_names(s, s.dst.path(), c.by_hand);
      for (int i = 1; i <= Shoot::kPhotos; ++i) {
        const std::string p = s.dst.file(name_of(i));
        ASSERT_TRUE(fs::exists(p)) << at << ": " << p;
        EXPECT_EQ(stars_in(records, p), s.expected_stars(i)) << at << ": " << name_of(i);
        EXPECT_EQ(stars_in(load_sidecar_json(s.dst.path()), p), s.expected_stars(i)) << at << ", on disk: " << name_of(i);
      }
      EXPECT_TRUE(parse_ahead_marks(read_text(json)).empty()) << at;
    }
  }
}

// The source side of the same kill: the window never heard of the photos
// that left, so the source's sidecar still holds their records. Marked as
// moved before each photo left, they go at the next open of the source or
// the next job into it; the photos still there keep theirs.
TEST(MovedRecords, AMoveKilledAtAnyStepLeavesNoRecordInItsSourceForAnotherPhoto) {
  for (const KillCase& c : kKillCases) {
    for (size_t k = 0;; ++k) {
      Shoot s;
      MetaMap rated_there;
      for (const PhotoEntry& item : s.items) rated_there[item.path] = item.meta;
      ASSERT_FALSE(save_sidecar_json(s.src.path(), rated_there));
      const std::string at = std::string(c.name) + ", killed at step " + std::to_string(k);
      const std::string json = s.src.file(".vantelle.json");
      if (!move_killed_at(s, k, c.across, json)) break;
      const MetaMap records = fill_missing_names(s, s.src.path(), c.by_hand);
      for (int i = 1; i <= Shoot::kPhotos; ++i) {
        const std::string p = s.src.file(name_of(i));
        ASSERT_TRUE(fs::exists(p)) << at << ": " << p;
        const int expected = read_text(p) == shot_bytes(i) ? i : 0;
        EXPECT_EQ(stars_in(records, p), expected) << at << ": " << name_of(i);
        EXPECT_EQ(stars_in(load_sidecar_json(s.src.path()), p), expected) << at << ", on disk: " << name_of(i);
      }
    }
  }
}

// The job under way, held just before its first photo takes its name: the
// folder read and another job into the folder leave its records where they are.
// The shoot's move, held at its first rename out of the source until
// `finish`: it has marked its photos and written their records ahead, and
// moved none.
class HeldMove {
 public:
  explicit HeldMove(const Shoot& s) {
    ops_.fault = [this, src = s.src.path()](const std::string& op, const std::string& path) -> OsStatus {
      if (op == "rename_new" && path.starts_with(src)) {
        std::unique_lock lock(m_);
        if (!held_) {
          held_ = true;
          cv_.notify_all();
          cv_.wait(lock, [&] { return go_; });
        }
      }
      return std::nullopt;
    };
    job_ = std::thread([this, items = s.items, dst = s.dst.path()] {
      transfer_worker(ops_, TransferJob{tx_, items, dst, std::make_shared<std::atomic<bool>>(false), 0, 85, false,
                                        TransferMode::Move});
    });
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return held_; });
  }
  ~HeldMove() { finish(); }
  HeldMove(const HeldMove&) = delete;
  HeldMove& operator=(const HeldMove&) = delete;

  // Lets the move go on, and waits for its end.
  void finish() {
    {
      std::lock_guard lock(m_);
      go_ = true;
    }
    cv_.notify_all();
    if (job_.joinable()) job_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false, go_ = false;
  FaultyOps ops_;
  std::pair<Sender<JobProgress>, Receiver<JobProgress>> channel_ = channel<JobProgress>();
  Sender<JobProgress>& tx_ = channel_.first;
  std::thread job_;
};

// The source of a move still running, opened meanwhile: its photos not yet
// moved still stand under their names, which says nothing of a move that has
// not taken them yet; their marks stay for the job.
TEST(MovedRecords, AMoveStillRunningKeepsItsMarksWhenItsSourceIsOpened) {
  Shoot s;
  EXPECT_FALSE(save_sidecar_json(s.src.path(), [&] {
    MetaMap m;
    for (const PhotoEntry& item : s.items) m[item.path] = item.meta;
    return m;
  }()));
  HeldMove move(s);
  const std::string json = s.src.file(".vantelle.json");
  const size_t marked = parse_ahead_marks(read_text(json)).size();
  EXPECT_EQ(marked, size_t(Shoot::kPhotos));
  EXPECT_FALSE(settle_stale_records(s.src.path()));
  const std::atomic<bool> go_on{false};
  read_folder_records(s.src.path(), list_folder(s.src.path()), go_on);
  EXPECT_EQ(parse_ahead_marks(read_text(json)).size(), marked);
  move.finish();
  for (int i = 1; i <= Shoot::kPhotos; ++i) EXPECT_EQ(read_text(s.dst.file(name_of(i))), shot_bytes(i));
  // The job ended: the next open of the source drops what left it.
  EXPECT_FALSE(settle_stale_records(s.src.path()));
  EXPECT_TRUE(parse_ahead_marks(read_text(json)).empty());
  EXPECT_TRUE(load_sidecar_json(s.src.path()).empty());
}

TEST(RecordsWrittenAhead, AJobStillRunningKeepsItsRecordsWhenTheFolderIsOpened) {
  Shoot s;
  HeldMove move(s);
  const std::atomic<bool> go_on{false};
  const MetaMap read = held_or_carried(s.dst.path(), read_folder_records(s.dst.path(), list_folder(s.dst.path()), go_on));
  {
    // The window opens the folder and saves a rating of its own: the job's
    // marks stay in the file beside its records.
    write_text(s.dst.file("own.jpg"), "own");
    AppState app;
    test::open_folder_now(app, s.dst.path());
    app.metas[s.dst.file("own.jpg")] = rated(5);
    app.sidecar_dirty = true;
    flush_sidecars(app);
    ASSERT_FALSE(app.sidecar_error);
    EXPECT_FALSE(ahead_member_text(read_text(s.dst.file(".vantelle.json"))).empty());
    EXPECT_EQ(stars_in(load_sidecar_json(s.dst.path()), s.dst.file("own.jpg")), 5);
  }
  write_text(s.other.file("z.jpg"), "z");
  FaultyOps plain;
  auto [tx2, rx2] = channel<JobProgress>();
  transfer_worker(plain, TransferJob{tx2, {{s.other.file("z.jpg"), rated(2)}}, s.dst.path(),
                                     std::make_shared<std::atomic<bool>>(false), 0, 85, false, TransferMode::Copy});
  const MetaMap meanwhile = load_sidecar_json(s.dst.path());
  move.finish();
  for (int i = 1; i <= Shoot::kPhotos; ++i) {
    const std::string p = s.dst.file(name_of(i));
    EXPECT_EQ(stars_in(read, p), i) << name_of(i);
    EXPECT_EQ(stars_in(meanwhile, p), i) << name_of(i);
    EXPECT_EQ(read_text(p), shot_bytes(i));
  }
  const MetaMap after = load_sidecar_json(s.dst.path());
  for (int i = 1; i <= Shoot::kPhotos; ++i) EXPECT_EQ(stars_in(after, s.dst.file(name_of(i))), i) << name_of(i);
  EXPECT_EQ(stars_in(after, s.dst.file("z.jpg")), 2);
  EXPECT_EQ(stars_in(after, s.dst.file("own.jpg")), 5);
  EXPECT_TRUE(ahead_member_text(read_text(s.dst.file(".vantelle.json"))).empty());
}

// A record written ahead by a job that has ended stays only on the photo it
// was written for: the one that took the name, or a copy that kept its time.
TEST(RecordsWrittenAhead, OnlyThePhotoItWasWrittenForKeepsARecordOnceItsJobHasEnded) {
  struct Case {
    const char* name;
    std::function<void(const std::string& photo, const std::string& dest)> put;  // what stands under the name
    bool former;  // the name held an entry before the job wrote it (3 stars)
    int expected;
  };
  const auto set_mtime = [](const std::string& path, int64_t ns) {
    const struct timespec t[2] = {{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)},
                                  {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
  };
  const Case cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, false, 0},
      {"nothing, a former entry", [](const std::string&, const std::string&) {}, true, 3},
      {"the photo", [](const std::string& p, const std::string& d) { fs::rename(p, d); }, false, 5},
      {"a copy that kept its time",
       [](const std::string& p, const std::string& d) {
         fs::copy_file(p, d);
         fs::last_write_time(d, fs::last_write_time(p));
       },
       true, 5},
      {"a copy of another time",
       [&](const std::string& p, const std::string& d) {
         fs::copy_file(p, d);
         struct stat st;
         ::stat(p.c_str(), &st);
         set_mtime(d, int64_t(st.st_mtim.tv_sec + 3) * 1'000'000'000 + st.st_mtim.tv_nsec);
       },
       false, 0},
      {"another photo of that time",
       [](const std::string& p, const std::string& d) {
         write_text(d, read_text(p) + "+");
         fs::last_write_time(d, fs::last_write_time(p));
       },
       true, 3},
      {"a link to the photo", [](const std::string& p, const std::string& d) { fs::create_symlink(p, d); }, false, 0},
  };
  for (const Case& c : cases) {
    TempDir src, dst;
    const std::string photo = src.file("a.jpg"), dest = dst.file("a.jpg");
    write_text(photo, "the photo");
    set_mtime(photo, 1'600'000'000'123'456'789);
    if (c.former) {
      ASSERT_FALSE(save_sidecar_json(dst.path(), {{dest, rated(3)}}));
    }
    {
      const AheadWriter writer;
      CarriedRecords carried{dst.path(), writer.name(), {}};
      ASSERT_FALSE(advance_records(carried, {AheadRecord{dest, rated(5), *photo_identity(photo)}})) << c.name;
      c.put(photo, dest);
      // A save of the window meanwhile keeps what the job wrote ahead.
      const MetaMap shown = load_sidecar_json(dst.path());
      ASSERT_EQ(stars_in(shown, dest), 5) << c.name;
      ASSERT_FALSE(save_sidecar_json(dst.path(), shown, {})) << c.name;
      ASSERT_FALSE(settle_stale_records(dst.path())) << c.name;  // the job runs: nothing is settled
      EXPECT_EQ(stars_in(load_sidecar_json(dst.path()), dest), 5) << c.name;
    }  // the job is gone without settling, as after a kill
    ASSERT_FALSE(settle_stale_records(dst.path())) << c.name;
    EXPECT_EQ(stars_in(load_sidecar_json(dst.path()), dest), c.expected) << c.name;
    if (fs::exists(dst.file(".vantelle.json"))) {
      EXPECT_TRUE(ahead_member_text(read_text(dst.file(".vantelle.json"))).empty()) << c.name;
    }
  }
}

// Readers that know nothing of records written ahead read the file as a
// whole and skip the member; this program's own reader keeps every entry.
TEST(RecordsWrittenAhead, TheFileStaysAPlainSidecarForOtherReaders) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "a");
  write_text(src.file("b.jpg"), "b");
  ASSERT_FALSE(save_sidecar_json(dst.path(), {{dst.file("b.jpg"), rated(1)}}));
  const AheadWriter writer;
  CarriedRecords carried{dst.path(), writer.name(), {}};
  ASSERT_FALSE(advance_records(carried, {AheadRecord{dst.file("a.jpg"), rated(4), *photo_identity(src.file("a.jpg"))},
                                         AheadRecord{dst.file("b.jpg"), rated(2), *photo_identity(src.file("b.jpg"))}}));
  const std::string text = read_text(dst.file(".vantelle.json"));
  const nlohmann::json doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc.at("entries").at("a.jpg").at("stars"), 4);
  EXPECT_EQ(doc.at("entries").at("b.jpg").at("stars"), 2);
  EXPECT_EQ(doc.at("written_ahead").at("entries").at("b.jpg").at("stars"), 1);  // what stood there
  EXPECT_FALSE(doc.at("written_ahead").at("entries").contains("a.jpg"));
  const AheadMarks marks = parse_ahead_marks(text);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks.at("a.jpg").photo, *photo_identity(src.file("a.jpg")));
  EXPECT_EQ(marks.at("b.jpg").before, rated(1));
  EXPECT_EQ(marks.at("a.jpg").writer, writer.name());
  EXPECT_TRUE(ahead_writer_running(writer.name()));
  const MetaMap records = load_sidecar_json(dst.path());
  EXPECT_EQ(records.size(), 2u);
  // A job of this process that ended, a process that no longer runs, an
  // earlier boot: not running. Another machine: nothing tells.
  const std::string parent = writer.name();
  const std::vector<std::string> parts = [&] {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t slash; (slash = parent.find('/', at)) != std::string::npos; at = slash + 1)
      out.push_back(parent.substr(at, slash - at));
    out.push_back(parent.substr(at));
    return out;
  }();
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_FALSE(ahead_writer_running(parts[0] + "/" + parts[1] + "/" + parts[2] + "/" + parts[3] + "/999999"));
  EXPECT_FALSE(ahead_writer_running(parts[0] + "/" + parts[1] + "/999999999/1/1"));
  EXPECT_FALSE(ahead_writer_running(parts[0] + "/another-boot/" + parts[2] + "/" + parts[3] + "/1"));
  EXPECT_TRUE(ahead_writer_running("another-machine/" + parts[1] + "/1/1/1"));
}

// A job writes its records ahead in groups that double: the destination's
// sidecar is rewritten a number of times that grows with the logarithm of the
// job's length, not with the length.
TEST(RecordsWrittenAhead, AMoveRewritesTheDestinationsSidecarABoundedNumberOfTimes) {
  for (const int n : {100, 1000}) {
    TempDir src, dst;
    std::vector<PhotoEntry> items;
    for (int i = 0; i < n; ++i) {
      const std::string p = src.file("IMG_" + std::to_string(i) + ".jpg");
      write_text(p, std::to_string(i));
      items.push_back(PhotoEntry{p, rated(uint8_t(i % 5 + 1))});
    }
    // The versions of the file seen before each of the job's file operations
    // and at its end.
    size_t versions = 0;
    std::optional<FileStamp> last;
    const std::string json = dst.file(".vantelle.json");
    const auto look = [&] {
      const std::optional<FileStamp> now = entry_stamp(json);
      if (now && now != last) ++versions;
      last = now;
    };
    FaultyOps ops;
    ops.fault = [&](const std::string&, const std::string&) -> OsStatus {
      look();
      return std::nullopt;
    };
    auto [tx, rx] = channel<JobProgress>();
    transfer_worker(ops, TransferJob{tx, items, dst.path(), std::make_shared<std::atomic<bool>>(false), 0, 85,
                                     false, TransferMode::Move});
    look();
    const MetaMap records = load_sidecar_json(dst.path());
    ASSERT_EQ(records.size(), size_t(n));
    // Groups of 32, 64, 128 …, each written ahead once, then the job's end:
    // 3 groups for 100 photos, 6 for 1,000.
    EXPECT_LE(versions, n == 100 ? 4u : 7u) << n << " photos";
    EXPECT_GE(versions, 2u) << n << " photos";
  }
}

// A move whose messages reach the window after it left the source folder (for
// another, still being read or already open): the source's sidecar keeps no
// record of the photos that left it.
TEST(MovedRecords, APhotoMovedOutOfAFolderTheWindowLeftLeavesNoRecordThere) {
  for (const bool read_first : {false, true}) {
    TempDir src, dst, elsewhere;
    std::vector<std::string> photos;
    MetaMap records;
    for (int i = 1; i <= 3; ++i) {
      photos.push_back(src.file(name_of(i)));
      write_text(photos.back(), shot_bytes(i));
      records[photos.back()] = rated(uint8_t(i));
    }
    write_text(src.file("stays.jpg"), "stays");
    records[src.file("stays.jpg")] = rated(1);
    ASSERT_FALSE(save_sidecar_json(src.path(), records));
    write_text(elsewhere.file("e.jpg"), "e");
    AppState app;
    test::open_folder_now(app, src.path());
    ASSERT_EQ(app.files.size(), 4u);
    auto [tx, rx] = channel<JobProgress>();
    app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), TransferMode::Move};
    std::vector<PhotoEntry> items;
    for (const std::string& p : photos) items.push_back(PhotoEntry{p, app.metas.at(p)});
    FaultyOps ops;
    transfer_worker(ops, TransferJob{tx, items, dst.path(), std::make_shared<std::atomic<bool>>(false), 0, 85, false,
                                     TransferMode::Move});
    tx = Sender<JobProgress>();
    open_folder(app, elsewhere.path());  // the messages wait in the channel
    if (read_first) test::wait_folder_taken_in(app);
    take_in_results(app);
    test::wait_folder_taken_in(app);
    flush_sidecars(app);
    test::wait_folder_reads_ended();
    const MetaMap left = load_sidecar_json(src.path());
    EXPECT_EQ(left.size(), 1u) << read_first;
    EXPECT_EQ(stars_in(left, src.file("stays.jpg")), 1) << read_first;
    const MetaMap arrived = load_sidecar_json(dst.path());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(stars_in(arrived, dst.file(name_of(i))), i) << read_first;
  }
}

}  // namespace
}  // namespace vt
