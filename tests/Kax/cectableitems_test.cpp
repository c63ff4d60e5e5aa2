// The custom spreadsheet editor on the page: table items, the table-drawing tool and the page
// controller, over twotables.pdf and its turned copies in the application's own window.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/customgraphicspathitem.h"
#include "Kax/CustomExcelConversion/basecectool.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/uidriver.h"

namespace Velmora::Kax::Testing {

namespace cectableitems_test {

using TableMode = std::pair<int, int>;

// A page whose rotation query fails.
class TableFailingPage : public KaxTestPage {
 public:
  using KaxTestPage::KaxTestPage;
  int GetTolkRotation(Kax::Error* err) override {
    // The 0 returned below is also a valid rotation, so the failure is visible through the error
    // alone. The pointer may be null.
    if (err) *err = Kax::Error(5, "TableFailingPage", 1);
    return 0;
  }
};

// Answers the next popup menu from a timer while `show` runs the menu modally.
void AnswerTablePopup(const std::function<void()>& show, const std::function<void(QMenu*)>& answer) {
  // The menu blocks inside show() in its own event loop, and a timer still fires there. It polls
  // until the active popup is a menu; other popups are left alone.
  QTimer timer;
  bool answered = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || answered) return;
    // Set before the answer runs, because the answer may process events and let the timer fire
    // again.
    answered = true;
    answer(menu);
    // show() returns once the menu is gone, and triggering an entry from code does not have to
    // close it. This also ends the wait when an assertion leaves the answer early.
    if (menu->isVisible()) menu->close();
  });
  timer.start(20);
  show();
  EXPECT_TRUE(answered);
}

// Compares the exact text and gives null when no entry has it, so callers check the result before
// using it.
QAction* TableMenuEntry(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Whether the image has a dark pixel within `radius` of (x, y).
bool TableDarkNear(const QImage& image, QPointF at, int radius) {
  // Searches a square of 2 * radius + 1 pixels a side, so radius 0 looks at the one pixel holding
  // the point. Coordinates lose their fraction, and pixels outside the image are skipped.
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const QPoint p(int(at.x()) + dx, int(at.y()) + dy);
      if (!image.rect().contains(p)) continue;
      if (qGray(image.pixel(p)) < 128) return true;
    }
  }
  return false;
}

}  // namespace cectableitems_test

using namespace cectableitems_test;

// Opens a fixture in the application's window and brings it into the custom spreadsheet mode. The
// helpers look pages, items and controllers up anew on each call, so they stay right when a test
// starts over with another fixture.
class KaxCECTableItemsTest : public ::testing::Test {
 protected:
  // An assertion that fails in here returns from this function alone, so callers must check
  // HasFailure() before they go on.
  void Start(const char* fixture) {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ASSERT_TRUE(ui_->Open(KaxOpenFixture(fixture)));
    controller_ = ui_->View()->GetCECDocController();
    controller_->ActivateCustomExcelConversion(new CustomExcel2007ConversionOptions);
    // Activation finishes in the background. The pair (2, 4) is the mode once it is entered, and
    // tables are looked up after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() == TableMode(2, 4); }, 60000));
  }
  void TearDown() override { ui_.reset(); }

  TableMode Mode() const {
    return {ui_->Document()->GetDocumentInteractionMode(), ui_->Document()->GetDocumentInteractionSubMode()};
  }
  BasicConversionPage* Page(quint32 n) const { return qobject_cast<BasicConversionPage*>(ui_->Document()->GetPage(n)); }
  MainDocViewPageItem* Item(quint32 n) const { return ui_->View()->GetPageItem(n); }
  CECPageController* Controller(quint32 n) const { return Item(n)->GetCECPageController(); }
  // The first table of page 1 in section order.
  CECTableGraphicsItem* FirstTable() const {
    // The controller's list runs from newest to oldest, so the lowest section number has to be
    // searched for. Without tables the result is null.
    CECTableGraphicsItem* first = nullptr;
    for (CECTableGraphicsItem* item : Controller(1)->GetCECTableItems()) {
      if (!first || item->GetSectionNumber() < first->GetSectionNumber()) first = item;
    }
    return first;
  }
  // Waits for page 1's image at the current zoom.
  bool WaitForImage() {
    // After a zoom the image of the old size can still be there. Comparing sizes waits for the new
    // one.
    MainDocViewPageItem* item = Item(1);
    return QTest::qWaitFor(
        [&] { return item->HasImage() && item->GetImage().size() == item->GetPixelSize(); }, 30000);
  }

