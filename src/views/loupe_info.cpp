/*
 * Builds the text lines of the loupe's information box and fits them to the available width. The
 * camera and shooting lines join whichever EXIF fields are present with a middle dot.
 * fit_info_lines shortens each line with fit_caption and sizes the box from the widest line that
 * remains.
 */
#include "views/loupe_info.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "util/unicode.h"
#include "views/grid_layout.h"
#include "util/number_forms.h"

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
  // A name that is not valid UTF-8 gives an empty string, so the box's first line is blank.
  return is_valid_utf8(name) ? name : std::string();
}

std::string info_camera_line(const ExifSummary& exif) {
  const std::string camera = exif.camera.value_or(""), lens = exif.lens.value_or("");
  if (!camera.empty() && !lens.empty()) return camera + kSep + lens;
  return camera.empty() ? lens : camera;
}

std::string info_shooting_line(const ExifSummary& exif) {
  std::string out;
  if (exif.iso) join(out, "ISO " + std::to_string(*exif.iso));
  if (exif.f_number) join(out, "f/" + fixed_text(*exif.f_number, 1));
  if (exif.shutter) join(out, *exif.shutter);
  if (exif.focal_mm) join(out, fixed_text(*exif.focal_mm, 0) + " mm");
  return out;
}

InfoLines fit_info_lines(std::array<std::string, 3> lines, float max_width,
                         const std::function<float(std::string_view, int)>& width) {
  constexpr float kPadding = 24.0f;
  InfoLines out;
  for (int i = 0; i < 3; ++i) {
    auto measure = [&](std::string_view t) { return width(t, i); };
    std::string& line = out.lines[size_t(i)];
    line = fit_caption(lines[size_t(i)], max_width - kPadding, measure);
    // The first line always widens the box, even when empty, so the box is at least 24 wide; empty
    // camera or shooting lines add nothing.
    if (i == 0 || !line.empty()) out.box_width = std::max(out.box_width, measure(line) + kPadding);
  }
  return out;
}

}  // namespace vt
