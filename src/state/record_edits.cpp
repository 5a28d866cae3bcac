/*
 * Carries out every edit of a photo's record: culling flags, crops, the strip's keep, the IPTC
 * batch form and AI answers. Each edit snapshots the affected records with records_before, changes
 * app.metas or app.crops, then stamps every changed field with one new decision_clock value
 * through note_decision and sets both sidecar dirty flags; most edits then rebuild the displayed
 * list. For a photo outside the open folder, apply_ai_answer_to_folder_sidecar skips memory: it
 * flushes pending saves, loads that folder's JSON under the sidecar lock, applies the same helpers
 * and saves it.
 */
#include "state/record_edits.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "ai/types.h"
#include "catalog/bursts.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "sidecars/xmp_writer.h"
#include "state/app_state.h"
#include "state/current_photo.h"
#include "state/displayed_list.h"
#include "state/job_ops.h"
#include "state/sidecar_save.h"
#include "util/path_order.h"
#include "util/photo_paths.h"
#include "util/plain_text.h"

namespace vt {

namespace {

// Every change of a record or crop reaches both sidecars.
void mark_sidecars_due(AppState& app) {
  app.sidecar_dirty = true;
  app.xmp_dirty = true;
}

// Returns a pointer into the map, null when the key is absent; note_decision receives that null as
// the absent side. The pointer stays valid only until the map is changed.
template <class Map>
const typename Map::mapped_type* find_in(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// Pre-increment, so each call returns a value above every earlier stamp; one stamp covers a whole
// edit, however many photos it touches.
uint64_t next_decision(AppState& app) { return ++app.decision_clock; }

RecordsBefore records_before(const AppState& app, const std::vector<std::string>& photos) {
  RecordsBefore out;
  out.reserve(photos.size());
  for (const std::string& p : photos) {
    const ImageMeta* m = find_in(app.metas, p);
    out.emplace_back(p, m ? std::optional<ImageMeta>(*m) : std::nullopt);
  }
  return out;
}

// Must run after the edit, since it compares each snapshot with the record now in app.metas. Every
// photo of one edit shares a single stamp; a photo still without a record passes null on both
// sides.
void mark_record_changed(AppState& app, const RecordsBefore& before) {
  const uint64_t stamp = next_decision(app);
  for (const auto& [photo, was] : before)
    note_decision(app.decided, photo, was ? &*was : nullptr, find_in(app.metas, photo), stamp);
  mark_sidecars_due(app);
}

// The snapshot is taken before `change` because app.metas[*photo] creates a default record when
// absent: the first toggle on a photo without a record goes from no record to a default one with
// that flag flipped.
void edit_current(AppState& app, const std::function<void(ImageMeta&)>& change) {
  const auto photo = current_photo(app);
  if (!photo) return;
  const RecordsBefore before = records_before(app, {*photo});
  change(app.metas[*photo]);
  mark_record_changed(app, before);
  refresh_visible(app);
}

namespace {

std::string trimmed(std::string_view s) { return std::string(trim_white_space(s)); }

}  // namespace

void set_stars(AppState& app, uint8_t stars) {
  edit_current(app, [&](ImageMeta& m) { m.stars = stars; });
}

void set_color_label(AppState& app, uint8_t color) {
  edit_current(app, [&](ImageMeta& m) {
    // Choosing the present label twice clears it: with label 2 set, set_color_label(2) leaves no
    // label and set_color_label(3) sets 3.
    if (m.color == color)
      m.color.reset();
    else
      m.color = color;
  });
}

void toggle_tagged(AppState& app) {
  edit_current(app, [](ImageMeta& m) { m.tagged = !m.tagged; });
}
void toggle_reject(AppState& app) {
  edit_current(app, [](ImageMeta& m) { m.reject = !m.reject; });
}

CropRect crop_rect_of(const AppState& app, const std::string& path) {
  auto it = app.crops.find(path);
  return it == app.crops.end() ? CropRect{} : it->second;
}

// twins_in gives the other files of the same shot; the photo itself is appended so the loop covers
// it too, and every file gets the same stamp.
void store_crop(AppState& app, const std::string& path, const CropRect& crop) {
  // A RAW and its JPEG share one sidecar, so one crop.
  std::vector<std::string> shot = twins_in(app.files, path);
  shot.push_back(path);
  const uint64_t stamp = next_decision(app);
  for (const std::string& p : shot) {
    // Copied before the change so note_decision can compare old and new; contains/at avoid the
    // insertion operator[] would make.
    const std::optional<CropRect> was = app.crops.contains(p) ? std::optional(app.crops.at(p)) : std::nullopt;
    // A full-frame crop is stored as no entry, so it and crop_rect_of's default are one state.
    if (is_full_frame(crop))
      app.crops.erase(p);
    else
      app.crops[p] = crop;
    note_decision(app.decided, p, was ? &*was : nullptr, find_in(app.crops, p), stamp);
  }
  mark_sidecars_due(app);
}

// Only the rejected photos are snapshotted and changed; the kept photo's record is left as it is,
// and reject flags are only set here, never cleared.
void keep_strip_photo(AppState& app) {
  const auto current = current_photo(app);
  if (!app.strip_burst || !current) return;
  const std::vector<std::string> rejected = photos_to_reject(*app.strip_burst, current, app.strip_index);
  const RecordsBefore before = records_before(app, rejected);
  for (const std::string& p : rejected) app.metas[p].reject = true;
  mark_record_changed(app, before);
  refresh_visible(app);
}

IptcData iptc_from_form(const IptcForm& form) {
  IptcData i;
  i.creator = trimmed(form.creator);
  i.copyright = trimmed(form.copyright);
  i.headline = trimmed(form.headline);
  i.caption = trimmed(form.caption);
  i.city = trimmed(form.city);
  i.country = trimmed(form.country);
  std::string_view rest = form.keywords;
  // Splits at every comma: "a, b,,c," gives a, b, c, because the piece between the two commas and
  // the one after the last comma are blank and dropped. An empty keywords text gives no keyword.
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view piece = trim_white_space(rest.substr(0, comma));
    if (!piece.empty()) i.keywords.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return i;
}

void merge_iptc(IptcData& photo, const IptcData& form) {
  // Pointers to members let one loop handle the six text fields; keywords are handled apart
  // because the list is replaced whole.
  for (auto field : {&IptcData::creator, &IptcData::copyright, &IptcData::headline, &IptcData::caption,
                     &IptcData::city, &IptcData::country})
    if (!(form.*field).empty()) photo.*field = form.*field;
  if (!form.keywords.empty()) photo.keywords = form.keywords;
}

bool iptc_apply_enabled(const IptcData& form, size_t targets) { return targets > 0 && has_any_field(form); }

// Returns 0 before looking at targets when the form is empty, so no record is created. Snapshots
// come before IPTC data is created, so a new IptcData counts as a change.
size_t apply_iptc_form(AppState& app) {
  const IptcData form = iptc_from_form(app.iptc_form);
  if (!has_any_field(form)) return 0;
  const std::vector<PhotoEntry> targets = batch_targets(app, app.iptc_form.scope);
  std::vector<std::string> paths;
  paths.reserve(targets.size());
  for (const PhotoEntry& t : targets) paths.push_back(t.path);
  const RecordsBefore before = records_before(app, paths);
  for (const PhotoEntry& t : targets) {
    ImageMeta& meta = app.metas[t.path];
    // A photo without IPTC data gets an empty set first so the merge has somewhere to write.
    if (!meta.iptc) meta.iptc = IptcData{};
    merge_iptc(*meta.iptc, form);
  }
  // Both sidecars carry the fields; the search reads them too.
  mark_record_changed(app, before);
  refresh_visible(app);
  return targets.size();
}

namespace {

void apply_description(ImageMeta& m, const std::string& text) { m.ai_description = text; }

void apply_scores(ImageMeta& m, const std::string& comment, uint8_t artistic, uint8_t technical,
                  uint8_t overall) {
  m.ai_rating_artistic = artistic;
  m.ai_rating_technical = technical;
  m.ai_rating_overall = overall;
  m.ai_rating_comment = comment;
  // Stars follow the overall score only for an unrated photo, capped at 5: overall 8 gives 5
  // stars, overall 3 gives 3; a photo with 2 stars keeps them.
  if (m.stars == 0) m.stars = std::min<uint8_t>(overall, 5);  // stars the user gave stay
}

// The other shots' photos considered are rejected, as a keep in the strip
// rejects them; the pick keeps an existing comment.
using RecordKey = std::function<std::string(const std::string&)>;

// Paths are compared component by component; the pick's record is the one
// of its spelling among the photos considered.
void apply_burst(MetaMap& metas, const AiResultKind::Burst& b, const RecordKey& key) {
  // Every path goes through `key`: the in-memory caller passes paths as they are, while the
  // folder-sidecar caller maps them to that sidecar's own keys.
  for (const std::string& p : photos_to_reject(b.paths, b.best, 0)) metas[key(p)].reject = true;
  // b.best may be spelled otherwise than its entry in b.paths; path_equal finds the listed
  // spelling so the pick's record is the one keyed for the other photos, and an unlisted best
  // falls back to its own spelling.
  const auto listed =
      std::find_if(b.paths.begin(), b.paths.end(), [&](const std::string& p) { return path_equal(p, b.best); });
  ImageMeta& best = metas[key(listed != b.paths.end() ? *listed : b.best)];
  // Only a missing comment is filled, so a rating's comment is kept over the burst summary.
  if (!best.ai_rating_comment) best.ai_rating_comment = b.summary;
}

}  // namespace

// Accepts only a non-empty relative path with no '/': a path such as sub/x.jpg, in a subfolder, is
// rejected, and so is the folder itself, whose relative path is empty.
bool in_open_folder(const AppState& app, const std::string& path) {
  if (!app.folder) return false;
  const std::optional<std::string> rel = relative_path(*app.folder, path);
  return rel && !rel->empty() && rel->find('/') == std::string::npos;
}

// A burst answer snapshots every considered path and returns early; every other kind snapshots
// only r.path. The record is created before the kind is tested, so Error and Develop answers
// create one yet mark nothing changed. Only the burst branch rebuilds the displayed list here.
void apply_ai_answer(AppState& app, const AiResult& r) {
  const std::string& path = r.path;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, AiResultKind::Burst>) {
          // The pick is added because it may not be among b.paths, and its record may change too.
          std::vector<std::string> considered = v.paths;
          considered.push_back(v.best);
          const RecordsBefore before = records_before(app, considered);
          apply_burst(app.metas, v, [](const std::string& p) { return p; });
          mark_record_changed(app, before);
          refresh_visible(app);
          return;
        }
        const RecordsBefore before = records_before(app, {path});
        ImageMeta& m = app.metas[path];  // created for every kind, errors included
        if constexpr (std::is_same_v<T, AiResultKind::Description>) {
          apply_description(m, v.text);
          mark_record_changed(app, before);
          write_ai_description(path, v.text);  // patches an existing XMP sidecar; failures ignored
        } else if constexpr (std::is_same_v<T, AiResultKind::Rating>) {
          apply_scores(m, v.comment, v.artistic, v.technical, v.overall);
          mark_record_changed(app, before);
        } else if constexpr (std::is_same_v<T, AiResultKind::Combined>) {
          apply_description(m, v.description);
          write_ai_description(path, v.description);
          apply_scores(m, v.comment, v.artistic, v.technical, v.overall);
          mark_record_changed(app, before);
        }
      },
      r.kind.value);
}

