// A crop and develop settings live in the XMP sidecar alone: where it cannot
// take them, ".vantelle.json" keeps them until it can.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "frame/bar_texts.h"
#include "sidecars/xmp_reader.h"
#include "state/app_state.h"
#include "state/develop_edits.h"
#include "state/record_edits.h"
#include "state/sidecar_save.h"
#include "support/file_bytes.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

const CropRect kCrop{0.1f, 0.2f, 0.9f, 0.8f};

AdjustParams exposed() {
  AdjustParams a;
  a.brightness = 0.85f;
  return a;
}

std::unique_ptr<AppState> opened(const TempDir& dir) {
  auto app = std::make_unique<AppState>();
  test::open_folder_now(*app, dir.path());
  return app;
}

void expect_crop_and_settings(const AppState& app, const std::string& photo) {
  ASSERT_TRUE(app.crops.contains(photo));
  EXPECT_EQ(app.crops.at(photo), kCrop);
  ASSERT_TRUE(app.develop.contains(photo));
  EXPECT_EQ(app.develop.at(photo), exposed());
}

// In each case a.xmp is occupied by something the save cannot replace with an ordinary file: a 17
// MiB file, a directory, or a symlink to a missing target.
TEST(UnwrittenSettings, KeptInTheFolderSidecarUntilTheXmpSidecarCanTakeThem) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> block;
  } cases[] = {
      {"a file larger than any sidecar", [](const std::string& at) { test::put(at, std::string(17 << 20, ' ')); }},
      {"a folder under its name", [](const std::string& at) { fs::create_directory(at); }},
      {"a sidecar that cannot be read", [](const std::string& at) { fs::create_symlink("nowhere/a.xmp", at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string photo = dir.file("a.jpg"), sidecar = dir.file("a.xmp"), json = dir.file(".vantelle.json");
    test::put(photo, "");
    test::put(dir.file("b.jpg"), "");
    // The sidecar is blocked before the folder opens, so the first session already meets it.
    c.block(sidecar);

    auto app = opened(dir);
    store_crop(*app, photo, kCrop);
    store_develop_change(*app, photo, exposed());
    flush_sidecars(*app);
    // A blocked XMP sidecar is not a save error: the crop and settings go into .vantelle.json
    // under "xmp_unwritten", and the bar text names the photo.
    ASSERT_FALSE(app->sidecar_error) << *app->sidecar_error;
    ASSERT_TRUE(test::get(json));
    EXPECT_NE(test::get(json)->find("\"xmp_unwritten\""), std::string::npos) << *test::get(json);
    EXPECT_EQ(unwritten_settings_text(*app),
              "Recadrage et r\u00e9glages gard\u00e9s dans .vantelle.json, le sidecar XMP ne peut pas les recevoir : "
              "\u00ab a.jpg \u00bb");

    // The next session shows them, the sidecar as it was.
    app = opened(dir);
    expect_crop_and_settings(*app, photo);
    // While the sidecar stays blocked, a save in the new session must keep the "xmp_unwritten"
    // entry, since the settings are stored nowhere else.
    flush_sidecars(*app);
    EXPECT_NE(test::get(json)->find("\"xmp_unwritten\""), std::string::npos) << "still nowhere else";

    // Once an ordinary file can stand there, the next session writes them into it.
    fs::remove(sidecar);
    app = opened(dir);
    expect_crop_and_settings(*app, photo);
    // With the blocker removed, this flush writes the crop and exposure into a.xmp, read back
    // below to check that they arrived.
    flush_sidecars(*app);
    ASSERT_FALSE(app->sidecar_error) << *app->sidecar_error;
    const std::optional<std::string> xmp = test::get(sidecar);
    ASSERT_TRUE(xmp);
    const XmpSidecar read = parse_xmp_sidecar(*xmp);
    EXPECT_EQ(read.crop, std::optional<CropRect>(kCrop));
    EXPECT_FLOAT_EQ(read.develop.brightness, 0.85f);
    // Once the XMP holds them, "xmp_unwritten" leaves .vantelle.json, and the last reopening shows
    // the settings coming back from the XMP alone.
    EXPECT_EQ(test::get(json).value_or("").find("\"xmp_unwritten\""), std::string::npos);
    app = opened(dir);
    expect_crop_and_settings(*app, photo);
  }
}

}  // namespace
}  // namespace vt
