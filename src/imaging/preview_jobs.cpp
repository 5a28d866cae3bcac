#include "imaging/preview_jobs.h"

#include "imaging/decoder.h"
#include "imaging/preview_analysis.h"
#include "util/threads.h"

namespace vt {

OrError<ColorImage> load_loupe_colour(const std::string& path) {
  OrError<ColorImage> loaded = load_loupe_image(path);
  if (loaded) premultiply_alpha(*loaded.value);
  return loaded;
}

void preview_job(const Sender<DecodeResult>& tx, const std::string& path, ColourLoader load) {
  DecodeResult result;
  result.path = path;
  const bool ran = run_guarded(
      [&] {
        OrError<ColorImage> loaded = load(path);
        if (!loaded) {
          result.error = loaded.error;
          return;
        }
        auto image = std::make_shared<const ColorImage>(std::move(*loaded.value));
        result.analysis = std::make_shared<const PreviewAnalysis>(analyse_preview(*image));
        result.image = std::move(image);
      },
      "preview decode");
  if (!ran) {
    result.image.reset();
    result.analysis.reset();
    result.error = "panic during decode";
  }
  tx.send(std::move(result));
}

void exif_job(const Sender<ExifResult>& tx, const std::string& path, ExifReader read) {
  ExifSummary exif;
  run_guarded([&] { exif = read(path); }, "EXIF read");
  tx.send(ExifResult(path, std::move(exif)));
}

}  // namespace vt
