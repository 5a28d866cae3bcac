// Saving on the GUI thread: what changed since the last save is handed to the
// one writer thread, so a save costs the GUI a comparison of the records, not
// the file work.
#include <oneapi/tbb/combinable.h>

#include <algorithm>
#include <utility>

#include "state/app_state.h"
#include "state/displayed_list.h"
#include "sidecars/written_since.h"
#include "sidecars/xmp_size.h"
#include "state/sidecar_recovery.h"
#include "state/sidecar_save.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "util/path_order.h"
#include "util/parallel.h"
#include "util/threads.h"

namespace vt {

namespace {

// A folder set without opening it is taken as its sidecar stands now.
SidecarRecords records_of(const AppState& app, std::optional<FolderId> id) {
  SidecarRecords r;
  r.folder = app.folder;
  r.folder_id = id;
  r.files = app.files;
  r.metas = app.metas;
  r.develop = app.develop;
  r.crops = app.crops;
  r.decided = app.decided;
  if (app.folder) {
    r.json_stamp = json_sidecar_stamp(*app.folder);
    if (const std::optional<FileContent> file = read_whole_file(join_path(*app.folder, kSidecarJsonName)))
      r.unwritten = parse_unwritten(file->bytes);
  }
  return r;
}

// Brings the shadow to `now`, listing every entry that differs. The lookups run
// in parallel over the map's buckets: a folder holds tens of thousands of
// records and one save must cost the frame little.
template <class V>
void diff_into(const std::unordered_map<std::string, V>& now, std::unordered_map<std::string, V>& shadow,
               KeyedChanges<V>& out) {
  using Entry = typename std::unordered_map<std::string, V>::value_type;
  tbb::combinable<std::vector<const Entry*>> differing;
  vt::parallel_for(tbb::blocked_range<size_t>(0, now.bucket_count(), 512), [&](const tbb::blocked_range<size_t>& r) {
    std::vector<const Entry*>& mine = differing.local();
    for (size_t b = r.begin(); b != r.end(); ++b)
      for (auto it = now.begin(b); it != now.end(b); ++it) {
        const auto found = shadow.find(it->first);
        if (found == shadow.end() || !(found->second == it->second)) mine.push_back(&*it);
      }
  });
  differing.combine_each([&](const std::vector<const Entry*>& entries) {
    for (const Entry* e : entries) {
      shadow.insert_or_assign(e->first, e->second);
      out.emplace_back(e->first, e->second);
    }
  });
  if (shadow.size() == now.size()) return;  // every key of `now` is in it: the same keys
  for (auto it = shadow.begin(); it != shadow.end();) {
    if (now.count(it->first)) {
      ++it;
    } else {
      out.emplace_back(it->first, std::nullopt);
      it = shadow.erase(it);
    }
  }
}

SidecarChanges changes_since_last_save(const AppState& app, SidecarSaver& s) {
  SidecarChanges c;
  if (app.folder != s.shadow.folder) {
    // A folder set without opening it: its identity is the one it has now.
    s.shadow = records_of(app, app.folder ? folder_id(*app.folder) : std::nullopt);
    c.reset = s.shadow;
    return c;
  }
  if (app.files != s.shadow.files) {
    c.files = s.shadow.files = app.files;
    s.shadow.names_stale = true;
  }
  // The shadow is what a save without the writer thread writes from. The
  // edits' stamps go with the values: they, not the save, date a decision.
  diff_into(app.metas, s.shadow.metas, c.metas);
  note_dropped(s.shadow, c.metas);
  diff_into(app.develop, s.shadow.develop, c.develop);
  diff_into(app.crops, s.shadow.crops, c.crops);
  diff_into(app.decided, s.shadow.decided, c.decided);
  note_edited(s.shadow, c);
  return c;
}

// Sidecars of the open folder a save left alone, each told once: for their
// size (or the size the save would have given them), or because something
// that is not a file holds their name.
void note_left_alone(AppState& app, const std::vector<std::string>& sidecars) {
  for (const std::string& sidecar : sidecars) {
    const std::optional<std::string> dir = folder_of(sidecar);
    if (!app.folder || !dir || !path_equal(*dir, *app.folder)) continue;
    const auto told = [&](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), sidecar) != names.end();
    };
    if (told(app.oversized_sidecars) || told(app.not_a_file_sidecars)) continue;
    (is_not_a_file(sidecar) ? app.not_a_file_sidecars : app.oversized_sidecars).push_back(sidecar);
  }
}

