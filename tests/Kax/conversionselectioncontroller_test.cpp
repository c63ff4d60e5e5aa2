// The conversion selection as the user makes it: areas that the present ones cover refused,
// the selection commands with the page-range dialog answered through QTest, and mouse drags on
// the view of real PDFs, checked against the words poppler finds and the tokens the engine
// selects; the filled outline item that shows the selection on a page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Conversion/customgraphicspathitem.h"
#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/actionmanager.h"
#include "Kax/conversionselectioncontroller.h"
#include "Kax/geometry.h"
#include "Kax/maindocview.h"
#include "Kax/maindocviewpageitem.h"
#include "engine/document/document.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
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
         document.SelectAreas({{2, QRectF(0, 0, 10, 10)}, {2, QRectF(20, 0, 10, 10)}, {3, QRectF(0, 0, 5, 5)}});
         return QVector<quint32>();
       },
       {},
       {true},
       "021"},
      {"page 1 whole", [&] { document.SelectPage(1); return QVector<quint32>(); }, {}, {true}, "w21"},
      {"all pages", [&] { document.SelectAll(); return QVector<quint32>(); }, {}, {}, "www"},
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
    view_ = std::make_unique<MainDocView>(document_.get(), nullptr);
    view_->resize(900, 980);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    document_->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
    view_->GoToPage(firstPage);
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
  BasicConversionPage* Page(quint32 n) const { return static_cast<BasicConversionPage*>(document_->GetPage(n)); }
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
    return {"", area.left() - crop.left(), area.top() - crop.top(), area.right() - crop.left(),
            area.bottom() - crop.top(), 0};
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

// The middle of line `line`'s words, in points from the top of the page, below the line above.
double CscLineMiddle(const std::vector<Tolk::Testing::Word>& words, std::int32_t line) {
  double top = 0, bottom = 0;
  for (const auto& w : words) {
    if (w.line == line - 1) top = std::max(top, w.yMax);
    if (w.line == line) bottom = std::max(bottom, w.yMax);
  }
  return (top + bottom) / 2;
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
  for (const Tolk::TokenInfo& t : selected) selectedBoxes.push_back({"", t.left, t.top, t.right, t.bottom, 0});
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

}  // namespace

}  // namespace Velmora::Kax::Testing
