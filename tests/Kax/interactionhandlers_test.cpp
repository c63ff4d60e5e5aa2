// The interaction handlers as users meet them: a three-page PDF in a document view on the
// virtual X server, the mouse driven with QTest on the view's viewport, in snapshot, form-field
// editing and content-editing modes; the tool handlers also directly with scene events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Conversion/conversionselectioncontroller.h"
#include "Kax/Views/docviewmousehandler.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Widgets/kaxmessagedialog.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/menukit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Kax::Testing {

namespace {

// Closes every message box that shows, keeping its text.
class HandlerTestMessages {
 public:
  HandlerTestMessages() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (qobject_cast<QMessageBox*>(modal) || qobject_cast<KaxMessageDialog*>(modal)) {
        texts.append(MessageText(modal));
        static_cast<QDialog*>(modal)->accept();
      }
    });
    timer_.start(20);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

// A tool item that writes down every event it is given.
class HandlerTestTool : public QGraphicsObject {
 public:
  QRectF boundingRect() const override { return QRectF(0, 0, 10, 10); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
  QStringList events;

 protected:
  void hoverEnterEvent(QGraphicsSceneHoverEvent*) override { events << "hover-enter"; }
  void hoverMoveEvent(QGraphicsSceneHoverEvent*) override { events << "hover-move"; }
  void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override { events << "hover-leave"; }
  void mousePressEvent(QGraphicsSceneMouseEvent*) override { events << "press"; }
  void mouseMoveEvent(QGraphicsSceneMouseEvent*) override { events << "move"; }
  void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { events << "release"; }
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) override { events << "double"; }
};

class InteractionHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    const std::filesystem::path file = scratch_.Path() / "three.pdf";
    KaxOpenWriteManyPagePdf(file, 3);
    document_ = std::make_unique<PdfDocument>(KaxOpenQPath(file), QString(), nullptr);
    view_.reset(MainDocView::CreateMainDocView(document_.get(), nullptr, nullptr));
    view_->FinishSetUp();
    // Tall enough for all three pages, so nothing scrolls.
    view_->resize(640, 900);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (quint32 n = 1; n <= 3; ++n)
            if (!view_->GetPageItem(n)->HasImage()) return false;
          return true;
        },
        60000));
  }
  void TearDown() override {
    view_.reset();
    document_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QWidget* Viewport() const { return view_->GetGraphicsView()->viewport(); }
  // A point of page `n` given in the page item's coordinates, in the viewport.
  QPoint OnPage(quint32 n, QPointF inItem) const {
    return view_->GetGraphicsView()->mapFromScene(view_->GetPageItem(n)->mapToScene(inItem));
  }
  void SetMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
    document_->SetDocumentInteractionMode(mode, subMode);
  }
  // What the screen shows of a scene rectangle.
  QImage Grab(const QRectF& sceneRect) const {
    const QPoint global =
        Viewport()->mapToGlobal(view_->GetGraphicsView()->mapFromScene(sceneRect.topLeft()));
    return view_->screen()
        ->grabWindow(0, global.x(), global.y(), int(sceneRect.width()), int(sceneRect.height()))
        .toImage()
        .convertToFormat(QImage::Format_RGB888);
  }

  Velmora::Testing::ScratchFolder scratch_;
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
};

TEST_F(InteractionHandlersTest, SnapshotSelectsOnOnePageAndCopiesWhatTheScreenShows) {
  const struct {
    const char* name;
    quint32 current;
    bool stopOnPage2First;  // the drag touches page 2 alone before it reaches page 3
    quint32 chosen;
  } cases[] = {
      {"page 3 current", 3, false, 3},
      {"neither current", 1, false, 2},
      {"page 2 chosen, then dragged onto page 3 while current", 3, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerTestMessages messages;
    // All three pages are in sight, so the current page is the document's to set; the view
    // lays the pages out again at a mode change, so it is set afterwards.
    SetMode(DocumentModeConversion, DocumentSubModeSnapshot);
    document_->SetCurrentPageNo(c.current);
    ASSERT_EQ(view_->GetMouseHandler(), view_->GetSnapshotMouseHandler());
    const QPoint start = OnPage(2, QPointF(40, 150));
    // Both pages hold a blue bar between 157 and 237 pixels from their tops.
    const QPoint end = OnPage(3, QPointF(300, 200));
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, start);
    if (c.stopOnPage2First) QTest::mouseMove(Viewport(), OnPage(2, QPointF(200, 200)));
    QTest::mouseMove(Viewport(), end);

    SnapshotDocViewMouseHandler* handler = view_->GetSnapshotMouseHandler();
    ASSERT_EQ(handler->GetSelectedPageNo(), c.chosen);
    MainDocViewPageItem* item = view_->GetPageItem(c.chosen);
    const QRectF drag = QRectF(view_->MapToScene(start), view_->MapToScene(end)).normalized();
    const QRectF expected = drag.intersected(item->sceneBoundingRect());
    EXPECT_EQ(handler->GetSelection(), expected);
    EXPECT_EQ(item->GetSnapshotSelection(), item->mapRectFromScene(expected));
    const quint32 other = c.chosen == 2 ? 3 : 2;
    EXPECT_TRUE(view_->GetPageItem(other)->GetSnapshotSelection().isNull());

    QGuiApplication::clipboard()->clear();
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, end);
    EXPECT_EQ(messages.texts, QStringList{"The selected area has been copied to the clipboard."});
    EXPECT_TRUE(item->GetSnapshotSelection().isNull());
    EXPECT_EQ(document_->GetDocumentInteractionMode(), DocumentModeConversion);
    EXPECT_EQ(document_->GetDocumentInteractionSubMode(), DocumentSubModeConversion);

    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(copied.size(), expected.size().toSize());
    bool blue = false;
    for (int y = 0; y < copied.height() && !blue; ++y)
      blue = copied.pixelColor(copied.width() / 2, y) == QColor(0, 0, 255);
    EXPECT_TRUE(blue) << "the copied area holds part of the page's bar";
    // Once the message is gone and the outline repainted away, the screen shows the same.
    QImage shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          shown = Grab(expected);
          return shown == copied;
        },
        5000));
  }
}