// What a save kept of another program's newer values is the records' too;
// the shadow takes it alike, so it is not sent back as a change.
void take_kept_values(AppState& app, SidecarSaver& s, const std::vector<TakenFields>& taken) {
  if (taken.empty() || !app.folder || s.shadow.folder != app.folder) return;
  for (const TakenFields& t : taken) {
    take_xmp_fields(app.metas[t.photo], *t.values, t.fields);
    take_xmp_fields(s.shadow.metas[t.photo], *t.values, t.fields);
  }
  refresh_visible(app);
}

// Photos whose crop or settings went to ".vantelle.json", each told once.
void note_unwritten(AppState& app, const std::vector<std::string>& photos) {
  for (const std::string& photo : photos)
    if (std::find(app.unwritten_photos.begin(), app.unwritten_photos.end(), photo) == app.unwritten_photos.end())
      app.unwritten_photos.push_back(photo);
}

void take_outcome(AppState& app, SidecarSaver& s, const SidecarOutcome& o) {
  s.done = o.serial;
  note_left_alone(app, o.left_alone);
  note_unwritten(app, o.unwritten);
  take_kept_values(app, s, o.taken);
  if (!o.wrote) return;
  app.sidecar_error = o.error;
  // What a save could not write (a full disk, a folder gone) stays due and is
  // tried again, paced, until it goes through.
  app.save_failed = o.error.has_value();
  if (o.error) {
    app.sidecar_dirty = true;
    app.xmp_dirty |= o.xmp;
  } else if ((!s.recovery_files.empty() || s.recovery_rest) && o.serial > s.recovery_after) {
    settle_recovery(s);  // their records are in the folder now
  }
}

// Writing a develop change waits for the slider's release.
bool save_wanted(const AppState& app, bool slider_held) {
  return app.sidecar_dirty || (app.xmp_dirty && !slider_held);
}

// The retry after a failed save comes at its own pace.
SteadyTime::duration save_pace(const AppState& app) {
  return app.save_failed ? SteadyTime::duration(kSaveRetryPace) : SteadyTime::duration(kSaveThrottle);
}

// Without a writer thread: the shadow already holds everything handed over.
void write_on_the_spot(AppState& app, SidecarSaver& s, bool write, bool xmp,
                       const std::vector<std::string>& moved_elsewhere = {}) {
  SidecarOutcome o;
  if (write) o = write_sidecars(s.shadow, xmp);
  if (!moved_elsewhere.empty()) forget_moved_records(moved_elsewhere);
  o.serial = s.sent;
  o.wrote = write;
  o.xmp = xmp;
  take_outcome(app, s, o);
}

// The writer thread is gone (an error ended it): whatever it had not confirmed
// is written here, the XMP sidecars included.
void writer_lost(AppState& app, SidecarSaver& s) {
  s.threaded = false;
  write_on_the_spot(app, s, true, true);
}

void hand_over(AppState& app, SidecarSaver& s, SidecarChanges&& c) {
  c.serial = ++s.sent;
  const bool write = c.write, xmp = c.xmp;
  if (!s.threaded) return write_on_the_spot(app, s, write, xmp, c.moved_elsewhere);
  if (!s.tx.send(std::move(c))) writer_lost(app, s);
}

}  // namespace

SidecarSaver& sidecar_saver_of(AppState& app) {
  if (app.sidecar_saver) return *app.sidecar_saver;
  app.sidecar_saver = std::make_shared<SidecarSaver>();
  SidecarSaver& s = *app.sidecar_saver;
  auto [changes_tx, changes_rx] = channel<SidecarChanges>();
  auto [outcomes_tx, outcomes_rx] = channel<SidecarOutcome>();
  // The thread body must be copyable; the receiving end is not.
  auto rx = std::make_shared<Receiver<SidecarChanges>>(std::move(changes_rx));
  s.threaded = spawn_detached(
      [rx, tx = std::move(outcomes_tx)]() mutable { sidecar_writer(std::move(*rx), std::move(tx)); },
      "sidecar writer");
  if (s.threaded) {
    s.tx = std::move(changes_tx);
    s.rx = std::move(outcomes_rx);
  }
  return s;
}

