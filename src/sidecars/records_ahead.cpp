#include "sidecars/records_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"

namespace vt {

namespace {

constexpr int64_t kTimeSlackNs = 2'000'000'000;

int64_t mtime_of(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec; }

// --- Finding one member's value in a JSON text without parsing the rest.

size_t skip_space(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

// The end of the string starting at `i` (its opening quote); npos when cut short.
size_t skip_string(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value starting at `i`; npos when the text is cut short.
size_t skip_value(std::string_view s, size_t i) {
  if (i >= s.size()) return std::string_view::npos;
  if (s[i] == '"') return skip_string(s, i);
  if (s[i] != '{' && s[i] != '[') {
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' &&
           s[i] != '\n' && s[i] != '\r')
      ++i;
    return i;
  }
  size_t depth = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      i = skip_string(s, i);
      if (i == std::string_view::npos) return i;
      --i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return i + 1;
    }
  }
  return std::string_view::npos;
}

// The value text of the member `key` of the object that `s` holds.
std::string_view member_text(std::string_view s, std::string_view key) {
  size_t i = skip_space(s, 0);
  if (i >= s.size() || s[i] != '{') return {};
  for (i = skip_space(s, i + 1); i < s.size() && s[i] == '"';) {
    const size_t key_end = skip_string(s, i);
    if (key_end == std::string_view::npos) return {};
    const std::string_view name = s.substr(i + 1, key_end - i - 2);
    i = skip_space(s, key_end);
    if (i >= s.size() || s[i] != ':') return {};
    const size_t start = skip_space(s, i + 1);
    const size_t end = skip_value(s, start);
    if (end == std::string_view::npos) return {};
    if (name == key) return s.substr(start, end - start);
    i = skip_space(s, end);
    if (i >= s.size() || s[i] != ',') return {};
    i = skip_space(s, i + 1);
  }
  return {};
}

// --- Who writes.

std::string first_line(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The start time of a process in clock ticks after boot, from /proc; empty
// when it does not run.
std::string start_time_of(long pid) {
  const std::string stat = first_line(("/proc/" + std::to_string(pid) + "/stat").c_str());
  const size_t comm_end = stat.rfind(')');
  if (comm_end == std::string::npos) return {};
  // Fields after the command: state is the 3rd field, start time the 22nd.
  size_t at = comm_end + 1;
  for (int field = 3; field <= 22; ++field) {
    at = stat.find_first_not_of(' ', at);
    if (at == std::string::npos) return {};
    const size_t end = std::min(stat.find(' ', at), stat.size());
    if (field == 22) return stat.substr(at, end - at);
    at = end;
  }
  return {};
}

struct Machine {
  std::string host, boot, process;  // process: "{pid}/{start time}"
};

const Machine& machine() {
  static const Machine m = [] {
    Machine out;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) out.host = host;
    out.boot = first_line("/proc/sys/kernel/random/boot_id");
    const long pid = long(::getpid());
    out.process = std::to_string(pid) + "/" + start_time_of(pid);
    return out;
  }();
  return m;
}

std::mutex& writers_mutex() {
  static std::mutex* m = new std::mutex;  // never destroyed: detached jobs may outlive static destruction
  return *m;
}
std::set<std::string, std::less<>>& running_writers() {
  static auto* s = new std::set<std::string, std::less<>>;
  return *s;
}

// "{host}/{boot}/{pid}/{start time}/{number}" split at its slashes.
std::vector<std::string_view> writer_fields(std::string_view name) {
  std::vector<std::string_view> out;
  for (size_t at = 0;;) {
    const size_t slash = name.find('/', at);
    out.push_back(name.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
    if (slash == std::string_view::npos) return out;
    at = slash + 1;
  }
}

using ojson = nlohmann::ordered_json;
constexpr auto kReplace = ojson::error_handler_t::replace;

std::string json_text(std::string_view text) { return ojson(std::string(text)).dump(-1, ' ', false, kReplace); }

}  // namespace

std::optional<PhotoIdentity> photo_identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return PhotoIdentity{uint64_t(st.st_size), mtime_of(st)};
}

bool photo_stands_at(const std::string& path, const PhotoIdentity& photo) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != photo.size) return false;
  const int64_t apart = mtime_of(st) - photo.mtime_ns;
  return apart <= kTimeSlackNs && apart >= -kTimeSlackNs;
}

std::string_view ahead_member_text(std::string_view sidecar_bytes) {
  if (!::memmem(sidecar_bytes.data(), sidecar_bytes.size(), kAheadKeyQuoted.data(), kAheadKeyQuoted.size()))
    return {};
  return member_text(sidecar_bytes, kAheadKey);
}

