// The custom spreadsheet editor's edit requests and the table items' mouse editing, over
// twotables.pdf, the eight-page tables8.pdf (pages 1-3 form one range) and turned copies in the
// application's own window, with the structure dump before and after.
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QContextMenuEvent>
#include <QSemaphore>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Widgets/actionmanager.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/cecwindowtest.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/uidriver.h"

namespace Velmora::Kax::Testing {

namespace cecediting_test {

using EditMode = std::pair<int, int>;

// Sends a mouse event of `type` at an item point through the item's scene.
void EditMouse(CECTableGraphicsItem* item, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  QGraphicsSceneMouseEvent event(type);
  event.setPos(at);
  event.setScenePos(item->mapToScene(at));
  event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
  event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
  item->scene()->sendEvent(item, &event);
}

void EditClick(CECTableGraphicsItem* item, QPointF at) {
  EditMouse(item, QEvent::GraphicsSceneMousePress, at);
  EditMouse(item, QEvent::GraphicsSceneMouseRelease, at);
}

void EditDrag(CECTableGraphicsItem* item, QPointF from, QPointF to) {
  EditMouse(item, QEvent::GraphicsSceneMousePress, from);
  for (int i = 1; i <= 4; ++i) EditMouse(item, QEvent::GraphicsSceneMouseMove, from + (to - from) * (i / 4.0));
  EditMouse(item, QEvent::GraphicsSceneMouseRelease, to);
}

// The section numbers of the page's tables, newest item first as the controller lists them.
QList<quint64> EditItemSections(CECPageController* controller) {
  QList<quint64> numbers;
  for (CECTableGraphicsItem* item : controller->GetCECTableItems()) numbers << item->GetSectionNumber();
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

QList<quint64> EditEngineTables(BasicConversionPage* page) {
  QList<quint64> tables;
  for (quint64 s = 0; s < page->GetNumberOfSections(); ++s) {
    if (!page->IsSectionSkipped(s)) tables << s;
  }
  return tables;
}

// A page whose section deletion is refused, with one table section 0 in a range of itself.
class EditRefusingPage : public KaxTestPage {
 public:
  using KaxTestPage::KaxTestPage;
  void DeleteSection(quint64, Kax::Error* err) override {
    if (err) *err = Kax::Error(7, "EditRefusingPage", 1);
  }
  CEC::PageRange GetRange(Kax::Error* err) override {
    if (err) err->Clear();
    return {1, 1};
  }
  bool IsSectionSkipped(quint64, Kax::Error* err) override {
    if (err) err->Clear();
    return false;
  }
  quint64 GetNumberOfSections(Kax::Error* err) override {
    if (err) err->Clear();
    return 1;
  }
};

// A page that reports the UserUnit its test gives it.
class EditUnitPage : public KaxTestPage {
 public:
  using KaxTestPage::KaxTestPage;
  double GetUserUnit() const override { return unit; }
  double unit = 1;
};

// A document of one refusing page.
class EditRefusingDocument : public KaxTestDocument {
 public:
  EditRefusingDocument() : page_(new EditRefusingPage(this, 1, QRectF(0, 0, 612, 792))) {}
  int GetPageCount() override { return 1; }
  IPage* GetPage(quint32 n) override { return n == 1 ? page_ : nullptr; }

 private:
  EditRefusingPage* page_;
};

}  // namespace cecediting_test

using namespace cecediting_test;

class KaxCECEditTest : public KaxCECWindowTest {
 protected:
  // Pages 1-3 of tables8.pdf are selected whole first, so that they form one range.
  void Start(const char* fixture) {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ASSERT_TRUE(ui_->Open(KaxOpenFixture(fixture)));
    controller_ = ui_->View()->GetCECDocController();
    if (QString(fixture).startsWith("tables8")) {
      for (quint32 n = 1; n <= 3; ++n) Page(n)->SelectWholePage();
    }
    controller_->ActivateCustomExcelConversion(new CustomExcel2007ConversionOptions);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() == EditMode(2, 4); }, 60000));
  }
  // The first table of the page in section order.
  CECTableGraphicsItem* FirstTable(quint32 n) const {
    CECTableGraphicsItem* first = nullptr;
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems()) {
      if (!first || item->GetSectionNumber() < first->GetSectionNumber()) first = item;
    }
    return first;
  }
  // Text of the page in a skipped section, in page units: when every line of text lies in a
  // table, the first table's top edge first moves down by a third of its height.
  QRectF TextInSkippedSection(quint32 n) const {
    QRectF text = FindTextInSkippedSection(n);
    CECTableGraphicsItem* table = FirstTable(n);
    if (!text.isNull() || !table) return text;
    const quint64 s = table->GetSectionNumber();
    const qint32 top = Page(n)->GetSectionTopPos(s);
    const qint32 bottom = Page(n)->GetSectionBottomPos(s);
    Controller(n)->LinePositionChangeRequested(s, CEC::SectionTop, quint32(-1), top + (bottom - top) / 3);
    return FindTextInSkippedSection(n);
  }
  QRectF FindTextInSkippedSection(quint32 n) const {
    BasicConversionPage* page = Page(n);
    for (quint64 s = 0; s < page->GetNumberOfSections(); ++s) {
      if (!page->IsSectionSkipped(s)) continue;
      const QRectF band(0, page->GetSectionTopPos(s) + 3, page->GetCropBox().width(),
                        page->GetSectionBottomPos(s) - page->GetSectionTopPos(s) - 6);
      const QRectF text = page->GetConversionTokensBoundingRect(band);
      if (!text.isEmpty()) return text.intersected(band);
    }
    return QRectF();
  }

};

