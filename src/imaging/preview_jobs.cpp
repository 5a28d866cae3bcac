/*
 * Decodes one photo for the loupe on the worker pool and sends the outcome, either the image and
 * its summaries or the error text, over a channel. For a JPEG whose thumbnail is wanted, the same
 * decode also yields the thumbnail. The thumbnail is stored while the path is set aside in the
 * work queue.
 */
#include "imaging/preview_jobs.h"

#include "imaging/decoder.h"
#include "imaging/file_types.h"
#include "imaging/preview_analysis.h"
#include "util/threads.h"

namespace vt {

OrError<ColorImage> load_loupe_colour(const std::string& path, PixelImage* thumbnail) {
  OrError<ColorImage> loaded = load_loupe_image(path, thumbnail);
  // Alpha is premultiplied only after a successful load; an error passes through unchanged.
  if (loaded) premultiply_alpha(*loaded.value);
  return loaded;
}

void preview_job(const Sender<DecodeResult>& tx, const std::string& path, ColourLoader load,
                 const std::shared_ptr<WorkQueue>& queue) {
  DecodeResult result;
  result.path = path;
  // Set aside by the job, or by the folder read before any worker could take
  // it; given back once the thumbnail is cached, or once the result is out.
  const std::optional<PhotoStamp> wanted = queue ? thumbnail_from_preview_wanted(path) : std::nullopt;
  // A thumbnail is made only when one is wanted and set_aside accepts the path.
  const bool make_thumbnail = wanted && queue->set_aside(path);
  const bool ran = run_guarded(
      [&] {
        PixelImage thumbnail;
        OrError<ColorImage> loaded = load(path, make_thumbnail ? &thumbnail : nullptr);
        if (!loaded) {
          result.error = loaded.error;
          return;
        }
        if (thumbnail.width > 0) store_thumbnail(path, wanted, thumbnail);
        if (queue) queue->give_back(path, thumbnail.width > 0);  // the worker need not wait for the analysis
        auto image = std::make_shared<const ColorImage>(std::move(*loaded.value));
        result.analysis = std::make_shared<const PreviewAnalysis>(analyse_preview(*image));
        result.image = std::move(image);
      },
      "preview decode");
  // Whatever the panic left set is cleared, so the result carries only the error.
  if (!ran) {
    result.image.reset();
    result.analysis.reset();
    result.error = "panic during decode";
  }
  tx.send(std::move(result));
  if (queue) queue->give_back(path);
}

std::optional<PhotoStamp> thumbnail_from_preview_wanted(const std::string& path) {
  // For non-JPEG paths, thumbnail_wanted is never asked.
  return decodes_as_jpeg(path) ? thumbnail_wanted(path) : std::nullopt;
}

void start_preview_job(Sender<DecodeResult> tx, std::string path, std::shared_ptr<WorkQueue> queue) {
  pool_enqueue([tx = std::move(tx), path = std::move(path), queue = std::move(queue)] {
    preview_job(tx, path, load_loupe_colour, queue);
  }, "preview job");
}

}  // namespace vt
