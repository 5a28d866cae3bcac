// XML text escapes.
#include <gtest/gtest.h>

#include "sidecars/xml_text.h"

namespace vt {
namespace {

TEST(XmlText, EscapesAndDropsForbiddenControls) {
  EXPECT_EQ(xml_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(xml_escape("&lt;"), "&amp;lt;");
  // Every control below 0x20 other than tab, newline and carriage return is dropped. DEL (0x7f) is
  // kept. The apostrophe stays as it is in escape.
  EXPECT_EQ(xml_escape(std::string("x\x01\x08\x0b\x0c\x1f\x7fy\t\n\r", 12)), "x\x7fy\t\n\r");
  EXPECT_EQ(xml_escape(std::string("a\0b", 3)), "ab");
  // Unescape decodes one level and leaves numeric references and &apos; as written.
  EXPECT_EQ(xml_unescape("&amp;lt; &quot;&gt;&lt;&amp; &#38; &apos;"), "&lt; \"><& &#38; &apos;");
}

}  // namespace
}  // namespace vt
