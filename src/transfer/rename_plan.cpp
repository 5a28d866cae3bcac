/*
 * Works out the new name of each target of a batch rename and counts the ones that cannot be used.
 * fill_names groups targets into shots, gives each shot one counter value and one sanitized stem,
 * and adds each file's own extension. The results stay in a RenamePlanMemo, so a later call with
 * the same inputs skips the expansion. plan_rename then checks each name against stems other shots
 * took and against files already in the folder.
 */
#include "transfer/rename_plan.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "util/photo_paths.h"
#include "catalog/templates.h"
#include "util/unicode.h"

namespace vt {

namespace {

// One spelling per path: repeated and trailing separators dropped, so that
// paths equal component by component give equal keys.
std::string path_key(std::string_view p) {
  std::string k;
  k.reserve(p.size());
  for (char c : p) {
    if (c == '/' && !k.empty() && k.back() == '/') continue;
    k += c;
  }
  // Example: "a//b/" gives "a/b"; a lone "/" is kept, since a trailing slash is dropped only when
  // something precedes it.
  if (k.size() > 1 && k.back() == '/') k.pop_back();
  return k;
}

// Only A to Z are folded, so stems differing only in the case of other letters stay distinct.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

const ExifSummary* exif_of(const RenameInputs& in, const std::string& path) {
  const auto it = in.exif.find(path);
  return it == in.exif.end() ? nullptr : &it->second;
}

bool memo_matches(const RenamePlanMemo& m, const RenameInputs& in, const std::vector<PhotoEntry>& targets) {
  if (!m.valid || m.rename_template != in.rename_template || m.seq_start != in.seq_start ||
      m.paths.size() != targets.size())
    return false;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (m.paths[i] != targets[i].path || m.stars[i] != targets[i].meta.stars) return false;
    const ExifSummary* e = exif_of(in, targets[i].path);
    // A target with a summary matches only an equal memo summary; one without matches only a memo
    // entry that had none.
    if (e ? !(m.exif[i] && *m.exif[i] == *e) : m.exif[i].has_value()) return false;
  }
  return true;
}

bool has_values(const ExifSummary* e) { return e && !(*e == ExifSummary{}); }

void fill_names(RenamePlanMemo& m, const RenameInputs& in, const std::vector<PhotoEntry>& targets) {
  m = RenamePlanMemo{};
  m.rename_template = std::string(in.rename_template);
  m.seq_start = in.seq_start;
  for (const PhotoEntry& t : targets) m.paths.push_back(t.path);
  m.shots = shot_numbers(m.paths);
  // What each shot's stem is expanded from.
  struct Shot {
    size_t first;
    const ExifSummary* exif;
    uint8_t stars;
  };
  std::vector<Shot> shots;
  for (size_t i = 0; i < targets.size(); ++i) {
    const ExifSummary* exif = exif_of(in, targets[i].path);
    const uint8_t stars = targets[i].meta.stars;
    // Relies on shot_numbers numbering shots in order of first appearance (0, then 1, ...): a
    // number equal to the count so far starts a new shot, named after its first file.
    if (m.shots[i] == shots.size()) {
      shots.push_back(Shot{i, exif, stars});
      continue;
    }
    Shot& s = shots[m.shots[i]];
    // Later files fill in EXIF only while the shot's summary holds nothing but defaults, and raise
    // the rating: a RAW rated 2 with its JPEG rated 4 expands with 4.
    if (!has_values(s.exif) && has_values(exif)) s.exif = exif;
    s.stars = std::max(s.stars, stars);
  }
  std::vector<std::string> shot_stems;
  shot_stems.reserve(shots.size());
  for (size_t k = 0; k < shots.size(); ++k) {
    // Saturates at the uint32 maximum instead of wrapping, so shots past it repeat that value.
    const uint64_t seq = std::min<uint64_t>(uint64_t(in.seq_start) + k, std::numeric_limits<uint32_t>::max());
    const TemplateContext ctx{targets[shots[k].first].path, shots[k].exif, uint32_t(seq), shots[k].stars};
    shot_stems.push_back(sanitize_component(expand_template(in.rename_template, ctx)));
  }
  for (size_t i = 0; i < targets.size(); ++i) {
    const PhotoEntry& t = targets[i];
    const ExifSummary* exif = exif_of(in, t.path);
    std::string stem = shot_stems[m.shots[i]];
    const std::optional<std::string_view> ext = split_file_name(file_name_of(t.path)).ext;
    std::string name;
    // An empty stem leaves the name empty, counted later as a conflict. Stem "trip_007" with
    // source "IMG_1.CR2" gives "trip_007.CR2"; an empty or non-UTF-8 extension is dropped.
    if (!stem.empty()) {
      name = stem;
      if (ext && !ext->empty() && is_valid_utf8(*ext)) {
        name += '.';
        name += *ext;
      }
    }
    m.stars.push_back(t.meta.stars);
    m.exif.push_back(exif ? std::optional<ExifSummary>(*exif) : std::nullopt);
    m.stems.push_back(std::move(stem));
    m.new_names.push_back(std::move(name));
  }
  m.valid = true;
}

}  // namespace

RenamePlan plan_rename(const FileOps& ops, const RenameInputs& in, const std::vector<PhotoEntry>& targets,
                       RenamePlanMemo& memo) {
  if (!memo_matches(memo, in, targets)) fill_names(memo, in, targets);
  std::unordered_set<std::string> target_paths;
  target_paths.reserve(targets.size());
  for (const PhotoEntry& t : targets) target_paths.insert(path_key(t.path));
  std::unordered_map<std::string, size_t> taken;  // folded stem -> the shot that has it
  RenamePlan plan;
  plan.entries.reserve(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& source = targets[i].path;
    const std::string& stem = memo.stems[i];
    bool conflict = true;
    if (!stem.empty()) {
      // The first shot to take a folded stem keeps it; files of that same shot share it, while
      // another shot's "Trip_1" after "trip_1" is a duplicate.
      const auto [at, fresh] = taken.emplace(ascii_lower(stem), memo.shots[i]);
      const bool duplicate = !fresh && at->second != memo.shots[i];
      const std::string dest = with_file_name(source, memo.new_names[i]);
      // A destination that is the source itself, or free, conflicts only as a duplicate; one held
      // by another target is fine because that file moves too.
      if (path_key(dest) == path_key(source) || !ops.exists(dest)) {
        conflict = duplicate;
      } else {
        conflict = duplicate || !target_paths.count(path_key(dest));
      }
    }
    // Conflicting entries are kept, so entries stay index-aligned with targets.
    plan.entries.push_back(RenamePlanEntry{source, memo.new_names[i]});
    if (conflict) ++plan.conflicts;
  }
  return plan;
}

RenamePlan plan_rename(const FileOps& ops, const RenameInputs& in, const std::vector<PhotoEntry>& targets) {
  // A fresh memo never matches, so this form always expands every name.
  RenamePlanMemo memo;
  return plan_rename(ops, in, targets, memo);
}

}  // namespace vt
