#pragma once
// The AJUSTEMENTS section: thirteen develop sliders in three groups, the
// grid-view preview of the developed photo and "Réinitialiser".
#include <array>
#include <string>
#include <unordered_map>

#include "app/repaint.h"
#include "app/texture.h"
#include "app/texture_lru.h"
#include "imaging/adjust.h"

namespace vt {

struct AppState;

struct DevelopSlider {
  const char* label;
  float AdjustParams::*field;
  float lo, hi;
};

struct DevelopGroup {
  const char* title;
  size_t first, count;  // rows of develop_sliders()
};

const std::array<DevelopSlider, 13>& develop_sliders();
const std::array<DevelopGroup, 3>& develop_groups();

// All thirteen values exactly 0 (a NaN is not 0).
bool develop_is_neutral(const AdjustParams& p);

// Keeps the settings W a frame of edits produced for `path`: stamps the change,
// marks the XMP sidecars (only those) dirty, and stores W, or removes the
// photo's settings and its full-size develop when W is neutral.
void store_develop_change(AppState& app, const std::string& path, const AdjustParams& w);

// Makes the quick "lo" develop of `path` with W from its 400-px copy unless the
// stored one was made with the same settings; asks for the preview decode when

// The loupe develops at full size once the settings have been still for more
// than 40 ms; no input may follow the last change, so the loop wakes itself then.
RepaintPlan develop_settle_wake(SteadyTime last_develop_change, SteadyTime now);

// The texture the grid-view preview shows: "lo", "hi", preview, thumbnail.
TextureHandle develop_preview_texture(AppState& app, const std::string& path);

// Widgets. Each runs in its own row.
bool develop_slider_row(AppState& app, const char* label, float& value, float lo, float hi);
void develop_preview(const Texture& texture);
bool reset_develop_button(const AdjustParams& start, AdjustParams& working,
                          std::unordered_map<std::string, DevelopTexture>& develop_hi,
                          const std::string& path);
void no_photo_placeholder();

void develop_section_body(AppState& app);

}  // namespace vt
