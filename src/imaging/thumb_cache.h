#pragma once
// Grid thumbnails (long side <= 384) and their JPEG disk cache under
// <app data>/vantelle/v3/<2 hex>/<key>_<file name>.jpg.
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

#include "imaging/color_image.h"

namespace vt {

// 16 lowercase hex digits of SipHash-1-3 (zero keys) over the lossy-UTF-8,
// fully lowercased path with '\' turned into '/', followed by one 0xFF byte.
std::string thumbnail_key(const std::string& path);

// The cache file of a photo; none when there is no local app-data folder.
std::optional<std::string> thumbnail_cache_path(const std::string& path);

// Cached or regenerated thumbnail as unmultiplied RGBA, or load_image_scaled's error.
OrError<ColorImage> load_thumbnail(const std::string& path);

// What a cache file records of the photo it was made from.
struct PhotoStamp {
  uint64_t size = 0;
  timespec mtime{};
};

// The photo's stamp, taken before it is read, when its cache file is missing
// or older than it (a thumbnail made now is worth writing); none otherwise.
std::optional<PhotoStamp> thumbnail_wanted(const std::string& path);

// Writes `thumb` (RGB or RGBA, long side <= 384) as the photo's cache file,
// made from the photo as `photo` stamps it. Failures are dropped.
void store_thumbnail(const std::string& path, const std::optional<PhotoStamp>& photo, const PixelImage& thumb);

}  // namespace vt
