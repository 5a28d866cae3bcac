/*
 * Builds the streamed /api/chat request and reads its answer through HttpClient::post_json,
 * sending each growing answer to the journal. run_chat serializes the request first. Its line
 * reader then does one of two things: it keeps error bodies on non-2xx statuses, or it appends
 * each content piece until a line has "done": true or carries an "error" string. After the
 * transfer, one failure is picked in a fixed order of precedence. JournalLine holds the fields
 * that every journal snapshot repeats.
 */
#include "ai/chat.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "util/plain_text.h"
#include "util/unicode.h"

namespace vt {

namespace {

using json = nlohmann::json;

// True only for a JSON boolean true; a string "true" or the number 1 both count as false.
bool is_true(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The "message"."content" string of a streamed line, if it has one.
const std::string* content_of(const json& object) {
  const auto m = object.find("message");
  if (m == object.end() || !m->is_object()) return nullptr;
  const auto c = m->find("content");
  return c != m->end() && c->is_string() ? &c->get_ref<const std::string&>() : nullptr;
}

}  // namespace

const std::string* server_error_of(const json& value) {
  if (!value.is_object()) return nullptr;
  const auto e = value.find("error");
  return e != value.end() && e->is_string() ? &e->get_ref<const std::string&>() : nullptr;
}

// The trimmed body is replaced by the "error" string when it parses as an object holding one, then
// passed through utf8_lossy. Example: status 500 with {"error":"boom"} gives "HTTP 500: boom"; a
// blank body gives "HTTP 500".
std::string status_error_text(long status, const std::string& body) {
  std::string text(trim_white_space(body));
  const json v = json::parse(text, nullptr, false);
  if (const std::string* e = server_error_of(v)) text = *e;
  text = utf8_lossy(text);
  const std::string head = "HTTP " + std::to_string(status);
  return text.empty() ? head : head + ": " + text;
}

std::optional<std::string> chat_request_body(const ChatRequest& r) {
  // nlohmann's object is a std::map: keys come out in byte order, as the server expects them.
  json message = json::object({{"content", r.prompt}, {"images", r.images}, {"role", "user"}});
  json body = json::object({{"messages", json::array({std::move(message)})},
                            {"model", r.model},
                            {"options", json::object({{"temperature", r.temperature}})},
                            {"stream", true}});
  // Set after construction; the map still writes "format" first, ahead of "messages".
  if (r.json_answer) body["format"] = "json";
  try {
    return body.dump();
  } catch (const json::exception&) {
    return std::nullopt;  // a text that is not UTF-8
  }
}

// The date is dropped because hours are taken modulo 24, so 3725 s after the epoch gives 01:02:05.
// Each field is below 100, so 16 bytes hold the text and its terminator.
std::string utc_time_of_day(std::chrono::system_clock::time_point when) {
  long long s = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  if (s < 0) s = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600 % 24, s / 60 % 60, s % 60);
  return text;
}

void JournalLine::running(const std::string& answer) const {
  journal->send(AiLogEntry{job_id, std::nullopt, time, name, prompt, answer, false, true});
}

void JournalLine::close(const std::string& answer, bool failed) const {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  journal->send(AiLogEntry{job_id, ms, time, name, prompt, answer, failed, false});
}

std::string ChatOutcome::shown() const {
  if (!error) return answer;
  return answer.empty() ? *error : answer + "\n" + *error;
}

ChatOutcome run_chat(HttpClient& client, const std::string& url, const ChatRequest& request,
                     const JournalLine& line) {
  ChatOutcome out;
  const std::optional<std::string> body = chat_request_body(request);
  if (!body) {
    out.error = "Requête invalide (texte non UTF-8)";
    return out;
  }
  std::string error_body;
  std::optional<std::string> server_error;
  bool done = false, too_long = false;
  const HttpReply reply = client.post_json(url, *body, [&](long status, std::string_view text) {
    if (status < 200 || status > 299) {  // an error answer: keep its body for the message
      // Reaching the bound stops the read; status_error_text then uses what was kept so far.
      if (error_body.size() + text.size() >= kMaxAnswerBytes) return false;
      if (!error_body.empty()) error_body += '\n';
      error_body.append(text);
      return true;
    }
    if (text.empty() || !is_valid_utf8(text)) return true;
    const json v = json::parse(text, nullptr, false);
    if (!v.is_object()) return true;  // not JSON (discarded) or another shape
    if (const std::string* e = server_error_of(v)) {
      server_error = kServerErrorPrefix + *e;
      return false;
    }
    if (const std::string* piece = content_of(v)) {
      // Checked before appending, so the answer never exceeds kMaxAnswerBytes; a piece that would
      // cross it fails the exchange instead of being cut.
      if (out.answer.size() + piece->size() > kMaxAnswerBytes) {
        too_long = true;
        return false;
      }
      out.answer += *piece;
      line.running(out.answer);
    }
    // The read stops at the first line whose "done" is true, so no later line can reset done.
    done = is_true(v, "done");
    return !done;
  });
  // The first matching case wins: a failed connection, then a non-2xx status, then an "error"
  // line, then a bound, then a missing "done".
  if (!reply.headers_received)
    out.error = reply.error;  // the request could not be made
  else if (!reply.success_status())
    out.error = status_error_text(reply.status, error_body);
  else if (server_error)
    out.error = std::move(server_error);
  else if (too_long || reply.too_long)
    out.error = kTooLongText;
  else if (!done)
    out.error = kIncompleteText;  // the body ended, or broke off (a time-out, say), too early
  return out;
}

}  // namespace vt
