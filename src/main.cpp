// Program entry: crash log, window and OpenGL context, the frame loop.
#include <GLFW/glfw3.h>
#include <malloc.h>
#include <curl/curl.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "catalog/exif_summary.h"
#include "frame/frame_hold.h"
#include "frame/frame_log.h"
#include "frame/input_queue.h"
#include "frame/key_capture.h"
#include "frame/update.h"
#include "frame/window_input.h"
#include "look/fonts.h"
#include "look/style.h"
#include "look/text_dump.h"
#include "platform/crash_log.h"
#include "frame/app_creator.h"
#include "state/app_state.h"
#include "textures/gl_texture.h"
#include "imaging/pixel_buffer.h"
#include "platform/exit_signals.h"
#include "util/threads.h"

// Every text the toolkit and our widgets draw passes through ImDrawList::AddText;
// the link wraps both overloads (-Wl,--wrap) so the optional text dump sees them.
extern "C" {
void __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(
    ImDrawList*, const ImFont*, float, const ImVec2&, ImU32, const char*, const char*, float,
    const ImVec4*);
void __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList*, const ImVec2&, ImU32, const char*,
                                                     const char*);
}
extern "C" {
void __wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(
    ImDrawList* self, const ImFont* font, float size, const ImVec2& pos, ImU32 col, const char* b,
    const char* e, float wrap, const ImVec4* clip) {
  if (vt::text_dump_enabled()) vt::text_dump_record(self, font, size, pos, col, b, e, clip);
  __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(self, font, size, pos, col, b, e,
                                                                      wrap, clip);
}
void __wrap__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(ImDrawList* self, const ImVec2& pos, ImU32 col,
                                                     const char* b, const char* e) {
  if (vt::text_dump_enabled()) vt::text_dump_record(self, nullptr, 0.0f, pos, col, b, e, nullptr);
  __real__ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_(self, pos, col, b, e);
}
}

namespace {

std::string g_glfw_error;
std::atomic<bool> g_input_seen{true};

void on_glfw_error(int, const char* description) { g_glfw_error = description ? description : "unknown"; }

constexpr const char* kNoSession =
    "aucune session graphique : vantelle a besoin d'un bureau (X11, ou Wayland avec XWayland) pour ouvrir "
    "sa fenêtre ; lancez-le depuis une session graphique, pas depuis une console texte ni une connexion "
    "SSH sans affichage";

// Our own words first, then the windowing library's, which name the cause.
int fail(const char* text) {
  if (g_glfw_error.empty())
    std::fprintf(stderr, "Error: %s\n", text);
  else
    std::fprintf(stderr, "Error: %s (%s)\n", text, g_glfw_error.c_str());
  return 1;
}

// Input watchers, installed first: the key capture and the toolkit's backend
// chain to the ones they replace. Any input buys a few more frames.
void seen() { g_input_seen.store(true); }
void watch_key(GLFWwindow*, int, int, int, int) { seen(); }
void watch_char(GLFWwindow*, unsigned) { seen(); }
void watch_button(GLFWwindow*, int, int, int) { seen(); }
void watch_scroll(GLFWwindow*, double, double) { seen(); }
void watch_cursor(GLFWwindow*, double, double) { seen(); }
void watch_enter(GLFWwindow*, int) { seen(); }
void watch_focus(GLFWwindow*, int) { seen(); }
void watch_size(GLFWwindow*, int, int) { seen(); }
void watch_refresh(GLFWwindow*) { seen(); }

void install_input_watchers(GLFWwindow* w) {
  glfwSetKeyCallback(w, watch_key);
  glfwSetCharCallback(w, watch_char);
  glfwSetMouseButtonCallback(w, watch_button);
  glfwSetScrollCallback(w, watch_scroll);
  glfwSetCursorPosCallback(w, watch_cursor);
  glfwSetCursorEnterCallback(w, watch_enter);
  glfwSetWindowFocusCallback(w, watch_focus);
  glfwSetFramebufferSizeCallback(w, watch_size);
  glfwSetWindowRefreshCallback(w, watch_refresh);
}

GLFWwindow* g_window = nullptr;

void request_close() {
  glfwSetWindowShouldClose(g_window, GLFW_TRUE);
  glfwPostEmptyEvent();
}

void init_libraries() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  vt::init_exif_reader();
  vt::start_pool();
}

