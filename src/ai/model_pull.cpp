/*
 * Runs one model download as a streamed POST to /api/pull on a client of its own, turning each
 * JSON status line into a progress text sent over the channel. Every exit goes through finish,
 * which sends a last message flagged as final. The checks after the transfer choose that message
 * in order: no headers, a bad status, an "error" line, a too-long line, then success read from the
 * newest progress text.
 */
#include "ai/model_pull.h"

#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "ai/chat.h"
#include "util/unicode.h"

namespace vt {

namespace {

using json = nlohmann::json;

uint64_t unsigned_member(const json& v, const char* key) {
  const auto it = v.find(key);
  // Returns 0 for a missing key, a negative or fractional number, or any other type.
  return it != v.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

}  // namespace

// Example: status "pulling", completed 50 and total 200 give "pulling — 25%". A total of 0 returns
// the status alone, which also avoids dividing by zero.
std::string pull_progress_text(const json& line) {
  if (!line.is_object()) return {};
  const auto s = line.find("status");
  const std::string status = s != line.end() && s->is_string() ? s->get<std::string>() : std::string();
  const uint64_t total = unsigned_member(line, "total");
  if (total == 0) return status;
  const double pct = double(unsigned_member(line, "completed")) / double(total) * 100.0;
  char number[64];
  std::snprintf(number, sizeof number, "%.0f", pct);  // C locale; ties to even
  return status + " — " + number + "%";
}

void pull_model_worker(Sender<PullProgress> progress, std::string model, std::string base_url,
                       std::chrono::milliseconds timeout) {
  const auto send = [&](std::string text) { progress.send(PullProgress{std::move(text)}); };
  const auto finish = [&](std::string text) { progress.send(PullProgress{std::move(text), true}); };
  HttpClient client(timeout);
  if (!client.ready()) return finish(std::string(kPullErrorPrefix) + " Client HTTP");
  std::string body;
  try {
    // dump throws when the model name is not UTF-8.
    body = json::object({{"model", model}, {"stream", true}}).dump();
  } catch (const json::exception&) {
    return finish(std::string(kPullErrorPrefix) + " Nom de modèle invalide");
  }
  std::string last, error_body;
  std::optional<std::string> server_error;
  const HttpReply reply = client.post_json(base_url + "/api/pull", body, [&](long status, std::string_view line) {
    if (status < 200 || status > 299) {  // an error answer: its text ends the download
      // Lines are joined without a separator. A line that would reach kMaxAnswerBytes is dropped
      // and reading goes on, unlike run_chat, which stops.
      if (error_body.size() + line.size() < kMaxAnswerBytes) error_body.append(line);
      return true;
    }
    if (!is_valid_utf8(line)) return true;
    const json v = json::parse(line, nullptr, false);
    // A parsed value that is not an object still counts, as an empty progress text.
    if (v.is_discarded()) return true;
    if (const std::string* e = server_error_of(v)) {  // the server gave up: nothing more comes
      server_error = *e;
      return false;
    }
    last = pull_progress_text(v);
    send(last);
    return true;
  });
  if (!reply.headers_received) return finish(std::string(kPullErrorPrefix) + " Connexion Ollama");
  if (!reply.success_status())
    return finish(std::string(kPullErrorPrefix) + " " + status_error_text(reply.status, error_body));
  if (server_error) return finish(std::string(kPullErrorPrefix) + " " + *server_error);
  if (reply.too_long) return finish(std::string(kPullErrorPrefix) + " " + kTooLongText);
  // A stream that broke off (the time-out, say) ends like one that ended.
  if (last.find("success") != std::string::npos) return finish(kPullDoneText);
  finish("Fin: " + last);
}

}  // namespace vt
