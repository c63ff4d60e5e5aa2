/*
 * Runs the life of a document's tab from the request to open it to its closing. A file being
 * opened has a placeholder overlay, held in placeholders_ under its factory, which shows a
 * progress or password dialog until success swaps it for a document view or a failure or
 * cancellation removes it. Closing first stops a running conversion, then commits typed input,
 * then offers to save. Message boxes and choosers run event loops in which the widget, view or
 * document may be deleted, so the code holds QPointers across them and tests these before going
 * on.
 */
#include "Kax/Widgets/maintabwidget.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Conversion/documentconverter.h"
#include "Kax/Conversion/listeningprogressdialog.h"
#include "Kax/Dialogs/passworddialog.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Widgets/menubar.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/application.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/maindocumentdispatcher.h"
#include "Kax/messageslogger.h"
#include "Kax/recentfiles.h"
#include "Kax/undostack.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace Velmora::Kax {

namespace {

// `function` must be a string literal, since it is joined to the class name at compile time. The
// macro yields the log line, to which the caller can append with <<.
#define KAX_TABS_LOG(function) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::MainTabWidget::" function))

}  // namespace

MainTabWidget::MainTabWidget(ModeManager* modeManager, QWidget* parent)
    : QTabWidget(parent), tabBar_(new MainTabBar(this)), modeManager_(modeManager) {
  // QTabWidget requires its tab bar to be replaced before the first page is added.
  setTabBar(tabBar_);
  setObjectName(QStringLiteral("MainTabWidget"));
  setAcceptDrops(true);
  connect(this, &QTabWidget::currentChanged, this, &MainTabWidget::OnCurrentTabChanged);
  connect(tabBar_, &QTabBar::tabCloseRequested, this, &MainTabWidget::CloseTab);
}

MainWindow* MainTabWidget::GetMainWindow() const { return qobject_cast<MainWindow*>(window()); }

// Null when there is no tab and also when the current tab is a placeholder, so callers have to
// test the result.
MainDocView* MainTabWidget::GetCurrentDocView() const { return qobject_cast<MainDocView*>(currentWidget()); }

MainDocView* MainTabWidget::GetDocView(int index) const { return qobject_cast<MainDocView*>(widget(index)); }

IReadOnlyDoc* MainTabWidget::GetCurrentDocument() const {
  MainDocView* view = GetCurrentDocView();
  return view ? view->GetReadOnlyDocument() : nullptr;
}

MainDocView* MainTabWidget::FindDocView(IReadOnlyDoc* document) const {
  if (!document) return nullptr;
  const QString path = document->GetFilePathName();
  MainDocView* found = nullptr;
  for (int i = 0; i < count(); ++i) {
    MainDocView* view = GetDocView(i);
    // The scan does not stop at a match: with the same path in tabs 1 and 4, the view of tab 4 is
    // returned.
    if (view && view->GetReadOnlyDocument()->GetFilePathName() == path) found = view;
  }
  return found;
}

void MainTabWidget::OnDocumentOpenRequested(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  // A placeholder already exists when the opening is tried again, for example after a password was
  // entered; its tab is kept and the new progress dialog goes into the same overlay.
  MainDocViewOverlay* overlay = placeholders_.value(factory);
  const bool isNew = overlay == nullptr;
  if (isNew) overlay = new MainDocViewOverlay(this);
  auto* progress = new ListeningProgressDialog(true, this);
  connect(progress, &ListeningProgressDialog::CancelClicked, this, &MainTabWidget::OnProgressDialogCancelled);
  progress->SetFilePath(factory->GetFilePath());
  // The dialog is handed the current request directly, because it is registered as a listener only
  // on the next line.
  progress->OnDocumentOpenRequested(dispatcher, factory);
  dispatcher->AddListener(factory, progress);
  overlay->ShowDialog(progress);
  if (isNew) AddPlaceholderTab(overlay, factory);
}

void MainTabWidget::AddPlaceholderTab(MainDocViewOverlay* overlay, DocumentFactory* factory) {
  // One factory has at most one placeholder tab; the map is keyed by the factory's address, not by
  // the path.
  if (placeholders_.contains(factory)) return;
  const QString name = QFileInfo(factory->GetFilePath()).fileName();
  const int index = addTab(overlay, name);
  setTabToolTip(index, name);
  setCurrentIndex(index);
  placeholders_.insert(factory, overlay);
}

// Also serves the first request for a password, when none has been tried yet. The opening may not
// have a placeholder at that point, so one is made before the password dialog is put into it.
void MainTabWidget::OnWrongPasswordForDocOpen(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  if (MainDocViewOverlay* overlay = placeholders_.value(factory)) {
    // The progress dialog is taken off the dispatcher's listeners before the overlay lets go of
    // it, so that no further progress is reported to it.
    if (auto* progress = qobject_cast<ListeningProgressDialog*>(overlay->GetShownDialog()))
      dispatcher->RemoveListener(factory, progress);
    overlay->ShowDialog(nullptr);
  } else {
    AddPlaceholderTab(new MainDocViewOverlay(), factory);
  }
  ShowPasswordDialog(factory);
}

