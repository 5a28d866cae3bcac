// The cards of the "Ingest" window: the circle and the whole label, "##" and
// all, are one click target, as the toolkit's radio buttons are.
#include <gtest/gtest.h>

#include <string>

#include "state/app_state.h"
#include "look/style.h"
#include "look/widgets.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "windows/ingest_window.h"

namespace vt {
namespace {

TEST(IngestCards, ClickingTheLabelSelectsTheCard) {
  test::UiHarness ui(480.0f, 420.0f);
  test::TempDir a, b;
  const std::string label_a = "Carte EOS##2";  // a mount folder's name, shown whole
  // Rows from the top of the form: the "SOURCE" title, then one radio row per card.
  const ImGuiStyle& style = ImGui::GetStyle();
  float row_h = 0.0f;  // the frame height once a frame has set the font
  ui.frame([&] { row_h = ImGui::GetFrameHeight(); }, ImVec2(-1.0f, -1.0f), false);
  const float first_top = text_size("SOURCE", 10.5f).y + style.ItemSpacing.y;
  const float label_left = row_h + style.ItemInnerSpacing.x;
  struct Case {
    const char* what;
    size_t row;  // card row clicked
    float x;     // from the label's left edge
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"first card, on its label", 0, 6.0f, a.path()},
      {"first card, on the text after ##", 0, text_size("Carte EOS##", size::text_body).x + 2.0f, a.path()},
      {"second card, on its label", 1, 6.0f, b.path()},
      {"second card, on its circle", 1, row_h * 0.5f - label_left, b.path()},
      {"beyond the label", 0, text_size(label_a, size::text_body).x + 12.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    AppState app;
    app.cards = {CardInfo{a.path(), label_a}, CardInfo{b.path(), "Carte Z"}};
    const float y = first_top + static_cast<float>(c.row) * (row_h + style.ItemSpacing.y) + row_h * 0.5f;
    ui.click([&] { ingest_window(app); }, ImVec2(label_left + c.x, y));
    EXPECT_EQ(app.ingest_source, c.chosen) << c.what;
  }
}

}  // namespace
}  // namespace vt