// Drawing a table over text of page 1 of the range 1-3 adds it on the worker behind the progress
// dialog and shows it on every page of the range; a rectangle over no text adds nothing.
TEST_F(KaxCECEditTest, DrawingAddsATableOnEveryPageOfTheRange) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  const CEC::PageRange range = Page(1)->GetRange();
  ASSERT_EQ(range.first, 1u);
  ASSERT_EQ(range.last, 3u);
  const QRectF text = TextInSkippedSection(1);
  ASSERT_FALSE(text.isNull()) << CecDumpPage(Page(1), 1).toStdString();
  const quint64 before = Page(1)->GetNumberOfSections();

  ActionManager::Instance()->GetAction(84)->trigger();
  ASSERT_EQ(Controller(1)->GetTool(), CEC::DrawTable);
  const QRectF crop = Page(1)->GetCropBox();
  const auto inPage = [&](QPointF p) { return p - crop.topLeft(); };
  ui_->Drag(1, inPage(text.topLeft() + QPointF(-2, 0)), inPage(text.bottomRight() + QPointF(2, 0)));
  EXPECT_EQ(Mode(), EditMode(16, 8192));
  EXPECT_NE(qobject_cast<ProgressDialog*>(ui_->View()->GetOverlay()->GetShownDialog()), nullptr);
  ASSERT_TRUE(WaitIdle());
  EXPECT_GT(Page(1)->GetNumberOfSections(), before) << CecDumpPage(Page(1), 1).toStdString();
  for (quint32 n = range.first; n <= range.last; ++n) {
    EXPECT_EQ(EditItemSections(Controller(n)), EditEngineTables(Page(n))) << n;
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems()) EXPECT_TRUE(item->IsConnectedToPage());
  }

  // Over the empty lower margin: finished, nothing added, and the items listen again.
  const QString dump = CecDump(Document());
  Controller(1)->AddNewTableRequest(QRectF(crop.left() + 10, crop.bottom() - 20, 40, 10));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(CecDump(Document()), dump);
  CECTableGraphicsItem* table = FirstTable(1);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsConnectedToPage());
  const quint64 s = table->GetSectionNumber();
  const int lines = table->GetNumberOfLines(CEC::ColumnLine);
  const qint32 left = Page(1)->GetVerticalLinePos(s, table->GetFirstKeptColumn());
  const qint32 next = Page(1)->GetVerticalLinePos(s, table->GetFirstKeptColumn() + 1);
  Controller(1)->AddNewVerticalLineRequest(s, CEC::ColumnText, (left + next) / 2);
  EXPECT_EQ(table->GetNumberOfLines(CEC::ColumnLine), lines + 1);
  EXPECT_EQ(Page(1)->GetNumberOfVerticalLines(s), quint64(lines + 1));
  EXPECT_EQ(FirstTable(2)->GetNumberOfLines(CEC::ColumnLine), lines + 1);
}

