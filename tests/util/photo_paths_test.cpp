// The folder of a path and a path with another file name, as the file jobs
// and the rename use them.
#include <gtest/gtest.h>

#include "util/photo_paths.h"

namespace vt {
namespace {

// The one split of a file name, and the sidecar name that follows from it:
// the extension starts after the last dot, unless that dot is the name's
// first character or the name is "..". A dot in a folder's name is no
// extension.
TEST(PhotoPaths, StemAndExtension) {
  struct Case {
    const char* name;
    const char* stem;
    std::optional<std::string> ext;
    const char* sidecar;  // of the photo "/p.d/<name>"
  };
  const Case cases[] = {
      {"IMG_0001.JPG", "IMG_0001", "JPG", "/p.d/IMG_0001.xmp"},
      {"IMG.0001.JPG", "IMG.0001", "JPG", "/p.d/IMG.0001.xmp"},
      {"a..b", "a.", "b", "/p.d/a..xmp"},
      {"name.", "name", "", "/p.d/name.xmp"},  // a trailing dot: an empty extension
      {"a.b.", "a.b", "", "/p.d/a.b.xmp"},
      {".hidden", ".hidden", std::nullopt, "/p.d/.hidden.xmp"},
      {".hidden.xmp", ".hidden", "xmp", "/p.d/.hidden.xmp"},
      {"..jpg", ".", "jpg", "/p.d/..xmp"},
      {"README", "README", std::nullopt, "/p.d/README.xmp"},
      {"été.CR2", "été", "CR2", "/p.d/été.xmp"},
      {"写真.jpeg", "写真", "jpeg", "/p.d/写真.xmp"},
      {"\xff\xfe.JPG", "\xff\xfe", "JPG", "/p.d/\xff\xfe.xmp"},  // bytes, text or not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NameParts parts = split_file_name(c.name);
    EXPECT_EQ(parts.stem, c.stem);
    EXPECT_EQ(parts.ext, c.ext);
    EXPECT_EQ(xmp_sidecar_path(std::string("/p.d/") + c.name), c.sidecar);
  }
  // Names that are no file's: all stem.
  for (const char* name : {"..", ".", ""}) {
    EXPECT_EQ(split_file_name(name).stem, name);
    EXPECT_EQ(split_file_name(name).ext, std::nullopt) << name;
  }
  EXPECT_EQ(with_extension("/p/IMG_1.CR2", "xmp.tmp"), "/p/IMG_1.xmp.tmp");
}

TEST(PhotoPaths, FolderAndOtherFileName) {
  struct Case {
    const char* path;
    std::optional<std::string> folder;
    const char* renamed;  // with the file name "x.jpg"
  };
  const Case cases[] = {
      {"/shoot/day 1/IMG_1.CR2", "/shoot/day 1", "/shoot/day 1/x.jpg"},
      {"/IMG_1.CR2", "/", "/x.jpg"},
      {"IMG_1.CR2", std::nullopt, "x.jpg"},
      {"/shoot/", "/shoot", "/shoot/x.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder_of(c.path), c.folder) << c.path;
    EXPECT_EQ(with_file_name(c.path, "x.jpg"), c.renamed) << c.path;
  }
}

// Twins share one XMP sidecar and so one shot: the same folder and stem, any
// extension; a stem in other letters or another folder is another shot.
TEST(PhotoPaths, ShotsOfTwins) {
  const std::vector<std::string> paths = {"/a/IMG_1.CR2", "/a/IMG_1.JPG", "/a/img_1.jpg", "/b/IMG_1.JPG",
                                          "/a/IMG_2.NEF", "/a/IMG_1.jpeg"};
  EXPECT_EQ(shot_numbers(paths), (std::vector<size_t>{0, 0, 1, 2, 3, 0}));
  EXPECT_TRUE(shot_numbers({}).empty());
}

// Keys joined as photo keys are: the folder's trailing separators trimmed,
// "." and empty components of the name dropped, an absolute name kept whole.
TEST(PhotoPaths, JoinedNames) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"/shoot", "IMG_1.CR2", "/shoot/IMG_1.CR2"},
      {"/shoot//", "IMG_1.CR2", "/shoot/IMG_1.CR2"},
      {"/", "IMG_1.CR2", "/IMG_1.CR2"},
      {"", "IMG_1.CR2", "IMG_1.CR2"},
      {"/shoot", ".IMG_1.CR2.vantelle-part", "/shoot/.IMG_1.CR2.vantelle-part"},
      {"/shoot", "..", "/shoot/.."},
      {"/shoot", "day 1//./IMG_1.CR2", "/shoot/day 1/IMG_1.CR2"},
      {"/shoot", "/card/IMG_1.CR2", "/card/IMG_1.CR2"},
      {"", "./IMG_1.CR2", "./IMG_1.CR2"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

}  // namespace
}  // namespace vt
