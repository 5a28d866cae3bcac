/*
 * Applies three operations to every per-photo cache: clear on a folder change, rekey on a rename,
 * erase when a photo leaves. Rekey moves map and set nodes to their new keys in two passes;
 * images, thumbnail requeues, automatic-develop textures and pending work for an old name are
 * dropped instead, and the recency lists are renamed or filtered to stay in step with the maps
 * they order.
 */
#include "state/photo_caches.h"

#include <algorithm>

namespace vt {

namespace {

using Moves = std::vector<std::pair<std::string, std::string>>;

// Every entry leaves its old key before any is stored, so a photo that takes
// another renamed photo's old name keeps its own value whatever the order. A
// value already stored under a new path is replaced.
template <class Container>
void rekey(Container& c, const Moves& moves) {
  // Maps are told apart by mapped_type: for a set the path is the node's value, so value() is
  // rewritten instead of key().
  constexpr bool is_map = requires { typename Container::mapped_type; };
  std::vector<typename Container::node_type> nodes;
  nodes.reserve(moves.size());
  for (const auto& [from, to] : moves) {
    // A path with no entry in this container is skipped, so one move list serves every cache.
    auto node = c.extract(from);
    if (!node) continue;
    if constexpr (is_map) node.key() = to;
    else node.value() = to;
    nodes.push_back(std::move(node));
  }
  // Example: moves a→b and b→a extract both nodes first, then insert them as b and a, so neither
  // value overwrites the other. For a map a clash replaces the stored value; for a set the failed
  // insert leaves the one entry already there.
  for (auto& node : nodes) {
    auto r = c.insert(std::move(node));
    if constexpr (is_map)
      if (!r.inserted) r.position->second = std::move(r.node.mapped());
  }
}

template <class Container>
void drop(Container& c, const Moves& moves) {
  // Only the old key goes; an entry already under the new path is left.
  for (const auto& m : moves) c.erase(m.first);
}

void rename_in_list(std::vector<std::string>& list, const std::unordered_map<std::string, std::string>& to) {
  for (std::string& p : list)
    if (const auto it = to.find(p); it != to.end()) p = it->second;
}

void drop_from_list(std::vector<std::string>& list, const std::unordered_map<std::string, std::string>& to) {
  std::erase_if(list, [&](const std::string& p) { return to.count(p) != 0; });
}

}  // namespace

void clear_photo_caches(PhotoCaches& c) {
  // Kept across the reset, since PhotoCaches{} would restore the default capacity.
  const size_t capacity = c.preview_lru.capacity;  // a setting, not a cache
  c = PhotoCaches{};
  c.preview_lru.capacity = capacity;
}

void rekey_photo_caches(PhotoCaches& c, const Moves& moves) {
  rekey(c.metas, moves);
  rekey(c.exif, moves);
  rekey(c.develop, moves);
  rekey(c.crops, moves);
  rekey(c.decided, moves);
  rekey(c.thumb_textures, moves);
  rekey(c.thumb_errors, moves);
  rekey(c.thumb_residency.done, moves);
  rekey(c.failed_previews, moves);
  rekey(c.histograms, moves);
  rekey(c.sharpness, moves);
  rekey(c.clipping, moves);
  rekey(c.develop_hi, moves);
  rekey(c.develop_lo, moves);
  rekey(c.auto_applied, moves);

  // Old path to new path; if one old path appears twice, only its first target is kept.
  std::unordered_map<std::string, std::string> to(moves.begin(), moves.end());
  rename_in_list(c.develop_hi_recent, to);

  drop(c.full_images, moves);
  drop(c.small_images, moves);
  drop(c.auto_textures, moves);
  drop(c.pending_previews, moves);
  drop(c.pending_exif, moves);
  drop(c.pending_auto, moves);
  drop(c.thumb_residency.requeued, moves);
  // Filtered, not renamed: full_images and auto_textures lost these paths above, so the lists
  // would name absent entries.
  drop_from_list(c.full_recent, to);
  drop_from_list(c.auto_recent, to);
}

// Unlike a rename, the preview texture goes too; the pending sets and the busy develop are left
// for their own results to clear.
void erase_photo_caches(PhotoCaches& c, const std::string& path) {
  c.metas.erase(path);
  c.exif.erase(path);
  c.develop.erase(path);
  c.crops.erase(path);
  c.decided.erase(path);
  c.thumb_textures.erase(path);
  c.thumb_errors.erase(path);
  c.thumb_residency.done.erase(path);
  c.thumb_residency.requeued.erase(path);
  c.preview_lru.entries.erase(path);
  c.failed_previews.erase(path);
  c.histograms.erase(path);
  c.sharpness.erase(path);
  c.clipping.erase(path);
  c.full_images.erase(path);
  c.small_images.erase(path);
  c.auto_textures.erase(path);
  c.develop_hi.erase(path);
  c.develop_lo.erase(path);
  c.auto_applied.erase(path);
  std::erase(c.full_recent, path);
  std::erase(c.auto_recent, path);
  std::erase(c.develop_hi_recent, path);
}

}  // namespace vt