// An Error answer returns no failure without touching the disk. Records are keyed as folder joined
// with file name, matching that folder's sidecar reader whatever spelling r.path has.
FileError apply_ai_answer_to_folder_sidecar(AppState& app, const AiResult& r) {
  if (std::holds_alternative<AiResultKind::Error>(r.kind.value)) return std::nullopt;
  // When folder_of gives nothing, an empty folder is used.
  const std::string folder = folder_of(r.path).value_or("");
  // Keys as the folder's own sidecar reader makes them.
  const RecordKey key = [&](const std::string& p) { return join_path(folder, file_name_of(p)); };
  const std::string& path = r.path;
  // Points into `r`, which outlives this call, so it stays valid after the visit for the write
  // below.
  const std::string* description = nullptr;
  FileError error;
  flush_sidecars(app);  // no earlier save of that folder may land after this one
  {
    // The lock is held from load to save so no other sidecar writer runs between them; the XMP
    // patch below runs after it is released.
    std::lock_guard lock(sidecar_lock());
    MetaMap records = load_sidecar_json(folder);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, AiResultKind::Description>) {
            apply_description(records[key(path)], v.text);
            description = &v.text;
          } else if constexpr (std::is_same_v<T, AiResultKind::Rating>) {
            apply_scores(records[key(path)], v.comment, v.artistic, v.technical, v.overall);
          } else if constexpr (std::is_same_v<T, AiResultKind::Combined>) {
            ImageMeta& m = records[key(path)];
            apply_description(m, v.description);
            apply_scores(m, v.comment, v.artistic, v.technical, v.overall);
            description = &v.description;
          } else if constexpr (std::is_same_v<T, AiResultKind::Burst>) {
            apply_burst(records, v, key);
          }
        },
        r.kind.value);
    // A Develop answer changes no record, so nothing is saved and `error` stays empty.
    if (!std::holds_alternative<AiResultKind::Develop>(r.kind.value))
      error = save_sidecar_json(folder, records);
  }
  if (description) write_ai_description(path, *description);
  return error;
}

}  // namespace vt