void MainTabWidget::ShowPasswordDialog(DocumentFactory* factory) {
  // The factory must have its placeholder by now, as the overlay is used without a test.
  MainDocViewOverlay* overlay = placeholders_.value(factory);
  auto* dialog = new PasswordDialog(factory->GetFilePath(), overlay);
  // A path enters passwordsTried_ when a password is submitted. The first dialog for a file
  // therefore opens without the wrong-password message, and the next one for the same file shows
  // it.
  dialog->SetWrongPasswordShown(passwordsTried_.contains(factory->GetFilePath()));
  overlay->ShowDialog(dialog);
  connect(dialog, &QDialog::accepted, this, &MainTabWidget::OnPasswordDialogAccepted);
  connect(dialog, &QDialog::rejected, this, &MainTabWidget::OnPasswordDialogCancelled);
  dialog->GetPasswordEdit()->setFocus();
}

void MainTabWidget::OnPasswordDialogAccepted() {
  // The dialog is known only through sender(), so this works as a slot and not as a plain call.
  if (auto* dialog = qobject_cast<PasswordDialog*>(sender())) {
    // Recorded before the signal: if a receiver retries the opening at once and the password is
    // refused, ShowPasswordDialog must already find the path here.
    passwordsTried_.insert(dialog->GetFilePath());
    emit DocumentPasswordChanged(dialog->GetFilePath(), dialog->GetPassword());
  }
}

void MainTabWidget::OnPasswordDialogCancelled() {
  if (auto* dialog = qobject_cast<PasswordDialog*>(sender())) {
    // Forgetting the attempt lets a later opening of the same file start without the
    // wrong-password message.
    passwordsTried_.remove(dialog->GetFilePath());
    emit DocumentPasswordCancelled(dialog->GetFilePath());
  }
}

void MainTabWidget::OnProgressDialogCancelled() {
  if (auto* progress = qobject_cast<ListeningProgressDialog*>(sender()))
    emit DocumentOpenCancelled(progress->GetFilePath());
}

// Replaces the placeholder with the document's view at the same tab position. Without a
// placeholder, or without a factory, the view is appended after the last tab.
void MainTabWidget::OnDocumentSuccessfullyOpened(DocumentFactory* factory, IReadOnlyDoc* document) {
  KAX_TABS_LOG("OnDocumentSuccessfullyOpened") << "start";
  if (factory) passwordsTried_.remove(factory->GetFilePath());
  // Read before the placeholder is removed, since removing it makes another tab current.
  const int current = currentIndex();
  int index = count();
  // Taken out of the map at once, so that a later report for this factory finds no placeholder.
  // The overlay itself is deleted from the event loop.
  if (MainDocViewOverlay* overlay = placeholders_.take(factory)) {
    index = indexOf(overlay);
    overlay->deleteLater();
    if (index < 0) {
      // The user closed the placeholder's tab, and the document was complete before the
      // cancellation reached it: it is not wanted any more.
      document->deleteLater();
      KAX_TABS_LOG("OnDocumentSuccessfullyOpened") << "end";
      return;
    }
    removeTab(index);
  }
  MainDocView* view = MainDocView::CreateMainDocView(document, modeManager_, this);
  if (!view) {
    KAX_TABS_LOG("OnDocumentSuccessfullyOpened") << "end";
    return;
  }
  InsertDocumentTab(view, index);
  KAX_TABS_LOG("OnDocumentSuccessfullyOpened")
      << QStringLiteral("%1 %2 ").arg(current).arg(index) << document->GetFilePathName();
  // Restores the selection only if the user was still on the placeholder. With the placeholder at
  // 2 and tab 2 current, the document becomes current; had the user gone to tab 0, that tab stays
  // in front.
  if (current == index) setCurrentIndex(index);
  // A new tab's label is created in the current tab's style, which is wrong for a document that
  // opened in the background.
  tabBar_->StyleLabels(currentIndex());
  RecentFiles::Instance().Add(document->GetFilePathName());
  if (MainWindow* window = GetMainWindow()) window->GetMenuBar()->RebuildRecentFiles();
  KAX_TABS_LOG("OnDocumentSuccessfullyOpened") << "end";
}

