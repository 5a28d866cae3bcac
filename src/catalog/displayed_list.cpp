/*
 * Decides which of a folder's photos are shown, and in what order. search_key trims and lowers the
 * typed text once. lower_contains expects a key in that form, since it lowers only the text.
 * photo_filter tests one photo against every active filter, with the search looking through its
 * name, IPTC texts, keywords, camera and lens. keep_burst_representatives then cuts the survivors
 * to one per burst, and sort_displayed orders them by path, or by stars then path.
 */
#include "catalog/displayed_list.h"

#include <algorithm>
#include <unordered_set>

#include "util/path_order.h"
#include "util/plain_text.h"
#include "imaging/file_types.h"
#include "util/unicode.h"

namespace vt {

std::string search_key(std::string_view search_text) {
  return unicode_lower(trim_white_space(search_text));
}

// A key with upper-case letters can never match, because only the text side is lowered.
// photo_filter never passes an empty key.
bool lower_contains(std::string_view text, std::string_view key) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return unicode_lower(text).find(key) != std::string::npos;
  // For ASCII text the full mapping is A-Z → a-z: compare in place, without a copy.
  if (text.size() < key.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return std::search(text.begin(), text.end(), key.begin(), key.end(),
                     [&](char t, char k) { return lower(t) == k; }) != text.end();
}

namespace {

bool search_matches(const std::string& path, const ImageMeta& meta, const ExifMap& exif,
                    std::string_view key) {
  const std::string_view name = file_name_of(path);
  // A file name that is not valid UTF-8 is skipped rather than lowered; the photo can still match
  // on its metadata.
  if (!name.empty() && is_valid_utf8(name) && lower_contains(name, key)) return true;
  if (meta.iptc) {
    const IptcData& d = *meta.iptc;
    // The copyright notice is never searched.
    for (const std::string* text : {&d.creator, &d.caption, &d.headline, &d.city, &d.country})
      if (lower_contains(*text, key)) return true;
    for (const std::string& word : d.keywords)
      if (lower_contains(word, key)) return true;
  }
  auto it = exif.find(path);
  if (it != exif.end()) {
    if (it->second.camera && lower_contains(*it->second.camera, key)) return true;
    if (it->second.lens && lower_contains(*it->second.lens, key)) return true;
  }
  return false;
}

// A photo with no record ranks as 0 stars, alongside unrated ones.
uint8_t stars_of(const std::string& path, const std::unordered_map<std::string, ImageMeta>& metas) {
  auto it = metas.find(path);
  return it == metas.end() ? 0 : it->second.stars;
}

}  // namespace

// Every filter must pass, and an unset one lets everything through. For example, min_stars 3 drops
// a 2-star photo, Hide drops rejects, Only keeps just rejects, and a colour filter keeps exactly
// that label.
bool photo_filter(const std::string& path, const ImageMeta& meta, const ExifMap& exif,
                  const FilterSettings& filters, std::string_view key) {
  if (filters.min_stars && meta.stars < *filters.min_stars) return false;
  if (filters.reject_mode == RejectMode::Hide && meta.reject) return false;
  if (filters.reject_mode == RejectMode::Only && !meta.reject) return false;
  if (filters.color && meta.color != filters.color) return false;
  if (filters.tagged_only && !meta.tagged) return false;
  if (!key.empty() && !search_matches(path, meta, exif, key)) return false;
  return true;
}

// In each burst, the first photo in burst order that is in `shown` survives. Every other photo is
// removed, including any photo in no burst, and the survivors keep their order. Burst {a, b, c}
// with only b and c shown keeps b.
void keep_burst_representatives(std::vector<std::string>& shown,
                                const std::vector<std::vector<std::string>>& bursts) {
  std::unordered_set<std::string_view> passed(shown.begin(), shown.end());
  // Views into `bursts`, which outlive the erase below (moved strings of `shown` would not).
  std::unordered_set<std::string_view> firsts;
  firsts.reserve(bursts.size());
  for (const auto& burst : bursts) {
    auto first = std::find_if(burst.begin(), burst.end(),
                              [&](const std::string& p) { return passed.contains(p); });
    if (first != burst.end()) firsts.insert(*first);
  }
  std::erase_if(shown, [&](const std::string& p) { return !firsts.contains(p); });
}

bool rating_order(const std::string& a, const std::string& b,
                  const std::unordered_map<std::string, ImageMeta>& metas) {
  const uint8_t stars_a = stars_of(a, metas), stars_b = stars_of(b, metas);
  if (stars_a != stars_b) return stars_a > stars_b;
  return path_less(a, b);
}

void sort_displayed(std::vector<std::string>& paths, bool by_rating,
                    const std::unordered_map<std::string, ImageMeta>& metas) {
  if (paths.size() < 2) return;
  auto path_order = [](const std::string& a, const std::string& b) { return path_less(a, b); };
  // The folder's list is in path order, and so is every filtered copy of it.
  const bool in_path_order = std::is_sorted(paths.begin(), paths.end(), path_order);
  if (!by_rating) {
    if (!in_path_order) std::stable_sort(paths.begin(), paths.end(), path_order);
    return;
  }
  if (!in_path_order) {
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const std::string& a, const std::string& b) { return rating_order(a, b, metas); });
    return;
  }
  // Already in path order: a stable counting sort by stars, most first, is the
  // rating order, with one record lookup per photo instead of one per comparison.
  std::vector<uint8_t> stars(paths.size());
  // Bucket 256 − s counts the photos with s stars, so after the prefix sums start[255 − s] is how
  // many photos have more stars. Stars 0, 2, 2 give start[253] = 0 for the twos and start[255] = 2
  // for the zero.
  size_t start[257] = {};
  for (size_t i = 0; i < paths.size(); ++i) {
    stars[i] = stars_of(paths[i], metas);
    ++start[256 - stars[i]];
  }
  for (size_t k = 1; k < 257; ++k) start[k] += start[k - 1];
  std::vector<std::string> sorted(paths.size());
  // Walking `paths` in order keeps equal ratings in path order.
  for (size_t i = 0; i < paths.size(); ++i) sorted[start[255 - stars[i]]++] = std::move(paths[i]);
  paths = std::move(sorted);
}

}  // namespace vt
