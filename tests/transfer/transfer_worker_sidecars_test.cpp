// A carried XMP sidecar never replaces another photo's: where the
// destination holds a sidecar of the photo's stem, in any letter case, with
// other bytes, the photo and its sidecar take a free name together.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "transfer/transfer_worker.h"
#include "support/transfer_fixture.h"
#include "support/unprivileged.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

// Every regular file of `dir` by name, with its bytes.
std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink()) out[e.path().filename().string()] = read_text(e.path().string());
  return out;
}

std::vector<JobProgress> run(TransferMode mode, const std::vector<std::string>& photos, const std::string& dest) {
  auto [tx, rx] = channel<JobProgress>();
  std::vector<PhotoEntry> items;
  for (const std::string& p : photos) items.push_back(PhotoEntry{p, {}});
  FaultyOps ops;
  transfer_worker(ops, TransferJob{tx, items, dest, std::make_shared<std::atomic<bool>>(false), 0, 85, true, mode});
  tx = Sender<JobProgress>();
  return test::drain(rx);
}

TEST(CarriedSidecars, APhotoWhoseSidecarNameHoldsAnotherSidecarTakesAFreeNameWithIt) {
  struct Case {
    const char* name;
    std::string photo, sidecar;                         // the carried photo and sidecar names
    std::map<std::string, std::string> there;          // what the destination holds before
    std::map<std::string, std::string> after;          // what it holds after, besides `there`
    std::vector<std::string> gone;                      // names of `there` no longer there
  };
  const std::string other = "<x:xmpmeta>another program's IMG_1.jpg</x:xmpmeta>\n";
  const Case cases[] = {
      {"a RAW beside another shot's JPEG and sidecar", "IMG_1.NEF", "IMG_1.xmp",
       {{"IMG_1.jpg", "jpeg"}, {"IMG_1.xmp", other}},
       {{"IMG_1 (1).NEF", "raw"}, {"IMG_1 (1).xmp", "carried"}}, {}},
      {"a sidecar in capitals beside one in small letters", "IMG_2.jpg", "IMG_2.XMP",
       {{"IMG_2.xmp", other}},
       {{"IMG_2 (1).jpg", "raw"}, {"IMG_2 (1).XMP", "carried"}}, {}},
      {"an older copy of the sidecar", "IMG_3.jpg", "IMG_3.xmp",
       {{"IMG_3.xmp", "older"}},
       {{"IMG_3 (1).jpg", "raw"}, {"IMG_3 (1).xmp", "carried"}}, {}},
      {"the same sidecar in other letters: one sidecar", "IMG_4.jpg", "IMG_4.xmp",
       {{"IMG_4.XMP", "carried"}},
       {{"IMG_4.jpg", "raw"}}, {}},
      {"a free name", "IMG_5.jpg", "IMG_5.xmp", {}, {{"IMG_5.jpg", "raw"}, {"IMG_5.xmp", "carried"}}, {}},
  };
  for (const Case& c : cases) {
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
      const std::string at = std::string(c.name) + (mode == TransferMode::Move ? ", move" : ", copy");
      TempDir src, dst;
      write_text(src.file(c.photo), "raw");
      write_text(src.file(c.sidecar), "carried");
      for (const auto& [name, bytes] : c.there) write_text(dst.file(name), bytes);
      const std::vector<JobProgress> msgs = run(mode, {src.file(c.photo)}, dst.path());
      ASSERT_EQ(msgs.size(), 2u) << at;
      EXPECT_FALSE(msgs[0].error) << at << ": " << msgs[0].error.value_or("");
      std::map<std::string, std::string> expected = c.there;
      for (const auto& [name, bytes] : c.after) expected[name] = bytes;
      EXPECT_EQ(files_in(dst.path()), expected) << at;
      EXPECT_EQ(files_in(src.path()).size(), mode == TransferMode::Move ? 0u : 2u) << at;
    }
  }
}

