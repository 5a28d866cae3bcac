// fake_ai_server: the fake AI server as a program, for end-to-end runs.
//
//   fake_ai_server [--port N] [--script FILE] [--log FILE] [--max-seconds S]
//
// Listens on 127.0.0.1:N (default 11434; 0 picks a free port), prints
// "listening on <port>" once ready, and serves until SIGTERM/SIGINT or S
// seconds (default 600). Each request is appended to the log as one JSON line
// {"method","target","headers":{…},"body"} as soon as it is read.
//
// Without a script: "/api/tags" lists "llava:7b"; "/api/chat" streams an answer
// that suits the request (a description for a request without "format", else
// one JSON object with every key the prompts ask for); "/api/pull" streams a
// short download ending in "success".
//
// A script is a JSON object {"close_on_accept": bool, "routes": {path: [reply…]}}
// whose replies are used in order (the last one keeps answering), each
//   {"status": 200, "framing": "chunked"|"length"|"close",
//    "lines": ["…"]            one piece per line, LF added,
//    "pieces": [{"data": "…", "delay_ms": 0}],
//    "line_delay_ms": 0, "headers_delay_ms": 0,
//    "hold_open": false, "cut_short": false, "keep_alive": true}
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "fake_ai/fake_ai_server.h"

using json = nlohmann::json;
using namespace vt::fake_ai;

namespace {

Framing framing_of(const std::string& name) {
  if (name == "length") return Framing::ContentLength;
  if (name == "close") return Framing::Close;
  return Framing::Chunked;
}

Reply reply_of(const json& j) {
  Reply r;
  r.status = j.value("status", 200);
  r.framing = framing_of(j.value("framing", "chunked"));
  r.headers_delay_ms = j.value("headers_delay_ms", 0);
  r.hold_open = j.value("hold_open", false);
  r.cut_short = j.value("cut_short", false);
  r.keep_alive = j.value("keep_alive", true);
  const int line_delay = j.value("line_delay_ms", 0);
  for (const json& line : j.value("lines", json::array()))
    r.pieces.push_back({line.get<std::string>() + "\n", line_delay});
  for (const json& p : j.value("pieces", json::array()))
    r.pieces.push_back({p.value("data", ""), p.value("delay_ms", 0)});
  return r;
}

Reply default_chat(const Request& request) {
  const json body = json::parse(request.body, nullptr, false);
  const bool wants_json = body.is_object() && body.contains("format");
  if (!wants_json)
    return chat_reply({"Un paysage ", "de montagne ", "au lever du soleil."});
  const std::string answer =
      "{\"description\": \"Un paysage de montagne au lever du soleil.\", \"artistique\": 4, "
      "\"technique\": 3, \"global\": 4, \"commentaire\": \"Belle lumière.\", \"Exposure2012\": 0.3, "
      "\"Contrast2012\": 10, \"Highlights2012\": -20, \"Shadows2012\": 15, \"Whites2012\": 0, "
      "\"Blacks2012\": -5, \"Clarity2012\": 8, \"Texture2012\": 0, \"Dehaze\": 0, \"Vibrance\": 12, "
      "\"Saturation\": 0, \"Temperature\": 0, \"Tint\": 0, \"meilleure\": 1, \"note\": 4, "
      "\"raison\": \"La plus nette.\"}";
  return chat_reply({answer.substr(0, 40), answer.substr(40)});
}

Reply default_pull(const Request&) {
  Reply r;
  for (const char* line : {R"({"status":"pulling manifest"})",
                           R"({"status":"pulling 1703","total":1000,"completed":250})",
                           R"({"status":"pulling 1703","total":1000,"completed":1000})",
                           R"({"status":"success"})"})
    r.pieces.push_back({std::string(line) + "\n", 50});
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 11434, max_seconds = 600;
  std::string script_path, log_path;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--port") port = std::atoi(argv[i + 1]);
    else if (flag == "--script") script_path = argv[i + 1];
    else if (flag == "--log") log_path = argv[i + 1];
    else if (flag == "--max-seconds") max_seconds = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // Signals are taken by sigwait below, not by a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  FakeAiServer server{uint16_t(port)};
  if (!server.listening()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  if (!script_path.empty()) {
    std::ifstream in(script_path);
    const json script = json::parse(in, nullptr, false);
    if (!script.is_object()) {
      std::fprintf(stderr, "unreadable script %s\n", script_path.c_str());
      return 2;
    }
    server.close_on_accept(script.value("close_on_accept", false));
    const json routes = script.value("routes", json::object());
    for (const auto& [path, replies] : routes.items()) {
      std::vector<Reply> list;
      for (const json& r : replies) list.push_back(reply_of(r));
      server.script(path, std::move(list));
    }
  } else {
    server.script("/api/tags", {body_reply(200, R"({"models":[{"name":"llava:7b","size":4733363377}]})")});
    server.respond("/api/chat", default_chat);
    server.respond("/api/pull", default_pull);
  }
  std::mutex log_mutex;
  std::ofstream log;
  if (!log_path.empty()) log.open(log_path, std::ios::app);
  server.on_request([&](const Request& r) {
    if (!log.is_open()) return;
    json headers = json::object();
    for (const auto& [k, v] : r.headers) headers[k] = v;
    const json line = {{"method", r.method}, {"target", r.target}, {"headers", headers}, {"body", r.body}};
    std::lock_guard lock(log_mutex);
    log << line.dump(-1, ' ', false, json::error_handler_t::replace) << "\n" << std::flush;
  });
  std::printf("listening on %u\n", unsigned(server.port()));
  std::fflush(stdout);

  timespec limit{max_seconds, 0};
  sigtimedwait(&signals, nullptr, &limit);
  server.stop();
  return 0;
}
