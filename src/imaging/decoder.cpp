#include "imaging/decoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "imaging/file_reads.h"
#include "imaging/file_types.h"
#include "imaging/jpeg_codec.h"
#include "imaging/orientation.h"
#include "imaging/raw_preview.h"
#include "imaging/read_buffer.h"
#include "imaging/resample.h"
#include "imaging/tiff_reader.h"

namespace vt {

namespace {

constexpr size_t kExifPrefix = size_t(1) << 20;   // RAW step 1 reads this much
constexpr size_t kScanPrefix = size_t(8) << 20;   // RAW step 2 reads this much first
// Upper bounds on what one load reads, so that a multi-gigabyte file (a disk
// image renamed .nef, a damaged card dump) cannot exhaust memory or keep a
// worker reading: streams past these limits are not looked for.
constexpr size_t kMaxRawRead = size_t(256) << 20;
constexpr size_t kMaxJpegRead = size_t(512) << 20;

// The decode made upright: by `orientation` (the file's own) when known,
// else by the stream's own EXIF block.
OrError<ScaledDecode> upright(OrError<JpegDecode> d, std::optional<Orientation> orientation) {
  if (!d) return OrError<ScaledDecode>::fail(std::move(d.error));
  ScaledDecode out{std::move(d.value->image), d.value->full_width, d.value->full_height};
  const Orientation o = orientation.value_or(d.value->own_orientation.value_or(Orientation::Normal));
  if (swaps_axes(o)) std::swap(out.full_width, out.full_height);
  out.image = apply_orientation(std::move(out.image), o);
  return OrError<ScaledDecode>::ok(std::move(out));
}

OrError<ScaledDecode> decode_stream(std::span<const uint8_t> s, uint32_t min_long,
                                    std::optional<Orientation> orientation) {
  return upright(decode_jpeg(s.data(), s.size(), min_long, JpegStrictness::AcceptWarnings), orientation);
}

OrError<ScaledDecode> load_jpeg_file(const std::string& path, uint32_t min_long) {
  File f;
  if (auto e = open_file(path, f)) return OrError<ScaledDecode>::fail(*e);
  const uint64_t limit = std::min<uint64_t>(f.size, kMaxJpegRead);
  return upright(decode_jpeg_file(f.fd, limit, min_long, JpegStrictness::AcceptWarnings), std::nullopt);
}

// The TIFF structure of the first `size` bytes, only the fields `tags`; a RAW
// file that starts as a JPEG holds it in its APP1 segment.
std::optional<TiffData> parse_prefix(FilePages& p, uint64_t size, std::span<const uint16_t> tags) {
  const uint8_t* soi = p.fetch(0, 2);
  if (soi && soi[0] == 0xFF && soi[1] == 0xD8) {
    const uint8_t* all = p.fetch(0, size);
    return all ? TiffData::parse({all, size_t(size)}) : std::nullopt;
  }
  BytesUpTo src(p, size);
  return TiffData::parse_tiff(src, tags);
}

constexpr uint16_t kOrientationTag[] = {0x0112};

std::optional<Orientation> file_orientation(FilePages& p, uint64_t size) {
  const auto exif = parse_prefix(p, size, kOrientationTag);
  return exif ? exif_orientation(*exif) : std::nullopt;
}

// Quick mode's first try: the IFD1 thumbnail within the first 1 MiB.
std::optional<ScaledDecode> try_exif_thumbnail(FilePages& p, uint32_t min_long) {
  static constexpr uint16_t kTags[] = {0x0112, 0x0201, 0x0202};
  const uint64_t size = std::min<uint64_t>(p.span(), kExifPrefix);
  const auto exif = parse_prefix(p, size, kTags);
  if (!exif) return std::nullopt;
  const auto range = exif_thumbnail_range(*exif, p, size);
  if (!range) return std::nullopt;
  const uint8_t* s = p.fetch(range->offset, range->length);
  if (!s) return std::nullopt;
  const std::span<const uint8_t> stream(s, range->length);
  auto d = decode_stream(stream, min_long, exif_orientation(*exif));
  if (!d) return std::nullopt;
  return std::move(*d.value);
}

// Long side of the frame header in the first bytes of a stream; none when the
// header lies further in than the head read.
std::optional<uint32_t> head_long_side(FilePages& p, const ByteRange& r) {
  for (const uint64_t head : {uint64_t(8) << 10, uint64_t(256) << 10}) {
    const uint64_t n = std::min(head, r.length);
    const uint8_t* b = p.fetch(r.offset, n);
    if (!b) return std::nullopt;
    std::optional<uint32_t> side;
    for_each_jpeg_segment({b, size_t(n)}, [&](uint8_t m, std::span<const uint8_t> seg) {
      if (is_frame_header(m) && seg.size() >= 5) {
        side = std::max(uint32_t(seg[1]) << 8 | seg[2], uint32_t(seg[3]) << 8 | seg[4]);
        return false;
      }
      return true;
    });
    if (side || n == r.length) return side;
  }
  return std::nullopt;
}

// Whether no stream the directories do not point at can be larger than the
// largest they do: a camera embeds no preview larger than the picture it records.
bool pointed_at_largest(const std::vector<JpegCandidate>& cands, uint32_t recorded_side) {
  return recorded_side > 0 && std::any_of(cands.begin(), cands.end(), [&](const JpegCandidate& c) {
           return c.long_side >= recorded_side;
         });
}

// The streams the TIFF directories point at, judged and tried as the scan of
// the first 8 MiB would, reading only their own bytes. Quick mode may trust
// them: a stream they do not point at could only win with a side between 768
// and the smallest they offer. Full mode trusts them when they point at a
// stream as large as the picture. Gives none (the scan then decides) when
// they do not suffice, when one is not what the scan would make of it, or
// when none decodes (in full mode, when the largest does not).
std::optional<ScaledDecode> try_tiff_previews(FilePages& p, bool full, uint32_t min_long) {
  const TiffPreviews previews = tiff_previews(p);
  std::vector<JpegCandidate> cands;
  for (const ByteRange& r : previews.streams) {
    // What the scan could not take for a stream: too short, not whole in the
    // first part (raw data running to the end of the file), not a JPEG start.
    if (r.length < kMinEmbeddedStream || r.offset + r.length > p.span()) continue;
    const uint8_t* soi = p.fetch(r.offset, 3);
    if (!soi || soi[0] != 0xFF || soi[1] != 0xD8 || soi[2] != 0xFF) continue;
    if (!cands.empty() && cands.back().start == r.offset) continue;
    // A stream inside another is one the scan would never reach.
    if (!cands.empty() && r.offset < cands.back().end) return std::nullopt;
    const auto side = head_long_side(p, r);
    if (!side) return std::nullopt;
    cands.push_back({r.offset, r.offset + r.length, *side});
  }
  if (!candidates_suffice(cands, full)) return std::nullopt;
  if (full && !pointed_at_largest(cands, previews.largest_recorded_side)) return std::nullopt;
  const auto file_o = file_orientation(p, p.span());
  for (const size_t i : rank_candidates(cands, full)) {
    const JpegCandidate& c = cands[i];
    const uint8_t* b = p.fetch(c.start, c.end - c.start);
    if (!b) return std::nullopt;
    const auto found = scan_embedded_jpegs({b, size_t(c.end - c.start)}, c.start);
    if (found.empty() || found[0].start != c.start || found[0].long_side != c.long_side) return std::nullopt;
    const std::span<const uint8_t> stream(b, size_t(found[0].end - c.start));
    auto d = decode_stream(stream, min_long, file_o);
    if (d) return std::move(*d.value);
    // The scan's next choice could be a stream the directories do not point at.
    if (full) return std::nullopt;
  }
  return std::nullopt;
}

OrError<ScaledDecode> load_raw_file(const std::string& path, bool full, uint32_t min_long) {
  using R = OrError<ScaledDecode>;
  File f;
  if (auto e = open_file(path, f)) return R::fail(*e);
  // Directories and one preview here and there.
  read_only_what_is_asked(f);
  ReadBuffer buf;
  FilePages pages(f, buf, size_t(std::min<uint64_t>(f.size, kScanPrefix)));
  if (!full) {
    if (auto d = try_exif_thumbnail(pages, min_long)) return R::ok(std::move(*d));
  }
  if (auto d = try_tiff_previews(pages, full, min_long)) return R::ok(std::move(*d));
  auto got = pages.fetch_all();
  if (!got) return R::fail(got.error);
  const size_t first_len = *got.value;
  auto cands = scan_embedded_jpegs({buf.data(), first_len}, 0);
  size_t total = first_len;
  bool rest_unread = f.size > first_len && first_len == kScanPrefix;
  // The rest of the file, scanned by itself, its candidates after the first ones.
  const auto read_rest = [&]() -> std::optional<std::string> {
    rest_unread = false;
    const size_t rest = size_t(std::min<uint64_t>(f.size, kMaxRawRead) - first_len);
    auto more = read_at(f, buf.reserve(first_len + rest, first_len) + first_len, rest, first_len);
    if (!more) return more.error;
    total = first_len + *more.value;
    auto later = scan_embedded_jpegs({buf.data() + first_len, total - first_len}, first_len);
    cands.insert(cands.end(), later.begin(), later.end());
    return std::nullopt;
  };
  if (!candidates_suffice(cands, full) && rest_unread) {
    if (auto e = read_rest()) return R::fail(*e);
  }
  // Candidates in order of preference until one decodes: a lossless raw-data
  // stream or a false match in compressed data must not hide a real preview.
  // When every candidate of the first part fails, the rest of the file is
  // read for more.
  std::vector<bool> tried;
  std::string last_error = "no embedded JPEG preview found";
  for (;;) {
    tried.resize(cands.size(), false);
    const std::span<const uint8_t> all(buf.data(), total);
    std::optional<Orientation> file_o;
    if (!cands.empty()) {
      if (auto exif = TiffData::parse(all)) file_o = exif_orientation(*exif);
    }
    for (const size_t i : rank_candidates(cands, full)) {
      if (tried[i]) continue;
      tried[i] = true;
      const auto stream = all.subspan(cands[i].start, cands[i].end - cands[i].start);
      auto d = decode_stream(stream, min_long, file_o);
      if (d) return d;
      last_error = std::move(d.error);
    }
    if (!rest_unread) return R::fail(std::move(last_error));
    if (auto e = read_rest()) return R::fail(*e);
  }
}

}  // namespace

OrError<ScaledDecode> load_image_scaled(const std::string& path, bool full, uint32_t min_long_side) {
  // The decoder is chosen by the extension alone: without one there is none.
  if (!lower_extension(path))
    return OrError<ScaledDecode>::fail("the image format could not be determined from the file name");
  if (decodes_as_jpeg(path)) return load_jpeg_file(path, min_long_side);
  return load_raw_file(path, full, min_long_side);
}

OrError<PixelImage> load_image(const std::string& path, bool full) {
  auto d = load_image_scaled(path, full, 0);
  if (!d) return OrError<PixelImage>::fail(std::move(d.error));
  return OrError<PixelImage>::ok(std::move(d.value->image));
}

Size2 fit_within(uint32_t w, uint32_t h, uint32_t box) {
  if (std::max(w, h) <= box) return {w, h};
  const double ratio = std::min(double(box) / double(w), double(box) / double(h));
  const auto side = [&](uint32_t v) {
    return uint32_t(std::max(1.0, std::round(double(v) * ratio)));
  };
  return {side(w), side(h)};
}

PixelImage fit_decoded(ScaledDecode d, uint32_t box) {
  const Size2 target = fit_within(d.full_width, d.full_height, box);
  if (target.width == d.image.width && target.height == d.image.height) return std::move(d.image);
  return resize_image(d.image, target.width, target.height, ResizeFilter::Triangle);
}

OrError<ColorImage> load_loupe_image(const std::string& path, PixelImage* thumbnail) {
  auto d = load_image_scaled(path, true, kLoupeSide);
  if (!d) return OrError<ColorImage>::fail(std::move(d.error));
  const Size2 thumb = fit_within(d.value->full_width, d.value->full_height, kThumbnailSide);
  PixelImage loupe = fit_decoded(std::move(*d.value), kLoupeSide);
  if (thumbnail && decodes_as_jpeg(path))
    *thumbnail = thumb.width == loupe.width && thumb.height == loupe.height
                     ? loupe
                     : resize_image(loupe, thumb.width, thumb.height, ResizeFilter::Triangle);
  return OrError<ColorImage>::ok(to_rgba(std::move(loupe)));
}

}  // namespace vt
