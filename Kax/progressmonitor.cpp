/*
 * Turns the engine's progress calls into Qt signals, with a text chosen by the monitor's own
 * context; the message ids the engine passes are ignored.
 */
#include "Kax/progressmonitor.h"

namespace Velmora::Kax {

ProgressMonitor::ProgressMonitor(int messageContext, QObject* parent)
    : QObject(parent), messageContext_(messageContext) {}

QString ProgressMonitor::MessageText() const {
  switch (messageContext_) {
    case 1:
      return tr("Converting...");
    case 2:
      return tr("Searching...");
    case 3:
      return tr("Recalculating...");
    default:
      return tr("Opening...");
  }
}

bool ProgressMonitor::Begin(std::int32_t min, std::int32_t max, std::int32_t position, std::int32_t) {
  emit Started(min, max, position, MessageText());
  return true;
}

void ProgressMonitor::SetProgress(std::int32_t position) { emit Progress(position); }

void ProgressMonitor::SetMessage(std::int32_t) { emit MessageChanged(MessageText()); }

void ProgressMonitor::End() { emit Finished(); }

// Only raises a flag, which the engine sees when it next asks IsCancelled. Nothing here lowers it,
// not even Begin, so a cancelled monitor stays cancelled.
void ProgressMonitor::Cancel() { cancelled_.store(true); }

}  // namespace Velmora::Kax
