#pragma once
// The process's own read counters, for tests and benchmarks that bound what a
// reader takes from a file.
#include <cstdint>
#include <fstream>
#include <string>

namespace vt::test {

// A count of /proc/self/io: "rchar:" the bytes the process's reads asked
// for, "read_bytes:" those the disk gave (read-ahead included); 0 when absent.
inline uint64_t process_io(const std::string& field) {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t v = 0;
  while (io >> key >> v)
    if (key == field) return v;
  return 0;
}

// Bytes the process's reads have asked for so far.
inline uint64_t bytes_asked_so_far() { return process_io("rchar:"); }

}  // namespace vt::test
