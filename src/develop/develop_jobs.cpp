/*
 * Queues the develop work on the shared pool. Each public call moves its arguments into a pool job
 * that develops rows in parallel with develop_pixels_parallel and sends a DevelopResult on the
 * given channel. The two full-size jobs share full_size_develop and differ only in where the image
 * comes from. The automatic job first derives its settings from the very image it develops.
 */
#include "develop/develop_jobs.h"

#include "develop/auto_develop.h"
#include "develop/develop.h"
#include "imaging/preview_jobs.h"
#include "util/threads.h"

namespace vt {

namespace {

SharedImage share(ColorImage image) { return std::make_shared<const ColorImage>(std::move(image)); }

// Runs a full-size develop; whatever happens, one result goes out so that the
// busy flag of the starter falls.
void full_size_develop(const Sender<DevelopResult>& tx, const std::string& path,
                       const AdjustParams& params, const std::function<SharedImage()>& source) {
  // The result starts without an image and gets one only when the source yields an image and the
  // develop completes, so any other outcome still sends the path and settings with a null image.
  DevelopResult result{path, params, nullptr};
  run_guarded(
      [&] {
        SharedImage image = source();
        if (image) result.image = share(develop_pixels_parallel(*image, params));
      },
      "full-size develop");
  tx.send(std::move(result));
}

}  // namespace

void auto_develop_job(Sender<DevelopResult> tx, std::string path, SharedImage cached) {
  pool_enqueue(
      [tx = std::move(tx), path = std::move(path), cached = std::move(cached)] {
        SharedImage image = cached;
        if (!image) {
          OrError<ColorImage> loaded = load_loupe_colour(path);
          // This is the one path of these jobs that sends nothing.
          if (!loaded) return;
          image = share(std::move(*loaded.value));
        }
        // The settings are computed from the same image they are then applied to.
        const AdjustParams params = auto_adjust_params(*image);
        tx.send(DevelopResult{path, params, share(develop_pixels_parallel(*image, params))});
      },
      "automatic develop");
}

void develop_cached_job(Sender<DevelopResult> tx, std::string path, SharedImage image,
                        AdjustParams params) {
  pool_enqueue(
      [tx = std::move(tx), path = std::move(path), image = std::move(image), params] {
        // The source is called inside full_size_develop before it returns, while the captured
        // image is still held by this job.
        full_size_develop(tx, path, params, [&] { return image; });
      },
      "full-size develop");
}

void develop_file_job(Sender<DevelopResult> tx, std::string path, AdjustParams params) {
  pool_enqueue(
      [tx = std::move(tx), path = std::move(path), params] {
        // Loading happens inside the guarded section, so an unreadable photo gives a result with a
        // null image rather than no result.
        full_size_develop(tx, path, params, [&]() -> SharedImage {
          OrError<ColorImage> loaded = load_loupe_colour(path);
          return loaded ? share(std::move(*loaded.value)) : nullptr;
        });
      },
      "full-size develop");
}

}  // namespace vt
