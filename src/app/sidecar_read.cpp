/*
 * Reads photo sidecars into the state, each read seeing the record already held for that photo.
 * The batch reads every file in parallel into its own slot, then merges serially in list order, so
 * no map is written while tasks read it.
 */
#include "app/sidecar_read.h"

#include <oneapi/tbb/parallel_for.h>

#include <vector>

#include "app/app_state.h"
#include "catalog/xmp_reader.h"

namespace vt {

namespace {

PhotoSidecarRead read_one(const AppState& app, const std::string& photo) {
  const auto it = app.metas.find(photo);
  return read_photo_sidecar(photo, it == app.metas.end() ? nullptr : &it->second);
}

// Only parts the read produced are assigned; an absent part leaves that photo's existing entry
// untouched.
void store(AppState& app, const std::string& photo, PhotoSidecarRead&& read) {
  if (read.develop) app.develop[photo] = *read.develop;
  if (read.meta) app.metas[photo] = std::move(*read.meta);
  if (read.crop) app.crops[photo] = *read.crop;
}

}  // namespace

void read_xmp_sidecars(AppState& app) {
  std::vector<PhotoSidecarRead> reads(app.files.size());
  // The maps are only read here; each slot is written by one task.
  tbb::parallel_for(size_t{0}, app.files.size(), [&](size_t i) { reads[i] = read_one(app, app.files[i]); });
  for (size_t i = 0; i < app.files.size(); ++i) store(app, app.files[i], std::move(reads[i]));
}

void read_xmp_sidecar(AppState& app, const std::string& photo) { store(app, photo, read_one(app, photo)); }

}  // namespace vt
