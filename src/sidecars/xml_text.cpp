/*
 * Escapes text for XMP values and undoes those escapes on reading.
 */
#include "sidecars/xml_text.h"

namespace vt {

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text) {
    // The unsigned cast keeps the bytes of multibyte UTF-8 (0x80 and up) at or above 0x20, so they
    // pass through.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += ch;
    }
  }
  return out;
}

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = s.find(from);
  // With no match, the string is left as it is and nothing is copied.
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t last = 0;
  for (; pos != std::string::npos; pos = s.find(from, last)) {
    out.append(s, last, pos - last);
    out += to;
    last = pos + from.size();
  }
  out.append(s, last, std::string::npos);
  s = std::move(out);
}

}  // namespace

std::string xml_unescape(std::string_view text) {
  std::string s(text);
  if (s.find('&') == std::string::npos) return s;
  replace_all(s, "&quot;", "\"");
  replace_all(s, "&gt;", ">");
  replace_all(s, "&lt;", "<");
  // "&amp;" goes last, so "&amp;lt;" becomes "&lt;" rather than "<".
  replace_all(s, "&amp;", "&");
  return s;
}

}  // namespace vt
