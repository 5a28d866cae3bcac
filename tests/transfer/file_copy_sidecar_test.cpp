// A photo carried with its sidecar, each file operation failing or killing
// the run in turn: the sidecar never stands without a whole copy of its
// photo beside it, and a failure keeps both at the source.

#include <filesystem>

#include "transfer/file_copy.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

// In each folder, every file ending in ".xmp" stands beside a whole photo of
// its stem; true when one holding `sidecar` does somewhere.
bool sidecars_beside_photos(const std::vector<std::string>& folders, const std::string& photo,
                            const std::string& sidecar, const std::string& at) {
  bool found = false;
  for (const std::string& dir : folders) {
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || !name.ends_with(".XMP")) continue;
      const std::string beside = dir + "/" + name.substr(0, name.size() - 4) + ".jpg";
      const bool whole = fs::exists(beside) && read_text(beside) == photo;
      EXPECT_TRUE(whole) << at << ": " << e.path() << " stands without its photo";
      found |= whole && read_text(e.path().string()) == sidecar;
    }
  }
  return found;
}

TEST(MoveOrder, AKillOrAFailureAtAnyStepLeavesTheSidecarBesideAWholeCopyOfItsPhoto) {
  const std::string photo(60000, 'p'), sidecar = "<x:xmpmeta>develop settings</x:xmpmeta>";
  for (const bool across : {false, true}) {
    for (const bool move : {true, false}) {
      for (const bool kill : {true, false}) {
        const std::optional<std::string> other = test::other_file_system();
        if (across && !other) continue;
        size_t steps = 0;
        for (size_t k = 0;; ++k) {
          TempDir src_dir(across ? *other : fs::temp_directory_path().string()), dst;
          const std::string src = src_dir.path();
          const std::string source = src + "/IMG_1.jpg", source_xmp = src + "/IMG_1.XMP";
          write_text(source, photo);
          write_text(source_xmp, sidecar);
          write_text(dst.file("IMG_1.xmp"), "another photo's");  // the photo takes IMG_1 (1)
          const std::string at = std::string(move ? "move" : "copy") + (across ? " across" : "") +
                                 (kill ? ", killed" : ", failed") + " at step " + std::to_string(k);
          FaultyOps ops;
          size_t calls = 0;
          bool hit = false;
          ops.fault = [&](const std::string&, const std::string&) -> OsStatus {
            if (calls++ != k) return std::nullopt;
            hit = true;
            if (kill) throw test::Killed{};
            return os_error(EIO);
          };
          std::optional<PathOrError> r;
          try {
            r = copy_or_move(ops, source, dst.path(), "IMG_1.jpg", move, {}, sidecar_to_carry(source_xmp).sidecar);
          } catch (const test::Killed&) {
          }
          ops.die();
          EXPECT_EQ(read_text(dst.file("IMG_1.xmp")), "another photo's") << at;
          // The sidecars the check looks at: those of the carried photo.
          fs::rename(dst.file("IMG_1.xmp"), dst.file("other.txt"));
          EXPECT_TRUE(sidecars_beside_photos({src, dst.path()}, photo, sidecar, at)) << at << ": the sidecar is lost";
          if (r && *r) {
            EXPECT_EQ(*r->path, dst.file("IMG_1 (1).jpg")) << at;
            EXPECT_EQ(read_text(dst.file("IMG_1 (1).jpg")), photo) << at;
            EXPECT_EQ(read_text(dst.file("IMG_1 (1).XMP")), sidecar) << at;
            EXPECT_EQ(fs::exists(source) || fs::exists(source_xmp), !move) << at;
          } else if (r) {
            EXPECT_EQ(read_text(source), photo) << at;
            // Only a failed removal of the photo's source leaves its sidecar moved.
            if (!fs::exists(source_xmp)) EXPECT_EQ(read_text(dst.file("IMG_1 (1).jpg")), photo) << at;
          }
          if (!hit) {
            ASSERT_TRUE(r && *r) << at;
            steps = k;
            break;
          }
        }
        EXPECT_GE(steps, 3u);
      }
    }
  }
}

}  // namespace
}  // namespace vt
