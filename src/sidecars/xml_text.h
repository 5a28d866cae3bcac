#pragma once
// Text escaping for the XMP sidecars.
#include <string>
#include <string_view>

namespace vt {

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;". The C0 control
// characters XML 1.0 forbids (all below U+0020 but tab, line feed and carriage
// return) are dropped, so the packet stays well-formed for other readers.
std::string xml_escape(std::string_view text);

// Undoes the four escapes the reader knows, in this order: "&quot;", "&gt;",
// "&lt;", "&amp;" (each over the whole text). Other references stay as they are.
std::string xml_unescape(std::string_view text);

}  // namespace vt
