/*
 * Keeps one quick develop texture per photo in AppState::develop_lo, made from the photo's small
 * in-memory copy and rebuilt only when its develop settings change. developed_texture reads the
 * photo's settings, refreshes that texture, then returns the quick texture, else the full-size one
 * from develop_hi.
 */
#include "state/develop_textures.h"

#include "state/app_state.h"
#include "develop/develop.h"
#include "util/unicode.h"
#include "state/develop_edits.h"

namespace vt {

bool refresh_develop_lo(AppState& app, const std::string& path, const AdjustParams& params) {
  // A stored quick develop with equal settings is reused, so calling this on every frame uploads
  // nothing new.
  if (auto lo = app.develop_lo.find(path); lo != app.develop_lo.end() && lo->second.params == params)
    return true;
  auto small = app.small_images.find(path);
  if (small == app.small_images.end() || !small->second) return false;
  // The texture's name carries both the path and the settings text, so each set of settings names
  // its texture apart.
  const std::string name = "manual::lo::" + utf8_lossy(path) + "::" + adjust_params_debug(params);
  app.develop_lo.insert_or_assign(
      path, DevelopTexture{params, upload_texture(develop_pixels(*small->second, params), name)});
  return true;
}

TextureHandle developed_texture(AppState& app, const std::string& path) {
  auto dev = app.develop.find(path);
  if (dev == app.develop.end() || develop_is_neutral(dev->second)) return nullptr;
  // The result is not checked: the lookups below decide what is shown.
  refresh_develop_lo(app, path, dev->second);
  if (auto lo = app.develop_lo.find(path); lo != app.develop_lo.end() && lo->second.texture)
    return lo->second.texture;
  if (auto hi = app.develop_hi.find(path); hi != app.develop_hi.end() && hi->second.texture)
    return hi->second.texture;
  return nullptr;
}

}  // namespace vt
