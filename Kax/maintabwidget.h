#pragma once
// The tabs of the main window: one per open document, and a placeholder per file that is
// being opened. As the listener of every opening it turns the dispatcher's reports into tabs,
// the progress and password entries of the placeholders, error messages and signals.
#include <QMap>
#include <QStringList>
#include <QTabWidget>

#include "Kax/documentfactory.h"

namespace Velmora::Kax {

class MainDocView;
class MainDocViewOverlay;
class ModeManager;

class MainTabWidget : public QTabWidget, public AbstractDocumentFactoryListener {
  Q_OBJECT

 public:
  MainTabWidget(ModeManager* modeManager, QWidget* parent = nullptr);

  // The view of the current tab; none when it shows an opening in progress or there is none.
  MainDocView* GetCurrentDocView() const;
  MainDocView* GetDocView(int index) const;
  // The placeholder of a file being opened, none when it has none.
  MainDocViewOverlay* GetPlaceholder(DocumentFactory* factory) const { return placeholders_.value(factory); }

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
  bool CloseTab(int index);
  void CloseCurrentTab();

 signals:
  void DocumentOpened(Velmora::Kax::MainDocView* view);
  void DocumentClosed(Velmora::Kax::MainDocView* view);
  void DocumentOpenCancelled(QString path);
  void DocumentPasswordChanged(QString path, QString password);
  void DocumentPasswordCancelled(QString path);

 private slots:
  void OnPasswordDialogAccepted();
  void OnPasswordDialogCancelled();
  void OnProgressDialogCancelled();

 private:
  void AddPlaceholderTab(MainDocViewOverlay* overlay, DocumentFactory* factory);
  void ShowPasswordDialog(DocumentFactory* factory);
  void InsertDocumentTab(MainDocView* view, int index);
  // Unregisters the progress shown on the placeholder, removes what it shows, its tab and the
  // placeholder itself, and forgets it.
  void RemovePlaceholder(MainDocumentDispatcher* dispatcher, DocumentFactory* factory);
  // Shows a modal error box; false when the tab widget was deleted or its window closed while
  // the box was up, so that the caller touches nothing more.
  bool ShowError(const QString& text);
  // One box after the other, until the window closes.
  void ShowErrors(const QStringList& texts);

  QMap<DocumentFactory*, MainDocViewOverlay*> placeholders_;
  ModeManager* modeManager_;
};

}  // namespace Velmora::Kax
