#include "sidecars/photo_frame.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "imaging/file_reads.h"
#include "imaging/orientation.h"
#include "imaging/tiff_reader.h"
#include "platform/atomic_file.h"

namespace vt {

namespace {

constexpr size_t kHeadRead = size_t(1) << 20;  // directories and headers lie within
constexpr size_t kMaxDirs = 16;                // bounds on a hostile layout

struct Size {
  uint32_t w = 0, h = 0;
  uint64_t area() const { return uint64_t(w) * h; }
};

std::optional<uint32_t> single(const std::vector<TiffField>& dir, uint16_t tag) {
  for (const TiffField& f : dir)
    if (f.tag == tag) return f.count >= 1 ? f.uint_at(0) : std::nullopt;
  return std::nullopt;
}

void take_larger(Size& best, std::optional<uint32_t> w, std::optional<uint32_t> h) {
  if (w && h && *w > 0 && *h > 0 && Size{*w, *h}.area() > best.area()) best = {*w, *h};
}

// The largest picture the directories of a TIFF-based RAW file record: the
// first directory and those chained after it, the sub-directories of the
// first that has them, and the EXIF pixel size.
Size raw_size(TiffBytes& bytes) {
  Size best;
  const auto header = read_tiff_header(bytes);
  if (!header) return best;
  static constexpr uint16_t kTags[] = {0x0100, 0x0101, 0x014A, 0x8769};
  std::vector<uint32_t> subs;
  std::optional<uint32_t> exif;
  const auto visit = [&](uint32_t off, uint32_t& next) {
    std::vector<TiffField> dir;
    next = 0;
    if (!read_tiff_dir(bytes, header->big_endian, off, kTags, dir, next)) return;
    take_larger(best, single(dir, 0x0100), single(dir, 0x0101));
    if (!exif) exif = single(dir, 0x8769);
    for (const TiffField& f : dir)
      if (f.tag == 0x014A && subs.empty())
        for (uint32_t i = 0; i < f.count && i < kMaxDirs; ++i)
          if (auto v = f.uint_at(i)) subs.push_back(*v);
  };
  uint32_t off = header->ifd0, ignored = 0;
  for (size_t i = 0; i < kMaxDirs && off != 0; ++i) visit(off, off);
  for (const uint32_t d : subs) visit(d, ignored);
  static constexpr uint16_t kPixelTags[] = {0xA002, 0xA003};
  std::vector<TiffField> dir;
  if (exif && read_tiff_dir(bytes, header->big_endian, *exif, kPixelTags, dir, ignored))
    take_larger(best, single(dir, 0xA002), single(dir, 0xA003));
  return best;
}

// Orientation and frame size of a JPEG stream held in `jpeg`; none without a frame header.
std::optional<PhotoFrame> jpeg_frame(std::span<const uint8_t> jpeg) {
  std::optional<PhotoFrame> out;
  for_each_jpeg_segment(jpeg, [&](uint8_t marker, std::span<const uint8_t> seg) {
    if (!is_frame_header(marker)) return true;
    if (seg.size() >= 5) out = PhotoFrame{1, uint32_t(seg[3]) << 8 | seg[4], uint32_t(seg[1]) << 8 | seg[2]};
    return false;
  });
  if (!out) return std::nullopt;
  if (const auto exif = jpeg_exif_payload(jpeg))
    if (const auto o = tiff_orientation(*exif)) out->orientation = uint8_t(*o);
  return out;
}

// The first `n` bytes of the file (fewer when it is shorter); none on a read error.
std::optional<std::vector<uint8_t>> head(const File& f, size_t n) {
  std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(f.size, n)));
  const OrError<size_t> got = read_at(f, bytes.data(), bytes.size(), 0);
  if (!got) return std::nullopt;
  bytes.resize(*got.value);
  return bytes;
}

std::optional<PhotoFrame> read_frame(const std::string& photo) {
  File f;
  if (open_file(photo, f)) return std::nullopt;
  // The headers usually lie in the first 64 KiB, else within the first MiB.
  std::optional<std::vector<uint8_t>> bytes = head(f, size_t(64) << 10);
  if (!bytes) return std::nullopt;
  if (bytes->size() >= 2 && (*bytes)[0] == 0xFF && (*bytes)[1] == 0xD8) {
    if (auto frame = jpeg_frame(*bytes)) return frame;
    if (f.size <= bytes->size() || !(bytes = head(f, kHeadRead))) return std::nullopt;
    return jpeg_frame(*bytes);
  }
  if (f.size > bytes->size() && !(bytes = head(f, kHeadRead))) return std::nullopt;
  const auto exif = TiffData::parse_tiff(*bytes);
  if (!exif) return std::nullopt;  // nothing the program could show either
  PhotoFrame out;
  if (const auto o = exif_orientation(*exif)) out.orientation = uint8_t(*o);
  SpanBytes src(*bytes);
  const Size s = raw_size(src);
  out.width = s.w;
  out.height = s.h;
  return out;
}

struct Remembered {
  FileStamp stamp;
  std::optional<PhotoFrame> frame;
};

std::mutex g_mutex;
std::unordered_map<std::string, Remembered> g_frames;
constexpr size_t kMaxRemembered = 200000;

// Where a point (u, v) of the stored frame lands in the shown one.
std::pair<float, float> shown_point(float u, float v, uint8_t o) {
  switch (o) {
    case 2: return {1.0f - u, v};
    case 3: return {1.0f - u, 1.0f - v};
    case 4: return {u, 1.0f - v};
    case 5: return {v, u};
    case 6: return {1.0f - v, u};
    case 7: return {1.0f - v, 1.0f - u};
    case 8: return {v, 1.0f - u};
    default: return {u, v};
  }
}

// The orientation that undoes `o`.
uint8_t inverse(uint8_t o) { return o == 6 ? 8 : o == 8 ? 6 : o; }

CropRect mapped(const CropRect& c, uint8_t o) {
  const auto [x0, y0] = shown_point(c.left, c.top, o);
  const auto [x1, y1] = shown_point(c.right, c.bottom, o);
  return CropRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

}  // namespace

std::optional<PhotoFrame> photo_frame(const std::string& photo) {
  const std::optional<FileStamp> stamp = entry_stamp(photo);
  if (!stamp) return std::nullopt;
  {
    std::lock_guard lock(g_mutex);
    if (const auto it = g_frames.find(photo); it != g_frames.end() && it->second.stamp == *stamp)
      return it->second.frame;
  }
  std::optional<PhotoFrame> frame = read_frame(photo);
  std::lock_guard lock(g_mutex);
  if (g_frames.size() >= kMaxRemembered) g_frames.clear();
  g_frames.insert_or_assign(photo, Remembered{*stamp, frame});
  return frame;
}

CropRect crop_to_shown(const CropRect& stored, uint8_t orientation) {
  return orientation >= 2 && orientation <= 8 ? mapped(stored, orientation) : stored;
}

CropRect crop_to_stored(const CropRect& shown, uint8_t orientation) {
  return orientation >= 2 && orientation <= 8 ? mapped(shown, inverse(orientation)) : shown;
}

}  // namespace vt
