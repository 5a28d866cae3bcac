#pragma once
// Everything the window keeps per photo of the open folder, keyed by its path:
// its records, what was read or made from its file, and the work asked for it.
// One list, so a folder change, a rename and a photo moved away treat every
// cache alike: clear, rekey and erase stand beside it.
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalog/exif_summary.h"
#include "catalog/meta.h"
#include "develop/adjust.h"
#include "imaging/decode_result.h"
#include "imaging/histogram.h"
#include "imaging/overlay_grids.h"
#include "sidecars/twin_decisions.h"
#include "state/thumb_residency.h"
#include "textures/texture.h"
#include "textures/texture_lru.h"

namespace vt {

struct PhotoCaches {
  // Records
  std::unordered_map<std::string, ImageMeta> metas;
  std::unordered_map<std::string, ExifSummary> exif;
  std::unordered_map<std::string, AdjustParams> develop;
  std::unordered_map<std::string, CropRect> crops;
  // When each field of a photo's record, settings and crop was last decided
  // in this folder (`next_decision`, state/record_edits.h).
  DecisionMap decided;

  // Thumbnails
  std::unordered_map<std::string, TextureHandle> thumb_textures;
  std::unordered_map<std::string, std::string> thumb_errors;
  ThumbResidency thumb_residency;  // which thumbnails arrived, which stay resident

  // Previews and what is read from them
  TextureLru preview_lru;
  // Asked for and not yet taken in: decoding, or decoded and held below.
  std::unordered_set<std::string> pending_previews;
  // Decoded previews waiting for a texture object made in the background
  // (texture.h), in their order of arrival: each is taken in whole once it has one.
  std::deque<DecodeResult> held_previews;
  // Photos whose preview failed to decode in this folder: not asked for again.
  std::unordered_set<std::string> failed_previews;
  std::unordered_set<std::string> pending_exif;
  std::unordered_map<std::string, Histogram> histograms;
  std::unordered_map<std::string, SharpnessGrid> sharpness;
  std::unordered_map<std::string, ClippingGrid> clipping;
  std::unordered_map<std::string, SharedImage> full_images;
  std::unordered_map<std::string, SharedImage> small_images;
  std::vector<std::string> full_recent;

  // Develops
  std::unordered_map<std::string, TextureHandle> auto_textures;
  std::vector<std::string> auto_recent;
  std::unordered_set<std::string> pending_auto;
  std::unordered_map<std::string, DevelopTexture> develop_hi;
  std::unordered_map<std::string, DevelopTexture> develop_lo;
  bool develop_hi_busy = false;
  // The photo of the full-size develop in flight, set with develop_hi_busy: a
  // result for any other path is a late one from a folder no longer open.
  std::optional<std::string> develop_hi_path;
  std::vector<std::string> develop_hi_recent;  // develop_hi paths, oldest first
  // Photos whose automatic develop was applied in this folder: "Auto" does not
  // replace their settings again, so manual edits made since are kept.
  std::unordered_set<std::string> auto_applied;
};

// A folder change: nothing of the folder left stays.
void clear_photo_caches(PhotoCaches& c);

// A rename (old path, new path), applied as one step: what stays true of a
// photo under its new name follows it (records, thumbnails, grids, develops);
// images and work in flight for the old name are dropped; the preview
// textures, which the views ask for again, are left to their own LRU.
void rekey_photo_caches(PhotoCaches& c, const std::vector<std::pair<std::string, std::string>>& moves);

// A photo that left the folder: everything kept for it goes, but the work in
// flight, which its own result ends.
void erase_photo_caches(PhotoCaches& c, const std::string& path);

}  // namespace vt
