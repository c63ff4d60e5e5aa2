// The conversion selection as the user makes it: areas that the present ones cover refused,
// the selection commands with the page-range dialog answered through QTest, and mouse drags on
// the view of real PDFs, checked against the words poppler finds and the tokens the engine
// selects; the filled outline item that shows the selection on a page.
#include "Kax/Conversion/conversionselectioncontroller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Conversion/customgraphicspathitem.h"
#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/basicscrollarea.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/geometry.h"
#include "engine/document/document.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Kax::Testing {

namespace {

// What one document operation did: the history's signals and the page's changes.
struct CscRecord {
  explicit CscRecord(KaxTestDocument& document)
      : can(&document, &BasicConversionDocument::CanDeselectLastChanged),
        changed(&document, &BasicConversionDocument::ConversionSelectionChanged) {}
  QSignalSpy can;
  QSignalSpy changed;
};

TEST(KaxSelectionRefusalTest, CoveredAreasAreRefusedWithoutStepOrSignal) {
  const QRectF left(0, 0, 60, 40);
  const QRectF right(50, 0, 60, 40);
  const struct {
    const char* name;
    QRectF area;
    bool added;
  } cases[] = {
      {"inside the left area", QRectF(10, 10, 20, 20), false},
      {"equal to the right area", right, false},
      {"inside the union of both, in neither alone", QRectF(40, 5, 30, 30), false},
      {"reaching below both", QRectF(40, 5, 30, 40), true},
      {"overlapping the left area only", QRectF(-10, -10, 30, 30), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KaxTestDocument document;
    document.AddPage(QRectF(0, -792, 612, 792));
    document.SelectAreas({{1, left}, {1, right}});
    CscRecord record(document);
    document.SelectAreas({{1, c.area}});
    auto* page = static_cast<KaxTestPage*>(document.GetPage(1));
    EXPECT_EQ(record.changed.count(), c.added ? 1 : 0);
    EXPECT_EQ(record.can.count(), 0);
    // The step is there exactly when the area was added.
    if (c.added) {
      EXPECT_EQ(page->GetConversionAreas()->last(), c.area);
      EXPECT_EQ(document.DeselectLast(), QVector<quint32>{1});
    }
    EXPECT_EQ(*page->GetConversionAreas(), (QList<QRectF>{left, right}));
    EXPECT_EQ(document.DeselectLast(), (QVector<quint32>{1, 1}));
    EXPECT_TRUE(page->GetConversionAreas()->isEmpty());
    EXPECT_FALSE(document.CanDeselectLast());
  }
}

TEST(KaxSelectionRefusalTest, WorkedExampleStepByStep) {
  KaxTestDocument document;
  for (int i = 0; i < 3; ++i) document.AddPage(QRectF(0, -792, 612, 792));
  auto page = [&](quint32 n) { return static_cast<KaxTestPage*>(document.GetPage(n)); };
  QSignalSpy can(&document, &BasicConversionDocument::CanDeselectLastChanged);
  // Each step: its operation, the signals it adds, and what each page holds after it
  // (w whole, a number of areas).
  const struct {
    const char* name;
    std::function<QVector<quint32>()> run;
    QVector<quint32> returned;
    QList<bool> emitted;
    const char* pages;
  } steps[] = {
      {"areas on pages 2, 2, 3",
       [&] {
         document.SelectAreas(
             {{2, QRectF(0, 0, 10, 10)}, {2, QRectF(20, 0, 10, 10)}, {3, QRectF(0, 0, 5, 5)}});
         return QVector<quint32>();
       },
       {},
       {true},
       "021"},
      {"page 1 whole",
       [&] {
         document.SelectPage(1);
         return QVector<quint32>();
       },
       {},
       {true},
       "w21"},
      {"all pages",
       [&] {
         document.SelectAll();
         return QVector<quint32>();
       },
       {},
       {},
       "www"},
      {"back: pages 2 and 3", [&] { return document.DeselectLast(); }, {2, 3}, {}, "w00"},
      {"back: page 1", [&] { return document.DeselectLast(); }, {1}, {}, "000"},
      {"back: the areas", [&] { return document.DeselectLast(); }, {2, 2, 3}, {false}, "000"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    can.clear();
    EXPECT_EQ(step.run(), step.returned);
    QList<bool> got;
    for (const QList<QVariant>& args : can) got.append(args[0].toBool());
    EXPECT_EQ(got, step.emitted);
    std::string pages;
    for (quint32 n = 1; n <= 3; ++n)
      pages += page(n)->IsWholePageSelected() ? 'w' : char('0' + page(n)->GetConversionAreas()->size());
    EXPECT_EQ(pages, step.pages);
  }
}

// A view over ten hand-made pages, for the commands.
class KaxSelectionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 10; ++i) document_.AddPage(QRectF(0, -198, 306, 198));
    view_ = std::make_unique<MainDocView>(&document_, nullptr);
    controller_ = view_->GetConversionSelectionController();
  }
  KaxTestPage* Page(quint32 n) { return static_cast<KaxTestPage*>(document_.GetPage(n)); }
  // Pages 1 to 10: w whole, . nothing, a areas.
  std::string Pages() {
    std::string out;
    for (quint32 n = 1; n <= 10; ++n)
      out += Page(n)->IsWholePageSelected() ? 'w' : Page(n)->GetConversionAreas()->isEmpty() ? '.' : 'a';
    return out;
  }

