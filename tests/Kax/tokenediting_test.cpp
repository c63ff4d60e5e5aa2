// Page-content editing on content.pdf ("Hello" over an image, a second text run, a stroked
// triangle): the token objects and their coordinate conventions, the hit tests of the page's
// content editor, selection through the select tool, the selection frame's gestures, and the
// undoable transformations checked in the saved file and on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "Kax/Token_Editing/boundingbox.h"
#include "Kax/Token_Editing/boundingboxrect.h"
#include "Kax/Token_Editing/pageeditingcontroller.h"
#include "Kax/Token_Editing/pdfimagetoken.h"
#include "Kax/Token_Editing/pdfpagecontenteditor.h"
#include "Kax/Token_Editing/pdftexttoken.h"
#include "Kax/Token_Editing/pdfvectortoken.h"
#include "Kax/Token_Editing/pivotitem.h"
#include "Kax/Token_Editing/tokeneditselecttool.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/undostack.h"
#include "pdf/content/content.h"
#include "pdf/dal/document.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/edit/contenttoken.h"
#include "pdf/edit/imagetoken.h"
#include "pdf/edit/texttoken.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/string.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Kax::Testing {

namespace tokenediting_test {

using Tolk::Testing::Word;

class TokenEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = KaxOpenFixture("content.pdf");
    if (!std::filesystem::exists(file_)) GTEST_SKIP() << "content.pdf missing";
    window_ = std::make_unique<ViewKitWindow>(file_);
    ASSERT_TRUE(window_->Exposed());
    View()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModePageContent);
    ASSERT_TRUE(ViewKitWaitForVisibleImages(View()));
  }

  MainDocView* View() const { return window_->View(); }
  PdfDocument* Document() const { return window_->Document(); }
  MainDocViewPageItem* Item() const { return View()->GetPageItem(1); }
  PdfPage* Page() const { return dynamic_cast<PdfPage*>(Item()->GetPage()); }
  PDFPageContentEditor* Editor() const { return Page()->GetContentEditor(); }
  PageEditingController* Controller() const { return Item()->GetPageEditingController(); }
  BoundingBoxRect* Frame() const {
    BoundingBox* box = Controller()->GetBoundingBox();
    return box ? box->GetRectItem() : nullptr;
  }
  QGraphicsView* Graphics() const { return View()->GetGraphicsView(); }

  // Page units (y downwards) to scene pixels and to viewport pixels.
  QPointF SceneOf(QPointF page) const { return Item()->mapToScene(Item()->MapPointFromPage(page)); }
  QPoint ViewportOf(QPointF page) const { return Graphics()->mapFromScene(SceneOf(page)); }
  QPointF HelloCentre() const { return Editor()->GetTextToken(0)->GetBoundingRectangle().center(); }
  // A point on the image away from "Hello".
  QPointF ImagePoint() const {
    const QRectF image = Editor()->GetImageToken(0)->GetBoundingRectangle();
    return QPointF(image.left() + 10, image.bottom() - 10);
  }

  void Click(QPointF page, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Graphics()->viewport(), Qt::LeftButton, modifiers, ViewportOf(page));
  }

  // One mouse event of `type` sent to `item` at a scene point.
  static void Send(QGraphicsItem* item, QEvent::Type type, QPointF scene, QPointF lastScene,
                   Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scene);
    event.setLastScenePos(lastScene);
    event.setPos(item->mapFromScene(scene));
    event.setLastPos(item->mapFromScene(lastScene));
    event.setButton(button);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setModifiers(modifiers);
    item->scene()->sendEvent(item, &event);
  }

  // Lets the click timer started by the last press run out and act. QTest::qWait can end on a
  // sleep that overran its deadline (a loaded machine) without handling a timer that came due
  // during that sleep, so the events are handled once more: by then the timer is due.
  static void WaitOutTheClickTimer() {
    QTest::qWait(QApplication::doubleClickInterval() + 60);
    QCoreApplication::processEvents();
  }

  // Press, moves in steps of at most two scene pixels (the first one past the pixel a press
  // may wobble by), release; then waits for the click timer
  // that finishes the gesture.
  static void Drag(QGraphicsItem* item, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
    Send(item, QEvent::GraphicsSceneMousePress, from, from, Qt::LeftButton, modifiers);
    const int steps = std::max(1, int(std::ceil(QLineF(from, to).length() / 2)));
    QPointF last = from;
    for (int i = 1; i <= steps; ++i) {
      const QPointF at = from + (to - from) * (double(i) / steps);
      Send(item, QEvent::GraphicsSceneMouseMove, at, last, Qt::LeftButton, modifiers);
      last = at;
    }
    Send(item, QEvent::GraphicsSceneMouseRelease, to, last, Qt::LeftButton, modifiers);
    WaitOutTheClickTimer();
  }

  // A drag along the points of `path`, one step each.
  static void DragAlong(QGraphicsItem* item, const QVector<QPointF>& path) {
    Send(item, QEvent::GraphicsSceneMousePress, path.first(), path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
      Send(item, QEvent::GraphicsSceneMouseMove, path[i], path[i - 1]);
    Send(item, QEvent::GraphicsSceneMouseRelease, path.last(), path.last());
    WaitOutTheClickTimer();
  }

  // The document as the library saves it now, without a save of the document (which would
  // forget the undo stack).
  std::string LibrarySave(const std::string& name) {
    const std::string path = (scratch_.Path() / name).string();
    LockableGuard hold(Document());
    Document()->GetLibraryDocument()->SaveTo(std::make_shared<Mosk::IO::File>(path, true, false));
    return path;
  }

  // The operators of page 1 of a PDF as the library reads and writes them.
  static std::string PageOperators(const std::string& pdf) {
    KaxOpenStartLibraries();
    PdfDocument document(QString::fromStdString(pdf), QString(), nullptr);
    auto* page = dynamic_cast<PdfPage*>(document.GetPage(1));
    if (!page) return std::string();
    Mosk::String text;
    LockableGuard hold(&document);
    page->GetContentEditor()->GetLibraryEditor()->GetContent()->GetOperators().Save(
        std::make_shared<Mosk::IO::StringBuffer>(&text));
    return std::string(text.begin(), text.end());
  }

  static Word Hello(const std::string& pdf) {
    for (const Word& w : Tolk::Testing::PdftotextWords(pdf, 1))
      if (w.text == "Hello") return w;
    return Word{};
  }

  // Waits until the page item's image is the library's render of the page within 2 levels.
  bool ViewMatchesLibrary() {
    return QTest::qWaitFor(
        [&] {
          const QImage shown = Item()->GetImage();
          const QImage expected = ViewKitRenderPage(Page(), shown.size());
          lastDifference_ = ViewKitMaxDifference(shown, expected);
          return !shown.isNull() && lastDifference_ <= 2;
        },
        10000);
  }

  int lastDifference_ = 0;
  std::filesystem::path file_;
  std::unique_ptr<ViewKitWindow> window_;
  Velmora::Testing::ScratchFolder scratch_;
};

