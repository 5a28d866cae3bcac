#include "imaging/decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "imaging/file_types.h"
#include "imaging/jpeg_codec.h"
#include "imaging/orientation.h"
#include "imaging/raw_preview.h"
#include "imaging/resample.h"
#include "imaging/tiff_reader.h"

namespace vt {

namespace {

constexpr size_t kExifPrefix = size_t(1) << 20;   // RAW step 1 reads this much
constexpr size_t kScanPrefix = size_t(8) << 20;   // RAW step 2 reads this much first
// Upper bounds on what one load reads into memory, so that a multi-gigabyte
// file (a disk image renamed .nef, a damaged card dump) cannot exhaust memory:
// streams past these limits are not looked for.
constexpr size_t kMaxRawRead = size_t(256) << 20;
constexpr size_t kMaxJpegRead = size_t(512) << 20;

std::string os_error(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

struct File {
  int fd = -1;
  uint64_t size = 0;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

std::optional<std::string> open_file(const std::string& path, File& f) {
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) return os_error(errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  f.size = uint64_t(st.st_size);
  return std::nullopt;
}

// Reads up to `len` bytes at `offset` into dst; returns the count (short at
// end of file) or the error text.
OrError<size_t> read_at(const File& f, uint8_t* dst, size_t len, uint64_t offset) {
  size_t done = 0;
  while (done < len) {
    const ssize_t r = ::pread(f.fd, dst + done, len - done, off_t(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return OrError<size_t>::fail(os_error(errno));
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return OrError<size_t>::ok(done);
}

// The calling thread's read buffer, 8 MiB from the start and reused by every
// load; grown for the rare file whose preview lies further in and shrunk back
// when the load ends.
class ThreadBuffer {
 public:
  ThreadBuffer() : bytes_(storage()) {}
  ~ThreadBuffer() {
    if (bytes_.size() > kScanPrefix) {
      bytes_.resize(kScanPrefix);
      bytes_.shrink_to_fit();
    }
  }
  ThreadBuffer(const ThreadBuffer&) = delete;
  ThreadBuffer& operator=(const ThreadBuffer&) = delete;
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  static std::vector<uint8_t>& storage() {
    thread_local std::vector<uint8_t> b(kScanPrefix);
    return b;
  }
  std::vector<uint8_t>& bytes_;
};

OrError<ScaledDecode> decode_stream(std::span<const uint8_t> s, uint32_t min_long,
                                    std::optional<Orientation> orientation) {
  auto d = decode_jpeg(s.data(), s.size(), min_long, JpegStrictness::AcceptWarnings);
  if (!d) return OrError<ScaledDecode>::fail(std::move(d.error));
  ScaledDecode out{std::move(d.value->image), d.value->full_width, d.value->full_height};
  const Orientation o = orientation.value_or(Orientation::Normal);
  if (swaps_axes(o)) std::swap(out.full_width, out.full_height);
  out.image = apply_orientation(std::move(out.image), o);
  return OrError<ScaledDecode>::ok(std::move(out));
}

OrError<ScaledDecode> load_jpeg_file(const std::string& path, uint32_t min_long) {
  File f;
  if (auto e = open_file(path, f)) return OrError<ScaledDecode>::fail(*e);
  ThreadBuffer lease;
  std::vector<uint8_t>& buf = lease.bytes();
  const size_t want = size_t(std::min<uint64_t>(f.size, kMaxJpegRead));
  if (buf.size() < want) buf.resize(want);
  auto got = read_at(f, buf.data(), want, 0);
  if (!got) return OrError<ScaledDecode>::fail(got.error);
  std::span<const uint8_t> bytes(buf.data(), *got.value);
  return decode_stream(bytes, min_long, jpeg_own_orientation(bytes.data(), bytes.size()));
}

// Quick mode's first try: the IFD1 thumbnail within the first 1 MiB.
std::optional<ScaledDecode> try_exif_thumbnail(std::span<const uint8_t> prefix, uint32_t min_long) {
  const auto exif = TiffData::parse(prefix);
  if (!exif) return std::nullopt;
  const auto range = exif_thumbnail_range(*exif, prefix);
  if (!range) return std::nullopt;
  const auto stream = prefix.subspan(range->offset, range->length);
  auto o = exif_orientation(*exif);
  if (!o) o = jpeg_own_orientation(stream.data(), stream.size());
  auto d = decode_stream(stream, min_long, o);
  if (!d) return std::nullopt;
  return std::move(*d.value);
}

OrError<ScaledDecode> load_raw_file(const std::string& path, bool full, uint32_t min_long) {
  using R = OrError<ScaledDecode>;
  ThreadBuffer lease;
  std::vector<uint8_t>& buf = lease.bytes();
  size_t have = 0;  // bytes of the file at the start of buf
  if (!full) {
    File f;
    if (!open_file(path, f)) {
      const size_t want = size_t(std::min<uint64_t>(f.size, kExifPrefix));
      if (auto got = read_at(f, buf.data(), want, 0)) {
        have = *got.value;
        if (auto d = try_exif_thumbnail({buf.data(), have}, min_long)) return R::ok(std::move(*d));
      }
    }
  }
  File f;
  if (auto e = open_file(path, f)) return R::fail(*e);
  const size_t first = size_t(std::min<uint64_t>(f.size, kScanPrefix));
  // The 1 MiB already read for the EXIF thumbnail is kept, not read twice.
  if (have > first) have = first;
  auto got = read_at(f, buf.data() + have, first - have, have);
  if (!got) return R::fail(got.error);
  const size_t first_len = have + *got.value;
  auto cands = scan_embedded_jpegs({buf.data(), first_len}, 0);
  size_t total = first_len;
  bool rest_unread = f.size > first_len && first_len == kScanPrefix;
  // The rest of the file, scanned by itself, its candidates after the first ones.
  const auto read_rest = [&]() -> std::optional<std::string> {
    rest_unread = false;
    const size_t rest = size_t(std::min<uint64_t>(f.size, kMaxRawRead) - first_len);
    buf.resize(first_len + rest);
    auto more = read_at(f, buf.data() + first_len, rest, first_len);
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
      auto d = decode_stream(stream, min_long, file_o ? file_o : jpeg_own_orientation(stream.data(), stream.size()));
      if (d) return d;
      last_error = std::move(d.error);
    }
    if (!rest_unread) return R::fail(std::move(last_error));
    if (auto e = read_rest()) return R::fail(*e);
  }
}

}  // namespace

OrError<ScaledDecode> load_image_scaled(const std::string& path, bool full, uint32_t min_long_side) {
  const auto ext = lower_extension(path);
  // The decoder is chosen by the extension alone: without one there is none.
  if (!ext) return OrError<ScaledDecode>::fail("the image format could not be determined from the file name");
  if (*ext == "jpg" || *ext == "jpeg") return load_jpeg_file(path, min_long_side);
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

OrError<ColorImage> load_loupe_image(const std::string& path) {
  auto d = load_image_scaled(path, true, kLoupeSide);
  if (!d) return OrError<ColorImage>::fail(std::move(d.error));
  return OrError<ColorImage>::ok(to_rgba(fit_decoded(std::move(*d.value), kLoupeSide)));
}

}  // namespace vt