  KaxTestDocument document_;
  std::unique_ptr<MainDocView> view_;
  ConversionSelectionController* controller_ = nullptr;
};

TEST_F(KaxSelectionCommandsTest, SelectAllOnPage) {
  QSignalSpy can(&document_, &BasicConversionDocument::CanDeselectLastChanged);
  // An empty page: one step.
  document_.SetCurrentPageNo(3);
  controller_->SelectCurrentPage();
  EXPECT_EQ(Pages(), "..w.......");
  EXPECT_EQ(can.count(), 1);
  controller_->DeselectLast();
  EXPECT_EQ(Pages(), "..........");

  // A page with areas becomes whole within the step that added them.
  document_.SelectAreas({{4, QRectF(10, -100, 20, 20)}, {4, QRectF(50, -100, 20, 20)}});
  document_.SetCurrentPageNo(4);
  can.clear();
  controller_->SelectCurrentPage();
  EXPECT_EQ(Pages(), "...w......");
  EXPECT_EQ(can.count(), 0);
  QSignalSpy changed(Page(4), &BasicConversionPage::ConversionSelectionChanged);
  // Once whole, nothing more happens.
  controller_->SelectCurrentPage();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(can.count(), 0);
  controller_->DeselectLast();
  EXPECT_EQ(Pages(), "..........");
  EXPECT_FALSE(document_.CanDeselectLast());

  controller_->SelectAll();
  EXPECT_EQ(Pages(), "wwwwwwwwww");
  controller_->DeselectAll();
  EXPECT_EQ(Pages(), "..........");
  controller_->SetSelectionForcing(SelectionForcing(2));
  EXPECT_EQ(document_.GetSelectionForcing(), 2);
}

TEST_F(KaxSelectionCommandsTest, PageRangeDialog) {
  const struct {
    const char* text;
    const char* pages;
    std::vector<QVector<quint32>> steps;  // newest first
  } cases[] = {
      {"2-4,7", ".www..w...", {{7}, {2, 3, 4}}},
      {"4-2", ".www......", {{2, 3, 4}}},
      {" 9 , 1-1", "w.......w.", {{1}, {9}}},
      {"0-3", "..........", {}},
      {"11", "..........", {}},
      {"2-", "..........", {}},
      {"", "..........", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QString message;
    AnswerModal range(IsA<SelectPageRangeDialog>, [&](QWidget* dialog) {
      EXPECT_EQ(dialog->parentWidget(), view_.get());
      TypeInto(dialog, QStringLiteral("SelectPageRangeDialog_m_rangeLineEdit"), QString::fromLatin1(c.text));
      ClickButton(dialog, QStringLiteral("OK"));
    });
    AnswerModal info(IsA<KaxInfoMessageDialog>, [&](QWidget* dialog) {
      message = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("OK"));
    });
    controller_->SelectPageRange();
    EXPECT_TRUE(range.Answered());
    EXPECT_EQ(Pages(), c.pages);
    if (c.steps.empty()) {
      EXPECT_EQ(message, QStringLiteral("Invalid page range. Please enter a valid page range."));
      EXPECT_FALSE(document_.CanDeselectLast());
    } else {
      EXPECT_TRUE(message.isEmpty());
      for (const QVector<quint32>& step : c.steps) EXPECT_EQ(document_.DeselectLast(), step);
      EXPECT_FALSE(document_.CanDeselectLast());
    }
    document_.DeselectAll();
  }
  // Cancelled: nothing.
  AnswerModal cancel(IsA<SelectPageRangeDialog>, [&](QWidget* dialog) {
    TypeInto(dialog, QStringLiteral("SelectPageRangeDialog_m_rangeLineEdit"), QStringLiteral("1-3"));
    ClickButton(dialog, QStringLiteral("Cancel"));
  });
  controller_->SelectPageRange();
  EXPECT_TRUE(cancel.Answered());
  EXPECT_EQ(Pages(), "..........");
}

