#pragma once
// Texts of unbounded length (AI answers, descriptions, comments). One wrapped
// text call puts every glyph of the text in the draw list, lines scrolled
// away included, and past about 16,000 glyphs the toolkit's 16-bit indices
// overflow and the program aborts. Here the text is laid out in lines once
// per change and only the lines in view are drawn.
#include <imgui.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The bytes [begin, end) of the text that make one line.
struct TextLine {
  size_t begin = 0;
  size_t end = 0;
  bool operator==(const TextLine&) const = default;
};

// `text` broken into lines as the toolkit's wrapped text breaks it at
// `wrap_width`: at each line feed, after a word (the blanks that follow a
// break are dropped), inside a word too wide for a whole line, and always
// between whole UTF-8 characters. An empty text is one empty line; a final
// line feed opens no new line.
std::vector<TextLine> wrap_lines(std::string_view text, const ImFont& font, float size, float wrap_width);

// A wrapped text item at the cursor in `font` (at its own size) and `colour`,
// wrapped to the available width. The item takes the height of all its
// lines, so scrolling works as for any text; the lines meeting the clip
// rectangle are the only ones drawn.
void long_text(std::string_view text, ImFont* font, ImU32 colour);

// `text` as one line no wider than `max_width`: unchanged when it fits, else
// cut after a whole character and ended with "…".
std::string elided_line(std::string_view text, const ImFont& font, float size, float max_width);

}  // namespace vt
