// A job killed at any step of its file operations: every operation from the
// k-th on throws, as if the process image had stopped there. Whatever k is, no
// file under a final name is short or foreign, every photo is whole at its
// source or at its destination, and the next job in those folders leaves no
// partial file behind.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "transfer/ingest_worker.h"
#include "transfer/transfer_worker.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

// "IMG (2).jpg" -> "IMG.jpg": the name a free name was made from.
std::string base_name(const std::string& name) {
  static const std::regex numbered(R"(^(.*) \([0-9]+\)(\.[^.]*)?$)");
  std::smatch m;
  return std::regex_match(name, m, numbered) ? m[1].str() + m[2].str() : name;
}

bool hidden_partial(const std::string& name) {
  return name.size() > 14 && name[0] == '.' && name.ends_with(".vantelle-part");
}

struct Scene {
  std::string card;                  // the sources' folder
  std::vector<std::string> dests;    // the folders written
  std::vector<std::string> sources;  // the photos (and sidecars) of the job
  // Contents a final name may hold, by the name it was made from.
  std::map<std::string, std::set<std::string>> allowed;
  std::set<std::string> all_sources() const {
    std::set<std::string> out;
    for (const std::string& s : sources) out.insert(read_text(s));
    return out;
  }
};

// Every regular file under the scene's destinations: `at` says which run.
void check_destinations(const Scene& sc, const std::string& at, bool partials_allowed) {
  for (const std::string& dest : sc.dests) {
    if (!fs::exists(dest)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dest)) {
      if (!e.is_regular_file()) continue;
      const std::string name = e.path().filename().string();
      if (hidden_partial(name)) {
        EXPECT_TRUE(partials_allowed) << at << ": partial left: " << e.path();
        continue;
      }
      const auto it = sc.allowed.find(base_name(name));
      const std::string body = read_text(e.path().string());
      EXPECT_TRUE(it != sc.allowed.end() && it->second.count(body) > 0)
          << at << ": " << e.path() << " holds " << body.size() << " bytes";
    }
  }
}

// Each source's bytes are still whole somewhere: at the source or in a destination.
void check_nothing_lost(const Scene& sc, const std::set<std::string>& before, const std::string& at) {
  std::set<std::string> found;
  for (const std::string& s : sc.sources)
    if (fs::exists(s)) found.insert(read_text(s));
  for (const std::string& dest : sc.dests) {
    if (!fs::exists(dest)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dest))
      if (e.is_regular_file() && !hidden_partial(e.path().filename().string()))
        found.insert(read_text(e.path().string()));
  }
  for (const std::string& b : before) EXPECT_TRUE(found.count(b) > 0) << at << ": a photo of " << b.size() << " bytes is lost";
}

std::vector<std::string> existing(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths)
    if (fs::exists(p)) out.push_back(p);
  return out;
}

void run_transfer(FileOps& ops, TransferMode mode, const std::vector<std::string>& photos, const std::string& dest) {
  auto [tx, rx] = channel<JobProgress>();
  std::vector<PhotoEntry> items;
  for (const std::string& p : photos) items.push_back(PhotoEntry{p, {}});
  transfer_worker(ops, TransferJob{tx, items, dest, std::make_shared<std::atomic<bool>>(false), 0, 85, true, mode});
}

void run_ingest(FileOps& ops, const std::vector<std::string>& photos, const std::string& main,
                const std::string& backup) {
  auto [tx, rx] = channel<JobProgress>();
  ingest_worker(ops, IngestJob{tx, photos, main, "day", "{filename}", backup, 1,
                               std::make_shared<std::atomic<bool>>(false)});
}

struct Case {
  const char* name;
  TransferMode mode;  // Ingest: an ingest with a backup
  bool across;        // renames of the sources refused as across file systems
};

