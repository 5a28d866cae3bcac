#pragma once
// Reading photo files: whole, or page by page where their structure lies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/color_image.h"
#include "imaging/read_buffer.h"
#include "imaging/tiff_reader.h"

namespace vt {

struct File {
  int fd = -1;
  uint64_t size = 0;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
};

// Opens for reading; the error text when it cannot (a folder is refused).
std::optional<std::string> open_file(const std::string& path, File& f);

// Reads of `f` fetch what they ask for and no more: the kernel's read-ahead
// would take a few small reads that follow each other for a stream and read
// megabytes past them (ten times what a RAW preview needs, from a card).
void read_only_what_is_asked(const File& f);

// Reads up to `len` bytes at `offset` into dst; the count (short at end of
// file) or the error text.
OrError<size_t> read_at(const File& f, uint8_t* dst, size_t len, uint64_t offset);

// The first `span` bytes of a file in a read buffer, each byte at its own
// offset, read in 4 KiB pages as they are asked for and each page once: a RAW
// file's directories and the one preview wanted cost only their own pages.
// The first 64 KiB, where the directories usually lie, come in one read.
class FilePages : public TiffBytes {
 public:
  FilePages(const File& f, ReadBuffer& buf, size_t span);
  // [at, at + len) when it lies within the span and could be read whole.
  const uint8_t* fetch(uint64_t at, uint64_t len) override;
  // The whole span: the count of bytes read from 0 (short when the file
  // shrank), or the error text.
  OrError<size_t> fetch_all();
  size_t span() const { return span_; }

 private:
  bool read_pages(size_t first, size_t last);
  const File& f_;
  uint8_t* bytes_;
  size_t span_;
  std::vector<bool> have_;  // per page
};

// The same bytes seen only up to `limit` (a shorter prefix of the file).
class BytesUpTo : public TiffBytes {
 public:
  BytesUpTo(TiffBytes& src, uint64_t limit) : src_(src), limit_(limit) {}
  const uint8_t* fetch(uint64_t at, uint64_t len) override {
    return at > limit_ || len > limit_ - at ? nullptr : src_.fetch(at, len);
  }

 private:
  TiffBytes& src_;
  uint64_t limit_;
};

}  // namespace vt
