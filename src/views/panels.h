#pragma once
// Bodies of the seven panels and six windows that the frame loop lays out.
// Each draws inside the panel window the frame loop has begun.
#include <string>
#include <vector>

namespace vt {

struct AppState;

void top_panel(AppState& app);          // app/top_bar.cpp
void bottom_panel(AppState& app);       // app/status_bar.cpp
void bottom_strip(AppState& app);       // views/strip.cpp
void left_panel_frame(AppState& app);   // views/left_panel.cpp
void right_panel_frame(AppState& app);  // views/right_panel.cpp
void toolbar_panel(AppState& app);      // views/toolbar.cpp
void central_panel(AppState& app);      // views/central.cpp

// Windows (bodies drawn inside the window the frame loop has begun).
void ai_console_window(AppState& app);  // views/ai_console_window.cpp
void transfer_window(AppState& app);
void export_window(AppState& app);
void rename_window(AppState& app);
void display_settings_body(std::string& thumb_label_template);
void ingest_window(AppState& app);

}  // namespace vt
