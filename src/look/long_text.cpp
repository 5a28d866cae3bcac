#include "look/long_text.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>

#include "look/widgets.h"
#include "util/photo_paths.h"

namespace vt {

namespace {

// A line never holds more bytes than this, whatever its width: a run of
// characters that are inked but take no room (the monospace "⁄") never
// reaches the wrap width, and each line must stay a small draw call. No line
// of real text comes near it.
constexpr size_t kMaxLineBytes = 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The last character start at or before s + kMaxLineBytes, or `end`.
const char* line_limit(const char* s, const char* end) {
  if (static_cast<size_t>(end - s) <= kMaxLineBytes) return end;
  const char* limit = s + kMaxLineBytes;
  while (limit > s + 1 && (static_cast<unsigned char>(*limit) & 0xC0) == 0x80) --limit;
  return limit;
}

struct LayoutKey {
  size_t hash = 0, bytes = 0;
  const ImFont* font = nullptr;
  float size = 0, width = 0;
  bool operator==(const LayoutKey&) const = default;
};

struct Layout {
  LayoutKey key;
  std::vector<TextLine> lines;
  int last_frame = 0;
};

// Layouts of the texts drawn in the last frames. A memo only: what is drawn
// never depends on it, and a text left unseen for a frame is laid out again
// when it comes back.
struct LayoutMemo {
  const ImGuiContext* context = nullptr;
  int frame = -1;
  std::vector<Layout> layouts;
};

const std::vector<TextLine>& layout_of(std::string_view text, const ImFont& font, float size, float width) {
  static LayoutMemo memo;
  const ImGuiContext* context = ImGui::GetCurrentContext();
  const int frame = ImGui::GetFrameCount();
  if (memo.context != context || frame < memo.frame) memo = {context, frame, {}};
  if (frame != memo.frame) {
    memo.frame = frame;
    std::erase_if(memo.layouts, [&](const Layout& l) { return l.last_frame < frame - 1; });
  }
  const LayoutKey key{std::hash<std::string_view>{}(text), text.size(), &font, size, width};
  for (Layout& l : memo.layouts)
    if (l.key == key) {
      l.last_frame = frame;
      return l.lines;
    }
  memo.layouts.push_back({key, wrap_lines(text, font, size, width), frame});
  return memo.layouts.back().lines;
}

}  // namespace

std::vector<TextLine> wrap_lines(std::string_view text, const ImFont& font, float size, float wrap_width) {
  std::vector<TextLine> lines;
  const char* const base = text_range(text).begin;
  const char* const end = base + text.size();
  const float scale = size / font.FontSize;
  const char* s = base;
  // One paragraph per line feed; each is wrapped on its own.
  while (true) {
    const void* feed = std::memchr(s, '\n', static_cast<size_t>(end - s));
    const char* para_end = feed ? static_cast<const char*>(feed) : end;
    do {
      const char* eol = font.CalcWordWrapPositionA(scale, s, line_limit(s, para_end), wrap_width);
      // Too narrow for anything: one whole character, as the toolkit forces.
      if (eol == s && s < para_end) {
        unsigned int c = 0;
        eol = s + ImTextCharFromUtf8(&c, s, para_end);
      }
      lines.push_back({static_cast<size_t>(s - base), static_cast<size_t>(eol - base)});
      s = eol;
      while (s < para_end && is_blank(*s)) ++s;
    } while (s < para_end);
    if (para_end == end || para_end + 1 == end) break;
    s = para_end + 1;
  }
  return lines;
}

void long_text(std::string_view text, ImFont* font, ImU32 colour) {
  if (font) ImGui::PushFont(font);
  ImFont& f = *ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const std::vector<TextLine>& lines = layout_of(text, f, size, width);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float n = static_cast<float>(lines.size());
  const float first = std::clamp(std::floor((dl->GetClipRectMin().y - top.y) / size), 0.0f, n);
  const float last = std::clamp(std::ceil((dl->GetClipRectMax().y - top.y) / size), first, n);
  const char* const base = text_range(text).begin;
  const ImU32 ink = ImGui::GetColorU32(colour);  // with the style's alpha, as text items have it
  for (size_t i = static_cast<size_t>(first); i < static_cast<size_t>(last); ++i)
    dl->AddText(&f, size, ImVec2(top.x, top.y + static_cast<float>(i) * size), ink, base + lines[i].begin,
                base + lines[i].end);
  ImGui::Dummy(ImVec2(width, n * size));
  if (font) ImGui::PopFont();
}

std::string elided_line(std::string_view text, const ImFont& font, float size, float max_width) {
  const TextRange r = text_range(text);
  const char* fits = nullptr;
  font.CalcTextSizeA(size, max_width, 0.0f, r.begin, r.end, &fits);
  if (fits == r.end) return std::string(text);
  const char* ellipsis = "…";
  const float room = max_width - font.CalcTextSizeA(size, FLT_MAX, 0.0f, ellipsis).x;
  font.CalcTextSizeA(size, std::max(room, 0.0f), 0.0f, r.begin, r.end, &fits);
  return std::string(r.begin, fits) + ellipsis;
}

namespace {

constexpr std::string_view kEllipsis = "…";

// Byte offsets where the characters of `text` start, and its size at the end:
// character i spans [at[i], at[i + 1]).
std::vector<size_t> char_bounds(std::string_view text) {
  std::vector<size_t> at;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) at.push_back(i);
  at.push_back(text.size());
  return at;
}

// The largest n in [lo, hi] whose text fits, given that lo's does (or is the
// floor) and that texts only grow with n: every measure adds characters to the
// previous one, and the font has no kerning, so widths grow with them.
template <class Shown>
size_t most_that_fit(size_t lo, size_t hi, float max_width, const TextWidth& width, const Shown& shown) {
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (width(shown(mid)) <= max_width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

TextWidth width_at(float size) {
  return [size](std::string_view t) { return text_size(t, size).x; };
}

std::string elided_middle(std::string_view text, float max_width, const TextWidth& width, size_t keep_end) {
  if (width(text) <= max_width) return std::string(text);
  const std::vector<size_t> at = char_bounds(text);
  const size_t n = at.size() - 1;
  keep_end = std::min(keep_end, text.size());
  // Characters the end must hold: those starting within the last keep_end bytes.
  size_t kept = 0;
  while (kept < n && at[n - kept - 1] >= text.size() - keep_end) ++kept;
  if (kept == n) return std::string(text);
  auto shown = [&](size_t k) {
    const size_t back = std::max(kept, k - k / 2), front = k - back;
    std::string s(text.substr(0, at[front]));
    s += kEllipsis;
    s += text.substr(at[n - back]);
    return s;
  };
  return shown(most_that_fit(kept, n - 1, max_width, width, shown));
}

std::string elided_start(std::string_view text, float max_width, const TextWidth& width) {
  if (width(text) <= max_width) return std::string(text);
  const std::vector<size_t> at = char_bounds(text);
  const size_t n = at.size() - 1;
  if (n == 0) return std::string(text);
  auto shown = [&](size_t k) { return std::string(kEllipsis) + std::string(text.substr(at[n - k])); };
  return shown(most_that_fit(0, n - 1, max_width, width, shown));
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

NameKey name_key(std::string_view file_name) {
  const size_t stem_end = split_file_name(file_name).stem.size();
  size_t digits = stem_end;
  while (digits > 0 && is_digit(file_name[digits - 1])) --digits;
  size_t four = stem_end;
  for (int chars = 0; chars < 4 && four > 0; ++chars) {
    --four;
    while (four > 0 && is_continuation(file_name[four])) --four;
  }
  const size_t start = std::min(digits, four);
  return {std::string(file_name.substr(start, stem_end - start)), std::string(file_name.substr(stem_end)),
          start > 0};
}

std::string elided_name(std::string_view name, float max_width, const TextWidth& width) {
  if (width(name) <= max_width) return std::string(name);
  const NameKey k = name_key(name);
  if (width(std::string(kEllipsis) + k.key + k.extension) > max_width) return elided_start(name, max_width, width);
  return elided_middle(name, max_width, width, k.key.size() + k.extension.size());
}

std::string elided_path(std::string_view path, float max_width, const TextWidth& width) {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const size_t slash = trimmed.find_last_of('/');
  if (slash == std::string_view::npos || slash == 0) return elided_middle(path, max_width, width);
  const std::string_view name = trimmed.substr(slash + 1);
  const size_t keep = path.size() - slash;  // "/name", with any trailing separators
  if (width(std::string(kEllipsis) + std::string(path.substr(slash))) > max_width)
    return elided_middle(name, max_width, width);
  return elided_middle(path, max_width, width, keep);
}

}  // namespace vt