void MainTabWidget::InsertDocumentTab(MainDocView* view, int index) {
  IReadOnlyDoc* document = view->GetReadOnlyDocument();
  const QString path = document->GetFilePathName();
  // The returned index is used from here on, because insertTab appends when the requested position
  // is out of range.
  const int at = insertTab(index, view, QFileInfo(path).fileName());
  setTabToolTip(at, path);
  view->FinishSetUp();
  // Only a PdfDocument is connected to the unsaved-changes mark and to changes of its path; tabs
  // of other documents keep the name they start with.
  if (auto* pdf = qobject_cast<PdfDocument*>(document)) {
    connect(pdf->GetUndoStack(), &UndoStack::CleanChanged, this, &MainTabWidget::OnCleanChanged);
    connect(pdf, &PdfDocument::FilePathNameChanged, this, &MainTabWidget::OnDocumentFilePathNameChanged);
  }
  MainWindow* window = GetMainWindow();
  // The second hint goes to one view at most: the first document inserted while bubbles are
  // enabled. The flag then keeps it from all later ones.
  if (!bubbleHintStep2Assigned_ && window && window->GetBubblesEnabledFlag()) {
    view->SetBubbleHintsEnabled(true);
    bubbleHintStep2Assigned_ = true;
    connect(view, &MainDocView::ShowBubbleHintStep2Signal, this, &MainTabWidget::ShowBubbleHintStep2);
  } else {
    view->SetBubbleHintsEnabled(false);
  }
  // Sent last, when the view is in its tab, set up and connected.
  emit DocumentOpened(view);
}

void MainTabWidget::RemovePlaceholder(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  // Taking the entry out makes a second call for the same factory do nothing, so several reports
  // about one opening may arrive.
  MainDocViewOverlay* overlay = placeholders_.take(factory);
  if (!overlay) return;
  if (auto* progress = qobject_cast<ListeningProgressDialog*>(overlay->GetShownDialog()))
    dispatcher->RemoveListener(factory, progress);
  overlay->ShowDialog(nullptr);
  // The index is -1 when the user has already closed the tab; the overlay still has to be deleted
  // then.
  const int index = indexOf(overlay);
  if (index >= 0) removeTab(index);
  overlay->deleteLater();
}

void MainTabWidget::OnDocumentOpenFailed(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  KAX_TABS_LOG("OnDocumentOpenFailed") << "start";
  // Each dialog runs an event loop, and the program may close in it: the window, the
  // dispatcher and the factory may all be gone when it returns. The errors are copied first.
  // The dialog says in a sentence what went wrong; the record stays behind its clipboard button
  // (and in the log, where the factory wrote it).
  std::vector<std::function<void(QWidget*)>> dialogs;
  const QString fileName = QFileInfo(factory->GetFilePath()).fileName();
  // Turns one error into a dialog to be shown later. The closure holds copies of both texts, so
  // showing it needs nothing from the factory. Several recorded errors give several dialogs, one
  // after the other in the order of the tests below.
  const auto add = [&dialogs, &fileName](bool has, std::int32_t code, QString record,
                                         QString description = {}) {
    if (!has) return;
    const QString summary = OpenFailureText(fileName, code, description);
    dialogs.push_back(
        [summary, record](QWidget* parent) { KaxErrorMessageDialog::ShowError(summary, record, parent); });
  };
  if (factory->HasTolkError()) {
    const Tolk::Error error = factory->GetLastTolkError();
    add(true, MapTolkErrorCode(error.GetCode()), TolkErrorToText(error, false));
  }
  if (factory->HasMoskError()) {
    // This is the only error whose description is passed on; OpenFailureText searches it for the
    // PDF version or the encryption method.
    const Mosk::Error error = factory->GetLastMoskError();
    add(true, MapMoskErrorCode(error.GetCode()), MoskErrorToText(error, false),
        EightBitToText(error.GetDescription(0)));
  }
  if (factory->HasFennError()) {
    const Fenn::Error error = factory->GetLastFennError();
    add(true, MapFennErrorCode(error.GetCode()), FennErrorToText(error, false));
  }
  if (factory->HasKaxError()) {
    const Error error = factory->GetLastKaxError();
    add(true, error.GetCode(), ErrorToText(error, false));
  }
  const QPointer<MainTabWidget> self(this);
  const QPointer<MainDocumentDispatcher> dispatcherAlive(dispatcher);
  const QPointer<DocumentFactory> factoryAlive(factory);
  // The placeholder stays until the dialogs are done, so that they have it as their parent. If it
  // goes in the meantime, the pointer turns null and the next dialog has no parent.
  const QPointer<MainDocViewOverlay> overlay(placeholders_.value(factory));
  for (const auto& show : dialogs) {
    show(overlay.data());
    // `self` must be tested first, because window() is a call on this widget. A hidden window also
    // ends the series, and the placeholder is then left alone.
    if (!self || !window()->isVisible()) return;
  }
  if (dispatcherAlive && factoryAlive) RemovePlaceholder(dispatcher, factory);
  KAX_TABS_LOG("OnDocumentOpenFailed") << "end";
}