// ---- token objects ----

TEST_F(TokenEditingTest, WrappersConvertTheLibrarysConventions) {
  // The text run's box holds the word box pdftotext finds, within 2 points.
  if (Velmora::Testing::HaveTool("pdftotext")) {
    const Word w = Hello(file_.string());
    ASSERT_EQ(w.text, "Hello");
    const QRectF box = Editor()->GetTextToken(0)->GetBoundingRectangle();
    // Across within 2 points; upright, the run's box (baseline to one em above) and the line
    // box pdftotext gives (descent to ascent) overlap by more than half.
    EXPECT_NEAR(box.left(), w.xMin, 2);
    EXPECT_NEAR(box.right(), w.xMax, 2);
    EXPECT_GT(std::min(box.bottom(), w.yMax - 792) - std::max(box.top(), w.yMin - 792), (w.yMax - w.yMin) / 2);
  }
  const auto text = Editor()->GetTextToken(0);
  const auto image = Editor()->GetImageToken(0);
  ASSERT_TRUE(text && image);
  struct Case {
    const char* name;
    PdfTokenPtr token;
  };
  for (const Case& c : {Case{"text", text}, Case{"image", image}}) {
    SCOPED_TRACE(c.name);
    Mosk::DAL::Token& lib = *c.token->GetLibraryToken();
    const bool isText = c.token->GetTokenInfo().kind == 1;
    double x0 = 0, y0 = 0;
    lib.GetTranslate(x0, y0);
    c.token->Translate(5, 7);
    double x1 = 0, y1 = 0;
    lib.GetTranslate(x1, y1);
    EXPECT_NEAR(x1 - x0, 5, 1e-9);
    EXPECT_NEAR(y1 - y0, -7, 1e-9);
    qreal tx = 0, ty = 0;
    c.token->GetTranslate(tx, ty);
    EXPECT_NEAR(ty, -y1, 1e-9);

    const QPointF pivot = c.token->GetBoundingRectangle().center();
    const double rot0 = lib.GetRotate();
    c.token->Rotate(pivot, 0.2);
    EXPECT_NEAR(lib.GetRotate() - rot0, -0.2, 1e-9);
    EXPECT_NEAR(c.token->GetRotate(), isText ? lib.GetRotate() : -lib.GetRotate(), 1e-12);

    // SkewX reaches the library's y skew on images and its x skew on text.
    double kx0 = 0, ky0 = 0, kx1 = 0, ky1 = 0;
    lib.GetSkew(kx0, ky0);
    c.token->SkewX(pivot, 0.1);
    lib.GetSkew(kx1, ky1);
    EXPECT_NEAR(isText ? kx1 - kx0 : ky1 - ky0, -0.1, 1e-9);
    EXPECT_NEAR(isText ? ky1 - ky0 : kx1 - kx0, 0, 1e-9);
  }
}

TEST_F(TokenEditingTest, BoundingAreaNegatesAndExchangesTheLibrarysValues) {
  const auto image = Editor()->GetImageToken(0);
  Mosk::DAL::Token& lib = *image->GetLibraryToken();
  double tx = 0, ty = 0;
  lib.GetTranslate(tx, ty);
  lib.Translate(10 - tx, 20 - ty);
  lib.Rotate(10, 20, 0.3 - lib.GetRotate());
  double kx = 0, ky = 0;
  lib.GetSkew(kx, ky);
  lib.Skew(10, 20, 0.1 - kx, 0.2 - ky);
  lib.GetTranslate(tx, ty);
  lib.GetSkew(kx, ky);
  ASSERT_NEAR(tx, 10, 1e-6);
  ASSERT_NEAR(ty, 20, 1e-6);
  ASSERT_NEAR(lib.GetRotate(), 0.3, 1e-9);
  ASSERT_NEAR(kx, 0.1, 1e-9);
  ASSERT_NEAR(ky, 0.2, 1e-9);
  QRectF area;
  qreal rotation = 0, sx = 0, sy = 0, skewX = 0, skewY = 0, outX = 0, outY = 0;
  image->CalculateBoundingArea(area, rotation, sx, sy, skewX, skewY, outX, outY);
  EXPECT_NEAR(outX, 10, 1e-6);
  EXPECT_NEAR(outY, -20, 1e-6);
  EXPECT_NEAR(rotation, -0.3, 1e-9);
  EXPECT_NEAR(skewX, -0.2, 1e-9);
  EXPECT_NEAR(skewY, -0.1, 1e-9);
  EXPECT_FALSE(area.isEmpty());
}

