// Collection counts over every file of the folder.
#include <gtest/gtest.h>

#include "panels/collections.h"

namespace vt {
namespace {

TEST(CollectionCounts, CountsOverEveryFile) {
  std::vector<std::string> files = {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg", "/f/d.jpg", "/f/e.jpg",
                                    "/f/g.jpg"};
  auto meta = [](uint8_t stars, bool reject, bool tagged) {
    ImageMeta m;
    m.stars = stars;
    m.reject = reject;
    m.tagged = tagged;
    return m;
  };
  std::unordered_map<std::string, ImageMeta> metas;
  metas["/f/a.jpg"] = meta(5, false, true);
  metas["/f/b.jpg"] = meta(4, false, false);
  metas["/f/c.jpg"] = meta(0, true, false);  // rejected and unrated
  metas["/f/d.jpg"] = meta(3, true, true);
  metas["/elsewhere/x.jpg"] = meta(5, false, false);  // not a file of the folder
  // e and g have no record.
  std::vector<std::vector<std::string>> bursts = {
      {"/f/a.jpg", "/f/b.jpg"}, {"/f/c.jpg"}, {"/f/d.jpg", "/f/e.jpg", "/f/g.jpg"}};
  CollectionCounts c = count_collections(files, metas, bursts);
  EXPECT_EQ(c.kept, 2u);
  EXPECT_EQ(c.tagged, 2u);
  EXPECT_EQ(c.rejected, 2u);
  EXPECT_EQ(c.bursts, 2u);
  EXPECT_EQ(c.unrated, 3u);

  CollectionCounts none = count_collections({}, {}, {});
  EXPECT_EQ(none.kept + none.tagged + none.rejected + none.bursts + none.unrated, 0u);
}

}  // namespace
}  // namespace vt