// A cancel before the page adds the table changes nothing; one after it takes the new section
// away again.
TEST_F(KaxCECEditTest, CancellingTheAddLeavesTheStructureAsItWas) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  const QRectF text = TextInSkippedSection(1);
  ASSERT_FALSE(text.isNull()) << CecDumpPage(Page(1), 1).toStdString();
  const QString before = CecDump(Document());
  for (bool afterTheEngine : {false, true}) {
    SCOPED_TRACE(afterTheEngine);
    CECPageConverter::TestHooks hooks;
    (afterTheEngine ? hooks.afterAddTable : hooks.beforeAddTable) = [](ProgressMonitor* monitor) {
      monitor->Cancel();
    };
    CECPageConverter::SetTestHooks(hooks);
    Controller(1)->AddNewTableRequest(text);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CecDump(Document()), before);
    EXPECT_EQ(EditItemSections(Controller(1)), EditEngineTables(Page(1)));
    for (CECTableGraphicsItem* item : Controller(1)->GetCECTableItems()) EXPECT_TRUE(item->IsConnectedToPage());
  }
}

// A Cancel pressed while the engine adds the table (the worker held inside the engine's call
// until the button was pressed): the engine's "aborted" error is no error to the user, and the
// cancel takes the new section away again.
TEST_F(KaxCECEditTest, ACancelInsideTheEngineCallIsACancelAndNoError) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  const QRectF text = TextInSkippedSection(1);
  ASSERT_FALSE(text.isNull()) << CecDumpPage(Page(1), 1).toStdString();
  const QString before = CecDump(Document());
  QSignalSpy errors(ui_->View(), &MainDocView::ErrorOccured);
  // An error box, should one come, is closed so that the test ends.
  AnswerModal dismiss(Any(), [](QWidget* modal) { modal->close(); });
  ProgressMonitor* monitor = Document()->GetCustomExcelDocWorker()->GetProgressMonitor();
  QSemaphore pressed;
  std::atomic<bool> inside{false};
  // On the worker thread, at the engine's first progress report after the section was made.
  std::atomic<bool> made{false};
  CECPageConverter::TestHooks hooks;
  hooks.afterAddTable = [&](ProgressMonitor*) { made = true; };
  CECPageConverter::SetTestHooks(hooks);
  const auto hold = [&] {
    if (made && !inside.exchange(true)) pressed.tryAcquire(1, 60000);
  };
  const QMetaObject::Connection started = QObject::connect(
      monitor, &ProgressMonitor::Started, monitor, [&](int, int, int, QString) { hold(); }, Qt::DirectConnection);
  const QMetaObject::Connection progress =
      QObject::connect(monitor, &ProgressMonitor::Progress, monitor, [&](int) { hold(); }, Qt::DirectConnection);
  Controller(1)->AddNewTableRequest(text);
  const bool held = QTest::qWaitFor([&] { return inside.load(); }, 60000);
  auto* dialog = qobject_cast<ProgressDialog*>(ui_->View()->GetOverlay()->GetShownDialog());
  if (held && dialog) QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
  pressed.release();
  ASSERT_TRUE(held) << "the engine reported no progress while it added the table";
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitIdle());
  QObject::disconnect(started);
  QObject::disconnect(progress);
  EXPECT_EQ(errors.count(), 0);
  EXPECT_FALSE(dismiss.Answered());
  EXPECT_EQ(CecDump(Document()), before);
  EXPECT_EQ(EditItemSections(Controller(1)), EditEngineTables(Page(1)));
  for (CECTableGraphicsItem* item : Controller(1)->GetCECTableItems()) EXPECT_TRUE(item->IsConnectedToPage());
}