TEST_F(TokenEditingTest, HitTestsAndAreas) {
  PDFPageContentEditor* editor = Editor();
  // "Hello" lies over the image: the text comes first.
  const QList<PdfTokenPtr> under = editor->GetTokensAt(HelloCentre());
  ASSERT_EQ(under.size(), 2);
  EXPECT_EQ(under[0]->GetTokenInfo(), (TokenInfo{1, 0}));
  EXPECT_EQ(under[1]->GetTokenInfo(), (TokenInfo{3, 0}));
  const PdfTokenPtr hello = editor->GetTokenAt(HelloCentre());
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->GetTokenInfo(), (TokenInfo{1, 0}));
  EXPECT_EQ(hello.use_count(), 1);
  EXPECT_FALSE(editor->GetTokenAt(QPointF(30, -30)));
  EXPECT_TRUE(editor->GetTokensAt(QPointF(30, -30)).isEmpty());

  // Two queries give two objects for one token, with equal identities.
  const PdfTokenPtr again = editor->GetTokenAt(HelloCentre());
  EXPECT_NE(again.get(), hello.get());
  EXPECT_EQ(again->GetTokenInfo(), hello->GetTokenInfo());

  const QRectF path = editor->GetVectorToken(0)->GetBoundingRectangle();
  struct Case {
    const char* name;
    QRectF area;
    int tokens;
  };
  const Case cases[] = {
      {"touching the border", path, 0},
      {"0.001 inside", path.adjusted(-0.001, -0.001, 0.001, 0.001), 1},
      {"width 0", QRectF(path.left(), path.top(), 0, 400), 0},
      {"negative height", QRectF(0, 0, 612, -792), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<PdfTokenPtr> inside = editor->GetTokensInArea(c.area);
    ASSERT_EQ(inside.size(), c.tokens);
    if (c.tokens) EXPECT_EQ(inside[0]->GetTokenInfo(), (TokenInfo{2, 0}));
  }
}

