#pragma once
// Small helpers shared by the develop tests: solid images, JPEG files in a
// temporary folder, and bounded waits on channels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "imaging/color_image.h"
#include "support/temp_dir.h"
#include "imaging/jpeg_codec.h"
#include "util/channel.h"
#include "support/wait_until.h"

namespace vt::testing {

inline ColorImage solid(uint32_t w, uint32_t h, std::array<uint8_t, 3> rgb) {
  ColorImage img;
  img.width = w, img.height = h;
  img.rgba.reserve(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) img.rgba.insert(img.rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
  return img;
}

using vt::test::TempDir;

// A baseline JPEG with a horizontal gradient over a base colour.
inline std::string write_jpeg(const std::string& path, uint32_t w, uint32_t h) {
  PixelImage rgb{w, h, 3, {}};
  rgb.pixels.resize(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgb.pixels[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(x * 255 / w), p[1] = 120, p[2] = uint8_t(y * 255 / h);
    }
  auto jpeg = encode_jpeg_rgb(rgb, 90, true);
  EXPECT_TRUE(jpeg) << jpeg.error;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.value->data()), std::streamsize(jpeg.value->size()));
  return path;
}

// The next message within `limit`, or nothing.
template <class T>
std::optional<T> recv_within(Receiver<T>& rx, std::chrono::milliseconds limit = test::kWorkerDeadline) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (auto v = rx.try_recv()) return v;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

}  // namespace vt::testing
