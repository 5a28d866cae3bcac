#include "textures/gl_texture.h"

#include <GL/gl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "util/channel.h"
#include "util/threads.h"

namespace vt {

namespace {

// A new object of w × h, filled from `rgba` or left blank when it is null;
// binds it on the current context and leaves it bound.
GLuint make_object(uint32_t w, uint32_t h, const void* rgba) {
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba);
  return id;
}

struct BlankOrder {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t count = 0;
};

// The thread owns the other ends of both channels: `made` reports closed once
// the thread has ended, after releasing its context.
struct BlankMaker {
  Sender<BlankOrder> orders;
  Receiver<BlankTexture> made;
};
std::optional<BlankMaker> g_maker;

// Every object ordered is answered, with id 0 when it could not be made, so
// the pool never waits for an order that will not come. Without its context
// the thread ends at once, and orders sent to it fail from then on.
void run_blank_maker(const GlContextHooks& hooks, Receiver<BlankOrder>& orders, const Sender<BlankTexture>& made) {
  if (!hooks.bind()) return;
  while (std::optional<BlankOrder> o = orders.recv()) {
    for (size_t i = 0; i < o->count; ++i) {
      const GLuint id = make_object(o->width, o->height, nullptr);
      // Complete before the window's context draws into it or with it.
      glFinish();
      made.send({o->width, o->height, id});
    }
  }
  hooks.unbind();
}

struct GlBackend final : TextureBackend {
  uint32_t create(const ColorImage& image) override {
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4)
      return 0;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    const GLuint id = make_object(image.width, image.height, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return id;
  }
  void update(uint32_t id, const ColorImage& image) override {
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
  // A maker whose context failed has ended: from then on the GUI thread makes
  // its objects itself.
  bool order_blanks(uint32_t width, uint32_t height, size_t count) override {
    if (g_maker && !g_maker->orders.send({width, height, count})) g_maker.reset();
    return g_maker.has_value();
  }
  void take_blanks(std::vector<BlankTexture>& out) override {
    if (!g_maker) return;
    BlankTexture b;
    RecvStatus s;
    while ((s = g_maker->made.try_recv(b)) == RecvStatus::Message) out.push_back(b);
    if (s == RecvStatus::Closed) g_maker.reset();
  }
  bool makes_blanks() const override { return g_maker.has_value(); }
};

}  // namespace

TextureBackend& gl_texture_backend() {
  static GlBackend backend;
  return backend;
}

void start_gl_blank_maker(GlContextHooks hooks) {
  auto [order_tx, order_rx] = channel<BlankOrder>();
  auto [made_tx, made_rx] = channel<BlankTexture>();
  struct Thread {
    GlContextHooks hooks;
    Receiver<BlankOrder> orders;
    Sender<BlankTexture> made;
  };
  auto t = std::make_shared<Thread>(Thread{std::move(hooks), std::move(order_rx), std::move(made_tx)});
  if (spawn_detached([t] { run_blank_maker(t->hooks, t->orders, t->made); }, "texture blank maker"))
    g_maker = BlankMaker{std::move(order_tx), std::move(made_rx)};
}

void stop_gl_blank_maker() {
  if (!g_maker) return;
  g_maker->orders = Sender<BlankOrder>{};  // the thread ends once its orders are done
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  BlankTexture b;  // blanks not taken in go with the context
  for (RecvStatus s; (s = g_maker->made.try_recv(b)) != RecvStatus::Closed;)
    if (s == RecvStatus::Empty) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  g_maker.reset();
}

}  // namespace vt
