/*
 * Keeps the test's file path from frame_hold_init. frame_hold then waits in 5 ms sleeps until that
 * file is gone, with a ".held" marker present throughout.
 */
#include "frame/frame_hold.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace vt {

namespace {
std::string g_path;
}

void frame_hold_init(const char* path) { g_path = path ? path : ""; }

void frame_hold() {
  if (g_path.empty()) return;
  // Filesystem errors go into ec, and a failed check counts as the file being absent, which ends
  // the hold.
  std::error_code ec;
  if (!std::filesystem::exists(g_path, ec)) return;
  const std::string held = g_path + ".held";
  std::ofstream(held).put('\n');
  while (std::filesystem::exists(g_path, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::filesystem::remove(held, ec);
}

}  // namespace vt
