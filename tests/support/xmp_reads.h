#pragma once
// Reads of an XMP sidecar that the program makes only as parts of larger
// steps, for tests that look at them one by one.
#include <optional>
#include <string>
#include <string_view>

#include "sidecars/xmp_reader.h"

namespace vt::test {

// The sidecar of `photo_path` read and merged with the photo's JSON record
// (null: none), as a folder's open does it for each photo.
inline PhotoSidecarRead read_photo_sidecar(const std::string& photo_path, const ImageMeta* json_record) {
  const std::optional<XmpSidecar> x = read_xmp_file(photo_path);
  return x ? merge_photo_sidecar(*x, json_record) : PhotoSidecarRead{};
}

}  // namespace vt::test
