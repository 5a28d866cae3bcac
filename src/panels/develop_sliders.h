#pragma once
// The AJUSTEMENTS section: thirteen develop sliders in three groups, the
// grid-view preview of the developed photo and "Réinitialiser".
#include <string>
#include <unordered_map>

#include "state/develop_edits.h"
#include "textures/texture.h"
#include "textures/texture_lru.h"
#include "develop/adjust.h"

namespace vt {

struct AppState;

// Widgets. Each runs in its own row.
bool develop_slider_row(AppState& app, const char* label, float& value, float lo, float hi);
void develop_preview(const Texture& texture);
bool reset_develop_button(const AdjustParams& start, AdjustParams& working,
                          std::unordered_map<std::string, DevelopTexture>& develop_hi,
                          const std::string& path);
void no_photo_placeholder();

void develop_section_body(AppState& app);

}  // namespace vt
