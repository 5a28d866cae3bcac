#pragma once
// What a crop or a develop value read back from a sidecar must be before a
// photo's state takes it: one rule for the XMP sidecars and for the settings
// ".vantelle.json" keeps aside for them (unwritten_settings.h), so that a value
// is the same whichever of the two it came through.
#include <optional>

#include "catalog/meta.h"
#include "develop/adjust.h"

namespace vt {

// A develop value as a slider value: the temperature clamped to its range (a
// NaN stays, as the file says it); the others as read, since the develop
// routine takes any value.
float checked_develop_value(const DevelopSetting& setting, float value);

// The crop of these edges, each clamped to the frame; absent when an edge is
// not a number, when it has no area (bottom not below top, right not past
// left) and when it is the full frame.
std::optional<CropRect> checked_crop(float left, float top, float right, float bottom);

}  // namespace vt
