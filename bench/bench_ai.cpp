// AI core figures: the image of a photo job, a long streamed answer, and the
// encoding of a ten-photo burst of 24-MP JPEG files.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The test fixtures' JPEG builders serve the benchmark too.
#include "support/decode_fixtures.h"
#include "ai/ai_image.h"
#include "ai/burst_pick.h"
#include "ai/chat.h"
#include "ai/prompts.h"
#include "fake_ai/fake_ai_server.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// CPU time of the calling thread, in milliseconds.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Seconds and nanoseconds both become milliseconds, so 1 s plus 500,000 ns gives 1000.5 ms.
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Elapsed steady-clock time since t0 as a double in milliseconds, so fractions of a millisecond
// survive.
double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void bench_photo_image() {
  vt::ColorImage img{2400, 1600, std::vector<uint8_t>(size_t(2400) * 1600 * 4)};
  // Each byte, alpha included, takes the top eight bits of its index times a fixed multiplier,
  // which gives noise-like values; index 0 gives 0.
  for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = uint8_t((i * 2654435761u) >> 24);
  for (size_t y = 0; y < 1600; ++y)  // smooth content, as a photo has, over the noise's lowest bits
    for (size_t x = 0; x < 2400; ++x) {
      uint8_t* p = &img.rgba[(y * 2400 + x) * 4];
      // Each colour channel is a gradient plus the noise's three lowest bits (0 to 7), and uint8_t
      // wraps: at x 2399, y 1599 blue is 3998 / 16 = 249, plus up to 7, so it can wrap to 0.
      p[0] = uint8_t(x / 10 + (p[0] & 7));
      p[1] = uint8_t(y / 7 + (p[1] & 7));
      p[2] = uint8_t((x + y) / 16 + (p[2] & 7));
    }
  constexpr int kRounds = 30;
  size_t bytes = 0;
  const auto t0 = Clock::now();
  // Sizes are summed so the mean output size can be printed next to the mean time.
  for (int i = 0; i < kRounds; ++i) bytes += vt::encode_ai_image(img, 1024).size();
  std::printf("encode_ai_image_2400x1600_at_1024: %.2f ms\n", ms_since(t0) / kRounds);
  std::printf("encode_ai_image_base64_size: %.0f KiB\n", double(bytes) / kRounds / 1024);
}

void bench_streamed_answer() {
  constexpr int kLines = 10'000;
  vt::fake_ai::FakeAiServer server;
  std::string body;
  for (int i = 0; i < kLines; ++i) body += vt::fake_ai::chat_line(i % 7 == 0 ? " mot" : "s");
  body += vt::fake_ai::chat_line("", true);
  server.script("/api/chat", {vt::fake_ai::body_reply(200, body)});
  vt::HttpClient client(std::chrono::seconds(30));
  // Starting at 1e9 means the first round always sets both best values.
  double best_wall = 1e9, best_cpu = 1e9;
  for (int round = 0; round < 5; ++round) {
    // Each round gets its own channel, so the drainer of one round never sees another round's
    // entries.
    auto [tx, rx] = vt::channel<vt::AiLogEntry>();
    // The GUI takes the snapshots every frame, every 30 ms while a job runs.
    std::atomic<bool> streaming{true};
    // The init-capture binds rx by reference; the loop empties the channel, then sleeps 30 ms
    // until streaming is cleared.
    std::thread gui([&rx = rx, &streaming] {
      while (streaming) {
        while (rx.try_recv()) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
    });
    const vt::JournalLine line{&tx, 1, "00:00:00", "IMG_0001.jpg", std::string(vt::PROMPT_COMBINED)};
    const auto t0 = Clock::now();
    // Only the calling thread's CPU time is counted, so the drainer thread's work stays out of the
    // figure.
    const double cpu0 = thread_cpu_ms();
    const vt::ChatOutcome out =
        vt::run_chat(client, server.url() + "/api/chat", {"m", line.prompt, {"aW1n"}, true, 0.1}, line);
    best_cpu = std::min(best_cpu, thread_cpu_ms() - cpu0);
    best_wall = std::min(best_wall, ms_since(t0));
    // The drainer must be stopped and joined before tx and rx go out of scope, because it holds a
    // reference to rx.
    streaming = false;
    gui.join();
    if (out.error) std::printf("stream error: %s\n", out.error->c_str());
  }
  std::printf("stream_10000_answer_lines_worker_cpu: %.1f ms\n", best_cpu);
  std::printf("stream_10000_answer_lines_wall: %.1f ms\n", best_wall);
}

void bench_burst_encoding() {
  // The process id in the name keeps concurrent runs in separate directories.
  const fs::path dir = fs::temp_directory_path() / ("vt-bench-ai-" + std::to_string(getpid()));
  fs::create_directories(dir / "data");
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < 10; ++i) {
    paths.push_back((dir / ("IMG_" + std::to_string(i) + ".jpg")).string());
    const fx::Bytes jpeg = fx::jpeg_noisy(6000, 4000, i + 1, 90);
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  }
  double best = 1e9;
  size_t encoded = 0;
  for (int round = 0; round < 3; ++round) {
    const auto t0 = Clock::now();
    const auto images = vt::encode_burst_photos(paths, 1024);
    best = std::min(best, ms_since(t0));
    encoded = 0;
    // Only non-empty results count as encoded; the count is reset every round, so the last round's
    // count is printed.
    for (const auto& b64 : images) encoded += !b64.empty();
  }
  std::printf("encode_burst_10x24MP_at_1024: %.0f ms\n", best);
  std::printf("burst_photos_encoded: %zu count\n", encoded);
  fs::remove_all(dir);
}

}  // namespace

int main() {
  bench_photo_image();
  bench_streamed_answer();
  bench_burst_encoding();
  return 0;
}
