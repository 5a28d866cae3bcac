#pragma once
// Per-photo culling and description record, and the per-folder JSON sidecar document.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
};

struct ImageMeta {
  uint8_t stars = 0;
  std::optional<uint8_t> color;  // 1 red, 2 yellow, 3 green, 4 blue, 5 purple
  bool reject = false;
  bool tagged = false;
  std::optional<IptcData> iptc;
  std::optional<std::string> ai_description;
  std::optional<uint8_t> ai_rating_artistic;
  std::optional<uint8_t> ai_rating_technical;
  std::optional<uint8_t> ai_rating_overall;
  std::optional<std::string> ai_rating_comment;
};

// Fractions of the frame; (0,0,1,1) is the full frame.
struct CropRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 1.0f;
  float bottom = 1.0f;
};

}  // namespace vt