AheadMarks parse_ahead_marks(std::string_view sidecar_bytes) {
  AheadMarks marks;
  const std::string_view member = ahead_member_text(sidecar_bytes);
  if (member.empty()) return marks;
  // The entries that stood there before are kept in the sidecar's own form.
  const std::optional<SidecarFile> before = parse_sidecar_json(member);
  const std::string_view photos_text = member_text(member, "photos");
  const ojson photos = ojson::parse(photos_text.begin(), photos_text.end(), nullptr, false);
  if (!before || !photos.is_object()) return marks;
  for (const auto& [name, p] : photos.items()) {
    if (!p.is_object()) continue;
    const auto size = p.find("size"), mtime = p.find("mtime_ns"), writer = p.find("writer");
    if (size == p.end() || !size->is_number_unsigned() || mtime == p.end() || !mtime->is_number_integer() ||
        writer == p.end() || !writer->is_string())
      continue;
    AheadMark& m = marks[name];
    m.photo = PhotoIdentity{size->get<uint64_t>(), mtime->get<int64_t>()};
    m.writer = writer->get<std::string>();
    if (const auto it = before->entries.find(name); it != before->entries.end()) m.before = it->second;
  }
  return marks;
}

std::string ahead_marks_text(const AheadMarks& marks) {
  if (marks.empty()) return {};
  SidecarFile before;
  for (const auto& [name, m] : marks)
    if (m.before) before.entries.emplace(name, *m.before);
  std::string doc = sidecar_json_text(before);
  doc.resize(doc.size() - 2);  // the closing "\n}"
  doc += ",\n  \"photos\": {";
  const char* sep = "\n    ";
  for (const auto& [name, m] : marks) {
    doc += sep;
    doc += json_text(name);
    doc += ": {\"size\": " + std::to_string(m.photo.size) + ", \"mtime_ns\": " + std::to_string(m.photo.mtime_ns) +
           ", \"writer\": " + json_text(m.writer) + "}";
    sep = ",\n    ";
  }
  doc += "\n  }\n}";
  std::string out;
  out.reserve(doc.size() + doc.size() / 8);
  for (const char c : doc) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

AheadWriter::AheadWriter() {
  static std::atomic<uint64_t> count{0};
  const Machine& m = machine();
  name_ = m.host + "/" + m.boot + "/" + m.process + "/" + std::to_string(++count);
  std::lock_guard lock(writers_mutex());
  running_writers().insert(name_);
}

AheadWriter::~AheadWriter() {
  std::lock_guard lock(writers_mutex());
  running_writers().erase(name_);
}

bool ahead_writer_running(std::string_view name) {
  const std::vector<std::string_view> f = writer_fields(name);
  if (f.size() != 5) return false;  // not a name this program writes
  const Machine& m = machine();
  if (f[0] != m.host) return true;
  if (f[1] != m.boot) return false;  // written before the machine last started
  if (std::string(f[2]) + "/" + std::string(f[3]) == m.process) {
    std::lock_guard lock(writers_mutex());
    return running_writers().count(name) > 0;
  }
  char* end = nullptr;
  const std::string pid_text(f[2]);
  const long pid = std::strtol(pid_text.c_str(), &end, 10);
  if (pid <= 0 || *end != '\0') return false;
  const std::string start = start_time_of(pid);
  return !start.empty() && start == f[3];
}

namespace {

// The document with the stale marks settled; absent when none is stale.
std::optional<SidecarFile> settled(const std::string& folder, std::string_view bytes, AheadMarks& marks) {
  std::optional<SidecarFile> doc;
  for (auto it = marks.begin(); it != marks.end();) {
    if (ahead_writer_running(it->second.writer)) {
      ++it;
      continue;
    }
    if (!doc && !(doc = parse_sidecar_json(bytes))) return std::nullopt;  // unreadable: left as it is
    if (!photo_stands_at(join_path(folder, it->first), it->second.photo)) {
      if (it->second.before)
        doc->entries.insert_or_assign(it->first, *it->second.before);
      else
        doc->entries.erase(it->first);
    }
    it = marks.erase(it);
  }
  return doc;
}

FileError save_settled(const std::string& folder, SidecarFile& doc, const AheadMarks& marks) {
  MetaMap records;
  records.reserve(doc.entries.size());
  for (auto& [name, meta] : doc.entries) records.emplace(join_path(folder, name), std::move(meta));
  return save_sidecar_json(folder, records, doc.xmp_pending, ahead_marks_text(marks));
}

}  // namespace

bool settle_stale_records(const std::string& folder, const FileContent& file) {
  AheadMarks marks = parse_ahead_marks(file.bytes);
  if (marks.empty()) return false;
  std::optional<SidecarFile> doc = settled(folder, file.bytes, marks);
  return doc && !save_settled(folder, *doc, marks);
}

FileError settle_stale_records(const std::string& folder) {
  const std::optional<FileContent> file = read_whole_file(join_path(folder, kSidecarJsonName));
  if (!file) return std::nullopt;
  AheadMarks marks = parse_ahead_marks(file->bytes);
  if (marks.empty()) return std::nullopt;
  std::optional<SidecarFile> doc = settled(folder, file->bytes, marks);
  return doc ? save_settled(folder, *doc, marks) : std::nullopt;
}

}  // namespace vt
