#pragma once
// A file under an XMP sidecar's name that is larger than any real sidecar (a
// raw developer's runs to some tens of kilobytes) is not one of this
// program's: it is never read whole, copied, backed up, replaced or removed,
// and the photo's decisions live in ".vantelle.json" alone. The cap holds
// both ways: no save writes a sidecar above it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace vt {

inline constexpr uint64_t kMaxXmpSidecarBytes = uint64_t{16} << 20;  // 16 MiB

// Whether something under a sidecar's name that is not a file (a folder, a
// device; links followed) stands there: it is left alone like a file above
// the cap.
bool is_not_a_file(const std::string& path);

// Whether the file under `path` is to be left as it stands: either of the two.
bool leave_xmp_alone(const std::string& path);

// Whether a sidecar's new content stays within the cap: no save writes a
// sidecar that the next read would leave alone.
bool fits_xmp_cap(std::string_view text);

// The sidecar's bytes when it is a readable file within the cap; `oversized`
// (when given) tells a file left alone for its size from one that is missing
// or unreadable.
std::optional<FileContent> read_xmp_bytes(const std::string& path, bool* oversized = nullptr);

}  // namespace vt
