#pragma once
// The ten rows of the MÉTADONNÉES section as texts, apart from any drawing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "catalog/exif_summary.h"

namespace vt {

struct MetadataRow {
  const char* label;
  std::string value;  // "—" when absent
};

// "1023 B", "1.0 KB", "5.0 MB", "1.00 GB" (K = 1024).
std::string file_size_text(uint64_t bytes);

// Upper-cased extension of the path's file name; none without one, for a name
// whose only dot comes first, for "..", and when it is not valid UTF-8.
std::optional<std::string> file_format_text(const std::string& path);

// Size of the file in bytes, or none when the query fails.
std::optional<uint64_t> file_size_of(const std::string& path);

// Rows for a photo: `exif` and `path` are null when absent.
std::array<MetadataRow, 10> metadata_rows(const ExifSummary* exif,
                                          std::optional<uint64_t> file_size,
                                          const std::string* path);

}  // namespace vt
