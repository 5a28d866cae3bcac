/*
 * Serves grid thumbnails from a JPEG disk cache and regenerates them when needed. load_thumbnail
 * stats the photo and reads the cache file when it is at least as new as the photo. Otherwise it
 * decodes the photo scaled to kThumbnailSide, writes the result back and returns it. Each written
 * file carries a COM segment recording the photo's size, mtime and path. A reader rejects a file
 * whose record differs, but accepts a file with no record. thumbnail_wanted and store_thumbnail
 * let another decode fill the cache.
 */
#include "imaging/thumb_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>
#include <thread>

#include "util/photo_paths.h"
#include "imaging/decoder.h"
#include "imaging/file_types.h"
#include "imaging/jpeg_codec.h"
#include "util/siphash.h"
#include "platform/app_data.h"
#include "util/unicode.h"

namespace vt {

namespace {

// A cached thumbnail names the exact file it was made from, so that a file
// renamed onto another's path (a batch rename swapping two names) or a second
// path with the same case-folded key never shows someone else's picture.
constexpr std::string_view kSourceTag = "vantelle-thumb-source\n";

// Size and nanosecond mtime from stat; none when stat fails, for example on a missing file.
std::optional<PhotoStamp> stamp_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return PhotoStamp{uint64_t(st.st_size), st.st_mtim};
}

// Seconds decide first, then nanoseconds; equal times count as not earlier.
bool not_earlier(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// For a 12345-byte photo with mtime 10 s and 5 ns, the tag is followed by "12345", then
// "10.000000005", each on its own line, then the path.
std::string source_record(const std::string& path, const PhotoStamp& s) {
  char nums[96];
  std::snprintf(nums, sizeof nums, "%llu\n%lld.%09ld\n", (unsigned long long)s.size, (long long)s.mtime.tv_sec,
                long(s.mtime.tv_nsec));
  return std::string(kSourceTag) + nums + path;
}

// The payload of the first COM segment carrying our tag; none when absent.
std::optional<std::string_view> find_source_record(std::span<const uint8_t> j) {
  // The walk starts just past SOI. It stops at the scan, at EOI, at a byte other than FF, or at a
  // length below 2 or past the end, so a damaged file simply yields no record.
  size_t k = 2;
  while (k + 4 <= j.size() && j[k] == 0xFF) {
    const uint8_t m = j[k + 1];
    if (m == 0xDA || m == 0xD9) break;
    const size_t len = size_t(j[k + 2]) << 8 | j[k + 3];
    if (len < 2 || k + 2 + len > j.size()) break;
    if (m == 0xFE) {
      std::string_view body(reinterpret_cast<const char*>(&j[k + 4]), len - 2);
      if (body.starts_with(kSourceTag)) return body;
    }
    k += 2 + len;
  }
  return std::nullopt;
}

// Inserts the source record as a COM segment after SOI and the JFIF APP0.
bool add_source_record(std::vector<uint8_t>& jpeg, const std::string& record) {
  // The 16-bit length field counts its own two bytes, so the record can be at most 0xFFFD bytes.
  if (record.size() + 2 > 0xFFFF || jpeg.size() < 4) return false;
  size_t at = 2;
  // When APP0 follows SOI, the record goes after it. APP0's length counts from its length bytes,
  // so a length of 16 puts the record at offset 20.
  if (jpeg[2] == 0xFF && jpeg[3] == 0xE0 && jpeg.size() >= 6) at = 4 + (size_t(jpeg[4]) << 8 | jpeg[5]);
  if (at > jpeg.size()) return false;
  const size_t len = record.size() + 2;
  std::vector<uint8_t> seg{0xFF, 0xFE, uint8_t(len >> 8), uint8_t(len & 0xFF)};
  seg.insert(seg.end(), record.begin(), record.end());
  jpeg.insert(jpeg.begin() + std::ptrdiff_t(at), seg.begin(), seg.end());
  return true;
}

std::optional<std::vector<uint8_t>> read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> out;
  struct stat st {};
  // A thumbnail file is tens of KiB; anything huge is not ours.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= (16 << 20)) {
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t r = ::read(fd, out.data() + done, out.size() - done);
      // An interrupted read is retried; end of file or any other error stops the loop.
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += size_t(r);
    }
    out.resize(done);
  }
  ::close(fd);
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<ColorImage> read_cached(const std::string& cache, const std::string& path, const PhotoStamp& photo) {
  const auto bytes = read_small_file(cache);
  if (!bytes) return std::nullopt;
  // A differing record rejects the file; a file without a record goes on to the decode.
  if (auto rec = find_source_record(*bytes); rec && *rec != source_record(path, photo)) return std::nullopt;
  auto d = decode_jpeg(bytes->data(), bytes->size(), 0, JpegStrictness::RejectWarnings);
  // Decoder warnings or a side above kThumbnailSide reject the file, so the caller regenerates it.
  if (!d || std::max(d.value->image.width, d.value->image.height) > kThumbnailSide) return std::nullopt;
  return to_rgba(d.value->image);
}