TEST_F(TokenEditingTest, StaleTokensGiveNeutralValuesOrLetTheImageErrorsThrough) {
  // A copy of "Hello" and of the image, made inside one undo step and undone again: the tokens
  // over the copies no longer denote content.
  const auto content = Editor()->GetLibraryEditor()->GetContent();
  {
    LockableGuard hold(Document());
    Document()->CommitChanges();
  }
  for (const PdfTokenPtr& token : {PdfTokenPtr(Editor()->GetTextToken(0)), PdfTokenPtr(Editor()->GetImageToken(0))}) {
    const auto at = token->GetLibraryToken()->GetPosition();
    content->InsertOperator(std::next(at), (*at)->Clone());
  }
  const auto text = Editor()->GetTextToken(1);
  const auto image = Editor()->GetImageToken(1);
  Document()->UndoChanges(true);
  ASSERT_TRUE(text->GetLibraryToken()->IsNull());
  ASSERT_TRUE(image->GetLibraryToken()->IsNull());

  KaxLogWatch log;
  EXPECT_EQ(text->GetScaleX(), 1);
  EXPECT_EQ(text->GetRotate(), 0);
  EXPECT_EQ(text->GetTransformationMatrix(), QTransform());
  EXPECT_FALSE(text->IsInside(0, 0));
  if (log.Found()) {
    const std::string logged = log.NewText();
    std::size_t lines = 0;
    for (std::size_t at = logged.find("PdfTextToken::GetRotate"); at != std::string::npos;
         at = logged.find("PdfTextToken::GetRotate", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u);
  }
  EXPECT_THROW(image->IsInside(0, 0), Mosk::Error);
  EXPECT_THROW(image->GetBoundingRectangle(), Mosk::Error);
  QRectF area;
  QTransform matrix;
  EXPECT_THROW(image->GetBoundingArea(area, matrix), Mosk::Error);
}

// ---- selection ----

TEST_F(TokenEditingTest, ClicksAndAreasSelect) {
  auto* handler = Item()->GetTokenEditMouseHandler();
  ASSERT_TRUE(dynamic_cast<TokenEditSelectTool*>(handler->GetTool()));
  QSignalSpy spy(Controller(), &PageEditingController::TokenSelectionChanged);

  Click(HelloCentre());
  ASSERT_EQ(spy.size(), 1);
  ASSERT_TRUE(Frame());
  ASSERT_EQ(Frame()->GetTokens().size(), 1);
  EXPECT_EQ(Frame()->GetTokens()[0]->GetTokenInfo(), (TokenInfo{1, 0}));
  EXPECT_EQ(Frame()->GetTool(), 2);
  auto data = spy[0][0].value<TokenTransformationData>();
  EXPECT_TRUE(data.singleToken);
  const auto hello = Editor()->GetTextToken(0);
  EXPECT_DOUBLE_EQ(data.rotation, hello->GetRotate());
  qreal tx = 0, ty = 0;
  hello->GetTranslate(tx, ty);
  EXPECT_DOUBLE_EQ(data.translateX, tx);
  EXPECT_DOUBLE_EQ(data.translateY, ty);
  // The frame shows the token where it is.
  const QRectF shown = Item()->MapRectToPage(Frame()->mapRectToItem(Item(), Frame()->GetRect()));
  const QRectF box = hello->GetBoundingRectangle();
  EXPECT_NEAR(shown.left(), box.left(), 1);
  EXPECT_NEAR(shown.right(), box.right(), 1);
  EXPECT_NEAR(shown.top(), box.top(), 3);
  EXPECT_NEAR(shown.bottom(), box.bottom(), 3);

  // Empty space: no frame, no signal; with Ctrl the frame stays.
  QPointer<BoundingBox> first = Controller()->GetBoundingBox();
  Click(QPointF(30, -30), Qt::ControlModifier);
  EXPECT_EQ(Controller()->GetBoundingBox(), first.data());
  Click(QPointF(30, -30));
  EXPECT_FALSE(Controller()->GetBoundingBox());
  QTest::qWait(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(spy.size(), 1);

  // Ctrl+Shift counts as a plain click: the path replaces the frame of "Hello".
  Click(HelloCentre());
  Frame()->SetTool(3);
  const QRectF pathBox = Editor()->GetVectorToken(0)->GetBoundingRectangle();
  const QPointF onPath(pathBox.left() + 10, pathBox.bottom() - 1);
  ASSERT_TRUE(Editor()->GetTokenAt(onPath)) << "no path on its lower side";
  Click(onPath, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(Frame()->GetTokens().size(), 1);
  EXPECT_EQ(Frame()->GetTokens()[0]->GetTokenInfo(), (TokenInfo{2, 0}));
  EXPECT_EQ(Frame()->GetTool(), 2);
  ASSERT_EQ(spy.size(), 3);

  // An area over the image takes "Hello" too: one signal, not for a single token.
  const QRectF image = Editor()->GetImageToken(0)->GetBoundingRectangle().adjusted(-5, -5, 5, 5);
  QTest::mousePress(Graphics()->viewport(), Qt::LeftButton, {}, ViewportOf(image.topLeft()));
  QTest::mouseMove(Graphics()->viewport(), ViewportOf(image.center()));
  QTest::mouseMove(Graphics()->viewport(), ViewportOf(image.bottomRight()));
  QTest::mouseRelease(Graphics()->viewport(), Qt::LeftButton, {}, ViewportOf(image.bottomRight()));
  ASSERT_EQ(spy.size(), 4);
  EXPECT_FALSE(spy[3][0].value<TokenTransformationData>().singleToken);
  EXPECT_EQ(Frame()->GetTokens().size(), 2);
  EXPECT_TRUE(Controller()->GetBoundingBox()->GetFlattenFlag());
  auto* select = static_cast<TokenEditSelectTool*>(handler->GetTool());
  EXPECT_TRUE(select->GetBand().isEmpty());
}

TEST_F(TokenEditingTest, ClicksOnTheFrameCycleTheTools) {
  Click(HelloCentre());
  BoundingBoxRect* frame = Frame();
  ASSERT_TRUE(frame);
  const QPointF at = frame->mapToScene(frame->GetRect().center());
  for (int expected : {3, 4, 2}) {
    Send(frame, QEvent::GraphicsSceneMousePress, at, at);
    Send(frame, QEvent::GraphicsSceneMouseRelease, at + QPointF(0.5, 0), at);
    // A click acts only once the double-click interval has passed.
    EXPECT_NE(frame->GetTool(), expected);
    WaitOutTheClickTimer();
    EXPECT_EQ(frame->GetTool(), expected);
  }
  // A double click changes nothing.
  Send(frame, QEvent::GraphicsSceneMousePress, at, at);
  Send(frame, QEvent::GraphicsSceneMouseRelease, at, at);
  Send(frame, QEvent::GraphicsSceneMouseDoubleClick, at, at);
  Send(frame, QEvent::GraphicsSceneMouseRelease, at, at);
  WaitOutTheClickTimer();
  EXPECT_EQ(frame->GetTool(), 2);
  // Press and release 1.5 apart is a drag: a translation, and the tool stays.
  QSignalSpy moves(frame, &BoundingBoxRect::TranslateRequest);
  Send(frame, QEvent::GraphicsSceneMousePress, at, at);
  Send(frame, QEvent::GraphicsSceneMouseRelease, at + QPointF(1.5, 0), at);
  WaitOutTheClickTimer();
  EXPECT_EQ(moves.size(), 1);
  EXPECT_EQ(Frame()->GetTool(), 2);
}

TEST_F(TokenEditingTest, CursorsFollowTheBaseRotation) {
  Controller()->ProcessPageClickRequest(nullptr, ImagePoint());
  ASSERT_TRUE(Frame());
  const auto image = Editor()->GetImageToken(0);
  const QPointF centre = image->GetBoundingRectangle().center();
  struct Case {
    int degrees;
    Qt::CursorShape top;
  };
  const Case cases[] = {{0, Qt::SizeVerCursor}, {100, Qt::SizeHorCursor}, {200, Qt::SizeVerCursor}, {300, Qt::SizeHorCursor}};
  int turned = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    image->Rotate(centre, (c.degrees - turned) * std::numbers::pi / 180);
    turned = c.degrees;
    Controller()->GetBoundingBox()->Refresh();
    BoundingBoxRect* frame = Frame();
    const QRectF r = frame->GetRect();
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
    hover.setPos(QPointF(r.center().x(), r.top()));
    hover.setScenePos(frame->mapToScene(hover.pos()));
    frame->scene()->sendEvent(frame, &hover);
    EXPECT_EQ(frame->cursor().shape(), c.top);
  }
}

TEST_F(TokenEditingTest, ScalingStopsShortAndShiftKeepsThePivot) {
  Controller()->ProcessPageClickRequest(nullptr, ImagePoint());
  BoundingBoxRect* frame = Frame();
  ASSERT_TRUE(frame);
  QRectF inItem = frame->mapRectToItem(Item(), frame->GetRect());
  // The right edge dragged far past the left one.
  const QPointF right = frame->mapToScene(QPointF(frame->GetRect().right(), frame->GetRect().center().y()));
  Drag(frame, right, right - QPointF(inItem.width() + 40, 0));
  frame = Frame();
  inItem = frame->mapRectToItem(Item(), frame->GetRect());
  EXPECT_GT(inItem.width(), 19);
  EXPECT_LT(inItem.width(), 27);

  // With Shift a corner scales about the pivot (the centre); without, about the far corner.
  Controller()->ProcessPageClickRequest(nullptr, ImagePoint());
  frame = Frame();
  const QPointF pivot = frame->PivotCentreInPageItem();
  QPointF corner = frame->mapToScene(frame->GetRect().bottomRight());
  Send(frame, QEvent::GraphicsSceneMousePress, corner, corner, Qt::LeftButton, Qt::ShiftModifier);
  QPointF last = corner;
  for (int i = 1; i <= 20; ++i) {
    const QPointF at = corner + QPointF(i, i);
    Send(frame, QEvent::GraphicsSceneMouseMove, at, last, Qt::LeftButton, Qt::ShiftModifier);
    last = at;
  }
  const QPointF centreAfter = frame->mapToItem(Item(), frame->GetRect().center());
  EXPECT_NEAR(centreAfter.x(), pivot.x(), 0.5);
  EXPECT_NEAR(centreAfter.y(), pivot.y(), 0.5);
  Send(frame, QEvent::GraphicsSceneMouseRelease, last, last);
  WaitOutTheClickTimer();

  Controller()->ProcessPageClickRequest(nullptr, ImagePoint());
  frame = Frame();
  const QPointF topLeft = frame->mapToItem(Item(), frame->GetRect().topLeft());
  corner = frame->mapToScene(frame->GetRect().bottomRight());
  Send(frame, QEvent::GraphicsSceneMousePress, corner, corner);
  Send(frame, QEvent::GraphicsSceneMouseMove, corner + QPointF(15, 12), corner);
  const QPointF topLeftAfter = frame->mapToItem(Item(), frame->GetRect().topLeft());
  EXPECT_NEAR(topLeftAfter.x(), topLeft.x(), 0.5);
  EXPECT_NEAR(topLeftAfter.y(), topLeft.y(), 0.5);
  Send(frame, QEvent::GraphicsSceneMouseRelease, corner + QPointF(15, 12), corner + QPointF(15, 12));
  WaitOutTheClickTimer();
}

TEST_F(TokenEditingTest, ThePivotSnapsBackNearTheCentre) {
  Click(HelloCentre());
  BoundingBoxRect* frame = Frame();
  PivotItem* pivot = Controller()->GetBoundingBox()->GetPivotItem();
  const QPointF centre = frame->GetRect().center();
  struct Case {
    double away;
    bool centred;
  };
  for (const Case& c : {Case{4, true}, Case{6, false}}) {
    SCOPED_TRACE(c.away);
    const QPointF from = pivot->mapToScene(pivot->GetCentre());
    const QPointF to = frame->mapToScene(centre + QPointF(c.away, 0));
    Drag(pivot, from, to);
    EXPECT_EQ(frame->IsPivotCentred(), c.centred);
    const double off = QLineF(frame->PivotCentreInItem(), centre).length();
    EXPECT_NEAR(off, c.centred ? 0 : c.away, 0.05);
  }
  // A double click puts it back.
  const QPointF at = pivot->mapToScene(pivot->GetCentre());
  Send(pivot, QEvent::GraphicsSceneMousePress, at, at);
  Send(pivot, QEvent::GraphicsSceneMouseRelease, at, at);
  Send(pivot, QEvent::GraphicsSceneMouseDoubleClick, at, at);
  Send(pivot, QEvent::GraphicsSceneMouseRelease, at, at);
  EXPECT_TRUE(frame->IsPivotCentred());
  EXPECT_NEAR(QLineF(frame->PivotCentreInItem(), centre).length(), 0, 1e-6);
}

// ---- commands ----

// A library save drops the undo steps, so each state is saved from a run of its own: the
// move, the move undone, and the move undone and redone.
TEST_F(TokenEditingTest, AMoveIsOneCommandThroughUndoAndRedo) {
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const Word before = Hello(file_.string());
  ASSERT_EQ(before.text, "Hello");
  const QImage original = ViewKitRenderPage(Page(), Item()->GetImage().size());
  UndoStack* stack = Document()->GetUndoStack();
  const auto moveHello = [&] {
    Click(HelloCentre());
    BoundingBoxRect* frame = Frame();
    ASSERT_TRUE(frame);
    const QPointF from = frame->mapToScene(frame->GetRect().center());
    const QPointF to = from + SceneOf(QPointF(10, 20)) - SceneOf(QPointF(0, 0));
    Drag(frame, from, to);
    ASSERT_EQ(stack->GetCount(), 1);
  };
  const auto expectMoved = [&](const std::string& saved) {
    const Word moved = Hello(saved);
    EXPECT_NEAR(moved.xMin - before.xMin, 10, 0.5);
    EXPECT_NEAR(moved.yMin - before.yMin, 20, 0.5);
    EXPECT_TRUE(ViewMatchesLibrary()) << lastDifference_;
    EXPECT_GT(ViewKitMaxDifference(Item()->GetImage(), original), 2);
  };

  ASSERT_NO_FATAL_FAILURE(moveHello());
  expectMoved(LibrarySave("moved.pdf"));

  SetUp();
  stack = Document()->GetUndoStack();
  ASSERT_NO_FATAL_FAILURE(moveHello());
  stack->Undo();
  const std::string undone = LibrarySave("undone.pdf");
  const Word back = Hello(undone);
  EXPECT_NEAR(back.xMin, before.xMin, 0.01);
  EXPECT_NEAR(back.yMin, before.yMin, 0.01);
  EXPECT_NEAR(back.xMax, before.xMax, 0.01);
  EXPECT_NEAR(back.yMax, before.yMax, 0.01);
  EXPECT_EQ(PageOperators(undone), PageOperators(file_.string()));
  if (Velmora::Testing::HaveTool("qpdf"))
    EXPECT_NE(Velmora::Testing::RunCommand("qpdf --check " + Velmora::Testing::ShellQuote(undone))
                  .find("No syntax or stream encoding errors"),
              std::string::npos);
  EXPECT_TRUE(ViewMatchesLibrary()) << lastDifference_;
  EXPECT_LE(ViewKitMaxDifference(Item()->GetImage(), original), 2);
  // The frame of one token shows it back in place.
  const QRectF shown = Item()->MapRectToPage(Frame()->mapRectToItem(Item(), Frame()->GetRect()));
  EXPECT_NEAR(shown.left(), Editor()->GetTextToken(0)->GetBoundingRectangle().left(), 1);

  SetUp();
  stack = Document()->GetUndoStack();
  ASSERT_NO_FATAL_FAILURE(moveHello());
  ASSERT_TRUE(ViewMatchesLibrary()) << lastDifference_;
  stack->Undo();
  ASSERT_TRUE(ViewMatchesLibrary()) << lastDifference_;
  stack->Redo();
  expectMoved(LibrarySave("redone.pdf"));
}

TEST_F(TokenEditingTest, RotationAboutThePivotAndFlattening) {
  Click(HelloCentre());
  BoundingBoxRect* frame = Frame();
  Controller()->SetTool(3);
  ASSERT_EQ(frame->GetTool(), 3);
  QSignalSpy turns(frame, &BoundingBoxRect::RotateRequest);
  const QPointF pivot = frame->mapToScene(frame->PivotCentreInItem());
  QVector<QPointF> path;
  for (int i = 0; i <= 30; ++i) {
    const double a = i * std::numbers::pi / 60;  // a quarter turn, clockwise on screen
    path.append(pivot + 60 * QPointF(std::cos(a), std::sin(a)));
  }
  DragAlong(frame, path);
  ASSERT_EQ(turns.size(), 1);
  EXPECT_NEAR(turns[0][2].toDouble(), std::numbers::pi / 2, 0.02);

  // Two tokens: flattened before the first rotation only (the second adds to the first).
  const QRectF image = Editor()->GetImageToken(0)->GetBoundingRectangle().adjusted(-5, -5, 5, 5);
  Controller()->ProcesPageAreaSelectionRequest(nullptr, image);
  ASSERT_EQ(Frame()->GetTokens().size(), 2);
  const auto lib = [&] { return Editor()->GetImageToken(0)->GetLibraryToken(); };
  ASSERT_GT(lib()->GetScaleX(), 2);
  Controller()->ProcessTranslateTokensRequest({image}, 3, 4);
  EXPECT_GT(lib()->GetScaleX(), 2);
  EXPECT_TRUE(Controller()->GetBoundingBox()->GetFlattenFlag());
  Controller()->ProcessRotateTokensRequest({image}, image.center(), 0.1);
  EXPECT_NEAR(lib()->GetScaleX(), 1, 1e-9);
  EXPECT_NEAR(lib()->GetRotate(), -0.1, 1e-9);
  EXPECT_FALSE(Controller()->GetBoundingBox()->GetFlattenFlag());
  Controller()->ProcessRotateTokensRequest({image}, image.center(), 0.1);
  EXPECT_NEAR(lib()->GetRotate(), -0.2, 1e-9);
  EXPECT_EQ(Document()->GetUndoStack()->GetCount(), 4);
}

TEST_F(TokenEditingTest, SkewInsideTheFrameAndLevelWithThePivot) {
  Controller()->ProcessPageClickRequest(nullptr, ImagePoint());
  Controller()->SetTool(4);
  BoundingBoxRect* frame = Frame();
  QSignalSpy skews(frame, &BoundingBoxRect::SkewRequest);
  const QRectF r = frame->GetRect();
  const QPointF inside = frame->mapToScene(r.center() + QPointF(r.width() / 8, r.height() / 8));
  Drag(frame, inside, inside + QPointF(15, 10));
  ASSERT_EQ(skews.size(), 1);
  EXPECT_EQ(skews[0][2].toDouble(), 0);
  EXPECT_EQ(skews[0][3].toDouble(), 0);

  // The top edge grabbed, the pointer brought level with the pivot, then moved along.
  frame = Frame();
  QSignalSpy level(frame, &BoundingBoxRect::SkewRequest);
  const QPointF top = frame->mapToScene(QPointF(frame->GetRect().center().x(), frame->GetRect().top()));
  const QPointF pivot = frame->mapToScene(frame->PivotCentreInItem());
  DragAlong(frame, {top, QPointF(top.x(), pivot.y()), QPointF(top.x() + 20, pivot.y())});
  const QTransform t = frame->transform();
  for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) EXPECT_TRUE(std::isfinite(v));
  ASSERT_EQ(level.size(), 1);
  EXPECT_TRUE(std::isfinite(level[0][2].toDouble()));
  EXPECT_TRUE(std::isfinite(level[0][3].toDouble()));
}

TEST_F(TokenEditingTest, UndoAfterThePageItemWentSkipsTheRefresh) {
  PDFPageContentEditor* editor = Editor();
  const auto translation = [&] {
    double x = 0, y = 0;
    editor->GetTextToken(0)->GetLibraryToken()->GetTranslate(x, y);
    return QPointF(x, y);
  };
  const QPointF original = translation();
  Click(HelloCentre());
  BoundingBoxRect* frame = Frame();
  const QPointF from = frame->mapToScene(frame->GetRect().center());
  Drag(frame, from, from + QPointF(8, 8));
  UndoStack* stack = Document()->GetUndoStack();
  ASSERT_EQ(stack->GetCount(), 1);
  const QPointF moved = translation();
  ASSERT_NE(moved, original);
  View()->OnDocumentPagesDeleted(1, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(View()->GetPageCount(), 0u);
  stack->Undo();
  EXPECT_EQ(stack->GetIndex(), -1);
  EXPECT_EQ(translation(), original);
  stack->Redo();
  EXPECT_EQ(stack->GetIndex(), 0);
  EXPECT_EQ(translation(), moved);
}

// Writes a one-page PDF with pikepdf: a 400 pt square red image cut to the 200 pt square
// clip of its block (the clipping path painted with "n", the image in a q...Q of its own inside
// the clip's). An empty answer when it was written, else what python said.
std::string WriteClippedImagePage(const std::filesystem::path& file) {
  const std::string script =
      "import sys, zlib, pikepdf\n"
      "pdf = pikepdf.new()\n"
      "pixels = bytes([200, 30, 30] * 16 * 16)\n"
      "image = pikepdf.Stream(pdf, zlib.compress(pixels))\n"
      "image.Type = pikepdf.Name.XObject; image.Subtype = pikepdf.Name.Image\n"
      "image.Width = 16; image.Height = 16; image.BitsPerComponent = 8\n"
      "image.ColorSpace = pikepdf.Name.DeviceRGB; image.Filter = pikepdf.Name.FlateDecode\n"
      "pdf.add_blank_page(page_size=(612, 792))\n"
      "page = pdf.pages[0]\n"
      "page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image))\n"
      "page.Contents = pdf.make_stream(b'q 150 350 200 200 re W n q 400 0 0 400 50 250 cm /Im0 Do Q Q')\n"
      "pdf.save(sys.argv[1])\n";
  int status = -1;
  const std::string made = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(script) + " " + Velmora::Testing::ShellQuote(file) +
          " 2>&1",
      &status);
  return status == 0 ? std::string() : "pikepdf could not write the page: " + made;
}

// A clipped image (its clipping path painted with "n", the image inside the clip's q...Q): a
// click inside the clip selects the image the user sees, not the invisible clipping path, and an
// area around everything leaves the clipping path out too.
TEST(TokenEditingClipTest, AClickOnAClippedImageSelectsTheImage) {
  Velmora::Testing::ScratchFolder scratch;
  const std::filesystem::path file = scratch.Path() / "clipped.pdf";
  if (const std::string failed = WriteClippedImagePage(file); !failed.empty()) GTEST_SKIP() << failed;
  ViewKitWindow window(file);
  ASSERT_TRUE(window.Exposed());
  MainDocView* view = window.View();
  view->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModePageContent);
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
  MainDocViewPageItem* item = view->GetPageItem(1);
  auto* page = dynamic_cast<PdfPage*>(item->GetPage());
  ASSERT_NE(page, nullptr);
  PDFPageContentEditor* editor = page->GetContentEditor();
  // The image's centre lies inside the clip (PDF point (250, 450)).
  const QPointF inside = editor->GetImageToken(0)->GetBoundingRectangle().center();
  const QList<PdfTokenPtr> under = editor->GetTokensAt(inside);
  ASSERT_EQ(under.size(), 2);
  EXPECT_EQ(under[0]->GetTokenInfo().kind, 2);
  const PdfTokenPtr hit = editor->GetTokenAt(inside);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->GetTokenInfo(), (TokenInfo{3, 0}));
  // An area around the image holds the clipping path's box too.
  const QRectF around = editor->GetImageToken(0)->GetBoundingRectangle().adjusted(-10, -10, 10, 10);
  ASSERT_TRUE(around.contains(editor->GetVectorToken(0)->GetBoundingRectangle()));
  const QList<PdfTokenPtr> area = editor->GetTokensInArea(around);
  ASSERT_EQ(area.size(), 1);
  EXPECT_EQ(area[0]->GetTokenInfo(), (TokenInfo{3, 0}));

  // Through the select tool, as the user clicks.
  QGraphicsView* graphics = view->GetGraphicsView();
  const QPoint at = graphics->mapFromScene(item->mapToScene(item->MapPointFromPage(inside)));
  QTest::mouseClick(graphics->viewport(), Qt::LeftButton, {}, at);
  BoundingBox* box = item->GetPageEditingController()->GetBoundingBox();
  ASSERT_TRUE(box && box->GetRectItem());
  ASSERT_EQ(box->GetRectItem()->GetTokens().size(), 1);
  EXPECT_EQ(box->GetRectItem()->GetTokens()[0]->GetTokenInfo(), (TokenInfo{3, 0}));
}

