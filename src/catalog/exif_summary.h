#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

struct ExifSummary {
  std::optional<std::string> date;
  std::optional<int64_t> capture_ms;
  std::optional<std::string> camera;
  std::optional<std::string> lens;
  std::optional<uint32_t> iso;
  std::optional<float> f_number;
  std::optional<std::string> shutter;
  std::optional<float> focal_length;
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
};

struct ExifResult {
  std::string path;
  ExifSummary summary;
};

}  // namespace vt