// Column lines dragged with the no-tool and the add-column tool, corners and a still release.
TEST_F(KaxCECEditTest, ColumnLineDragsKeepTheirLimits) {
  Start("twotables.pdf");
  if (HasFailure()) return;
  ui_->View()->SetZoomDouble(1.5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Item(1)->HasImage(); }, 30000));
  BasicConversionPage* page = Page(1);
  CECTableGraphicsItem* table = FirstTable(1);
  ASSERT_NE(table, nullptr);
  const quint64 s = table->GetSectionNumber();
  const quint64 first = table->GetFirstKeptColumn();
  ASSERT_GE(table->GetKeptEnd(), first + 3) << CecDumpPage(page, 1).toStdString();
  const QList<double>& rows = table->GetRowEdges();
  const double middleY = (rows.first() + rows.last()) / 2;
  const auto x = [&](quint64 line) { return double(table->GetColumnLines()[qsizetype(line)].x); };
  QSignalSpy single(table, qOverload<quint64, CEC::LineType, quint32, qint32>(&CECTableGraphicsItem::LinePositionChanged));
  QSignalSpy corner(table, qOverload<quint64, quint32, quint32, qint32, quint32, qint32>(
                               &CECTableGraphicsItem::LinePositionChanged));

  // Tool 10: 30 screen pixels move the line by 30 / (pixels per unit) units.
  controller_->SetTool(CEC::NoTool);
  const quint64 v = first + 1;
  const double pixelsPerUnit =
      QLineF(ui_->ToViewport(1, {0, 0}), ui_->ToViewport(1, {100, 0})).length() / 100;
  const double perItemUnit = pixelsPerUnit / Item(1)->MapLengthXFromPage(1);
  const qint32 start = page->GetVerticalLinePos(s, v);
  EditDrag(table, {x(v), middleY}, {x(v) + 30 / perItemUnit, middleY});
  ASSERT_EQ(single.count(), 1);
  EXPECT_NEAR(page->GetVerticalLinePos(s, v) - start, 30 / pixelsPerUnit, 1);
  // The item shows the page's accepted position.
  EXPECT_EQ(x(v), CECTableGraphicsItem::ToWhole(table->ItemXFromPage(page->GetVerticalLinePos(s, v))));

  // ... and stops one unit short of the neighbour's page position.
  const qint32 neighbour = page->GetVerticalLinePos(s, v + 1);
  EditDrag(table, {x(v), middleY}, {x(v + 1) + 50, middleY});
  EXPECT_NEAR(page->GetVerticalLinePos(s, v), neighbour - 1, 1);
  EXPECT_LT(page->GetVerticalLinePos(s, v), neighbour);

  // Tool 1: four screen pixels short of the neighbour's line.
  controller_->SetTool(CEC::AddColumns);
  const double limit = x(v + 1) - table->GetTolerance();
  EditDrag(table, {x(v), middleY}, {x(v + 1) + 50, middleY});
  EXPECT_NEAR(page->GetVerticalLinePos(s, v), table->PageFromItemX(CECTableGraphicsItem::ToWhole(limit)), 1);
  EXPECT_NEAR((x(v + 1) - limit) * perItemUnit, 4, 0.01);

  // Line 0 is never grabbed; a release without movement sends the position unchanged.
  single.clear();
  controller_->SetTool(CEC::NoTool);
  EditClick(table, {x(0), middleY});
  EXPECT_EQ(single.count(), 0);
  const QString still = CecDumpPage(page, 1);
  EditClick(table, {x(v), middleY});
  ASSERT_EQ(single.count(), 1);
  EXPECT_EQ(single.first().at(3).value<qint32>(), page->GetVerticalLinePos(s, v));
  EXPECT_EQ(CecDumpPage(page, 1), still);

  // A corner: the first kept line with the bottom edge, one request and both values changed.
  ASSERT_EQ(first, 1u) << "the table's first kept line is not line 1";
  const qint32 columnBefore = page->GetVerticalLinePos(s, first);
  const qint32 bottomBefore = page->GetSectionBottomPos(s);
  EditDrag(table, {x(first), rows.last()}, {x(first) - 10, rows.last() - 10});
  ASSERT_EQ(corner.count(), 1);
  EXPECT_EQ(corner.first().at(1).value<quint32>(), 10u);
  EXPECT_NE(page->GetVerticalLinePos(s, first), columnBefore);
  EXPECT_NE(page->GetSectionBottomPos(s), bottomBefore);
  EditDrag(table, {x(first), rows.first()}, {x(first) + 5, rows.first() + 5});
  ASSERT_EQ(corner.count(), 2);
  EXPECT_EQ(corner.last().at(1).value<quint32>(), 6u);
}

