#pragma once
#include <cstdint>
// The tabs of the main window: one per open document, and a placeholder per file that is
// being opened. As the listener of every opening it turns the dispatcher's reports into tabs,
// the progress and password entries of the placeholders, error messages and signals. It closes
// tabs (asking before unsaved changes are lost, and before a running conversion is stopped),
// saves the current document in place or under a new name, and marks the tabs of documents
// with unsaved changes.
#include <QMap>
#include <QSet>
#include <QSize>
#include <QTabWidget>

#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/documentfactory.h"

namespace Velmora::Kax {

class MainDocView;
class MainDocViewOverlay;
class MainTabBar;
class MainWindow;
class ModeManager;

class MainTabWidget : public QTabWidget, public AbstractDocumentFactoryListener {
  Q_OBJECT

 public:
  MainTabWidget(ModeManager* modeManager, QWidget* parent = nullptr);

  // The view of the current tab; none when it shows an opening in progress or there is none.
  MainDocView* GetCurrentDocView() const;
  MainDocView* GetDocView(int index) const;
  IReadOnlyDoc* GetCurrentDocument() const;
  // The view of the last tab, in tab order, whose document has the path of `document`.
  MainDocView* FindDocView(IReadOnlyDoc* document) const;
  // The size of the last resize event; (-1, -1) before the first.
  QSize GetLastSize() const { return lastSize_; }
  MainTabBar* GetMainTabBar() const { return tabBar_; }
  // The placeholder of a file being opened, none when it has none.
  MainDocViewOverlay* GetPlaceholder(DocumentFactory* factory) const { return placeholders_.value(factory); }

  // What the error dialog says when the document could not be saved to `path` (in place, or
  // under a new name with `saveAs`) with `error`: what was not saved and where, why (the
  // system's reason the record keeps, or for a file opened read-only the one the system gives
  // now), and what the user can do.
  static QString SaveFailureText(const QString& path, const Error& error, bool saveAs);

  // What the program says when the open file `name` was changed, replaced or removed by another
  // program since it was opened (or last saved) here and so was not saved into: what happened,
  // that the changes are kept, and the way on (Save As; with `saveAs`, another name).
  static QString ChangedFileText(const QString& name, PdfDocument::FileChange change, bool saveAs);
  // What the program says when the document cannot be saved as `name` because its file
  // `sourceName` no longer holds the bytes the document still reads from it.
  static QString SourceBytesGoneText(const QString& name, const QString& sourceName);

  // What the error dialog says when the file `fileName` could not be opened, by the
  // application's code of the failure and the library's description of it: what is wrong and
  // what the user can do.
  static QString OpenFailureText(const QString& fileName, std::int32_t code, const QString& description = {});

  void OnDocumentOpenRequested(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) override;
  void OnDocumentOpenCancelled(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) override;
  void OnDocumentOpenFailed(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) override;
  void OnDocumentSuccessfullyOpened(DocumentFactory* factory, IReadOnlyDoc* document) override;
  void OnFinished() override {}
  void OnMessageChanged(QString) override {}
  void OnProgress(int) override {}
  void OnStarted(int, int, int, QString) override {}
  void OnUnsupportedDocumentFormat(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) override;
  void OnWrongPasswordForDocOpen(MainDocumentDispatcher* dispatcher, DocumentFactory* factory) override;

 public slots:
  // True when the tab went; false when the user kept it, or saving it failed.
  bool CloseTab(int index);
  void CloseCurrentTab();
  void SaveCurrentDoc();
  void SaveCurrentDocAs();
  void OnCleanChanged(bool clean);
  void OnCurrentTabChanged(int index);
  void OnDocumentFilePathNameChanged(QString path);
  void ShowBubbleHintStep2();

 signals:
  void DocumentOpened(Velmora::Kax::MainDocView* view);
  void DocumentClosed(Velmora::Kax::MainDocView* view);
  // The view mode, fitting mode, zoom, current page and page count of the new current view.
  void CurrentTabChanged(int viewMode, int fittingMode, qreal zoom, quint32 currentPageNo, int pageCount);
  void DocumentOpenCancelled(QString path);
  void DocumentPasswordChanged(QString path, QString password);
  void DocumentPasswordCancelled(QString path);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void OnPasswordDialogAccepted();
  void OnPasswordDialogCancelled();
  void OnProgressDialogCancelled();

 private:
  // The window the tab widget stands in; none outside the main window.
  MainWindow* GetMainWindow() const;
  void AddPlaceholderTab(MainDocViewOverlay* overlay, DocumentFactory* factory);
  void ShowPasswordDialog(DocumentFactory* factory);
  void InsertDocumentTab(MainDocView* view, int index);
  // Unregisters the progress shown on the placeholder, removes what it shows, its tab and the
  // placeholder itself, and forgets it.
  void RemovePlaceholder(MainDocumentDispatcher* dispatcher, DocumentFactory* factory);
  // The value a form field of the view holds back until it loses the focus becomes a fill, and
  // words typed into an annotation and not handed on yet become their command.
  static void CommitFieldEdit(MainDocView* view);
  // The two questions of closing a document's tab; false when the tab is to stay.
  bool StopConversionBeforeClosing(MainDocView* view);
  bool SaveChangesBeforeClosing(MainDocView* view);
  // Saves in place; a failure is logged under `function` (a qualified name) and shown over
  // `parent`, and the answer is false.
  bool SaveInPlace(PdfDocument* pdf, QWidget* parent, const char* function);
  // The save dialog for `pdf` and the save under the chosen name; failures are shown over
  // `parent`. True when the document was saved.
  bool SaveAs(PdfDocument* pdf, QWidget* parent);
  // Shows over `parent` what the document's last save has to tell beyond success, if anything.
  void TellSaveNotice(PdfDocument* pdf, QWidget* parent);

  bool bubbleHintStep2Assigned_ = false;
  QSize lastSize_{-1, -1};
  MainTabBar* tabBar_;
  QMap<DocumentFactory*, MainDocViewOverlay*> placeholders_;
  // The files whose password dialog was answered: asked again, the dialog says the password
  // was wrong.
  QSet<QString> passwordsTried_;
  ModeManager* modeManager_;
};

}  // namespace Velmora::Kax