void save_sidecars(AppState& app) {
  if (!app.xmp_dirty && !app.sidecar_dirty) return;
  SidecarSaver& s = sidecar_saver_of(app);
  SidecarChanges c = changes_since_last_save(app, s);
  c.write = true;
  c.xmp = app.xmp_dirty;
  app.sidecar_dirty = false;
  app.last_save = app.clock();
  app.xmp_dirty = false;
  hand_over(app, s, std::move(c));
}

void flush_sidecars(AppState& app) {
  save_sidecars(app);
  if (!app.sidecar_saver) return;
  SidecarSaver& s = *app.sidecar_saver;
  while (s.done < s.sent) {
    std::optional<SidecarOutcome> o = s.threaded ? s.rx.recv() : std::nullopt;
    if (!o) {
      writer_lost(app, s);
      return;
    }
    take_outcome(app, s, *o);
  }
}

RepaintPlan sidecar_step(AppState& app) {
  if (!app.sidecar_saver) return RepaintPlan::idle();
  SidecarSaver& s = *app.sidecar_saver;
  // The status bar was drawn before the outcome came: a new text asks for a frame.
  const std::optional<std::string> shown = app.sidecar_error;
  const auto redraw = [&] { return app.sidecar_error != shown ? RepaintPlan::at_once() : RepaintPlan::idle(); };
  while (s.done < s.sent) {
    SidecarOutcome o;
    const RecvStatus got = s.rx.try_recv(o);
    if (got == RecvStatus::Empty) return earliest(RepaintPlan::after(20), redraw());  // look again soon for its result
    if (got == RecvStatus::Closed) {
      writer_lost(app, s);
      break;
    }
    take_outcome(app, s, o);
  }
  return redraw();
}

bool save_due(bool wanted, SteadyTime last_save, SteadyTime now, SteadyTime::duration pace) {
  return wanted && now > last_save && now - last_save > pace;
}

RepaintPlan save_wake(bool wanted, SteadyTime last_save, SteadyTime now, SteadyTime::duration pace) {
  return wanted ? wake_past(last_save, now, pace) : RepaintPlan::idle();
}

bool sidecar_save_due(const AppState& app, bool slider_held, Instant now) {
  return save_due(save_wanted(app, slider_held), app.last_save, now, save_pace(app));
}

RepaintPlan sidecar_save_wake(const AppState& app, bool slider_held, Instant now) {
  return save_wake(save_wanted(app, slider_held), app.last_save, now, save_pace(app));
}

void sidecars_renamed(AppState& app, std::vector<SidecarRenamed> renamed) {
  if (renamed.empty()) return;
  SidecarSaver& s = sidecar_saver_of(app);
  carry_knowledge(s.shadow.xmp, renamed);  // what a save without the writer thread writes from
  SidecarChanges c;
  c.renamed_sidecars = std::move(renamed);
  hand_over(app, s, std::move(c));
}

void forget_moved_elsewhere(AppState& app, std::vector<std::string> photos) {
  if (photos.empty()) return;
  SidecarChanges c;
  c.moved_elsewhere = std::move(photos);
  hand_over(app, sidecar_saver_of(app), std::move(c));
}

void sidecar_folder_opened(AppState& app, SidecarRecords records, SidecarRecords writer_copy) {
  SidecarSaver& s = sidecar_saver_of(app);
  s.shadow = std::move(records);
  SidecarChanges c;
  c.write = !writer_copy.xmp_pending.empty();
  c.reset = std::move(writer_copy);
  hand_over(app, s, std::move(c));
  // Records the open took in are on disk once a save after this message is.
  if (!s.recovery_files.empty()) s.recovery_after = s.sent;
}

}  // namespace vt
