#pragma once
// Opening one file into an application document. The main document dispatcher runs a factory
// on a worker thread of its own; the factory builds the PDF or text document there, forwards
// the engine's progress as its own signals, then moves itself (and the new document) back to
// the GUI thread and reports the outcome by exactly one of five signals. The batch converter
// calls OpenDocument on its own thread instead.
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/error.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace Velmora::Kax {

class DocumentFactory;
class MainDocumentDispatcher;
class ProgressMonitor;

// What the dispatcher tells the objects that follow one opening. Every operation runs on the
// GUI thread.
class AbstractDocumentFactoryListener {
 public:
  virtual void OnDocumentOpenRequested(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) = 0;
  virtual void OnDocumentOpenCancelled(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) = 0;
  virtual void OnDocumentOpenFailed(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) = 0;
  virtual void OnDocumentSuccessfullyOpened(DocumentFactory* factory, IReadOnlyDoc* document) = 0;
  virtual void OnFinished() = 0;
  virtual void OnMessageChanged(QString message) = 0;
  virtual void OnProgress(int value) = 0;
  virtual void OnStarted(int minimum, int maximum, int value, QString message) = 0;
  virtual void OnUnsupportedDocumentFormat(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) = 0;
  virtual void OnWrongPasswordForDocOpen(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) = 0;

 protected:
  ~AbstractDocumentFactoryListener() = default;
};

class DocumentFactory : public QObject {
  Q_OBJECT

 public:
  // `targetThread` is where the factory returns before it reports; none for synchronous use.
  DocumentFactory(const QString& path, const QString& password, QObject* parent, QThread* targetThread);
  ~DocumentFactory() override;

  // The synchronous form: the document, or none when the suffix is neither "txt" nor "pdf" or
  // the attempt did not succeed (the outcome signals are emitted all the same).
  IReadOnlyDoc* OpenDocument();
  // Sets the progress monitor's cancel flag; called on the GUI thread while the worker builds.
  void Cancel();
  void SetPassword(const QString& password) { password_ = password; }
  QString GetFilePath() const { return path_; }

  bool HasTolkError() const { return tolkErrorMet_; }
  bool HasMoskError() const { return moskErrorMet_; }
  bool HasFennError() const { return fennErrorMet_; }
  // An exception none of the libraries threw, kept as an application error.
  bool HasKaxError() const { return kaxErrorMet_; }
  Tolk::Error GetLastTolkError() const { return lastTolkError_; }
  Mosk::Error GetLastMoskError() const { return lastMoskError_; }
  Fenn::Error GetLastFennError() const { return lastFennError_; }
  Kax::Error GetLastKaxError() const { return lastKaxError_; }

  // Points where tests step into an opening, on the worker thread. `progress` runs at every
  // progress report of the engine (Started and Progress, with the value), `beforeBuild` just
  // before the document is built (it may throw) and `afterBuild` just after. Empty functions
  // do nothing; the hooks apply to every factory until they are replaced.
  struct TestHooks {
    std::function<void(DocumentFactory*, int)> progress;
    std::function<void(DocumentFactory*)> beforeBuild;
    std::function<void(DocumentFactory*, IReadOnlyDoc*)> afterBuild;
  };
  static void SetTestHooks(TestHooks hooks);

 public slots:
  void StartDocumentOpen();

 signals:
  void DocumentOpenCancelled();
  void DocumentOpenFailed();
  void DocumentSuccessfullyOpened(Velmora::Kax::IReadOnlyDoc* document);
  void Finished();
  void MessageChanged(QString message);
  void Progress(int value);
  void Started(int minimum, int maximum, int value, QString message);
  void UnsupportedDocumentFormat();
  void WrongPasswordForDocument();

 private:
  enum class Kind { Pdf, Text, Unsupported };
  Kind KindOfPath() const;
  IReadOnlyDoc* OpenPdfDocument(bool handOverDocument);
  IReadOnlyDoc* OpenTextDocument(bool handOverDocument);
  // Builds the document of `kind` and reports the outcome; the caller has checked the kind.
  IReadOnlyDoc* Open(Kind kind, bool handOverDocument);
  void HandOver();
  void Fail(IReadOnlyDoc*& document);
  void FailUnknown(IReadOnlyDoc*& document, const char* function, int line);

  QString path_;
  QString password_;
  ProgressMonitor* progressMonitor_;
  QThread* targetThread_;
  bool tolkErrorMet_ = false;
  bool moskErrorMet_ = false;
  bool fennErrorMet_ = false;
  bool kaxErrorMet_ = false;
  Tolk::Error lastTolkError_;
  Mosk::Error lastMoskError_;
  Fenn::Error lastFennError_;
  Kax::Error lastKaxError_;
};

}  // namespace Velmora::Kax
