#include "look/style.h"

#include "state/app_state.h"
#include "look/fonts.h"
#include "look/popup_shadow.h"

namespace vt {

ImU32 label_colour(uint8_t label) {
  const ColorLabel* row = color_label(label);
  return row ? opaque(row->rgb) : col::text_muted;
}

ImVec4 to_vec4(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

void fill_style(ImGuiStyle& s) {
  ImGui::StyleColorsDark(&s);  // unnamed values keep the toolkit's dark defaults
  ImVec4* c = s.Colors;
  // Every text drawn without a colour of its own.
  c[ImGuiCol_Text] = to_vec4(col::text);
  c[ImGuiCol_WindowBg] = to_vec4(col::panel);
  c[ImGuiCol_PopupBg] = to_vec4(col::panel);
  c[ImGuiCol_TitleBg] = to_vec4(col::panel);
  c[ImGuiCol_TitleBgActive] = to_vec4(col::panel);
  c[ImGuiCol_TitleBgCollapsed] = to_vec4(col::panel);
  c[ImGuiCol_Border] = to_vec4(col::stroke);
  c[ImGuiCol_Separator] = to_vec4(col::stroke);
  // Widgets at rest, hovered, pressed.
  c[ImGuiCol_FrameBg] = to_vec4(col::control);
  c[ImGuiCol_FrameBgHovered] = to_vec4(col::hover);
  c[ImGuiCol_FrameBgActive] = to_vec4(col::hover);
  c[ImGuiCol_Button] = to_vec4(col::control);
  c[ImGuiCol_ButtonHovered] = to_vec4(col::hover);
  c[ImGuiCol_ButtonActive] = to_vec4(col::hover);
  c[ImGuiCol_CheckMark] = to_vec4(col::text_secondary);  // marks of a widget at rest
  c[ImGuiCol_SliderGrab] = to_vec4(col::text_secondary);
  c[ImGuiCol_SliderGrabActive] = to_vec4(col::text);
  // Selection.
  c[ImGuiCol_Header] = to_vec4(col::selected_fill);
  c[ImGuiCol_HeaderHovered] = to_vec4(col::hover);
  c[ImGuiCol_HeaderActive] = to_vec4(col::hover);
  c[ImGuiCol_TextSelectedBg] = to_vec4(col::selected_fill);
  c[ImGuiCol_TableRowBgAlt] = to_vec4(col::control);  // faint background (striped rows)
  c[ImGuiCol_PlotHistogram] = to_vec4(col::accent);
  c[ImGuiCol_NavHighlight] = to_vec4(col::accent);

  s.WindowRounding = size::window_rounding;
  s.PopupRounding = size::window_rounding;
  s.FrameRounding = size::widget_rounding;
  s.GrabRounding = size::widget_rounding;
  s.WindowBorderSize = 1.0f;
  s.PopupBorderSize = 1.0f;
  s.FrameBorderSize = 1.0f;
  s.ItemSpacing = ImVec2(6.0f, 4.0f);
  // 5 vertical (not 4): at the 12-point text this gives the 22-point minimum height.
  s.FramePadding = ImVec2(8.0f, 5.0f);
  s.WindowPadding = ImVec2(8.0f, 8.0f);
}

void apply_style(AppState& app) {
  if (app.style_applied) return;
  fill_style(ImGui::GetStyle());
  install_popup_shadow();
  if (ImFont* body = font_body()) ImGui::GetIO().FontDefault = body;
  app.style_applied = true;
}

}  // namespace vt
