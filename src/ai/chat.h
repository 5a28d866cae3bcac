#pragma once
// One streamed exchange with "/api/chat", shared by photo and burst jobs: the
// request body, the journal line that mirrors the exchange, and the reading of
// the streamed answer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/http_client.h"
#include "ai/types.h"
#include "util/channel.h"

namespace vt {

inline constexpr const char* kNoImageText = "Aucune image encodée";

struct ChatRequest {
  std::string model;
  std::string prompt;
  std::vector<std::string> images;  // Base64 JPEGs
  bool json_answer = true;          // asks for "format": "json"
  double temperature = 0.1;
};

// The compact request body, keys in byte order: "format":"json" when a JSON
// answer is wanted, one user message with the prompt and the images, the model,
// "options":{"temperature":…}, "stream":true. None when a text is not UTF-8.
std::optional<std::string> chat_request_body(const ChatRequest& request);

// "HTTP {code}: {text}" for an error answer, the text being the "error" string
// of a JSON error object, else the body itself ("HTTP {code}" when it is empty).
std::string status_error_text(long status, const std::string& body);

// "HH:MM:SS" of a wall-clock instant, in UTC (00:00:00 before 1970).
std::string utc_time_of_day(std::chrono::system_clock::time_point when);

// The journal line of one job. Every snapshot carries the job id, the start
// time, the name and the prompt as they are when it is sent.
struct JournalLine {
  const Sender<AiLogEntry>* journal = nullptr;
  uint64_t job_id = 0;
  std::string time;
  std::string name;
  std::string prompt;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  void running(const std::string& answer) const;             // the exchange goes on
  void close(const std::string& answer, bool failed) const;  // with the duration
};

struct ChatOutcome {
  std::string answer;                // the content streamed so far
  std::optional<std::string> error;  // set when the exchange failed
  // What the journal shows for a failed exchange: the partial answer, if any,
  // then the error text.
  std::string shown() const;
};

// POSTs the request and streams the answer: each "message"."content" string is
// appended and snapshotted; a line with "done": true ends the read. It fails
// when the request cannot be made, on a non-2xx status ("HTTP {code}: {error
// text or body}"), on a transport error before "done", and past the answer or
// line bound ("Réponse trop longue").
ChatOutcome run_chat(HttpClient& client, const std::string& url, const ChatRequest& request,
                     const JournalLine& line);

}  // namespace vt
