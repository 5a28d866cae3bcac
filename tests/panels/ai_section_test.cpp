// Texts of unbounded length: their wrapping against the toolkit's own, and
// whole frames of "Console IA" and IA LOCALE holding answers up to the
// 256 KiB cap, whose draw lists must stay far from the 65,536 vertices that
// 16-bit indices can address.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "look/fonts.h"
#include "support/headless_ui.h"
#include "panels/ai_section.h"
#include "look/long_text.h"
#include "windows/ai_console_window.h"

namespace vt {
namespace {

constexpr size_t kAnswerCap = 256 * 1024;

// Words of every length, accented letters and punctuation, cut to `bytes` at a character start.
std::string words_text(size_t bytes) {
  const char* words[] = {"Une", "lumière", "douce", "du", "soir,", "très", "photogénique;", "l'horizon",
                         "penché", "à", "gauche.", "Contre-jour", "réussi!", "Les", "reflets", "éblouissants"};
  std::string t;
  for (size_t i = 0; t.size() < bytes; ++i) t += std::string(words[(i * 7) % 16]) + (i % 97 == 96 ? "\n" : " ");
  t.resize(bytes);
  while ((static_cast<unsigned char>(t.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(t.back()) >= 0xC0)
    t.pop_back();
  return t;
}

// One word of `letters` letters, a tenth of them two bytes long.
std::string one_word(size_t letters) {
  std::string t;
  for (size_t i = 0; i < letters; ++i) t += i % 10 == 9 ? "é" : std::string(1, char('a' + i % 26));
  return t;
}

bool char_start(std::string_view t, size_t at) {
  return at >= t.size() || (static_cast<unsigned char>(t[at]) & 0xC0) != 0x80;
}

float width_of(const ImFont& f, float size, std::string_view t) {
  return f.CalcTextSizeA(size, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
}

// The lines are the text in order: between two lines only the blanks that a
// break drops and at most one line feed; every line starts and ends on a
// whole character and fits the width (a single character always counts as fitting).
void expect_lines_of_text(std::string_view t, const std::vector<TextLine>& lines, const ImFont& f, float size,
                          float width) {
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().begin, 0u);
  size_t at = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    ASSERT_LE(at, l.begin) << i;
    ASSERT_LE(l.begin, l.end) << i;
    const std::string_view gap = t.substr(at, l.begin - at);
    const size_t feed = gap.find('\n');
    EXPECT_EQ(gap.find_first_not_of(" \t\n"), std::string_view::npos) << i;
    if (feed != std::string_view::npos) {
      EXPECT_EQ(feed, gap.size() - 1) << i;
    }
    const std::string_view line = t.substr(l.begin, l.end - l.begin);
    EXPECT_EQ(line.find('\n'), std::string_view::npos) << i;
    EXPECT_TRUE(char_start(t, l.begin) && char_start(t, l.end)) << i;
    const std::string_view inked = line.substr(0, line.find_last_not_of(" \t") + 1);
    unsigned int c = 0;
    const bool one_char = static_cast<size_t>(ImTextCharFromUtf8(&c, line.data(), line.data() + line.size())) ==
                          line.size();
    if (!one_char) {
      EXPECT_LE(width_of(f, size, inked), width) << i;
    }
    at = l.end;
  }
  const std::string_view rest = t.substr(at);
  EXPECT_EQ(rest.find_first_not_of(" \t"), rest.empty() || rest.back() != '\n' ? std::string_view::npos
                                                                                 : rest.size() - 1);
}

std::vector<std::string> line_texts(std::string_view t, const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const TextLine& l : lines) out.emplace_back(t.substr(l.begin, l.end - l.begin));
  return out;
}

class LongText : public ::testing::Test {
 protected:
  void SetUp() override { fonts_ = test::make_headless_context(); }
  void TearDown() override { ImGui::DestroyContext(); }

  // Ends the frame and renders it unless some draw list already passed what
  // 16-bit indices address (the toolkit would abort); returns the largest
  // vertex count of a draw list.
  int end_frame() {
    ImGui::EndFrame();
    int most = 0;
    for (ImGuiWindow* w : GImGui->Windows) most = std::max(most, w->DrawList->VtxBuffer.Size);
    if (most < 65536) ImGui::Render();
    return most;
  }

