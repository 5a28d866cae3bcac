#pragma once
// The few EXIF facts the views, the search, the bursts and the naming templates need.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vt {

// Every field is absent when the photo does not provide it; the empty summary has none.
struct ExifSummary {
  std::optional<std::string> date;      // "YYYY-MM-DD HH:MM:SS", or the tag text when shorter
  std::optional<int64_t> capture_ms;    // wall-clock time taken as UTC, ms since 1970
  std::optional<std::string> camera;
  std::optional<std::string> lens;
  std::optional<uint32_t> iso;
  std::optional<double> f_number;
  std::optional<std::string> shutter;   // "1/250", "2.5s"
  std::optional<double> focal_mm;
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;

  bool operator==(const ExifSummary&) const = default;
};

// Summaries by photo path.
using ExifMap = std::unordered_map<std::string, ExifSummary>;

// The message on the EXIF channel: one photo's summary, already in the node
// that a map of summaries takes it in with. The sender's thread allocates it,
// so that taking a folder's thousands in allocates nothing on the GUI thread.
struct ExifResult {
  ExifMap::node_type node;

  ExifResult() = default;
  ExifResult(std::string path, ExifSummary exif);
  const std::string& path() const { return node.key(); }
  const ExifSummary& exif() const { return node.mapped(); }
};

// Reads the summary from the first 1 MiB of a photo file. Never fails: an
// unreadable file or one without EXIF data gives the empty summary.
ExifSummary read_exif_summary(const std::string& path);

// Sets the EXIF library up (silenced warnings, CR3 support); called by the first
// read, and best called once early on the main thread.
void init_exif_reader();

// Digits of a sub-second text as milliseconds: "5" → 500, "0123" → 12.
std::optional<int> subsec_millis(std::string_view text);

}  // namespace vt