// The operators of page 1 of the document shown, as the library writes them now.
std::string ShownPageOperators(ViewKitWindow& window) {
  auto* page = dynamic_cast<PdfPage*>(window.Document()->GetPage(1));
  if (!page) return std::string();
  Mosk::String text;
  LockableGuard hold(window.Document());
  page->GetContentEditor()->GetLibraryEditor()->GetContent()->GetOperators().Save(
      std::make_shared<Mosk::IO::StringBuffer>(&text));
  return std::string(text.begin(), text.end());
}

// Page 1 of a PDF as pdftoppm draws it at 72 dpi (one pixel a point); null when it cannot.
QImage PopplerPage(const std::filesystem::path& pdf, const std::filesystem::path& prefix) {
  Velmora::Testing::RunCommand("pdftoppm -r 72 -f 1 -l 1 -singlefile -png " + Velmora::Testing::ShellQuote(pdf) +
                               " " + Velmora::Testing::ShellQuote(prefix));
  return QImage(QString::fromStdString(prefix.string() + ".png")).convertToFormat(QImage::Format_RGB888);
}

// A mouse drag of (50, 30) points on the selected clipped image moves the image with its clip:
// pdftoppm draws the saved page as the first one shifted by the drag, the image still cut to the
// clip's square; undo gives the page's content back and redo the move.
TEST(TokenEditingClipTest, ADragMovesAClippedImageWithItsClip) {
  if (!Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  Velmora::Testing::ScratchFolder scratch;
  const std::filesystem::path file = scratch.Path() / "clipped.pdf";
  if (const std::string failed = WriteClippedImagePage(file); !failed.empty()) GTEST_SKIP() << failed;
  ViewKitWindow window(file);
  ASSERT_TRUE(window.Exposed());
  MainDocView* view = window.View();
  view->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModePageContent);
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
  MainDocViewPageItem* item = view->GetPageItem(1);
  PDFPageContentEditor* editor = dynamic_cast<PdfPage*>(item->GetPage())->GetContentEditor();
  QGraphicsView* graphics = view->GetGraphicsView();
  const auto viewportOf = [&](QPointF page) {
    return graphics->mapFromScene(item->mapToScene(item->MapPointFromPage(page)));
  };
  const std::string before = ShownPageOperators(window);
  const QRectF placed = editor->GetImageToken(0)->GetBoundingRectangle();

  // Click the image inside the clip (PDF point (200, 420), away from the pivot at the frame's
  // centre), then drag the frame from there by (50, 30) with the mouse.
  const QPointF from(200, -420);
  QTest::mouseClick(graphics->viewport(), Qt::LeftButton, {}, viewportOf(from));
  BoundingBox* box = item->GetPageEditingController()->GetBoundingBox();
  ASSERT_TRUE(box && box->GetRectItem());
  ASSERT_EQ(box->GetRectItem()->GetTokens().size(), 1);
  ASSERT_EQ(box->GetRectItem()->GetTokens()[0]->GetTokenInfo(), (TokenInfo{3, 0}));
  QTest::qWait(QApplication::doubleClickInterval() + 60);
  QTest::mousePress(graphics->viewport(), Qt::LeftButton, {}, viewportOf(from));
  for (int step = 1; step <= 25; ++step) {
    // A move with the left button held, as the window system sends it within a drag.
    const QPoint at = viewportOf(from + QPointF(50, 30) * (step / 25.0));
    QMouseEvent move(QEvent::MouseMove, at, graphics->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(graphics->viewport(), &move);
  }
  QTest::mouseRelease(graphics->viewport(), Qt::LeftButton, {}, viewportOf(from + QPointF(50, 30)));
  QTest::qWait(QApplication::doubleClickInterval() + 60);
  QCoreApplication::processEvents();
  UndoStack* stack = window.Document()->GetUndoStack();
  ASSERT_EQ(stack->GetCount(), 1);
  const QRectF moved = editor->GetImageToken(0)->GetBoundingRectangle();
  const QPointF offset = moved.topLeft() - placed.topLeft();
  EXPECT_NEAR(offset.x(), 50, 1);
  EXPECT_NEAR(offset.y(), 30, 1);
  const std::string after = ShownPageOperators(window);
  EXPECT_NE(after, before);

  stack->Undo();
  EXPECT_EQ(ShownPageOperators(window), before);
  EXPECT_EQ(editor->GetImageToken(0)->GetBoundingRectangle(), placed);
  stack->Redo();
  EXPECT_EQ(ShownPageOperators(window), after);

  const std::filesystem::path saved = scratch.Path() / "moved.pdf";
  Error err;
  window.Document()->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  const QImage first = PopplerPage(file, scratch.Path() / "first");
  const QImage second = PopplerPage(saved, scratch.Path() / "second");
  ASSERT_FALSE(first.isNull());
  ASSERT_EQ(second.size(), first.size());
  // The clip's square is x 150..350, y 242..442 in the first render (y downwards). Every pixel
  // of the second render away from the squares' edges (the drag lands within a point) is the
  // first render's pixel (50, 30) up and left of it: the red square moved whole, nothing of
  // the image shows past the moved clip, and its old place is blank.
  const auto nearEdge = [](int x, int y, int left, int top) {
    const bool acrossX = x > left - 3 && x < left + 203, acrossY = y > top - 3 && y < top + 203;
    return (acrossY && (std::abs(x - left) < 3 || std::abs(x - left - 200) < 3)) ||
           (acrossX && (std::abs(y - top) < 3 || std::abs(y - top - 200) < 3));
  };
  const QRgb white = qRgb(255, 255, 255);
  int differing = 0;
  for (int y = 0; y < second.height(); ++y) {
    for (int x = 0; x < second.width(); ++x) {
      if (nearEdge(x, y, 150, 242) || nearEdge(x, y, 200, 272)) continue;
      const QRgb expected = first.rect().contains(x - 50, y - 30) ? first.pixel(x - 50, y - 30) : white;
      const QRgb got = second.pixel(x, y);
      if (std::abs(qRed(got) - qRed(expected)) > 24 || std::abs(qGreen(got) - qGreen(expected)) > 24 ||
          std::abs(qBlue(got) - qBlue(expected)) > 24)
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  // The moved square really is red and the old place white.
  EXPECT_GT(qRed(second.pixel(300, 372)), 150);
  EXPECT_LT(qGreen(second.pixel(300, 372)), 100);
  EXPECT_EQ(second.pixel(170, 255), white);
}

}  // namespace tokenediting_test

}  // namespace Velmora::Kax::Testing