TEST_F(InteractionHandlersTest, SnapshotClickWithoutADragSelectsNothing) {
  HandlerTestMessages messages;
  SetMode(DocumentModeConversion, DocumentSubModeSnapshot);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, OnPage(2, QPointF(50, 50)));
  EXPECT_EQ(messages.texts, QStringList{"No selection was made."});
  EXPECT_EQ(document_->GetDocumentInteractionMode(), DocumentModeConversion);
  EXPECT_EQ(document_->GetDocumentInteractionSubMode(), DocumentSubModeConversion);
  EXPECT_NE(view_->GetMouseHandler(), view_->GetSnapshotMouseHandler());
}

TEST_F(InteractionHandlersTest, FormFieldsArePlacedAndSelectedWithTheMouse) {
  SetMode(DocumentModePdfEditing, DocumentSubModeFormFields);
  MainFormFieldsControler* main = view_->GetMainFormFieldsControler();
  MainDocViewPageItem* page2 = view_->GetPageItem(2);
  FormFieldsControler* fields = page2->GetFormFieldsControler();
  ASSERT_EQ(page2->GetMouseHandler(), page2->GetAcroFormMouseHandler());

  // A right click while a field waits opens no context menu; without one it does.
  main->StartAddingNewTextField();
  QTest::mouseClick(Viewport(), Qt::RightButton, {}, OnPage(2, QPointF(60, 60)));
  EXPECT_TRUE(main->GetContextMenuRequests().isEmpty());
  EXPECT_EQ(main->GetActiveFormFieldsControler(), fields);
  EXPECT_TRUE(fields->IsActive());

  // A left click without a drag places it, with the end point (0, 0).
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, OnPage(2, QPointF(60, 70)));
  EXPECT_FALSE(main->GetAddFormsOperationLayer()->IsRectangleVisible());
  EXPECT_TRUE(main->GetAddFormsOperationLayer()->IsVerticalVisible());
  EXPECT_TRUE(main->GetAddFormsOperationLayer()->IsHorizontalVisible());
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, OnPage(2, QPointF(60, 70)));
  ASSERT_EQ(fields->GetItemCount(), 1);
  EXPECT_TRUE(page2->boundingRect().contains(fields->GetItem(0)->GetGeometry()));
  EXPECT_FALSE(main->IsAddingFormField());

  {
    MenuAnswerer closer;
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, OnPage(2, QPointF(60, 60)));
    EXPECT_EQ(closer.Count(), 1);
  }
  EXPECT_EQ(main->GetContextMenuRequests().size(), 1);

  // A drag without a waiting field selects the fields in the rubber band.
  fields->AddField(QRectF(20, 20, 50, 20));
  fields->AddField(QRectF(300, 200, 50, 20));
  fields->AddField(QRectF(90, 50, 40, 40));
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, OnPage(2, QPointF(10, 10)));
  QTest::mouseMove(Viewport(), OnPage(2, QPointF(100, 60)));
  EXPECT_TRUE(fields->IsRubberBandShown());
  EXPECT_EQ(fields->GetRubberBand(), QRectF(10, 10, 90, 50));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, OnPage(2, QPointF(100, 60)));
  EXPECT_EQ(fields->GetSelection(), (QList<int>{0, 2}));
  EXPECT_FALSE(fields->IsRubberBandShown());
  EXPECT_EQ(fields->GetItemCount(), 1);

  // Pressing on another page makes its controller the active one.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, OnPage(3, QPointF(10, 10)));
  EXPECT_EQ(main->GetActiveFormFieldsControler(), view_->GetPageItem(3)->GetFormFieldsControler());
  EXPECT_FALSE(fields->IsActive());
}

