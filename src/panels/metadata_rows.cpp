/*
 * Turns a photo's EXIF summary, file size and path into the ten label/value texts of the
 * MÉTADONNÉES section. Any piece that is missing or cannot be formatted becomes "—". file_size_of
 * is the one function that touches the file system, through stat; the others only format text.
 */
#include "panels/metadata_rows.h"

#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "util/photo_paths.h"
#include "util/unicode.h"
#include "util/number_forms.h"

namespace vt {

namespace {

constexpr const char* kDash = "—";

std::string or_dash(const std::optional<std::string>& v) { return v ? *v : kDash; }

}  // namespace

// Units are binary with thresholds at 1024, 1024² and 1024³, so 1536 bytes give "1.5 KB". Anything
// from 1 GiB up, however large, is shown in GB with two decimals.
std::string file_size_text(uint64_t bytes) {
  constexpr uint64_t k = 1024;
  if (bytes < k) return std::to_string(bytes) + " B";
  double b = static_cast<double>(bytes);
  if (bytes < k * k) return fixed_text(b / 1024.0, 1) + " KB";
  if (bytes < k * k * k) return fixed_text(b / (1024.0 * 1024.0), 1) + " MB";
  return fixed_text(b / (1024.0 * 1024.0 * 1024.0), 2) + " GB";
}

std::optional<std::string> file_format_text(const std::string& path) {
  const std::optional<std::string_view> ext = split_file_name(file_name_of(path)).ext;
  // Returns none when the file name has no extension or the extension is not valid UTF-8.
  if (!ext || !is_valid_utf8(*ext)) return std::nullopt;
  std::string upper;
  // Upper-casing uses ICU's root locale, so the result does not depend on the user's language, and
  // "img.cr3" gives "CR3".
  icu::UnicodeString::fromUTF8(icu::StringPiece(ext->data(), int32_t(ext->size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(upper);
  return upper;
}

std::optional<uint64_t> file_size_of(const std::string& path) {
  struct stat st {};
  // Any stat failure, such as a missing file or a denied access, gives none.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::array<MetadataRow, 10> metadata_rows(const ExifSummary* exif,
                                          std::optional<uint64_t> file_size,
                                          const std::string* path) {
  // A default ExifSummary stands in for a missing one, so every row goes through the same
  // formatting.
  ExifSummary none;
  const ExifSummary& e = exif ? *exif : none;
  std::optional<std::string> aperture, iso, focal, dims;
  if (e.f_number) aperture = "f/" + fixed_text(*e.f_number, 1);
  if (e.iso) iso = std::to_string(*e.iso);
  if (e.focal_mm) focal = fixed_text(*e.focal_mm, 0) + " mm";
  // Dimensions appear only when both width and height are known, for example "6000 × 4000".
  if (e.width && e.height) dims = std::to_string(*e.width) + " × " + std::to_string(*e.height);
  std::optional<std::string> size, format;
  if (file_size) size = file_size_text(*file_size);
  if (path) format = file_format_text(*path);
  // The array order fixes the display order of the rows.
  return {{{"Appareil", or_dash(e.camera)},
           {"Objectif", or_dash(e.lens)},
           {"Ouverture", or_dash(aperture)},
           {"Vitesse", or_dash(e.shutter)},
           {"ISO", or_dash(iso)},
           {"Focale", or_dash(focal)},
           {"Date", or_dash(e.date)},
           {"Dimensions", or_dash(dims)},
           {"Taille", or_dash(size)},
           {"Format", or_dash(format)}}};
}

}  // namespace vt