// The process before any thread: memory policy, crash log, signals, libraries
// and the optional logs of the tests.
void set_up_process() {
  using namespace vt;
  // Image buffers (previews, full-size decodes, developed images) are mapped
  // on their own, so dropping one gives its memory back to the system. Left
  // to itself the allocator raises this threshold after the first large free
  // and keeps later buffers in heaps that seldom shrink. A thumbnail's decode
  // at an eighth (1 to 2 MB from 24 to 45 megapixels) stays below it: mapped
  // afresh for each photo, its page faults and the unmapping's interrupts to
  // every thread cost the decoders a tenth of their time.
  mallopt(M_MMAP_THRESHOLD, int(kMappedPixelBytes));
  // Below that size, thumbnails made by the workers are freed on the GUI thread
  // by the hundred while a folder loads: trimming a heap at each of those frees
  // (and faulting its pages in again for the next) costs that thread more than
  // anything else it does then. Free space at a heap's top is kept up to 16 MiB.
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  install_crash_log(crash_log_path());
  // Our hook always captures backtraces; the variable tells anything else
  // running in this process to do so too. Set before any thread exists.
  setenv("VANTELLE_BACKTRACE", "1", 1);
  block_exit_signals();
  init_libraries();
  text_dump_init(std::getenv("VANTELLE_TEXT_DUMP"));
  frame_log_init(std::getenv("VANTELLE_FRAME_LOG"));
  frame_hold_init(std::getenv("VANTELLE_FRAME_HOLD"));
}

// The window with its OpenGL 3.3 context current; null (the reason on
// standard error) without one.
GLFWwindow* open_window() {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) {
    fail(kNoSession);
    return nullptr;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "vantelle");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "vantelle");
  GLFWwindow* window = glfwCreateWindow(1400, 900, "vantelle", nullptr, nullptr);
  if (!window) {
    fail("la fenêtre ne peut pas être créée : il faut une session graphique avec OpenGL 3.3");
    return nullptr;
  }
  g_window = window;
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  vt::start_exit_signal_thread(request_close);
  return window;
}

// The toolkit over the window, its input through our queue; false (the reason
// on standard error) when the context cannot serve it.
bool set_up_toolkit(GLFWwindow* window) {
  using namespace vt;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the toolkit survives a restart
  io.LogFilename = nullptr;
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  io.ConfigInputTextCursorBlink = false;  // an idle window draws no frames
  load_fonts();
  install_input_watchers(window);
  install_key_capture(window);
  // The backend only polls: our callbacks queue the input it is given.
  if (!ImGui_ImplGlfw_InitForOpenGL(window, false) || !ImGui_ImplOpenGL3_Init("#version 330")) {
    fail("le contexte OpenGL de la fenêtre est inutilisable : il faut OpenGL 3.3");
    return false;
  }
  install_window_input(window);
  set_texture_backend(&gl_texture_backend());
  return true;
}

// A hidden window lends the blank maker a context sharing the window's
// objects; null when none can be made (textures are then made on the GUI thread).
GLFWwindow* start_blank_maker(GLFWwindow* window) {
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* maker_window = glfwCreateWindow(16, 16, "vantelle-gl", nullptr, window);
  if (maker_window)
    vt::start_gl_blank_maker({[maker_window] {
                                glfwMakeContextCurrent(maker_window);
                                return glfwGetCurrentContext() == maker_window;
                              },
                              [] { glfwMakeContextCurrent(nullptr); }});
  return maker_window;
}

using FrameClock = std::chrono::steady_clock;
constexpr auto kMinFrame = std::chrono::microseconds(16667);  // one display refresh at 60 Hz

