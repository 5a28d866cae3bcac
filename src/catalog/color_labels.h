#pragma once
// The five colour labels, one row each: what a record holds, what the panels
// show, what an XMP sidecar says and the colour drawn.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vt {

// An opaque colour as its red, green and blue bytes.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

struct ColorLabel {
  uint8_t value;                         // as `ImageMeta::color` holds it
  std::string_view name;                 // French, as the filter chips name it
  std::string_view xmp;                  // the `xmp:Label` this program writes
  std::array<std::string_view, 2> read;  // the `xmp:Label` words read, in lower case; any letter case matches
  Rgb rgb;                               // the dot, swatch and chip colour
};

inline constexpr std::array<ColorLabel, 5> kColorLabels = {{
    {1, "Rouge", "Red", {"red", "rouge"}, {226, 109, 109}},
    {2, "Jaune", "Yellow", {"yellow", "jaune"}, {228, 193, 88}},
    {3, "Vert", "Green", {"green", "vert"}, {111, 195, 135}},
    {4, "Bleu", "Blue", {"blue", "bleu"}, {106, 167, 232}},
    {5, "Violet", "Purple", {"purple", "violet"}, {180, 140, 224}},
}};

// The row of label `value`; null for none and for a value outside 1..5 (which a
// record keeps as it is).
constexpr const ColorLabel* color_label(std::optional<uint8_t> value) {
  for (const ColorLabel& l : kColorLabels)
    if (value == l.value) return &l;
  return nullptr;
}

// The label an `xmp:Label` word stands for, in any letter case; absent for any other word.
std::optional<uint8_t> color_of_label(std::string_view label);

}  // namespace vt