// With the line-adding tools a section edge moves between 4 pixels below the previous section's
// top and 4 above the next section's bottom, and the items of the range follow it.
TEST_F(KaxCECEditTest, SectionEdgesStayBetweenTheirNeighbours) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  BasicConversionPage* page = Page(1);
  CECTableGraphicsItem* table = FirstTable(1);
  ASSERT_NE(table, nullptr);
  const quint64 s = table->GetSectionNumber();
  ASSERT_GT(s, 0u);
  ASSERT_LT(s + 1, page->GetNumberOfSections()) << CecDumpPage(page, 1).toStdString();
  const QList<double>& rows = table->GetRowEdges();
  const double midX = (table->GetColumnLines()[qsizetype(table->GetFirstKeptColumn())].x +
                       table->GetColumnLines()[qsizetype(table->GetFirstKeptColumn()) + 1].x) / 2.0;
  for (CEC::Tool tool : {CEC::AddColumns, CEC::AddRows}) {
    SCOPED_TRACE(tool);
    controller_->SetTool(tool);
    const double up = table->ItemYFromPage(page->GetSectionTopPos(s - 1)) + table->GetTolerance();
    EditDrag(table, {midX, rows.first()}, {midX, up - 500});
    EXPECT_EQ(page->GetSectionTopPos(s), table->PageFromItemY(up));
    const double down = table->ItemYFromPage(page->GetSectionBottomPos(s + 1)) - table->GetTolerance();
    EditDrag(table, {midX, rows.last()}, {midX, down + 500});
    EXPECT_EQ(page->GetSectionBottomPos(s), table->PageFromItemY(down));
    for (quint32 n = 2; n <= 3; ++n) {
      CECTableGraphicsItem* other = Controller(n)->GetCECTableItem(s);
      ASSERT_NE(other, nullptr);
      EXPECT_DOUBLE_EQ(other->GetRowEdges().first(), other->ItemYFromPage(Page(n)->GetSectionTopPos(s))) << n;
      EXPECT_DOUBLE_EQ(other->GetRowEdges().last(), other->ItemYFromPage(Page(n)->GetSectionBottomPos(s))) << n;
    }
  }
}

