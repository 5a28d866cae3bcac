/*
 * Inserts a soft shadow under pop-ups and titled windows by editing each frame's finished draw
 * data. install_popup_shadow registers two hooks that share one heap-allocated ShadowState. After
 * each render, after_render builds one pooled shadow list per casting window from shadow_layers
 * and splices it in just before that window's list. The shutdown hook frees the state. The draw
 * data's CmdLists then points into ShadowState::order, which is rebuilt every frame.
 */
#include "look/popup_shadow.h"

#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <unordered_map>

#include "look/style.h"

namespace vt {

namespace {

constexpr float kOffsetY = 8.0f;
constexpr float kBlur = 24.0f;
// Full shadow opacity, reached only where all layers overlap.
constexpr float kAlpha = 160.0f / 255.0f;
constexpr int kLayers = 12;

// The shadow lists of one context, reused from frame to frame.
struct ShadowState {
  std::vector<std::unique_ptr<ImDrawList>> pool;
  // dd.CmdLists points at this vector's storage once after_render finishes, so it is only resized,
  // never freed, until shutdown.
  ImVector<ImDrawList*> order;  // the frame's lists with the shadows in place
};

// Identifies this module's hooks in ctx->Hooks, so install_popup_shadow can tell it has already
// run.
ImGuiID owner_id() { return ImHashStr("vt_popup_shadow"); }

// Index i is never past the pool's end; the pool grows by one when i equals its size. The
// unique_ptr keeps each list at a fixed address as the vector grows.
ImDrawList* fresh_list(ShadowState& s, size_t i, ImGuiContext& g, const ImDrawData& dd) {
  if (i == s.pool.size()) s.pool.push_back(std::make_unique<ImDrawList>(&g.DrawListSharedData));
  ImDrawList* dl = s.pool[i].get();
  dl->_ResetForNewFrame();
  dl->PushTextureID(g.IO.Fonts->TexID);
  dl->PushClipRect(dd.DisplayPos, ImVec2(dd.DisplayPos.x + dd.DisplaySize.x,
                                         dd.DisplayPos.y + dd.DisplaySize.y));
  return dl;
}

void after_render(ImGuiContext* ctx, ImGuiContextHook* hook) {
  ImGuiContext& g = *ctx;
  auto& s = *static_cast<ShadowState*>(hook->UserData);
  ImDrawData& dd = g.Viewports[0]->DrawDataP;
  if (!dd.Valid) return;
  // Maps each casting window's draw list back to its window, so the window's size and rounding can
  // be found while walking CmdLists.
  std::unordered_map<const ImDrawList*, const ImGuiWindow*> casting;
  for (const ImGuiWindow* w : g.Windows)
    if (w->Active && !w->Hidden && casts_shadow(w->Flags)) casting[w->DrawList] = w;
  // With no casting window, the draw data is left exactly as the toolkit built it.
  if (casting.empty()) return;
  s.order.resize(0);
  size_t used = 0;
  for (int i = 0; i < dd.CmdListsCount; ++i) {
    ImDrawList* list = dd.CmdLists[i];
    const auto it = casting.find(list);
    if (it != casting.end()) {
      const ImGuiWindow& w = *it->second;
      ImDrawList* shadow = fresh_list(s, used++, g, dd);
      const ImVec2 max(w.Pos.x + w.Size.x, w.Pos.y + w.Size.y);
      for (const ShadowLayer& l : shadow_layers(w.Pos, max, w.WindowRounding))
        shadow->AddRectFilled(l.min, l.max, l.colour, l.rounding);
      shadow->_PopUnusedDrawCmd();
      // Backends size their vertex and index buffers from these totals, so they must include the
      // shadow geometry.
      dd.TotalVtxCount += shadow->VtxBuffer.Size;
      dd.TotalIdxCount += shadow->IdxBuffer.Size;
      s.order.push_back(shadow);
    }
    // Every original list is kept in its order; a shadow goes just before its window's list, so it
    // is drawn over what lies beneath and under the window.
    s.order.push_back(list);
  }
  dd.CmdLists = s.order.Data;
  dd.CmdListsCount = s.order.Size;
}

void on_shutdown(ImGuiContext*, ImGuiContextHook* hook) {
  delete static_cast<ShadowState*>(hook->UserData);
  hook->UserData = nullptr;
}

}  // namespace

std::vector<ShadowLayer> shadow_layers(ImVec2 min, ImVec2 max, float rounding) {
  // Equal layers that stack to the full alpha; their edges step across the
  // blur, from half of it outside the offset rectangle to half of it inside.
  const float layer_alpha = 1.0f - std::pow(1.0f - kAlpha, 1.0f / kLayers);
  // Per-layer alpha: 1 − (95/255)^(1/12) ≈ 0.079, about 20 of 255. Twelve stacked layers give back
  // 1 − 0.921^12 ≈ 0.627, about 160 of 255.
  const ImU32 colour = with_alpha(col::black, static_cast<uint8_t>(std::lround(layer_alpha * 255.0f)));
  std::vector<ShadowLayer> layers;
  for (int k = 0; k < kLayers; ++k) {
    // grow runs from 11 (k = 0) down to −11 (k = 11) in steps of 2, spanning the 24-point blur
    // around the rectangle shifted 8 points down.
    const float grow = kBlur * 0.5f - kBlur * (static_cast<float>(k) + 0.5f) / kLayers;
    ShadowLayer l;
    l.min = ImVec2(min.x - grow, min.y + kOffsetY - grow);
    l.max = ImVec2(max.x + grow, max.y + kOffsetY + grow);
    // Inner layers vanish on small windows. For example, a 20-point-wide window has width 20 − 22
    // < 0 at grow = −11.
    if (l.max.x <= l.min.x || l.max.y <= l.min.y) continue;
    l.rounding = std::max(0.0f, rounding + grow);
    l.colour = colour;
    layers.push_back(l);
  }
  return layers;
}

bool casts_shadow(ImGuiWindowFlags flags) {
  if (flags & ImGuiWindowFlags_Tooltip) return false;
  // Pop-ups cast a shadow even without a title bar; tooltips never do, even though they are
  // pop-ups too.
  if (flags & ImGuiWindowFlags_Popup) return true;
  return !(flags & ImGuiWindowFlags_ChildWindow) && !(flags & ImGuiWindowFlags_NoTitleBar);
}

void install_popup_shadow() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  for (const ImGuiContextHook& h : ctx->Hooks)
    if (h.Owner == owner_id()) return;
  // Owned by the two hooks and deleted by on_shutdown.
  auto* state = new ShadowState();
  ImGuiContextHook hook;
  hook.Owner = owner_id();
  hook.UserData = state;
  hook.Type = ImGuiContextHookType_RenderPost;
  hook.Callback = after_render;
  ImGui::AddContextHook(ctx, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = on_shutdown;
  ImGui::AddContextHook(ctx, &hook);
}

}  // namespace vt