  bool fonts_ = false;
};

TEST_F(LongText, SmallTextsBreakAsWrappedTextDoes) {
  ASSERT_TRUE(fonts_);
  const ImFont& f = *font(11.5f, true);
  const float sz = 11.5f;
  auto w = [&](const char* t) { return width_of(f, sz, t) + 0.5f; };
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"aa bb cc", w("aa bb"), {"aa bb", "cc"}},
      {"aa    bb", w("aa"), {"aa", "bb"}},  // the blanks after a break are dropped
      {"  lead", 1000.0f, {"  lead"}},      // not those that begin the text
      {"a\n\nb", 1000.0f, {"a", "", "b"}},
      {"a\n", 1000.0f, {"a"}},
      {"\n", 1000.0f, {""}},
      {"", 1000.0f, {""}},
      {"ééééé", w("éé"), {"éé", "éé", "é"}},  // a word wider than a line, cut between characters
      {"abc", 1.0f, {"a", "b", "c"}},          // nothing fits: one character a line
      {"fin. Suite", w("fin. Sui"), {"fin.", "Suite"}},
  };
  for (const Case& c : cases) {
    const std::vector<TextLine> lines = wrap_lines(c.text, f, sz, c.width);
    EXPECT_EQ(line_texts(c.text, lines), c.lines) << c.text;
    expect_lines_of_text(c.text, lines, f, sz, c.width);
  }
}

TEST_F(LongText, LongTextsBreakIntoTheToolkitsLines) {
  ASSERT_TRUE(fonts_);
  const std::string texts[] = {words_text(kAnswerCap), one_word(100000), "  " + words_text(5000) + "\n\n\n"};
  for (const bool mono : {true, false})
    for (const float width : {680.0f, 123.4f, 3.0f})
      for (const std::string& t : texts) {
        const ImFont& f = *font(11.5f, mono);
        const std::vector<TextLine> lines = wrap_lines(t, f, 11.5f, width);
        // The toolkit measures a wrapped text at one line height per line.
        const float toolkit_height = f.CalcTextSizeA(11.5f, FLT_MAX, width, t.data(), t.data() + t.size()).y;
        EXPECT_EQ(lines.size(), static_cast<size_t>(toolkit_height / 11.5f + 0.5f)) << width << " " << t.size();
        expect_lines_of_text(t, lines, f, 11.5f, width);
      }
}

TEST_F(LongText, ARunOfZeroWidthCharactersStillBreaks) {
  ASSERT_TRUE(fonts_);
  const ImFont& f = *font(11.5f, true);
  // The monospace "⁄" is inked but takes no room: a run of them never reaches the wrap width.
  ASSERT_EQ(f.GetCharAdvance(0x2044), 0.0f);
  ASSERT_TRUE(f.FindGlyphNoFallback(0x2044)->Visible);
  std::string t;
  for (int i = 0; i < 80000; ++i) t += "⁄";
  const std::vector<TextLine> lines = wrap_lines(t, f, 11.5f, 680.0f);
  EXPECT_GE(lines.size(), 100u);
  for (const TextLine& l : lines) {
    EXPECT_LE(l.end - l.begin, 1024u);
    EXPECT_TRUE(char_start(t, l.begin) && char_start(t, l.end));
  }
  expect_lines_of_text(t, lines, f, 11.5f, 680.0f);
}

