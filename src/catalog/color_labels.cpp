/*
 * Lowers only the word's ASCII letters, then returns the value of the first row whose read words
 * include it exactly.
 */
#include "catalog/color_labels.h"

#include <string>

namespace vt {

std::optional<uint8_t> color_of_label(std::string_view label) {
  std::string lower(label);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const ColorLabel& l : kColorLabels)
    for (std::string_view word : l.read)
      if (lower == word) return l.value;
  return std::nullopt;
}

}  // namespace vt
