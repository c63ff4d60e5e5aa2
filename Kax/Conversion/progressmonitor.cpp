/*
 * Turns a job's progress calls into signals with translated text. A depth count shared by the
 * calls tells the outermost section from nested ones, so Begin and End must be paired. Cancelling
 * only sets a flag here and interrupts nothing by itself.
 */
#include "Kax/Conversion/progressmonitor.h"

#include <QCoreApplication>

#include "Kax/messageslogger.h"

namespace Velmora::Kax {

// Only id 0 looks at the operation kind: with kind 2 it gives "Searching...", while id 6 gives
// "Saving..." for every kind. An unknown id, or id 0 with an unknown kind, gives an empty string.
QString GetProgressMessageText(int messageId, int operationKind) {
  switch (messageId) {
    case 0:
      switch (operationKind) {
        case 0:
          return QCoreApplication::translate("QObject", "Opening...");
        case 1:
          return QCoreApplication::translate("QObject", "Converting...");
        case 2:
          return QCoreApplication::translate("QObject", "Searching...");
        case 3:
          return QCoreApplication::translate("QObject", "Recalculating...");
        default:
          return QString();
      }
    case 1:
      return QCoreApplication::translate("QObject", "Performing OCR...");
    case 2:
      return QCoreApplication::translate("QObject", "Document pre-conversion...");
    case 3:
      return QCoreApplication::translate("QObject", "Generating background image...");
    case 4:
      return QCoreApplication::translate("QObject", "Parsing page content...");
    case 5:
      return QCoreApplication::translate("QObject", "Opening...");
    case 6:
      return QCoreApplication::translate("QObject", "Saving...");
    case 7:
      return QCoreApplication::translate("QObject", "Calculating table structures...");
    case 8:
      return QCoreApplication::translate("QObject", "Performing document analysis...");
    default:
      return QString();
  }
}

ProgressMonitor::ProgressMonitor(int operationKind, QObject* parent)
    : QObject(parent), operationKind_(operationKind) {}

// Zeroing the depth makes the next Begin an outermost one, even if an earlier section was never
// ended.
void ProgressMonitor::Reset() {
  cancelled_.store(false);
  depth_.store(0);
}

bool ProgressMonitor::Begin(std::int32_t min, std::int32_t max, std::int32_t position, std::int32_t messageId) {
  // The local copy keeps this call's own depth for the test below, whatever other calls do to the
  // counter meanwhile.
  const int depth = ++depth_;
  messageId_.store(messageId);
  const QString text = GetProgressMessageText(messageId, operationKind_);
  if (depth == 1) {
    emit StartedExtended(min, max, position, text, operationKind_, messageId);
    emit Started(min, max, position, text);
  } else {
    // A nested section's range is not the outer one's: only its text is shown.
    emit MessageChanged(text);
  }
  return true;
}

void ProgressMonitor::SetProgress(std::int32_t position) {
  // Inside a nested section the depth is 2 or more, and its positions are dropped because they
  // belong to another range.
  if (depth_.load() == 1) emit Progress(position);
}

void ProgressMonitor::SetMessage(std::int32_t messageId) {
  messageId_.store(messageId);
  emit MessageChanged(GetProgressMessageText(messageId, operationKind_));
}

void ProgressMonitor::End() {
  // After two Begins the first End goes from 2 to 1 silently, and the second reaches 0 and reports
  // the finish.
  if (--depth_ == 0) emit Finished();
}

void ProgressMonitor::Cancel() {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::ProgressMonitor::Cancel"));
  // The flag stays set until Reset; Begin neither clears it nor looks at it.
  cancelled_.store(true);
}

}  // namespace Velmora::Kax
