#include "sidecars/records_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_lock.h"
#include "util/siphash.h"

namespace vt {

namespace {

constexpr int64_t kTimeSlackNs = 2'000'000'000;

constexpr size_t kHeadBytes = 64 * 1024;

// Whether the file system under `path` keeps a copied modification time only
// to the second or coarser (FAT rounds it to 2 s; exFAT, HFS+, UDF, ISO 9660,
// and what a FUSE driver such as exfat-fuse or ntfs-3g keeps is not told).
bool coarse_file_system_at(const std::string& path) {
  struct statfs fs;
  if (::statfs(path.c_str(), &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0x4d44:      // msdos, vfat
    case 0x2011BAB0:  // exfat
    case 0x4244:      // hfs
    case 0x482b:      // hfs+
    case 0x15013346:  // udf
    case 0x9660:      // iso9660
    case 0x65735546:  // fuse, fuseblk
      return true;
    default: return false;
  }
}

std::atomic<CoarseTimesRule> coarse_times_rule{&coarse_file_system_at};

int64_t mtime_of(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec; }

// --- Finding one member's value in a JSON text without parsing the rest.

size_t skip_space(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

// --- The scan is as strict as the sidecar's reader, so that a value it
// passes over is one that reader would take: what the plain forms here do not
// settle (escapes, bytes above ASCII, long numbers, fractions, exponents)
// that reader's own parser decides, token by token.

// Whether nlohmann's parser takes `token` as a whole document.
bool accepted(std::string_view token) { return nlohmann::json::accept(token.begin(), token.end()); }

// The bytes a string's scan stops at: its end, an escape, a control byte or one above ASCII.
constexpr auto kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int c = 0; c < 256; ++c) stop[size_t(c)] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return stop;
}();

// The end of the well-formed string starting at `i` (its opening quote);
// npos when cut short or malformed.
size_t skip_string(std::string_view s, size_t i) {
  const size_t start = i;
  bool plain = true;
  for (++i; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!kStringStop[c]) continue;
    if (c == '"') return plain || accepted(s.substr(start, i + 1 - start)) ? i + 1 : std::string_view::npos;
    if (c < 0x20) return std::string_view::npos;
    if (c == '\\') {
      plain = false;
      ++i;
    } else if (c >= 0x80) {
      plain = false;
    }
  }
  return std::string_view::npos;
}

bool number_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The end of the well-formed number, literal or string starting at `i`; npos
// when there is none.
size_t skip_scalar(std::string_view s, size_t i) {
  if (i >= s.size()) return std::string_view::npos;
  const auto literal = [&](std::string_view word) {
    return s.substr(i, word.size()) == word ? i + word.size() : std::string_view::npos;
  };
  switch (s[i]) {
    case '"': return skip_string(s, i);
    case 't': return literal("true");
    case 'f': return literal("false");
    case 'n': return literal("null");
  }
  size_t end = i;
  while (end < s.size() && number_char(s[end])) ++end;
  if (end == i) return std::string_view::npos;
  // A plain integer is taken (one too long for 64 bits as a double, which
  // overflows only past 308 digits); anything else is the parser's to judge.
  const std::string_view number = s.substr(i, end - i);
  const std::string_view digits = number.substr(number.front() == '-' ? 1 : 0);
  const bool plain = !digits.empty() && digits.size() <= 300 && (digits == "0" || digits.front() != '0') &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  return plain || accepted(number) ? end : std::string_view::npos;
}

// The start of the value after the key at `i` and its colon; npos when that
// is not a well-formed key.
size_t skip_key(std::string_view s, size_t i) {
  if (i >= s.size() || s[i] != '"' || (i = skip_string(s, i)) == std::string_view::npos)
    return std::string_view::npos;
  i = skip_space(s, i);
  if (i >= s.size() || s[i] != ':') return std::string_view::npos;
  return skip_space(s, i + 1);
}

// The end of the well-formed value starting at `i`; npos when the text is cut
// short or malformed. Nesting is followed without recursion.
size_t skip_value(std::string_view s, size_t i) {
  constexpr size_t npos = std::string_view::npos;
  std::string open;  // the closing brackets of the containers `i` is in, innermost last
  for (;;) {
    if (i >= s.size()) return npos;
    if (s[i] == '{' || s[i] == '[') {
      open += s[i] == '{' ? '}' : ']';
      i = skip_space(s, i + 1);
      if (i < s.size() && s[i] == open.back()) {
        open.pop_back();
        ++i;
      } else {
        if (open.back() == '}' && (i = skip_key(s, i)) == npos) return npos;
        continue;
      }
    } else if ((i = skip_scalar(s, i)) == npos) {
      return npos;
    }
    // After a value: close the containers that end here, then on to the next value.
    for (;;) {
      if (open.empty()) return i;
      i = skip_space(s, i);
      if (i >= s.size()) return npos;
      if (s[i] == open.back()) {
        open.pop_back();
        ++i;
        continue;
      }
      if (s[i] != ',') return npos;
      i = skip_space(s, i + 1);
      if (open.back() == '}' && (i = skip_key(s, i)) == npos) return npos;
      break;
    }
  }
}

// Where the value of the member `key` of the object that `s` holds starts;
// npos when it has none.
size_t member_at(std::string_view s, std::string_view key) {
  size_t i = skip_space(s, 0);
  if (i >= s.size() || s[i] != '{') return std::string_view::npos;
  for (i = skip_space(s, i + 1); i < s.size() && s[i] == '"';) {
    const size_t key_end = skip_string(s, i);
    if (key_end == std::string_view::npos) return key_end;
    const std::string_view name = s.substr(i + 1, key_end - i - 2);
    i = skip_space(s, key_end);
    if (i >= s.size() || s[i] != ':') return std::string_view::npos;
    const size_t start = skip_space(s, i + 1);
    if (name == key) return start;
    const size_t end = skip_value(s, start);
    if (end == std::string_view::npos) return end;
    i = skip_space(s, end);
    if (i >= s.size() || s[i] != ',') return std::string_view::npos;
    i = skip_space(s, i + 1);
  }
  return std::string_view::npos;
}

// The value text of the member `key` of the object that `s` holds.
std::string_view member_text(std::string_view s, std::string_view key) {
  const size_t start = member_at(s, key);
  const size_t end = start == std::string_view::npos ? start : skip_value(s, start);
  return end == std::string_view::npos ? std::string_view() : s.substr(start, end - start);
}

// Calls `each(name text, value text)` for the members of the object `s`
// holds, in order; `whole` tells whether it was read to its end.
template <class Each>
void for_each_member(std::string_view s, Each each, bool& whole) {
  whole = false;
  size_t i = skip_space(s, 0);
  if (i >= s.size() || s[i] != '{') return;
  i = skip_space(s, i + 1);
  if (i < s.size() && s[i] == '}') {
    whole = true;
    return;
  }
  while (i < s.size() && s[i] == '"') {
    const size_t key_end = skip_string(s, i);
    if (key_end == std::string_view::npos) return;
    const std::string_view key = s.substr(i, key_end - i);
    i = skip_space(s, key_end);
    if (i >= s.size() || s[i] != ':') return;
    const size_t start = skip_space(s, i + 1);
    const size_t end = skip_value(s, start);
    if (end == std::string_view::npos) return;
    each(key, s.substr(start, end - start));
    i = skip_space(s, end);
    if (i < s.size() && s[i] == '}') {
      whole = true;
      return;
    }
    if (i >= s.size() || s[i] != ',') return;
    i = skip_space(s, i + 1);
  }
}

// The text a JSON string (with its quotes) stands for.
std::optional<std::string> string_value(std::string_view quoted) {
  if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
  const nlohmann::json j = nlohmann::json::parse(quoted.begin(), quoted.end(), nullptr, false);
  if (!j.is_string()) return std::nullopt;
  return j.get<std::string>();
}

// The text a JSON value stands for when it is a string; absent for anything else.
std::optional<std::string> text_value(std::string_view value) {
  if (value.empty() || value.front() != '"') return std::nullopt;
  return string_value(value);
}

// An integer literal of that type; absent for anything else.
template <class Int>
std::optional<Int> number_value(std::string_view text) {
  Int out{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (err != std::errc() || end != text.data() + text.size() || text.empty() || text.front() == '+') return std::nullopt;
  return out;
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

std::optional<PhotoIdentity> photo_identity_for(const std::string& path, const std::string& checked_in) {
  std::optional<PhotoIdentity> out = photo_identity(path);
  if (out && (coarse_times_at(path) || coarse_times_at(checked_in))) {
    out->head_hash = photo_head_hash(path);
    if (!out->head_hash) return std::nullopt;  // unreadable: no identity that could be checked
  }
  return out;
}

std::optional<uint64_t> photo_head_hash(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> head(kHeadBytes);
  size_t got = 0;
  bool failed = false;
  while (got < head.size() && !failed) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n == 0) break;  // a photo shorter than the head
    if (n > 0) got += size_t(n);
    failed = n < 0 && errno != EINTR;
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return siphash13(0, 0, head.data(), got);
}

CoarseTimesRule set_coarse_times_rule(CoarseTimesRule rule) { return coarse_times_rule.exchange(rule); }

bool coarse_times_at(const std::string& path) { return coarse_times_rule.load()(path); }

std::string head_hash_text(uint64_t hash) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::optional<uint64_t> head_hash_of(std::string_view text) {
  uint64_t out = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  if (text.size() != 16 || err != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

bool same_photo_time(int64_t on_disk_ns, int64_t written_for_ns, bool coarse_times) {
  if (on_disk_ns == written_for_ns) return true;
  if (!coarse_times) return false;
  const int64_t apart = on_disk_ns - written_for_ns;
  return apart <= kTimeSlackNs && apart >= -kTimeSlackNs;
}

bool photo_stands_at(const std::string& path, const PhotoIdentity& photo) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != photo.size) return false;
  const int64_t on_disk = mtime_of(st);
  if (on_disk != photo.mtime_ns && !same_photo_time(on_disk, photo.mtime_ns, coarse_times_at(path))) return false;
  return !photo.head_hash || photo_head_hash(path) == photo.head_hash;
}

std::string_view sidecar_member_text(std::string_view sidecar_bytes, std::string_view key) {
  const std::string quoted = '"' + std::string(key) + '"';
  // Most files name no such member: one search, not a walk over every entry.
  if (!::memmem(sidecar_bytes.data(), sidecar_bytes.size(), quoted.data(), quoted.size())) return {};
  return member_text(sidecar_bytes, key);
}

std::string_view ahead_member_text(std::string_view sidecar_bytes) { return sidecar_member_text(sidecar_bytes, kAheadKey); }

namespace {

// What one mark says, read from the member's text.
struct MarkFields {
  std::string name;
  PhotoIdentity photo;
  std::string_view writer_text;  // the writer's name as a JSON string, with its quotes
  std::optional<SidecarPrint> sidecar;
};

// Calls `each(MarkFields&&)` for the marks of the member's value text
// `member`, in order; false when the member cannot be read to its end (it
// then counts as holding no marks). Member by member: a JSON object reader
// that looks names up as it goes would make a large member cost the square
// of its size.
template <class Each>
bool for_each_mark(std::string_view member, Each each) {
  if (member.empty()) return false;
  // Read from where it starts: reading it to its end is what finds that.
  const size_t photos_at = member_at(member, "photos");
  if (photos_at == std::string_view::npos) return false;
  bool whole = false;
  for_each_member(member.substr(photos_at), [&](std::string_view key, std::string_view value) {
    std::optional<std::string> name = string_value(key);
    std::optional<uint64_t> size;
    std::optional<int64_t> mtime;
    std::optional<uint64_t> head_hash;
    bool head_hash_bad = false;
    std::string_view writer;
    std::optional<std::string> sidecar, sidecar_hash;
    bool fields_whole = false;
    for_each_member(value, [&](std::string_view field, std::string_view v) {
      if (field == "\"size\"") size = number_value<uint64_t>(v);
      else if (field == "\"sidecar\"") sidecar = text_value(v);
      else if (field == "\"sidecar_hash\"") sidecar_hash = text_value(v);
      else if (field == "\"mtime_ns\"") mtime = number_value<int64_t>(v);
      else if (field == "\"writer\"") writer = !v.empty() && v.front() == '"' ? v : std::string_view();
      else if (field == "\"head_hash\"") {
        const std::optional<std::string> text = string_value(v);
        head_hash = text ? head_hash_of(*text) : std::nullopt;
        head_hash_bad = !head_hash;
      }
    }, fields_whole);
    if (!name || !fields_whole || !size || !mtime || head_hash_bad || writer.empty()) return;
    // A sidecar entry that cannot be read costs only what it would have told.
    std::optional<SidecarPrint> print;
    if (sidecar && sidecar_hash) print = SidecarPrint{std::move(*sidecar), std::move(*sidecar_hash)};
    each(MarkFields{std::move(*name), PhotoIdentity{*size, *mtime, head_hash}, writer, std::move(print)});
  }, whole);
  return whole;
}

// The marks of the member's value text `member`.
AheadMarks marks_in(std::string_view member) {
  AheadMarks marks;
  if (member.empty()) return marks;
  // The entries that stood there before are kept in the sidecar's own form,
  // read apart from the marks, which that reader would go through too.
  const std::string_view before_text = member_text(member, "entries");
  if (before_text.empty()) return marks;
  std::optional<SidecarFile> before = SidecarFile{};
  if (before_text.find('"') != std::string_view::npos)
    before = parse_sidecar_json("{\"entries\": " + std::string(before_text) + "}");
  if (!before) return marks;
  const bool whole = for_each_mark(member, [&](MarkFields&& f) {
    std::optional<std::string> writer = string_value(f.writer_text);
    if (!writer) return;
    AheadMark m{f.photo, std::move(*writer), {}, std::move(f.sidecar)};
    if (const auto it = before->entries.find(f.name); it != before->entries.end()) m.before = it->second;
    // Written in name order: each goes in at the end. Of two marks of one
    // name, the later stands.
    marks.insert_or_assign(marks.end(), std::move(f.name), std::move(m));
  });
  if (!whole) marks.clear();
  return marks;
}

}  // namespace

AheadMarks parse_ahead_marks(std::string_view sidecar_bytes) { return marks_in(ahead_member_text(sidecar_bytes)); }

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
    doc += ": {\"size\": " + std::to_string(m.photo.size) + ", \"mtime_ns\": " + std::to_string(m.photo.mtime_ns);
    if (m.photo.head_hash) doc += ", \"head_hash\": \"" + head_hash_text(*m.photo.head_hash) + "\"";
    if (m.sidecar)
      doc += ", \"sidecar\": " + json_text(m.sidecar->name) + ", \"sidecar_hash\": " + json_text(m.sidecar->hash);
    doc += ", \"writer\": " + json_text(m.writer) + "}";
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

constexpr size_t kMarksAskedOneByOne = 64;

// The names of the entries directly in `folder`; absent when it cannot be listed.
std::optional<std::unordered_set<std::string>> entry_names(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::unordered_set<std::string> names;
  while (const dirent* e = ::readdir(dir)) names.emplace(e->d_name);
  ::closedir(dir);
  return names;
}

enum class Settling { Kept, Arrived, Undone };

// What becomes of a folder's marks, one by one. A job known to run on this
// machine settles its own: a move's photo still standing in its source has
// not left yet. Otherwise a mark whose photo stands under its name is settled
// whoever wrote it (the entry is that photo's), any other once its job no
// longer runs. Each job is asked about once, and past a few marks the folder
// is listed once rather than asked name by name for files that are mostly
// not there.
class SettleRule {
 public:
  explicit SettleRule(const std::string& folder) : folder_(folder) {}

  // `writer_text`: the job's name as it stands in the file, a JSON string.
  Settling operator()(const std::string& name, const PhotoIdentity& photo, std::string_view writer_text) {
    auto known = jobs_.find(writer_text);
    if (known == jobs_.end()) known = jobs_.emplace(std::string(writer_text), job_of(writer_text)).first;
    if (known->second == Job::RunningHere) return Settling::Kept;
    if (++asked_ == kMarksAskedOneByOne + 1) listed_ = entry_names(folder_);
    if ((!listed_ || listed_->count(name) > 0 || name.find('/') != std::string::npos) &&
        photo_stands_at(join_path(folder_, name), photo))
      return Settling::Arrived;
    return known->second == Job::Ended ? Settling::Undone : Settling::Kept;
  }

 private:
  const std::string& folder_;
  size_t asked_ = 0;
  std::optional<std::unordered_set<std::string>> listed_;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  enum class Job { RunningHere, MaybeRunning, Ended };
  static Job job_of(std::string_view writer_text) {
    const std::optional<std::string> writer = string_value(writer_text);
    if (!writer || !ahead_writer_running(*writer)) return Job::Ended;
    return writer_fields(*writer)[0] == machine().host ? Job::RunningHere : Job::MaybeRunning;
  }
  std::unordered_map<std::string, Job, TextHash, std::equal_to<>> jobs_;  // by the job's name as written
};

// Whether any of the marks in the member's text would be settled now: most
// opens settle none, and finding that costs no mark built.
bool any_settles(std::string_view member, SettleRule& rule) {
  bool any = false;
  for_each_mark(member, [&](MarkFields&& f) {
    if (!any && rule(f.name, f.photo, f.writer_text) != Settling::Kept) any = true;
  });
  return any;
}

// The document with the settled marks applied; absent when none is settled
// or the file cannot be read.
std::optional<SidecarFile> settled(std::string_view bytes, AheadMarks& marks, SettleRule& rule) {
  std::optional<SidecarFile> doc;
  for (auto it = marks.begin(); it != marks.end();) {
    const Settling s = rule(it->first, it->second.photo, json_text(it->second.writer));
    if (s == Settling::Kept) {
      ++it;
      continue;
    }
    if (!doc && !(doc = parse_sidecar_json(bytes))) return std::nullopt;  // unreadable: left as it is
    if (s == Settling::Undone) {
      if (it->second.before)
        doc->entries.insert_or_assign(it->first, *it->second.before);
      else
        doc->entries.erase(it->first);
    } else if (const std::optional<SidecarPrint>& print = it->second.sidecar) {
      doc->xmp_written.insert_or_assign(print->name, print->hash);
    }
    it = marks.erase(it);
  }
  return doc;
}

FileError save_settled(const std::string& folder, SidecarFile& doc, const AheadMarks& marks) {
  MetaMap records;
  records.reserve(doc.entries.size());
  for (auto& [name, meta] : doc.entries) records.emplace(join_path(folder, name), std::move(meta));
  return save_sidecar_json(folder, records, doc.xmp_pending, doc.xmp_written, ahead_marks_text(marks));
}

// Settles from the file as read before: decided without the lock (a
// folder's marks cost a look at each photo), written under it only when the
// file is still what was read, else decided again under the lock.
// `member` is the file's member as found in it.
FileError settle_from(const std::string& folder, const FileContent& file, std::string_view member, bool& rewritten) {
  rewritten = false;
  SettleRule rule(folder);
  if (!any_settles(member, rule)) return std::nullopt;
  AheadMarks marks = marks_in(member);
  std::optional<SidecarFile> doc = settled(file.bytes, marks, rule);
  if (!doc) return std::nullopt;
  std::lock_guard lock(sidecar_lock());
  const std::optional<FileContent> now = read_whole_file(join_path(folder, kSidecarJsonName));
  if (!now) return std::nullopt;
  if (now->bytes != file.bytes) {
    marks = parse_ahead_marks(now->bytes);
    SettleRule again(folder);
    if (marks.empty() || !(doc = settled(now->bytes, marks, again))) return std::nullopt;
  }
  const FileError e = save_settled(folder, *doc, marks);
  rewritten = !e;
  return e;
}

}  // namespace

bool settle_stale_records(const std::string& folder, const FileContent& file) {
  const std::string_view member = ahead_member_text(file.bytes);
  if (member.empty()) return false;
  bool rewritten = false;
  settle_from(folder, file, member, rewritten);
  return rewritten;
}

FileError settle_stale_records(const std::string& folder) {
  std::optional<FileContent> file;
  {
    std::lock_guard lock(sidecar_lock());
    file = read_whole_file(join_path(folder, kSidecarJsonName));
  }
  const std::string_view member = file ? ahead_member_text(file->bytes) : std::string_view();
  if (member.empty()) return std::nullopt;
  bool rewritten = false;
  return settle_from(folder, *file, member, rewritten);
}

}  // namespace vt
