#pragma once
// Coarse file times for tests, which cannot mount an exFAT or FAT file system:
// while an instance lives, every path counts as on one that keeps coarse
// times. The files' own times are set to whole seconds as such a disk keeps them.
#include <string>

#include "sidecars/records_ahead.h"

namespace vt::test {

class CoarseTimes {
 public:
  CoarseTimes() : previous_(set_coarse_times_rule([](const std::string&) { return true; })) {}
  ~CoarseTimes() { set_coarse_times_rule(previous_); }
  CoarseTimes(const CoarseTimes&) = delete;
  CoarseTimes& operator=(const CoarseTimes&) = delete;

 private:
  CoarseTimesRule previous_;
};

}  // namespace vt::test
