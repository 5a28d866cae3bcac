/*
 * Finds a free path by trying the given name, then numbered variants until one is not taken. The
 * stem is trimmed on UTF-8 character boundaries so that each name stays within kMaxNameBytes.
 */
#include "transfer/unique_destination.h"

#include <algorithm>

#include "util/photo_paths.h"
#include "util/unicode.h"

namespace vt {

std::string_view utf8_prefix(std::string_view s, size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  // Here s is longer than max_bytes, so s[cut] is in range. For example, "é" (C3 A9) with
  // max_bytes 1 backs off to an empty prefix.
  size_t cut = max_bytes;
  while (cut > 0 && (uint8_t(s[cut]) & 0xC0) == 0x80) --cut;  // s[cut] continues a character
  return s.substr(0, cut);
}

std::string unique_destination(const FileOps& ops, const std::string& folder, std::string_view name) {
  return unique_destination([&](const std::string& p) { return ops.exists(p); }, folder, name);
}

std::string unique_destination(const std::function<bool(const std::string&)>& taken, const std::string& folder,
                               std::string_view name) {
  std::string first = join_path(folder, name);
  if (!taken(first)) return first;
  const NameParts parts = split_file_name(name);
  const std::string_view stem = parts.stem.empty() || !is_valid_utf8(parts.stem) ? "photo" : parts.stem;
  const std::string_view ext = parts.ext && is_valid_utf8(*parts.ext) ? *parts.ext : std::string_view();
  for (uint64_t n = 1;; ++n) {
    // The suffix is built first because its length bounds the stem: " (1).jpeg" is 9 bytes,
    // leaving 246. A suffix longer than 255 bytes leaves the stem empty instead of wrapping the
    // subtraction.
    std::string suffix = " (" + std::to_string(n) + ")";
    if (!ext.empty()) {
      suffix += '.';
      suffix += ext;
    }
    // A long stem gives way to the number, so that the name still fits.
    std::string candidate(utf8_prefix(stem, kMaxNameBytes - std::min(kMaxNameBytes, suffix.size())));
    candidate += suffix;
    std::string path = join_path(folder, candidate);
    if (!taken(path)) return path;
  }
}

}  // namespace vt