QString MainTabWidget::OpenFailureText(const QString& fileName, std::int32_t code,
                                       const QString& description) {
  switch (code) {
    case ERR_PDF_UNSUPPORTED_VERSION: {
      // The library names the version it found: "PDF version 2.0 in the header".
      static const QRegularExpression versionPattern(QStringLiteral("version ([0-9]+\\.[0-9]+)"));
      const QRegularExpressionMatch found = versionPattern.match(description);
      // With the description above this gives "PDF 2.0"; a description without such a number falls
      // back to the general wording.
      const QString version = found.hasMatch() ? tr("PDF %1").arg(found.captured(1)) : tr("a PDF version");
      // Both values go into one arg() call, which replaces the markers in a single pass. With
      // chained calls, a file name containing "%2" would itself be filled with the version.
      return tr("The file \"%1\" cannot be opened: it is written in %2, which this program does not read "
                "(it reads PDF 1.0 to 1.7). If the program that made the file can save it as PDF 1.7 or "
                "older, save it that way and open that copy. \"Copy to clipboard\" copies the details of "
                "the error.")
          .arg(fileName, version);
    }
    case ERR_PDF_INCOMPATIBLE_SEC_HANDLER: {
      // The method is named only when the description contains "AES-256"; any other text gets the
      // general wording.
      const QString method = description.contains(QLatin1String("AES-256")) ? tr("256-bit AES encryption")
                                                                            : tr("an encryption method");
      return tr("The file \"%1\" cannot be opened: it is protected with %2, which this program does not "
                "read. Save a copy of it without this protection (or with 128-bit AES) in a program that "
                "reads it, and open that copy. \"Copy to clipboard\" copies the details of the error.")
          .arg(fileName, method);
    }
    case ERR_FILE_OPEN:
    case ERR_FILE_IO:
    case ERR_FILE_NOT_OPEN:
      return tr("The file \"%1\" could not be read. Check that it is still there and that you may read it, "
                "then open it again.")
          .arg(fileName);
    case ERR_NOT_ENOUGH_MEMORY:
    case ERR_NOT_ENOUGH_RESOURCES:
      return tr("There was not enough memory to open \"%1\". Close other documents or programs and open it "
                "again.")
          .arg(fileName);
    default:
      return tr("The file \"%1\" cannot be opened: it is damaged, incomplete or not a document this program "
                "reads. If it was downloaded or copied, get it again; otherwise save it again from the program "
                "that made it. \"Copy to clipboard\" copies the details of the error.")
          .arg(fileName);
  }
}

void MainTabWidget::OnUnsupportedDocumentFormat(MainDocumentDispatcher* dispatcher,
                                                DocumentFactory* factory) {
  KAX_TABS_LOG("OnUnsupportedDocumentFormat") << "start";
  // Both values are read before RemovePlaceholder, which takes the entry out of the map. An
  // opening that had no placeholder ends here without a message.
  const bool hadPlaceholder = placeholders_.contains(factory);
  const QFileInfo file(factory->GetFilePath());
  RemovePlaceholder(dispatcher, factory);
  // Nothing is read after the message: the program may close while it is up. The box stands
  // over the window rather than the active window (possibly none), so that it goes with the
  // window; a box without a parent would outlive it and hold every event loop below its own.
  if (hadPlaceholder)
    KaxMessageBox::Critical(tr("Unsupported format %1 for document %2").arg(file.suffix(), file.fileName()),
                            QMessageBox::Ok, QMessageBox::Ok, window());
  KAX_TABS_LOG("OnUnsupportedDocumentFormat") << "end";
}

void MainTabWidget::OnDocumentOpenCancelled(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) {
  KAX_TABS_LOG("OnDocumentOpenCancelled") << "start";
  RemovePlaceholder(dispatcher, factory);
  KAX_TABS_LOG("OnDocumentOpenCancelled") << "end";
}

void MainTabWidget::OnCurrentTabChanged(int index) {
  // The index is -1 when the last tab has gone.
  if (index < 0) return;
  tabBar_->StyleLabels(index);
  MainDocView* view = GetDocView(index);
  // A placeholder has its label styled but no view to focus or report, so CurrentTabChanged is not
  // sent for it.
  if (!view) return;
  view->setFocus(Qt::OtherFocusReason);
  emit CurrentTabChanged(view->GetViewMode(), view->GetFittingMode(), view->GetZoom(),
                         view->GetCurrentPageNo(), view->GetReadOnlyDocument()->GetPageCount());
}

