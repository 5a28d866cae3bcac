/*
 * Expands naming templates whose {name} placeholders take their values from a photo's path,
 * sequence number, stars and EXIF summary. expand_template finds each brace pair and asks evaluate
 * for the name's value. A placeholder without a value is kept as written, and each value passes
 * through sanitize_chars, so a value adds no slash, backslash, reserved or control character.
 * expand_folder_names splits a template at either slash, cleans each expanded piece with
 * sanitize_component and drops the pieces that end up empty.
 */
#include "catalog/templates.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/photo_paths.h"
#include "util/plain_text.h"
#include "imaging/file_types.h"
#include "util/unicode.h"
#include "util/number_forms.h"

namespace vt {

const std::vector<TemplateVariable>& template_variables() {
  static const std::vector<TemplateVariable> rows = {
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
  return rows;
}

namespace {

std::string decimal(uint64_t v) { return std::to_string(v); }

// {seq}, {seq:N}, {seq:+N}; anything else beginning with "seq" has no value.
std::optional<std::string> seq_value(std::string_view name, uint32_t seq) {
  // With seq 7, "seq:4" and "seq:+4" both give "0007"; the width only pads, so "seq:2" with seq
  // 123 gives "123".
  if (name == "seq") return decimal(seq);
  if (name.substr(0, 4) != "seq:") return std::nullopt;
  std::string_view digits = name.substr(4);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t width = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
  // A run of digits too long for 64 bits fails here and keeps the placeholder.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // A width beyond 65535 cannot be produced: the placeholder stays as written.
  if (width > 65535) return std::nullopt;
  std::string text = decimal(seq);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

bool starts_char(std::string_view s, size_t i) {
  return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// Bytes of the date text; a slice that cuts a character gives no value.
std::optional<std::string> date_bytes(std::string_view date, size_t need,
                                      std::initializer_list<std::pair<size_t, size_t>> slices) {
  // With the date "2024-03-15 10:20:30", {date} joins its slices into "20240315" and {time} gives
  // "102030".
  if (date.size() < need) return std::nullopt;
  std::string out;
  for (auto [from, len] : slices) out.append(date.substr(from, len));
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

std::optional<std::string> file_stem(std::string_view path) {
  const std::string_view name = file_name_of(path);
  if (name.empty()) return std::nullopt;
  const std::string_view stem = split_file_name(name).stem;
  if (!is_valid_utf8(stem)) return std::nullopt;
  return std::string(stem);
}

std::optional<std::string> evaluate(std::string_view name, const TemplateContext& ctx) {
  // Every name that begins with "seq" goes to seq_value, so a name such as "sequence" has no
  // value.
  if (name.substr(0, 3) == "seq") return seq_value(name, ctx.seq);
  // The other names are 3 to 8 bytes long, from "iso" to "filename", so any other length is
  // rejected early.
  if (name.size() < 3 || name.size() > 8) return std::nullopt;
  const ExifSummary* exif = ctx.exif;
  // With no summary or no date, date is empty and every date placeholder gives none.
  const std::string_view date = exif && exif->date ? std::string_view(*exif->date) : std::string_view();
  auto number = [](const std::optional<uint32_t>& v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    return decimal(*v);
  };

  if (name == "date") return date_bytes(date, 10, {{0, 4}, {5, 2}, {8, 2}});
  if (name == "time") return date_bytes(date, 19, {{11, 2}, {14, 2}, {17, 2}});
  if (name == "year") {
    if (date.size() < 4 || !starts_char(date, 4)) return std::nullopt;
    return std::string(date.substr(0, 4));
  }
  if (name == "month") {
    if (date.size() < 7 || !starts_char(date, 5) || !starts_char(date, 7)) return std::nullopt;
    return std::string(date.substr(5, 2));
  }
  if (name == "day") {
    if (date.size() < 10 || !starts_char(date, 8) || !starts_char(date, 10)) return std::nullopt;
    return std::string(date.substr(8, 2));
  }
  if (name == "stars") return decimal(ctx.stars);
  if (name == "filename") return file_stem(ctx.path);
  if (name == "ext") return lower_extension(ctx.path);
  if (!exif) return std::nullopt;
  if (name == "iso") return number(exif->iso);
  if (name == "width") return number(exif->width);
  if (name == "height") return number(exif->height);
  if (name == "fnum") {
    if (!exif->f_number) return std::nullopt;
    const double x = *exif->f_number;
    // A value within 0.05 of a whole number is written without decimals: 4.0 gives "4", 2.8 gives
    // "2.8".
    return fixed_text(x, std::fabs(x - std::round(x)) < 0.05 ? 0 : 1);
  }
  if (name == "focal") {
    if (!exif->focal_mm) return std::nullopt;
    return fixed_text(*exif->focal_mm, 0);
  }
  // The shutter text "1/250" leaves expand_template as "1-250", because sanitize_chars turns the
  // slash into a dash.
  if (name == "shutter") return exif->shutter;
  if (name == "camera") return exif->camera;
  if (name == "lens") return exif->lens;
  return std::nullopt;
}

}  // namespace

std::string expand_template(std::string_view tpl, const TemplateContext& ctx) {
  std::string out;
  out.reserve(tpl.size() + 16);
  size_t pos = 0;
  for (;;) {
    const size_t open = tpl.find('{', pos);
    if (open == std::string_view::npos) {
      out.append(tpl.substr(pos));
      return out;
    }
    out.append(tpl.substr(pos, open - pos));
    // The first '}' after the '{' closes the placeholder, so "{a{b}" asks for the name "a{b".
    const size_t close = tpl.find('}', open + 1);
    if (close == std::string_view::npos) {
      // A '{' with no closing brace is copied through with the rest of the text.
      out.append(tpl.substr(open));
      return out;
    }
    const std::string_view name = tpl.substr(open + 1, close - open - 1);
    if (auto value = evaluate(name, ctx)) {
      // Only values are sanitised; the literal text of the template is copied as it is.
      out += sanitize_chars(*value);
    } else {
      // "IMG_{seq:3}_{foo}" with seq 5 gives "IMG_005_{foo}".
      out.append(tpl.substr(open, close - open + 1));
    }
    pos = close + 1;
  }
}

std::string sanitize_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    switch (c) {
      // These characters are reserved in file names on Windows, and the slashes also separate
      // paths.
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        out += '-';
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += '-';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '-';  // U+0080..U+009F, two bytes in UTF-8
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The name is trimmed, then stripped of outer dots, then trimmed again: " . a . " becomes ". a .",
// then " a ", then "a".
std::string sanitize_component(std::string_view text) {
  const std::string clean = sanitize_chars(text);
  std::string_view s = trim_white_space(clean);
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return std::string(trim_white_space(s));
}

std::vector<std::string> expand_folder_names(std::string_view tpl, const TemplateContext& ctx) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t i = 0; i <= tpl.size(); ++i) {
    // i runs up to tpl.size() so that the last piece is also expanded; "{year}/{month}" gives
    // "2024" and "03", and "a//b" drops the empty middle piece.
    if (i < tpl.size() && tpl[i] != '/' && tpl[i] != '\\') continue;
    std::string name = sanitize_component(expand_template(tpl.substr(start, i - start), ctx));
    if (!name.empty()) names.push_back(std::move(name));
    start = i + 1;
  }
  return names;
}

}  // namespace vt
