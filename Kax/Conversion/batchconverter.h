#pragma once
// The worker of a batch conversion: one thread that opens each file of the batch, converts it
// with its own request and releases it, file after file, until the list ends or the user
// cancels. Every file that produced no output is recorded with the reason.
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

#include "Kax/error.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace Velmora::Kax {

class ProgressMonitor;
struct ConversionOptions;

class BatchConverter : public QThread {
  Q_OBJECT

 public:
  // A file of the batch and its conversion request; the converter owns the requests it is given.
  using Item = QPair<QString, ConversionOptions*>;
  // A file that produced no output, and why.
  struct Failure {
    QString path;
    Kax::Error error;
  };

  explicit BatchConverter(QObject* parent = nullptr);
  // A running batch is cancelled and waited for; requests not reached are deleted.
  ~BatchConverter() override;

  // Takes the requests over and starts the thread. Each file's document gets a copy of
  // `engineOptions` with OCR mode 3: a batch never reads pages through OCR. The copy is taken
  // here, on the caller's thread. A batch still running is waited for first.
  void Start(const QList<Item>& items, const Tolk::Options& engineOptions);

  // Read after the thread has finished; kept until the next Start.
  QList<Tolk::Error> GetTolkErrors() const { return tolkErrors_; }
  QList<Mosk::Error> GetMoskErrors() const { return moskErrors_; }
  QList<Fenn::Error> GetFennErrors() const { return fennErrors_; }
  QList<Failure> GetFailures() const { return failures_; }
  ProgressMonitor* GetProgressMonitor() const { return monitor_; }

 public slots:
  void Cancel();

 signals:
  void DocumentConversionStarted(int minimum, int maximum, int value, QString message, int operationKind,
                                 int messageId);
  void DocumentProgress(int value);
  void MessageChanged(QString message);
  void DocumentConversionFinished();

 protected:
  void run() override;

 private:
  bool IsCancelled();
  // Opens, converts and releases one file; false when the batch stops there.
  bool ConvertItem(const Item& item);
  void DeleteRequests();

  QList<Item> items_;
  ProgressMonitor* monitor_;
  QList<Tolk::Error> tolkErrors_;
  QList<Mosk::Error> moskErrors_;
  QList<Fenn::Error> fennErrors_;
  QList<Failure> failures_;
  Tolk::Options engineOptions_;
  QMutex mutex_;
};

}  // namespace Velmora::Kax
