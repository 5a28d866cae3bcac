/*
 * Decides by extension alone which paths are photos and which decode as JPEG; every check goes
 * through lower_extension, so letter case and non-UTF-8 names are handled in one place.
 */
#include "imaging/file_types.h"

#include <algorithm>

#include "util/unicode.h"

namespace vt {

std::optional<std::string> lower_extension(std::string_view path) {
  const std::optional<std::string_view> ext = split_file_name(file_name_of(path)).ext;
  if (!ext || !is_valid_utf8(*ext)) return std::nullopt;
  std::string out(*ext);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool is_supported_image(std::string_view path) {
  const auto ext = lower_extension(path);
  if (!ext) return false;
  return std::find(std::begin(supported_extensions), std::end(supported_extensions), *ext) !=
         std::end(supported_extensions);
}

bool decodes_as_jpeg(std::string_view path) {
  const auto ext = lower_extension(path);
  return ext && (*ext == "jpg" || *ext == "jpeg");
}

bool scan_filter(bool regular_file, std::string_view path) { return regular_file && is_supported_image(path); }

}  // namespace vt
