/*
 * Turns the reports on files being opened into tabs. A request puts an overlay in the tab bar,
 * kept under its factory, which shows a progress dialog; a wrong password swaps that for a
 * password entry; success puts the document's view in the overlay's place, and failure, an
 * unsupported format or cancelling removes it. User actions go the other way: Cancel, a password
 * or the close button of a placeholder only emits a signal with the file path, and the placeholder
 * stays until a later report removes it.
 */
#include "Kax/maintabwidget.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include "Kax/Conversion/listeningprogressdialog.h"
#include "Kax/errortexts.h"
#include "Kax/maindocumentdispatcher.h"
#include "Kax/maindocview.h"
#include "Kax/maindocviewoverlay.h"
#include "Kax/messageslogger.h"
#include "Kax/passworddialog.h"
#include "Kax/recentfiles.h"

namespace Velmora::Kax {

namespace {

// The name is joined to the prefix as adjacent literals, so the argument has to be a string
// literal.
#define KAX_TABS_LOG(function) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::MainTabWidget::" function))

}  // namespace

MainTabWidget::MainTabWidget(ModeManager* modeManager, QWidget* parent)
    : QTabWidget(parent), modeManager_(modeManager) {
  setTabsClosable(true);
  setMovable(true);
  setDocumentMode(true);
  connect(this, &QTabWidget::tabCloseRequested, this, &MainTabWidget::CloseTab);
  setObjectName(QStringLiteral("MainTabWidget"));
}

MainDocView* MainTabWidget::GetCurrentDocView() const { return qobject_cast<MainDocView*>(currentWidget()); }

MainDocView* MainTabWidget::GetDocView(int index) const { return qobject_cast<MainDocView*>(widget(index)); }

void MainTabWidget::OnDocumentOpenRequested(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  // A factory that already has a placeholder, for instance after a password was asked for, reuses
  // its tab.
  MainDocViewOverlay* overlay = placeholders_.value(factory);
  const bool isNew = overlay == nullptr;
  if (isNew) overlay = new MainDocViewOverlay(this);
  auto* progress = new ListeningProgressDialog(true, this);
  connect(progress, &ListeningProgressDialog::CancelClicked, this, &MainTabWidget::OnProgressDialogCancelled);
  progress->SetFilePath(factory->GetFilePath());
  // The dialog gets this request by a direct call, and is registered for the factory's reports
  // after it.
  progress->OnDocumentOpenRequested(dispatcher, factory);
  dispatcher->AddListener(factory, progress);
  overlay->ShowDialog(progress);
  if (isNew) AddPlaceholderTab(overlay, factory);
}

void MainTabWidget::AddPlaceholderTab(MainDocViewOverlay* overlay, DocumentFactory* factory) {
  if (placeholders_.contains(factory)) return;
  const QString name = QFileInfo(factory->GetFilePath()).fileName();
  const int index = addTab(overlay, name);
  setTabToolTip(index, name);
  setCurrentIndex(index);
  placeholders_.insert(factory, overlay);
}

void MainTabWidget::OnWrongPasswordForDocOpen(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  if (MainDocViewOverlay* overlay = placeholders_.value(factory)) {
    // Unregistered while the overlay still shows it, since GetShownDialog is how the dialog is
    // found again.
    if (auto* progress = qobject_cast<ListeningProgressDialog*>(overlay->GetShownDialog()))
      dispatcher->RemoveListener(factory, progress);
    overlay->ShowDialog(nullptr);
  } else {
    // Needs no parent here, as addTab takes the overlay over.
    AddPlaceholderTab(new MainDocViewOverlay(), factory);
  }
  ShowPasswordDialog(factory);
}

// Needs the placeholder in the map, which OnWrongPasswordForDocOpen sees to on both paths.
void MainTabWidget::ShowPasswordDialog(DocumentFactory* factory) {
  MainDocViewOverlay* overlay = placeholders_.value(factory);
  auto* dialog = new PasswordDialog(factory->GetFilePath(), overlay);
  overlay->ShowDialog(dialog);
  connect(dialog, &QDialog::accepted, this, &MainTabWidget::OnPasswordDialogAccepted);
  connect(dialog, &QDialog::rejected, this, &MainTabWidget::OnPasswordDialogCancelled);
  dialog->GetPasswordEdit()->setFocus();
}

// Several files can wait for a password at once, so the sender tells which dialog, and so which
// path, is meant.
void MainTabWidget::OnPasswordDialogAccepted() {
  if (auto* dialog = qobject_cast<PasswordDialog*>(sender()))
    emit DocumentPasswordChanged(dialog->GetFilePath(), dialog->GetPassword());
}

void MainTabWidget::OnPasswordDialogCancelled() {
  if (auto* dialog = qobject_cast<PasswordDialog*>(sender()))
    emit DocumentPasswordCancelled(dialog->GetFilePath());
}

void MainTabWidget::OnProgressDialogCancelled() {
  if (auto* progress = qobject_cast<ListeningProgressDialog*>(sender()))
    emit DocumentOpenCancelled(progress->GetFilePath());
}

void MainTabWidget::OnDocumentSuccessfullyOpened(DocumentFactory* factory, IReadOnlyDoc* document) {
  KAX_TABS_LOG("OnDocumentSuccessfullyOpened") << "start";
  // Read before the placeholder goes, as removeTab can change the current tab.
  const int current = currentIndex();
  // Without a placeholder the view is appended.
  int index = count();
  if (MainDocViewOverlay* overlay = placeholders_.take(factory)) {
    index = indexOf(overlay);
    removeTab(index);
    // removeTab leaves the page widget alive, so it is deleted separately.
    overlay->deleteLater();
  }
  MainDocView* view = MainDocView::CreateMainDocView(document, modeManager_, this);
  InsertDocumentTab(view, index);
  // Runs after the view is in its tab and DocumentOpened has been emitted.
  view->FinishSetUp();
  KAX_TABS_LOG("OnDocumentSuccessfullyOpened")
      << QStringLiteral("%1 %2 ").arg(current).arg(index) << document->GetFilePathName();
  // Only a user who was looking at the placeholder is moved to the document: with current 1 and
  // index 1 the new tab is selected, with current 0 and index 1 the choice is left alone.
  if (current == index) setCurrentIndex(index);
  RecentFiles::Instance().Add(document->GetFilePathName());
  KAX_TABS_LOG("OnDocumentSuccessfullyOpened") << "end";
}

void MainTabWidget::InsertDocumentTab(MainDocView* view, int index) {
  const QString path = view->GetReadOnlyDocument()->GetFilePathName();
  const int at = insertTab(index, view, QFileInfo(path).fileName());
  setTabToolTip(at, path);
  emit DocumentOpened(view);
}

void MainTabWidget::RemovePlaceholder(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  MainDocViewOverlay* overlay = placeholders_.take(factory);
  // take() has already forgotten the entry, so a second call for the same factory ends here.
  if (!overlay) return;
  if (auto* progress = qobject_cast<ListeningProgressDialog*>(overlay->GetShownDialog()))
    dispatcher->RemoveListener(factory, progress);
  overlay->ShowDialog(nullptr);
  const int index = indexOf(overlay);
  if (index >= 0) removeTab(index);
  overlay->deleteLater();
}

bool MainTabWidget::ShowError(const QString& text) {
  const QPointer<MainTabWidget> self(this);
  // Made on the heap: were the window to be deleted while the box is up, the box would go with
  // it as its child.
  const QPointer<QMessageBox> box =
      new QMessageBox(QMessageBox::Critical, tr("Quarlin"), text, QMessageBox::Ok, this);
  box->setDefaultButton(QMessageBox::Ok);
  box->exec();
  // Null when the box went with its parent, and then the delete does nothing.
  delete box.data();
  // self is tested first, as window() may not be called on a deleted widget.
  return self && self->window()->isVisible();
}

void MainTabWidget::ShowErrors(const QStringList& texts) {
  for (const QString& text : texts) {
    if (!ShowError(text)) return;
  }
}

void MainTabWidget::OnDocumentOpenFailed(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  KAX_TABS_LOG("OnDocumentOpenFailed") << "start";
  // A message box runs an event loop, and the program may close in it: the window, the
  // dispatcher and the factory may all be gone when it returns. What the messages say is read
  // first, and the placeholder, with its Cancel button, goes with the failure.
  QStringList texts;
  // The kinds of error are independent: each one that is set adds its own message, in this order.
  if (factory->HasTolkError()) texts << TolkErrorToText(factory->GetLastTolkError(), false);
  if (factory->HasMoskError()) texts << MoskErrorToText(factory->GetLastMoskError(), false);
  if (factory->HasFennError()) texts << FennErrorToText(factory->GetLastFennError(), false);
  if (factory->HasKaxError()) texts << ErrorToText(factory->GetLastKaxError(), false);
  RemovePlaceholder(dispatcher, factory);
  ShowErrors(texts);
  // Uses no member, so it may run after the widget is gone.
  KAX_TABS_LOG("OnDocumentOpenFailed") << "end";
}

void MainTabWidget::OnUnsupportedDocumentFormat(MainDocumentDispatcher* dispatcher,
                                                DocumentFactory* factory) {
  KAX_TABS_LOG("OnUnsupportedDocumentFormat") << "start";
  // Read before RemovePlaceholder forgets the entry; without a placeholder no message is shown.
  const bool hadPlaceholder = placeholders_.contains(factory);
  const QFileInfo file(factory->GetFilePath());
  RemovePlaceholder(dispatcher, factory);
  // Nothing is read after the message: see OnDocumentOpenFailed.
  if (hadPlaceholder) ShowError(tr("Unsupported format %1 for document %2").arg(file.suffix(), file.fileName()));
  KAX_TABS_LOG("OnUnsupportedDocumentFormat") << "end";
}

void MainTabWidget::OnDocumentOpenCancelled(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  KAX_TABS_LOG("OnDocumentOpenCancelled") << "start";
  RemovePlaceholder(dispatcher, factory);
  KAX_TABS_LOG("OnDocumentOpenCancelled") << "end";
}

bool MainTabWidget::CloseTab(int index) {
  QWidget* page = widget(index);
  if (!page) return false;
  if (auto* view = qobject_cast<MainDocView*>(page)) {
    IReadOnlyDoc* document = view->GetReadOnlyDocument();
    // The tab is taken out before DocumentClosed, so its receivers no longer find the view here.
    removeTab(index);
    emit DocumentClosed(view);
    // The view goes first: it withdraws its jobs from the document's render thread.
    view->deleteLater();
    document->deleteLater();
    return true;
  }
  // A placeholder: the opening is given up, and its ending removes the tab.
  auto* overlay = qobject_cast<MainDocViewOverlay*>(page);
  if (!overlay) return false;
  if (auto* progress = qobject_cast<ListeningProgressDialog*>(overlay->GetShownDialog()))
    emit DocumentOpenCancelled(progress->GetFilePath());
  else if (auto* dialog = qobject_cast<PasswordDialog*>(overlay->GetShownDialog()))
    emit DocumentPasswordCancelled(dialog->GetFilePath());
  // True means the request was taken up; the tab itself may still be there.
  return true;
}

void MainTabWidget::CloseCurrentTab() {
  // currentIndex() is -1 when there are no tabs.
  if (currentIndex() >= 0) CloseTab(currentIndex());
}

}  // namespace Velmora::Kax
