/*
 * Drives one reused libcurl easy handle. perform resets its options for each request, installs
 * on_header and on_body with a Transfer as their shared state, and turns the libcurl result into
 * an HttpReply. A callback that returns 0 aborts the transfer; Transfer::stopped marks that abort
 * as a normal end, so no error is reported. post_json puts a LineSplitter between libcurl's pieces
 * and the caller's line reader, bounding each line by kMaxLineBytes.
 */
#include "ai/http_client.h"

#include <curl/curl.h>

#include <cstring>

namespace vt {

namespace {

// Reached by both callbacks through their user pointer; it lives on perform's stack for one
// transfer only.
struct Transfer {
  const BytesReader* body = nullptr;
  HttpReply reply;
  bool stopped = false;  // the reader asked to stop: a normal end
};

// Each status line overwrites the status, so a 100 answer followed by a 200 ends at 200. The
// number is read after the first space, and a line without a space gives 0.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const size_t space = line.find(' ');
    t.reply.status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
  } else if ((line == "\r\n" || line == "\n") && t.reply.status >= 200) {
    t.reply.headers_received = true;  // interim 1xx answers end with a blank line too
    if (!*t.body) {                   // nobody reads the body: the headers are the answer
      t.stopped = true;
      return 0;
    }
  }
  return size * count;
}

// Any body byte proves the headers arrived, so it marks them even if no blank line was seen.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  t.reply.headers_received = true;
  if (!*t.body || !(*t.body)(t.reply.status, std::string_view(data, size * count))) {
    t.stopped = true;
    return 0;  // aborts the transfer; reported as a write error
  }
  return size * count;
}

// Example: a refused connection gives "Connexion au serveur IA impossible (…)". The parentheses
// hold libcurl's error buffer, or curl_easy_strerror when the buffer is empty.
std::string error_text(CURLcode rc, const char* detail) {
  const char* what = "Erreur HTTP";
  switch (rc) {
    case CURLE_COULDNT_CONNECT: what = "Connexion au serveur IA impossible"; break;
    case CURLE_OPERATION_TIMEDOUT: what = "Délai dépassé"; break;
    case CURLE_GOT_NOTHING: what = "Le serveur IA a fermé la connexion sans répondre"; break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR: what = "Réponse interrompue"; break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: what = "Adresse du serveur IA invalide"; break;
    default: break;
  }
  return std::string(what) + " (" + (detail && *detail ? detail : curl_easy_strerror(rc)) + ")";
}

// Splits streamed pieces into lines without re-scanning what was already seen.
class LineSplitter {
 public:
  explicit LineSplitter(const LineReader& lines) : lines_(lines) {}

  // The text before each LF goes straight to the reader when nothing is pending; otherwise it is
  // joined to the pending tail. The bound counts pending plus new bytes, LF excluded, and is
  // checked before storing. Example: pieces "ab" then "c\nd" deliver "abc" and keep "d" pending.
  bool feed(long status, std::string_view piece) {
    while (!piece.empty()) {
      const auto* lf = static_cast<const char*>(std::memchr(piece.data(), '\n', piece.size()));
      const size_t len = lf ? size_t(lf - piece.data()) : piece.size();
      if (pending_.size() + len > kMaxLineBytes) {
        too_long_ = true;
        return false;
      }
      if (!lf) {
        pending_.append(piece);
        return true;
      }
      bool go_on;
      if (pending_.empty()) {
        go_on = deliver(status, piece.substr(0, len));
      } else {
        pending_.append(piece.substr(0, len));
        go_on = deliver(status, pending_);
        pending_.clear();
      }
      if (!go_on) return false;
      // len + 1 also drops the LF itself.
      piece.remove_prefix(len + 1);
    }
    return true;
  }

  // The body ended cleanly: what follows the last LF is a line too.
  void finish(long status) {
    if (!pending_.empty()) deliver(status, pending_);
    pending_.clear();
  }
  bool too_long() const { return too_long_; }

 private:
  bool deliver(long status, std::string_view line) {
    // Only one CR is removed, so "a\r\r\n" arrives as "a\r".
    if (line.ends_with('\r')) line.remove_suffix(1);
    return lines_(status, line);
  }
  // Held by reference, so the splitter must not outlive the reader; in post_json both are locals.
  const LineReader& lines_;
  std::string pending_;
  bool too_long_ = false;
};

}  // namespace

// curl_easy_init may give null; perform then answers kNoClientText without headers.
HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : curl_(curl_easy_init()), timeout_ms_(long(timeout.count())) {}

HttpClient::~HttpClient() {
  if (curl_) curl_easy_cleanup(curl_);
}

HttpReply HttpClient::perform(const std::string& url, const std::string* post_body,
                              const BytesReader& body) {
  Transfer t;
  t.body = &body;
  if (!curl_) {
    t.reply.error = kNoClientText;
    return t.reply;
  }
  // The error buffer lives in this frame, so it is detached from the handle once the transfer
  // ends.
  char detail[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  curl_easy_reset(curl_);  // keeps the open connection for the next request
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  // An https or other scheme fails as an unsupported protocol and is reported as an invalid
  // address.
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");  // photos never go through a proxy
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, timeout_ms_);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &t);
  if (post_body) {
    headers = curl_slist_append(headers, "Content-Type: application/json");
    // No "Expect: 100-continue": a large body would wait for an interim answer first.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy POSTFIELDS, so the body must stay alive until curl_easy_perform
    // returns.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, post_body->data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(post_body->size()));
  } else {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  }
  const CURLcode rc = curl_easy_perform(curl_);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  // A write error is the abort that a callback asked for; it counts as a normal end only when
  // stopped is set.
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.stopped)) t.reply.error = error_text(rc, detail);
  return t.reply;
}

HttpReply HttpClient::get(const std::string& url, const BytesReader& body) {
  return perform(url, nullptr, body);
}

// reader_stopped tells a stop asked by the line reader apart from one forced by a too-long line.
HttpReply HttpClient::post_json(const std::string& url, const std::string& json,
                                const LineReader& lines) {
  LineSplitter splitter(lines);
  bool reader_stopped = false;
  const BytesReader bytes = [&](long status, std::string_view piece) {
    if (splitter.feed(status, piece)) return true;
    reader_stopped = !splitter.too_long();
    return false;
  };
  HttpReply reply = perform(url, &json, bytes);
  if (splitter.too_long()) {
    reply.error = kTooLongText;
    reply.too_long = true;
  } else if (reply.complete() && !reader_stopped) {
    splitter.finish(reply.status);
  }
  return reply;
}

}  // namespace vt