TEST_F(InteractionHandlersTest, ToolHandlersAcceptTheMouseAndForwardToTheirTool) {
  MainDocViewPageItem* item = view_->GetPageItem(1);
  const auto accepted = [](NoOpPageItemMouseHandler* handler, QEvent::Type type) {
    QGraphicsSceneMouseEvent event(type);
    event.ignore();
    if (type == QEvent::GraphicsSceneMousePress) handler->OnMousePress(&event);
    if (type == QEvent::GraphicsSceneMouseMove) handler->OnMouseMove(&event);
    if (type == QEvent::GraphicsSceneMouseRelease) handler->OnMouseRelease(&event);
    if (type == QEvent::GraphicsSceneMouseDoubleClick) handler->OnMouseDoubleClick(&event);
    return event.isAccepted();
  };
  for (NoOpPageItemMouseHandler* handler :
       {static_cast<NoOpPageItemMouseHandler*>(item->GetAnnotationMouseHandler()),
        static_cast<NoOpPageItemMouseHandler*>(item->GetCECMouseHandler())}) {
    EXPECT_TRUE(accepted(handler, QEvent::GraphicsSceneMousePress));
    EXPECT_TRUE(accepted(handler, QEvent::GraphicsSceneMouseMove));
    EXPECT_TRUE(accepted(handler, QEvent::GraphicsSceneMouseRelease));
    EXPECT_FALSE(accepted(handler, QEvent::GraphicsSceneMouseDoubleClick));
  }

  // An annotation tool gets everything but double clicks.
  auto* annotationTool = new HandlerTestTool;
  item->GetAnnotationMouseHandler()->SetTool(annotationTool);
  QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverEnter);
  item->GetAnnotationMouseHandler()->OnHoverEnter(&hover);
  item->GetAnnotationMouseHandler()->OnHoverMove(&hover);
  item->GetAnnotationMouseHandler()->OnHoverLeave(&hover);
  accepted(item->GetAnnotationMouseHandler(), QEvent::GraphicsSceneMousePress);
  accepted(item->GetAnnotationMouseHandler(), QEvent::GraphicsSceneMouseDoubleClick);
  EXPECT_EQ(annotationTool->events, (QStringList{"hover-enter", "hover-move", "hover-leave", "press"}));

  // Content editing, through the view: a double click reaches the tool.
  SetMode(DocumentModePdfEditing, DocumentSubModePageContent);
  ASSERT_EQ(item->GetMouseHandler(), item->GetTokenEditMouseHandler());
  QPointer<HandlerTestTool> first = new HandlerTestTool;
  item->GetTokenEditMouseHandler()->SetTool(first);
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, OnPage(1, QPointF(30, 30)));
  EXPECT_TRUE(first->events.contains("double"));

  // Another tool: the old one goes on the next turn of the event loop.
  auto* second = new HandlerTestTool;
  item->GetTokenEditMouseHandler()->SetTool(second);
  EXPECT_FALSE(first.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  item->GetTokenEditMouseHandler()->SetTool(nullptr);
  item->GetAnnotationMouseHandler()->SetTool(nullptr);
}

TEST_F(InteractionHandlersTest, TheViewHandlerFollowsTheDocumentsMode) {
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  NoOpDocViewMouseHandler* conversion = view_->GetMouseHandler();
  // Dragging in conversion mode reaches the conversion selection.
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(Viewport(), QPoint(180, 150));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(180, 150));
  EXPECT_EQ(view_->GetConversionSelectionController()->GetDragRect(),
            QRectF(view_->MapToScene(QPointF(100, 100)), view_->MapToScene(QPointF(180, 150))));

  // Printing and other sub-modes without a handler of their own keep the current one.
  SetMode(DocumentModeBusy, DocumentSubModePrinting);
  EXPECT_EQ(view_->GetMouseHandler(), conversion);
  SetMode(DocumentModeReadOnly, DocumentSubModeReadOnly);
  EXPECT_NE(view_->GetMouseHandler(), conversion);
  // Leaving the custom spreadsheet mode puts the arrow cursor back.
  SetMode(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  EXPECT_EQ(view_->GetPageItem(1)->GetMouseHandler(), view_->GetPageItem(1)->GetCECMouseHandler());
  Viewport()->setCursor(Qt::CrossCursor);
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_EQ(Viewport()->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace

}  // namespace Velmora::Kax::Testing