TEST(KilledJobs, NoFinalNameEverHoldsATornFile) {
  const Case cases[] = {
      {"copy", TransferMode::Copy, false},
      {"move", TransferMode::Move, false},
      {"move across", TransferMode::Move, true},
      {"ingest", TransferMode::Ingest, false},
  };
  for (const Case& c : cases) {
    std::optional<TempDir> shm;  // the sources' folder of a move across file systems
    if (c.across) {
      const auto other = test::other_file_system();
      if (!other) continue;
      shm.emplace(*other);
    }
    size_t steps = 0;
    for (size_t k = 0;; ++k) {
      TempDir card_dir, main_dir, backup_dir;
      const std::string card = shm ? shm->path() : card_dir.path();
      fs::create_directories(card + "/A");
      fs::create_directories(card + "/B");
      Scene sc;
      sc.card = card;
      const std::string a = card + "/A/IMG_1.jpg", b = card + "/B/IMG_1.jpg", x = card + "/A/IMG_1.xmp";
      const std::string capital_x = card + "/B/IMG_1.XMP";  // as a camera names it
      write_text(a, std::string(90000, 'a'));
      write_text(b, std::string(50000, 'b'));
      write_text(x, "<xmp/>");
      write_text(capital_x, "<XMP/>");
      sc.sources = {a, b, x, capital_x};
      sc.allowed["IMG_1.jpg"] = {read_text(a), read_text(b), "old"};
      sc.allowed["IMG_1.xmp"] = {read_text(x)};
      sc.allowed["IMG_1.XMP"] = {read_text(capital_x)};
      std::function<void(FileOps&, const std::vector<std::string>&)> job;
      if (c.mode == TransferMode::Ingest) {
        sc.dests = {main_dir.path(), backup_dir.path()};
        job = [&](FileOps& ops, const std::vector<std::string>& photos) {
          run_ingest(ops, photos, main_dir.path(), backup_dir.path());
        };
      } else {
        sc.dests = {main_dir.path()};
        write_text(main_dir.file("IMG_1.jpg"), "old");
        job = [&](FileOps& ops, const std::vector<std::string>& photos) {
          run_transfer(ops, c.mode, photos, main_dir.path());
        };
      }
      const std::set<std::string> before = sc.all_sources();
      const std::vector<std::string> photos{a, b};

      FaultyOps ops;
      size_t calls = 0;
      bool killed = false;
      ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
        if (c.across && path.starts_with(card) && (op == "rename_new" || op == "rename_over")) return os_error(EXDEV);
        if (calls++ >= k) {
          killed = true;
          throw test::Killed{};
        }
        return std::nullopt;
      };
      try {
        job(ops, photos);
      } catch (const test::Killed&) {
      }
      ops.die();  // a job that caught the kill's throw went on; the kill ends it here
      const std::string at = std::string(c.name) + ", killed at step " + std::to_string(k);
      check_destinations(sc, at, true);
      check_nothing_lost(sc, before, at);
      if (c.mode != TransferMode::Move) {
        for (const std::string& s : sc.sources) EXPECT_TRUE(fs::exists(s)) << at << ": " << s;
      }

      // The next job into the same folders, with what is left to move.
      FaultyOps next;
      job(next, existing(photos));
      check_destinations(sc, at + ", then run again", false);
      check_nothing_lost(sc, before, at + ", then run again");
      if (!killed) {
        steps = k;
        break;
      }
    }
    EXPECT_GE(steps, 3u) << c.name;  // a move on one file system: three renames
  }
}

// What a job starting in a folder clears there: its own partial files, those
// of the photos and XMP sidecars it writes, as regular files only; links of
// that name stay, and so does what they point to.
TEST(StalePartials, AJobClearsOnlyItsOwnPatternAndNeverFollowsLinks) {
  TempDir src, dst, outside;
  write_text(src.file("a.jpg"), "A");
  write_text(outside.file("keep.jpg"), "outside");
  // A name too long for its partial loses its end there, extension included.
  std::string cut(1, '.');
  cut.append(240, 'n').append(".vantelle-part");
  const std::pair<std::string, bool> regular[] = {
      {".IMG_1.CR2.vantelle-part", true}, {".IMG_1.CR2 (1).vantelle-part", true}, {".IMG_1.xmp.vantelle-part", true},
      {".b.JPG.vantelle-part", true},     {".b.JPG (2).vantelle-part", true},        {cut, true},
      {".x.vantelle-part", false},        {".notes.txt.vantelle-part", false},    {"IMG.vantelle-part", false},
      {".vantelle-part", false},          {".IMG.vantelle-part.jpg", false},
  };
  for (const auto& [name, stale] : regular) write_text(dst.file(name), "stale");
  ASSERT_EQ(::symlink(outside.file("keep.jpg").c_str(), dst.file(".link.vantelle-part").c_str()), 0);
  fs::create_directory(dst.file(".dir.vantelle-part"));
  write_text(dst.file(".dir.vantelle-part/.y.vantelle-part"), "inside a folder");
  FaultyOps ops;
  run_transfer(ops, TransferMode::Copy, {src.file("a.jpg")}, dst.path());
  for (const auto& [name, stale] : regular) EXPECT_EQ(fs::exists(dst.file(name)), !stale) << name;
  EXPECT_TRUE(fs::is_symlink(dst.file(".link.vantelle-part")));
  EXPECT_EQ(read_text(outside.file("keep.jpg")), "outside");
  EXPECT_EQ(read_text(dst.file(".dir.vantelle-part/.y.vantelle-part")), "inside a folder");
  EXPECT_EQ(read_text(dst.file("a.jpg")), "A");
}

// A partial file that a writer still holds (another running copy of the
// program, say) is not a leftover: a job's sweep leaves it, and takes it once
// its writer let it go without placing it.
TEST(StalePartials, APartialStillBeingWrittenStays) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), "A");
  write_text(dst.file(".c.jpg.vantelle-part"), "left by a killed job");
  int held = -1;
  ASSERT_FALSE(system_file_ops().create_new(dst.file(".b.jpg.vantelle-part"), held));
  ASSERT_FALSE(system_file_ops().write_data(held, "half", 4));
  FaultyOps ops;
  run_transfer(ops, TransferMode::Copy, {src.file("a.jpg")}, dst.path());
  EXPECT_EQ(read_text(dst.file(".b.jpg.vantelle-part")), "half");
  EXPECT_FALSE(fs::exists(dst.file(".c.jpg.vantelle-part")));
  EXPECT_EQ(read_text(dst.file("a.jpg")), "A");

  ASSERT_FALSE(system_file_ops().close_file(held));
  run_transfer(ops, TransferMode::Copy, {src.file("a.jpg")}, dst.path());
  EXPECT_FALSE(fs::exists(dst.file(".b.jpg.vantelle-part")));
  EXPECT_EQ(read_text(dst.file("a (1).jpg")), "A");
}

}  // namespace
}  // namespace vt
