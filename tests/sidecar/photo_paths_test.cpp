// The folder of a path and a path with another file name, as the file jobs
// and the rename use them.
#include <gtest/gtest.h>

#include "catalog/photo_paths.h"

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

}  // namespace
}  // namespace vt