// A folder (or anything not a file) under the sidecar's name fails the photo
// with a French message; a move leaves the photo and its sidecar in place.
TEST(CarriedSidecars, ASidecarNameHeldByAFolderFailsThePhotoWhichStaysInPlace) {
  for (const bool link : {false, true}) {
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
      const std::string at = std::string(link ? "a link" : "a folder") + (mode == TransferMode::Move ? ", move" : ", copy");
      TempDir src, dst;
      write_text(src.file("IMG_1.jpg"), "raw");
      write_text(src.file("IMG_1.XMP"), "carried");
      if (link)
        fs::create_symlink(src.file("IMG_1.XMP"), dst.file("IMG_1.xmp"));
      else
        fs::create_directory(dst.file("IMG_1.xmp"));
      const std::vector<JobProgress> msgs = run(mode, {src.file("IMG_1.jpg")}, dst.path());
      ASSERT_EQ(msgs.size(), 2u) << at;
      ASSERT_TRUE(msgs[0].error) << at;
      EXPECT_NE(msgs[0].error->find("IMG_1.xmp est pris par autre chose qu'un fichier"), std::string::npos)
          << at << ": " << *msgs[0].error;
      EXPECT_FALSE(msgs[0].path) << at;
      EXPECT_EQ(files_in(src.path()), (std::map<std::string, std::string>{{"IMG_1.jpg", "raw"}, {"IMG_1.XMP", "carried"}}))
          << at;
      EXPECT_TRUE(files_in(dst.path()).empty()) << at;
    }
  }
}

// A file under a sidecar's name larger than any sidecar is not a sidecar: it
// is neither carried nor replaced, whatever the mode.
TEST(CarriedSidecars, AFileTooLargeToBeASidecarStaysWhereItIs) {
  const uint64_t big = (uint64_t{1} << 20) * 500;
  for (const bool move : {false, true}) {
    for (const bool big_source : {true, false}) {
      const std::string at = std::string(move ? "move" : "copy") + (big_source ? ", large source" : ", large destination");
      TempDir src, dst;
      write_text(src.file("a.jpg"), "photo");
      const std::string large = big_source ? src.file("a.xmp") : dst.file("a.xmp");
      write_text(big_source ? dst.file("other.txt") : src.file("a.xmp"), "sidecar");
      write_text(large, "");
      ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(big)), 0);  // sparse
      run(move ? TransferMode::Move : TransferMode::Copy, {src.file("a.jpg")}, dst.path());
      EXPECT_EQ(fs::file_size(large), big) << at;
      if (big_source) {
        EXPECT_FALSE(fs::exists(dst.file("a.xmp"))) << at;
        EXPECT_EQ(read_text(dst.file("a.jpg")), "photo") << at;
      } else {
        EXPECT_EQ(read_text(dst.file("a (1).jpg")), "photo") << at;  // its sidecar's name is taken
        EXPECT_EQ(read_text(dst.file("a (1).xmp")), "sidecar") << at;
      }
    }
  }
}

// A sidecar that stands there, within the cap, but cannot be read (no read
// permission, a read error) fails its photo: the photo never goes without
// it, and a move leaves both in place.
TEST(CarriedSidecars, AnUnreadableSidecarFailsThePhotoWhichStaysWithIt) {
  for (const bool denied : {true, false}) {
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
      const std::string at = std::string(denied ? "no permission" : "a read error") +
                             (mode == TransferMode::Move ? ", move" : ", copy");
      TempDir src, dst;
      write_text(src.file("IMG_1.jpg"), "raw");
      if (denied) {
        write_text(src.file("IMG_1.xmp"), "develop settings");
        ::chmod(src.file("IMG_1.xmp").c_str(), 0);
      } else {
        fs::create_symlink("/proc/self/mem", src.file("IMG_1.xmp"));  // a regular file whose first read fails
      }
      const auto job = [&] {
        const std::vector<JobProgress> msgs = run(mode, {src.file("IMG_1.jpg")}, dst.path());
        std::string out = msgs.size() == 2 && !msgs[0].path ? msgs[0].error.value_or("no error") : "not failed";
        for (const std::string& dir : {src.path(), dst.path()}) {
          std::set<std::string> names;
          for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
          out += " |";
          for (const std::string& n : names) out += " " + n;
        }
        return out;
      };
      // Root reads every file: a job that must be refused runs in a child as
      // an unprivileged user. The link's read fails for anyone (EIO).
      ::chmod(src.path().c_str(), 0777);
      ::chmod(dst.path().c_str(), 0777);
      const std::optional<std::string> got = denied ? test::run_unprivileged(job) : std::optional(job());
      ASSERT_TRUE(got) << at << ": the job's child failed";
      EXPECT_EQ(*got, "IMG_1.jpg : le sidecar IMG_1.xmp ne peut pas être lu | IMG_1.jpg IMG_1.xmp |") << at;
      EXPECT_EQ(read_text(src.file("IMG_1.jpg")), "raw") << at;
    }
  }
}

}  // namespace
}  // namespace vt