// A view of a real PDF in conversion mode on the virtual X server, the mouse driven with QTest.
class KaxSelectionMouseTest : public ::testing::Test {
 protected:
  void Open(const std::filesystem::path& file, quint32 firstPage = 1) {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    file_ = file.string();
    document_ = std::make_unique<PdfDocument>(KaxOpenQPath(file), QString(), nullptr);
    view_.reset(MainDocView::CreateMainDocView(document_.get(), nullptr, nullptr));
    view_->FinishSetUp();
    view_->resize(900, 980);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    document_->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
    view_->GoToPage(firstPage, true);
    // The page's tokens come with its image.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (quint32 n = 1; n <= view_->GetPageCount(); ++n)
            if (view_->IsPageVisible(n) && !view_->GetPageItem(n)->HasImage()) return false;
          return true;
        },
        60000));
    controller_ = view_->GetConversionSelectionController();
  }
  void TearDown() override {
    view_.reset();
    document_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QWidget* Viewport() const { return view_->GetGraphicsView()->viewport(); }
  MainDocViewPageItem* Item(quint32 n) const { return view_->GetPageItem(n); }
  BasicConversionPage* Page(quint32 n) const {
    return static_cast<BasicConversionPage*>(document_->GetPage(n));
  }
  // A point given in points from the top-left corner of page `n`'s crop box, unturned, in the
  // viewport.
  QPoint At(quint32 n, double x, double y) const {
    const QRectF crop = Page(n)->GetCropBox();
    const QPointF inItem = Item(n)->MapRectFromPage(QRectF(crop.left() + x, crop.top() + y, 0, 0)).topLeft();
    return view_->GetGraphicsView()->mapFromScene(Item(n)->mapToScene(inItem));
  }
  void Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(Viewport(), Qt::LeftButton, modifiers, from);
    QTest::mouseMove(Viewport(), to);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, modifiers, to);
  }
  const QList<QRectF>& Areas(quint32 n) const { return *Page(n)->GetConversionAreas(); }
  // A page rectangle as a box in points from the top-left corner of the crop box, as pdftotext
  // places words.
  Tolk::Testing::Word TopDown(quint32 n, const QRectF& area) const {
    const QRectF crop = Page(n)->GetCropBox();
    return {"",
            area.left() - crop.left(),
            area.top() - crop.top(),
            area.right() - crop.left(),
            area.bottom() - crop.top(),
            0};
  }
  QRectF Outline(quint32 n) const { return Item(n)->GetConversionSelectionOutline()->path().boundingRect(); }

  std::string file_;
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
  ConversionSelectionController* controller_ = nullptr;
};

// Checks that `boxes` (top-down points) hold the middle of every word of `line` and of no other
// word.
void CscExpectLineCovered(const std::vector<Tolk::Testing::Word>& boxes,
                          const std::vector<Tolk::Testing::Word>& words, std::int32_t line) {
  for (const auto& w : words) {
    const double x = (w.xMin + w.xMax) / 2, y = (w.yMin + w.yMax) / 2;
    bool inside = false;
    for (const auto& b : boxes) inside = inside || (b.xMin <= x && x <= b.xMax && b.yMin <= y && y <= b.yMax);
    EXPECT_EQ(inside, w.line == line) << w.text;
  }
}

