/*
 * Turns the EXIF data of a photo file into an ExifSummary. read_exif_summary gets the bytes
 * through read_exif_block and decodes them with Exiv2, either directly as TIFF data or through the
 * image factory for other containers. summarise then collects the wanted tags in one pass through
 * Fields and converts each with a small helper; a helper gives none for a missing, mistyped or
 * unusable value. Any exception raised during the read ends in the empty summary.
 */
#include "catalog/exif_summary.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "catalog/exif_block.h"
#include "util/plain_text.h"
#include "imaging/read_buffer.h"
#include "util/unicode.h"

namespace vt {

void init_exif_reader() {
  static std::once_flag once;
  // call_once runs the setup once, even when several pool threads start their first read together.
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
    Exiv2::enableBMFF(true);
  });
}

std::optional<int> subsec_millis(std::string_view text) {
  int digits = 0, value = 0;
  // A non-digit is skipped rather than ending the scan, so "4.56" reads as the digits 456.
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    if (digits < 3) value = value * 10 + (c - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  for (int d = digits; d < 3; ++d) value *= 10;
  return value;
}

namespace {

// The fields of the primary image directory that the summary reads, found in one pass.
struct Fields {
  // These are slot indices into at; Count is both the array size and the "no slot" value.
  enum : size_t {
    Make, Model, DateTime,                                               // IFD0
    DateOriginal, SubSecOriginal, Lens, Iso, IsoSpeed, FNumber, Exposure,  // EXIF directory
    Focal, Width, Height,
    Count
  };
  const Exiv2::Exifdatum* at[Count] = {};

  explicit Fields(const Exiv2::ExifData& data) {
    // These are the ids of the primary directory and the EXIF directory, taken once from keys
    // known to live there; a tag number seen in any other directory, such as a thumbnail's, fills
    // no slot.
    static const int ifd0 = Exiv2::ExifKey(0x010F, "Image").ifdId();
    static const int exif = Exiv2::ExifKey(0x9003, "Photo").ifdId();
    for (const Exiv2::Exifdatum& d : data) {
      const int ifd = d.ifdId();
      size_t slot = Count;
      if (ifd == ifd0) {
        switch (d.tag()) {
          case 0x010F: slot = Make; break;
          case 0x0110: slot = Model; break;
          case 0x0132: slot = DateTime; break;
        }
      } else if (ifd == exif) {
        switch (d.tag()) {
          case 0x9003: slot = DateOriginal; break;
          case 0x9291: slot = SubSecOriginal; break;
          case 0xA434: slot = Lens; break;
          case 0x8827: slot = Iso; break;
          case 0x8833: slot = IsoSpeed; break;
          case 0x829D: slot = FNumber; break;
          case 0x829A: slot = Exposure; break;
          case 0x920A: slot = Focal; break;
          case 0xA002: slot = Width; break;
          case 0xA003: slot = Height; break;
        }
      }
      if (slot != Count && !at[slot]) at[slot] = &d;  // the first of repeated tags counts
    }
  }
};

// An ASCII field's first text, decoded lossily and trimmed; none without a text.
std::optional<std::string> first_text(const Exiv2::Exifdatum& d) {
  if (d.typeId() != Exiv2::asciiString || d.count() <= 0) return std::nullopt;
  std::string raw = d.toString();
  // The text is kept up to the first NUL; find gives npos when there is none, and min then keeps
  // the whole string.
  raw.resize(std::min(raw.size(), raw.find('\0')));
  return std::string(trim_white_space(utf8_lossy(raw)));
}

std::optional<std::string> exif_text(const Exiv2::Exifdatum* d) {
  if (!d) return std::nullopt;
  // An ASCII text that is empty after trimming counts as absent; any other type gives the
  // library's string form as it is.
  if (d->typeId() == Exiv2::asciiString) {
    auto text = first_text(*d);
    if (!text || text->empty()) return std::nullopt;
    return text;
  }
  return d->toString();
}

std::optional<uint32_t> exif_u32(const Exiv2::Exifdatum* d) {
  if (!d || d->count() <= 0) return std::nullopt;
  // Only unsigned integer types give a number, read from the first component; signed, rational and
  // text values give none.
  switch (d->typeId()) {
    case Exiv2::unsignedLong:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedByte:
      return static_cast<uint32_t>(d->value().toLong(0));
    default:
      return std::nullopt;
  }
}

std::optional<std::pair<uint32_t, uint32_t>> first_rational(const Exiv2::Exifdatum* d) {
  if (!d || d->typeId() != Exiv2::unsignedRational || d->count() <= 0) return std::nullopt;
  const auto* v = dynamic_cast<const Exiv2::URationalValue*>(&d->value());
  if (!v || v->value_.empty()) return std::nullopt;
  return v->value_.front();
}

std::optional<double> rational_value(const Exiv2::Exifdatum* d) {
  auto r = first_rational(d);
  // A zero denominator gives none; 28/10 gives 2.8.
  if (!r || r->second == 0) return std::nullopt;
  return double(r->first) / double(r->second);
}

bool char_boundary(std::string_view s, size_t i) {
  return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// "2024:03:15 10:20:30" → "2024-03-15 10:20:30"; shorter texts stay as read.
std::string normal_date(const std::string& text) {
  // Only the first 19 bytes are kept: "2024:03:15 10:20:30+02" loses its tail, and the byte at
  // index 10 becomes a space whatever it was.
  if (text.size() < 19) return text;
  // A damaged tag whose characters straddle the slice points keeps its text.
  for (size_t cut : {size_t(10), size_t(11), size_t(19)})
    if (!char_boundary(text, cut)) return text;
  std::string day = text.substr(0, 10);
  for (char& c : day)
    if (c == ':') c = '-';
  return day + " " + text.substr(11, 8);
}

// An optional sign followed by digits only.
std::optional<int64_t> signed_number(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // A lone sign, an empty text or any non-digit, a space included, gives none.
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  // Counting years from March puts the leap day at the end of the year; era is the 400-year cycle
  // of 146097 days, floored for negative years. For 1970-01-01: y=1969, era=4, doe=135080, and
  // 4*146097+135080-719468=0.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = month <= 2 ? month + 9 : month - 3;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<int64_t> capture_time(const std::string& date, const Exiv2::Exifdatum* subsec) {
  // The fields are read at the fixed offsets of the normalised layout and the separators are not
  // checked; only month and day are range-checked, so a day such as 02-31 rolls forward through
  // the calendar math.
  if (date.size() < 19) return std::nullopt;
  const std::string_view s(date);
  const auto year = signed_number(s.substr(0, 4)), month = signed_number(s.substr(5, 2)),
             day = signed_number(s.substr(8, 2)), hour = signed_number(s.substr(11, 2)),
             minute = signed_number(s.substr(14, 2)), second = signed_number(s.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  int64_t sub = 0;
  if (auto text = exif_text(subsec))
    if (auto ms = subsec_millis(*text)) sub = *ms;
  const int64_t days = days_from_civil(*year, *month, *day);
  // For 2024-03-15 10:20:30 with sub-second "5", the day is 19797, so the result is
  // (19797*86400+37230)*1000+500 = 1710498030500.
  return (days * 86400 + *hour * 3600 + *minute * 60 + *second) * 1000 + sub;
}

std::optional<std::string> camera_name(const Exiv2::Exifdatum* make_field,
                                       const Exiv2::Exifdatum* model_field) {
  auto make = exif_text(make_field), model = exif_text(model_field);
  if (!make) return model;
  if (!model) return make;
  // A model that already begins with the make, compared lower-cased, stands alone: make "Acme"
  // with model "ACME X1" gives "ACME X1", while model "X1" gives "Acme X1".
  if (unicode_lower(*model).starts_with(unicode_lower(*make))) return model;
  return *make + " " + *model;
}

std::optional<std::string> shutter_text(const Exiv2::Exifdatum* d) {
  auto r = first_rational(d);
  if (!r || r->first == 0 || r->second == 0) return std::nullopt;
  char buf[64];
  // A numerator of 1 is written as read: 1/250 gives "1/250".
  if (r->first == 1) {
    std::snprintf(buf, sizeof buf, "1/%u", r->second);
    return std::string(buf);
  }
  const double v = double(r->first) / double(r->second);
  // Values of one second or more get one decimal: 5/2 gives "2.5s".
  if (v >= 1.0) {
    std::snprintf(buf, sizeof buf, "%.1fs", v);
    return std::string(buf);
  }
  // Shorter times are written as the rounded reciprocal: 10/2500 is 0.004, which gives "1/250".
  const double inverse = std::round(1.0 / v);
  const uint64_t denominator =
      inverse >= 4294967295.0 ? 4294967295u : static_cast<uint64_t>(inverse);
  std::snprintf(buf, sizeof buf, "1/%llu", static_cast<unsigned long long>(denominator));
  return std::string(buf);
}

ExifSummary summarise(const Exiv2::ExifData& data) {
  const Fields f(data);
  ExifSummary s;
  // DateTime stands in only for a missing DateTimeOriginal, not for an unusable one.
  const Exiv2::Exifdatum* date = f.at[Fields::DateOriginal] ? f.at[Fields::DateOriginal]
                                                             : f.at[Fields::DateTime];
  if (date) {
    if (auto text = first_text(*date)) {
      s.date = normal_date(*text);
      // The capture time is read from the normalised text, whose fields sit at fixed offsets; a
      // date shorter than 19 bytes gives none.
      s.capture_ms = capture_time(*s.date, f.at[Fields::SubSecOriginal]);
    }
  }
  s.camera = camera_name(f.at[Fields::Make], f.at[Fields::Model]);
  s.lens = exif_text(f.at[Fields::Lens]);
  s.iso = exif_u32(f.at[Fields::Iso]);
  // IsoSpeed is used only when the ISO tag is missing or not of an unsigned integer type.
  if (!s.iso) s.iso = exif_u32(f.at[Fields::IsoSpeed]);
  s.f_number = rational_value(f.at[Fields::FNumber]);
  s.shutter = shutter_text(f.at[Fields::Exposure]);
  s.focal_mm = rational_value(f.at[Fields::Focal]);
  s.width = exif_u32(f.at[Fields::Width]);
  s.height = exif_u32(f.at[Fields::Height]);
  return s;
}

}  // namespace

ExifResult::ExifResult(std::string path, ExifSummary exif) {
  ExifMap one;
  // The summary goes into a one-entry map and its node is extracted, so the node owns the path and
  // the summary, and the map is left empty.
  one.emplace(std::move(path), std::move(exif));
  node = one.extract(one.begin());
}

ExifSummary read_exif_summary(const std::string& path) {
  init_exif_reader();
  try {
    ReadBuffer buf;
    auto block = read_exif_block(path, buf);
    if (!block || block->bytes.empty()) return {};
    const auto* bytes = reinterpret_cast<const Exiv2::byte*>(block->bytes.data());
    const long size = static_cast<long>(block->bytes.size());
    if (block->kind == ExifBlock::Kind::Tiff) {
      Exiv2::ExifData data;
      // Only an unrecognised byte order rejects the data; after any other result, whatever was
      // decoded is summarised.
      if (Exiv2::ExifParser::decode(data, bytes, size) == Exiv2::invalidByteOrder) return {};
      return summarise(data);
    }
    // The library identifies the container from the bytes in memory; those bytes point into buf,
    // which lives until the parse is done.
    auto image = Exiv2::ImageFactory::open(bytes, size);
    if (!image.get()) return {};
    image->readMetadata();
    return summarise(image->exifData());
  } catch (const Exiv2::AnyError&) {
  } catch (const std::exception&) {
  } catch (...) {
  }
  return {};
}

}  // namespace vt
