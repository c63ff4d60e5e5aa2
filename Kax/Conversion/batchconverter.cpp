/*
 * Converts a list of files one after another on a worker thread. Start() takes the files with
 * their requests and launches run(), which hands each to ConvertItem(); that opens the file,
 * converts it and records what went wrong in failures_, so one bad file does not stop the others.
 * The requests belong to this object from Start() on and are deleted here. Cancel() may come from
 * another thread: mutex_ keeps it apart from the monitor's reset between files.
 */
#include "Kax/Conversion/batchconverter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/documentconverter.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/documentfactory.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kBatchRunName = "Velmora::Kax::BatchConverter::run";
// The document permission bit that allows copying and extracting the content.
constexpr int kBatchCopyPermissionBit = 5;

// What the factory stored about a file it could not open.
Kax::Error BatchOpeningError(const DocumentFactory& factory, bool wrongPassword) {
  // The first match wins: a missing password comes before whatever the factory stored, and wrong
  // format is the answer only when nothing was stored.
  if (wrongPassword) return Kax::Error(ERR_PDF_WRONG_PASSWORD, kBatchRunName, __LINE__, 0, "needs a password");
  if (factory.HasMoskError()) return Kax::Error(factory.GetLastMoskError());
  if (factory.HasFennError()) return Kax::Error(factory.GetLastFennError());
  if (factory.HasTolkError()) return Kax::Error(factory.GetLastTolkError());
  if (factory.HasKaxError()) return factory.GetLastKaxError();
  return Kax::Error(ERR_WRONG_FORMAT, kBatchRunName, __LINE__, 0, "neither a PDF nor a text file");
}

// A document made on this thread is deleted by the GUI thread's event loop, where its render
// thread is stopped like any other's.
void ReleaseBatchDocument(IReadOnlyDoc* document) {
  if (!document) return;
  // The move must come first and from this thread: the deletion is then posted to the GUI thread,
  // while run() has no event loop to carry it out.
  document->moveToThread(QCoreApplication::instance()->thread());
  document->deleteLater();
}

}  // namespace

BatchConverter::BatchConverter(QObject* parent) : QThread(parent), monitor_(new ProgressMonitor(1, this)) {
  // This object belongs to the thread that made it, so signals the monitor emits on the worker
  // thread are queued to that thread.
  connect(monitor_, &ProgressMonitor::StartedExtended, this, &BatchConverter::DocumentConversionStarted);
  connect(monitor_, &ProgressMonitor::Progress, this, &BatchConverter::DocumentProgress);
  connect(monitor_, &ProgressMonitor::MessageChanged, this, &BatchConverter::MessageChanged);
  connect(monitor_, &ProgressMonitor::Finished, this, &BatchConverter::DocumentConversionFinished);
}

BatchConverter::~BatchConverter() {
  Cancel();
  // run() must have ended before the requests go, and Qt does not allow a running QThread to be
  // destroyed.
  wait();
  DeleteRequests();
}

void BatchConverter::Start(const QList<Item>& items, const Tolk::Options& engineOptions) {
  // Blocks until an earlier run has ended, as run() works on the same lists without a lock.
  wait();
  DeleteRequests();
  items_ = items;
  engineOptions_ = engineOptions;
  engineOptions_.SetOCRMode(3);
  monitor_->Reset();
  tolkErrors_.clear();
  moskErrors_.clear();
  fennErrors_.clear();
  failures_.clear();
  start(QThread::InheritPriority);
}

void BatchConverter::Cancel() {
  QMutexLocker hold(&mutex_);
  monitor_->Cancel();
}

bool BatchConverter::IsCancelled() {
  QMutexLocker hold(&mutex_);
  return monitor_->IsCancelRequested();
}

// run() nulls each finished request and deleting null does nothing, so after a full or a cut-short
// run each request is deleted once.
void BatchConverter::DeleteRequests() {
  for (Item& item : items_) {
    delete item.second;
    item.second = nullptr;
  }
  items_.clear();
}

void BatchConverter::run() {
  for (Item& item : items_) {
    {
      // A conversion that ended by an error may leave sections open; the next file starts
      // from the outermost level. The cancel flag stays as the user set it.
      QMutexLocker hold(&mutex_);
      // Check and reset share one lock, or a cancel arriving between them would be wiped out.
      if (!monitor_->IsCancelRequested()) monitor_->Reset();
    }
    const bool goOn = ConvertItem(item);
    delete item.second;
    item.second = nullptr;
    if (!goOn) break;
  }
  // After a cancel, the requests of the files not reached go with the run.
  DeleteRequests();
}

bool BatchConverter::ConvertItem(const Item& item) {
  const QString& path = item.first;
  ConversionOptions* request = item.second;
  LogLine(BeginLogLine(__FILE__, __LINE__, kBatchRunName)) << "Opening \"" << path << "\"";
  // Declared outside the try block so that the document is released after an exception too.
  IReadOnlyDoc* opened = nullptr;
  bool goOn = true;
  try {
    DocumentFactory factory(path, QString(), nullptr, nullptr);
    bool wrongPassword = false;
    // Without a receiver object the lambda runs directly at the emit, so a signal sent during
    // OpenDocument() has set the flag when it returns.
    connect(&factory, &DocumentFactory::WrongPasswordForDocument, [&wrongPassword] { wrongPassword = true; });
    opened = factory.OpenDocument();
    auto* document = dynamic_cast<BasicConversionDocument*>(opened);
    // Covers both a file that was not opened and a document of a kind that cannot be converted.
    if (!document) {
      failures_.append({path, BatchOpeningError(factory, wrongPassword)});
    } else {
      document->SelectAll();
      auto* pdf = dynamic_cast<PdfDocument*>(document);
      // A cancel made while the file was opening ends the run here. One made during Convert()
      // still returns true, and the loop stops at this check for the next file.
      if (IsCancelled()) {
        goOn = false;
      } else if (pdf && !pdf->HasPermission(kBatchCopyPermissionBit)) {
        failures_.append({path, Kax::Error(ERR_FILE_ACCESS_DENIED, kBatchRunName, __LINE__, 0,
                                           "the document does not allow copying or extracting its content")});
      } else {
        Tolk::Options options = engineOptions_;
        document->SetConversionOptions(options);
        document->GetDocumentConverter()->Convert(request, monitor_);
        // A file stopped by the user's cancel is no failure, whatever the engine recorded.
        if (monitor_->IsCancelRequested()) {
        } else if (request->HasFailed()) {
          failures_.append({path, request->error});
        } else if (!QFileInfo::exists(request->outputPath)) {
          failures_.append({path, Kax::Error(ERR_FILE_CREATE, kBatchRunName, __LINE__, 0, "no output was written")});
        }
      }
    }
  } catch (const Tolk::Error& e) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kBatchRunName)) << e;
    // An engine's error is kept twice: with its own type here and, turned into a Kax::Error, in
    // failures_ with the path.
    tolkErrors_.append(e);
    failures_.append({path, Kax::Error(e)});
  } catch (const Mosk::Error& e) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kBatchRunName)) << e;
    moskErrors_.append(e);
    failures_.append({path, Kax::Error(e)});
  } catch (const Fenn::Error& e) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kBatchRunName)) << e;
    fennErrors_.append(e);
    failures_.append({path, Kax::Error(e)});
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kBatchRunName)) << "Some unknown exception is caught";
    failures_.append({path, Kax::Error(ERR_UNKNOWN, kBatchRunName, __LINE__)});
  }
  ReleaseBatchDocument(opened);
  return goOn;
}

}  // namespace Velmora::Kax
