#pragma once
// Sidecar writes that fail on demand, as on a full or read-only disk: while an
// instance lives, the files `replace_file` writes go through the system's
// operations, except that a chosen step fails for the files (or folders) the
// test blocks. Every temporary file made is noted.
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/photo_paths.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"

namespace vt::test {

enum class WriteStep { Create, Write, Rename };

class BlockedWrites {
 public:
  BlockedWrites() : ops_(std::make_shared<Ops>()) { previous_ = set_replace_file_ops(ops_); }
  ~BlockedWrites() { set_replace_file_ops(previous_); }
  BlockedWrites(const BlockedWrites&) = delete;
  BlockedWrites& operator=(const BlockedWrites&) = delete;

  // Writing `target` (a whole path), or any file of it when it is a folder,
  // fails at `step` with `err` until it is let go.
  void block(const std::string& target, int err = ENOSPC, WriteStep step = WriteStep::Write) {
    std::lock_guard lock(ops_->mu);
    ops_->blocked[target] = Fault{err, step};
  }
  void let_go(const std::string& target) {
    std::lock_guard lock(ops_->mu);
    ops_->blocked.erase(target);
  }
  void let_all_go() {
    std::lock_guard lock(ops_->mu);
    ops_->blocked.clear();
  }
  // The temporary files made so far, whole paths, in order.
  std::vector<std::string> temps() const {
    std::lock_guard lock(ops_->mu);
    return ops_->temps;
  }

 private:
  struct Fault {
    int err = 0;
    WriteStep step = WriteStep::Write;
  };
  struct Ops final : FileOps {
    mutable std::mutex mu;
    std::map<std::string, Fault> blocked;
    std::map<int, std::string> targets;  // open temp → its target
    std::vector<std::string> temps;

    static FileOps& real() { return system_file_ops(); }
    static std::string target_of(const std::string& temp) {
      const std::optional<TempName> t = parse_temp_name(file_name_of(temp));
      return t ? join_path(folder_of(temp).value_or("."), t->target) : temp;
    }
    OsStatus fault(const std::string& target, WriteStep step) const {
      std::lock_guard lock(mu);
      for (const std::string& key : {target, folder_of(target).value_or(".")}) {
        const auto it = blocked.find(key);
        if (it != blocked.end() && it->second.step == step) return os_error(it->second.err);
      }
      return std::nullopt;
    }

    bool exists(const FilePath& f) const override { return real().exists(f); }
    OsStatus make_dirs(const std::string& p) override { return real().make_dirs(p); }
    OsStatus open_folder(const std::string& p, int& fd) override { return real().open_folder(p, fd); }
    OsStatus open_read(const std::string& p, int& fd, uint64_t& size) override { return real().open_read(p, fd, size); }
    OsStatus create_new(const FilePath& f, int& fd) override {
      const std::string target = target_of(f.path);
      if (OsStatus e = fault(target, WriteStep::Create)) return e;
      OsStatus st = real().create_new(f, fd);
      if (!st) {
        std::lock_guard lock(mu);
        targets[fd] = target;
        temps.push_back(f.path);
      }
      return st;
    }
    OsStatus copy_data(int from, int to, uint64_t size, uint64_t& copied) override {
      return real().copy_data(from, to, size, copied);
    }
    OsStatus write_data(int fd, const void* data, size_t size) override {
      std::string target;
      {
        std::lock_guard lock(mu);
        target = targets[fd];
      }
      if (OsStatus e = fault(target, WriteStep::Write)) return e;
      return real().write_data(fd, data, size);
    }
    OsStatus sync_data(int fd) override { return real().sync_data(fd); }
    OsStatus close_file(int fd) override {
      {
        std::lock_guard lock(mu);
        targets.erase(fd);
      }
      return real().close_file(fd);
    }
    OsStatus sync_folder(const Folder& f) override { return real().sync_folder(f); }
    OsStatus rename_new(const FilePath& from, const FilePath& to) override { return real().rename_new(from, to); }
    OsStatus link_new(const FilePath& from, const FilePath& to) override { return real().link_new(from, to); }
    OsStatus rename_over(const FilePath& from, const FilePath& to) override {
      if (OsStatus e = fault(to.path, WriteStep::Rename)) return e;
      return real().rename_over(from, to);
    }
    OsStatus remove_file(const FilePath& f) override { return real().remove_file(f); }
    OsStatus remove_unheld(const FilePath& f) override { return real().remove_unheld(f); }
  };

  std::shared_ptr<Ops> ops_;
  std::shared_ptr<FileOps> previous_;
};

}  // namespace vt::test