// Returns true when closing may go on: no conversion is running, or the user agreed to stop it and
// its thread has ended. Any other answer, or the loss of this widget or the view during the
// question, returns false.
bool MainTabWidget::StopConversionBeforeClosing(MainDocView* view) {
  BasicConversionDocument* document = view->GetDocument();
  if (!document || document->GetDocumentInteractionMode() != DocumentModeBusy) return true;
  const QPointer<MainTabWidget> self(this);
  const QPointer<MainDocView> viewAlive(view);
  const QString name = QFileInfo(view->GetReadOnlyDocument()->GetFilePathName()).fileName();
  const QMessageBox::StandardButton answer = KaxMessageBox::Question(
      tr("A conversion of '%1' is running. Stop it and close the document?").arg(name),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No, window());
  if (!self || !viewAlive || answer != QMessageBox::Yes) return false;
  // The worker reads the document to its end: it stops at its next poll of the cancel flag, and
  // the document may go only once its thread has finished.
  if (AsyncDocumentConverter* worker = document->GetAsyncDocumentConverter()) {
    // The conversion may have finished while the question was open; there is nothing to cancel
    // then.
    if (worker->isRunning()) {
      KAX_TABS_LOG("StopConversionBeforeClosing") << "Cancelling the conversion of " << name;
      worker->Cancel();
      // Blocks the calling thread until the worker's run() has returned.
      worker->wait();
    }
  }
  return true;
}

// Accepts a null view and does nothing then, so callers can pass the current view without testing
// for one.
void MainTabWidget::CommitFieldEdit(MainDocView* view) {
  if (MainFormFieldsControler* fields = view ? view->GetMainFormFieldsControler() : nullptr)
    fields->CommitFieldEdit();
  // So do words typed into a text box or a pop-up note.
  if (AnnotationController* annotations = view ? view->GetAnnotationController() : nullptr)
    annotations->CommitTyping();
}

// Returns whether the tab may go. No change, or the answer No, gives true; Cancel, or a program
// that is ending, gives false; Yes gives the result of the save.
bool MainTabWidget::SaveChangesBeforeClosing(MainDocView* view) {
  auto* pdf = qobject_cast<PdfDocument*>(view->GetReadOnlyDocument());
  // A value still being typed into a field counts as a change.
  CommitFieldEdit(view);
  // A document that is not a PdfDocument has no undo stack to ask and closes without a question.
  if (!pdf || pdf->GetUndoStack()->IsClean()) return true;
  // The program ends without its user: the changes are neither saved nor asked about.
  if (Application::IsEnding()) return false;
  const QPointer<MainTabWidget> self(this);
  const QPointer<MainDocView> viewAlive(view);
  const QMessageBox::StandardButton answer = KaxMessageBox::Question(
      tr("Do you want to save changes to '%1' before closing?").arg(pdf->GetFileName()),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, window());
  if (!self || !viewAlive) return false;
  if (answer == QMessageBox::No) return true;
  // Closing the box with Escape counts as Cancel, so the tab stays.
  if (answer != QMessageBox::Yes) return false;
  // A failed save keeps the tab, so that the changes are not lost with it.
  return SaveInPlace(pdf, view, "Velmora::Kax::MainTabWidget::CloseTab");
}

// Returns true only when the document was written, either into its own file or through the Save As
// offered here. Failures are logged under the caller's name in `function` and shown to the user,
// and no exception of Save leaves this method.
bool MainTabWidget::SaveInPlace(PdfDocument* pdf, QWidget* parent, const char* function) {
  const QString path = pdf->GetFilePathName();
  // Written into after another program changed, replaced or removed it, the file would be
  // damaged or the changes lost: nothing is written, and Save As is offered instead.
  if (const PdfDocument::FileChange change = pdf->CheckOwnFile(); change != PdfDocument::FileChange::None) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function))
        << "The file was changed by another program since it was opened: " << path;
    const QPointer<MainTabWidget> self(this);
    const QPointer<PdfDocument> document(pdf);
    const QPointer<QWidget> over(parent);
    KaxMessageBox box(QMessageBox::Warning, KaxMessageBox::ErrorTitle(),
                      ChangedFileText(pdf->GetFileName(), change, false), QMessageBox::Cancel, parent);
    QPushButton* saveAs = box.addButton(tr("Save As..."), QMessageBox::AcceptRole);
    box.setDefaultButton(saveAs);
    box.exec();
    // Cancel and closing the box both end here with nothing written. The pointers are tested
    // before the box's answer counts, since the document may have gone while it was open.
    if (!self || !document || box.clickedButton() != saveAs) return false;
    return SaveAs(document, over);
  }
  try {
    pdf->Save();
    // The notice is taken after the save has returned, so a save that throws leaves it untouched.
    TellSaveNotice(pdf, parent);
    return true;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
    // The library's error is converted to the program's own type for the sentence, while the
    // record keeps the library's form for the clipboard.
    KaxErrorMessageDialog::ShowError(SaveFailureText(path, Error(error), false),
                                     MoskErrorToText(error, false), parent);
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
    KaxErrorMessageDialog::ShowError(SaveFailureText(path, error, false), ErrorToText(error, false), parent);
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "Some unknown exception is caught";
    KaxErrorMessageDialog::ShowError(Error(ERR_UNKNOWN, function, __LINE__, 0, std::string()), nullptr);
  }
  return false;
}