// The area spans the line's words from the first one's left to the last one's right, within
// 1 point, and selects them and no other word.
void CscExpectLineArea(const Tolk::Testing::Word& area, const std::vector<Tolk::Testing::Word>& words,
                       std::int32_t line) {
  double left = 1e9, right = -1e9;
  for (const auto& w : words)
    if (w.line == line) left = std::min(left, w.xMin), right = std::max(right, w.xMax);
  EXPECT_NEAR(area.xMin, left, 1.0);
  EXPECT_NEAR(area.xMax, right, 1.0);
  CscExpectLineCovered({area}, words, line);
}

// A height in the middle of line `line`'s words, in points from the top of the page, below the
// line above where the two overlap.
double CscLineMiddle(const std::vector<Tolk::Testing::Word>& words, std::int32_t line) {
  double top = 1e9, above = 0, bottom = 0;
  for (const auto& w : words) {
    if (w.line == line - 1) above = std::max(above, w.yMax);
    if (w.line == line) top = std::min(top, w.yMin), bottom = std::max(bottom, w.yMax);
  }
  return (std::max(top, above) + bottom) / 2;
}

TEST_F(KaxSelectionMouseTest, ClickSelectsTheLineAndDragsSpanPages) {
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NO_FATAL_FAILURE(Open(KaxOpenFixture("pagesizes.pdf"), 2));
  const std::vector<Tolk::Testing::Word> words = Tolk::Testing::PdftotextWords(file_, 2);
  ASSERT_FALSE(words.empty());
  // The second line of page 2 ("Sphinx of black quartz, judge my vow."), clicked between the
  // first line's bottom and its own.
  const std::int32_t line = words.back().line;
  ASSERT_EQ(line, 2);
  const QPoint click = At(2, 100, CscLineMiddle(words, line));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, click);
  ASSERT_EQ(Areas(2).size(), 1);
  CscExpectLineArea(TopDown(2, Areas(2)[0]), words, line);
  EXPECT_TRUE(Areas(1).isEmpty());
  EXPECT_TRUE(Areas(3).isEmpty());
  // The outline shows the committed area alone.
  EXPECT_EQ(Outline(2), Item(2)->MapRectFromPage(Areas(2)[0]));

  // The engine selects exactly the words of that line.
  Error err;
  document_->ApplyConversionSelection(&err);
  ASSERT_TRUE(err.IsEmpty());
  std::vector<Tolk::TokenInfo> selected;
  {
    LockableGuard hold(document_.get());
    document_->GetConversionDocument()->GetSelectedTokenInfos(2, selected);
  }
  ASSERT_FALSE(selected.empty());
  std::vector<Tolk::Testing::Word> selectedBoxes;
  for (const Tolk::TokenInfo& t : selected)
    selectedBoxes.push_back({"", t.left, t.top, t.right, t.bottom, 0});
  CscExpectLineCovered(selectedBoxes, words, line);

  // A drag from page 2 into page 3 is one step; during it the pages' outlines hold the tokens
  // under the band, after it the committed areas.
  QSignalSpy can(document_.get(), &BasicConversionDocument::CanDeselectLastChanged);
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, click);
  QTest::mouseMove(Viewport(), At(3, 100, 66));
  EXPECT_TRUE(Areas(2).isEmpty());  // the press cleared the selection
  EXPECT_FALSE(Outline(2).isEmpty());
  EXPECT_FALSE(Outline(3).isEmpty());
  const QRectF during3 = Outline(3);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(3, 100, 66));
  ASSERT_EQ(Areas(2).size(), 1);
  ASSERT_EQ(Areas(3).size(), 1);
  EXPECT_EQ(Outline(3), during3);
  EXPECT_EQ(Outline(3), Item(3)->MapRectFromPage(Areas(3)[0]));
  EXPECT_EQ(can.count(), 2);  // the press's clearing, the drag's step
  EXPECT_EQ(document_->DeselectLast(), (QVector<quint32>{2, 3}));
  EXPECT_TRUE(Areas(2).isEmpty());
  EXPECT_TRUE(Areas(3).isEmpty());
  EXPECT_TRUE(Outline(3).isEmpty());
  EXPECT_FALSE(document_->CanDeselectLast());

  // With Control a drag adds a step.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, click);
  Drag(At(3, 100, 40), At(3, 150, 50), Qt::ControlModifier);
  EXPECT_EQ(Areas(2).size(), 1);
  EXPECT_EQ(Areas(3).size(), 1);
  EXPECT_EQ(document_->DeselectLast(), QVector<quint32>{3});
  EXPECT_EQ(Areas(2).size(), 1);
  EXPECT_TRUE(document_->CanDeselectLast());
  // Without Control the press clears the selection and its history; a click where no token
  // lies selects nothing.
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(3, 300, 400));
  EXPECT_TRUE(Areas(2).isEmpty());
  EXPECT_FALSE(document_->CanDeselectLast());
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(3, 300, 400));
  EXPECT_FALSE(document_->HasConversionSelection());
}

