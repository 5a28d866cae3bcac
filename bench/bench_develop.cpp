// Timings of the develop routine, the automatic develop and the preview intake.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "state/app_state.h"
#include "state/previews.h"
#include "develop/auto_develop.h"
#include "develop/develop.h"
#include "imaging/preview_analysis.h"

namespace {

using namespace vt;

ColorImage photo_like(uint32_t w, uint32_t h) {
  ColorImage img;
  img.width = w, img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  uint32_t seed = 12345;
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    // A linear congruential step per pixel; the fixed starting seed makes every image identical
    // from run to run.
    seed = seed * 1664525u + 1013904223u;
    const uint32_t x = uint32_t(i % w), y = uint32_t(i / w);
    // Red adds seed >> 28 (0 to 15), green seed >> 26 (0 to 63) and blue seed >> 24 (0 to 255) to
    // their gradients, and & 255 wraps the sums; at width 400, x 399 gives a red gradient of 254.
    img.rgba[4 * i] = uint8_t((x * 255 / w + (seed >> 28)) & 255);
    img.rgba[4 * i + 1] = uint8_t((y * 255 / h + (seed >> 26)) & 255);
    img.rgba[4 * i + 2] = uint8_t(((x + y) * 127 / (w + h) + (seed >> 24)) & 255);
    img.rgba[4 * i + 3] = 255;
  }
  return img;
}

// Every step of the routine enabled.
AdjustParams busy_settings() {
  AdjustParams p;
  p.brightness = 0.3f, p.highlights = -40, p.shadows = 35, p.whites = 20, p.blacks = -15;
  p.contrast = 25, p.temperature = 30, p.tint = -10, p.vibrance = 40, p.saturation = -20;
  p.texture = 50, p.clarity = 30, p.dehaze = 15;
  return p;
}

// Best of `runs` wall-clock times, in milliseconds.
double best_ms(int runs, const std::function<void()>& body) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const auto t1 = std::chrono::steady_clock::now();
    // Only the fastest run is kept, which reduces the effect of other load on the machine.
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  const ColorImage small = photo_like(400, 266);
  const ColorImage full = photo_like(2400, 1600);
  const AdjustParams p = busy_settings();
  // Each run adds one byte or field of its result to sink, and main returns 1 only if the total is
  // exactly 12345.
  size_t sink = 0;

  std::printf("develop_pixels_400x266: %.3f ms\n",
              best_ms(50, [&] { sink += develop_pixels(small, p).rgba[0]; }));
  std::printf("develop_pixels_2400x1600_one_core: %.2f ms\n",
              best_ms(10, [&] { sink += develop_pixels(full, p).rgba[0]; }));
  std::printf("develop_pixels_2400x1600_pool: %.2f ms\n",
              best_ms(20, [&] { sink += develop_pixels_parallel(full, p).rgba[0]; }));
  std::printf("auto_adjust_params_2400x1600: %.2f ms\n",
              best_ms(10, [&] { sink += size_t(auto_adjust_params(full).brightness); }));
  std::printf("preview_analysis_2400x1600_pool_side: %.2f ms\n",
              best_ms(10, [&] { sink += analyse_preview(full).histogram.bins[0][0]; }));

  // GUI-thread cost of taking one preview in, as the preview job sends it
  // (texture upload through the default fake backend, so no GPU time).
  AppState app;
  // The image and its analysis are built once and shared by every send, so only the path changes
  // between runs.
  auto image = std::make_shared<const ColorImage>(full);
  auto analysis = std::make_shared<const PreviewAnalysis>(analyse_preview(full));
  int n = 0;
  const double gui = best_ms(20, [&] {
    // The path counter makes each sent path distinct, and the precomputed analysis rides along
    // with the image.
    app.preview_tx.send(DecodeResult{"/bench/" + std::to_string(n++) + ".jpg", image, {}, analysis});
    poll_decoded(app);
  });
  std::printf("poll_decoded_2400x1600_gui_thread: %.3f ms\n", gui);
  const double gui_local = best_ms(5, [&] {
    // The same image is sent with no analysis attached, over five runs.
    app.preview_tx.send(DecodeResult{"/bench/" + std::to_string(n++) + ".jpg", image, {}, nullptr});
    poll_decoded(app);
  });
  std::printf("poll_decoded_2400x1600_analysis_on_gui_thread: %.2f ms\n", gui_local);
  return sink == 12345 ? 1 : 0;
}
