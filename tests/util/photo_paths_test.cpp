// The folder of a path and a path with another file name, as the file jobs
// and the rename use them.
#include <gtest/gtest.h>

#include "util/photo_paths.h"

namespace vt {
namespace {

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