// Waits for what the last frame's plan asks: input, its timed rule or a
// result; more results join that frame until it may start.
void wait_for_frame(GLFWwindow* window, vt::AppState& app, const vt::RepaintPlan& plan,
                    FrameClock::time_point last_frame) {
  const bool timed = plan.kind == vt::RepaintPlan::Kind::After;
  const auto deadline = FrameClock::now() + std::chrono::milliseconds(timed ? plan.after_ms : 0);
  // A worker's wake is an empty event: one posted while the frame ran ends
  // this wait at once.
  if (timed)
    glfwWaitEventsTimeout(plan.after_ms / 1000.0);
  else
    glfwWaitEvents();
  // Neither input nor the timed rule ended the wait: a result did. More
  // results join its frame until it may start; input, or the timed
  // rule's own deadline, starts it at once.
  if (!g_input_seen.load() && (!timed || FrameClock::now() < deadline))
    vt::wait_for_result_frame(last_frame, timed ? std::optional(deadline) : std::nullopt,
                              {[] { return FrameClock::now(); }, [&] { return vt::results_streaming(app); },
                               [&] { return g_input_seen.load() || glfwWindowShouldClose(window); },
                               [](FrameClock::time_point t) {
                                 const auto now = FrameClock::now();
                                 if (now < t) glfwWaitEventsTimeout(std::chrono::duration<double>(t - now).count());
                               }});
}

// One frame: the toolkit given its share of the input, the update, the draw.
// Returns whether input came, and the next frame's plan in `plan`.
bool draw_frame(GLFWwindow* window, vt::AppState& app, vt::RepaintPlan& plan, bool window_events) {
  using namespace vt;
  frame_log_begin();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  const FrameInput input = window_input().take_frame();
  feed_toolkit(ImGui::GetIO(), input);
  ImGui::NewFrame();
  plan = update(app);
  ImGui::Render();
  int fb_w = 0, fb_h = 0;
  glfwGetFramebufferSize(window, &fb_w, &fb_h);
  glViewport(0, 0, fb_w, fb_h);
  const ImVec4 clear = ImGui::ColorConvertU32ToFloat4(col::clear);
  glClearColor(clear.x, clear.y, clear.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  flush_texture_deletes();
  glfwSwapBuffers(window);
  frame_log_end(app);
  text_dump_end_frame();
  frame_hold();
  return window_events || input.took_any;
}

// Frames until the window closes: as its plan asks, at most one per display refresh.
void run_frames(GLFWwindow* window, vt::AppState& app) {
  auto last_frame = FrameClock::now() - kMinFrame;
  vt::RepaintPlan plan = vt::RepaintPlan::at_once();
  int extra_frames = 2;
  while (!glfwWindowShouldClose(window)) {
    // Input left by the last frame (a release after its press) is given in
    // the next one, which comes at once.
    const bool input_left = !vt::window_input().empty();
    if (extra_frames == 0 && plan.kind != vt::RepaintPlan::Kind::AtOnce && !input_left)
      wait_for_frame(window, app, plan, last_frame);
    // Whatever ended the wait, frames come at most once a display refresh:
    // results and input that arrive meanwhile go into the same frame.
    const auto next = last_frame + kMinFrame;
    if (!input_left && FrameClock::now() < next) std::this_thread::sleep_until(next);
    glfwPollEvents();
    if (glfwWindowShouldClose(window)) break;
    const bool window_events = g_input_seen.exchange(false);
    last_frame = FrameClock::now();
    // Clicks act on release and some effects land after the repaint step:
    // two more frames after any input (or a resize) let them show.
    if (draw_frame(window, app, plan, window_events))
      extra_frames = 2;
    else if (extra_frames > 0)
      --extra_frames;
  }
}

}  // namespace

int main() {
  set_up_process();
  GLFWwindow* window = open_window();
  if (!window || !set_up_toolkit(window)) return 1;
  GLFWwindow* maker_window = start_blank_maker(window);
  std::unique_ptr<vt::AppState> app = vt::app_creator([] { glfwPostEmptyEvent(); });
  run_frames(window, *app);

  vt::on_exit(*app);
  app.reset();  // its textures go while the context still exists
  vt::flush_texture_deletes();
  vt::stop_gl_blank_maker();
  if (maker_window) glfwDestroyWindow(maker_window);
  glfwDestroyWindow(window);
  std::fflush(nullptr);
  // Detached workers may still run: skip static destructors they could race.
  std::_Exit(0);
}
