#pragma once
// Per-photo culling and description record, and the per-folder JSON sidecar document.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vt {

struct IptcData {
  std::string creator;
  std::string copyright;
  std::string headline;
  std::string caption;
  std::vector<std::string> keywords;
  std::string city;
  std::string country;
  bool operator==(const IptcData&) const = default;
};

// Field order is also the key order of the JSON sidecar and the order of its array form.
struct ImageMeta {
  uint8_t stars = 0;
  std::optional<uint8_t> color;  // 1 red, 2 yellow, 3 green, 4 blue, 5 purple; other values kept as they are
  bool reject = false;
  bool tagged = false;
  std::optional<IptcData> iptc;
  std::optional<std::string> ai_description;
  std::optional<uint8_t> ai_rating_artistic;
  std::optional<uint8_t> ai_rating_technical;
  std::optional<uint8_t> ai_rating_overall;
  std::optional<std::string> ai_rating_comment;
  bool operator==(const ImageMeta&) const = default;
};

// Whether any of the seven fields holds something (an empty keyword counts).
bool has_any_field(const IptcData& iptc);

// The record of `path` in `metas`, or the default record when it has none:
// a reference, as a frame reads it (a record may hold hundreds of thousands
// of keywords, which a copy per frame would pay for).
const ImageMeta& record_of(const std::unordered_map<std::string, ImageMeta>& metas, const std::string& path);

// Whether a record holds anything the sidecars keep. The artistic and
// technical scores and the rating comment alone do not count.
bool has_content(const ImageMeta& meta);

// XMP sidecars a save set out to change and has not confirmed written, by
// file name: what stood under that name then, as `xmp_content_hash` of this
// program's packet, or absent when there was no file (xmp_pending.h).
using XmpPending = std::map<std::string, std::optional<std::string>>;

// The ".vantelle.json" document: entry name (path relative to the folder) to
// record, and the members "xmp_pending" and "xmp_written" that other readers
// skip ("xmp_written": by XMP sidecar file name, the `xmp_content_hash` of what
// this program last wrote there).
struct SidecarFile {
  std::map<std::string, ImageMeta> entries;
  XmpPending xmp_pending;
  XmpPending xmp_written;
};

// Fractions of the frame; (0,0,1,1) is the full frame.
struct CropRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 1.0f;
  float bottom = 1.0f;
  bool operator==(const CropRect&) const = default;
};

// Left and top at most 0.001, right and bottom at least 0.999 (single precision);
// such a rectangle means "no crop". A component that is not a number makes it a crop.
bool is_full_frame(const CropRect& crop);

}  // namespace vt
