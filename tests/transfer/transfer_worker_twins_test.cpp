// Twins (IMG.CR2 and IMG.JPG) share one sidecar, IMG.xmp: carried together or
// apart, each lands beside that sidecar's bytes, never beside another photo's
// sidecar, and a move leaves the sidecar in its source while a twin stays there.
#include <filesystem>
#include <map>

#include "transfer/transfer_worker.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

using Files = std::map<std::string, std::string>;

// Only regular files count; symlinks are skipped because is_regular_file follows them. Each name
// maps to its contents, so a comparison checks both where bytes land and which bytes they are.
Files files_in(const std::string& dir) {
  Files out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink()) out[e.path().filename().string()] = read_text(e.path().string());
  return out;
}

// Every photo goes without a record, with sidecars carried at full size. The test drops its sender
// after the worker returns so drain can finish.
std::vector<JobProgress> run(FileOps& ops, TransferMode mode, const std::vector<std::string>& photos,
                             const std::string& dest) {
  auto [tx, rx] = channel<JobProgress>();
  std::vector<PhotoEntry> items;
  for (const std::string& p : photos) items.push_back(PhotoEntry{p, {}});
  transfer_worker(ops, TransferJob{tx, items, dest, std::make_shared<std::atomic<bool>>(false), 0, 85, true, mode});
  tx = Sender<JobProgress>();
  return test::drain(rx);
}

// The two sidecar bodies differ so the checks can tell our sidecar from another shot's wherever it
// ends up.
const std::string kOurs = "<x:xmpmeta>crop and develop of IMG</x:xmpmeta>";
const std::string kTheirs = "<x:xmpmeta>another shot's decisions</x:xmpmeta>";

TEST(CarriedTwins, EachTwinLandsBesideItsOwnSidecarBytesNeverBesideAnotherPhotos) {
  struct Case {
    const char* name;
    TransferMode mode;
    std::vector<std::string> carried;  // of the source's IMG.CR2, IMG.JPG
    Files source;                      // besides IMG.CR2 and IMG.JPG
    Files there;                       // the destination before
    Files source_after, dest_after;
  };
  // By default the source holds our sidecar under the stem's name, in small letters.
  const Files ours{{"IMG.xmp", kOurs}};
  const Case cases[] = {
      {"a move beside another shot's NEF and sidecar", TransferMode::Move, {"IMG.CR2", "IMG.JPG"}, ours,
       {{"IMG.NEF", "nef"}, {"IMG.xmp", kTheirs}},
       {},
       {{"IMG.NEF", "nef"}, {"IMG.xmp", kTheirs}, {"IMG (1).CR2", "cr2"}, {"IMG (1).JPG", "jpg"},
        {"IMG (1).xmp", kOurs}}},
      {"a copy beside another shot's NEF and sidecar", TransferMode::Copy, {"IMG.CR2", "IMG.JPG"}, ours,
       {{"IMG.NEF", "nef"}, {"IMG.xmp", kTheirs}},
       {{"IMG.CR2", "cr2"}, {"IMG.JPG", "jpg"}, {"IMG.xmp", kOurs}},
       {{"IMG.NEF", "nef"}, {"IMG.xmp", kTheirs}, {"IMG (1).CR2", "cr2"}, {"IMG (1).JPG", "jpg"},
        {"IMG (1).xmp", kOurs}}},
      {"a move of the RAW alone: the JPEG keeps the sidecar", TransferMode::Move, {"IMG.CR2"}, ours, {},
       {{"IMG.JPG", "jpg"}, {"IMG.xmp", kOurs}},
       {{"IMG.CR2", "cr2"}, {"IMG.xmp", kOurs}}},
      {"a move of the RAW alone, its sidecar in capitals", TransferMode::Move, {"IMG.CR2"}, {{"IMG.XMP", kOurs}}, {},
       {{"IMG.JPG", "jpg"}, {"IMG.XMP", kOurs}},
       {{"IMG.CR2", "cr2"}, {"IMG.XMP", kOurs}}},
      {"a move of both into an empty folder", TransferMode::Move, {"IMG.CR2", "IMG.JPG"}, ours, {},
       {},
       {{"IMG.CR2", "cr2"}, {"IMG.JPG", "jpg"}, {"IMG.xmp", kOurs}}},
      {"a copy beside another shot's RAW that has no sidecar", TransferMode::Copy, {"IMG.CR2", "IMG.JPG"}, ours,
       {{"IMG.CR2", "other shot"}},
       {{"IMG.CR2", "cr2"}, {"IMG.JPG", "jpg"}, {"IMG.xmp", kOurs}},
       {{"IMG.CR2", "other shot"}, {"IMG (1).CR2", "cr2"}, {"IMG (1).JPG", "jpg"}, {"IMG (1).xmp", kOurs}}},
      {"a move beside another shot's RAW that has no sidecar", TransferMode::Move, {"IMG.CR2", "IMG.JPG"}, ours,
       {{"IMG.CR2", "other shot"}},
       {},
       {{"IMG.CR2", "other shot"}, {"IMG (1).CR2", "cr2"}, {"IMG (1).JPG", "jpg"}, {"IMG (1).xmp", kOurs}}},
      {"a copy of the JPEG beside a RAW whose sidecar holds the same bytes", TransferMode::Copy, {"IMG.JPG"}, ours,
       {{"IMG.NEF", "nef"}, {"IMG.xmp", kOurs}},
       {{"IMG.CR2", "cr2"}, {"IMG.JPG", "jpg"}, {"IMG.xmp", kOurs}},
       {{"IMG.NEF", "nef"}, {"IMG.xmp", kOurs}, {"IMG.JPG", "jpg"}}},
  };
  // Each case starts from fresh folders whose source always holds IMG.CR2 ("cr2") and IMG.JPG
  // ("jpg").
  for (const Case& c : cases) {
    TempDir src, dst;
    write_text(src.file("IMG.CR2"), "cr2");
    write_text(src.file("IMG.JPG"), "jpg");
    for (const auto& [name, bytes] : c.source) write_text(src.file(name), bytes);
    for (const auto& [name, bytes] : c.there) write_text(dst.file(name), bytes);
    std::vector<std::string> photos;
    for (const std::string& n : c.carried) photos.push_back(src.file(n));
    FaultyOps ops;
    const std::vector<JobProgress> msgs = run(ops, c.mode, photos, dst.path());
    // One message per carried photo, then the closing one.
    ASSERT_EQ(msgs.size(), photos.size() + 1) << c.name;
    for (size_t i = 0; i < photos.size(); ++i) EXPECT_FALSE(msgs[i].error) << c.name << ": " << *msgs[i].error;
    // Both folders are compared whole, so a stray or missing file in either one fails the case.
    EXPECT_EQ(files_in(src.path()), c.source_after) << c.name;
    EXPECT_EQ(files_in(dst.path()), c.dest_after) << c.name;
  }
}

