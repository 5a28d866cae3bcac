#pragma once
// The AI worker: one thread that runs the AI jobs one at a time, in the order
// sent, mirrors each exchange into journal snapshots and answers every job with
// exactly one result, after its last snapshot.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "ai/http_client.h"
#include "ai/server.h"
#include "ai/types.h"
#include "util/channel.h"

namespace vt {

struct AiWorkerConfig {
  std::string base_url = ai_server_url;
  std::chrono::milliseconds timeout = kChatTimeout;
};

// Thread body: builds the client shared by every job, then runs the loop.
void ai_worker_thread(Receiver<AiJob> jobs, Sender<AiResult> results, Sender<AiLogEntry> journal,
                      std::shared_ptr<std::atomic<size_t>> pending, AiWorkerConfig config = {});

// Returns once the job channel is closed. With a null client (none could be
// made) every job is answered with the error kNoClientText, so `pending`
// always falls. Each result is sent before `pending` is lowered.
void ai_worker_loop(HttpClient* client, const std::string& base_url, Receiver<AiJob>& jobs,
                    const Sender<AiResult>& results, const Sender<AiLogEntry>& journal,
                    std::atomic<size_t>& pending);

// Creates the three channels and the counter and starts the detached thread;
// none when the thread cannot be started.
std::optional<AiWorker> start_ai_worker(AiWorkerConfig config = {});

}  // namespace vt
