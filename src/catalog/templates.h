#pragma once
// The naming-template language of ingest, batch rename and the grid captions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/exif_summary.h"

namespace vt {

// What a caller supplies for one photo.
struct TemplateContext {
  std::string path;
  const ExifSummary* exif = nullptr;  // absent while the summary is not known
  uint32_t seq = 0;
  uint8_t stars = 0;
};

// The bare file name: the default of the captions and of the ingest's names.
inline constexpr std::string_view kFilenameTemplate = "{filename}";

struct TemplateVariable {
  const char* variable;
  const char* description;
};

// The 17 rows listed under "Variables disponibles".
const std::vector<TemplateVariable>& template_variables();

// Replaces each {name} it can fill by its cleaned value; anything else stays as written.
std::string expand_template(std::string_view tpl, const TemplateContext& ctx);

// Replaces the characters no file name may hold (and control characters) by '-'.
std::string sanitize_chars(std::string_view text);

// sanitize_chars, then white space and dots trimmed from both ends; may be empty.
std::string sanitize_component(std::string_view text);

// A template of nested folder names: split at '/' and '\' first, so that no value
// can add a level, then each piece expanded and cleaned; empty pieces are dropped.
std::vector<std::string> expand_folder_names(std::string_view tpl, const TemplateContext& ctx);

}  // namespace vt
