#pragma once
// Reads of an XMP sidecar that the program makes only as parts of larger
// steps, for tests that look at them one by one.
#include <optional>
#include <string>
#include <string_view>

#include "sidecars/xmp_reader.h"

namespace vt::test {

// A simple property as the pattern reader finds it (the attribute form when
// present, else the element form; undecoded), seen through the one property
// it keeps as the text has it, `xmp:Label`: `name` is renamed to that in `text`.
inline std::optional<std::string> read_xmp_property(std::string_view text, std::string_view name) {
  constexpr std::string_view kLabel = "xmp:Label";
  std::string renamed(text);
  for (size_t at = renamed.find(name); !name.empty() && at != std::string::npos;
       at = renamed.find(name, at + kLabel.size()))
    renamed.replace(at, name.size(), kLabel);
  return parse_xmp_patterns(renamed).label;
}

// The sidecar of `photo_path` read and merged with the photo's JSON record
// (null: none), as a folder's open does it for each photo.
inline PhotoSidecarRead read_photo_sidecar(const std::string& photo_path, const ImageMeta* json_record) {
  const std::optional<XmpSidecar> x = read_xmp_file(photo_path);
  return x ? merge_photo_sidecar(*x, json_record) : PhotoSidecarRead{};
}

}  // namespace vt::test
