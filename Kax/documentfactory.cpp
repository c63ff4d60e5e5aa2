/*
 * Picks a document class by the path's suffix, builds the document inside one try block and turns
 * the result, be it a document, a cancel, a wrong password or another exception, into a signal.
 * StartDocumentOpen and OpenDocument both lead to Open and differ in whether the new document
 * moves to the GUI thread. HandOver comes before the outcome signal, so that a receiver finds the
 * factory already in its target thread. Failures leave their details in a flag and a last-error
 * field before Fail emits. The test hooks are shared by all factories behind a mutex.
 */
#include "Kax/documentfactory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <memory>
#include <mutex>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/textdocument.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

std::mutex& FactoryHooksMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const DocumentFactory::TestHooks>& FactoryHooksSlot() {
  static std::shared_ptr<const DocumentFactory::TestHooks> hooks;
  return hooks;
}

// The returned pointer shares ownership, so an opening can go on using its hooks outside the lock
// while SetTestHooks puts a new set in the slot.
std::shared_ptr<const DocumentFactory::TestHooks> FactoryHooks() {
  std::lock_guard<std::mutex> hold(FactoryHooksMutex());
  return FactoryHooksSlot();
}

// A document made but not handed out goes through the GUI thread's event loop, where its
// render thread is stopped like any other's.
void DiscardDocument(IReadOnlyDoc*& document) {
  // Null is normal here: a constructor that threw left nothing to discard. Clearing the caller's
  // pointer below makes Open return null after a discard.
  if (!document) return;
  document->moveToThread(QCoreApplication::instance()->thread());
  document->deleteLater();
  document = nullptr;
}

constexpr std::int32_t kWrongPasswordCode = 28;  // the PDF library's ERR_PDF_WRONG_PASSWORD
constexpr std::int32_t kAbortedCode = 21;        // the engine's ERR_ABORTED

}  // namespace

void DocumentFactory::SetTestHooks(TestHooks hooks) {
  std::lock_guard<std::mutex> hold(FactoryHooksMutex());
  FactoryHooksSlot() = std::make_shared<const TestHooks>(std::move(hooks));
}

DocumentFactory::DocumentFactory(const QString& path, const QString& password, QObject* parent,
                                 QThread* targetThread)
    : QObject(parent),
      path_(path),
      password_(password),
      progressMonitor_(new ProgressMonitor(0, this)),
      targetThread_(targetThread) {
  connect(progressMonitor_, &ProgressMonitor::Started, this, &DocumentFactory::Started);
  connect(progressMonitor_, &ProgressMonitor::MessageChanged, this, &DocumentFactory::MessageChanged);
  connect(progressMonitor_, &ProgressMonitor::Progress, this, &DocumentFactory::Progress);
  connect(progressMonitor_, &ProgressMonitor::Finished, this, &DocumentFactory::Finished);
  // The reports come on the worker; the hook runs there before they are forwarded.
  const auto runProgressHook = [this](int value) {
    if (const auto hooks = FactoryHooks(); hooks && hooks->progress) hooks->progress(this, value);
  };
  // A direct connection runs the hook in the emitting thread, inside the engine's report, so a
  // hook that blocks also holds up the build.
  connect(
      progressMonitor_, &ProgressMonitor::Started, progressMonitor_,
      [runProgressHook](int, int, int value, const QString&) { runProgressHook(value); },
      Qt::DirectConnection);
  connect(progressMonitor_, &ProgressMonitor::Progress, progressMonitor_, runProgressHook,
          Qt::DirectConnection);
}

DocumentFactory::~DocumentFactory() {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::DocumentFactory::~DocumentFactory"));
  // The monitor is the factory's child and goes with it.
}

void DocumentFactory::Cancel() { progressMonitor_->Cancel(); }

DocumentFactory::Kind DocumentFactory::KindOfPath() const {
  // The text after the last dot of the whole path counts: "scan.PDF" is a PDF, while "v1.2/readme"
  // yields "2/readme" and is unsupported.
  const int dot = path_.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return Kind::Unsupported;
  const QString suffix = path_.mid(dot + 1);
  if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) return Kind::Text;
  if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) return Kind::Pdf;
  return Kind::Unsupported;
}

void DocumentFactory::StartDocumentOpen() {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::DocumentFactory::StartDocumentOpen"))
      << "Start opening \"" << QFileInfo(path_).fileName() << "\" document";
  // A factory can be started again, for instance with another password, so flags of the previous
  // attempt must go. The last-error fields keep their old values and mean something only while
  // their flag is set.
  tolkErrorMet_ = moskErrorMet_ = fennErrorMet_ = kaxErrorMet_ = false;
  switch (KindOfPath()) {
    case Kind::Text:
      OpenTextDocument(true);
      break;
    case Kind::Pdf:
      OpenPdfDocument(true);
      break;
    case Kind::Unsupported:
      HandOver();
      emit UnsupportedDocumentFormat();
      break;
  }
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::DocumentFactory::StartDocumentOpen")) << "end";
}

