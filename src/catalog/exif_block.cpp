#include "catalog/exif_block.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "imaging/tiff_reader.h"

namespace vt {

namespace {

// Usually holds every JPEG segment up to and including the EXIF data.
constexpr size_t kFirstRead = 64 * 1024;

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return fd_ >= 0; }
  bool at_end() const { return eof_; }

  // Makes `buf` hold the first `need` bytes of the file (at most the read limit),
  // or all of a shorter file. False on a read error.
  bool fill(std::vector<uint8_t>& buf, size_t need) {
    need = std::min(need, kExifReadLimit);
    if (buf.size() >= need || eof_) return true;
    size_t got = buf.size();
    buf.resize(need);
    while (got < need) {
      const ssize_t n = ::pread(fd_, buf.data() + got, need - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        buf.resize(got);
        return false;
      }
      if (n == 0) {
        eof_ = true;
        break;
      }
      got += static_cast<size_t>(n);
    }
    buf.resize(got);
    return true;
  }

 private:
  int fd_;
  bool eof_ = false;
};

bool is_tiff_header(const std::vector<uint8_t>& b) {
  return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

}  // namespace

std::optional<ExifBlock> read_exif_block(const std::string& path) {
  File file(path);
  if (!file.ok()) return std::nullopt;
  std::vector<uint8_t> buf;
  if (!file.fill(buf, kFirstRead)) return std::nullopt;
  ExifBlock block;
  if (buf.size() >= 2 && buf[0] == 0xFF && buf[1] == 0xD8) {
    auto payload = jpeg_exif_payload(buf);
    // Segments reaching past the first read: look again within the whole limit.
    if (!payload && !file.at_end()) {
      if (!file.fill(buf, kExifReadLimit)) return std::nullopt;
      payload = jpeg_exif_payload(buf);
    }
    if (!payload) return std::nullopt;
    block.kind = ExifBlock::Kind::Tiff;
    block.bytes.assign(payload->begin(), payload->end());
    return block;
  }
  // The EXIF data of RAW files lies near their start, its offsets anywhere in the first MiB.
  if (!file.fill(buf, kExifReadLimit)) return std::nullopt;
  block.kind = is_tiff_header(buf) ? ExifBlock::Kind::Tiff : ExifBlock::Kind::Other;
  block.bytes = std::move(buf);
  return block;
}

}  // namespace vt
