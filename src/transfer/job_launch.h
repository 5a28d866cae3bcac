#pragma once
// Starting a file job's worker thread: the channel, the cancel flag and the
// RunningJob the GUI keeps. A thread that cannot be created still ends the job
// through the ordinary drain: its one error line and the final message are
// queued before the RunningJob is returned.
#include <functional>
#include <memory>
#include <type_traits>

#include "transfer/types.h"

namespace vt {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;
using JobBody = std::function<void(const Sender<JobProgress>&, const CancelFlag&)>;
// Starts a detached thread; false when it cannot be created.
using Spawner = std::function<bool(std::function<void()>)>;

RunningJob launch_job(TransferMode kind, size_t total, JobBody body, const Spawner& spawn);
// The same with the program's detached threads.
RunningJob launch_job(TransferMode kind, size_t total, JobBody body);

// Runs `worker(*ops, job)` on the job's thread with its channel and cancel
// flag filled in. The job waits in a shared holder, since the body is copyable;
// the thread shares the operations too, as it may outlive whoever passed them.
template <class Job, class Ops, class Worker>
RunningJob launch_worker(TransferMode kind, size_t total, Job job, std::shared_ptr<Ops> ops, Worker worker) {
  auto shared = std::make_shared<Job>(std::move(job));
  return launch_job(kind, total, [shared, ops, worker](const Sender<JobProgress>& tx, const CancelFlag& cancel) {
    Job j = std::move(*shared);
    j.progress_tx = tx;
    j.cancel = cancel;
    // A worker that starts threads of its own takes the shared file operations.
    if constexpr (std::is_invocable_v<Worker, std::shared_ptr<Ops>, Job>)
      worker(ops, std::move(j));
    else
      worker(*ops, std::move(j));
  });
}

// The file name of a job's item when it is UTF-8 text, else empty.
std::string text_file_name(const std::string& path);
// The file name of a job's item as its error line shows it: invalid bytes as U+FFFD.
std::string shown_file_name(const std::string& path);

// The last message of every job: `handled` of its `total` items gone through.
void send_job_end(const Sender<JobProgress>& tx, size_t handled, size_t total);

// "{} : {}" of an item's name and error text.
std::string item_error(const std::string& name, const std::string& text);

}  // namespace vt
