/*
 * Tests `expand_template`, which replaces `{variable}` tokens using a `TemplateContext` made of a
 * path, an optional summary pointer, a sequence number and a star rating. Any token that is
 * unknown, malformed or lacking data stays in the output verbatim. Values are passed through
 * character sanitising, so their separators become '-'. `expand_folder_names` then splits a
 * template on its own separators and cleans each folder name with `sanitize_component`.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/templates.h"

namespace vt {
namespace {

ExifSummary sample_summary() {
  ExifSummary s;
  s.date = "2024-03-15 10:20:30";
  s.iso = 400;
  s.f_number = 2.8;
  s.shutter = "1/250";
  s.focal_mm = 50.0;
  s.camera = "Acme X1";
  return s;
}

TEST(Templates, ExpandsTheDocumentedExamples) {
  const ExifSummary exif = sample_summary();
  // Sequence number 7 and rating 3, as the `{seq}` and `{stars}` outputs show.
  const TemplateContext ctx{"/photos/IMG_0042.CR2", &exif, 7, 3};
  // The sequence width may have one leading '+' and leading zeros, and 0 means no padding. A sign
  // of '-', a space, a trailing letter, an empty width or a value of 65536 or more leaves the
  // token as written. The slash in "1/250" becomes '-', while separators written in the template
  // itself stay. Variable names match case-sensitively, and a token containing another brace is
  // not expanded.
  const std::pair<const char*, const char*> cases[] = {
      {"{date}_{seq:4}", "20240315_0007"},
      {"{filename}.{ext}", "IMG_0042.cr2"},
      {"{year}\\{month}\\{day}", "2024\\03\\15"},  // the template's own separators stay
      {"{camera} {fnum} {shutter}", "Acme X1 2.8 1-250"},
      {"{time}-{stars}-{focal}mm-ISO{iso}", "102030-3-50mm-ISO400"},
      {"{seq} / {seq:+3} / {seq:2}", "7 / 007 / 07"},
      {"{seq:0}|{seq:00004}", "7|0007"},
      {"{seq:-3} / {seq:} / {seqx} / {seq:+} / {seq: 4} / {seq:4x}",
       "{seq:-3} / {seq:} / {seqx} / {seq:+} / {seq: 4} / {seq:4x}"},
      {"{seq:65536}|{seq:99999999999999999999999}", "{seq:65536}|{seq:99999999999999999999999}"},
      {"{DATE} / {foo} / {} / { date } / {toolongname}", "{DATE} / {foo} / {} / { date } / {toolongname}"},
      {"{{date}}", "{{date}}"},
      {"a}b / x{date", "a}b / x{date"},
      {"{width}x{height}|{lens}", "{width}x{height}|{lens}"},  // present summary, absent fields
      {"plain text", "plain text"},
      {"", ""},
  };
  for (auto [tpl, want] : cases) EXPECT_EQ(expand_template(tpl, ctx), want) << tpl;

  const TemplateContext big{"/photos/IMG_0042.CR2", &exif, 1234, 0};
  EXPECT_EQ(expand_template("{seq:2}", big), "1234");  // never cut
}

TEST(Templates, MissingOrShortData) {
  const TemplateContext no_exif{"/photos/IMG_0042.CR2", nullptr, 7, 3};
  // Without a summary only the EXIF variables stay; `{filename}` and `{stars}` still come from the
  // path and the context.
  EXPECT_EQ(expand_template("{date}_{filename}", no_exif), "{date}_IMG_0042");
  EXPECT_EQ(expand_template("{iso}{camera}{stars}", no_exif), "{iso}{camera}3");

  ExifSummary short_date;
  short_date.date = "2024:03:15";
  const TemplateContext ctx{"/photos/IMG_0042.CR2", &short_date, 7, 3};
  // A date without a time still gives the date parts, but `{time}` has nothing to read.
  EXPECT_EQ(expand_template("{date}|{year}|{month}|{day}|{time}", ctx), "20240315|2024|03|15|{time}");

  // `short_date` is read through the pointer in `ctx`, so changing it here changes what the next
  // expansion sees.
  short_date.date = "2024";
  EXPECT_EQ(expand_template("{year}|{month}|{date}", ctx), "2024|{month}|{date}");

  // A damaged date: byte 7 inside a two-byte character, so no month.
  short_date.date = "2024-0\xC3\xA9""5 10:20:30";
  EXPECT_EQ(expand_template("{year}|{month}", ctx), "2024|{month}");
}

TEST(Templates, FileNameAndExtension) {
  const struct {
    const char* path;
    const char* want;  // expansion of "{filename}.{ext}"
  } cases[] = {
      {"/photos/README", "README.{ext}"},
      {"/photos/photo.", "photo."},                  // empty extension: a lone dot
      {"/photos/.hidden", ".hidden.{ext}"},
      {"/photos/archive.tar.GZ", "archive.tar.gz"},
      {"/photos/\xff.jpg", "{filename}.jpg"},        // stem not valid UTF-8
      {"/photos/IMG.\xff", "IMG.{ext}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(expand_template("{filename}.{ext}", TemplateContext{c.path, nullptr, 0, 0}), c.want) << c.path;
}

TEST(Templates, NumbersRoundCorrectly) {
  const struct {
    double fnum, focal;
    // Aperture keeps one decimal and drops a trailing ".0", as in 4.0 giving "4". Focal length
    // rounds ties to even: 24.5 gives 24 and 35.5 gives 36.
    const char* want;
  } cases[] = {
      {2.8, 50.0, "2.8 50"}, {4.0, 24.5, "4 24"}, {3.98, 35.5, "4 36"}, {5.6, 17.4, "5.6 17"},
      {1.25, 0.0, "1.2 0"},  // 1.25 is below the tie in binary: 1.2
  };
  for (const auto& c : cases) {
    ExifSummary s;
    s.f_number = c.fnum;
    s.focal_mm = c.focal;
    EXPECT_EQ(expand_template("{fnum} {focal}", TemplateContext{"/a.jpg", &s, 0, 0}), c.want) << c.fnum;
  }
}

TEST(Templates, ValuesCannotEscapeTheirComponent) {
  ExifSummary s = sample_summary();
  s.camera = "../../etc";
  s.lens = "a/b:c\\d";
  const TemplateContext ctx{"/photos/IMG_0042.CR2", &s, 7, 3};
  // Separators inside values become '-' but dots are kept. Only the later `sanitize_component`
  // removes the leading dots, which gives "-..-etc".
  EXPECT_EQ(expand_template("{camera}", ctx), "..-..-etc");
  EXPECT_EQ(sanitize_component(expand_template("{camera}", ctx)), "-..-etc");
  EXPECT_EQ(expand_template("{lens}", ctx), "a-b-c-d");

  const struct {
    const char* tpl;
    std::vector<std::string> names;
  } cases[] = {
      {"{camera}/{date}", {"-..-etc", "20240315"}},
      {"/{year}\\{month}//{day}/", {"2024", "03", "15"}},  // leading separator: not absolute
      {"..", {}},
      {" . /{date}", {"20240315"}},
      {"", {}},
      {"///", {}},
      {"{lens}", {"a-b-c-d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_folder_names(c.tpl, ctx), c.names) << c.tpl;
  s.lens = "..";
  EXPECT_EQ(expand_folder_names("{lens}/x", ctx), std::vector<std::string>{"x"});
}

TEST(Templates, SanitizeChars) {
  // Each reserved path character is replaced by one '-'.
  EXPECT_EQ(sanitize_chars("a\"b*c/d:e<f>g?h\\i|j"), "a-b-c-d-e-f-g-h-i-j");
  // C0 controls, DEL and C1 controls such as the two-byte U+0085 each become a single '-'.
  EXPECT_EQ(sanitize_chars("t\tl\nd\x7F" "c\xC2\x85" "e"), "t-l-d-c-e");
  EXPECT_EQ(sanitize_chars(std::string("nul\0x", 5)), "nul-x");
  EXPECT_EQ(sanitize_chars("nb\xC2\xA0sp été . ok"), "nb\xC2\xA0sp été . ok");  // U+00A0 and letters stay
  EXPECT_EQ(sanitize_chars("\xC2\x9F|\xC2\xA0"), "--\xC2\xA0");
}

TEST(Templates, SanitizeComponent) {
  // Surrounding white space, including Unicode spaces, is trimmed, and leading and trailing dots
  // are removed around the cleaned characters. For ". . a" only the first dot and space go,
  // leaving ". a".
  const std::pair<const char*, const char*> cases[] = {
      {" ..My:File?.. ", "My-File-"},
      {". . a", ". a"},
      {"...", ""},
      {"\xE3\x80\x80name\xE2\x80\xAF", "name"},  // U+3000 and U+202F are white space
      {"a.b", "a.b"},
      {"", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(sanitize_component(in), want) << in;
}

TEST(Templates, VariablesTable) {
  const std::pair<const char*, const char*> want[] = {
      {"{filename}", "nom d'origine sans extension"},
      {"{ext}", "extension d'origine (minuscules)"},
      {"{seq}", "numéro de séquence — {seq:4} = complété à 4 chiffres"},
      {"{date}", "date de prise de vue AAAAMMJJ"},
      {"{time}", "heure de prise de vue HHMMSS"},
      {"{year}", "année AAAA"},
      {"{month}", "mois MM"},
      {"{day}", "jour JJ"},
      {"{iso}", "sensibilité ISO"},
      {"{fnum}", "ouverture (ex. 2.8)"},
      {"{shutter}", "vitesse (ex. 1-250)"},
      {"{focal}", "focale en mm"},
      {"{camera}", "boîtier"},
      {"{lens}", "objectif"},
      {"{stars}", "note 0-5"},
      {"{width}", "largeur px"},
      {"{height}", "hauteur px"},
  };
  // The rows must match in count and order, and each description must match byte for byte, French
  // text included.
  const auto& rows = template_variables();
  ASSERT_EQ(rows.size(), std::size(want));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_STREQ(rows[i].variable, want[i].first);
    EXPECT_STREQ(rows[i].description, want[i].second);
  }
}

}  // namespace
}  // namespace vt
