#pragma once
// Runs the opening of every file the user asks for: one document factory and one worker
// thread per file, and per factory the ordered list of listeners told about each step. Lives
// on the GUI thread; the factories' signals reach it through queued connections.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

#include "Kax/documentfactory.h"

namespace Velmora::Kax {

class ModeManager;

class MainDocumentDispatcher : public QObject {
  Q_OBJECT

 public:
  explicit MainDocumentDispatcher(ModeManager* modeManager, QObject* parent = nullptr);
  ~MainDocumentDispatcher() override;

  // One factory, with its thread not started, for each path that has none in progress.
  void CreateFactories(const QStringList& paths);
  QList<DocumentFactory*> GetFactories() const { return listeners_.keys(); }
  void AddListener(DocumentFactory* factory, AbstractDocumentFactoryListener* listener);
  void RemoveListener(DocumentFactory* factory, AbstractDocumentFactoryListener* listener);
  // Tells the listeners of each path's factory that it is requested, then starts the threads.
  void OpenFiles(const QStringList& paths);
  DocumentFactory* FindFactory(const QString& path) const;
  bool HasFactory(const QString& path) const { return FindFactory(path) != nullptr; }
  // Asks the running factories of the path to stop; their cancelled signal ends them.
  void CancelDocumentOpen(const QString& path);
  // Ends the factories of the path that wait for a password.
  void CancelOpenOfDocumentWithPassword(const QString& path);
  // Tries the waiting factory of the path again with `password`. The password is not logged.
  void RetryOpenWithPassword(const QString& path, const QString& password);

 public slots:
  void OnStarted(int minimum, int maximum, int value, QString message);
  void OnMessageChanged(QString message);
  void OnProgress(int value);
  void OnFinished();
  void OnDocumentSuccessfullyOpened(Velmora::Kax::IReadOnlyDoc* document);
  void OnDocumentOpenFailed();
  void OnDocumentOpenCancelled();
  void OnUnsupportedDocumentFormat();
  void OnWrongPasswordForDocOpen();

 private:
  void DocumentOpenCancelled(DocumentFactory* factory);
  // Removes the factory's entries, logs the ending and has the factory and its thread go.
  void EndFactory(DocumentFactory* factory, const char* endingText);
  void RetireThread(QThread* worker);
  DocumentFactory* SenderFactory() const;
  // Tells each listener of the factory in turn, passing over one that an earlier listener
  // removed. A listener may run an event loop (a message box) in which the program closes and
  // deletes the dispatcher; false then, and the caller touches nothing more.
  bool TellListeners(DocumentFactory* factory, const std::function<void(AbstractDocumentFactoryListener*)>& tell);
  // A copy, so that a listener may change the list while it is told.
  QList<AbstractDocumentFactoryListener*> ListenersOf(DocumentFactory* factory) const {
    return listeners_.value(factory);
  }

  ModeManager* modeManager_;
  QMap<DocumentFactory*, QList<AbstractDocumentFactoryListener*>> listeners_;
  QMap<DocumentFactory*, QThread*> threads_;
};

}  // namespace Velmora::Kax
