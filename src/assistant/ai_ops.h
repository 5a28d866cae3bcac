#pragma once
// The local AI assistant on the GUI side: requests about a photo or a burst,
// the model download, the server recheck, and what the AI step does with the
// worker's journal snapshots and results. GUI thread only.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ai/types.h"
#include "state/app_state.h"

namespace vt {

inline constexpr size_t kJournalCap = 300;

// Server Online and a model chosen: what the AI entries of the menus need.
bool ai_ready(const AppState& app);

// The probe is due strictly more than 10 s after the last one (a clock that
// reads earlier than it counts as 0 s); always due before the first probe.
bool probe_due(std::optional<Instant> last_check, Instant now);

// Queues one photo job with the photo's cached preview, counts it pending and
// opens the console. Without a decoded image it asks for a decode and keeps
// the request until the preview arrives (send_waiting_ai_requests).
void request_ai(AppState& app, std::string path, AiJobKind kind);
// Sends the requests whose preview has arrived; drops those whose decode failed.
void send_waiting_ai_requests(AppState& app);

// Asks the AI to pick the best photo of the burst of `photo`.
void request_burst_pick(AppState& app, const std::string& photo);

// "⬇ Pull": starts downloading the chosen model unless one downloads already.
void start_model_pull(AppState& app);
// Takes the download's progress texts; the thread's last text ends it.
void drain_pull(AppState& app);

// "↺": back to Checking, with the probe and the model list due at once.
void recheck_ai_server(AppState& app);

// One journal snapshot merged into the journal: it updates the newest line of
// its job, or becomes a new line (the oldest goes past kJournalCap lines).
void merge_journal(std::vector<AiLogEntry>& journal, AiLogEntry snapshot);

// Takes in the journal snapshots and results the worker has sent so far, in
// that order (the frame's AI step, and the exit before it saves); returns
// whether a result was applied.
bool take_ai_answers(AppState& app);

// One result applied to its photo's record and develop settings: in memory
// for a photo of the open folder, else straight to its own folder's sidecar.
void apply_ai_result(AppState& app, const AiResult& result);

}  // namespace vt
