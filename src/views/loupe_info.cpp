#include "views/loupe_info.h"

#include <cstdio>
#include <filesystem>

#include "util/unicode.h"

namespace vt {

namespace {
constexpr const char* kSep = " · ";

void join(std::string& out, const std::string& part) {
  if (!out.empty()) out += kSep;
  out += part;
}
}  // namespace

std::string display_file_name(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  return is_valid_utf8(name) ? name : std::string();
}

std::string info_camera_line(const ExifSummary& exif) {
  const std::string camera = exif.camera.value_or(""), lens = exif.lens.value_or("");
  if (!camera.empty() && !lens.empty()) return camera + kSep + lens;
  return camera.empty() ? lens : camera;
}

std::string info_shooting_line(const ExifSummary& exif) {
  std::string out;
  char buf[64];
  if (exif.iso) join(out, "ISO " + std::to_string(*exif.iso));
  if (exif.f_number) {
    std::snprintf(buf, sizeof buf, "f/%.1f", *exif.f_number);
    join(out, buf);
  }
  if (exif.shutter) join(out, *exif.shutter);
  if (exif.focal_mm) {
    std::snprintf(buf, sizeof buf, "%.0f mm", *exif.focal_mm);
    join(out, buf);
  }
  return out;
}

}  // namespace vt