IReadOnlyDoc* DocumentFactory::OpenDocument() {
  switch (KindOfPath()) {
    case Kind::Text:
      return OpenTextDocument(false);
    case Kind::Pdf:
      return OpenPdfDocument(false);
    case Kind::Unsupported:
      break;
  }
  return nullptr;
}

IReadOnlyDoc* DocumentFactory::OpenPdfDocument(bool handOverDocument) {
  return Open(Kind::Pdf, handOverDocument);
}

IReadOnlyDoc* DocumentFactory::OpenTextDocument(bool handOverDocument) {
  return Open(Kind::Text, handOverDocument);
}

IReadOnlyDoc* DocumentFactory::Open(Kind kind, bool handOverDocument) {
  const char* const function = kind == Kind::Pdf ? "Velmora::Kax::DocumentFactory::OpenPdfDocument"
                                                 : "Velmora::Kax::DocumentFactory::OpenTextDocument";
  LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "start";
  IReadOnlyDoc* document = nullptr;
  // The handlers cannot see where an exception was thrown, so this variable marks the stage
  // reached: here the steps before the build, and from its second assignment the build and what
  // follows.
  int line = __LINE__;
  try {
    const auto hooks = FactoryHooks();
    if (hooks && hooks->beforeBuild) hooks->beforeBuild(this);
    line = __LINE__;
    if (kind == Kind::Pdf)
      document = new PdfDocument(path_, password_, progressMonitor_);
    else
      document = new TextDocument(path_, progressMonitor_);
    if (hooks && hooks->afterBuild) hooks->afterBuild(this, document);
    // The text library gives the engine no chance to see a cancel that comes at the very end.
    if (kind == Kind::Text && progressMonitor_->IsCancelRequested()) {
      DiscardDocument(document);
      HandOver();
      emit DocumentOpenCancelled();
    } else {
      // An object can be pushed to another thread only from the one it lives in, so the move
      // happens here, before the signal hands the document to a receiver on the GUI thread.
      if (handOverDocument && QThread::currentThread() != QCoreApplication::instance()->thread())
        document->moveToThread(QCoreApplication::instance()->thread());
      HandOver();
      emit DocumentSuccessfullyOpened(document);
    }
  } catch (const Mosk::Error& e) {
    // A wrong password is an answer to ask the user about, not a failure: no error flag is set,
    // and SetPassword followed by StartDocumentOpen can try again.
    if (kind == Kind::Pdf && e.GetCode() == kWrongPasswordCode) {
      HandOver();
      emit WrongPasswordForDocument();
    } else if (kind == Kind::Pdf) {
      LogLine(BeginLogLine(__FILE__, __LINE__, function)) << e;
      moskErrorMet_ = true;
      lastMoskError_ = e;
      Fail(document);
    } else {
      // A PDF library error while opening a text file fits no expected case and is recorded as
      // unknown; the next handler does the same for a text library error during a PDF opening.
      FailUnknown(document, function, line);
    }
  } catch (const Fenn::Error& e) {
    if (kind == Kind::Text) {
      LogLine(BeginLogLine(__FILE__, __LINE__, function)) << e;
      fennErrorMet_ = true;
      lastFennError_ = e;
      Fail(document);
    } else {
      FailUnknown(document, function, line);
    }
  } catch (const Tolk::Error& e) {
    // A cancel noticed by the engine arrives as an exception with this code and is reported as a
    // cancel, without an error flag.
    if (e.GetCode() == kAbortedCode) {
      // A document that was already made goes too.
      DiscardDocument(document);
      HandOver();
      emit DocumentOpenCancelled();
    } else {
      LogLine(BeginLogLine(__FILE__, __LINE__, function)) << e;
      tolkErrorMet_ = true;
      lastTolkError_ = e;
      Fail(document);
    }
  } catch (...) {
    FailUnknown(document, function, line);
  }
  LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "end";
  return document;
}

// Callers set the error flag and the last error first, because a receiver may read them as soon as
// the signal is out.
void DocumentFactory::Fail(IReadOnlyDoc*& document) {
  // A document made before the failure is not handed to anybody.
  DiscardDocument(document);
  HandOver();
  emit DocumentOpenFailed();
}

// Takes the function and line from Open, so the stored error points to the stage that failed
// rather than to this helper.
void DocumentFactory::FailUnknown(IReadOnlyDoc*& document, const char* function, int line) {
  LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "Some unknown exception is caught";
  kaxErrorMet_ = true;
  lastKaxError_ = Kax::Error(ERR_UNKNOWN, function, line);
  Fail(document);
}

void DocumentFactory::HandOver() {
  // Must run on the thread the factory lives in. Qt refuses to move an object that has a parent,
  // so a factory that is to change threads needs none; its progress monitor, being a child, moves
  // along.
  if (targetThread_ && thread() != targetThread_) moveToThread(targetThread_);
}

}  // namespace Velmora::Kax
