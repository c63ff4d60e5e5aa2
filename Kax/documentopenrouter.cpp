/*
 * Filters requested paths against the open tabs, then has the dispatcher create factories, attach
 * the tab widget as listener and start the openings. The answers the user gives in the tab widget
 * come back as signals and are passed to the dispatcher by path.
 */
#include "Kax/documentopenrouter.h"

#include "Kax/ireadonlydoc.h"
#include "Kax/maindocumentdispatcher.h"
#include "Kax/maindocview.h"
#include "Kax/maintabwidget.h"

namespace Velmora::Kax {

DocumentOpenRouter::DocumentOpenRouter(MainTabWidget* tabWidget, ModeManager* modeManager, QObject* parent)
    : QObject(parent), tabWidget_(tabWidget), dispatcher_(new MainDocumentDispatcher(modeManager, this)) {
  connect(tabWidget, &MainTabWidget::DocumentPasswordChanged, this,
          &DocumentOpenRouter::OnDocOpenPasswordChanged);
  connect(tabWidget, &MainTabWidget::DocumentPasswordCancelled, this,
          &DocumentOpenRouter::OnDocOpenPasswordCancelled);
  connect(tabWidget, &MainTabWidget::DocumentOpenCancelled, this,
          &DocumentOpenRouter::OnDocumentOpenCancelled);
}

void DocumentOpenRouter::OnOpenFilesRequested(QStringList paths) {
  for (int i = 0; i < tabWidget_->count(); ++i) {
    // A tab without a document view is skipped. Paths are compared as exact strings, so another
    // spelling of the same file counts as not open.
    if (MainDocView* view = tabWidget_->GetDocView(i))
      paths.removeAll(view->GetReadOnlyDocument()->GetFilePathName());
  }
  if (paths.isEmpty()) return;
  dispatcher_->CreateFactories(paths);
  // Listeners are attached before OpenFiles so that the tab widget misses no early report.
  for (DocumentFactory* factory : dispatcher_->GetFactories()) dispatcher_->AddListener(factory, tabWidget_);
  dispatcher_->OpenFiles(paths);
}

void DocumentOpenRouter::OnOpenFileRequested(QString path) { OnOpenFilesRequested(QStringList{path}); }

void DocumentOpenRouter::OnDocOpenPasswordChanged(QString path, QString password) {
  dispatcher_->RetryOpenWithPassword(path, password);
}

void DocumentOpenRouter::OnDocOpenPasswordCancelled(QString path) {
  dispatcher_->CancelOpenOfDocumentWithPassword(path);
}

void DocumentOpenRouter::OnDocumentOpenCancelled(QString path) { dispatcher_->CancelDocumentOpen(path); }

}  // namespace Velmora::Kax
