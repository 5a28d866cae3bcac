/*
 * Bakes DejaVu Sans and Mono at fixed sizes into the toolkit's font atlas and records each one in
 * g_fonts, which font() searches for the nearest size of the requested style. load_fonts merges
 * Symbola, taken from the first of three paths that is readable, into every baked font for the
 * symbol ranges. The italic face is baked at one size only; when its file is missing, italic_font
 * falls back to the proportional font nearest that size.
 */
#include "look/fonts.h"
#include "look/style.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace vt {

namespace {

struct Baked {
  float size;
  bool mono;
  ImFont* font;
};
std::vector<Baked> g_fonts;
ImFont* g_italic = nullptr;

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kItalic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
const char* const kSymbola[] = {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                                "/usr/share/fonts/truetype/ancient-scripts/Symbola.ttf",
                                "/usr/share/fonts/truetype/symbola/Symbola.ttf"};

// Latin-1, Latin Extended-A/B, punctuation, super/subscripts, letterlike,
// arrows, math, misc technical, box drawing, block elements (▌), shapes,
// symbols, dingbats, misc math B (⧉), misc arrows (⬇) and the replacement character.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x024F, 0x2000, 0x206F, 0x2070, 0x209F,
                           0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2300, 0x23FF,
                           0x2500, 0x259F, 0x25A0, 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF,
                           0x2980, 0x29FF, 0x2B00, 0x2BFF, 0xFFFD, 0xFFFD, 0};
// What the symbol font may add (only glyphs the base font lacks are taken).
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2300, 0x23FF,
                                 0x25A0, 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2980, 0x29FF,
                                 0x2B00, 0x2BFF, 0};

const float kSansSizes[] = {size::text_tiny,  size::text_caption, size::text_count, size::text_small, size::text_detail,
                             size::text_button, size::text_body,  size::text_title, size::text_heading};
const float kMonoSizes[] = {size::text_caption, size::text_small, size::text_detail, size::text_mono};

// Opens and closes the file only to test that it can be read, so a missing file is caught before
// the atlas is asked to load it.
bool readable(const char* path) {
  if (FILE* f = std::fopen(path, "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

// Base and merged glyphs both use horizontal oversampling of 2; the symbol font is added straight
// after its base because merge mode joins the font added last.
ImFont* add(ImFontAtlas* atlas, const char* file, const char* symbols, float size) {
  ImFontConfig cfg;
  cfg.OversampleH = 2;
  ImFont* f = atlas->AddFontFromFileTTF(file, size, &cfg, kRanges);
  // A base font that failed gets no symbols; its null is still recorded, and font() skips it.
  if (f && symbols) {
    ImFontConfig merge;
    merge.MergeMode = true;
    merge.OversampleH = 2;
    atlas->AddFontFromFileTTF(symbols, size, &merge, kSymbolRanges);
  }
  return f;
}

}  // namespace

bool load_fonts() {
  // Sans and Mono are both required; without either one nothing is baked, and font() falls back to
  // the context's font.
  if (!readable(kSans) || !readable(kMono)) return false;
  const char* symbols = nullptr;
  for (const char* p : kSymbola)
    if (readable(p)) {
      symbols = p;
      break;
    }
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Cleared so that a second call keeps no entries from an earlier bake.
  g_fonts.clear();
  for (float s : kSansSizes) g_fonts.push_back({s, false, add(atlas, kSans, symbols, s)});
  for (float s : kMonoSizes) g_fonts.push_back({s, true, add(atlas, kMono, symbols, s)});
  g_italic = readable(kItalic) ? add(atlas, kItalic, symbols, size::text_small) : nullptr;
  // This must come after baking, since font() searches g_fonts.
  ImGui::GetIO().FontDefault = font(size::text_body);
  return true;
}

ImFont* font(float size, bool mono) {
  ImFont* best = nullptr;
  // On equal distances the entry baked earlier is kept, because only a strictly smaller distance
  // replaces it.
  float best_d = 1e9f;
  for (const Baked& b : g_fonts) {
    if (b.mono != mono || !b.font) continue;
    const float d = std::fabs(b.size - size);
    if (d < best_d) {
      best_d = d;
      best = b.font;
    }
  }
  if (best) return best;
  // Without a context ImGui::GetFont cannot be called, so null is returned instead.
  return ImGui::GetCurrentContext() ? ImGui::GetFont() : nullptr;
}

ImFont* italic_font() { return g_italic ? g_italic : font(size::text_small); }

}  // namespace vt
