#pragma once
// Texts of the loupe's information box and the compare captions. Pure.
#include <string>

#include "catalog/exif_summary.h"

namespace vt {

// The file name of a photo path; empty when there is none or it is not valid UTF-8.
std::string display_file_name(const std::string& path);
// "{camera} · {lens}", or the one of them that is non-empty, else empty.
std::string info_camera_line(const ExifSummary& exif);
// "ISO {}", "f/{:.1}", the shutter text and "{:.0} mm", those present, joined by " · ".
std::string info_shooting_line(const ExifSummary& exif);

}  // namespace vt
