#pragma once
// One streamed exchange with "/api/chat", shared by photo and burst jobs: the
// request body, the journal line that mirrors the exchange, and the reading of
// the streamed answer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/http_client.h"
#include "ai/types.h"
#include "util/channel.h"

namespace vt {

inline constexpr const char* kNoImageText = "Aucune image encodée";
// A stream that ended, or broke off, before its line with "done": true.
inline constexpr const char* kIncompleteText = "Réponse incomplète (pas de fin de flux)";
inline constexpr const char* kServerErrorPrefix = "Erreur du serveur : ";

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

// The "error" string of a JSON object, which is how the server reports a
// failure, in an error answer or in the middle of a stream; null otherwise.
const std::string* server_error_of(const nlohmann::json& value);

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
// appended and snapshotted; a line with "done": true ends the read. Only such a
// line makes the answer whole. It fails when the request cannot be made, on a
// non-2xx status ("HTTP {code}: {error text or body}"), on a line carrying an
// "error" string ("Erreur du serveur : {error}", nothing after it is read), on
// a body that ends or breaks off before "done" (kIncompleteText), and past the
// answer or line bound ("Réponse trop longue").
ChatOutcome run_chat(HttpClient& client, const std::string& url, const ChatRequest& request,
                     const JournalLine& line);

}  // namespace vt
