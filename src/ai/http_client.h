#pragma once
// Blocking HTTP/1.1 client over libcurl for the local AI server: plain http
// only, never through a proxy, no redirects, one total time-out per request
// (connection to the end of the answer), bodies handed over as they stream.
// One client owns one libcurl handle, so its requests reuse the connection.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

typedef void CURL;

namespace vt {

// Total time-outs of the AI clients.
inline constexpr std::chrono::milliseconds kProbeTimeout{2'000};
inline constexpr std::chrono::milliseconds kModelListTimeout{5'000};
inline constexpr std::chrono::milliseconds kChatTimeout{300'000};
inline constexpr std::chrono::milliseconds kPullTimeout{3'600'000};

// Bounds on what the server may send.
inline constexpr size_t kMaxLineBytes = size_t(1) << 20;       // one streamed line
inline constexpr size_t kMaxAnswerBytes = size_t(256) << 10;   // one chat answer
inline constexpr size_t kMaxModelListBytes = size_t(4) << 20;  // the model list body
inline constexpr const char* kTooLongText = "Réponse trop longue";
// The error of every request of a client that libcurl could not make.
inline constexpr const char* kNoClientText = "Client HTTP indisponible";

struct HttpReply {
  bool headers_received = false;  // the final status line and its headers arrived
  long status = 0;
  // The failure, in readable text; empty when the body ended normally or the
  // reader stopped it. Without headers the request could not be made at all.
  std::string error;
  bool too_long = false;  // a line went past kMaxLineBytes (error is kTooLongText)

  bool complete() const { return headers_received && error.empty(); }
  bool success_status() const { return status >= 200 && status <= 299; }
};

// Gets each body line with its LF and one CR before it removed (a last line
// without LF counts too), and the reply's status; returns false to stop reading.
using LineReader = std::function<bool(long status, std::string_view line)>;
// Gets each body piece as it arrives; returns false to stop reading.
using BytesReader = std::function<bool(long status, std::string_view bytes)>;

class HttpClient {
 public:
  explicit HttpClient(std::chrono::milliseconds timeout);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // False when libcurl could not give a handle; every request then fails.
  bool ready() const { return curl_ != nullptr; }

  // GET; `body` may be empty: the request then ends with the headers.
  HttpReply get(const std::string& url, const BytesReader& body);
  // POST of a JSON text with "Content-Type: application/json", read line by line.
  HttpReply post_json(const std::string& url, const std::string& json, const LineReader& lines);

 private:
  HttpReply perform(const std::string& url, const std::string* post_body, const BytesReader& body);
  CURL* curl_ = nullptr;
  long timeout_ms_ = 0;
};

}  // namespace vt
