#pragma once
// Download of a model by the AI server ("/api/pull"), on a thread of its own.
#include <chrono>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ai/http_client.h"
#include "ai/server.h"
#include "ai/types.h"
#include "util/channel.h"

namespace vt {

// Texts that end a download, besides those beginning with "Fin:".
inline constexpr const char* kPullDoneText = "Terminé ✓";
inline constexpr const char* kPullErrorPrefix = "[ERREUR]";

// Thread body: posts {"model":…,"stream":true}, sends one progress text per
// JSON status line, then one last text: "Terminé ✓", "Fin: {newest text}",
// or one beginning with "[ERREUR]" (client, connection, an error status, a line
// carrying an "error" string: "[ERREUR] {error}", a line too long).
void pull_model_worker(Sender<PullProgress> progress, std::string model,
                       std::string base_url = ai_server_url,
                       std::chrono::milliseconds timeout = kPullTimeout);

// The progress text of one parsed status line: "{status} — {pct:.0f}%" when
// "total" is a non-zero non-negative integer, else the status alone.
std::string pull_progress_text(const nlohmann::json& line);

}  // namespace vt
