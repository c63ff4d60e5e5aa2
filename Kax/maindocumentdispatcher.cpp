/*
 * Takes each path from request to ending through two maps that share the factory as key.
 * CreateFactories fills both; the listeners are then added, and OpenFiles starts the workers,
 * whose results come back as signals to the On... slots. SenderFactory tells a slot which factory
 * has spoken, and TellListeners passes the outcome on in list order. Success, failure, cancelling
 * and an unsupported format take the factory out of both maps and retire its thread. A wrong
 * password leaves both entries in place, so that RetryOpenWithPassword can run the same pair
 * again.
 */
#include "Kax/maindocumentdispatcher.h"

#include <QFileInfo>
#include <QPointer>

#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// The function name must be a string literal, as it is joined to the class prefix by literal
// concatenation. Being a macro, it logs the line of the place that uses it.
#define KAX_DISPATCHER_LOG(function) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::MainDocumentDispatcher::" function))

}  // namespace

MainDocumentDispatcher::MainDocumentDispatcher(ModeManager* modeManager, QObject* parent)
    : QObject(parent), modeManager_(modeManager) {}

// A path repeated within one call gets one factory, because the first is already in listeners_
// when the second is looked up: {a, b, a} makes two.
void MainDocumentDispatcher::CreateFactories(const QStringList& paths) {
  for (const QString& path : paths) {
    if (HasFactory(path)) continue;
    auto* factory = new DocumentFactory(path, QString(), nullptr, thread());
    connect(factory, &DocumentFactory::DocumentSuccessfullyOpened, this,
            &MainDocumentDispatcher::OnDocumentSuccessfullyOpened);
    connect(factory, &DocumentFactory::DocumentOpenCancelled, this,
            &MainDocumentDispatcher::OnDocumentOpenCancelled);
    connect(factory, &DocumentFactory::DocumentOpenFailed, this,
            &MainDocumentDispatcher::OnDocumentOpenFailed);
    connect(factory, &DocumentFactory::UnsupportedDocumentFormat, this,
            &MainDocumentDispatcher::OnUnsupportedDocumentFormat);
    connect(factory, &DocumentFactory::WrongPasswordForDocument, this,
            &MainDocumentDispatcher::OnWrongPasswordForDocOpen);
    connect(factory, &DocumentFactory::Finished, this, &MainDocumentDispatcher::OnFinished);
    connect(factory, &DocumentFactory::MessageChanged, this, &MainDocumentDispatcher::OnMessageChanged);
    connect(factory, &DocumentFactory::Progress, this, &MainDocumentDispatcher::OnProgress);
    connect(factory, &DocumentFactory::Started, this, &MainDocumentDispatcher::OnStarted);
    // As a child of the dispatcher the thread object is found by the destructor even after it has
    // left threads_.
    auto* worker = new QThread(this);
    factory->moveToThread(worker);
    // The factory lives in the worker's thread by now, so the opening runs there. Each start of
    // the thread emits started again, which is how a retry repeats the opening without a new
    // connection.
    connect(worker, &QThread::started, factory, &DocumentFactory::StartDocumentOpen);
    listeners_.insert(factory, {});
    threads_.insert(factory, worker);
  }
}

// The order of adding is the order of telling. An unknown factory or a listener already in the
// list changes nothing.
void MainDocumentDispatcher::AddListener(DocumentFactory* factory,
                                         AbstractDocumentFactoryListener* listener) {
  auto entry = listeners_.find(factory);
  if (entry == listeners_.end() || entry->contains(listener)) return;
  entry->append(listener);
}

void MainDocumentDispatcher::RemoveListener(DocumentFactory* factory,
                                            AbstractDocumentFactoryListener* listener) {
  auto entry = listeners_.find(factory);
  if (entry != listeners_.end()) entry->removeAll(listener);
}

// Works in two passes, so that the listeners of all the paths are told before the first thread
// starts. Paths without a factory are skipped.
void MainDocumentDispatcher::OpenFiles(const QStringList& paths) {
  QList<DocumentFactory*> requested;
  for (const QString& path : paths) {
    DocumentFactory* factory = FindFactory(path);
    if (!factory) continue;
    requested.append(factory);
    if (!TellListeners(factory, [&](AbstractDocumentFactoryListener* listener) {
          listener->OnDocumentOpenRequested(this, factory);
        }))
      return;
  }
  for (DocumentFactory* factory : requested) {
    // A listener may have ended a factory during the first pass. The pointer then serves only as a
    // key: threads_ has no entry for it, value gives null and nothing is started.
    if (QThread* worker = threads_.value(factory)) worker->start(QThread::InheritPriority);
  }
}

// Compares the strings exactly, so two spellings of one file's path count as two paths. Gives null
// when none matches.
DocumentFactory* MainDocumentDispatcher::FindFactory(const QString& path) const {
  for (auto it = listeners_.cbegin(); it != listeners_.cend(); ++it) {
    if (it.key()->GetFilePath() == path) return it.key();
  }
  return nullptr;
}