TEST_F(KaxSelectionMouseTest, AreaSelectionTakesTheTokensUnderTheRectangle) {
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NO_FATAL_FAILURE(Open(KaxOpenFixture("pagesizes.pdf"), 2));
  const std::vector<Tolk::Testing::Word> words = Tolk::Testing::PdftotextWords(file_, 3);
  // Right of every line's end: nothing with area selection on, the line with it off.
  const QPoint from = At(3, 350, CscLineMiddle(words, 2) - 2);
  const QPoint to = At(3, 400, CscLineMiddle(words, 2) + 2);
  controller_->SetAreaSelection(true);
  Drag(from, to);
  EXPECT_FALSE(document_->HasConversionSelection());
  controller_->SetAreaSelection(false);
  Drag(from, to);
  ASSERT_EQ(Areas(3).size(), 1);
  CscExpectLineArea(TopDown(3, Areas(3)[0]), words, 2);
  // Over both lines' first words: the union of the two lines' tokens.
  controller_->SetAreaSelection(true);
  Drag(At(3, 40, 40), At(3, 60, 66));
  ASSERT_EQ(Areas(3).size(), 1);
  const Tolk::Testing::Word both = TopDown(3, Areas(3)[0]);
  for (const auto& w : words) {
    const double x = (w.xMin + w.xMax) / 2, y = (w.yMin + w.yMax) / 2;
    EXPECT_TRUE(both.xMin <= x && x <= both.xMax && both.yMin <= y && y <= both.yMax) << w.text;
  }
}

TEST_F(KaxSelectionMouseTest, TurnedPageBandSpansItsHeight) {
  if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NO_FATAL_FAILURE(Open(KaxOpenFixture("rotated.pdf")));
  ASSERT_EQ(Page(1)->GetRotation(), 90);
  // rotated.pdf is pages.pdf with /Rotate 90: the words stand where they stood, unturned.
  const std::vector<Tolk::Testing::Word> words =
      Tolk::Testing::PdftotextWords(KaxOpenFixture("pages.pdf").string(), 1);
  std::int32_t line = 0;
  double x = 0;
  for (const auto& w : words) {
    if (w.text == "quick") line = w.line, x = (w.xMin + w.xMax) / 2;
  }
  ASSERT_GT(line, 0);
  // On the screen the line runs down the page; a click on it selects all of it.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(1, x, CscLineMiddle(words, line)));
  ASSERT_EQ(Areas(1).size(), 1);
  CscExpectLineArea(TopDown(1, Areas(1)[0]), words, line);
}

