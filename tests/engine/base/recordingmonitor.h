#pragma once
// A progress monitor that records every call as text ("Begin(0,3,0,5)", "P1", "M1", "End"),
// can decline sections and can cancel; shared by the engine's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/progressmonitor.h"

namespace Velmora::Tolk::Testing {

class RecordingMonitor : public ProgressMonitor {
 public:
  bool Begin(std::int32_t min, std::int32_t max, std::int32_t position, std::int32_t id) override {
    trace.push_back("Begin(" + std::to_string(min) + "," + std::to_string(max) + "," +
                    std::to_string(position) + "," + std::to_string(id) + ")");
    return accept;
  }
  void SetProgress(std::int32_t position) override { trace.push_back("P" + std::to_string(position)); }
  void SetMessage(std::int32_t id) override { trace.push_back("M" + std::to_string(id)); }
  void End() override { trace.push_back("End"); }
  bool IsCancelled() override { return cancelled; }

  std::vector<std::string> trace;
  bool accept = true;
  bool cancelled = false;
};

}  // namespace Velmora::Tolk::Testing
