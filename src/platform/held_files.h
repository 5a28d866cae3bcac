#pragma once
// Files a writer holds while it writes them. A partial copy or a sidecar's
// temporary file is created locked (flock) and stays locked until it has its
// final name or is gone, so a sweep of leftovers, this program's or another
// running copy's, tells a file still being written from one that a stopped
// writer left: it removes a file only when it can take that lock itself.
#include <string>

namespace vt {

// Creates `name` in the folder open as `dir_fd` write-only
// (O_CREAT|O_EXCL|O_NOFOLLOW) and locks it. Returns 0 or the errno; EEXIST when
// any entry of that name exists. On a file system without locks the file is
// created all the same (no sweep removes it there).
int create_held_at(int dir_fd, const char* name, unsigned mode, int& fd);
int create_held(const std::string& path, unsigned mode, int& fd);

// Removes `name` from the folder open as `dir_fd` when it is a regular file (a
// link is not followed) that no writer holds. Returns 0 or the errno:
// EWOULDBLOCK while held, EINVAL for anything but a regular file. Where the
// file system refuses locks (NFS without its lock daemon) nothing tells a held
// file from a leftover: the file counts as held and the result is ENOLCK.
int remove_unheld_at(int dir_fd, const char* name);
int remove_unheld(const std::string& path);

// Removes `name` when it is a regular file, without asking for its lock: for a
// leftover whose writer is known to have ended. Returns 0 or the errno.
int remove_leftover_at(int dir_fd, const char* name);

// Whether the process `pid` of this machine still runs (or may: a process of
// another user answers as running).
bool process_runs(long pid);

// Tests: every lock asked for from here on fails as on a file system without
// locks, until called again with false.
void refuse_locks_for_testing(bool refuse);

}  // namespace vt