// Written under a temporary name and renamed into place, so a reader never
// sees a half-written file and an interrupted write leaves no damaged cache.
void write_cache(const std::string& cache, const std::vector<uint8_t>& jpeg) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(cache).parent_path(), ec);
  if (ec) return;
  // The process id and a thread hash keep concurrent writers apart. The unlink clears a leftover
  // from this same thread's interrupted write before O_EXCL creates the file anew.
  const std::string tmp = cache + ".tmp" + std::to_string(::getpid()) + "_" +
                          std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < jpeg.size()) {
    const ssize_t w = ::write(fd, jpeg.data() + done, jpeg.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
  // A failing close counts as a failed write. Then only the temporary file is removed, and any
  // existing cache file stays as it was.
  const bool ok = ::close(fd) == 0 && done == jpeg.size();
  if (!ok || ::rename(tmp.c_str(), cache.c_str()) != 0) ::unlink(tmp.c_str());
}

// Both stamps must exist. Size is not compared here; read_cached checks it through the record.
bool fresh_cache(const std::string& cache, const std::optional<PhotoStamp>& photo) {
  const auto cached = stamp_of(cache);
  return cached && photo && not_earlier(cached->mtime, photo->mtime);
}

}  // namespace

std::string thumbnail_key(const std::string& path) {
  // Case folding and '/' for '\' give different spellings of one path the same key. The source
  // record tells such files apart.
  std::string text = unicode_lower(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  text.push_back(char(0xFF));
  const uint64_t h = siphash13(0, 0, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
  return hex;
}

std::optional<std::string> thumbnail_cache_path(const std::string& path) {
  if (!local_app_data_dir()) return std::nullopt;
  const std::string key = thumbnail_key(path);
  std::string_view name = file_name_of(path);
  // The directory is the key's first two hex digits; "img" replaces an empty or invalid-UTF-8 file
  // name.
  if (name.empty() || !is_valid_utf8(name)) name = "img";
  return vantelle_data_dir() + "/v3/" + key.substr(0, 2) + "/" + key + "_" + std::string(name) + ".jpg";
}

std::optional<PhotoStamp> thumbnail_wanted(const std::string& path) {
  const std::optional<PhotoStamp> photo = stamp_of(path);
  const auto cache = thumbnail_cache_path(path);
  // None when the photo cannot be stat'ed, there is no app-data folder, or the cache is already
  // fresh.
  if (!photo || !cache || fresh_cache(*cache, photo)) return std::nullopt;
  return photo;
}

void store_thumbnail(const std::string& path, const std::optional<PhotoStamp>& photo, const PixelImage& thumb) {
  const auto cache = thumbnail_cache_path(path);
  if (!cache) return;
  // Quality 85. With a stamp, the file is written only when the record fits; without one, it is
  // written with no record.
  if (auto jpeg = encode_jpeg_rgb(to_rgb(thumb), 85, true))
    if (!photo || add_source_record(*jpeg.value, source_record(path, *photo))) write_cache(*cache, *jpeg.value);
}

OrError<ColorImage> load_thumbnail(const std::string& path) {
  using R = OrError<ColorImage>;
  // The stamp is taken before decoding. If the photo changes during the decode, the stored record
  // no longer matches, and the next load regenerates.
  const std::optional<PhotoStamp> photo = stamp_of(path);
  if (const auto cache = thumbnail_cache_path(path); cache && fresh_cache(*cache, photo)) {
    if (auto img = read_cached(*cache, path, *photo)) return R::ok(std::move(*img));
  }
  auto loaded = load_image_scaled(path, false, kThumbnailSide);
  if (!loaded) return R::fail(std::move(loaded.error));
  // Storing failures are ignored; the fitted thumbnail is returned either way.
  PixelImage thumb = fit_decoded(std::move(*loaded.value), kThumbnailSide);
  store_thumbnail(path, photo, thumb);
  return R::ok(to_rgba(thumb));
}

}  // namespace vt