TEST_F(LongText, LinesEndWithAnEllipsisAtTheEdge) {
  ASSERT_TRUE(fonts_);
  const ImFont& f = *font(12.5f);
  auto w = [&](const char* t) { return width_of(f, 12.5f, t); };
  struct Case {
    std::string text;
    float width;
    std::string shown;
  };
  const Case cases[] = {
      {"▶ Décris la photo.", w("▶ Décris la photo.") + 1.0f, "▶ Décris la photo."},
      {"▶ Décris la photo.", w("▶ Décris…") + 0.5f, "▶ Décris…"},
      {"▶ éééé", w("▶ éé…") + 0.5f, "▶ éé…"},  // whole characters only
      {"abc", 0.0f, "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(elided_line(c.text, f, 12.5f, c.width), c.shown) << c.text;
}

class LongTextFrames : public LongText {
 protected:
  // One frame with the pointer at `pointer`, the wheel turned by `wheel` notches.
  int frame(const std::function<void()>& body, ImVec2 pointer = ImVec2(-1, -1), float wheel = 0.0f) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    io.MouseWheel = wheel;
    ImGui::NewFrame();
    body();
    return end_frame();
  }

  static ImGuiWindow* window_named(std::string_view prefix) {
    for (ImGuiWindow* w : GImGui->Windows)
      if (std::string_view(w->Name).starts_with(prefix)) return w;
    return nullptr;
  }

  AppState app_;
};

void console(AppState& app) {
  ImGui::SetNextWindowPos(ImVec2(100, 100));
  ImGui::SetNextWindowSize(ImVec2(700, 400));
  ImGui::Begin("Console IA", nullptr, ImGuiWindowFlags_NoSavedSettings);
  ai_console_window(app);
  ImGui::End();
}

AiLogEntry entry(uint64_t id, std::string answer, bool failed) {
  AiLogEntry e;
  e.job_id = id;
  e.duration_ms = 61234;
  e.time = "10:00:00";
  e.name = "IMG_" + std::to_string(id) + ".jpg";
  e.prompt = "Décris cette photo en 2 à 3 phrases.\nRéponds en français.";
  e.answer = std::move(answer);
  e.failed = failed;
  return e;
}

TEST_F(LongTextFrames, ConsoleOfCapSizedAnswersRendersScrollsAndCloses) {
  ASSERT_TRUE(fonts_);
  const std::string words = words_text(kAnswerCap), word = one_word(100000);
  app_.ai_journal = {entry(1, "Un port au petit matin.", false), entry(2, words, false), entry(3, word, true),
                     entry(4, "Fin.", false)};
  auto body = [&] { console(app_); };
  for (int i = 0; i < 3; ++i) EXPECT_LT(frame(body), 20000);  // opens scrolled to the bottom
  ImGuiWindow* list = window_named("Console IA/##console_list");
  ASSERT_NE(list, nullptr);
  // Every line of both answers takes its room: the list scrolls over all of them.
  const ImFont& mono = *font(11.5f, true);
  const float inner = list->WorkRect.GetWidth();
  auto answers_height = [&](float width) {
    return mono.CalcTextSizeA(11.5f, FLT_MAX, width, words.data(), words.data() + words.size()).y +
           mono.CalcTextSizeA(11.5f, FLT_MAX, width, word.data(), word.data() + word.size()).y;
  };
  // Bounds a few points either side of the wrap width; the other rows take less than 400.
  EXPECT_GE(list->ContentSize.y, answers_height(inner + 8.0f));
  EXPECT_LT(list->ContentSize.y, answers_height(inner - 8.0f) + 400.0f);
  EXPECT_EQ(list->Scroll.y, list->ScrollMax.y);

  const ImVec2 inside(400, 350);
  EXPECT_LT(frame(body, inside, 100000.0f), 20000);  // to the top
  EXPECT_LT(frame(body, inside), 20000);
  EXPECT_EQ(list->Scroll.y, 0.0f);
  // Down through both answers, a screenful or more per frame.
  int frames = 0;
  while (list->Scroll.y < list->ScrollMax.y && frames++ < 400) {
    EXPECT_LT(frame(body, inside, -15.0f), 20000) << list->Scroll.y;
    EXPECT_LT(frame(body, inside), 20000) << list->Scroll.y;
  }
  EXPECT_EQ(list->Scroll.y, list->ScrollMax.y);
  // Closed: the window is no longer drawn.
  EXPECT_LT(frame([] {}), 20000);
  EXPECT_LT(frame([] {}), 20000);
}

TEST_F(LongTextFrames, SectionOfCapSizedTextsRendersAndScrolls) {
  ASSERT_TRUE(fonts_);
  app_.ai_status = AiServerStatus::Online;
  app_.visible = {"/photos/a.jpg"};
  app_.current = 0;
  ImageMeta& m = app_.metas["/photos/a.jpg"];
  m.ai_description = words_text(kAnswerCap);
  m.ai_rating_overall = 4;
  m.ai_rating_comment = one_word(100000);
  auto body = [&] {
    ImGui::SetNextWindowPos(ImVec2(1080, 0));
    ImGui::SetNextWindowSize(ImVec2(320, 900));
    ImGui::Begin("##right", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDecoration);
    ai_section(app_);
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) EXPECT_LT(frame(body), 20000);
  ImGuiWindow* panel = window_named("##right");
  ASSERT_NE(panel, nullptr);
  const ImFont& f = *font(11.5f);
  const std::string& d = *m.ai_description;
  // At least the height of the description at the panel's full width.
  EXPECT_GE(panel->ContentSize.y, f.CalcTextSizeA(11.5f, FLT_MAX, 320.0f, d.data(), d.data() + d.size()).y);
  const ImVec2 inside(1200, 450);
  int frames = 0;
  while (panel->Scroll.y < panel->ScrollMax.y && frames++ < 2000) {
    EXPECT_LT(frame(body, inside, -15.0f), 20000) << panel->Scroll.y;
    EXPECT_LT(frame(body, inside), 20000) << panel->Scroll.y;
  }
  EXPECT_EQ(panel->Scroll.y, panel->ScrollMax.y);
}

}  // namespace
}  // namespace vt
