/*
 * Runs zenity, or kdialog when zenity cannot start, and reads its stdout through a pipe.
 * run_picker returns exit status and output; picker_answer turns them into an existing directory
 * or nothing; pick_folder maps that to Chosen, Cancelled or NoPicker.
 */
#include "platform/folder_picker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/spawn.h"

namespace vt {

std::optional<std::string> picker_answer(int exit_status, std::string out) {
  if (exit_status != 0) return std::nullopt;  // 1 = cancelled
  // "/home/u\n" becomes "/home/u"; only one LF is removed.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (out.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return out;
}

namespace {

// Runs one picker program; nothing when it cannot be started.
std::optional<std::pair<int, std::string>> run_picker(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  // The parent's write end is closed right away, so read sees end of file once the child exits.
  const pid_t pid = spawn_program(argv, fds[1]);
  ::close(fds[1]);
  std::string out;
  if (pid > 0) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > (1u << 20)) break;  // no sane path is this long
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  }
  ::close(fds[0]);
  // Output is read before waiting, so a child filling the pipe cannot stall.
  if (pid <= 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives -1, which picker_answer treats as no choice.
  return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::move(out));
}

}  // namespace

FolderPick pick_folder() {
  auto answer = run_picker({"zenity", "--file-selection", "--directory"});
  if (!answer) answer = run_picker({"kdialog", "--getexistingdirectory"});
  if (!answer) return {PickKind::NoPicker, {}};
  std::optional<std::string> dir = picker_answer(answer->first, std::move(answer->second));
  if (!dir) return {PickKind::Cancelled, {}};
  return {PickKind::Chosen, std::move(*dir)};
}

}  // namespace vt
