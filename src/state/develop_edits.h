#pragma once
// A photo's develop settings in the application state: the groups the sliders
// show them in, the change of a photo's settings and the texture that shows
// them. No drawing here.
#include <array>
#include <cstdint>
#include <string>

#include "develop/adjust.h"
#include "state/repaint.h"
#include "textures/texture.h"

namespace vt {

struct AppState;

struct DevelopGroup {
  const char* title;
  size_t first, count;  // rows of kDevelopSettings
};

const std::array<DevelopGroup, 3>& develop_groups();

// What a change of settings does to the photo's live develop: the sliders keep
// it (it is made again once it no longer matches), settings from elsewhere
// (automatic develop, AI) drop it so the views develop the photo again.
enum class LiveDevelop : uint8_t { Keep, Drop };

// The one change of a photo's develop settings: stamps the change (its time
// and its decision stamp, record_edits.h), marks the
// XMP sidecars (only those) dirty, and stores W, or removes the photo's
// settings and its full-size develop when W is neutral.
void store_develop_change(AppState& app, const std::string& path, const AdjustParams& w,
                          LiveDevelop live = LiveDevelop::Keep);

// The loupe develops at full size once the settings have been still for more
// than 40 ms; no input may follow the last change, so the loop wakes itself then.
RepaintPlan develop_settle_wake(SteadyTime last_develop_change, SteadyTime now);

// The texture the grid-view preview shows: "lo", "hi", preview, thumbnail.
TextureHandle develop_preview_texture(AppState& app, const std::string& path);

}  // namespace vt
