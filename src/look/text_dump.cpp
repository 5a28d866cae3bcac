/*
 * Collects each text drawn during a frame, and after rendering writes the ones that were really
 * shown to the dump file. text_dump_record appends to the frame buffer. text_dump_end_frame reads
 * the frame's draw data, so it must run after ImGui::Render. It keeps only records whose draw list
 * is in that data, formats them one per line and replaces the file. State lives in three globals:
 * the path, which switches the dump on; the frame's records; and the content last written.
 */
#include "look/text_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

#include <imgui_internal.h>

namespace vt {

namespace {
// Empty means the dump is off; every entry point checks it first.
std::string g_path;
std::vector<DrawnText> g_frame;
// Content of the last complete write and rename; an identical frame writes nothing.
std::string g_last;

void append_escaped(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}
}  // namespace

std::string format_text_dump(const std::vector<DrawnText>& texts) {
  std::string out;
  char buf[96];
  for (const DrawnText& t : texts) {
    const unsigned c = t.colour;
    // Bytes are taken low to high, so IM_COL32(231,233,236,255) prints as E7E9ECFF, in the
    // RRGGBBAA order of the line format.
    std::snprintf(buf, sizeof buf, "%.1f\t%.1f\t%.1f\t%02X%02X%02X%02X\t", static_cast<double>(t.x),
                  static_cast<double>(t.y), static_cast<double>(t.size), c & 0xFFu, (c >> 8) & 0xFFu,
                  (c >> 16) & 0xFFu, (c >> 24) & 0xFFu);
    out += buf;
    append_escaped(out, t.text);
    out += '\n';
  }
  return out;
}

void text_dump_init(const char* path) { g_path = (path && *path) ? path : ""; }

bool text_dump_enabled() { return !g_path.empty(); }

void text_dump_record(const ImDrawList* list, const ImFont* font, float size, ImVec2 pos,
                      ImU32 colour, const char* begin, const char* end, const ImVec4* fine_clip) {
  if (g_path.empty() || !begin) return;
  if (!end) end = begin + std::strlen(begin);
  // Empty texts and fully transparent ones are not recorded.
  if (begin == end || (colour & IM_COL32_A_MASK) == 0) return;
  // The short AddText overload passes a null font and size 0; the list's current font and size
  // stand in for them.
  if (list && !font) font = list->_Data->Font;
  if (list && size == 0.0f) size = list->_Data->FontSize;
  if (font) {
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
    ImVec4 clip = list ? list->_CmdHeader.ClipRect : ImVec4(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
    if (fine_clip) {
      clip.x = ImMax(clip.x, fine_clip->x);
      clip.y = ImMax(clip.y, fine_clip->y);
      clip.z = ImMin(clip.z, fine_clip->z);
      clip.w = ImMin(clip.w, fine_clip->w);
    }
    // Drops a text only when its whole box lies outside the clip; without a font the text is kept
    // unchecked.
    if (pos.x >= clip.z || pos.y >= clip.w || pos.x + ts.x <= clip.x || pos.y + ts.y <= clip.y) return;
  }
  g_frame.push_back({pos.x, pos.y, size, colour, std::string(begin, end), list});
}

void text_dump_end_frame() {
  if (g_path.empty()) return;
  std::vector<DrawnText> shown;
  if (const ImDrawData* dd = ImGui::GetDrawData()) {
    // A record survives only if its list is among the rendered command lists, so windows hidden at
    // the end of the frame drop out.
    for (DrawnText& t : g_frame) {
      for (int i = 0; i < dd->CmdListsCount; ++i)
        if (dd->CmdLists[i] == t.list) {
          shown.push_back(std::move(t));
          break;
        }
    }
  }
  g_frame.clear();
  std::string out = format_text_dump(shown);
  if (out == g_last) return;
  // Writing a side file and renaming it means a reader never sees a half-written dump. g_last
  // changes only when the write and rename both succeed, so a failed frame is retried with the
  // next one.
  const std::string tmp = g_path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done == out.size() && ::rename(tmp.c_str(), g_path.c_str()) == 0) g_last = std::move(out);
}

}  // namespace vt