// Photos of one stem from two folders: the first one placed holds the stem,
// so the second one's sidecar takes a free name with it.
TEST(CarriedTwins, APhotoTheJobPutThereHoldsItsStem) {
  // a's JPEG, which has no sidecar, is placed first as IMG.JPG and so holds the stem IMG. b's CR2
  // and its sidecar must therefore move together to "IMG (1)".
  TempDir a, b, dst;
  write_text(a.file("IMG.JPG"), "jpg without sidecar");
  write_text(b.file("IMG.CR2"), "cr2");
  write_text(b.file("IMG.xmp"), kOurs);
  FaultyOps ops;
  const std::vector<JobProgress> msgs = run(ops, TransferMode::Copy, {a.file("IMG.JPG"), b.file("IMG.CR2")}, dst.path());
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(files_in(dst.path()),
            (Files{{"IMG.JPG", "jpg without sidecar"}, {"IMG (1).CR2", "cr2"}, {"IMG (1).xmp", kOurs}}));
}

// "IMG (1).JPG" -> "IMG (1)".
std::string stem_of(const std::string& name) { return name.substr(0, name.rfind('.')); }

// A move of twins beside another shot's NEF and sidecar, killed at each step
// in turn: every sidecar of ours stands beside a whole twin, each twin stands
// whole beside our sidecar somewhere, and none beside the other shot's.
TEST(CarriedTwins, AMoveOfTwinsKilledAtAnyStepKeepsEachTwinBesideItsSidecar) {
  // k is how many file calls the hook lets through before it throws Killed, and it grows by one
  // per round. The loop ends at the first round that runs to the end unkilled. steps records that
  // count, which must be at least 6.
  size_t steps = 0;
  for (size_t k = 0;; ++k) {
    TempDir src, dst;
    write_text(src.file("IMG.CR2"), "cr2");
    write_text(src.file("IMG.JPG"), "jpg");
    write_text(src.file("IMG.xmp"), kOurs);
    write_text(dst.file("IMG.NEF"), "nef");
    write_text(dst.file("IMG.xmp"), kTheirs);
    FaultyOps ops;
    size_t calls = 0;
    bool killed = false;
    ops.fault = [&](const std::string&, const std::string&) -> OsStatus {
      if (calls++ >= k) {
        killed = true;
        throw test::Killed{};
      }
      return std::nullopt;
    };
    try {
      run(ops, TransferMode::Move, {src.file("IMG.CR2"), src.file("IMG.JPG")}, dst.path());
    } catch (const test::Killed&) {
    }
    ops.die();
    const std::string at = "killed at step " + std::to_string(k);
    // At every kill point the other shot's sidecar keeps its bytes. No twin may sit under the bare
    // stem in the destination, where the NEF holds IMG.
    EXPECT_EQ(read_text(dst.file("IMG.xmp")), kTheirs) << at;
    EXPECT_FALSE(fs::exists(dst.file("IMG.CR2")) || fs::exists(dst.file("IMG.JPG"))) << at;
    // Maps each twin's body ("cr2", "jpg") to whether it was found whole beside our sidecar in
    // either folder.
    std::map<std::string, bool> beside_ours{{"cr2", false}, {"jpg", false}};
    for (const std::string& dir : {src.path(), dst.path()}) {
      const Files files = files_in(dir);
      for (const auto& [name, bytes] : files) {
        // Each of our sidecars must share its stem with a whole twin in the same folder. For
        // example, "IMG (1).xmp" has the stem "IMG (1)", which matches "IMG (1).CR2" holding
        // "cr2".
        if (name.ends_with(".xmp") && bytes == kOurs) {
          bool whole_twin = false;
          for (const auto& [other, body] : files) {
            if (other == name || stem_of(other) != stem_of(name) || !beside_ours.count(body)) continue;
            whole_twin = true;
            beside_ours[body] = true;
          }
          EXPECT_TRUE(whole_twin) << at << ": " << dir << "/" << name << " stands without a twin";
        }
      }
    }
    // Each twin must stand beside our sidecar somewhere, whether still in the source or already in
    // the destination.
    for (const auto& [twin, found] : beside_ours) EXPECT_TRUE(found) << at << ": " << twin << " without its sidecar";
    if (!killed) {
      steps = k;
      break;
    }
  }
  EXPECT_GE(steps, 6u);
}

}  // namespace
}  // namespace vt
