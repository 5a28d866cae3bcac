#pragma once
// A folder of photos whose bytes tell them apart, and an application state in
// which every per-photo entry carries the number of the photo it was made for,
// so that after a rename each file's content says which data must be beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "util/photo_paths.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"

namespace vt::test {

struct PhotoSpec {
  std::string name;
  uint8_t stars = 0;
  bool sidecar = true;
  std::string sidecar_ext = "xmp";  // as the sidecar's name spells it ("XMP", as cameras write it)
};

class Shoot {
 public:
  AppState app;
  TempDir dir;
  FaultyOps ops;

  // Photos numbered from 1 in the order given, all displayed in that order.
  explicit Shoot(const std::vector<PhotoSpec>& photos) {
    for (size_t i = 0; i < photos.size(); ++i) {
      const int k = int(i) + 1;
      const std::string path = dir.file(photos[i].name);
      write_text(path, pixels(k));
      by_content_[hash(pixels(k))] = k;
      if (photos[i].sidecar) {
        write_text(with_extension(path, photos[i].sidecar_ext), xmp(k));
        sidecar_ext_[k] = photos[i].sidecar_ext;
      }
      app.files.push_back(path);
      app.metas[path].stars = photos[i].stars;
      app.metas[path].color = uint8_t(k);
      app.develop[path].brightness = 0.1f * float(k);
      app.crops[path] = CropRect{0.01f * float(k), 0, 1, 1};
      app.exif[path].camera = "cam" + std::to_string(k);
      app.histograms[path].bins[0][0] = uint32_t(k);
      app.sharpness[path].cols = uint32_t(k);
      app.clipping[path];
      app.thumb_errors[path] = "err" + std::to_string(k);
      app.develop_lo[path].params.contrast = float(k);
      app.develop_hi[path].params.contrast = float(k);
      app.full_images[path] = nullptr;
      app.small_images[path] = nullptr;
      app.auto_textures[path] = nullptr;
      app.full_recent.push_back(path);
      app.auto_recent.push_back(path);
      app.pending_previews.insert(path);
      app.pending_exif.insert(path);
      app.pending_auto.insert(path);
    }
    app.visible = app.files;
    std::sort(app.files.begin(), app.files.end());
    app.current = 0;
    app.rename_form.scope = BatchScope::Displayed;
  }

  static std::string pixels(int k) { return "pixels of photo " + std::to_string(k); }
  static std::string xmp(int k) { return "<x:xmpmeta> photo " + std::to_string(k) + " </x:xmpmeta>"; }
  static size_t hash(const std::string& bytes) { return std::hash<std::string>{}(bytes); }

  std::string path(const std::string& name) const { return dir.file(name); }

  // Where photo `k`'s sidecar belongs when the photo is at `photo`: beside it,
  // spelled as it was; empty for a photo without one.
  std::string own_sidecar_at(const std::string& photo, int k) const {
    const auto it = sidecar_ext_.find(k);
    return it == sidecar_ext_.end() ? std::string() : with_extension(photo, it->second);
  }

  // The photo number a file's bytes belong to; 0 for none.
  int photo_at(const std::string& path) const {
    if (!std::filesystem::exists(path)) return 0;
    const auto it = by_content_.find(hash(read_text(path)));
    return it == by_content_.end() ? 0 : it->second;
  }

  // The names in the folder.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.insert(e.path().filename().string());
    return out;
  }

  // Every photo the state lists is on disk with its own record, settings, crop,
  // caches and sidecar; each photo appears exactly once.
  void expect_data_follows_pixels() const {
    std::set<int> seen;
    for (const std::string& p : app.files) {
      SCOPED_TRACE(p);
      const int k = photo_at(p);
      ASSERT_NE(k, 0) << "no photo's bytes at this path";
      EXPECT_TRUE(seen.insert(k).second);
      EXPECT_EQ(app.metas.at(p).color, uint8_t(k));
      EXPECT_FLOAT_EQ(app.develop.at(p).brightness, 0.1f * float(k));
      EXPECT_FLOAT_EQ(app.crops.at(p).left, 0.01f * float(k));
      EXPECT_EQ(app.exif.at(p).camera, "cam" + std::to_string(k));
      EXPECT_EQ(app.histograms.at(p).bins[0][0], uint32_t(k));
      EXPECT_EQ(app.sharpness.at(p).cols, uint32_t(k));
      EXPECT_TRUE(app.clipping.count(p));
      EXPECT_EQ(app.thumb_errors.at(p), "err" + std::to_string(k));
      EXPECT_FLOAT_EQ(app.develop_lo.at(p).params.contrast, float(k));
      EXPECT_FLOAT_EQ(app.develop_hi.at(p).params.contrast, float(k));
      if (const std::string sidecar = own_sidecar_at(p, k); !sidecar.empty()) {
        EXPECT_EQ(read_text(sidecar), xmp(k));
      }
    }
  }

 private:
  std::map<size_t, int> by_content_;
  std::map<int, std::string> sidecar_ext_;
};

// Fails the first `times` calls of `op` whose source path contains `part`.
inline std::function<OsStatus(const std::string&, const std::string&)> fail_first(std::string op, std::string part,
                                                                                  int code, int times = 1) {
  auto left = std::make_shared<int>(times);
  return [=](const std::string& o, const std::string& p) -> OsStatus {
    if (o == op && p.find(part) != std::string::npos && *left > 0) {
      --*left;
      return os_error(code);
    }
    return std::nullopt;
  };
}

}  // namespace vt::test
