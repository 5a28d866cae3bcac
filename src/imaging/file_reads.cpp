/*
 * Opens files read-only, reads at offsets and serves a file's first `span` bytes page by page.
 * FilePages reads the 4096-byte pages a fetch covers into memory reserved from a ReadBuffer. It
 * keeps one flag per page, so each page is read once, and a run of missing pages is read in one
 * pread.
 */
#include "imaging/file_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vt {

namespace {

constexpr size_t kPage = 4096;
// The constructor reads this much up front, where headers and directories lie.
constexpr size_t kFirstRead = size_t(64) << 10;

std::string os_error(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace

File::~File() {
  if (fd >= 0) ::close(fd);
}

std::optional<std::string> open_file(const std::string& path, File& f) {
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) return os_error(errno);
  struct stat st {};
  // On failure here the fd stays open, and File's destructor closes it.
  if (::fstat(f.fd, &st) != 0) return os_error(errno);
  // A directory opens read-only without error, so it is rejected here.
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  f.size = uint64_t(st.st_size);
  return std::nullopt;
}

// Asks the kernel for no read-ahead, as reads jump between directories and previews. The result is
// ignored.
void read_only_what_is_asked(const File& f) { (void)::posix_fadvise(f.fd, 0, 0, POSIX_FADV_RANDOM); }

OrError<size_t> read_at(const File& f, uint8_t* dst, size_t len, uint64_t offset) {
  size_t done = 0;
  while (done < len) {
    const ssize_t r = ::pread(f.fd, dst + done, len - done, off_t(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return OrError<size_t>::fail(os_error(errno));
    }
    // End of file: the short count is returned, not an error.
    if (r == 0) break;
    done += size_t(r);
  }
  return OrError<size_t>::ok(done);
}

FilePages::FilePages(const File& f, ReadBuffer& buf, size_t span)
    : f_(f), bytes_(buf.reserve(span)), span_(span), have_((span + kPage - 1) / kPage, false) {
  fetch(0, std::min(span_, kFirstRead));
}

bool FilePages::read_pages(size_t first, size_t last) {
  // The last page is cut at span_, so the read never runs past the buffer.
  const size_t from = first * kPage, to = std::min(span_, last * kPage);
  auto got = read_at(f_, bytes_ + from, to - from, from);
  if (!got || from + *got.value != to) return false;  // a file that shrank is not trusted
  std::fill(have_.begin() + std::ptrdiff_t(first), have_.begin() + std::ptrdiff_t(last), true);
  return true;
}

const uint8_t* FilePages::fetch(uint64_t at, uint64_t len) {
  // The check is written as len > span_ - at, so at + len cannot overflow.
  if (at > span_ || len > span_ - at) return nullptr;
  if (len == 0) return bytes_ + at;
  // The page range is exclusive: at 4000 with len 200 gives pages 0 and 1, since (4200 + 4095) /
  // 4096 = 2.
  const size_t last = size_t((at + len + kPage - 1) / kPage);
  for (size_t p = size_t(at / kPage); p < last;) {
    if (have_[p]) {
      ++p;
      continue;
    }
    size_t q = p;
    while (q < last && !have_[q]) ++q;
    if (!read_pages(p, q)) return nullptr;
    p = q;
  }
  return bytes_ + at;
}

OrError<size_t> FilePages::fetch_all() {
  for (size_t p = 0; p < have_.size();) {
    if (have_[p]) {
      ++p;
      continue;
    }
    size_t q = p;
    while (q < have_.size() && !have_[q]) ++q;
    const size_t from = p * kPage, to = std::min(span_, q * kPage);
    auto got = read_at(f_, bytes_ + from, to - from, from);
    if (!got) return got;
    // A short read is not an error here: the bytes read so far are returned as the valid length,
    // and those pages stay unmarked.
    if (from + *got.value < to) return OrError<size_t>::ok(from + *got.value);
    std::fill(have_.begin() + std::ptrdiff_t(p), have_.begin() + std::ptrdiff_t(q), true);
    p = q;
  }
  return OrError<size_t>::ok(span_);
}

}  // namespace vt
