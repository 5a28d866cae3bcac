/*
 * Tests drive the AI worker through these helpers. WorkerRun builds its fake server first, starts
 * a worker against that server's URL, and keeps both alive together. Results and journal entries
 * come back on receivers: wait_for polls one until a message arrives, and drain takes only what is
 * already queued. base64_decode and write_jpeg turn request payloads and files into bytes a test
 * can compare.
 */
#pragma once
// Shared pieces of the AI tests: a worker started against the fake server,
// waiting on channels, Base64 decoding and small JPEG files.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai_worker.h"
#include "ai/types.h"
#include "fake_ai/fake_ai_server.h"
#include "imaging/jpeg_codec.h"
#include "support/wait_until.h"

namespace vt::test {

using namespace std::chrono_literals;

// An address where nothing listens.
inline std::string refused_url() { return "http://127.0.0.1:" + std::to_string(fake_ai::refused_port()); }

// Polls until a message arrives or the time runs out.
template <class T>
std::optional<T> wait_for(Receiver<T>& rx, std::chrono::milliseconds timeout = kWorkerDeadline) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // A do-while so the receiver is tried at least once, even with a zero timeout.
  do {
    if (auto m = rx.try_recv()) return m;
    std::this_thread::sleep_for(1ms);
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

template <class T>
std::vector<T> drain(Receiver<T>& rx) {
  // Never waits: an empty channel gives an empty vector.
  std::vector<T> out;
  while (auto m = rx.try_recv()) out.push_back(std::move(*m));
  return out;
}

// The worker thread talking to a fake server.
struct WorkerRun {
  // Declared before the worker, so it is built first and its URL is ready when the worker is
  // started.
  fake_ai::FakeAiServer server;
  AiWorker worker;

  explicit WorkerRun(std::chrono::milliseconds timeout = 3s)
      : worker(*start_ai_worker({server.url(), timeout})) {}

  void send(AiJob job) {
    // The count goes up before the job is queued, so it already includes the job by the time the
    // worker can receive it.
    worker.pending->fetch_add(1);
    worker.job_tx.send(std::move(job));
  }
  AiResult run(AiJob job) {
    send(std::move(job));
    // value() throws when no result arrives within kWorkerDeadline, which fails the test.
    return wait_for(worker.result_rx).value();
  }
  std::vector<AiLogEntry> journal() { return drain(worker.journal_rx); }
};

inline AiJob photo_job(AiJobKind kind, std::string path = "/photos/IMG_0001.jpg",
                       std::string b64 = "aW1n", std::string model = "llava:7b") {
  return AiJob{AiJob::Photo{std::move(path), std::move(b64), kind, std::move(model)}};
}

// Each character adds 6 bits, and each full 8 bits gives one byte. Four characters give 24 bits
// and three bytes; two give 12 bits, one byte, and the 4 bits left over are dropped.
inline std::vector<uint8_t> base64_decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = value(c);
    // The first character outside the alphabet ends decoding, whether it is '=' or anything else
    // such as whitespace.
    if (v < 0) break;  // padding
    // Old bits shift out of the 32-bit word, which does no harm because no more than 13 unread
    // bits are ever needed.
    acc = acc << 6 | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  return out;
}

// A solid-colour JPEG file.
inline void write_jpeg(const std::string& path, uint32_t w, uint32_t h, uint8_t r = 120, uint8_t g = 80,
                       uint8_t b = 40) {
  PixelImage rgb{w, h, 3, {}};
  // Three bytes are appended per pixel, w * h times, so a zero width or height leaves the image
  // empty.
  for (size_t i = 0; i < size_t(w) * h; ++i) rgb.pixels.insert(rgb.pixels.end(), {r, g, b});
  const auto jpeg = encode_jpeg_rgb(rgb, 90, true);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.value->data()),
                                              std::streamsize(jpeg.value->size()));
}

}  // namespace vt::test
