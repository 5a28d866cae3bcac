// A file under an XMP sidecar's name larger than any real sidecar: never read
// whole, never backed up, replaced or removed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "catalog/xmp_reader.h"
#include "catalog/xmp_size.h"
#include "catalog/xmp_writer.h"
#include "file_state.h"
#include "temp_folder.h"

namespace vt {
namespace {

using test::TempFolder;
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
  TempFolder dir;
  test::put(dir / "a.jpg", "");
  const struct {
    uint64_t size;
    bool oversized;
  } cases[] = {{16 * kMiB, false}, {16 * kMiB + 1, true}, {500 * kMiB, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    sparse(dir / "a.xmp", c.size);
    EXPECT_EQ(is_oversized_xmp(dir / "a.xmp"), c.oversized);
    bool oversized = !c.oversized;
    const std::optional<XmpSidecar> read = read_xmp_file(dir / "a.jpg", &oversized);
    EXPECT_EQ(oversized, c.oversized);
    EXPECT_EQ(read.has_value(), !c.oversized);  // zeros are text without properties
  }
  // A missing or small sidecar is not oversized.
  fs::remove(dir / "a.xmp");
  bool oversized = true;
  EXPECT_FALSE(read_xmp_file(dir / "a.jpg", &oversized));
  EXPECT_FALSE(oversized);
  test::put(dir / "a.xmp", "<x:xmpmeta xmp:Rating=\"2\"/>");
  EXPECT_EQ(read_xmp_file(dir / "a.jpg", &oversized)->rating, 2);
  EXPECT_FALSE(oversized);
}

// Written, removed, patched with an AI description: the file stays as it was,
// with no backup and no temporary file beside it, itself or through a link.
TEST(OversizedSidecar, NeverReplacedRemovedOrBackedUp) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked);
    TempFolder dir;
    test::put(dir / "a.jpg", "");
    if (linked) {
      sparse(dir / "big.bin", 500 * kMiB);
      fs::create_symlink(dir / "big.bin", dir / "a.xmp");
    } else {
      sparse(dir / "a.xmp", 500 * kMiB);
    }
    const size_t before_count = entries_in(dir.path);
    const struct stat before = test::stat_of(dir / "a.xmp");
    const struct stat target_before = test::stat_of(dir / (linked ? "big.bin" : "a.xmp"));
    ImageMeta rated;
    rated.stars = 3;
    const std::string packet = xmp_packet_text(dir / "a.jpg", rated, {}, std::nullopt);
    for (const std::optional<std::string>& wanted : {std::optional<std::string>(packet), std::optional<std::string>()}) {
      bool left_alone = false;
      EXPECT_FALSE(put_xmp_sidecar(dir / "a.xmp", wanted, &left_alone));
      EXPECT_TRUE(left_alone);
    }
    EXPECT_FALSE(write_xmp_packet(dir / "a.jpg", rated, {}, std::nullopt));
    EXPECT_FALSE(write_ai_description(dir / "a.jpg", "Une description"));
    EXPECT_TRUE(test::same_file_state(test::stat_of(dir / "a.xmp"), before));
    EXPECT_TRUE(test::same_file_state(test::stat_of(dir / (linked ? "big.bin" : "a.xmp")), target_before));
    EXPECT_FALSE(test::exists(dir / "a.xmp.bak"));
    EXPECT_EQ(entries_in(dir.path), before_count);
  }
}

}  // namespace
}  // namespace vt