  std::unique_ptr<UiDriver> ui_;
  CECDocController* controller_ = nullptr;
};

// One item per table, newest first, its lines where the engine has them and its highlights on
// the printed words, at each rotation and at two zooms.
TEST_F(KaxCECTableItemsTest, ItemsFollowTheEngineAtEveryRotation) {
  for (const char* fixture : {"twotables.pdf", "twotables-90.pdf", "twotables-180.pdf", "twotables-270.pdf"}) {
    SCOPED_TRACE(fixture);
    Start(fixture);
    if (HasFailure()) return;
    for (quint32 n = 1; n <= quint32(ui_->Document()->GetPageCount()); ++n) {
      BasicConversionPage* page = Page(n);
      // Sections are added in ascending order and the list is newest first, so the expected
      // numbers are in descending order. Sections 0 to 4 with 0, 2 and 4 skipped give 3, 1.
      QList<quint64> expected;
      for (quint64 s = 0; s < page->GetNumberOfSections(); ++s) {
        if (!page->IsSectionSkipped(s)) expected.prepend(s);
      }
      QList<quint64> numbers;
      for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems()) numbers << item->GetSectionNumber();
      EXPECT_EQ(numbers, expected) << CecDumpPage(page, n).toStdString();
      // Every table ends with a skipped column line: activation added none a second time.
      const QString before = CecDumpPage(page, n);
      // Runs the activation a second time on a page that already went through it; the dump must
      // not change.
      Controller(n)->ClearTables();
      Controller(n)->OnCustomSpreadsheetModeActivated();
      EXPECT_EQ(CecDumpPage(page, n), before);
    }
    for (double zoom : {1.0, 2.5}) {
      SCOPED_TRACE(zoom);
      ui_->View()->SetZoomDouble(zoom);
      ASSERT_TRUE(WaitForImage());
      MainDocViewPageItem* pageItem = Item(1);
      BasicConversionPage* page = Page(1);
      // On a page turned by 90 or 270 degrees the table's column lines run across the page item,
      // so their position is found in y instead of x.
      const bool turned = page->GetTolkRotation() % 180 != 0;
      const QImage image = pageItem->GetImage();
      // Takes page item units to pixels of the image, which was rendered for the current zoom.
      const double scale = pageItem->scale();
      ASSERT_FALSE(Controller(1)->GetCECTableItems().isEmpty());
      for (CECTableGraphicsItem* item : Controller(1)->GetCECTableItems()) {
        const quint64 s = item->GetSectionNumber();
        ASSERT_EQ(quint64(item->GetNumberOfLines(CEC::ColumnLine)), page->GetNumberOfVerticalLines(s));
        const QList<double>& rows = item->GetRowEdges();
        // Even a table without inner rows has its top and bottom edge.
        ASSERT_GE(rows.size(), 2);
        for (int i = 0; i < item->GetNumberOfLines(CEC::ColumnLine); ++i) {
          const qint32 position = page->GetVerticalLinePos(s, quint64(i));
          // Follows a line from the engine's position through the page item into the table item.
          // One coordinate carries the position and the other is a filler 0, which is why just x
          // or y of the mapped point is kept.
          const QPointF inPage = turned ? QPointF(0, pageItem->MapPointFromPage(QPointF(0, position)).y())
                                        : QPointF(pageItem->MapPointFromPage(QPointF(position, 0)).x(), 0);
          // The expected value loses its fraction like the stored one: 71.9 becomes 71.
          EXPECT_EQ(item->GetColumnLines()[i].x, qint32(item->mapFromItem(pageItem, inPage).x())) << i;
          // In the item the line is vertical.
          const QPointF top = item->mapToItem(pageItem, QPointF(item->GetColumnLines()[i].x, rows.first()));
          const QPointF bottom = item->mapToItem(pageItem, QPointF(item->GetColumnLines()[i].x, rows.last()));
          EXPECT_NEAR(turned ? top.y() : top.x(), turned ? bottom.y() : bottom.x(), 1e-6);
        }
        // Highlighted tokens lie on printed words.
        for (const QRectF& token : item->GetTokenRects()) {
          // The token's rectangle is sampled in steps of half a unit, and one dark pixel is
          // enough. A highlight shifted onto blank paper finds none.
          const QRectF inPage = item->mapRectToItem(pageItem, token);
          bool dark = false;
          for (double y = inPage.top(); y <= inPage.bottom() && !dark; y += 0.5)
            for (double x = inPage.left(); x <= inPage.right() && !dark; x += 0.5)
              dark = TableDarkNear(image, QPointF(x, y) * scale, 0);
          EXPECT_TRUE(dark) << "token at " << inPage.x() << "," << inPage.y();
        }
        // One device pixel of pen, four of catch distance, five of handle.
        const double device = item->sceneTransform().map(QLineF(0, 0, 0, 1)).length() *
                              ui_->View()->GetGraphicsView()->transform().m22();
        EXPECT_NEAR(item->GetPenWidth() * device, 1, 1e-9);
        EXPECT_NEAR(item->GetTolerance() * device, 4, 1e-9);
        EXPECT_NEAR(item->GetHandleSize() * device, 5, 1e-9);
      }
      // Without this, a table with no highlights at all would pass the token loop above.
      EXPECT_FALSE(FirstTable()->GetTokenRects().isEmpty());
    }
    // The window must be gone before the next Start(), which would otherwise build its driver
    // while the old one is still alive.
    ui_.reset();
  }
}

