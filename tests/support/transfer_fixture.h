#pragma once
// Real files in temporary folders, photos with EXIF fields, and file
// operations that record every call and fail on demand.
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "imaging/jpeg_codec.h"
#include "platform/file_ops.h"
#include "transfer/types.h"

namespace vt::test {

inline void write_text(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small JPEG; EXIF date ("YYYY:MM:DD HH:MM:SS") and lens written with exiv2.
inline void write_photo(const std::string& path, uint32_t w = 16, uint32_t h = 8,
                        std::optional<std::string> date = std::nullopt,
                        std::optional<std::string> lens = std::nullopt) {
  PixelImage img{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 7);
  auto jpeg = encode_jpeg_rgb(img, 90, true);
  ASSERT_TRUE(jpeg);
  write_text(path, std::string(jpeg.value->begin(), jpeg.value->end()));
  if (!date && !lens) return;
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  if (date) exif["Exif.Photo.DateTimeOriginal"] = *date;
  if (lens) exif["Exif.Photo.LensModel"] = *lens;
  image->writeMetadata();
}

// Every message of a job until its channel closes or the final one arrives.
inline std::vector<JobProgress> drain(Receiver<JobProgress>& rx) {
  std::vector<JobProgress> all;
  while (auto m = rx.recv()) {
    all.push_back(std::move(*m));
    if (all.back().done) break;
  }
  return all;
}

// What a fault throws at a file operation to stop the job there, as a kill of
// the process would; the test catches it, and FaultyOps::die lets go of the
// files the run left open.
struct Killed {};

// The system's operations, with a log of "op path" lines and injected faults.
class FaultyOps : public FileOps {
 public:
  // Asked before each operation; an error stops it there.
  std::function<OsStatus(const std::string& op, const std::string& path)> fault;
  // copy_data stops after this many bytes (a cut-short copy).
  std::optional<uint64_t> copy_limit;
  // Names that look free to `exists` although they are taken (a racing writer).
  std::vector<std::string> hidden;
  std::vector<std::string> log;

  FaultyOps() = default;
  FaultyOps(const FaultyOps&) = delete;
  FaultyOps& operator=(const FaultyOps&) = delete;
  // A run stopped by a thrown fault leaves its files open.
  ~FaultyOps() override { die(); }
  // What the kernel does for a killed process: every file it had open is
  // closed, and so let go. Called once the run stopped by a thrown fault.
  void die() {
    std::lock_guard lock(mu_);
    for (const auto& [fd, path] : fds_) ::close(fd);
    fds_.clear();
  }

  bool exists(const FilePath& file) const override {
    for (const std::string& h : hidden)
      if (h == file.path) return false;
    return real().exists(file);
  }
  OsStatus make_dirs(const std::string& path) override {
    if (auto e = step("make_dirs", path)) return e;
    return real().make_dirs(path);
  }
  OsStatus open_folder(const std::string& path, int& fd) override {
    if (auto e = step("open_folder", path)) return e;
    return real().open_folder(path, fd);
  }
  OsStatus open_read(const std::string& path, int& fd, uint64_t& size) override {
    if (auto e = step("open_read", path)) return e;
    OsStatus st = real().open_read(path, fd, size);
    if (!st) name_fd(fd, path);
    return st;
  }
  OsStatus create_new(const FilePath& file, int& fd) override {
    if (auto e = step("create_new", file.path)) return e;
    OsStatus st = real().create_new(file, fd);
    if (!st) name_fd(fd, file.path);
    return st;
  }
  OsStatus copy_data(int from, int to, uint64_t size, uint64_t& copied) override {
    if (auto e = step("copy_data", fd_path(to))) return e;
    return real().copy_data(from, to, copy_limit ? std::min(size, *copy_limit) : size, copied);
  }
  OsStatus copy_times(int from, int to) override {
    if (auto e = step("copy_times", fd_path(to))) return e;
    return real().copy_times(from, to);
  }
  OsStatus write_data(int fd, const void* data, size_t size) override {
    if (auto e = step("write_data", fd_path(fd))) return e;
    return real().write_data(fd, data, size);
  }
  OsStatus sync_data(int fd) override {
    if (auto e = step("sync_data", fd_path(fd))) return e;
    return real().sync_data(fd);
  }
  void start_flush(int fd) override {
    {
      std::lock_guard lock(mu_);
      log.push_back("start_flush " + fds_[fd]);
    }
    real().start_flush(fd);
  }
  OsStatus close_file(int fd) override {
    std::string path;
    {
      std::lock_guard lock(mu_);
      path = fds_[fd];
      fds_.erase(fd);
    }
    OsStatus st = real().close_file(fd);  // always closed, even when the test reports a failure
    if (auto e = step("close_file", path)) return e;
    return st;
  }
  OsStatus sync_folder(const Folder& folder) override {
    if (auto e = step("sync_folder", folder.path)) return e;
    return real().sync_folder(folder);
  }
  OsStatus rename_new(const FilePath& from, const FilePath& to) override {
    if (auto e = step("rename_new", from.path)) return e;
    return real().rename_new(from, to);
  }
  OsStatus link_new(const FilePath& from, const FilePath& to) override {
    if (auto e = step("link_new", from.path)) return e;
    return real().link_new(from, to);
  }
  OsStatus rename_over(const FilePath& from, const FilePath& to) override {
    if (auto e = step("rename_over", from.path)) return e;
    return real().rename_over(from, to);
  }
  OsStatus remove_file(const FilePath& file) override {
    if (auto e = step("remove_file", file.path)) return e;
    return real().remove_file(file);
  }
  OsStatus remove_unheld(const FilePath& file) override {
    if (auto e = step("remove_unheld", file.path)) return e;
    return real().remove_unheld(file);
  }

  // Index of the first log line, or -1.
  int position(const std::string& line) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i] == line) return int(i);
    return -1;
  }

 private:
  static FileOps& real() { return system_file_ops(); }
  // The ingest seals its copies on a second thread: one step at a time.
  OsStatus step(const char* op, const std::string& path) {
    std::lock_guard lock(mu_);
    log.push_back(std::string(op) + " " + path);
    return fault ? fault(op, path) : std::nullopt;
  }
  std::string fd_path(int fd) {
    std::lock_guard lock(mu_);
    return fds_[fd];
  }
  void name_fd(int fd, const std::string& path) {
    std::lock_guard lock(mu_);
    fds_[fd] = path;
  }
  std::mutex mu_;
  std::map<int, std::string> fds_;
};

// Partial files the log shows renamed to their final names, each after its
// data was flushed; -1 when one was renamed before.
inline int flushed_placements(const std::vector<std::string>& log) {
  std::set<std::string> flushed;
  std::string last;  // a partial renamed again at once: the next free name tried after a taken one
  int placed = 0;
  for (const std::string& line : log) {
    if (line.starts_with("sync_data ")) {
      flushed.insert(line.substr(10));
    } else if (line.starts_with("rename_new ") && line.ends_with(".vantelle-part")) {
      if (line.substr(11) == last) continue;
      last = line.substr(11);
      if (flushed.erase(last) == 0) return -1;
      ++placed;
    }
  }
  return placed;
}

// A fault for one operation on paths that contain `part`.
inline std::function<OsStatus(const std::string&, const std::string&)> fail_on(std::string op, std::string part,
                                                                               int code) {
  return [=](const std::string& o, const std::string& p) -> OsStatus {
    if (o == op && p.find(part) != std::string::npos) return os_error(code);
    return std::nullopt;
  };
}

}  // namespace vt::test
