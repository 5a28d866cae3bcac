#pragma once
// Optional dump of every text drawn in a frame (VANTELLE_TEXT_DUMP=<file>), so
// end-to-end tests can read what the window shows. The line format is
// documented in tests/e2e/lib.sh.
#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vt {

struct DrawnText {
  float x = 0, y = 0, size = 0;
  ImU32 colour = 0;  // the toolkit's packed colour
  std::string text;
  const ImDrawList* list = nullptr;  // where it was drawn
};

// One line per text: X TAB Y TAB SIZE TAB RRGGBBAA TAB TEXT (escaped) LF.
std::string format_text_dump(const std::vector<DrawnText>& texts);

// Turns the dump on when `path` is non-empty.
void text_dump_init(const char* path);
bool text_dump_enabled();
// Called for every text the painter draws (see main.cpp); skips texts that
// lie entirely outside the draw list's clip rectangle.
void text_dump_record(const ImDrawList* list, const ImFont* font, float size, ImVec2 pos,
                      ImU32 colour, const char* begin, const char* end, const ImVec4* fine_clip);
// After a rendered frame: rewrites the file (atomically) when the texts of
// the draw lists actually rendered (windows hidden at the end of the frame
// drop out) changed.
void text_dump_end_frame();

}  // namespace vt
