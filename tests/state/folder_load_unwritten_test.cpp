// The crops and settings ".vantelle.json" keeps for XMP sidecars that could
// not take them, as a folder's open takes them back: over the sidecars of the
// photos listed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "sidecars/xmp_writer.h"
#include "state/app_state.h"
#include "support/file_bytes.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using test::TempDir;

std::unique_ptr<AppState> opened(const TempDir& dir) {
  auto app = std::make_unique<AppState>();
  test::open_folder_now(*app, dir.path());
  return app;
}

// An XMP sidecar of this program's holding `crop` alone.
std::string sidecar_with_crop(const CropRect& crop) { return xmp_packet_text("", ImageMeta{}, AdjustParams{}, crop); }

// a.jpg is listed and has a kept crop; gone.jpg is not in the folder. b.jpg,
// listed, has no kept entry and keeps its sidecar's crop.
TEST(UnwrittenTakenBack, OnlyForThePhotosListed) {
  TempDir dir;
  const CropRect kept{0.1f, 0.2f, 0.9f, 0.8f}, a_sidecar{0.3f, 0.3f, 0.7f, 0.7f}, b_sidecar{0.25f, 0.25f, 0.75f, 0.5f};
  test::put(dir.file("a.jpg"), "");
  test::put(dir.file("b.jpg"), "");
  test::put(dir.file("a.xmp"), sidecar_with_crop(a_sidecar));
  test::put(dir.file("b.xmp"), sidecar_with_crop(b_sidecar));
  test::put(dir.file(".vantelle.json"), R"({"entries": {}, "xmp_unwritten": {
      "a.jpg": {"crop": [0.1, 0.2, 0.9, 0.8]},
      "gone.jpg": {"develop": {"brightness": 0.5}, "crop": [0.1, 0.2, 0.9, 0.8]}}})");

  const auto app = opened(dir);
  ASSERT_TRUE(app->crops.contains(dir.file("a.jpg")));
  EXPECT_EQ(app->crops.at(dir.file("a.jpg")), kept) << "the kept crop stands over the sidecar's";
  ASSERT_TRUE(app->crops.contains(dir.file("b.jpg")));
  EXPECT_EQ(app->crops.at(dir.file("b.jpg")), b_sidecar);
  const std::string gone = dir.file("gone.jpg");
  EXPECT_FALSE(app->crops.contains(gone));
  EXPECT_FALSE(app->develop.contains(gone));
  EXPECT_FALSE(app->metas.contains(gone));
  EXPECT_EQ(app->files, (std::vector<std::string>{dir.file("a.jpg"), dir.file("b.jpg")}));
}

}  // namespace
}  // namespace vt
