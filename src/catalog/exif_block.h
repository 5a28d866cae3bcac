#pragma once
// The bytes of a photo file that hold its EXIF structure, read with every offset
// bounded: the file is hostile input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vt {

class ReadBuffer;

// No file is read beyond this many bytes from its start.
inline constexpr size_t kExifReadLimit = 1 << 20;

struct ExifBlock {
  enum class Kind {
    Tiff,   // bytes start with a TIFF header: a JPEG's APP1 payload or a TIFF-based RAW
    Other,  // the file's first bytes, for a container the EXIF reader must identify
  };
  Kind kind = Kind::Other;
  std::span<const uint8_t> bytes;  // within the read buffer passed in
};

// None when the file cannot be read, or is a JPEG without an EXIF segment
// among the application segments that open it (within the read limit). A
// JPEG costs the pages of the segments walked; any other file its first MiB.
std::optional<ExifBlock> read_exif_block(const std::string& path, ReadBuffer& buf);

}  // namespace vt
