// The application's progress monitor: which signals each sequence of engine calls gives,
// nested sections included, the message texts, and a cancel seen by a worker thread.
#include "Kax/Conversion/progressmonitor.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

#include "tests/Kax/documentkit.h"

namespace Velmora::Kax::Testing::progressmonitor_test {

namespace {

// Every signal of a monitor as one line of text.
class KaxMonitorLog {
 public:
  // The lambdas capture this log and are connected without a context object, so destroying the log
  // does not disconnect them: the monitor must not signal after that. Lines stand in the order in
  // which the signals were emitted.
  explicit KaxMonitorLog(ProgressMonitor* monitor) {
    QObject::connect(monitor, &ProgressMonitor::Started, [this](int a, int b, int c, QString m) {
      lines << QString("Started %1 %2 %3 %4").arg(a).arg(b).arg(c).arg(m);
    });
    QObject::connect(monitor, &ProgressMonitor::StartedExtended,
                     [this](int a, int b, int c, QString m, int kind, int id) {
                       lines << QString("StartedExtended %1 %2 %3 %4 %5 %6").arg(a).arg(b).arg(c).arg(m).arg(kind).arg(id);
                     });
    QObject::connect(monitor, &ProgressMonitor::Progress, [this](int p) { lines << QString("Progress %1").arg(p); });
    QObject::connect(monitor, &ProgressMonitor::MessageChanged,
                     [this](QString m) { lines << QString("MessageChanged %1").arg(m); });
    QObject::connect(monitor, &ProgressMonitor::Finished, [this] { lines << QString("Finished"); });
  }
  QStringList lines;
};

}  // namespace

// Each case gets a fresh monitor and log, and the whole list is compared, so an extra or misplaced
// signal fails as well as a missing one.
TEST(KaxProgressMonitorTest, CallSequencesAndTheirSignals) {
  struct Case {
    const char* name;
    int kind;
    std::function<void(ProgressMonitor&)> calls;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"outer section", 1,
       [](ProgressMonitor& m) {
         // The arguments come back in StartedExtended as minimum, maximum, value and, last, the
         // message id. Id 0 selects the general text of the monitor's kind, here "Converting..."
         // for kind 1.
         m.Begin(0, 100, 0, 0);
         m.SetProgress(40);
         m.End();
       },
       {"StartedExtended 0 100 0 Converting... 1 0", "Started 0 100 0 Converting...", "Progress 40", "Finished"}},
      {"nested section", 1,
       [](ProgressMonitor& m) {
         m.Begin(0, 100, 0, 0);
         // An inner section reports just its message. Its progress of 5 and its End give no
         // signal; once it is closed, the outer section's 60 is reported again.
         m.Begin(0, 10, 0, 1);
         m.SetProgress(5);
         m.End();
         m.SetProgress(60);
         m.End();
       },
       {"StartedExtended 0 100 0 Converting... 1 0", "Started 0 100 0 Converting...",
        "MessageChanged Performing OCR...", "Progress 60", "Finished"}},
      {"message at any depth", 0,
       [](ProgressMonitor& m) {
         // A message is signalled even before a section is open.
         m.SetMessage(6);
         m.Begin(1, 3, 1, 5);
         // Id 9 has an empty text, yet the change is still signalled, which leaves the bare
         // "MessageChanged " line.
         m.Begin(0, 1, 0, 9);
         m.SetMessage(7);
         m.End();
         m.End();
       },
       {"MessageChanged Saving...", "StartedExtended 1 3 1 Opening... 0 5", "Started 1 3 1 Opening...",
        "MessageChanged ", "MessageChanged Calculating table structures...", "Finished"}},
      {"sections one after another", 2,
       [](ProgressMonitor& m) {
         for (int i = 0; i < 2; ++i) {
           m.Begin(0, 1, 0, 0);
           m.End();
         }
       },
       {"StartedExtended 0 1 0 Searching... 2 0", "Started 0 1 0 Searching...", "Finished",
        "StartedExtended 0 1 0 Searching... 2 0", "Started 0 1 0 Searching...", "Finished"}},
      {"reset closes open sections", 1,
       [](ProgressMonitor& m) {
         m.Begin(0, 9, 0, 0);
         m.Begin(0, 9, 0, 8);
         // Reset drops both open sections without a Finished. The following Begin therefore counts
         // as an outer one and gives the two start signals again, rather than a MessageChanged.
         m.Reset();
         m.Begin(0, 2, 1, 4);
         m.SetProgress(2);
       },
       {"StartedExtended 0 9 0 Converting... 1 0", "Started 0 9 0 Converting...",
        "MessageChanged Performing document analysis...", "StartedExtended 0 2 1 Parsing page content... 1 4",
        "Started 0 2 1 Parsing page content...", "Progress 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressMonitor monitor(c.kind);
    KaxMonitorLog log(&monitor);
    c.calls(monitor);
    EXPECT_EQ(log.lines, c.expected);
  }
}

TEST(KaxProgressMonitorTest, MessageTexts) {
  const QString generic[] = {"Opening...", "Converting...", "Searching...", "Recalculating...", ""};
  const QString byId[] = {"",
                          "Performing OCR...",
                          "Document pre-conversion...",
                          "Generating background image...",
                          "Parsing page content...",
                          "Opening...",
                          "Saving...",
                          "Calculating table structures...",
                          "Performing document analysis...",
                          ""};
  // Covers all 50 pairs. The kind matters just for id 0; for the other ids the text must be the
  // same whatever the kind. Kind 4 and id 9 give an empty text.
  for (int id = 0; id <= 9; ++id)
    for (int kind = 0; kind <= 4; ++kind)
      EXPECT_EQ(GetProgressMessageText(id, kind), id == 0 ? generic[kind] : byId[id]) << id << " " << kind;
}

TEST(KaxProgressMonitorTest, CancelReachesAWorkerAndResetClearsIt) {
  ProgressMonitor monitor(1);
  KaxLogWatch log;
  std::atomic<bool> polling{false};
  std::thread worker([&] {
    // Set before the loop, so the main thread cancels after the worker has started running.
    polling = true;
    while (!monitor.GetTolkProgressMonitor()->IsCancelled()) std::this_thread::yield();
  });
  while (!polling) std::this_thread::yield();
  // Invoked by name, so Cancel has to stay known to Qt's meta-object system. The monitor lives in
  // the calling thread, so the call has run by the time this returns.
  QMetaObject::invokeMethod(&monitor, "Cancel");
  // Returns once the worker has seen the cancel through the inner monitor; if the cancel did not
  // get there, the test would hang here.
  worker.join();
  EXPECT_TRUE(monitor.IsCancelled());
  if (log.Found()) {
    EXPECT_NE(log.NewText().find("Kax::ProgressMonitor::Cancel:"), std::string::npos);
  }
  // Reset has to clear the cancel as well as the depth, or the next job on this monitor would
  // start out cancelled.
  monitor.Reset();
  EXPECT_FALSE(monitor.IsCancelled());
  EXPECT_EQ(monitor.GetDepth(), 0);
}

}  // namespace Velmora::Kax::Testing::progressmonitor_test
