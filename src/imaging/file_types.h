#pragma once
// Which files of a folder are photos.
#include <optional>
#include <string>
#include <string_view>

#include "util/photo_paths.h"  // file_name_of, split_file_name

namespace vt {

// The lowercase extensions that are photos; jpg and jpeg decode as JPEG, the
// others are RAW files read through their embedded JPEG preview.
inline constexpr std::string_view supported_extensions[] = {
    "jpg", "jpeg", "cr2", "cr3", "nef", "nrw", "arw", "sr2", "srf",
    "srw", "raf", "dng", "orf", "rw2", "pef", "3fr", "erf", "iiq"};

// Extension of the last path component, ASCII-lowercased: none without a '.',
// for a leading-dot-only name (".hidden"), for ".." and for non-UTF-8 text;
// "photo." gives the empty text.
std::optional<std::string> lower_extension(std::string_view path);

bool is_supported_image(std::string_view path);

// What a walk of a folder keeps as a photo (the folder's listing, one level
// deep; a memory card's scan, at all depths): a regular file, not a folder, a
// link or an entry whose type could not be read, that is_supported_image accepts.
bool scan_filter(bool regular_file, std::string_view path);

// Whether the file decodes as a JPEG (by its extension alone).
bool decodes_as_jpeg(std::string_view path);

}  // namespace vt