// Page 1 of twotables.pdf in the mode, and its first table.
class KaxCECTableOnPageTest : public KaxCECTableItemsTest {
 protected:
  // The pointers taken here belong to the open window and are valid until TearDown() closes it.
  void SetUp() override {
    Start("twotables.pdf");
    if (HasFailure()) return;
    page = Page(1);
    pages = Controller(1);
    table_ = FirstTable();
    ASSERT_NE(table_, nullptr);
    s = table_->GetSectionNumber();
  }

  BasicConversionPage* page = nullptr;
  CECPageController* pages = nullptr;
  // Goes stale once the items are cleared or reloaded. Tests copy it into a local pointer and look
  // the item up again by its section number.
  CECTableGraphicsItem* table_ = nullptr;
  quint64 s = 0;
};

TEST_F(KaxCECTableOnPageTest, ClosingLineSectionNumbersKeptRangeAndSlots) {
  CECTableGraphicsItem* table = table_;

  // A table whose last line is not skipped gets one closing line at the page's far edge.
  const quint64 lines = page->GetNumberOfVerticalLines(s);
  // Giving the last line a kept type leaves the table open on the right, so the next activation
  // has to append a closing line at index `lines`.
  page->SetVerticalLineColumnType(s, lines - 1, CEC::ColumnDefault);
  pages->ClearTables();
  pages->OnCustomSpreadsheetModeActivated();
  ASSERT_EQ(page->GetNumberOfVerticalLines(s), lines + 1);
  EXPECT_EQ(page->GetVerticalLineColumnType(s, lines), CEC::ColumnSkip);
  // The closing line stands one unit inside the page item's right edge, as a whole number in page
  // coordinates.
  EXPECT_EQ(page->GetVerticalLinePos(s, lines), qint32(Item(1)->MapPointToPage(Item(1)->boundingRect().topRight()).x() - 1));
  const QString closed = CecDumpPage(page, 1);
  pages->ClearTables();
  pages->OnCustomSpreadsheetModeActivated();
  EXPECT_EQ(CecDumpPage(page, 1), closed);
  // The earlier item went with ClearTables(), so the pointer is taken again.
  table = pages->GetCECTableItem(s);
  ASSERT_NE(table, nullptr);

  // Section numbers: a new item at the table's section with two more sections moves the table.
  CECTableGraphicsItem* added = pages->AddTableViewItem(s, 5, 7);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(pages->GetCECTableItems().first(), added);
  // The section count went from 5 to 7, so the table moves from s to s + 2 and makes room for the
  // new item at s.
  EXPECT_EQ(table->GetSectionNumber(), s + 2);
  EXPECT_EQ(pages->GetCECTableItem(s), added);
  // This call takes its second argument off the numbers of items strictly after the first. Zero
  // changes nothing, (s + 2, 2) leaves the item at s + 2 itself alone, and (s, 2) brings it back
  // to s without touching the new item at s.
  pages->UpdateTableItemSectionNumbers(s, 0);
  EXPECT_EQ(table->GetSectionNumber(), s + 2);
  pages->UpdateTableItemSectionNumbers(s + 2, 2);
  EXPECT_EQ(table->GetSectionNumber(), s + 2);
  pages->UpdateTableItemSectionNumbers(s, 2);
  EXPECT_EQ(table->GetSectionNumber(), s);
  EXPECT_EQ(added->GetSectionNumber(), s);
  const qsizetype count = pages->GetCECTableItems().size();
  EXPECT_EQ(pages->GetCECTableItem(999), nullptr);
  // Deleting a section that has no item does nothing.
  pages->DeleteTableItem(999);
  EXPECT_EQ(pages->GetCECTableItems().size(), count);
  // Two items now share section s. The newer one, first in the list, is removed and the original
  // table stays.
  pages->DeleteTableItem(s);
  EXPECT_EQ(pages->GetCECTableItems().size(), count - 1);
  EXPECT_EQ(pages->GetCECTableItem(s), table);
  pages->ReloadAllTableItems();
  // Carries out pending deferred deletions now, as the test does not return to an event loop here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  table = pages->GetCECTableItem(s);
  ASSERT_NE(table, nullptr);

  // The first and last lines of each kind stay.
  const int columns = table->GetNumberOfLines(CEC::ColumnLine);
  // The indices are the first line, the last one, one past the end and a negative one. None may
  // remove a line.
  for (double index : {0.0, double(columns - 1), double(columns), -1.0}) table->RemoveLineAt(CEC::ColumnLine, index);
  table->RemoveLineAt(CEC::RowLine, 0);
  table->RemoveLineAt(CEC::RowLine, 1);
  EXPECT_EQ(table->GetNumberOfLines(CEC::ColumnLine), columns);
  EXPECT_EQ(table->GetNumberOfLines(CEC::RowLine), 2);

  // Slots for another section change nothing; the neighbours' edges move this one's.
  const QList<double> rows = table->GetRowEdges();
  table->SetLinePosition(s + 1, CEC::ColumnLine, 1, 300);
  table->AddNewVerticalLine(s + 1, CEC::ColumnDefault, 300);
  table->AddNewHorizontalLine(s + 1, 300);
  table->RemoveLine(s + 1, CEC::ColumnLine, 1);
  EXPECT_EQ(table->GetNumberOfLines(CEC::ColumnLine), columns);
  EXPECT_EQ(table->GetRowEdges(), rows);
  const qint32 bottom = page->GetSectionBottomPos(s);
  const qint32 top = page->GetSectionTopPos(s);
  // Neighbouring sections share a border: the top of section s + 1 is the bottom of this one, and
  // the bottom of s - 1 is its top. The slots take page positions, which ItemYFromPage() turns
  // into item coordinates.
  table->SetSectionTopPosition(s + 1, bottom + 3);
  EXPECT_DOUBLE_EQ(table->GetRowEdges().last(), table->ItemYFromPage(bottom + 3));
  table->SetSectionBottomPosition(s - 1, top - 3);
  EXPECT_DOUBLE_EQ(table->GetRowEdges().first(), table->ItemYFromPage(top - 3));
  pages->ReloadAllTableItems();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  table = pages->GetCECTableItem(s);

  // Last kept column to the right edge (decided): painted and reachable up to the page's edge.
  const QRectF pageRect = table->mapRectFromItem(Item(1), Item(1)->boundingRect());
  // Removing the closing line leaves no line to the right of the last kept column. The kept end
  // then equals the number of lines and the region runs to the page's edge. The page is edited
  // directly, so the item has to reload its lines.
  page->DeleteVerticalLine(s, page->GetNumberOfVerticalLines(s) - 1);
  pages->LoadVerticalLinesForTable(s, nullptr);
  EXPECT_EQ(table->GetKeptEnd(), quint64(table->GetNumberOfLines(CEC::ColumnLine)));
  // The bounding rectangle reaches past the page's edge by the catch distance, while the kept
  // region stops exactly at it.
  EXPECT_NEAR(table->boundingRect().right(), pageRect.right() + table->GetTolerance(), 1e-6);
  EXPECT_NEAR(table->GetKeptRegionRect().right(), pageRect.right(), 1e-6);
  ASSERT_EQ(table->GetHandleCentres().size(), 8);
  EXPECT_NEAR(table->GetHandleCentres()[1].x(), pageRect.right(), 1e-6);
  EXPECT_FALSE(table->GetTokenRects().isEmpty());

  // One column line across the page: painted, handles at the right edge.
  while (page->GetNumberOfVerticalLines(s) > 1) page->DeleteVerticalLine(s, page->GetNumberOfVerticalLines(s) - 1);
  // The remaining line may have been a skipped one, so it is given a kept type before the item
  // reloads.
  page->SetVerticalLineColumnType(s, 0, CEC::ColumnDefault);
  pages->LoadVerticalLinesForTable(s, nullptr);
  if (table->GetNumberOfLines(CEC::ColumnLine) == 1) {
    EXPECT_FALSE(table->boundingRect().isEmpty());
    EXPECT_EQ(table->GetKeptEnd(), 1u);
    ASSERT_EQ(table->GetHandleCentres().size(), 8);
    EXPECT_NEAR(table->GetHandleCentres()[1].x(), pageRect.right(), 1e-6);
  }

  // Every column skipped: no handles, no highlights.
  page->SetVerticalLineColumnType(s, 0, page->GetNumberOfVerticalLines(s) - 1, CEC::ColumnSkip);
  pages->LoadVerticalLinesForTable(s, nullptr);
  EXPECT_TRUE(table->GetHandleCentres().isEmpty());
  EXPECT_TRUE(table->GetTokenRects().isEmpty());
}

