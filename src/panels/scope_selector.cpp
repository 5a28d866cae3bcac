/*
 * Draws the batch scope choice as three radio buttons that write into a BatchScope, with the
 * displayed and tagged counts in their labels. The AppState overload takes those counts from the
 * visible list and from batch_target_count for the Tagged scope.
 */
#include "panels/scope_selector.h"

#include <imgui.h>

#include <string>

#include "state/app_state.h"
#include "state/job_ops.h"

namespace vt {

namespace {

// The count changes the text, never the id ("###"), so a click in progress survives it.
bool scope_radio(const std::string& text, const char* id, BatchScope value, BatchScope& scope) {
  const std::string label = text + id;
  // Returns false both when the button is not clicked and when it is already selected, so clicking
  // the current scope again reports no change.
  if (!ImGui::RadioButton(label.c_str(), scope == value) || scope == value) return false;
  scope = value;
  return true;
}

}  // namespace

bool scope_selector(BatchScope& scope, size_t displayed_count, size_t tagged_count) {
  // Using |= rather than || keeps all three buttons drawn every frame.
  bool changed = scope_radio("Photo courante", "###scope_current", BatchScope::Current, scope);
  changed |= scope_radio("Photos affichées (" + std::to_string(displayed_count) + ")", "###scope_displayed",
                         BatchScope::Displayed, scope);
  changed |= scope_radio("Photos taguées (" + std::to_string(tagged_count) + ")", "###scope_tagged",
                         BatchScope::Tagged, scope);
  return changed;
}

size_t tagged_count(const AppState& app) { return batch_target_count(app, BatchScope::Tagged); }

bool scope_selector(const AppState& app, BatchScope& scope) {
  return scope_selector(scope, app.visible.size(), tagged_count(app));
}

}  // namespace vt
