#pragma once
// The develop textures the loupe shows in place of the plain preview: a quick
// develop of the 400-pixel copy made in the frame the settings change, and a
// full-size develop on the pool once they have rested.
#include <optional>
#include <string>

#include "state/app_state.h"
#include "textures/texture.h"

namespace vt {

// The settings have rested long enough for a full-size develop: strictly more
// than 40 ms since the last change. An instant later than `now` counts as no
// time passed.
bool develop_rest_elapsed(Instant last_change, Instant now);

// The photo's develop texture, starting this frame's develop work; none when
// it has no develop settings or no texture exists yet. `now` is the frame's
// instant (tests pass their own).
std::optional<TextureHandle> live_develop(AppState& app, const std::string& path,
                                          Instant now = Clock::now());
// While the "Auto" tool is on: the photo's automatic-develop texture, asking
// for it the first time the photo is shown in the open folder.
std::optional<TextureHandle> request_auto_develop(AppState& app, const std::string& path);

}  // namespace vt
