#pragma once
// Records of the local AI assistant: what the GUI sends the AI worker, what the
// worker sends back (journal snapshots and one result per job), and the
// server's status, models and download progress that the application state holds.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/channel.h"

namespace vt {

enum class AiServerStatus : uint8_t { Checking = 0, Online = 1, Offline = 2 };

// One installed model as the server lists it.
struct ModelEntry {
  std::string name;
  float size_gb = 0;  // GiB; 0 when the server gives no usable size
};

// One progress text of a model download. `last` is set on the download
// thread's own final text only, so a status that the server words like an end
// ("Fin: …") never ends the download early.
struct PullProgress {
  std::string text;
  bool last = false;
};

// What a photo job asks the model for.
enum class AiJobKind : uint8_t { Describe = 0, Rate = 1, Develop = 2, Combined = 3 };

// A request to the AI worker: one photo, or the best photo of a burst.
struct AiJob {
  struct Photo {
    std::string path;       // the photo key
    std::string image_b64;  // Base64 JPEG from encode_ai_image; empty when encoding failed
    AiJobKind kind = AiJobKind::Describe;
    std::string model;
  };
  struct Burst {
    std::vector<std::string> paths;  // the burst's photos in capture-time order
    std::string model;
    uint32_t image_side = 768;  // longest side of the images sent
  };
  std::variant<Photo, Burst> job;
};

// The thirteen develop corrections of an answer, named as its JSON keys.
// A value the answer lacks is 0; nothing is clamped here.
struct AiCorrections {
  float Exposure2012 = 0;
  float Contrast2012 = 0;
  float Highlights2012 = 0;
  float Shadows2012 = 0;
  float Whites2012 = 0;
  float Blacks2012 = 0;
  float Clarity2012 = 0;
  float Texture2012 = 0;
  float Dehaze = 0;
  float Vibrance = 0;
  float Saturation = 0;
  float Temperature = 0;
  float Tint = 0;
  bool operator==(const AiCorrections&) const = default;
};

// The parsed outcome of one job.
struct AiResultKind {
  struct Description {
    std::string text;  // the trimmed answer
  };
  struct Rating {
    std::string comment;
    uint8_t artistic = 0, technical = 0, overall = 0;
  };
  struct Develop {
    AiCorrections corrections;
  };
  struct Combined {
    std::string description;
    std::string comment;
    uint8_t artistic = 0, technical = 0, overall = 0;
    AiCorrections corrections;
  };
  struct Burst {
    std::string best;                // the chosen photo
    std::vector<std::string> paths;  // every photo of the shots considered (at most ten shots)
    std::string summary;             // "{raison} (★{note})"
  };
  struct Error {
    std::string text;
  };
  std::variant<Description, Rating, Develop, Combined, Burst, Error> value;
};

// The worker's answer to one job. `job_id` is the id its journal snapshots
// carry, so the GUI updates the job's own journal line whatever its name.
struct AiResult {
  uint64_t job_id = 0;
  std::string path;    // the photo; for a burst the pick, or its first photo on failure
  std::string prompt;  // the prompt sent; empty when no request was made
  std::string answer;  // the raw answer; the error text of a failed request
  AiResultKind kind;
};

// One snapshot of one AI console journal line. Every snapshot of a job has the
// same `job_id` (never 0 for a worker's snapshot); its texts are whole copies.
struct AiLogEntry {
  uint64_t job_id = 0;
  std::optional<uint64_t> duration_ms;  // set once the exchange has ended
  std::string time;                     // UTC time of day the job started, "09:05:07"
  std::string name;                     // the photo's file name, or "Rafale (N photos)"
  std::string prompt;
  std::string answer;  // the answer so far; the error text of a failed job
  bool failed = false;
  bool running = false;
};

// The application state's handle of the AI worker thread (detached, never joined).
// The GUI adds 1 to `pending` before each send on `job_tx`; the worker takes 1
// off after it has sent the job's result.
struct AiWorker {
  Sender<AiJob> job_tx;
  Receiver<AiResult> result_rx;
  Receiver<AiLogEntry> journal_rx;
  std::shared_ptr<std::atomic<size_t>> pending = std::make_shared<std::atomic<size_t>>(0);
};

}  // namespace vt