TEST_F(KaxSelectionMouseTest, OcrPageTakesTheRectangleAsDrawn) {
  if (!Velmora::Testing::HaveTool("img2pdf")) GTEST_SKIP() << "img2pdf missing";
  const Velmora::Testing::ScratchFolder scratch;
  // A scan of 600 × 400 points: an image at 72 dpi with a few words on it.
  QImage scan(600, 400, QImage::Format_RGB32);
  scan.fill(Qt::white);
  scan.setDotsPerMeterX(2835);
  scan.setDotsPerMeterY(2835);
  {
    QPainter painter(&scan);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(40, 80, QStringLiteral("Scanned words on a page"));
  }
  const std::filesystem::path png = scratch.Path() / "scan.png";
  const std::filesystem::path pdf = scratch.Path() / "scan.pdf";
  ASSERT_TRUE(scan.save(KaxOpenQPath(png)));
  int status = 0;
  Velmora::Testing::RunCommand(
      "img2pdf " + Velmora::Testing::ShellQuote(png) + " -o " + Velmora::Testing::ShellQuote(pdf), &status);
  ASSERT_EQ(status, 0);
  // The OCR choice "perform", the choices put back as they were when the test ends.
  PerformOcrChoice perform;
  ASSERT_NO_FATAL_FAILURE(Open(pdf));
  ASSERT_TRUE(Page(1)->IsOCRPage());
  for (bool area : {false, true}) {
    SCOPED_TRACE(area ? "area selection" : "line bands");
    controller_->SetAreaSelection(area);
    Drag(At(1, 50, 60), At(1, 250, 150));
    ASSERT_EQ(Areas(1).size(), 1);
    const Tolk::Testing::Word got = TopDown(1, Areas(1)[0]);
    // A pixel is three quarters of a point at 96 dpi.
    EXPECT_NEAR(got.xMin, 50, 1.0);
    EXPECT_NEAR(got.yMin, 60, 1.0);
    EXPECT_NEAR(got.xMax, 250, 1.0);
    EXPECT_NEAR(got.yMax, 150, 1.0);
    // The outline shows the area itself.
    EXPECT_EQ(Outline(1), Item(1)->MapRectFromPage(Areas(1)[0]));
  }
}

TEST_F(KaxSelectionMouseTest, DragIsClampedToTheViewAndItsStartFollowsTheDocument) {
  ASSERT_NO_FATAL_FAILURE(Open(KaxOpenFixture("pagesizes.pdf"), 2));
  const QPoint start = At(2, 100, 66);
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, start);
  const QPointF anchor = view_->GetPressPosition();
  const auto moveTo = [&](QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, Viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    controller_->OnMouseMoved(&move);
  };
  const QPointF corner(0, Viewport()->height());
  moveTo(QPointF(-50, Viewport()->height() + 100));
  EXPECT_EQ(controller_->GetDragRect(), QRectF(anchor, view_->MapToScene(corner)).normalized());
  // The first page moved by the view: the start moves with it.
  controller_->OnFirstPageMoved(QPointF(0, -30));
  EXPECT_EQ(controller_->GetDragRect(),
            QRectF(anchor + QPointF(0, -30), view_->MapToScene(corner)).normalized());
  // Scrolling the view moves the pages and the start with them: it stays on its document point.
  QScrollBar* bar = view_->GetScrollBar(2);
  const QPointF before = Item(1)->scenePos();
  bar->setValue(bar->value() - 40);
  const QPointF moved = Item(1)->scenePos() - before;
  EXPECT_NE(moved, QPointF());
  moveTo(QPointF(300, 200));
  EXPECT_EQ(controller_->GetDragRect(),
            QRectF(anchor + QPointF(0, -30) + moved, view_->MapToScene(QPointF(300, 200))).normalized());
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_FALSE(controller_->IsPressed());
  // Outside a drag the first page's movements are ignored.
  const QRectF last = controller_->GetDragRect();
  controller_->OnFirstPageMoved(QPointF(0, 50));
  EXPECT_EQ(controller_->GetDragRect(), last);
}

TEST_F(KaxSelectionMouseTest, DiscreteModeLeavesHiddenPagesAndStopsTheWheel) {
  ASSERT_NO_FATAL_FAILURE(Open(KaxOpenFixture("pagesizes.pdf"), 2));
  const QList<QRectF> tokens3 = Page(3)->GetConversionTokenRects();
  ASSERT_FALSE(tokens3.isEmpty());
  QScrollBar* bar = view_->GetScrollBar(2);
  const auto wheel = [&] {
    const QPointF at(100, 100);
    QWheelEvent event(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::LeftButton, {},
                      Qt::NoScrollPhase, false);
    // Qt passes a wheel event sent by a program to its receiver only, not up to the parents the
    // graphics view leaves it to: it goes to the scroll area, as the viewport's would.
    QApplication::sendEvent(view_->GetScrollArea(), &event);
  };

  // The continuous mode keeps the wheel during a drag.
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(2, 100, 66));
  EXPECT_TRUE(view_->IsScrollingEnabled());
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(2, 100, 66));
  document_->DeselectLast();

  // Two pages at a time, showing pages 1 and 2: page 3 is neither selected nor cleared, and
  // keeps its band.
  document_->SelectAreas({{3, tokens3[0]}});
  Item(3)->SetInteractiveConversionSelection(Item(3)->MapRectFromPage(tokens3.last()));
  const QPainterPath outline3 = Item(3)->GetConversionSelectionOutline()->path();
  ASSERT_FALSE(outline3.isEmpty());
  view_->SetViewMode(3);
  view_->GoToPage(1, true);
  ASSERT_TRUE(view_->IsPageByPageMode());
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view_.get()));
  ASSERT_TRUE(view_->IsPageVisible(2));
  ASSERT_FALSE(view_->IsPageVisible(3));
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(2, 100, 66));
  QTest::mouseMove(Viewport(), At(3, 100, 66));
  EXPECT_FALSE(view_->IsScrollingEnabled());
  const int value = bar->value();
  wheel();
  EXPECT_EQ(bar->value(), value);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(3, 100, 66));
  EXPECT_TRUE(view_->IsScrollingEnabled());
  EXPECT_EQ(Areas(2).size(), 1);
  EXPECT_EQ(Areas(3), QList<QRectF>{tokens3[0]});
  EXPECT_EQ(Item(3)->GetConversionSelectionOutline()->path(), outline3);
  // The wheel scrolls again: the view moves to the next pair once it is drawn.
  wheel();
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->sliderPosition() != value || bar->value() != value; }, 60000));
}

