// The rename's rewrite of a sidecar's rdf:about to its photo's new name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/records.h"
#include "transfer/sidecar_about.h"

namespace vt {
namespace {

using test::rated_packet;

// Each case pairs a sidecar's text and one rename's moves with the text retarget_about should give
// back; nullopt means the sidecar is left as it is.
TEST(SidecarAbout, NamesTheRenamedPhoto) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<NameChange> moved;
    std::optional<std::string> want;
  };
  const std::vector<NameChange> jpeg{{"IMG_1.JPG", "X.JPG"}};
  // Both files of the pair move here, so an about naming the RAW takes the RAW's own new name,
  // X.CR2, rather than the JPEG's.
  const std::vector<NameChange> pair{{"IMG_1.JPG", "X.JPG"}, {"IMG_1.CR2", "X.CR2"}};
  // The old name is matched after unescaping (a&amp;b.jpg matches a&b.jpg), and the new name is
  // escaped for the quote in use; a character reference like &#98; is not read, so that case
  // matches nothing.
  const Case cases[] = {
      {"the photo itself", rated_packet("IMG_1.JPG", 3), jpeg, rated_packet("X.JPG", 3)},
      {"its RAW, which stays", rated_packet("IMG_1.CR2", 3), jpeg, rated_packet("X.JPG", 3)},
      {"its RAW, renamed with it", rated_packet("IMG_1.CR2", 3), pair, rated_packet("X.CR2", 3)},
      {"another program's empty about", rated_packet("", 3), jpeg, std::nullopt},
      {"a file of another stem", rated_packet("IMG_2.JPG", 3), jpeg, std::nullopt},
      {"already the new name", rated_packet("X.JPG", 3), jpeg, std::nullopt},
      {"no about", "<x:xmpmeta> photo </x:xmpmeta>", jpeg, std::nullopt},
      {"escaped both ways", rated_packet("a&amp;b.jpg", 1), {{"a&b.jpg", "c\"<d>.jpg"}}, rated_packet("c&quot;&lt;d&gt;.jpg", 1)},
      {"single quotes, blanks around '='", "<rdf:Description rdf:about = 'a.jpg' xmp:Rating='1'/>",
       {{"a.jpg", "it's.jpg"}}, "<rdf:Description rdf:about = 'it&apos;s.jpg' xmp:Rating='1'/>"},
      {"a reference it does not read", rated_packet("a&#98;.jpg", 1), {{"ab.jpg", "c.jpg"}}, std::nullopt},
      {"a new name that is not text", rated_packet("a.jpg", 1), {{"a.jpg", "\xff.jpg"}}, rated_packet("", 1)},
  };
  // The optionals are compared whole, so a case wanting nullopt fails if any text comes back.
  for (const Case& c : cases) EXPECT_EQ(retarget_about(c.text, c.moved), c.want) << c.what;
}

}  // namespace
}  // namespace vt