TEST_F(KaxCECTableOnPageTest, ContextMenuToolsAndLeaving) {
  CECTableGraphicsItem* table = table_;
  // Three kept columns are needed so that the first, the middle and the last are different ones.
  ASSERT_GE(table->GetKeptEnd(), table->GetFirstKeptColumn() + 3) << CecDumpPage(page, 1).toStdString();

  // The context menu over the first kept, a middle and the last kept column.
  QSignalSpy chosen(table, &CECTableGraphicsItem::ColumnTypeChanged);
  const double y = (table->GetRowEdges().first() + table->GetRowEdges().last()) / 2;
  const auto rightClick = [&](quint64 column) {
    const QList<CECTableGraphicsItem::ColumnLine>& lines = table->GetColumnLines();
    // Aims halfway between a column's line and the next. The last kept column has a next line
    // because the table ends with a closing one.
    const QPointF inItem((lines[qsizetype(column)].x + lines[qsizetype(column) + 1].x) / 2.0, y);
    QGraphicsView* view = ui_->View()->GetGraphicsView();
    const QPoint at = view->mapFromScene(table->mapToScene(inItem));
    // The event goes straight to the viewport. It carries the position twice, in viewport and in
    // screen coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
  };
  struct MenuCase {
    quint64 column;
    bool skipEnabled;
    int choice;
  };
  const quint64 first = table->GetFirstKeptColumn();
  const quint64 last = table->GetKeptEnd() - 1;
  // Skipping is expected to be offered for the middle column but not at either end of the kept
  // ones. The choices differ, so three different types are requested.
  for (const MenuCase& c : {MenuCase{first, false, 0}, MenuCase{first + 1, true, 2}, MenuCase{last, false, 1}}) {
    SCOPED_TRACE(c.column);
    const CEC::ColumnType type = page->GetVerticalLineColumnType(s, c.column);
    AnswerTablePopup([&] { rightClick(c.column); },
                     [&](QMenu* menu) {
                       QAction* skip = TableMenuEntry(menu, "Skip column");
                       ASSERT_NE(skip, nullptr);
                       EXPECT_EQ(skip->isEnabled(), c.skipEnabled);
                       // Menu entries stand in the order of the column type values, so a type
                       // serves as its entry's index. The check on the chosen type below relies on
                       // the same order.
                       EXPECT_TRUE(menu->actions()[int(type)]->isChecked());
                       menu->actions()[c.choice]->trigger();
                     });
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).value<quint64>(), s);
    EXPECT_EQ(chosen.first().at(1).value<quint32>(), quint32(c.column));
    EXPECT_EQ(chosen.first().at(2).value<CEC::ColumnType>(), CEC::ColumnType(c.choice));
    // Emptied for the next column, where the count must be 1 again.
    chosen.clear();
  }

  // Tools: 7 keeps the tool, 8 and 9 switch a band on and enable the bands layer.
  LayerItem* tables = Item(1)->GetLayerItem(MainDocViewPageItem::CECLayer);
  LayerItem* bands = Item(1)->GetLayerItem(MainDocViewPageItem::CECTableLayer);
  CECPageItemMouseHandler* handler = Item(1)->GetCECMouseHandler();
  controller_->SetTool(CEC::DrawTable);
  // A guarded pointer turns null when the tool is deleted, which is how the end of the first
  // drawing tool is detected later.
  QPointer<QGraphicsObject> drawing = handler->GetTool()->toGraphicsObject();
  controller_->SetTool(CEC::DeleteTable);
  EXPECT_EQ(handler->GetTool(), drawing.data());
  // Both bands are switched off first, so finding them on afterwards shows that choosing the tool
  // did it.
  page->SetUseFooter(false);
  page->SetUseHeader(false);
  controller_->SetTool(CEC::EditFooter);
  EXPECT_TRUE(page->GetUseFooter());
  EXPECT_TRUE(bands->isEnabled());
  EXPECT_FALSE(tables->isEnabled());
  controller_->SetTool(CEC::EditHeader);
  EXPECT_TRUE(page->GetUseHeader());
  EXPECT_TRUE(CecDumpPage(page, 1).contains(QStringLiteral("header %1").arg(page->GetHeaderPos())));
  for (CEC::Tool tool : {CEC::AddColumns, CEC::RemoveRow, CEC::NoTool, CEC::DrawTable}) {
    controller_->SetTool(tool);
    EXPECT_FALSE(bands->isEnabled()) << tool;
    EXPECT_TRUE(tables->isEnabled()) << tool;
    // The handler's tool reports 0 while tables are drawn and 10 for the other three tools of this
    // loop.
    EXPECT_EQ(dynamic_cast<BaseCECTool*>(handler->GetTool())->GetToolType(), tool == CEC::DrawTable ? 0 : 10);
  }
  controller_->SetTool(CEC::DrawTable);
  controller_->SetTool(CEC::RemoveColumn);
  controller_->SetTool(CEC::DrawTable);
  // The replaced tools are deleted through the event queue. Once that is flushed, the first
  // drawing tool must be gone and the handler must hold another one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(drawing.isNull());
  auto* tool = dynamic_cast<DrawTableTool*>(handler->GetTool());
  ASSERT_NE(tool, nullptr);

  // Drags with the drawing tool, in page units through the viewport. A table item takes the
  // presses over its own band, so the items go first.
  pages->ClearTables();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QSignalSpy requests(tool, &DrawTableTool::AddNewCECTable);
  const double top = page->GetSectionTopPos(s);
  const double bottom = page->GetSectionBottomPos(s);
  const QRectF crop = page->GetCropBox();
  // Turns document coordinates into offsets from the crop box's corner, the form the driver's
  // mouse calls are given here.
  const auto inPage = [&](double x, double yy) { return QPointF(x - crop.left(), yy - crop.top()); };
  const double middle = (top + bottom) / 2;
  // The drag ends 50 units right of the page and 40 below the table's band, and the request must
  // be held inside both. With a band ending at 400, the rectangle's bottom lies between 397 and
  // 399 instead of at 440.
  ui_->Drag(1, inPage(crop.left() + 100, middle), inPage(crop.right() + 50, bottom + 40));
  ASSERT_EQ(requests.count(), 1);
  const QRectF asked = requests.first().at(0).toRectF();
  // The allowance covers the rounding of the press to whole pixels.
  EXPECT_NEAR(asked.top(), middle, 1.5);
  EXPECT_GT(asked.bottom(), bottom - 3);
  EXPECT_LT(asked.bottom(), bottom - 1);
  EXPECT_NEAR(asked.right(), crop.right(), 1);
  requests.clear();
  // A click spans no area and the right button does not draw, so neither asks for a table.
  ui_->Click(1, inPage(crop.left() + 100, middle));
  EXPECT_EQ(requests.count(), 0);
  ui_->Press(1, inPage(crop.left() + 100, middle), Qt::RightButton);
  ui_->Release(1, inPage(crop.left() + 200, bottom - 4), Qt::RightButton);
  EXPECT_EQ(requests.count(), 0);
  // Moving into the next section keeps the band of the press.
  ui_->Drag(1, inPage(crop.left() + 100, middle), inPage(crop.left() + 300, bottom + 60));
  ASSERT_EQ(requests.count(), 1);
  EXPECT_LT(requests.first().at(0).toRectF().bottom(), bottom);

  // Leaving the mode, once the tables asked for are in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pages->HasOperationsOut() && Mode() == TableMode(2, 4); }, 60000));
  // Filled by hand so that an empty preview after leaving proves that it was cleared.
  page->SetTablePreview({{QStringLiteral("a")}});
  controller_->DeactivateCustomExcelConversion();
  EXPECT_TRUE(Item(1)->GetConversionSelectionOutline()->IsPaintingEnabled());
  EXPECT_FALSE(tables->isEnabled());
  EXPECT_TRUE(pages->GetCECTableItems().isEmpty());
  EXPECT_EQ(page->GetRangeBackgroundColor(), QColor(Qt::transparent));
  EXPECT_TRUE(page->GetTablePreview().isEmpty());
  EXPECT_EQ(pages->GetTool(), CEC::NoTool);
}

// A failing page query leaves no item behind (and nothing leaked under the sanitizer).
TEST(KaxCECTableItemsFailureTest, FailedQueryLeavesNoItem) {
  KaxTestDocument document;
  auto* page = new TableFailingPage(&document, 1, QRectF(0, -792, 612, 792));
  QGraphicsScene scene;
  auto* pageItem = new MainDocViewPageItem(page, nullptr);
  // The scene takes ownership of the page item and deletes it at the end of the test.
  scene.addItem(pageItem);
  // Counts the page item with its children, so a half-built table item left in the scene would
  // raise the number.
  const qsizetype before = scene.items().size();
  Kax::Error error;
  // The page's rotation query fails while the item is being made. The result must be null with the
  // error passed on, and neither the scene nor the controller's list may keep a trace of it.
  EXPECT_EQ(pageItem->GetCECPageController()->AddTableViewItem(0, 1, 1, &error), nullptr);
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(scene.items().size(), before);
  EXPECT_TRUE(pageItem->GetCECPageController()->GetCECTableItems().isEmpty());
}

}  // namespace Velmora::Kax::Testing
