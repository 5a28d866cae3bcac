// Which file is a photo's sidecar: the one of the usual name, else one whose
// extension is "xmp" in other letters, and where it goes with its photo.
#include <gtest/gtest.h>

#include "sidecars/sidecar_names.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using test::TempFolder;

TEST(SidecarNames, TheUsualNameFirstThenAnotherSpelling) {
  TempFolder dir;
  for (const char* name : {"IMG_1.xmp", "IMG_2.XMP", "IMG_3.xmp", "IMG_3.XMP", "IMG_4.Xmp", "IMG_4.XMP"})
    test::put(dir / name, name);
  struct Case {
    const char* photo;
    std::optional<std::string> sidecar;
  };
  const Case cases[] = {
      {"IMG_1.CR2", "IMG_1.xmp"},
      {"IMG_2.CR2", "IMG_2.XMP"},
      {"IMG_2.JPG", "IMG_2.XMP"},  // a RAW and a JPEG of one stem share it
      {"IMG_3.CR2", "IMG_3.xmp"},  // the usual name stands before the other
      {"IMG_4.CR2", "IMG_4.XMP"},  // of two others, the first in name order
      {"IMG_5.CR2", std::nullopt},
  };
  FolderSidecarNames listed;
  const SidecarNames names = sidecar_names_in(system_file_ops(), dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const std::string photo = dir / c.photo;
    const std::optional<std::string> found = sidecar_on_disk(system_file_ops(), photo, listed);
    EXPECT_EQ(found, c.sidecar ? std::optional(dir / *c.sidecar) : std::nullopt);
    // Where the save writes it: there, or under the usual name.
    const std::string written = dir / (c.sidecar ? *c.sidecar : std::string(c.photo, 5) + ".xmp");
    EXPECT_EQ(sidecar_path_of(photo, names), written);
    EXPECT_EQ(existing_sidecar_path(photo), written);
  }
}

TEST(SidecarNames, ASidecarGoesWithItsPhotoUnderItsOwnSpelling) {
  EXPECT_EQ(sidecar_spelled_as("/b/X (1).CR2", "/a/IMG_1.XMP"), "/b/X (1).XMP");
  EXPECT_EQ(sidecar_spelled_as("/a/.kx_ren_0.tmp", "/a/IMG_1.Xmp"), "/a/.kx_ren_0.Xmp");
  EXPECT_EQ(sidecar_spelled_as("/a/IMG.0001.JPG", "/a/IMG_1.xmp"), "/a/IMG.0001.xmp");
  EXPECT_EQ(sidecar_spelled_as("/a/README", "/a/IMG_1.xmp"), "/a/README.xmp");
}

}  // namespace
}  // namespace vt
