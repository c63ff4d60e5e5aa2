/*
 * Checks which calls a progress wrapper passes on to its monitor, by comparing the recorded trace.
 * A wrapper opens its section when constructed and closes it when destroyed, so a trace that
 * should hold the closing call is read after the wrapper's scope has ended.
 */
#include "engine/base/progressmonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/error.h"
#include "tests/engine/base/recordingmonitor.h"

namespace base_progressmonitor_test {
using namespace Velmora::Tolk;

namespace {

using TraceMonitor = Velmora::Tolk::Testing::RecordingMonitor;
using Trace = std::vector<std::string>;

}  // namespace

// Positions that are off the step or go back are dropped, not rounded: with step 10, 25 sends
// nothing and 30 sends P30. Positions past the end are cut to it, so 12 of 10 gives P10. A start
// of 7 in 5..25 with step 5 begins at 5. The range 0..19 with step 10 stays silent, and a declined
// section gets no End.
TEST(TolkProgress, TraceTable) {
  struct Case {
    std::int32_t min, max, start, step;
    std::vector<std::int32_t> positions;
    bool accept;
    Trace expected;
  } cases[] = {
      {0, 1, 0, 1, {0, 1, 2}, true, {}},  // too short to report
      {0, 10, 0, 1, {0, 3, 2, 12}, true, {"Begin(0,10,0,5)", "P3", "P10", "End"}},
      {0, 100, 0, 10, {25, 30, 100}, true, {"Begin(0,100,0,5)", "P30", "P100", "End"}},
      {0, 10, 11, 1, {5}, true, {}},  // starts past the end
      {0, 10, 0, 1, {5}, false, {"Begin(0,10,0,5)"}},
      {5, 25, 7, 5, {7, 10, 11, 20, 24, 30}, true, {"Begin(5,25,5,5)", "P10", "P20", "P25", "End"}},
      {0, 19, 0, 10, {10}, true, {}},
  };
  for (const Case& c : cases) {
    TraceMonitor monitor;
    monitor.accept = c.accept;
    {
      ProgressMonitorWrapper wrapper(&monitor, c.min, c.max, c.start, 5, c.step);
      for (std::int32_t p : c.positions) wrapper.SetProgress(p);
    }
    EXPECT_EQ(monitor.trace, c.expected) << c.min << ".." << c.max << " step " << c.step;
  }

  TraceMonitor monitor;
  {
    ProgressMonitorWrapper wrapper(&monitor, 0, 10, 0, 0, 1);
    wrapper.SetMessage();
  }
  EXPECT_EQ(monitor.trace, (Trace{"Begin(0,10,0,0)", "M1", "End"}));
  // A null monitor is allowed and turns both calls into no-ops.
  ProgressMonitorWrapper off(nullptr, 0, 10, 0, 0, 1);
  off.SetProgress(5);
  off.SetMessage();
}

TEST(TolkProgress, CancelAbortsAndStillEnds) {
  TraceMonitor monitor;
  try {
    ProgressMonitorWrapper outer(&monitor, 0, 10, 0, 0, 1);
    // The error unwinds both wrappers, inner first, and each sends its own End.
    ProgressMonitorWrapper inner(&monitor, 0, 100, 0, 4, 10);
    monitor.cancelled = true;
    inner.SetProgress(0);  // even a position that would send nothing
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_ABORTED);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Tolk::ProgressMonitorWrapper::SetProgress");
  }
  EXPECT_EQ(monitor.trace, (Trace{"Begin(0,10,0,0)", "Begin(0,100,0,4)", "End", "End"}));

  // The monitor is still cancelled, yet construction succeeds; the next call throws.
  ProgressMonitorWrapper again(&monitor, 0, 10, 0, 0, 1);
  EXPECT_THROW(again.SetMessage(), Error);

  // A wrapper that is off never learns of the cancel.
  ProgressMonitorWrapper quiet(&monitor, 0, 1, 0, 0, 1);
  EXPECT_NO_THROW(quiet.SetProgress(1));
}

TEST(TolkProgress, StepBelowOneIsRefused) {
  TraceMonitor monitor;
  for (std::int32_t step : {0, -1}) {
    try {
      ProgressMonitorWrapper wrapper(&monitor, 0, 10, 0, 0, step);
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
    }
  }
  // The step is refused before Begin is sent.
  EXPECT_TRUE(monitor.trace.empty());
  // The widest range does not overflow.
  ProgressMonitorWrapper wide(&monitor, -2147483647 - 1, 2147483647, 0, 0, 1);
  wide.SetProgress(2147483647);
}
}  // namespace base_progressmonitor_test
