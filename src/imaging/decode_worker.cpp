#include "imaging/decode_worker.h"

#include <exception>

#include "imaging/thumb_cache.h"
#include "platform/thread_priority.h"
#include "util/threads.h"

namespace vt {

namespace {

// The image counts against the queue's results out for as long as it lives:
// wherever the message ends (taken in, dropped with a closed channel, or its
// send failed), freeing the image gives the room back.
SharedImage counted_image(const std::shared_ptr<WorkQueue>& queue, ColorImage img) {
  const size_t bytes = img.rgba.capacity();
  queue->result_bytes(bytes);
  return SharedImage(new ColorImage(std::move(img)), [queue, bytes](const ColorImage* p) {
    delete p;
    queue->result_done(bytes);
  });
}

DecodeResult decode_one(const std::shared_ptr<WorkQueue>& queue, const std::string& path,
                        const ThumbnailLoader& load) {
  DecodeResult r;
  r.path = path;
  try {
    auto img = load ? load(path) : load_thumbnail(path);
    if (img) {
      premultiply_alpha(*img.value);
      r.image = counted_image(queue, std::move(*img.value));
    } else {
      r.error = std::move(img.error);
    }
  } catch (const std::exception& e) {
    report_panic("decode_worker", e.what());
    r.error = "panic during decode";
  } catch (...) {
    report_panic("decode_worker", "unknown exception");
    r.error = "panic during decode";
  }
  if (!r.image) queue->result_done(0);  // an error text holds no room
  return r;
}

}  // namespace

void decode_worker(std::shared_ptr<WorkQueue> queue, Sender<DecodeResult> tx, ThumbnailLoader load) {
  while (auto path = queue->take_next()) {
    DecodeResult r = decode_one(queue, *path, load);
    queue->decode_finished();
    if (!tx.send(std::move(r))) return;
  }
}

size_t start_decode_workers(const std::shared_ptr<WorkQueue>& queue, const Sender<DecodeResult>& tx, size_t count,
                            ThumbnailLoader load) {
  size_t started = 0;
  for (size_t i = 0; i < count; ++i) {
    auto body = [queue, tx, load] {
      lower_thread_priority();
      decode_worker(queue, tx, load);
    };
    if (spawn_detached(body, "decode_worker")) ++started;
  }
  return started;
}

}  // namespace vt
