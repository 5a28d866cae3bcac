// Frame cost of the "Console IA" window holding a full journal: 300 entries
// with 2 KB answers each, at rest and while the newest one streams; then one
// answer of the 256 KiB cap, at rest and while it streams.
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "state/app_state.h"
#include "support/headless_ui.h"
#include "windows/ai_console_window.h"

namespace {

using namespace vt;
using Ms = std::chrono::duration<double, std::milli>;

std::string answer_of(size_t i) {
  std::string a;
  while (a.size() < 2048) a += "Une photo " + std::to_string(i) + " au grand angle, lumière douce du soir. ";
  a.resize(2048);
  return a;
}

void fill_journal(AppState& app) {
  for (size_t i = 0; i < 300; ++i) {
    AiLogEntry e;
    e.job_id = i + 1;
    e.duration_ms = 1200 + i;
    e.time = "10:00:00";
    e.name = "IMG_" + std::to_string(i) + ".jpg";
    e.prompt = "Décris cette photo en 2 à 3 phrases.\nRéponds en français.";
    e.answer = answer_of(i);
    app.ai_journal.push_back(std::move(e));
  }
}

void frame(AppState& app) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(100, 100));
  ImGui::SetNextWindowSize(ImVec2(700, 400));
  ImGui::Begin("Console IA", nullptr, ImGuiWindowFlags_NoSavedSettings);
  ai_console_window(app);
  ImGui::End();
  ImGui::Render();
}

template <class F>
double per_frame_ms(int frames, F&& before_each, AppState& app) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    before_each(i);
    frame(app);
  }
  return Ms(std::chrono::steady_clock::now() - t0).count() / frames;
}

}  // namespace

int main() {
  vt::test::make_headless_context();
  AppState app;
  fill_journal(app);

  const auto t0 = std::chrono::steady_clock::now();
  frame(app);  // lays every entry out once
  std::printf("ai_console_first_frame: %.3f ms\n", Ms(std::chrono::steady_clock::now() - t0).count());
  for (int i = 0; i < 10; ++i) frame(app);

  const double rest = per_frame_ms(500, [](int) {}, app);
  std::printf("ai_console_frame_300x2KB: %.3f ms\n", rest);

  // The newest entry streams: its answer grows by a few bytes every frame.
  AiLogEntry& last = app.ai_journal.back();
  last.running = true;
  last.duration_ms.reset();
  const double streaming = per_frame_ms(500, [&](int i) { last.answer += i % 2 ? "mot " : "autre "; }, app);
  std::printf("ai_console_frame_streaming: %.3f ms\n", streaming);

  // A new job at the cap: the oldest line goes, a new one comes.
  last.running = false;
  uint64_t next_id = app.ai_journal.back().job_id;
  const double rolling = per_frame_ms(
      200,
      [&](int) {
        AiLogEntry e = app.ai_journal.front();
        e.job_id = ++next_id;
        app.ai_journal.erase(app.ai_journal.begin());
        app.ai_journal.push_back(std::move(e));
      },
      app);
  std::printf("ai_console_frame_new_job_at_cap: %.3f ms\n", rolling);

  // One answer of the cap, scrolled to its end; then growing, laid out again every frame.
  AiLogEntry kept = last;
  app.ai_journal = {std::move(kept)};
  AiLogEntry& big = app.ai_journal.back();
  big.answer.clear();
  for (size_t i = 0; big.answer.size() + 2048 <= 256 * 1024; ++i) big.answer += answer_of(i);
  for (int i = 0; i < 3; ++i) frame(app);
  std::printf("ai_console_frame_256KiB: %.3f ms\n", per_frame_ms(200, [](int) {}, app));
  big.running = true;
  std::printf("ai_console_frame_256KiB_streaming: %.3f ms\n",
              per_frame_ms(60, [&](int i) { big.answer += i % 2 ? "mot " : "autre "; }, app));
  ImGui::DestroyContext();
  return 0;
}
