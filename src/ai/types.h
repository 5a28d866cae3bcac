#pragma once
// Types of the local AI assistant that the application state holds.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/channel.h"

namespace vt {

enum class AiServerStatus : uint8_t { Checking = 0, Online = 1, Offline = 2 };

struct ModelEntry {
  std::string name;
  uint64_t size = 0;
};

struct PullProgress {
  std::string text;
};

struct AiLogEntry {
  double duration_s = 0;
  std::string time_of_day;
  std::string photo_name;
  std::string prompt;
  std::string answer;
  bool failed = false;
  bool running = false;
};

struct AiWorker {
  std::shared_ptr<std::atomic<size_t>> pending = std::make_shared<std::atomic<size_t>>(0);
};

}  // namespace vt
