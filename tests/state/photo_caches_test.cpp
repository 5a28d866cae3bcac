// Every per-photo cache is cleared by a folder change, follows or leaves a
// rename, and goes with a photo that left the folder: one check per field.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>

#include "state/photo_caches.h"

namespace vt {
namespace {

const std::string kOld = "/f/a.jpg", kNew = "/f/b.jpg", kOther = "/f/c.jpg";

// Each field in the order of the struct. The structured binding must name
// every field, so a field added to PhotoCaches stops this test compiling
// ("… decomposes into 29 elements"): its author then gives it a rule in
// kRules below, and this test fails until clear, rekey and erase apply it.
auto fields(PhotoCaches& c) {
  auto& [metas, exif, develop, crops, decided, thumb_textures, thumb_errors, thumb_residency, preview_lru,
         pending_previews, held_previews, failed_previews, pending_exif, histograms, sharpness, clipping,
         full_images, small_images, full_recent, auto_textures, auto_recent, pending_auto, develop_hi,
         develop_lo, develop_hi_busy, develop_hi_path, develop_hi_recent, auto_applied] = c;
  return std::tie(metas, exif, develop, crops, decided, thumb_textures, thumb_errors, thumb_residency, preview_lru,
                  pending_previews, held_previews, failed_previews, pending_exif, histograms, sharpness,
                  clipping, full_images, small_images, full_recent, auto_textures, auto_recent, pending_auto,
                  develop_hi, develop_lo, develop_hi_busy, develop_hi_path, develop_hi_recent, auto_applied);
}

// What a rename does with a field's entry: it moves to the new name, it goes,
// or it stays under the old name (work in flight that its own result ends,
// or the preview textures, which their LRU ages out).
enum class OnRekey { Follows, Dropped, Stays };
// What a photo that left the folder does with it: it goes, or it stays as
// work in flight that its own result ends.
enum class OnErase { Goes, Stays };
struct Rule {
  const char* field;
  OnRekey rekey;
  OnErase erase;
};
constexpr Rule kRules[] = {
    {"metas", OnRekey::Follows, OnErase::Goes},
    {"exif", OnRekey::Follows, OnErase::Goes},
    {"develop", OnRekey::Follows, OnErase::Goes},
    {"crops", OnRekey::Follows, OnErase::Goes},
    {"decided", OnRekey::Follows, OnErase::Goes},
    {"thumb_textures", OnRekey::Follows, OnErase::Goes},
    {"thumb_errors", OnRekey::Follows, OnErase::Goes},
    {"thumb_residency.done", OnRekey::Follows, OnErase::Goes},  // its `requeued` is checked apart
    {"preview_lru", OnRekey::Stays, OnErase::Goes},
    {"pending_previews", OnRekey::Dropped, OnErase::Stays},
    {"held_previews", OnRekey::Stays, OnErase::Stays},
    {"failed_previews", OnRekey::Follows, OnErase::Goes},
    {"pending_exif", OnRekey::Dropped, OnErase::Stays},
    {"histograms", OnRekey::Follows, OnErase::Goes},
    {"sharpness", OnRekey::Follows, OnErase::Goes},
    {"clipping", OnRekey::Follows, OnErase::Goes},
    {"full_images", OnRekey::Dropped, OnErase::Goes},
    {"small_images", OnRekey::Dropped, OnErase::Goes},
    {"full_recent", OnRekey::Dropped, OnErase::Goes},
    {"auto_textures", OnRekey::Dropped, OnErase::Goes},
    {"auto_recent", OnRekey::Dropped, OnErase::Goes},
    {"pending_auto", OnRekey::Dropped, OnErase::Stays},
    {"develop_hi", OnRekey::Follows, OnErase::Goes},
    {"develop_lo", OnRekey::Follows, OnErase::Goes},
    {"develop_hi_busy", OnRekey::Stays, OnErase::Stays},
    {"develop_hi_path", OnRekey::Stays, OnErase::Stays},
    {"develop_hi_recent", OnRekey::Follows, OnErase::Goes},
    {"auto_applied", OnRekey::Follows, OnErase::Goes},
};
static_assert(std::size(kRules) == std::tuple_size_v<decltype(fields(std::declval<PhotoCaches&>()))>,
              "one rule per field of PhotoCaches");

// An entry for `p` in a field, and whether the field holds one.
template <class V>
void put(std::unordered_map<std::string, V>& m, const std::string& p) { m[p]; }
template <class V>
bool has(const std::unordered_map<std::string, V>& m, const std::string& p) { return m.count(p) != 0; }
void put(std::unordered_set<std::string>& s, const std::string& p) { s.insert(p); }
bool has(const std::unordered_set<std::string>& s, const std::string& p) { return s.count(p) != 0; }
void put(std::vector<std::string>& v, const std::string& p) { v.push_back(p); }
bool has(const std::vector<std::string>& v, const std::string& p) { return std::ranges::count(v, p) != 0; }
void put(std::deque<DecodeResult>& d, const std::string& p) { d.push_back(DecodeResult{p}); }
bool has(const std::deque<DecodeResult>& d, const std::string& p) {
  return std::ranges::any_of(d, [&](const DecodeResult& r) { return r.path == p; });
}
// A single photo's field (a flag, an optional path) stands for the first photo
// put in it, kOld; only fields of many photos are checked for the bystander kOther.
void put(std::optional<std::string>& o, const std::string& p) {
  if (!o) o = p;
}
bool has(const std::optional<std::string>& o, const std::string& p) { return o == p; }
void put(TextureLru& l, const std::string& p) { l.entries[p]; }
bool has(const TextureLru& l, const std::string& p) { return l.contains(p); }
void put(ThumbResidency& r, const std::string& p) {
  r.done.insert(p);
  r.requeued[p] = 1;
}
bool has(const ThumbResidency& r, const std::string& p) { return r.done.count(p) != 0; }
void put(bool& b, const std::string&) { b = true; }
bool has(bool b, const std::string& p) { return b && p == kOld; }

template <class T>
constexpr bool kOfManyPhotos = !std::is_same_v<T, bool> && !std::is_same_v<T, std::optional<std::string>>;

template <class F>
void each_field(PhotoCaches& c, F f) {
  std::apply([&](auto&... field) {
    size_t i = 0;
    (f(field, kRules[i++]), ...);
  }, fields(c));
}

PhotoCaches filled() {
  PhotoCaches c;
  c.preview_lru.capacity = 7;
  each_field(c, [](auto& field, const Rule&) {
    put(field, kOld);
    put(field, kOther);
  });
  return c;
}

TEST(PhotoCaches, EveryFieldIsClearedRekeyedAndErasedByItsRule) {
  {
    SCOPED_TRACE("clear");
    PhotoCaches c = filled();
    clear_photo_caches(c);
    each_field(c, [](auto& field, const Rule& r) {
      EXPECT_FALSE(has(field, kOld) || has(field, kOther)) << r.field;
    });
    EXPECT_TRUE(c.thumb_residency.requeued.empty());
    EXPECT_EQ(c.preview_lru.capacity, 7u);  // a setting, not a cache
  }
  {
    SCOPED_TRACE("rekey");
    PhotoCaches c = filled();
    rekey_photo_caches(c, {{kOld, kNew}});
    each_field(c, [](auto& field, const Rule& r) {
      const bool old_stays = r.rekey == OnRekey::Stays, to_new = r.rekey == OnRekey::Follows;
      EXPECT_EQ(has(field, kOld), old_stays) << r.field;
      EXPECT_EQ(has(field, kNew), to_new) << r.field;
      if (kOfManyPhotos<std::remove_cvref_t<decltype(field)>>) EXPECT_TRUE(has(field, kOther)) << r.field;
    });
    EXPECT_FALSE(c.thumb_residency.requeued.count(kOld) || c.thumb_residency.requeued.count(kNew));
    EXPECT_TRUE(c.thumb_residency.requeued.count(kOther));
  }
  {
    SCOPED_TRACE("erase");
    PhotoCaches c = filled();
    erase_photo_caches(c, kOld);
    each_field(c, [](auto& field, const Rule& r) {
      EXPECT_EQ(has(field, kOld), r.erase == OnErase::Stays) << r.field;
      if (kOfManyPhotos<std::remove_cvref_t<decltype(field)>>) EXPECT_TRUE(has(field, kOther)) << r.field;
    });
    EXPECT_FALSE(c.thumb_residency.requeued.count(kOld));
    EXPECT_TRUE(c.thumb_residency.requeued.count(kOther));
  }
}

}  // namespace
}  // namespace vt