// What a press with each tool does to the engine's structure.
TEST_F(KaxCECEditTest, ToolPressesChangeTheStructure) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  BasicConversionPage* page = Page(1);
  CECTableGraphicsItem* table = FirstTable(1);
  ASSERT_NE(table, nullptr);
  const quint64 s = table->GetSectionNumber();
  const double y = (table->GetRowEdges().first() + table->GetRowEdges().last()) / 2;
  const auto x = [&](quint64 line) { return double(table->GetColumnLines()[qsizetype(line)].x); };
  const auto lines = [&] { return page->GetNumberOfVerticalLines(s); };
  const quint64 first = table->GetFirstKeptColumn();
  QSignalSpy added(table, &CECTableGraphicsItem::NewVerticalLineAdded);

  // Add column line: near a line grabs it; inside a column the new line takes that column's
  // type; left of the first line it asks for a skipped column.
  controller_->SetTool(CEC::AddColumns);
  quint64 count = lines();
  EditClick(table, {x(first + 1) + 2, y});
  EXPECT_EQ(lines(), count);
  page->SetVerticalLineColumnType(s, first + 1, CEC::ColumnText);
  Controller(1)->LoadVerticalLinesForTable(s, nullptr);
  EditClick(table, {(x(first + 1) + x(first + 2)) / 2, y});
  ASSERT_EQ(lines(), count + 1);
  EXPECT_EQ(page->GetVerticalLineColumnType(s, first + 2), CEC::ColumnText);
  EXPECT_EQ(FirstTable(3)->GetNumberOfLines(CEC::ColumnLine), int(count + 1));
  EditClick(table, {x(0) - 2, y});
  ASSERT_EQ(added.count(), 2);
  EXPECT_EQ(added.last().at(1).value<CEC::ColumnType>(), CEC::ColumnSkip);

  // Erase column line: only strictly inside the kept region.
  controller_->SetTool(CEC::EraseColumnLine);
  count = lines();
  EditClick(table, {x(first), y});
  EXPECT_EQ(lines(), count);
  EditClick(table, {x(first + 2), y});
  EXPECT_EQ(lines(), count - 1);
  EXPECT_EQ(FirstTable(2)->GetNumberOfLines(CEC::ColumnLine), int(count - 1));

  // Remove column: a kept column goes, on every page of the range; one between two skipped
  // columns stays.
  controller_->SetTool(CEC::RemoveColumn);
  count = lines();
  EditClick(table, {(x(first + 1) + x(first + 2)) / 2, y});
  EXPECT_LT(lines(), count);
  for (quint32 n = 1; n <= 3; ++n) EXPECT_EQ(FirstTable(n)->GetNumberOfLines(CEC::ColumnLine), int(lines())) << n;
  // Two more lines in the first kept column, so that a column can stand between two skipped ones.
  const qint32 a = page->GetVerticalLinePos(s, first), b = page->GetVerticalLinePos(s, first + 1);
  Controller(1)->AddNewVerticalLineRequest(s, CEC::ColumnDefault, a + (b - a) / 3);
  Controller(1)->AddNewVerticalLineRequest(s, CEC::ColumnDefault, a + 2 * (b - a) / 3);
  count = lines();
  ASSERT_GE(count, 4u) << CecDumpPage(page, 1).toStdString();
  page->SetVerticalLineColumnType(s, first, CEC::ColumnSkip);
  page->SetVerticalLineColumnType(s, first + 2, CEC::ColumnSkip);
  Controller(1)->LoadVerticalLinesForTable(s, nullptr);
  EditClick(table, {(x(first + 1) + x(first + 2)) / 2, y});
  EXPECT_EQ(lines(), count);

  // Delete table: gone on every page of the range, later sections renumbered.
  const quint64 sections = page->GetNumberOfSections();
  controller_->SetTool(CEC::DeleteTable);
  State()->previewShown = false;
  page->SetTablePreview({{QStringLiteral("a")}});
  EditClick(table, {(x(first + 1) + x(first + 2)) / 2, y});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const quint64 removed = sections - page->GetNumberOfSections();
  for (quint32 n = 1; n <= 3; ++n) {
    EXPECT_EQ(EditItemSections(Controller(n)), EditEngineTables(Page(n))) << n;
    EXPECT_EQ(Controller(n)->GetCECTableItem(s + removed + 1), nullptr);
  }
  EXPECT_EQ(page->IsSkipped(), page->GetTablePreview().isEmpty());
}

// Cursors at rotations 0 and 90: corners, column lines and edges, swapped on a quarter turn.
TEST_F(KaxCECEditTest, CursorsFollowTheLineAndTheTurn) {
  for (const char* fixture : {"twotables.pdf", "twotables-90.pdf"}) {
    SCOPED_TRACE(fixture);
    Start(fixture);
    if (HasFailure()) return;
    CECTableGraphicsItem* table = FirstTable(1);
    ASSERT_NE(table, nullptr);
    const QList<double>& rows = table->GetRowEdges();
    // Turned when the column lines lie across the screen.
    const double lineX = table->GetColumnLines()[1].x;
    const QLineF onScreen(table->mapToScene(QPointF(lineX, rows.first())), table->mapToScene(QPointF(lineX, rows.last())));
    const bool turned = std::abs(onScreen.dx()) > std::abs(onScreen.dy());
    const double left = table->GetColumnLines()[qsizetype(table->GetFirstKeptColumn())].x;
    const double inner = table->GetColumnLines()[qsizetype(table->GetFirstKeptColumn()) + 1].x;
    const double mid = (left + inner) / 2;
    const auto swap = [&](Qt::CursorShape a, Qt::CursorShape b) { return turned ? b : a; };
    struct CursorCase {
      int tool;
      QPointF at;
      Qt::CursorShape shape;
    };
    const CursorCase cases[] = {
        {CEC::NoTool, {left, rows.first()}, swap(Qt::SizeFDiagCursor, Qt::SizeBDiagCursor)},
        {CEC::DrawTable, {left, rows.last()}, swap(Qt::SizeBDiagCursor, Qt::SizeFDiagCursor)},
        {CEC::AddColumns, {inner, (rows.first() + rows.last()) / 2}, swap(Qt::SizeHorCursor, Qt::SizeVerCursor)},
        {CEC::AddRows, {mid, rows.first()}, swap(Qt::SizeVerCursor, Qt::SizeHorCursor)},
        {CEC::NoTool, {mid, (rows.first() + rows.last()) / 2}, Qt::ArrowCursor},
        {CEC::NoTool, {table->GetColumnLines().first().x + 1.0, rows.first()}, Qt::ArrowCursor},
        {CEC::EraseColumnLine, {inner, rows.first()}, Qt::ArrowCursor},
        {CEC::EraseRowLine, {inner, rows.first()}, Qt::ArrowCursor},
        {CEC::DeleteTable, {left, rows.first()}, Qt::ArrowCursor},
    };
    for (const CursorCase& c : cases) {
      table->SetTool(c.tool);
      EXPECT_EQ(table->CursorShapeAt(c.at), c.shape) << c.tool << " at " << c.at.x() << "," << c.at.y();
    }
    ui_.reset();
  }
}

