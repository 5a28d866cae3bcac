#pragma once
// Texts of the loupe's information box and the compare captions. Pure.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "catalog/exif_summary.h"

namespace vt {

// The file name of a photo path; empty when there is none or it is not valid UTF-8.
std::string display_file_name(const std::string& path);
// "{camera} · {lens}", or the one of them that is non-empty, else empty.
std::string info_camera_line(const ExifSummary& exif);
// "ISO {}", "f/{:.1}", the shutter text and "{:.0} mm", those present, joined by " · ".
std::string info_shooting_line(const ExifSummary& exif);

// The box's three lines (file name, camera, shooting data) within a box at most
// `max_width` wide: a line wider than the room inside the 12-point margins ends
// in "…". `width` measures line i (0, 1, 2) in its own text size. The box is
// the widest shown line plus 24 (the first line always counts).
struct InfoLines {
  std::array<std::string, 3> lines;
  float box_width = 0.0f;
};
InfoLines fit_info_lines(std::array<std::string, 3> lines, float max_width,
                         const std::function<float(std::string_view, int)>& width);

}  // namespace vt
