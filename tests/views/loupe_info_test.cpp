/*
 * Checks the loupe info box's two text lines and the displayed file name. Fields present in an
 * ExifSummary are joined with " · ", and absent or empty ones are dropped. A name that isn't valid
 * UTF-8, or a path with no name, yields an empty string.
 */
#include <gtest/gtest.h>

#include "views/loupe_info.h"

namespace vt {
namespace {

TEST(LoupeInfo, Lines) {
  struct Case {
    const char* name;
    ExifSummary exif;
    const char* camera_line;
    const char* shooting_line;
  };
  ExifSummary camera_only;
  camera_only.camera = "X-T5";
  camera_only.f_number = 2.8;
  camera_only.focal_mm = 50.0;
  ExifSummary full;
  full.camera = "X-T5";
  full.lens = "XF 56mm";
  full.iso = 400;
  full.f_number = 1.2;
  full.shutter = "1/250";
  // The focal length is shown in whole millimetres, so 56.4 shows as 56 mm.
  full.focal_mm = 56.4;
  ExifSummary lens_only;
  lens_only.lens = "XF 23mm";
  lens_only.camera = "";
  const Case cases[] = {
      {"camera only", camera_only, "X-T5", "f/2.8 · 50 mm"},
      {"everything", full, "X-T5 · XF 56mm", "ISO 400 · f/1.2 · 1/250 · 56 mm"},
      {"empty camera text counts as absent", lens_only, "XF 23mm", ""},
      {"nothing", ExifSummary{}, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(info_camera_line(c.exif), c.camera_line) << c.name;
    EXPECT_EQ(info_shooting_line(c.exif), c.shooting_line) << c.name;
  }
}

TEST(LoupeInfo, FileName) {
  EXPECT_EQ(display_file_name("/photos/été/IMG_0001.CR2"), "IMG_0001.CR2");
  EXPECT_EQ(display_file_name("/photos/bad\xff\xfe.jpg"), "");
  EXPECT_EQ(display_file_name("/"), "");
}

}  // namespace
}  // namespace vt
