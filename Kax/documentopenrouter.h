#pragma once
// Routes the window's opening requests to the main document dispatcher and the user's answers
// in the tab widget (a password, giving up a password, cancelling an opening) back to it.
#include <QObject>
#include <QString>
#include <QStringList>

namespace Velmora::Kax {

class MainDocumentDispatcher;
class MainTabWidget;
class ModeManager;

class DocumentOpenRouter : public QObject {
  Q_OBJECT

 public:
  DocumentOpenRouter(MainTabWidget* tabWidget, ModeManager* modeManager, QObject* parent = nullptr);

  MainDocumentDispatcher* GetDispatcher() const { return dispatcher_; }

 public slots:
  // Opens the paths that no tab shows yet, each into a tab of its own.
  void OnOpenFilesRequested(QStringList paths);
  void OnOpenFileRequested(QString path);
  void OnDocOpenPasswordChanged(QString path, QString password);
  void OnDocOpenPasswordCancelled(QString path);
  void OnDocumentOpenCancelled(QString path);

 private:
  MainTabWidget* tabWidget_;
  MainDocumentDispatcher* dispatcher_;
};

}  // namespace Velmora::Kax
