#pragma once
// The per-document dispatcher of conversion requests and its worker thread; the document makes
// both at its construction and keeps them for its life.
//
// DocumentConverter turns a request into the one conversion operation of the document that
// matches its target code, on the calling thread. AsyncDocumentConverter runs one request at a
// time through it on a thread of its own, relays its progress monitor's signals and ends each
// run with exactly one of ConversionCancelled, ConversionError or ConversionFinished, carrying
// the request. The worker never deletes a request: the receiver of the result signal does.
// Every signal reaches receivers on the GUI thread queued.
#include <QObject>
#include <QString>
#include <QThread>

#include "Kax/Conversion/conversionoptions.h"

namespace Velmora::Kax {

class BasicConversionDocument;
class ProgressMonitor;

class DocumentConverter : public QObject {
  Q_OBJECT

 public:
  // The parent is the document whose operations the requests reach.
  explicit DocumentConverter(QObject* parent = nullptr);

  // Runs the request synchronously. The outcome is in the request's error record and in the
  // monitor's cancel flag. The conversion selection goes to the engine first (except for the
  // custom spreadsheet codes, whose table structure is already there); when that fails, its
  // error stays in the record and no conversion runs.
  //
  // A target written as one file is written under a fresh hidden name in the same folder and
  // renamed to the requested name only once the conversion succeeded: until then, and after a
  // cancel, a failure or a crash, no partial file stands under that name, and an earlier file
  // of that name stays as it was. The targets written as several files (per-page pictures and
  // drawings, HTML with its folder) are written into a fresh hidden folder beside the target
  // and moved into the target's folder once the conversion succeeded; the folder goes in any
  // case.
  void Convert(ConversionOptions* options, ProgressMonitor* monitor);

  BasicConversionDocument* GetDocument() const { return document_; }

  // Whether the target code's output is one file, which the conversion writes under a fresh
  // name first.
  static bool WritesOneFile(ConversionOptions::TargetFormat code);
  // Whether the target code's output is a set of files in the target's folder, which the
  // conversion writes into a fresh folder first.
  static bool WritesSeveralFiles(ConversionOptions::TargetFormat code);
  // The fresh hidden name beside `path` that a conversion to `path` writes first: the same
  // folder and the same extension.
  static QString PartialPath(const QString& path);

 private:
  void ConvertTo(ConversionOptions* options, QString& path, ProgressMonitor* monitor);
  void ConvertIntoFolder(ConversionOptions* options, ProgressMonitor* monitor);

  BasicConversionDocument* document_;
};

class AsyncDocumentConverter : public QThread {
  Q_OBJECT

 public:
  // The parent is the document's dispatcher.
  explicit AsyncDocumentConverter(DocumentConverter* dispatcher);
  // A run still in progress is cancelled and waited for.
  ~AsyncDocumentConverter() override;

  // Runs the request on the worker thread, with the monitor's cancel flag and depth cleared.
  // The caller keeps the request untouched until the result signal. A run that has not ended
  // yet is waited for first; a null request starts nothing.
  void Start(ConversionOptions* options);

  BasicConversionDocument* GetDocument() const;
  ProgressMonitor* GetProgressMonitor() const { return monitor_; }
  ConversionOptions* GetRequest() const { return request_; }

 public slots:
  void Cancel();

 signals:
  void ConversionStarted(int minimum, int maximum, int value, QString message);
  void Finished();
  void ConversionCancelled(Velmora::Kax::ConversionOptions* options);
  void ConversionFinished(Velmora::Kax::ConversionOptions* options);
  void ConversionError(Velmora::Kax::ConversionOptions* options);
  void MessageChanged(QString message);
  void Progress(int value);

 protected:
  void run() override;

 private:
  DocumentConverter* dispatcher_;
  ConversionOptions* request_ = nullptr;
  ProgressMonitor* monitor_;
};

}  // namespace Velmora::Kax
