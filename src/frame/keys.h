#pragma once
// The frame's keyboard step and the loupe's read-ahead.
namespace vt {

struct AppState;
struct KeyAction;  // frame/key_capture.h

// Applies one action to the state (each sees the effects of the ones before).
void apply_key_action(AppState& app, const KeyAction& action);

// Applies the keyboard shortcuts of this frame (none while a text field is
// focused or the folder browser is open).
void handle_keys(AppState& app);

// Loupe: asks for the current photo's preview and its neighbours'.
void loupe_prefetch(AppState& app);

}  // namespace vt
