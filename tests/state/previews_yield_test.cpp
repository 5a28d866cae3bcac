// Previews being decoded each keep one thumbnail worker from its next photo,
// half of the workers at most; a preview already decoded and waiting for its
// texture object keeps none.
#include <gtest/gtest.h>

#include "state/previews.h"
#include "support/app_fixture.h"
#include "imaging/decode_worker.h"

namespace vt {
namespace {

TEST(PreviewYield, EachPreviewBeingDecodedHoldsOneWorkerBack) {
  struct Case {
    size_t pending, held, limit;
  };
  const Case cases[] = {{0, 0, 8}, {1, 0, 7}, {2, 1, 7}, {1, 1, 8}, {4, 0, 4}, {6, 0, 4}};
  static_assert(kDecodeWorkers == 8);
  for (const Case& c : cases) {
    AppState app;
    test::show_photos(app, 10);
    Sender<DecodeResult> tx = test::open_thumbnail_channel(app);
    for (size_t i = 0; i < c.pending; ++i) app.pending_previews.insert(test::photo(i));
    for (size_t i = 0; i < c.held; ++i) {
      DecodeResult r;
      r.path = test::photo(i);
      app.held_previews.push_back(std::move(r));
    }
    yield_workers_to_previews(app);
    EXPECT_EQ(app.work_queue->decode_limit(), c.limit) << c.pending << " pending, " << c.held << " held";
  }
  AppState no_folder;  // no queue yet: nothing to hold back
  no_folder.pending_previews.insert("/a.jpg");
  yield_workers_to_previews(no_folder);
}

}  // namespace
}  // namespace vt
