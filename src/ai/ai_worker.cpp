/*
 * Runs AI jobs on one detached thread. start_ai_worker makes the job, result and journal channels
 * and starts ai_worker_thread, which builds one HttpClient and hands it to ai_worker_loop. The
 * loop takes jobs in the order sent and sends a photo job to run_photo_job or a burst to
 * compare_burst. Each exchange is mirrored into the journal through a JournalLine keyed by the job
 * id. The caller keeps the job sender, the result and journal receivers and `pending`, which the
 * loop lowers once per finished job.
 */
#include "ai/ai_worker.h"

#include <utility>

#include "ai/answers.h"
#include "ai/burst_pick.h"
#include "ai/chat.h"
#include "ai/prompts.h"
#include "util/photo_paths.h"
#include "util/threads.h"
#include "util/unicode.h"

namespace vt {

namespace {

constexpr const char* kPanicText = "panic during AI job";

// A file name that is not valid UTF-8 is journalled as empty text rather than passed on.
std::string journal_name(const std::string& path) {
  const std::string_view name = file_name_of(path);
  return is_valid_utf8(name) ? std::string(name) : std::string();
}

AiResult run_photo_job(HttpClient* client, const std::string& chat_url, const AiJob::Photo& job,
                       const Sender<AiLogEntry>& journal, uint64_t job_id) {
  const std::string prompt(photo_prompt(job.kind));
  const bool describe = job.kind == AiJobKind::Describe;
  const JournalLine line{&journal, job_id, utc_time_of_day(std::chrono::system_clock::now()),
                         journal_name(job.path), prompt};
  // The journal shows the job as running before any check or request, so even an early failure has
  // a line to close.
  line.running({});
  // `sent` says whether the prompt reached the server. Failures found before the request give an
  // empty prompt in the result, and every failure closes the journal line with its error flag set.
  const auto failure = [&](const std::string& shown, const std::string& error, bool sent) {
    line.close(shown, true);
    return AiResult{job_id, job.path, sent ? prompt : std::string(), shown, {AiResultKind::Error{error}}};
  };
  if (!client) return failure(kNoClientText, kNoClientText, false);
  // Without an image the model would answer about nothing; no request is made.
  if (job.image_b64.empty()) return failure(kNoImageText, kNoImageText, false);

  // The flag is false only for Describe, whose answer parse_ai_answer keeps as plain text.
  // Describe runs at temperature 0.2 and the other kinds at 0.1.
  const ChatOutcome chat = run_chat(
      *client, chat_url, {job.model, prompt, {job.image_b64}, !describe, describe ? 0.2 : 0.1}, line);
  if (chat.error) return failure(chat.shown(), *chat.error, true);
  line.close(chat.answer, false);
  return AiResult{job_id, job.path, prompt, chat.answer, parse_ai_answer(job.kind, chat.answer)};
}

AiResult run_job(HttpClient* client, const std::string& chat_url, const AiJob& job,
                 const Sender<AiLogEntry>& journal, uint64_t job_id) {
  if (const auto* photo = std::get_if<AiJob::Photo>(&job.job))
    return run_photo_job(client, chat_url, *photo, journal, job_id);
  const auto& burst = std::get<AiJob::Burst>(job.job);
  return compare_burst(client, chat_url, burst.paths, burst.image_side, burst.model, journal, job_id);
}

// The photo a job is about, for the result of a job that broke down.
std::string job_path(const AiJob& job) {
  if (const auto* photo = std::get_if<AiJob::Photo>(&job.job)) return photo->path;
  // A burst with no paths gives an empty path.
  const auto& paths = std::get<AiJob::Burst>(job.job).paths;
  return paths.empty() ? std::string() : paths.front();
}

}  // namespace

void ai_worker_loop(HttpClient* client, const std::string& base_url, Receiver<AiJob>& jobs,
                    const Sender<AiResult>& results, const Sender<AiLogEntry>& journal,
                    std::atomic<size_t>& pending) {
  const std::string chat_url = base_url + "/api/chat";
  // Ids start at 1 and count every job this loop takes, so all journal snapshots of one job share
  // one id.
  uint64_t job_id = 0;
  while (std::optional<AiJob> job = jobs.recv()) {
    ++job_id;
    std::optional<AiResult> result;
    // Whatever happens inside a job, it gets its result and `pending` falls.
    if (!run_guarded([&] { result = run_job(client, chat_url, *job, journal, job_id); }, "AI worker"))
      result = AiResult{job_id, job_path(*job), {}, kPanicText, {AiResultKind::Error{kPanicText}}};
    // The result goes first, so a frame that sees no pending job never misses it.
    results.send(std::move(*result));
    pending.fetch_sub(1);
  }
}

void ai_worker_thread(Receiver<AiJob> jobs, Sender<AiResult> results, Sender<AiLogEntry> journal,
                      std::shared_ptr<std::atomic<size_t>> pending, AiWorkerConfig config) {
  HttpClient client(config.timeout);
  // A client that is not ready is passed as null, so each job fails fast with kNoClientText
  // instead of trying a request.
  ai_worker_loop(client.ready() ? &client : nullptr, config.base_url, jobs, results, journal, *pending);
}

std::optional<AiWorker> start_ai_worker(AiWorkerConfig config) {
  auto [job_tx, job_rx] = channel<AiJob>();
  auto [result_tx, result_rx] = channel<AiResult>();
  auto [journal_tx, journal_rx] = channel<AiLogEntry>();
  // The returned worker and the thread body share the `pending` counter through its shared
  // pointer.
  AiWorker worker{std::move(job_tx), std::move(result_rx), std::move(journal_rx)};
  // The thread body owns its ends; a shared pointer carries the receiver into it.
  auto jobs = std::make_shared<Receiver<AiJob>>(std::move(job_rx));
  const bool started = spawn_detached(
      [jobs, results = std::move(result_tx), journal = std::move(journal_tx), pending = worker.pending,
       config = std::move(config)]() mutable {
        ai_worker_thread(std::move(*jobs), std::move(results), std::move(journal), pending, config);
      },
      "AI worker");
  // When the thread cannot start, the worker and its channel ends are dropped and no AiWorker is
  // returned.
  if (!started) return std::nullopt;
  return worker;
}

}  // namespace vt