namespace {

// Why the system refuses to write `path` (a file, else its folder): the error number, 0 when
// nothing stands in the way; `onFile` says which of the two refused.
int ProbeWriteRefusal(const QString& path, bool* onFile) {
  // access() takes bytes, so the name is converted to the encoding the system uses for file names.
  const QByteArray file = QFile::encodeName(path);
  *onFile = true;
  // Two calls tell a missing file from a refused one: a missing file fails the first and the
  // folder is probed instead. For an existing file without write permission the second call fails,
  // and errno holds its reason, such as EACCES.
  if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0) return errno;
  *onFile = false;
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  if (::access(folder.constData(), W_OK) != 0) return errno;
  return 0;
}

}  // namespace

// Composes the message from what failed, why and what to do about it. `saveAs` changes the first
// and last parts: a failed Save points to Save As, while a failed Save As asks for another place.
QString MainTabWidget::SaveFailureText(const QString& path, const Error& error, bool saveAs) {
  const QFileInfo target(path);
  const QString name = target.fileName();
  const QString folder = QDir::toNativeSeparators(target.absolutePath());
  // The system's error number, where the library kept one.
  int reason = 0;
  // The first non-zero code wins. With codes 0, 28 and 13 the loop ends with 28; with zeros alone,
  // `reason` stays 0.
  for (std::uint8_t i = 0; i < error.GetCount() && reason == 0; ++i)
    reason = static_cast<int>(error.GetSecondaryCode(i));
  bool onFile = false;
  if (reason == 0 && error.GetCode() == ERR_FILE_READ_ONLY) {
    // The file was opened for reading only, because it could not be written then: what stands in
    // the way is asked again now.
    reason = ProbeWriteRefusal(path, &onFile);
    // Nothing refuses writing any more, but this document's file is still open for reading only.
    // It is reported as a missing permission on the file, since a reason of 0 would lose that
    // explanation.
    if (reason == 0) {
      reason = EACCES;
      onFile = true;
    }
  } else if (reason == EEXIST || reason == EISDIR) {
    onFile = true;
  }

  QString why;
  // The default suits every reason tied to the folder, the file or its name; only the cases below
  // that need other advice set it.
  enum class Advice { OtherFolder, FreeSpace, TryElsewhere } advice = Advice::OtherFolder;
  switch (reason) {
    case EROFS:
      why = tr("the folder is on a drive that can only be read");
      break;
    // A code that came from the library leaves `onFile` false, so the text blames the folder; it
    // blames the file only after the probe above.
    case EACCES:
      why = onFile ? tr("you do not have permission to change the file")
                   : tr("you do not have permission to write in the folder");
      break;
    case EPERM:
      why = onFile ? tr("the file is locked against changes") : tr("the folder is locked against changes");
      break;
    case ENOSPC:
    case EDQUOT:
      why = tr("there is no space left on the drive");
      advice = Advice::FreeSpace;
      break;
    case ENOENT:
    case ENOTDIR:
      why = tr("the folder does not exist");
      break;
    case EEXIST:
    case EISDIR:
      why = tr("a folder or file of that name is in the way");
      break;
    case ENAMETOOLONG:
      why = tr("the name is too long");
      break;
    // Neither the library nor the probe gave a number, so the text names no cause.
    case 0:
      why = tr("the document could not be written");
      advice = Advice::TryElsewhere;
      break;
    default:
      // strerror() answers in the encoding of the current locale, hence the conversion from local
      // 8-bit text.
      why = tr("the system reports \"%1\"").arg(QString::fromLocal8Bit(std::strerror(reason)));
      advice = Advice::TryElsewhere;
      break;
  }

  QString what = saveAs ? tr("The document could not be saved as \"%1\" in the folder \"%2\": %3.")
                        : tr("The changes to \"%1\" could not be saved in the folder \"%2\": %3.");
  // One call fills all three markers, so a "%2" or "%3" within a file name is not taken for a
  // marker. On a full drive a plain save of a.pdf reads: The changes to "a.pdf" could not be saved
  // in the folder "/home/docs": there is no space left on the drive.
  what = what.arg(name, folder, why);
  QString todo;
  switch (advice) {
    case Advice::OtherFolder:
      todo = saveAs ? tr("Choose a folder you may write to and save again.")
                    : tr("Use Save As to save the document in a folder you may write to.");
      break;
    case Advice::FreeSpace:
      todo = saveAs ? tr("Free some space on the drive, or choose another drive, and save again.")
                    : tr("Free some space on the drive and save again, or use Save As to save the document "
                         "on another drive.");
      break;
    case Advice::TryElsewhere:
      todo = saveAs ? tr("Try saving in another folder.")
                    : tr("Use Save As to save the document under another name or in another folder.");
      break;
  }
  return what + QLatin1Char(' ') + todo + QLatin1Char(' ') +
         tr("Your changes are still open here, and Undo still takes them back. \"Copy to clipboard\" copies "
            "the details of the error.");
}