// Column types from the item's context menu reach the engine and every item of the range; the
// request without the preview runs none.
TEST_F(KaxCECEditTest, ColumnTypesFromTheContextMenu) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  BasicConversionPage* page = Page(1);
  CECTableGraphicsItem* table = FirstTable(1);
  ASSERT_NE(table, nullptr);
  const quint64 s = table->GetSectionNumber();
  const quint64 column = table->GetFirstKeptColumn();
  const QList<CECTableGraphicsItem::ColumnLine>& lines = table->GetColumnLines();
  const QPointF inItem((lines[qsizetype(column)].x + lines[qsizetype(column) + 1].x) / 2.0,
                       (table->GetRowEdges().first() + table->GetRowEdges().last()) / 2);
  ui_->View()->GetGraphicsView()->centerOn(table->mapToScene(inItem));
  QGraphicsView* view = ui_->View()->GetGraphicsView();
  const QPoint at = view->mapFromScene(table->mapToScene(inItem));
  // The menu runs modally: a timer answers it as the user would.
  QTimer timer;
  bool answered = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || answered) return;
    answered = true;
    UiDriver::ChooseEntry(menu, "Text format for column");
  });
  timer.start(20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
  EXPECT_TRUE(answered);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->GetVerticalLineColumnType(s, column) == CEC::ColumnText; }, 10000));
  for (quint32 n = 1; n <= 3; ++n) {
    CECTableGraphicsItem* item = Controller(n)->GetCECTableItem(s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetColumnLines()[qsizetype(column)].type, CEC::ColumnText) << n;
    EXPECT_EQ(Page(n)->GetVerticalLineColumnType(s, column), CEC::ColumnText) << n;
  }

  State()->previewShown = true;
  const int previews = DocCalls("UpdateTablePreview(range)") + PageCalls(1, "UpdateTablePreview");
  Controller(1)->ColumnTypeChangeRequested(s, quint32(column), CEC::ColumnDefault, false);
  EXPECT_EQ(page->GetVerticalLineColumnType(s, column), CEC::ColumnDefault);
  EXPECT_EQ(FirstTable(2)->GetColumnLines()[qsizetype(column)].type, CEC::ColumnDefault);
  EXPECT_EQ(DocCalls("UpdateTablePreview(range)") + PageCalls(1, "UpdateTablePreview"), previews);
  State()->previewShown = false;
}

