// The preview textures' LRU: use marks, the clock, eviction of the least recently used.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "textures/texture_lru.h"
#include "support/develop_fixtures.h"

namespace vt {
namespace {

using testing::solid;

std::string name(int i) { return "/photos/IMG_" + std::to_string(1000 + i) + ".jpg"; }

TEST(TextureLru, GetMarksUseAndAlwaysAdvancesTheClock) {
  TextureLru lru;
  EXPECT_FALSE(lru.get("/a"));
  EXPECT_EQ(lru.clock, 1u);
  lru.insert("/a", upload_texture(solid(1, 1, {0, 0, 0}), "preview::/a"));
  lru.insert("/b", upload_texture(solid(1, 1, {0, 0, 0}), "preview::/b"));
  EXPECT_EQ(lru.entries.at("/a").stamp, 2u);
  EXPECT_EQ(lru.entries.at("/b").stamp, 3u);
  EXPECT_TRUE(lru.contains("/a"));
  EXPECT_EQ(lru.clock, 3u);  // contains changes nothing
  auto t = lru.get("/a");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)->name, "preview::/a");
  EXPECT_EQ(lru.entries.at("/a").stamp, 4u);
}

TEST(TextureLru, EvictsTheLeastRecentlyUsed) {
  TextureLru lru;
  std::vector<std::weak_ptr<Texture>> made;
  for (int i = 0; i < 24; ++i) {
    auto t = upload_texture(solid(1, 1, {0, 0, 0}), name(i));
    made.push_back(t);
    lru.insert(name(i), t);
  }
  lru.get(name(0));  // drawn: photo 1 is now the oldest
  lru.insert(name(24), upload_texture(solid(1, 1, {0, 0, 0}), name(24)));
  EXPECT_EQ(lru.entries.size(), 24u);
  EXPECT_TRUE(lru.contains(name(0)));
  EXPECT_FALSE(lru.contains(name(1)));
  EXPECT_TRUE(made[1].expired());  // its texture is released
  EXPECT_FALSE(made[0].expired());

  // Inserting a path already present into a full cache evicts first, then
  // replaces: 23 entries, the replaced texture released too.
  lru.insert(name(5), upload_texture(solid(1, 1, {0, 0, 0}), "again"));
  EXPECT_EQ(lru.entries.size(), 23u);
  EXPECT_FALSE(lru.contains(name(2)));
  EXPECT_TRUE(made[5].expired());
  EXPECT_EQ(lru.entries.at(name(5)).texture->name, "again");
}

}  // namespace
}  // namespace vt
