#pragma once
// Keeps the last application error reported to it and announces every report.
#include <QObject>

#include "Kax/error.h"

namespace Velmora::Kax {

class ErrorHandler : public QObject {
  Q_OBJECT

 public:
  explicit ErrorHandler(QObject* parent = nullptr);

  // Keeps a copy of `error`, then emits ErrorThrown with it. Called on the handler's thread.
  void ReportError(const Kax::Error& error);
  // Forgets the last error, without a signal.
  void ClearError() { lastError_.Clear(); }
  const Kax::Error& GetLastError() const { return lastError_; }

 signals:
  void ErrorThrown(const Kax::Error& error);

 private:
  Kax::Error lastError_;
};

}  // namespace Velmora::Kax
