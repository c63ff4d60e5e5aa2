#pragma once
// The application's progress monitor: the engine reports into it, and it re-emits that progress
// as Qt signals for the dialogs; Cancel makes the engine's next cancel question answer true.
#include <QObject>
#include <QString>
#include <atomic>

#include "engine/base/progressmonitor.h"

namespace Velmora::Kax {

class ProgressMonitor : public QObject, public Tolk::ProgressMonitor {
  Q_OBJECT

 public:
  // The message context picks the generic text: 0 opening, 1 converting, 2 searching,
  // 3 recalculating.
  explicit ProgressMonitor(int messageContext = 0, QObject* parent = nullptr);

  // What engine operations receive.
  Tolk::ProgressMonitor* GetTolkProgressMonitor() { return this; }
  bool IsCancelRequested() const { return cancelled_.load(); }

  bool Begin(std::int32_t min, std::int32_t max, std::int32_t position, std::int32_t messageId) override;
  void SetProgress(std::int32_t position) override;
  void SetMessage(std::int32_t messageId) override;
  void End() override;
  bool IsCancelled() override { return cancelled_.load(); }

 public slots:
  void Cancel();

 signals:
  void Started(int minimum, int maximum, int position, QString message);
  void MessageChanged(QString message);
  void Progress(int position);
  void Finished();

 private:
  QString MessageText() const;

  int messageContext_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace Velmora::Kax
