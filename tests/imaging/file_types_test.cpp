// File types: extensions and what is supported.
#include <gtest/gtest.h>

#include "imaging/file_types.h"

namespace vt {
namespace {

TEST(FileTypes, ExtensionsAndSupport) {
  struct Case {
    const char* path;
    std::optional<std::string> ext;
    bool supported;
  };
  const Case cases[] = {
      {"/p/IMG_0001.CR2", "cr2", true},
      {"/p/img_0001.cr2", "cr2", true},
      {"/p/A.JpEg", "jpeg", true},
      {"/p/x.tar.NEF", "nef", true},
      {"/p/photo.png", "png", false},
      {"/p/photo.", "", false},
      {"/p/.cr2", std::nullopt, false},
      {"/p/photo", std::nullopt, false},
      {"/p.d/photo", std::nullopt, false},  // a dot in a folder name is not an extension
      {"/p/..", std::nullopt, false},
      {"/p/..jpg", "jpg", true},             // only a leading-dot-only name has none
      {"/p/photo.\xC3\x89X", "\xC3\x89x", false},  // non-ASCII letters are not lowered
      {"/p/photo.jp\xFF", std::nullopt, false},
      {"IMG.IIQ", "iiq", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lower_extension(c.path), c.ext) << c.path;
    EXPECT_EQ(is_supported_image(c.path), c.supported) << c.path;
  }
  for (std::string_view e : supported_extensions) EXPECT_TRUE(is_supported_image("/x/a." + std::string(e)));
}

// Both folder walks keep the same files: regular ones of a supported type.
TEST(FileTypes, ScanFilter) {
  const struct {
    bool regular;
    const char* path;
    bool kept;
  } cases[] = {
      {true, "/card/DCIM/IMG_0001.JPG", true}, {true, "/card/DCIM/IMG_0001.CR2", true},
      {true, "/card/DCIM/IMG_0001.xmp", false}, {true, "/card/DCIM/notes.txt", false},
      {false, "/card/DCIM/IMG_0001.JPG", false},  // a folder or a link of that name
  };
  for (const auto& c : cases) EXPECT_EQ(scan_filter(c.regular, c.path), c.kept) << c.path << " " << c.regular;
}

}  // namespace
}  // namespace vt
