#pragma once
// Drives the application as its users do, for the tests that meet it through its window: the
// main controller in-process, a fixture opened into a tab and waited for, positions given in
// page units mapped to the pages' viewport so that QTest's presses, drags, releases, clicks and
// keys reach the real widgets, context menus answered through the active popup, and saves made
// into a scratch folder.
//
//   UiDriver ui;
//   ASSERT_TRUE(ui.Open(KaxOpenFixture("twotables.pdf")));
//   ui.Drag(1, {72, 100}, {300, 200});
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "Kax/ModeManager/modemanager.h"
#include "Kax/PreviewPanel/previewpaneltabbar.h"
#include "Kax/PreviewPanel/previewpanelwidget.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/maincontroller.h"
#include "Kax/undostack.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

class UiDriver {
 public:
  UiDriver() {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    controller_ = StartActiveMainController(&answer_);
    // A modal dialog that nobody answers would hold the test until CTest's time-out: one that
    // stays up for half a minute fails the test with its texts and is closed.
    strayModal_.setInterval(1000);
    QObject::connect(&strayModal_, &QTimer::timeout, [this] { CheckStrayModal(); });
    strayModal_.start();
  }
  ~UiDriver() {
    if (controller_) {
      if (MainWindow* window = controller_->GetMainWindow()) window->close();
      delete controller_;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  bool Started() const { return controller_ != nullptr; }
  MainController* Controller() const { return controller_; }
  MainWindow* Window() const { return controller_ ? controller_->GetMainWindow() : nullptr; }
  MainDocView* View() const { return controller_ ? controller_->GetCurrentView() : nullptr; }
  BasicConversionDocument* Document() const { return View() ? View()->GetDocument() : nullptr; }
  // A file of the scratch folder, for saves.
  std::filesystem::path Scratch(const std::string& name) const { return scratch_ / name; }

  // Opens the file into a tab and waits until its view is current and page 1 holds its image.
  bool Open(const std::filesystem::path& file, int milliseconds = 60000) {
    if (!controller_) return false;
    controller_->OnOpenFileRequested(KaxOpenQPath(file));
    const bool shown = QTest::qWaitFor(
        [&] {
          MainDocView* view = View();
          if (!view || view->GetPageCount() == 0) return false;
          MainDocViewPageItem* first = view->GetPageItem(1);
          return first && first->HasImage();
        },
        milliseconds);
    if (!shown) ADD_FAILURE() << "page 1 of " << file << " did not come up";
    return shown;
  }

  // Opens the file, then chooses Edit > To Edit and Edit > Edit Annotations from the menu bar:
  // true when the window is then in the annotation editing mode.
  bool OpenForAnnotationEditing(const std::filesystem::path& file) {
    if (!Open(file)) return false;
    QMenu* edit = nullptr;
    for (QAction* entry : Window()->menuBar()->actions())
      if (entry->menu() && entry->menu()->title() == "&Edit") edit = entry->menu();
    if (!edit || !ChooseEntry(edit, "To Edit") || !ChooseEntry(edit, "Edit Annotations")) return false;
    return controller_->GetModeManager()->GetSubMode() == 64;
  }

  // Shows the preview panel on its tab `tab` (from 0); null when the window has no panel.
  PreviewPanelWidget* ShowPanel(int tab) {
    Window()->ShowPreviewPanel(true);
    PreviewPanelWidget* panel = Window()->GetPreviewPanel();
    if (panel) panel->GetTabBar()->setCurrentIndex(tab);
    return panel;
  }
  // Undoes every step of the current tab's PDF through Edit > Undo, so that closing it asks
  // nothing.
  void UndoAll() {
    auto* document = View() ? qobject_cast<PdfDocument*>(View()->GetDocument()) : nullptr;
    if (!document) return;
    while (document->GetUndoStack()->CanUndo()) ActionManager::Instance()->GetAction(12)->trigger();
  }
  // Whether pikepdf and PIL (for /usr/bin/python3), pdftoppm and pdftotext are at hand: what the
  // tests that check their edits with the peers need.
  static bool HavePikepdfAndPoppler() {
    using Velmora::Testing::ExitsWith;
using Velmora::Testing::PythonImports;
    using Velmora::Testing::HaveTool;
    return HaveTool("python3") && PythonImports("import pikepdf, PIL") &&
           HaveTool("pdftoppm") && HaveTool("pdftotext");
  }

  // A point of a page, in page units, in the viewport of the pages.
  QPoint ToViewport(quint32 page, QPointF point) const {
    MainDocViewPageItem* item = View()->GetPageItem(page);
    const QPointF inItem(item->MapLengthXFromPage(point.x()), item->MapLengthYFromPage(point.y()));
    return View()->GetGraphicsView()->mapFromScene(item->mapToScene(inItem));
  }
  QWidget* Viewport() const { return View()->GetGraphicsView()->viewport(); }

  void Press(quint32 page, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(Viewport(), button, Qt::NoModifier, ToViewport(page, at));
  }
  void Release(quint32 page, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(Viewport(), button, Qt::NoModifier, ToViewport(page, at));
  }
  void Click(quint32 page, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(Viewport(), button, Qt::NoModifier, ToViewport(page, at));
  }
  // A left-button drag in `steps` moves.
  void Drag(quint32 page, QPointF from, QPointF to, int steps = 8) {
    Press(page, from);
    for (int i = 1; i <= steps; ++i) {
      const QPointF at = from + (to - from) * (double(i) / steps);
      MoveWithButton(ToViewport(page, at));
    }
    Release(page, to);
  }
  void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  // One move of the mouse with the left button held, as within a drag.
  void Move(quint32 page, QPointF at) { MoveWithButton(ToViewport(page, at)); }
  // Where a viewport point lies on the page, in page units: what a gesture at `at` drew.
  QPointF FromViewport(quint32 page, QPoint at) const {
    MainDocViewPageItem* item = View()->GetPageItem(page);
    const QPointF inItem = item->mapFromScene(View()->GetGraphicsView()->mapToScene(at));
    return QPointF(item->MapLengthXToPage(inItem.x()), item->MapLengthYToPage(inItem.y()));
  }

  // Answers the context menu shown next: `answer` gets it from a timer, as a user would.
  void AnswerPopup(std::function<void(QMenu*)> answer, int milliseconds = 10000) {
    popupAnswer_ = std::move(answer);
    (void)QTest::qWaitFor(
        [&] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          if (!menu || !popupAnswer_) return !popupAnswer_;
          auto answer = std::move(popupAnswer_);
          popupAnswer_ = nullptr;
          answer(menu);
          return true;
        },
        milliseconds);
  }
  // Triggers the entry of the shown menu whose text, without its "&", is `text`.
  static bool ChooseEntry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (QString(action->text()).remove('&') != text) continue;
      menu->close();
      action->trigger();
      return true;
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    menu->close();
    return false;
  }

 private:
  void MoveWithButton(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, Viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
  }

  void CheckStrayModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal != strayCandidate_) {
      strayCandidate_ = modal;
      strayTicks_ = 0;
      return;
    }
    if (++strayTicks_ < 30) return;
    QStringList texts{modal->windowTitle()};
    for (QLabel* label : modal->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) texts << label->text();
    }
    ADD_FAILURE() << "a modal dialog stayed unanswered: " << texts.join(" | ").toStdString();
    strayTicks_ = 0;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }

  Velmora::Testing::ScratchFolder scratch_;
  QStringList answer_;
  QTimer strayModal_;
  QPointer<QWidget> strayCandidate_;
  int strayTicks_ = 0;
  MainController* controller_ = nullptr;
  std::function<void(QMenu*)> popupAnswer_;
};

}  // namespace Velmora::Kax::Testing
