#pragma once
// A scripted stand-in for the local AI server, on a real socket of 127.0.0.1:
// minimal HTTP/1.1 (keep-alive, Content-Length request bodies), replies scripted
// per path with their status, body framing, pieces, delays and gates, and every
// request recorded with its exact body bytes. Used in-process by the unit tests
// and benchmarks, and by the fake_ai_server program for end-to-end runs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vt::fake_ai {

using Clock = std::chrono::steady_clock;

enum class Framing { ContentLength, Chunked, Close };

// Holds a piece back until the test opens it (or the server stops).
class Gate {
 public:
  void open();
  void wait(const std::atomic<bool>& stop);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool opened_ = false;
};

struct Piece {
  std::string data;
  int delay_ms = 0;            // slept before the piece is written
  std::shared_ptr<Gate> gate;  // waited for before the delay
};

struct Reply {
  int status = 200;
  Framing framing = Framing::Chunked;  // a chunked reply writes one chunk per piece
  std::vector<Piece> pieces;
  int headers_delay_ms = 0;  // before the status line
  bool hold_open = false;    // after the last piece, neither end the body nor close
  bool cut_short = false;    // close in mid-body: declared length unmet, or no last chunk
  bool keep_alive = true;    // false: "Connection: close", closed after the reply
};

struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;                                          // exact bytes
  Clock::time_point received;                                // its first byte
  Clock::time_point answered;                                // the reply's last byte (if any)

  // The first header of that name, compared without case; "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// Builds the reply of one request.
using Responder = std::function<Reply(const Request&)>;

class FakeAiServer {
 public:
  // Port 0: any free port. listening() tells whether the bind succeeded.
  explicit FakeAiServer(uint16_t port = 0);
  ~FakeAiServer();
  FakeAiServer(const FakeAiServer&) = delete;
  FakeAiServer& operator=(const FakeAiServer&) = delete;

  bool listening() const { return listen_fd_ >= 0; }
  uint16_t port() const { return port_; }
  std::string url() const;  // "http://127.0.0.1:<port>"

  // Replies of a path, used in order; the last one keeps answering. A path
  // without a script answers 404 with a JSON error object.
  void script(const std::string& path, std::vector<Reply> replies);
  void respond(const std::string& path, Responder responder);
  // Every connection is closed as soon as it is accepted, before any byte.
  void close_on_accept(bool on) { close_on_accept_ = on; }
  // Called with each request as soon as it is read (before the reply).
  void on_request(std::function<void(const Request&)> sink);

  std::vector<Request> requests() const;
  // Waits until `n` requests have been fully answered.
  bool wait_answered(size_t n, std::chrono::milliseconds timeout) const;
  void stop();

 private:
  void accept_loop();
  void serve(int fd);
  Reply reply_for(const Request& request);
  bool pause(int ms) const;  // false when the server stops meanwhile

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> close_on_accept_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::map<std::string, std::vector<Reply>> scripts_;
  std::map<std::string, Responder> responders_;
  std::function<void(const Request&)> sink_;
  std::vector<Request> requests_;
  size_t answered_ = 0;
  std::vector<int> connections_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// Canned streamed chat lines, each ending in LF.
std::string chat_line(std::string_view content, bool done = false);
// The line a server sends when it fails in mid-stream: {"error":…}, LF-ended.
std::string error_line(std::string_view error);
// A chat reply streaming each content as one piece, then a final "done" line.
Reply chat_reply(const std::vector<std::string>& contents, Framing framing = Framing::Chunked);
// A reply whose body is `body` in one piece.
Reply body_reply(int status, std::string body, Framing framing = Framing::ContentLength);
// A loopback port on which nothing listens.
uint16_t refused_port();

}  // namespace vt::fake_ai
