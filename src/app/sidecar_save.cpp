// Saving on the GUI thread: what changed since the last save is handed to the
// one writer thread, so a save costs the GUI a comparison of the records, not
// the file work.
#include <oneapi/tbb/combinable.h>

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/catalog_ops.h"
#include "app/sidecar_batch.h"
#include "app/sidecar_writer.h"
#include "catalog/path_order.h"
#include "catalog/photo_paths.h"
#include "catalog/sidecar_json.h"
#include "util/parallel.h"
#include "util/threads.h"

namespace vt {

namespace {

// The writer thread is started with the first save; without it (no thread
// could be made) saves are written on the spot.
SidecarSaver& saver(AppState& app) {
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

// A folder set without opening it is taken as its sidecar stands now.
SidecarRecords records_of(const AppState& app, std::optional<FolderId> id) {
  SidecarRecords r{app.folder, id, app.files, app.metas, app.develop, app.crops, {}, std::nullopt, {}, {}};
  if (app.folder) r.json_stamp = entry_stamp(join_path(*app.folder, kSidecarJsonName));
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
  if (app.files != s.shadow.files) c.files = s.shadow.files = app.files;
  diff_into(app.metas, s.shadow.metas, c.metas);
  note_dropped(s.shadow, c.metas);  // the shadow is what a save without the writer thread writes from
  diff_into(app.develop, s.shadow.develop, c.develop);
  diff_into(app.crops, s.shadow.crops, c.crops);
  return c;
}

// Sidecars of the open folder a save left alone for their size, each told once.
void note_left_alone(AppState& app, const std::vector<std::string>& sidecars) {
  for (const std::string& sidecar : sidecars) {
    const std::optional<std::string> dir = folder_of(sidecar);
    if (!app.folder || !dir || !path_equal(*dir, *app.folder)) continue;
    std::vector<std::string>& told = app.oversized_sidecars;
    if (std::find(told.begin(), told.end(), sidecar) == told.end()) told.push_back(sidecar);
  }
}

void take_outcome(AppState& app, SidecarSaver& s, const SidecarOutcome& o) {
  s.done = o.serial;
  if (o.wrote) app.sidecar_error = o.error;
  note_left_alone(app, o.left_alone);
  // The edits stay in memory and are tried again until the folder is back.
  if (o.folder_gone) {
    app.sidecar_dirty = true;
    app.xmp_dirty |= o.xmp;
  }
}

// Without a writer thread: the shadow already holds everything handed over.
void write_on_the_spot(AppState& app, SidecarSaver& s, bool write, bool xmp) {
  SidecarOutcome o;
  if (write) o = write_sidecars(s.shadow, xmp);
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
  if (!s.threaded) return write_on_the_spot(app, s, write, xmp);
  if (!s.tx.send(std::move(c))) writer_lost(app, s);
}

}  // namespace

void save_sidecars(AppState& app) {
  if (!app.xmp_dirty && !app.sidecar_dirty) return;
  SidecarSaver& s = saver(app);
  SidecarChanges c = changes_since_last_save(app, s);
  c.write = true;
  c.xmp = app.xmp_dirty;
  app.sidecar_dirty = false;
  app.last_save = Clock::now();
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
  while (s.done < s.sent) {
    SidecarOutcome o;
    const RecvStatus got = s.rx.try_recv(o);
    if (got == RecvStatus::Empty) return RepaintPlan::after(20);  // look again soon for its result
    if (got == RecvStatus::Closed) {
      writer_lost(app, s);
      break;
    }
    take_outcome(app, s, o);
  }
  return RepaintPlan::idle();
}

void sidecar_folder_opened(AppState& app, SidecarRecords records, SidecarRecords writer_copy) {
  SidecarSaver& s = saver(app);
  s.shadow = std::move(records);
  SidecarChanges c;
  c.write = !writer_copy.xmp_pending.empty();
  c.reset = std::move(writer_copy);
  hand_over(app, s, std::move(c));
}

}  // namespace vt
