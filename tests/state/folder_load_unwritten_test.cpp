// The crops and settings ".vantelle.json" keeps for XMP sidecars that could
// not take them, as a folder's open takes them back: over the sidecars of the
// photos listed, checked like a sidecar's own values, and from there into the
// sidecar that can take them now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "state/app_state.h"
#include "state/sidecar_save.h"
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

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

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

// A hand-edited entry: a text, a number past a float's range and a
// temperature past its range for a.jpg, whose crop overflows the frame; an
// inverted crop for b.jpg. What the save writes into their sidecars, which can
// take them now, holds only finite values within range, and the records stay.
TEST(UnwrittenTakenBack, HostileValuesNeverReachTheXmpSidecar) {
  TempDir dir;
  test::put(dir.file("a.jpg"), "");
  test::put(dir.file("b.jpg"), "");
  test::put(dir.file(".vantelle.json"), R"({"entries": {"a.jpg": {"stars": 2}, "b.jpg": {"stars": 4}},
      "xmp_unwritten": {
        "a.jpg": {"develop": {"brightness": "NaN", "contrast": 1e300, "shadows": 20, "temperature": 150},
                  "crop": [-0.5, 0.2, 1.5, 0.8]},
        "b.jpg": {"develop": {"whites": null}, "crop": [0.9, 0.1, 0.1, 0.9]}}})");

  const auto app = opened(dir);
  flush_sidecars(*app);
  ASSERT_FALSE(app->sidecar_error) << *app->sidecar_error;

  const std::optional<std::string> a = test::get(dir.file("a.xmp"));
  ASSERT_TRUE(a);
  EXPECT_EQ(lower(*a).find("nan"), std::string::npos) << *a;
  EXPECT_EQ(lower(*a).find("inf"), std::string::npos) << *a;
  const struct {
    const char* property;
    std::optional<std::string> value;
  } written[] = {
      {"crs:CropLeft", "0.000000"},  {"crs:CropTop", "0.200000"}, {"crs:CropRight", "1.000000"},
      {"crs:CropBottom", "0.800000"}, {"crs:Shadows2012", "+20"},
      {"crs:Temperature", "7500"},  // 100, the top of its range, in kelvin
      {"crs:Exposure2012", std::nullopt}, {"crs:Contrast2012", std::nullopt},
  };
  for (const auto& w : written) EXPECT_EQ(read_xmp_attribute(*a, w.property), w.value) << w.property;

  const std::optional<std::string> b = test::get(dir.file("b.xmp"));
  if (b) {
    EXPECT_EQ(read_xmp_attribute(*b, "crs:CropLeft"), std::nullopt) << *b;
  }

  EXPECT_EQ(app->metas.at(dir.file("a.jpg")).stars, 2);
  EXPECT_EQ(app->metas.at(dir.file("b.jpg")).stars, 4);
  const std::optional<std::string> json = test::get(dir.file(".vantelle.json"));
  ASSERT_TRUE(json);
  const std::optional<SidecarFile> saved = parse_sidecar_json(*json);
  ASSERT_TRUE(saved) << *json;
  ASSERT_TRUE(saved->entries.contains("a.jpg") && saved->entries.contains("b.jpg")) << *json;
  EXPECT_EQ(saved->entries.at("a.jpg").stars, 2);
  EXPECT_EQ(saved->entries.at("b.jpg").stars, 4);
}

}  // namespace
}  // namespace vt
