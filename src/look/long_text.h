#pragma once
// Texts of unbounded length (AI answers, descriptions, comments). One wrapped
// text call puts every glyph of the text in the draw list, lines scrolled
// away included, and past about 16,000 glyphs the toolkit's 16-bit indices
// overflow and the program aborts. Here the text is laid out in lines once
// per change and only the lines in view are drawn. Names and paths that must
// stay on one line are shortened with "…" where their reader needs them least.
#include <imgui.h>

#include <cstddef>
#include <functional>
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

// Width of one line of text in points: the baked font at a size, or a stand-in in tests.
using TextWidth = std::function<float(std::string_view)>;
// One line of the baked proportional font at `size`.
TextWidth width_at(float size);

// `text` unchanged when it fits `max_width`; else its first and last whole
// characters around "…", as many as fit, shared evenly (the odd one at the
// end). The end always holds the last `keep_end` bytes (snapped to a whole
// character), however narrow the room: the caller makes sure they fit.
std::string elided_middle(std::string_view text, float max_width, const TextWidth& width,
                          size_t keep_end = 0);
// `text` unchanged when it fits; else "…" and as many of its last whole
// characters as fit after it (none when even one does not).
std::string elided_start(std::string_view text, float max_width, const TextWidth& width);
// The end of a file name that tells it from its neighbours: the stem's last 4
// characters, or more to hold its whole final run of digits (a sequence
// number), and the extension. Names of one shoot differ there.
struct NameKey {
  std::string key, extension;
  bool cut = false;  // the stem holds more than the key
  std::string shown() const { return (cut ? "…" : "") + key; }
};
NameKey name_key(std::string_view file_name);
// A name on one line within `max_width`: unchanged when it fits; else
// shortened in its middle with its key and extension whole after the "…";
// when even "…", the key and the extension do not fit, as much of its end as
// fits after "…".
std::string elided_name(std::string_view name, float max_width, const TextWidth& width);
// A folder path on one line: elided in its middle, the folder's own name (the
// last component) kept whole after "…/"; when even that does not fit, the name
// alone, elided in its middle.
std::string elided_path(std::string_view path, float max_width, const TextWidth& width);

}  // namespace vt
