#pragma once
// The IA LOCALE section of the right panel: server status, model choice and
// download, image size, waiting jobs, the console toggle and the current
// photo's AI texts.
namespace vt {

struct AppState;

void ai_section(AppState& app);

}  // namespace vt
