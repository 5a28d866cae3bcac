/*
 * Runs the scripted test HTTP server on loopback. The constructor binds the listener and starts
 * accept_loop, which gives each accepted connection its own serve thread. serve parses requests
 * with read_request, records each in requests_ under mutex_, and gets its reply from reply_for: a
 * responder if one is set, otherwise the path's script. It then writes the head and each piece
 * with the chosen framing, gates and delays. stop sets stopping_, joins the acceptor, shuts down
 * open connections and joins the serve threads, while cv_ wakes both wait_answered and pause.
 */
#include "fake_ai/fake_ai_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <nlohmann/json.hpp>

namespace vt::fake_ai {

namespace {

// send may write only part of the data, so the loop resends the rest; MSG_NOSIGNAL makes a peer
// that closed give an error instead of SIGPIPE.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(size_t(n));
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Reads one request from the connection; false when it closed or broke.
bool read_request(int fd, std::string& buffer, Request& out) {
  size_t head_end;
  bool first = true;
  // The buffer may already hold a pipelined request left over from the previous read, so it is
  // searched before any recv.
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    if (first && buffer.empty()) out.received = Clock::now();
    first = false;
    buffer.append(chunk, size_t(n));
  }
  // When the whole head was already buffered, no recv ran and the arrival time is taken here.
  if (first) out.received = Clock::now();
  const std::string head = buffer.substr(0, head_end);
  // Removes the head and its blank line; leftover bytes stay for the body and the next request.
  buffer.erase(0, head_end + 4);
  size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  // The method runs up to the first space and the target up to the last one, so "GET /api/tags
  // HTTP/1.1" gives s1 = 3, s2 = 13 and target "/api/tags".
  const size_t s1 = request_line.find(' '), s2 = request_line.rfind(' ');
  if (s1 == std::string::npos || s2 <= s1) return false;
  out.method = request_line.substr(0, s1);
  out.target = request_line.substr(s1 + 1, s2 - s1 - 1);
  // A header line without a colon is skipped; leading spaces of the value are dropped, trailing
  // ones kept.
  while (line_end != std::string::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t v = colon + 1;
    while (v < line.size() && line[v] == ' ') ++v;
    out.headers.emplace_back(line.substr(0, colon), line.substr(v));
  }
  const std::string length = out.header("Content-Length");
  // Without Content-Length the body is empty.
  const size_t size = length.empty() ? 0 : std::stoul(length);
  while (buffer.size() < size) {
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, size_t(n));
  }
  // Bytes past the declared length stay buffered for the next request on a keep-alive connection.
  out.body = buffer.substr(0, size);
  buffer.erase(0, size);
  return true;
}

}  // namespace

void Gate::open() {
  {
    std::lock_guard lock(mutex_);
    opened_ = true;
  }
  cv_.notify_all();
}

void Gate::wait(const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  while (!opened_ && !stop) cv_.wait_for(lock, std::chrono::milliseconds(10));
}

std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return v;
  return {};
}

bool Request::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
    return h.first.size() == name.size() && strncasecmp(h.first.data(), name.data(), name.size()) == 0;
  });
}

FakeAiServer::FakeAiServer(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // On any failure listen_fd_ stays -1 and no thread starts, which listening() reports.
  if (fd < 0) return;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  socklen_t len = sizeof addr;
  // getsockname reads back the port the system chose when port is 0.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return;
  }
  listen_fd_ = fd;
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeAiServer::~FakeAiServer() { stop(); }

std::string FakeAiServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeAiServer::script(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier script of the path.
  scripts_[path] = std::move(replies);
}

void FakeAiServer::respond(const std::string& path, Responder responder) {
  std::lock_guard lock(mutex_);
  // A responder is looked up before the script, so it takes precedence for that path.
  responders_[path] = std::move(responder);
}

void FakeAiServer::on_request(std::function<void(const Request&)> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

std::vector<Request> FakeAiServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeAiServer::wait_answered(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // answered_ also counts replies cut short or ended by stop, since serve increments it whatever
  // the write result.
  return cv_.wait_for(lock, timeout, [&] { return answered_ >= n; });
}

void FakeAiServer::stop() {
  // exchange makes a second call, such as the destructor's after an explicit stop, return at once.
  if (stopping_.exchange(true)) return;
  // The acceptor is joined first so no thread is appended to threads_ while they are being joined.
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);  // wakes blocked reads
  }
  // Wakes pause so pending delays and hold_open loops end.
  cv_.notify_all();
  for (auto& t : threads_) t.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

bool FakeAiServer::pause(int ms) const {
  // A zero or negative delay returns at once without locking.
  if (ms <= 0) return !stopping_;
  std::unique_lock lock(mutex_);
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
}

void FakeAiServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms poll timeout lets the loop notice stopping_ without a connection arriving.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (close_on_accept_) {
      ::close(fd);
      continue;
    }
    std::lock_guard lock(mutex_);
    connections_.push_back(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

Reply FakeAiServer::reply_for(const Request& request) {
  // The query string is ignored when matching a path.
  const std::string path = request.target.substr(0, request.target.find('?'));
  std::unique_lock lock(mutex_);
  if (const auto r = responders_.find(path); r != responders_.end()) {
    const Responder responder = r->second;
    // The responder is a copy called without the lock, so a slow responder does not hold mutex_
    // against other connections.
    lock.unlock();
    return responder(request);
  }
  auto s = scripts_.find(path);
  if (s == scripts_.end() || s->second.empty())
    return body_reply(404, "{\"error\":\"404 page not found\"}");
  Reply reply = s->second.front();
  // The last reply is never removed, so it keeps answering every later request.
  if (s->second.size() > 1) s->second.erase(s->second.begin());
  return reply;
}

void FakeAiServer::serve(int fd) {
  std::string buffer;
  for (;;) {
    Request request;
    if (!read_request(fd, buffer, request)) break;
    size_t index;
    std::function<void(const Request&)> sink;
    {
      std::lock_guard lock(mutex_);
      // The index is kept because other connections may append to requests_ before the answer time
      // is set.
      index = requests_.size();
      requests_.push_back(request);
      sink = sink_;
    }
    if (sink) sink(request);
    const Reply reply = reply_for(request);
    if (!pause(reply.headers_delay_ms)) break;
    size_t total = 0;
    for (const Piece& p : reply.pieces) total += p.data.size();
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                       "\r\nContent-Type: application/json; charset=utf-8\r\n";
    // With cut_short the declared length is 1000 bytes more than is ever sent.
    if (reply.framing == Framing::ContentLength)
      head += "Content-Length: " + std::to_string(total + (reply.cut_short ? 1000 : 0)) + "\r\n";
    else if (reply.framing == Framing::Chunked)
      head += "Transfer-Encoding: chunked\r\n";
    // The connection closes after the reply for Close framing, a reply without keep-alive, or a
    // client asking "Connection: close".
    const bool closes = reply.framing == Framing::Close || !reply.keep_alive ||
                        strcasecmp(request.header("Connection").c_str(), "close") == 0;
    if (closes) head += "Connection: close\r\n";
    bool alive = write_all(fd, head + "\r\n");
    for (const Piece& p : reply.pieces) {
      if (!alive) break;
      if (p.gate) p.gate->wait(stopping_);
      if (!pause(p.delay_ms)) alive = false;
      // Empty pieces are never written, since an empty chunk would end a chunked body early.
      if (!alive || p.data.empty()) continue;
      if (reply.framing == Framing::Chunked) {
        char size[32];
        // Chunk sizes are hexadecimal: a 26-byte piece gets "1a".
        std::snprintf(size, sizeof size, "%zx\r\n", p.data.size());
        alive = write_all(fd, size + p.data + "\r\n");
      } else {
        alive = write_all(fd, p.data);
      }
    }
    // hold_open waits until the server stops, then treats the connection as dead so no final chunk
    // is sent.
    if (alive && reply.hold_open) {
      while (pause(50)) {
      }
      alive = false;
    }
    // The zero-length chunk ends a chunked body; cut_short leaves it out.
    if (alive && reply.framing == Framing::Chunked && !reply.cut_short) alive = write_all(fd, "0\r\n\r\n");
    {
      std::lock_guard lock(mutex_);
      // The answer time is set even when a write failed.
      requests_[index].answered = Clock::now();
      ++answered_;
    }
    cv_.notify_all();
    if (!alive || closes || reply.cut_short) break;
  }
  ::shutdown(fd, SHUT_RDWR);
  std::lock_guard lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), fd), connections_.end());
  ::close(fd);
}

std::string chat_line(std::string_view content, bool done) {
  nlohmann::ordered_json line = {{"model", "m"},
                                 {"created_at", "2026-01-01T00:00:00Z"},
                                 {"message", {{"role", "assistant"}, {"content", std::string(content)}}},
                                 {"done", done}};
  // Only the final line carries done_reason.
  if (done) line["done_reason"] = "stop";
  return line.dump() + "\n";
}

std::string error_line(std::string_view error) {
  return nlohmann::json{{"error", std::string(error)}}.dump() + "\n";
}

Reply chat_reply(const std::vector<std::string>& contents, Framing framing) {
  Reply r;
  r.framing = framing;
  for (const std::string& c : contents) r.pieces.push_back({chat_line(c)});
  // Every chat reply ends with an empty-content line marked done.
  r.pieces.push_back({chat_line("", true)});
  return r;
}

Reply body_reply(int status, std::string body, Framing framing) {
  Reply r;
  r.status = status;
  r.framing = framing;
  r.pieces.push_back({std::move(body)});
  return r;
}

uint16_t refused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // bound but never listening: connections are refused
  return ntohs(addr.sin_port);
}

}  // namespace vt::fake_ai
