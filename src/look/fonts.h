#pragma once
// Baked fonts: DejaVu Sans and DejaVu Sans Mono with Symbola merged in for
// the symbols DejaVu lacks. Glyphs above U+FFFF cannot be drawn (16-bit ImWchar).
#include <imgui.h>

namespace vt {

// Bakes every size into the current context's atlas; call once before the
// first frame. Returns false when a font file is missing (the toolkit's
// default font is then used for everything).
bool load_fonts();

// The baked font closest to `size` points (proportional, or monospace).
// Baked proportional sizes: 9, 10, 10.5, 11, 11.5, 12, 12.5, 13, 13.5;
// monospace: 10, 11.5, 12. Returns the context's default font (or nullptr
// without a context) when nothing was baked, e.g. in headless tests.
ImFont* font(float size, bool mono = false);
// DejaVu Sans Oblique at 11 points (the only italic size), or font(11).
ImFont* italic_font();

// The text styles of the look.
inline ImFont* font_body() { return font(12.5f); }
inline ImFont* font_button() { return font(12.0f); }
inline ImFont* font_mono() { return font(12.0f, true); }

}  // namespace vt