// Returns true when the tab is closed and false when the index has no page or closing was refused.
// Placeholders and document views take separate paths, as a placeholder has nothing to save.
bool MainTabWidget::CloseTab(int index) {
  QWidget* page = widget(index);
  if (!page) return false;
  if (auto* overlay = qobject_cast<MainDocViewOverlay*>(page)) {
    // A placeholder: its opening is given up, and the dispatcher's report of the cancellation
    // finds no tab left and lets the placeholder go.
    const QPointer<MainTabWidget> self(this);
    const QPointer<MainDocViewOverlay> overlayAlive(overlay);
    // A reverse lookup from overlay to factory. It gives null once the placeholder has been taken
    // out of the map, and the overlay is then deleted here because no report about it will follow.
    if (DocumentFactory* factory = placeholders_.key(overlay, nullptr)) {
      // Copied, because the receivers of the signal may dispose of the factory while it is being
      // emitted.
      const QString path = factory->GetFilePath();
      // The dialog on show tells which stage the opening has reached: loading with progress, or
      // waiting for a password. Each has its own cancellation signal.
      if (qobject_cast<ListeningProgressDialog*>(overlay->GetShownDialog()))
        emit DocumentOpenCancelled(path);
      else
        emit DocumentPasswordCancelled(path);
    } else {
      overlay->deleteLater();
    }
    // The signal may already have led to RemovePlaceholder, so the tab is removed only if it is
    // still there.
    if (self && overlayAlive && indexOf(overlay) >= 0) removeTab(indexOf(overlay));
    return true;
  }
  auto* view = qobject_cast<MainDocView*>(page);
  if (!view) return false;
  const QPointer<MainTabWidget> self(this);
  // The order matters: the conversion has to be stopped before the document is saved, and a
  // refusal there skips the question about saving.
  if (!StopConversionBeforeClosing(view) || !SaveChangesBeforeClosing(view)) return false;
  if (!self) return false;
  MainWindow* window = GetMainWindow();
  // Closing a document turns the bubble hints off.
  if (window && window->GetBubblesEnabledFlag()) window->GetBubbleHintController()->SetBubblesEnabled(false);
  // The questions ran event loops: the tab may stand elsewhere now.
  const int at = indexOf(view);
  if (at < 0) return false;
  IReadOnlyDoc* document = view->GetReadOnlyDocument();
  // removeTab() takes the page out without deleting it, so the view and the document can still be
  // used by the receivers of DocumentClosed.
  removeTab(at);
  emit DocumentClosed(view);
  // The view goes first: it withdraws its jobs from the document's render thread.
  view->deleteLater();
  document->deleteLater();
  return true;
}

void MainTabWidget::CloseCurrentTab() {
  if (currentIndex() >= 0) CloseTab(currentIndex());
}

void MainTabWidget::SaveCurrentDoc() {
  // Must come before the test for changes: a value still being typed reaches the undo stack only
  // when it is committed, and would otherwise be left out of the save.
  CommitFieldEdit(GetCurrentDocView());
  // A document as it was opened or last saved has nothing to write: the file stays as it is
  // (a field only clicked into and left, say).
  if (auto* pdf = qobject_cast<PdfDocument*>(GetCurrentDocument()); pdf && !pdf->GetUndoStack()->IsClean())
    SaveInPlace(pdf, GetCurrentDocView(), "Velmora::Kax::MainTabWidget::SaveCurrentDoc");
}

void MainTabWidget::SaveCurrentDocAs() {
  CommitFieldEdit(GetCurrentDocView());
  // Unlike SaveCurrentDoc, this does not ask for unsaved changes, so an unchanged document can be
  // copied too.
  if (auto* pdf = qobject_cast<PdfDocument*>(GetCurrentDocument())) SaveAs(pdf, GetCurrentDocView());
}

// Asks for a target and writes the document there. Returns false when the user cancels, when the
// target is refused or when writing fails; in the last two cases the user has been told why.
bool MainTabWidget::SaveAs(PdfDocument* pdf, QWidget* parent) {
  const QPointer<PdfDocument> document(pdf);
  const QPointer<QWidget> over(parent);
  const QString path = ChooseSaveFile(this, pdf->GetFileName(), tr("Adobe PDF Files (*.pdf)"), nullptr,
                                      tr("Save As"), QString(), false);
  // A null path means that the chooser was cancelled. The document may have gone while it was
  // open.
  if (path.isNull() || !document) return false;
  // The two refusals of SaveTo said in words: the chosen path is the open file, changed
  // elsewhere; or the copy would need bytes of the open file that another program has written
  // over.
  if (document->IsOwnFile(path)) {
    if (const PdfDocument::FileChange change = document->CheckOwnFile(); change != PdfDocument::FileChange::None) {
      KaxMessageBox::ShowError(over, ChangedFileText(QFileInfo(path).fileName(), change, true));
      return false;
    }
  } else if (!document->HoldsOwnBytes()) {
    KaxMessageBox::ShowError(over, SourceBytesGoneText(QFileInfo(path).fileName(), document->GetFileName()));
    return false;
  }
  Error error;
  // This reports failure through `error` and not by an exception, so the result has to be read
  // from it.
  document->SaveTo(path, &error);
  // The record is in the log already (SaveTo wrote it) and stays behind the clipboard button.
  if (!error.IsEmpty()) {
    KaxErrorMessageDialog::ShowError(SaveFailureText(path, error, true), ErrorToText(error, false), over);
    return false;
  }
  TellSaveNotice(document.data(), over);
  return true;
}