void MainDocumentDispatcher::CancelDocumentOpen(const QString& path) {
  KAX_DISPATCHER_LOG("CancelDocumentOpen") << "start";
  // Only asks for the stop. The entries stay in the maps until the cancelled signal reaches
  // OnDocumentOpenCancelled.
  for (DocumentFactory* factory : listeners_.keys()) {
    if (factory->GetFilePath() == path) factory->Cancel();
  }
  KAX_DISPATCHER_LOG("CancelDocumentOpen") << "end";
}

// Ends the factory directly instead of calling Cancel: its attempt is already over, so no signal
// is awaited. The loop runs over a copy of the keys, since the ending removes entries from the
// map.
void MainDocumentDispatcher::CancelOpenOfDocumentWithPassword(const QString& path) {
  KAX_DISPATCHER_LOG("CancelOpenOfDocumentWithPassword") << "start";
  for (DocumentFactory* factory : listeners_.keys()) {
    if (factory->GetFilePath() == path) DocumentOpenCancelled(factory);
  }
  KAX_DISPATCHER_LOG("CancelOpenOfDocumentWithPassword") << "end";
}

// Runs a waiting factory again on its own thread. The listeners hear of the request first, as in
// OpenFiles, and the password is set before the thread starts, since the opening begins as soon as
// it runs.
void MainDocumentDispatcher::RetryOpenWithPassword(const QString& path, const QString& password) {
  DocumentFactory* factory = FindFactory(path);
  if (!factory) return;
  if (!TellListeners(factory, [&](AbstractDocumentFactoryListener* listener) {
        listener->OnDocumentOpenRequested(this, factory);
      }))
    return;
  // The listeners may have ended the factory.
  if (!listeners_.contains(factory)) return;
  factory->SetPassword(password);
  QThread* worker = threads_.value(factory);
  if (!worker) return;
  // The worker of the last attempt may still be winding down; it must be done before the
  // factory goes back to it.
  worker->wait();
  if (factory->thread() != worker) factory->moveToThread(worker);
  worker->start(QThread::InheritPriority);
}

// Loops over a copy of the list but checks the live one before each call. With listeners A, B and
// C, if A removes B and adds D, then A and C are told and D is not. If a listener ends the
// factory, the live list is empty and the rest are passed over.
bool MainDocumentDispatcher::TellListeners(DocumentFactory* factory,
                                           const std::function<void(AbstractDocumentFactoryListener*)>& tell) {
  // Lives on the stack and turns null when the dispatcher is deleted, so it can still be asked
  // when the members can't.
  const QPointer<MainDocumentDispatcher> self(this);
  for (AbstractDocumentFactoryListener* listener : ListenersOf(factory)) {
    // One removed by a listener told before it is not told.
    if (!listeners_.value(factory).contains(listener)) continue;
    tell(listener);
    if (!self) return false;
  }
  return true;
}

// Gives null when a slot is called directly, with no sender, and for a signal that was still
// queued when its factory left the maps. The slots then do nothing.
DocumentFactory* MainDocumentDispatcher::SenderFactory() const {
  auto* factory = qobject_cast<DocumentFactory*>(sender());
  return factory && listeners_.contains(factory) ? factory : nullptr;
}

void MainDocumentDispatcher::OnStarted(int minimum, int maximum, int value, QString message) {
  if (DocumentFactory* factory = SenderFactory()) {
    for (AbstractDocumentFactoryListener* listener : ListenersOf(factory))
      listener->OnStarted(minimum, maximum, value, message);
  }
}

void MainDocumentDispatcher::OnMessageChanged(QString message) {
  if (DocumentFactory* factory = SenderFactory()) {
    for (AbstractDocumentFactoryListener* listener : ListenersOf(factory))
      listener->OnMessageChanged(message);
  }
}

void MainDocumentDispatcher::OnProgress(int value) {
  if (DocumentFactory* factory = SenderFactory()) {
    for (AbstractDocumentFactoryListener* listener : ListenersOf(factory)) listener->OnProgress(value);
  }
}

// Passes the signal on without ending the factory; that is left to the slots of the separate
// outcomes.
void MainDocumentDispatcher::OnFinished() {
  if (DocumentFactory* factory = SenderFactory()) {
    for (AbstractDocumentFactoryListener* listener : ListenersOf(factory)) listener->OnFinished();
  }
}

void MainDocumentDispatcher::OnDocumentSuccessfullyOpened(IReadOnlyDoc* document) {
  KAX_DISPATCHER_LOG("OnDocumentSuccessfullyOpened") << "start";
  if (DocumentFactory* factory = SenderFactory()) {
    // With a null document the listeners are not told, yet the factory is still ended.
    if (document && !TellListeners(factory, [&](AbstractDocumentFactoryListener* listener) {
          listener->OnDocumentSuccessfullyOpened(factory, document);
        }))
      return;
    EndFactory(factory, "\" has successfully finished");
  }
  KAX_DISPATCHER_LOG("OnDocumentSuccessfullyOpened") << "end";
}

