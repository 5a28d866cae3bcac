#include "transfer/job_launch.h"

#include "util/photo_paths.h"
#include "util/threads.h"
#include "util/unicode.h"

namespace vt {

namespace {

// The error line and the final message of a job that could not run to its end.
void send_abort(const Sender<JobProgress>& tx, size_t total, const std::string& text) {
  JobProgress err;
  err.error = item_error("Tâche", text);
  err.total = total;
  tx.send(std::move(err));
  send_job_end(tx, 0, total);
}

}  // namespace

std::string text_file_name(const std::string& path) {
  const std::string_view name = file_name_of(path);
  return is_valid_utf8(name) ? std::string(name) : std::string();
}

std::string shown_file_name(const std::string& path) { return utf8_lossy(file_name_of(path)); }

void send_job_end(const Sender<JobProgress>& tx, size_t handled, size_t total) {
  JobProgress end;
  end.index = handled;
  end.total = total;
  end.done = true;
  tx.send(std::move(end));
}

std::string item_error(const std::string& name, const std::string& text) { return name + " : " + text; }

RunningJob launch_job(TransferMode kind, size_t total, JobBody body, const Spawner& spawn) {
  auto [tx, rx] = channel<JobProgress>();
  CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
  const bool started = spawn([tx = tx, cancel, total, body = std::move(body)] {
    // The workers catch what an item throws; this only guards their own steps,
    // so that the job always ends with its final message.
    try {
      body(tx, cancel);
    } catch (const std::exception& e) {
      send_abort(tx, total, e.what());
    } catch (...) {
      send_abort(tx, total, "erreur inattendue");
    }
  });
  if (!started) send_abort(tx, total, "impossible de démarrer le fil d’exécution");
  return RunningJob{std::move(rx), std::move(cancel), kind};
}

RunningJob launch_job(TransferMode kind, size_t total, JobBody body) {
  return launch_job(kind, total, std::move(body),
                    [](std::function<void()> f) { return spawn_detached(std::move(f), "file job"); });
}

}  // namespace vt