// Which preview each request refreshes: this page's for a one-page range or a preview limited
// to the current page, the range's through the view's controller otherwise, none while hidden.
TEST_F(KaxCECEditTest, PreviewRefreshFollowsTheRangeAndTheSettings) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  struct PreviewCase {
    quint32 page;
    bool shown;
    bool limited;
    int pageRuns;
    int rangeRuns;
  };
  const PreviewCase cases[] = {
      {1, false, false, 0, 0}, {1, true, true, 1, 0}, {1, true, false, 0, 1}, {0, true, false, 1, 0}};
  for (PreviewCase c : cases) {
    if (c.page == 0) {
      // A range of one page: page 1 of twotables.pdf.
      ui_.reset();
      Start("twotables.pdf");
      if (HasFailure()) return;
      c.page = 1;
      ASSERT_EQ(Page(1)->GetRange().last, 1u);
    }
    SCOPED_TRACE(c.page * 100 + c.shown * 10 + c.limited);
    State()->previewShown = c.shown;
    State()->limitPreviewToCurrentPage = c.limited;
    CECTableGraphicsItem* table = FirstTable(c.page);
    ASSERT_NE(table, nullptr);
    const quint64 s = table->GetSectionNumber();
    const quint32 column = quint32(table->GetFirstKeptColumn());
    const int pageRuns = PageCalls(c.page, "UpdateTablePreview");
    const int rangeRuns = DocCalls("UpdateTablePreview(range)");
    Controller(c.page)->ColumnTypeChangeRequested(s, column, Page(c.page)->GetVerticalLineColumnType(s, column));
    EXPECT_EQ(PageCalls(c.page, "UpdateTablePreview") - pageRuns, c.pageRuns);
    EXPECT_EQ(DocCalls("UpdateTablePreview(range)") - rangeRuns, c.rangeRuns);
    ASSERT_TRUE(WaitIdle());
  }

  // A combined edge move with row lines hidden refreshes nothing; the single move does.
  State()->previewShown = true;
  State()->limitPreviewToCurrentPage = false;
  State()->horizontalLinesShown = false;
  CECTableGraphicsItem* table = FirstTable(1);
  const quint64 s = table->GetSectionNumber();
  const qint32 top = Page(1)->GetSectionTopPos(s);
  int runs = PageCalls(1, "UpdateTablePreview");
  Controller(1)->LinePositionChangeRequested(s, quint32(CEC::SectionTop), quint32(-1), 0, quint32(-1), top + 1);
  EXPECT_EQ(PageCalls(1, "UpdateTablePreview"), runs);
  Controller(1)->LinePositionChangeRequested(s, CEC::SectionTop, quint32(-1), top);
  EXPECT_EQ(PageCalls(1, "UpdateTablePreview"), runs + 1);
  ASSERT_TRUE(WaitIdle());
  State()->previewShown = false;
}

// Pages whose UserUnit is 0, -1 or huge: a dragged line keeps finite limits, and the sanitizer
// checks every conversion on the way.
TEST(KaxCECEditUserUnitTest, OddUserUnitsKeepDragLimitsFinite) {
  for (double unit : {0.0, -1.0, 1e30, std::nan("")}) {
    SCOPED_TRACE(unit);
    KaxTestDocument document;
    EditUnitPage* page = new EditUnitPage(&document, 1, QRectF(0, -792, 612, 792));
    page->unit = unit;
    QGraphicsScene scene;
    auto* pageItem = new MainDocViewPageItem(page, nullptr);
    scene.addItem(pageItem);
    auto* table = new CECTableGraphicsItem(pageItem, pageItem);
    for (qint32 x : {0, 100, 200, 300}) table->AddColumnLine({x, CEC::ColumnDefault});
    table->AddRowEdge(10);
    table->AddRowEdge(200);
    for (int tool : {CEC::NoTool, CEC::AddColumns}) {
      table->SetTool(tool);
      EditMouse(table, QEvent::GraphicsSceneMousePress, {200, 100});
      ASSERT_TRUE(table->IsDragging());
      const QRectF limits = table->GetDragLimits();
      EXPECT_TRUE(std::isfinite(limits.left()) && std::isfinite(limits.right()));
      EXPECT_TRUE(std::isfinite(limits.top()) && std::isfinite(limits.bottom()));
      EditMouse(table, QEvent::GraphicsSceneMouseMove, {1e12, 1e12});
      EditMouse(table, QEvent::GraphicsSceneMouseRelease, {1e12, 1e12});
      EXPECT_EQ(table->GetColumnLines()[2].x, 200);
    }
  }
}

// A refused section deletion keeps the table's items and is shown.
TEST(KaxCECEditRefusalTest, RefusedDeletionKeepsTheItems) {
  EditRefusingDocument document;
  std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(&document, nullptr, nullptr));
  view->FinishSetUp();
  CECPageController* controller = view->GetPageItem(1)->GetCECPageController();
  ASSERT_NE(controller->AddTableViewItem(0, 1, 1), nullptr);
  QSignalSpy errors(view.get(), &MainDocView::ErrorOccured);
  controller->DeleteTableRequest(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(errors.count(), 1);
  EXPECT_NE(controller->GetCECTableItem(0), nullptr);
}

}  // namespace Velmora::Kax::Testing