// The factory is ended only after the listeners have been told, so they can still ask it for its
// path.
void MainDocumentDispatcher::OnDocumentOpenFailed() {
  KAX_DISPATCHER_LOG("OnDocumentOpenFailed") << "start";
  if (DocumentFactory* factory = SenderFactory()) {
    if (!TellListeners(factory, [&](AbstractDocumentFactoryListener* listener) {
          listener->OnDocumentOpenFailed(this, factory);
        }))
      return;
    EndFactory(factory, "\" has failed");
  }
  KAX_DISPATCHER_LOG("OnDocumentOpenFailed") << "end";
}

void MainDocumentDispatcher::OnDocumentOpenCancelled() {
  KAX_DISPATCHER_LOG("OnDocumentOpenCancelled") << "start";
  if (DocumentFactory* factory = SenderFactory()) DocumentOpenCancelled(factory);
  KAX_DISPATCHER_LOG("OnDocumentOpenCancelled") << "end";
}

// Takes the entries out itself instead of through EndFactory, so no ending line is logged.
void MainDocumentDispatcher::OnUnsupportedDocumentFormat() {
  KAX_DISPATCHER_LOG("OnUnsupportedDocumentFormat") << "start";
  if (DocumentFactory* factory = SenderFactory()) {
    if (!TellListeners(factory, [&](AbstractDocumentFactoryListener* listener) {
          listener->OnUnsupportedDocumentFormat(this, factory);
        }))
      return;
    listeners_.remove(factory);
    QThread* worker = threads_.take(factory);
    factory->deleteLater();
    if (worker) RetireThread(worker);
  }
  KAX_DISPATCHER_LOG("OnUnsupportedDocumentFormat") << "end";
}

void MainDocumentDispatcher::OnWrongPasswordForDocOpen() {
  KAX_DISPATCHER_LOG("OnWrongPasswordForDocOpen") << "start";
  if (DocumentFactory* factory = SenderFactory()) {
    if (!TellListeners(factory, [&](AbstractDocumentFactoryListener* listener) {
          listener->OnWrongPasswordForDocOpen(this, factory);
        }))
      return;
    // Stops the thread but keeps both map entries. RetryOpenWithPassword waits for this thread to
    // finish, and this quit is what lets that wait return.
    if (QThread* worker = threads_.value(factory)) worker->quit();
  }
  KAX_DISPATCHER_LOG("OnWrongPasswordForDocOpen") << "end";
}

// Reached from the factory's cancelled signal and from the cancelled password entry, so both tell
// the listeners and end the factory alike.
void MainDocumentDispatcher::DocumentOpenCancelled(DocumentFactory* factory) {
  KAX_DISPATCHER_LOG("DocumentOpenCancelled") << "start";
  if (!TellListeners(factory, [&](AbstractDocumentFactoryListener* listener) {
        listener->OnDocumentOpenCancelled(this, factory);
      }))
    return;
  EndFactory(factory, "\" cancelled");
  KAX_DISPATCHER_LOG("DocumentOpenCancelled") << "end";
}

void MainDocumentDispatcher::EndFactory(DocumentFactory* factory, const char* endingText) {
  // A listener may have ended the factory while it was told; the second ending then stops here.
  if (!listeners_.contains(factory)) return;
  listeners_.remove(factory);
  QThread* worker = threads_.take(factory);
  // Logs the file name without its folder: /docs/a.pdf gives a.pdf. The callers' texts begin with
  // the closing quote.
  KAX_DISPATCHER_LOG("EndFactory") << "Opening of \"" << QFileInfo(factory->GetFilePath()).fileName()
                                   << endingText;
  // Asked before the thread is told to quit: a running worker carries out the deferred deletion in
  // its own thread, at the latest as it finishes.
  factory->deleteLater();
  if (worker) RetireThread(worker);
}

void MainDocumentDispatcher::RetireThread(QThread* worker) {
  // A thread object must outlive its thread: it goes once the thread has finished.
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  // Returns at once, so the GUI does not wait for the worker.
  worker->quit();
  // A thread that never started or has already finished emits no further finished signal, so it is
  // deleted from here. Asking twice still deletes once.
  if (!worker->isRunning()) worker->deleteLater();
}

MainDocumentDispatcher::~MainDocumentDispatcher() {
  // Openings still running are cancelled and waited for; the thread objects go with the
  // dispatcher as its children.
  // Threads already retired may still be winding down; they are children too.
  for (DocumentFactory* factory : listeners_.keys()) factory->Cancel();
  // Searches the children instead of threads_, which no longer holds the retired ones. Destroying
  // a QThread that still runs aborts the program, hence the wait for each.
  for (QThread* worker : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
    worker->quit();
    worker->wait();
  }
  // Must follow the waits: until its thread has stopped, a factory may still be at work there.
  for (DocumentFactory* factory : listeners_.keys()) delete factory;
}

}  // namespace Velmora::Kax