QString MainTabWidget::ChangedFileText(const QString& name, PdfDocument::FileChange change, bool saveAs) {
  QString what;
  switch (change) {
    case PdfDocument::FileChange::Removed:
      what = tr("\"%1\" was removed or moved by another program since it was opened here, so your changes "
                "were not saved into it.");
      break;
    case PdfDocument::FileChange::Replaced:
      what = tr("\"%1\" was replaced with another file by another program since it was opened here. Your "
                "changes were not saved into it, so that the other file stays as it is.");
      break;
    // Every change other than a removal or replacement is described as a change of content;
    // callers have ruled out None before.
    default:
      what = tr("\"%1\" was changed by another program since it was opened here. Your changes were not "
                "saved into it, so that what the other program wrote stays as it is.");
      break;
  }
  const QString todo = saveAs ? tr("Choose another name or folder to save the document.")
                              : tr("Use Save As to save the document under another name or in another folder.");
  // The name is filled in before the other sentences are appended.
  return what.arg(name) + QLatin1Char(' ') + todo + QLatin1Char(' ') +
         tr("Your changes are still open here, and Undo still takes them back.");
}

QString MainTabWidget::SourceBytesGoneText(const QString& name, const QString& sourceName) {
  // One call replaces both places where the source file's name stands.
  return tr("The document could not be saved as \"%1\": \"%2\", the file it was opened from, was changed by "
            "another program since it was opened here, and the document still reads parts of its pages from "
            "that file, which no longer holds them. Nothing was written. Open \"%2\" again to see what it "
            "holds now.")
      .arg(name, sourceName);
}

void MainTabWidget::TellSaveNotice(PdfDocument* pdf, QWidget* parent) {
  const QString notice = pdf->TakeSaveNotice();
  if (!notice.isEmpty()) KaxMessageBox::ShowInformation(parent, notice);
}

void MainTabWidget::OnCleanChanged(bool clean) {
  // The stack that sent the signal identifies the document. Tabs can be moved, so their current
  // indexes are searched for on each signal and not remembered from insertion.
  QObject* stack = sender();
  for (int i = 0; i < count(); ++i) {
    MainDocView* view = GetDocView(i);
    auto* pdf = view ? qobject_cast<PdfDocument*>(view->GetReadOnlyDocument()) : nullptr;
    if (pdf && pdf->GetUndoStack() == stack) tabBar_->SetTabClean(i, clean);
  }
}

void MainTabWidget::OnDocumentFilePathNameChanged(QString path) {
  QObject* document = sender();
  for (int i = 0; i < count(); ++i) {
    MainDocView* view = GetDocView(i);
    // Compared by identity and not by path, as the path is the very thing that has changed. The
    // search continues, so every view of the document is updated.
    if (!view || view->GetReadOnlyDocument() != document) continue;
    tabBar_->SetTabFileName(i, QFileInfo(path).fileName());
    setTabToolTip(i, path);
  }
}

void MainTabWidget::ShowBubbleHintStep2() {
  if (MainWindow* window = GetMainWindow()) window->GetBubbleHintController()->ShowBubble(1);
}

void MainTabWidget::resizeEvent(QResizeEvent* event) {
  // Stored before the base class lays out the pages, so that code run by that layout reads the new
  // size.
  lastSize_ = event->size();
  QTabWidget::resizeEvent(event);
}

void MainTabWidget::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without tabs the whole area shows a vertical gradient; with tabs it is a plain dark grey
    // behind the pages. The painter ends with the block, before the base class paints.
    if (count() == 0) {
      QLinearGradient gradient(0, 0, 0, height());
      gradient.setColorAt(0, QColor(QStringLiteral("#7F330D")));
      gradient.setColorAt(1, QColor(QStringLiteral("#CC671F")));
      painter.fillRect(rect(), gradient);
    } else {
      painter.fillRect(rect(), QColor(51, 51, 51));
    }
  }
  QTabWidget::paintEvent(event);
}

}  // namespace Velmora::Kax
