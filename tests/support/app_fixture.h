#pragma once
// A small application state with a displayed list of photos that need not exist.
#include <string>
#include <vector>

#include "state/app_state.h"
#include "imaging/color_image.h"
#include "imaging/work_queue.h"
#include "support/test_clock.h"

namespace vt::test {

inline std::string photo(size_t i) {
  char name[48];
  std::snprintf(name, sizeof name, "/shoot/IMG_%04zu.JPG", i);
  return name;
}

// `n` photos, all displayed, the first one current, no folder work running.
inline void show_photos(AppState& app, size_t n) {
  app.files.clear();
  for (size_t i = 0; i < n; ++i) app.files.push_back(photo(i));
  app.visible = app.files;
  app.current = n ? std::optional<size_t>(0) : std::nullopt;
}

// The thumbnail channel and queue of an opened folder; the sender stands for
// the decode workers. The state's clock stands still, so that each frame takes
// its 32 results however slow the machine is.
inline Sender<DecodeResult> open_thumbnail_channel(AppState& app) {
  TestClock{}.drive(app);
  auto [tx, rx] = channel<DecodeResult>();
  app.thumbs_rx = std::move(rx);
  app.work_queue = std::make_shared<WorkQueue>();
  return std::move(tx);
}

inline SharedImage tiny_image() {
  auto img = std::make_shared<ColorImage>();
  img->width = 2;
  img->height = 2;
  img->rgba.assign(16, 200);
  return img;
}

}  // namespace vt::test
