#include "sidecars/sidecar_memo.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace vt {

namespace {

struct Entry {
  FileStamp stamp;
  std::string bytes;
  bool readable = true;
  bool whole = true;  // false: the bytes were too many to keep, only whether they parsed is known
};

// Bounds the memory across many opened folders: past it, the shard taking a new
// entry is emptied first. Forgetting only costs a re-read at the next save.
constexpr size_t kShards = 64;
constexpr size_t kMaxBytes = size_t{64} << 20;
std::atomic<size_t> g_total_bytes{0};
// Bytes of a larger file (a folder sidecar of a million records) are not kept:
// copying and comparing them would cost each save more than the write they
// could spare, and they would push every other entry out.
constexpr size_t kMaxEntryBytes = kMaxBytes / 4;

// Sharded so that a save checking thousands of files in parallel does not queue on one lock.
struct Memo {
  std::mutex mutex;
  std::unordered_map<std::string, Entry> entries;
  size_t bytes = 0;
};

Memo& memo(const std::string& path) {
  static Memo* shards = new Memo[kShards];  // never destroyed: detached workers may outlive static destruction
  return shards[std::hash<std::string>{}(path) % kShards];
}

}  // namespace

void memo_remember(const std::string& path, const FileStamp& stamp, std::string_view bytes, bool readable) {
  const bool whole = bytes.size() <= kMaxEntryBytes;
  if (!whole) bytes = {};
  Memo& m = memo(path);
  std::lock_guard lock(m.mutex);
  if (g_total_bytes.load() + bytes.size() > kMaxBytes) {
    g_total_bytes -= m.bytes;
    m.entries.clear();
    m.bytes = 0;
  }
  Entry& e = m.entries[path];
  m.bytes -= e.bytes.size();
  g_total_bytes -= e.bytes.size();
  e.stamp = stamp;
  e.bytes.assign(bytes);
  e.readable = readable;
  e.whole = whole;
  m.bytes += e.bytes.size();
  g_total_bytes += e.bytes.size();
}

void memo_forget(const std::string& path) {
  Memo& m = memo(path);
  std::lock_guard lock(m.mutex);
  auto it = m.entries.find(path);
  if (it == m.entries.end()) return;
  m.bytes -= it->second.bytes.size();
  g_total_bytes -= it->second.bytes.size();
  m.entries.erase(it);
}

bool memo_matches(const std::string& path, const FileStamp& stamp, std::string_view bytes) {
  Memo& m = memo(path);
  std::lock_guard lock(m.mutex);
  auto it = m.entries.find(path);
  return it != m.entries.end() && it->second.whole && it->second.stamp == stamp && it->second.bytes == bytes;
}

std::optional<std::string> memo_bytes(const std::string& path, const FileStamp& stamp) {
  Memo& m = memo(path);
  std::lock_guard lock(m.mutex);
  auto it = m.entries.find(path);
  if (it == m.entries.end() || !it->second.whole || !(it->second.stamp == stamp)) return std::nullopt;
  return it->second.bytes;
}

std::optional<bool> memo_readable(const std::string& path, const FileStamp& stamp) {
  Memo& m = memo(path);
  std::lock_guard lock(m.mutex);
  auto it = m.entries.find(path);
  if (it == m.entries.end() || !(it->second.stamp == stamp)) return std::nullopt;
  return it->second.readable;
}

std::optional<bool> memo_holds(const std::string& path, const FileStamp& stamp, std::string_view text) {
  Memo& m = memo(path);
  std::lock_guard lock(m.mutex);
  auto it = m.entries.find(path);
  if (it == m.entries.end() || !it->second.whole || !(it->second.stamp == stamp)) return std::nullopt;
  const std::string& b = it->second.bytes;
  return ::memmem(b.data(), b.size(), text.data(), text.size()) != nullptr;
}

}  // namespace vt
