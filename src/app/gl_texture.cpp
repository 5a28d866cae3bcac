/*
 * Creates, refills and deletes OpenGL textures through a single backend object shared by every
 * caller. Each upload binds its texture and then rebinds whatever 2D texture was bound before, so
 * binding state set elsewhere survives. Pixel rows are read tightly packed at four bytes per
 * pixel.
 */
#include "app/gl_texture.h"

#include <GL/gl.h>

namespace vt {

namespace {

struct GlBackend final : TextureBackend {
  uint32_t create(const ColorImage& image) override {
    // Zero means no texture. It is returned for an empty image, for a buffer shorter than width ×
    // height × 4 bytes (a 2×3 image needs 24), or when GL hands back no name.
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4)
      return 0;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return 0;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Alignment 1 and row length 0 read the rows back to back at width × 4 bytes, whatever the
    // width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                 static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return id;
  }
  void update(uint32_t id, const ColorImage& image) override {
    // A short buffer skips the update entirely. Otherwise the pixels are written from the
    // texture's corner at the image's own size.
    if (image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height),
                    GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  }
  void destroy(uint32_t id) override {
    const GLuint gid = id;
    glDeleteTextures(1, &gid);
  }
};

}  // namespace

TextureBackend& gl_texture_backend() {
  // A function-local static, built on the first call; every caller gets this one instance.
  static GlBackend backend;
  return backend;
}

}  // namespace vt
