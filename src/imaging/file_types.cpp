#include "imaging/file_types.h"

#include <algorithm>

#include "util/unicode.h"

namespace vt {

std::optional<std::string> lower_extension(std::string_view path) {
  const std::string_view name = file_name_of(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return std::nullopt;
  std::string out(ext);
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

}  // namespace vt
