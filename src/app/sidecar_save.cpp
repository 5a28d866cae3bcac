#include <oneapi/tbb/parallel_for.h>

#include <unordered_map>
#include <vector>

#include "app/app_state.h"
#include "app/catalog_ops.h"
#include "app/sidecar_writer.h"
#include "catalog/photo_paths.h"
#include "catalog/sidecar_json.h"
#include "catalog/xmp_writer.h"

namespace vt {

namespace {

// One sidecar file and the photo whose data it receives. Photos of the same
// stem share the file: the last one in path order that needs a packet writes
// it, and it is removed only when none of them needs one.
struct SidecarPlan {
  std::string sidecar;
  const std::string* writer = nullptr;
  const ImageMeta* meta = nullptr;
  const AdjustParams* develop = nullptr;
  std::optional<CropRect> crop;
  FileError error;
};

const ImageMeta kNoMeta{};
const AdjustParams kNoDevelop{};

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

std::vector<SidecarPlan> plan_sidecars(const AppState& app) {
  std::vector<SidecarPlan> plans;
  std::unordered_map<std::string, size_t> by_sidecar;
  plans.reserve(app.files.size());
  by_sidecar.reserve(app.files.size());
  for (const std::string& photo : app.files) {
    std::string sidecar = xmp_sidecar_path(photo);
    auto [it, fresh] = by_sidecar.try_emplace(sidecar, plans.size());
    if (fresh) plans.emplace_back().sidecar = std::move(sidecar);
    const ImageMeta* meta = find_in(app.metas, photo);
    const AdjustParams* develop = find_in(app.develop, photo);
    const CropRect* crop = find_in(app.crops, photo);
    std::optional<CropRect> c = crop ? std::optional<CropRect>(*crop) : std::nullopt;
    if (!needs_packet(meta ? *meta : kNoMeta, develop ? *develop : kNoDevelop, c)) continue;
    SidecarPlan& p = plans[it->second];
    p.writer = &photo;
    p.meta = meta ? meta : &kNoMeta;
    p.develop = develop ? develop : &kNoDevelop;
    p.crop = c;
  }
  return plans;
}

// Every photo's sidecar brought up to date; files whose bytes would not change stay untouched.
void write_all_sidecars(const AppState& app, std::vector<FileError>& errors) {
  std::vector<SidecarPlan> plans = plan_sidecars(app);
  tbb::parallel_for(size_t{0}, plans.size(), [&](size_t i) {
    SidecarPlan& p = plans[i];
    std::optional<std::string> packet;
    if (p.writer) packet = xmp_packet_text(*p.writer, *p.meta, *p.develop, p.crop);
    p.error = put_xmp_sidecar(p.sidecar, packet);
  });
  for (SidecarPlan& p : plans)
    if (p.error) errors.push_back(std::move(p.error));
}

std::optional<std::string> summary(std::vector<FileError>& errors) {
  if (errors.empty()) return std::nullopt;
  std::string text = std::move(*errors.front());
  if (errors.size() == 2) text += " (et 1 autre fichier)";
  if (errors.size() > 2) text += " (et " + std::to_string(errors.size() - 1) + " autres fichiers)";
  return text;
}

}  // namespace

void save_sidecars(AppState& app) {
  if (!app.xmp_dirty && !app.sidecar_dirty) return;
  std::vector<FileError> errors;
  if (app.folder)
    if (FileError e = save_sidecar_json(*app.folder, app.metas)) errors.push_back(std::move(e));
  app.sidecar_dirty = false;
  app.last_save = Clock::now();
  if (app.xmp_dirty) {
    write_all_sidecars(app, errors);
    app.xmp_dirty = false;
  }
  app.sidecar_error = summary(errors);
}

void flush_sidecars(AppState& app) { save_sidecars(app); }

}  // namespace vt
