#pragma once
// The frame a photo's pixels are stored in: its EXIF orientation and stored
// size. Crops are kept here as fractions of the frame the photo is shown in
// (the orientation applied) and written to XMP sidecars, as Camera Raw does,
// as fractions of the stored pixels (the orientation undone).
#include <cstdint>
#include <optional>
#include <string>

#include "catalog/meta.h"

namespace vt {

struct PhotoFrame {
  uint8_t orientation = 1;          // EXIF orientation, 1 to 8
  uint32_t width = 0, height = 0;   // stored pixels; 0 when not recorded
  bool operator==(const PhotoFrame&) const = default;
};

// The orientation the program shows the photo with (a JPEG's own EXIF block,
// a RAW file's first directory) and its stored size (a JPEG's frame header; a
// RAW file's largest recorded picture). Absent when the file cannot be read
// or holds neither a JPEG frame header nor a TIFF structure.
// Remembered while the file stays as it was, so saves read each photo once.
std::optional<PhotoFrame> photo_frame(const std::string& photo);

// A crop of the shown frame in the stored one, and back. Orientations
// outside 1 to 8 count as 1.
CropRect crop_to_stored(const CropRect& shown, uint8_t orientation);
CropRect crop_to_shown(const CropRect& stored, uint8_t orientation);

}  // namespace vt
