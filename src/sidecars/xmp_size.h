#pragma once
// A file under an XMP sidecar's name that is larger than any real sidecar (a
// raw developer's runs to some tens of kilobytes) is not one of this
// program's: it is never read whole, copied, backed up, replaced or removed,
// and the photo's decisions live in ".vantelle.json" alone.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/atomic_file.h"

namespace vt {

inline constexpr uint64_t kMaxXmpSidecarBytes = uint64_t{16} << 20;  // 16 MiB

// Whether `path` (links followed) is a regular file larger than the cap.
bool is_oversized_xmp(const std::string& path);

// The sidecar's bytes when it is a readable file within the cap; `oversized`
// (when given) tells a file left alone for its size from one that is missing
// or unreadable.
std::optional<FileContent> read_xmp_bytes(const std::string& path, bool* oversized = nullptr);

}  // namespace vt
