#pragma once
// The application's progress monitor: the engine reports into it, and it re-emits that progress
// as Qt signals for the dialogs; Cancel makes the engine's next cancel question answer true.
// Sections nest: only the outermost one shows its range and its progress.
#include <QObject>
#include <QString>
#include <atomic>

#include "engine/base/progressmonitor.h"

namespace Velmora::Kax {

class ProgressMonitor : public QObject, public Tolk::ProgressMonitor {
  Q_OBJECT

 public:
  // The operation kind picks the text of message id 0: 0 opening, 1 converting, 2 searching,
  // 3 recalculating.
  explicit ProgressMonitor(int operationKind = 0, QObject* parent = nullptr);

  // What engine operations receive.
  Tolk::ProgressMonitor* GetTolkProgressMonitor() { return this; }
  bool IsCancelRequested() const { return cancelled_.load(); }
  int GetDepth() const { return depth_.load(); }
  int GetOperationKind() const { return operationKind_; }

  // Clears the cancel flag and the open sections; the owner calls it before each operation.
  void Reset();

  bool Begin(std::int32_t min, std::int32_t max, std::int32_t position, std::int32_t messageId) override;
  void SetProgress(std::int32_t position) override;
  void SetMessage(std::int32_t messageId) override;
  void End() override;
  bool IsCancelled() override { return cancelled_.load(); }

 public slots:
  void Cancel();

 signals:
  void Started(int minimum, int maximum, int position, QString message);
  void StartedExtended(int minimum, int maximum, int position, QString message, int operationKind, int messageId);
  void Progress(int position);
  void MessageChanged(QString message);
  void Finished();

 private:
  int operationKind_;
  std::atomic<bool> cancelled_{false};
  std::atomic<int> depth_{0};
  std::atomic<int> messageId_{0};
};

// The progress text of an engine message id under an operation kind; empty when none applies.
QString GetProgressMessageText(int messageId, int operationKind);

}  // namespace Velmora::Kax
