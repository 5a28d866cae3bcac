#pragma once
// Crops and develop settings live in the XMP sidecars alone. Where a photo's
// sidecar cannot take them (a file too large to be a sidecar, something that
// is not a file under its name, a file the save cannot read), ".vantelle.json"
// keeps them in its member "xmp_unwritten", by photo file name, until a save
// writes them into the sidecar; the open takes them back from there.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/meta.h"
#include "develop/adjust.h"

namespace vt {

inline constexpr std::string_view kUnwrittenKey = "xmp_unwritten";

struct UnwrittenSettings {
  std::optional<AdjustParams> develop;
  std::optional<CropRect> crop;
  bool operator==(const UnwrittenSettings&) const = default;
};
using UnwrittenMap = std::map<std::string, UnwrittenSettings>;  // by photo file name

// The member's value text, indented to sit at the top level of the pretty
// form; empty for none.
std::string unwritten_text(const UnwrittenMap& settings);

// The member as the bytes of a ".vantelle.json" hold it, each value checked as
// the XMP reader checks the same field (read_checks.h): one that is not a
// finite float is absent. Entries left with neither settings other than 0 nor
// a crop, and entries that cannot be read, are passed over.
UnwrittenMap parse_unwritten(std::string_view sidecar_bytes);

}  // namespace vt