TEST_F(KaxSelectionMouseTest, ReleaseLeavesNoBandOnPagesWithoutArea) {
  ASSERT_NO_FATAL_FAILURE(Open(KaxOpenFixture("pagesizes.pdf"), 2));
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(2, 100, 66));
  QTest::mouseMove(Viewport(), At(3, 100, 66));
  ASSERT_FALSE(Outline(3).isEmpty());
  // The view scrolls up before the release: the drag now ends on page 2, below its text.
  QScrollBar* bar = view_->GetScrollBar(2);
  bar->setValue(bar->value() - 150);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(3, 100, 66));
  EXPECT_EQ(Areas(2).size(), 1);
  EXPECT_TRUE(Areas(3).isEmpty());
  EXPECT_TRUE(Outline(3).isEmpty());
  EXPECT_EQ(Outline(2), Item(2)->MapRectFromPage(Areas(2)[0]));
}

// The outline item alone: a white scene of 120 × 60 pixels, grabbed.
TEST(KaxSelectionOutlineTest, OverlapsFillAsOneRegionWithoutStroke) {
  QGraphicsScene scene(0, 0, 120, 60);
  scene.setBackgroundBrush(Qt::white);
  QGraphicsView view(&scene);
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setFixedSize(120, 60);
  auto* root = new QGraphicsRectItem(0, 0, 120, 60);
  root->setPen(Qt::NoPen);
  scene.addItem(root);
  CustomGraphicsPathItem* item = CreateSelectionOutlineItem(root);
  EXPECT_EQ(item->parentItem(), root);
  EXPECT_EQ(item->acceptedMouseButtons(), Qt::NoButton);
  QPainterPath path;
  path.addRect(10, 10, 50, 40);
  path.addRect(40, 10, 50, 40);
  item->SetPath(path);
  EXPECT_EQ(item->path().fillRule(), Qt::WindingFill);

  const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb single = shot.pixel(20, 30);
  // The colour (0, 100, 162) at 40% over white.
  EXPECT_NEAR(qRed(single), 153, 2);
  EXPECT_NEAR(qGreen(single), 193, 2);
  EXPECT_NEAR(qBlue(single), 218, 2);
  EXPECT_EQ(shot.pixel(50, 30), single);  // the overlap
  EXPECT_EQ(shot.pixel(85, 30), single);
  // No stroke along the edges.
  EXPECT_EQ(shot.pixel(10, 30), single);
  EXPECT_EQ(shot.pixel(89, 49), single);
  EXPECT_EQ(shot.pixel(9, 30), qRgb(255, 255, 255));
  EXPECT_EQ(shot.pixel(90, 30), qRgb(255, 255, 255));

  item->SetPaintingEnabled(false);
  const QImage off = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (const QPoint p : {QPoint(20, 30), QPoint(50, 30), QPoint(10, 10)})
    EXPECT_EQ(off.pixel(p), qRgb(255, 255, 255));
}

}  // namespace

}  // namespace Velmora::Kax::Testing
