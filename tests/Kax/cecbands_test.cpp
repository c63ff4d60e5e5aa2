// The custom spreadsheet editor's header and footer bands and the row lines of a page, over the
// eight-page tables8.pdf (pages 1-3, or 3-5, selected whole form one range) and its turned
// copies in the application's own window, with the structure dump.
#include <gtest/gtest.h>

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecheaderfooteritemview.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/maindocview.h"
#include "tests/Kax/cecdump.h"
#include "tests/Kax/cecwindowtest.h"
#include "tests/Kax/uidriver.h"

namespace Velmora::Kax::Testing {

namespace cecbands_test {

using BandMode = std::pair<int, int>;

void BandMouse(QGraphicsItem* item, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons held = Qt::LeftButton) {
  QGraphicsSceneMouseEvent event(type);
  event.setPos(at);
  event.setScenePos(item->mapToScene(at));
  event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
  event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : held);
  item->scene()->sendEvent(item, &event);
}

void BandDrag(QGraphicsItem* item, QPointF from, QPointF to) {
  BandMouse(item, QEvent::GraphicsSceneMousePress, from);
  for (int i = 1; i <= 4; ++i) BandMouse(item, QEvent::GraphicsSceneMouseMove, from + (to - from) * (i / 4.0));
  BandMouse(item, QEvent::GraphicsSceneMouseRelease, to);
}

Qt::CursorShape BandHover(QGraphicsItem* item, QPointF at) {
  QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
  event.setPos(at);
  event.setScenePos(item->mapToScene(at));
  item->scene()->sendEvent(item, &event);
  return item->cursor().shape();
}

// A page position across the line as an item y of the band (page x on a quarter-turned page).
double BandItemY(MainDocViewPageItem* pageItem, QGraphicsItem* item, int rotation, double pos) {
  const bool across = rotation == 90 || rotation == 270;
  const QPointF inPage = across ? QPointF(pageItem->MapPointFromPage(QPointF(pos, 0)).x(), 0)
                                : QPointF(0, pageItem->MapPointFromPage(QPointF(0, pos)).y());
  return item->mapFromItem(pageItem, inPage).y();
}

// The row edges a table item should show: the section's edges and the engine's row lines.
QList<double> BandExpectedRows(MainDocViewPageItem* pageItem, BasicConversionPage* page, CECTableGraphicsItem* item) {
  const int rotation = page->GetTolkRotation();
  const quint64 s = item->GetSectionNumber();
  QList<double> rows{BandItemY(pageItem, item, rotation, page->GetSectionTopPos(s)),
                     BandItemY(pageItem, item, rotation, page->GetSectionBottomPos(s))};
  for (double p : page->GetSectionHorizontalLinePositions(s)) rows << BandItemY(pageItem, item, rotation, p);
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool BandSameRows(QList<double> a, QList<double> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) > 1e-6) return false;
  }
  return true;
}

QString BandRowsText(const QList<double>& rows) {
  QStringList parts;
  for (double r : rows) parts << QString::number(r);
  return parts.join(' ');
}

// A page in a range of itself with one table, section 0, turned by `rotation`, whose row lines
// are `rows`; `failing` makes its row-line query and the switch-off of custom row lines fail.
class BandTestPage : public KaxTestPage {
 public:
  using KaxTestPage::KaxTestPage;
  int GetTolkRotation(Kax::Error* err) override {
    if (err) err->Clear();
    return rotation;
  }
  QVector<double> GetSectionHorizontalLinePositions(quint64, Kax::Error* err) override {
    if (err) err->Clear();
    if (!failing) return rows;
    // As the engine's wrapper fails: the record filled in when there is one, no positions.
    if (err) *err = Kax::Error(7, "BandTestPage", 1);
    return {};
  }
  void DisableCustomHorizontalLines(Kax::Error* err) override {
    ++disables;
    if (err) err->Clear();
    if (failing && err) *err = Kax::Error(7, "BandTestPage", 2);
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
  qint32 GetSectionTopPos(quint64, Kax::Error* err) override {
    if (err) err->Clear();
    return 100;
  }
  qint32 GetSectionBottomPos(quint64, Kax::Error* err) override {
    if (err) err->Clear();
    return 500;
  }
  qint32 GetHeaderPos(Kax::Error* err) override {
    if (err) err->Clear();
    return 150;
  }
  qint32 GetFooterPos(Kax::Error* err) override {
    if (err) err->Clear();
    return 640;
  }
  int rotation = 0;
  bool failing = false;
  QVector<double> rows{200.5, 320, 410.25};
  int disables = 0;
};

class BandTestDocument : public KaxTestDocument {
 public:
  BandTestDocument() : page_(new BandTestPage(this, 1, QRectF(0, 0, 612, 792))) {}
  int GetPageCount() override { return 1; }
  IPage* GetPage(quint32 n) override { return n == 1 ? page_ : nullptr; }
  BandTestPage* Page() const { return page_; }

 private:
  BandTestPage* page_;
};

}  // namespace cecbands_test

using namespace cecbands_test;

class KaxCECBandsTest : public KaxCECWindowTest {
 protected:
  // Pages first to last of the fixture are selected whole first, so that they form one range.
  void Start(const char* fixture, quint32 first = 1, quint32 last = 3, bool rowLines = false) {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ASSERT_TRUE(ui_->Open(KaxOpenFixture(fixture)));
    controller_ = ui_->View()->GetCECDocController();
    for (quint32 n = first; n <= last; ++n) Page(n)->SelectWholePage();
    State()->horizontalLinesShown = rowLines;
    controller_->ActivateCustomExcelConversion(new CustomExcel2007ConversionOptions);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mode() == BandMode(2, 4); }, 60000));
    ASSERT_EQ(Page(first)->GetRange().last, last) << CecDumpPage(Page(first), first).toStdString();
  }
  // Brings the page into the view: the view hides the page items it does not show, and a hidden
  // item takes no events.
  void ShowPage(quint32 n) {
    ui_->View()->GoToPage(n, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Item(n)->isVisible(); }, 10000)) << n;
  }
  // The line of the band in page units.
  double LineInPage(quint32 n, CECHeaderFooterItemView* band) const {
    const QPointF inPage = band->mapToItem(Item(n), QPointF(0, band->GetLineY()));
    const int rotation = Page(n)->GetTolkRotation();
    return rotation == 90 || rotation == 270 ? Item(n)->MapPointToPage(inPage).x()
                                             : Item(n)->MapPointToPage(inPage).y();
  }
  // Every item's row edges against the engine; the text says where they differ.
  QString RowsDiffer(quint32 n) const {
    QStringList wrong;
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems()) {
      const QList<double> expected = BandExpectedRows(Item(n), Page(n), item);
      if (!BandSameRows(item->GetRowEdges(), expected))
        wrong << QStringLiteral("page %1 section %2: %3 / engine %4")
                     .arg(n)
                     .arg(item->GetSectionNumber())
                     .arg(BandRowsText(item->GetRowEdges()), BandRowsText(expected));
    }
    return wrong.join('\n');
  }

};

// The header tool makes the bands of the range editable; a drag of page 2's line to -87.6 stores
// -87 (truncated toward zero) for the range while every band of it shows -87.6; the other tools
// leave the bands inert.
TEST_F(KaxCECBandsTest, HeaderDragMovesTheBandsOfTheRange) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  ShowPage(2);
  if (HasFailure()) return;
  controller_->SetTool(CEC::EditHeader);
  const qint32 start = Page(2)->GetHeaderPos();
  for (quint32 n = 1; n <= 3; ++n) {
    CECHeaderFooterItemView* band = Controller(n)->GetHeaderItemView();
    ASSERT_NE(band, nullptr) << n;
    EXPECT_TRUE(band->isVisibleTo(band->parentItem())) << n;
    EXPECT_TRUE(band->acceptHoverEvents());
    EXPECT_EQ(band->acceptedMouseButtons(), Qt::LeftButton | Qt::RightButton);
    EXPECT_NEAR(LineInPage(n, band), start, 1e-6);
  }
  CECHeaderFooterItemView* band = Controller(2)->GetHeaderItemView();
  BandDrag(band, QPointF(10, band->GetLineY()), QPointF(10, BandItemY(Item(2), band, 0, -87.6)));
  EXPECT_EQ(Page(2)->GetHeaderPos(), -87);
  EXPECT_EQ(Page(1)->GetHeaderPos(), -87);
  for (quint32 n = 1; n <= 3; ++n) EXPECT_NEAR(LineInPage(n, Controller(n)->GetHeaderItemView()), -87.6, 1e-6) << n;
  EXPECT_FALSE(band->GetPrediction()->isVisible());
  for (CEC::Tool tool : {CEC::DrawTable, CEC::AddColumns, CEC::AddRows, CEC::EraseColumnLine, CEC::EraseRowLine,
                         CEC::RemoveColumn, CEC::RemoveRow, CEC::NoTool}) {
    controller_->SetTool(tool);
    EXPECT_FALSE(band->acceptHoverEvents()) << tool;
    EXPECT_EQ(band->acceptedMouseButtons(), Qt::NoButton) << tool;
  }
  controller_->SetTool(CEC::EditFooter);
  EXPECT_EQ(Controller(2)->GetFooterItemView()->acceptedMouseButtons(), Qt::LeftButton | Qt::RightButton);
}

// "Disable Header" and "Disable Footer" from the band's menu hide the bands of the range and
// keep them; showing again brings them back at their place and builds the missing ones.
TEST_F(KaxCECBandsTest, DisablingFromTheMenuAndShowingAgain) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  struct Case {
    CEC::Tool tool;
    const char* entry;
    CECHeaderFooterItemView* (CECPageController::*band)() const;
    void (CECPageController::*show)(bool);
    bool (BasicConversionPage::*used)(Kax::Error*);
    qint32 (BasicConversionPage::*position)(Kax::Error*);
  };
  const Case cases[] = {
      {CEC::EditHeader, "Disable Header", &CECPageController::GetHeaderItemView, &CECPageController::ShowHeader,
       &BasicConversionPage::GetUseHeader, &BasicConversionPage::GetHeaderPos},
      {CEC::EditFooter, "Disable Footer", &CECPageController::GetFooterItemView, &CECPageController::ShowFooter,
       &BasicConversionPage::GetUseFooter, &BasicConversionPage::GetFooterPos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ShowPage(2);
    if (HasFailure()) return;
    controller_->SetTool(c.tool);
    CECHeaderFooterItemView* band = (Controller(2)->*c.band)();
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->GetContextMenu()->actions().size(), 1);
    EXPECT_EQ(band->GetContextMenu()->actions().first()->text(), c.entry);
    const double line = LineInPage(2, band);
    // The menu runs modally: a timer answers it as the user would.
    QTimer timer;
    bool answered = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || answered) return;
      answered = true;
      UiDriver::ChooseEntry(menu, c.entry);
    });
    timer.start(20);
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setPos(QPointF(10, band->GetLineY()));
    event.setScreenPos(QPoint(100, 100));
    band->scene()->sendEvent(band, &event);
    timer.stop();
    EXPECT_TRUE(answered);
    EXPECT_FALSE((Page(1)->*c.used)(nullptr));
    QList<CECHeaderFooterItemView*> kept;
    for (quint32 n = 1; n <= 3; ++n) {
      kept << (Controller(n)->*c.band)();
      ASSERT_NE(kept.last(), nullptr);
      EXPECT_FALSE(kept.last()->isVisibleTo(kept.last()->parentItem())) << n;
    }
    // Page 3 loses its band item, as a page that never had one.
    delete kept[2];
    ASSERT_EQ((Controller(3)->*c.band)(), nullptr);
    (Controller(2)->*c.show)(true);
    EXPECT_TRUE((Page(1)->*c.used)(nullptr));
    for (quint32 n = 1; n <= 2; ++n) {
      EXPECT_EQ((Controller(n)->*c.band)(), kept[int(n) - 1]) << n;
      EXPECT_TRUE(kept[int(n) - 1]->isVisibleTo(kept[int(n) - 1]->parentItem())) << n;
    }
    EXPECT_NEAR(LineInPage(2, band), line, 1e-6);
    CECHeaderFooterItemView* rebuilt = (Controller(3)->*c.band)();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->isVisibleTo(rebuilt->parentItem()));
    EXPECT_NEAR(LineInPage(3, rebuilt), (Page(2)->*c.position)(nullptr), 1e-6);
    EXPECT_TRUE(rebuilt->acceptHoverEvents());
  }
}

// The cursor over a band's line is vertical on an unturned page and horizontal on a page the
// view shows turned by a quarter.
TEST_F(KaxCECBandsTest, BandCursorFollowsTheTurnOfThePage) {
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const std::string fixture =
        rotation == 0 ? std::string("tables8.pdf") : "tables8-" + std::to_string(rotation) + ".pdf";
    Start(fixture.c_str());
    if (HasFailure()) return;
    ShowPage(1);
    if (HasFailure()) return;
    controller_->SetTool(CEC::EditHeader);
    CECHeaderFooterItemView* band = Controller(1)->GetHeaderItemView();
    ASSERT_NE(band, nullptr);
    const bool across = rotation == 90 || rotation == 270;
    EXPECT_EQ(BandHover(band, QPointF(10, band->GetLineY())), across ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    EXPECT_EQ(BandHover(band, QPointF(10, band->GetLineY() + 40)), Qt::ArrowCursor);
    ui_.reset();
  }
}

// The band rectangles for the conversion page's four rotations, through the band items' scene
// rectangles, with the cursor the item's own turn gives; a band placed again for its rotation
// stays, and one placed for another rotation is built anew.
TEST(KaxCECBandsPageTest, BandRectanglesAtEveryRotation) {
  BandTestDocument document;
  std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(&document, nullptr, nullptr));
  view->FinishSetUp();
  view->resize(900, 1000);
  view->show();
  MainDocViewPageItem* item = view->GetPageItem(1);
  // A hidden page item takes no events.
  ASSERT_TRUE(QTest::qWaitFor([&] { return item->isVisible(); }, 10000));
  CECPageController* controller = item->GetCECPageController();
  // The editor's mode shows the bands layer; the header tool enables it.
  item->SetInteractionMode(DocumentInteractionMode(2), DocumentInteractionSubMode(4));
  controller->SetTool(CEC::EditHeader);
  const QRectF r = item->boundingRect();
  const double header = 150;
  const double footer = 640;
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    document.Page()->rotation = rotation;
    controller->HeaderPositioning(quint32(rotation), header);
    controller->FooterPositioning(quint32(rotation), footer);
    const bool across = rotation == 90 || rotation == 270;
    const auto lineAt = [&](double pos) {
      return across ? item->MapPointFromPage(QPointF(pos, 0)).x() : item->MapPointFromPage(QPointF(0, pos)).y();
    };
    const double h = lineAt(header);
    const double f = lineAt(footer);
    QRectF headerRect, footerRect;
    switch (rotation) {
      case 0:
        headerRect = QRectF(QPointF(r.left(), r.top()), QPointF(r.right(), h));
        footerRect = QRectF(QPointF(r.left(), f), QPointF(r.right(), r.bottom()));
        break;
      case 90:  // from the item's left edge to the line
        headerRect = QRectF(QPointF(r.left(), r.top()), QPointF(h, r.bottom()));
        footerRect = QRectF(QPointF(f, r.top()), QPointF(r.right(), r.bottom()));
        break;
      case 180:
        headerRect = QRectF(QPointF(r.left(), h), QPointF(r.right(), r.bottom()));
        footerRect = QRectF(QPointF(r.left(), r.top()), QPointF(r.right(), f));
        break;
      default:  // from the line to the item's right edge
        headerRect = QRectF(QPointF(h, r.top()), QPointF(r.right(), r.bottom()));
        footerRect = QRectF(QPointF(r.left(), r.top()), QPointF(f, r.bottom()));
        break;
    }
    for (auto [band, expected] : {std::pair{controller->GetHeaderItemView(), headerRect},
                                  std::pair{controller->GetFooterItemView(), footerRect}}) {
      ASSERT_NE(band, nullptr);
      EXPECT_EQ(band->GetRotation(), rotation);
      const QRectF got = band->mapRectToScene(band->GetBandRect()).normalized();
      const QRectF want = item->mapRectToScene(expected).normalized();
      EXPECT_NEAR(got.left(), want.left(), 1e-3);
      EXPECT_NEAR(got.top(), want.top(), 1e-3);
      EXPECT_NEAR(got.right(), want.right(), 1e-3);
      EXPECT_NEAR(got.bottom(), want.bottom(), 1e-3);
      EXPECT_EQ(BandHover(band, QPointF(10, band->GetLineY())), across ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }
    // The line reports the page position across it, and a still press and release reports it.
    CECHeaderFooterItemView* band = controller->GetHeaderItemView();
    QSignalSpy moved(band, &CECHeaderFooterItemView::HeaderPositionChangeRequest);
    BandMouse(band, QEvent::GraphicsSceneMousePress, QPointF(10, band->GetLineY()));
    BandMouse(band, QEvent::GraphicsSceneMouseRelease, QPointF(10, band->GetLineY()));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_NEAR(moved.first().first().toDouble(), header, 1e-6);
    // Placed again for the same rotation at another place: neither rebuilt nor moved.
    const QRectF before = band->GetBandRect();
    controller->HeaderPositioning(quint32(rotation), header + 40);
    EXPECT_EQ(controller->GetHeaderItemView(), band);
    EXPECT_EQ(band->GetBandRect(), before);
  }
}

// At zoom 2 the cursor shows within 2.5 item units of the line and a press grabs it within 5;
// a still press and release reports the same line; both buttons held move nothing.
TEST_F(KaxCECBandsTest, LineToleranceAndStillOrTwoButtonDrags) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  ui_->View()->SetZoomDouble(2);
  ShowPage(2);
  if (HasFailure()) return;
  controller_->SetTool(CEC::EditFooter);
  CECHeaderFooterItemView* band = Controller(2)->GetFooterItemView();
  ASSERT_NE(band, nullptr);
  ASSERT_NEAR(Item(2)->scale(), 2, 1e-9);
  EXPECT_NEAR(band->GetTolerance(), 2.5, 1e-9);
  const double line = band->GetLineY();
  EXPECT_EQ(BandHover(band, QPointF(10, line + 2.4)), Qt::SizeVerCursor);
  EXPECT_EQ(BandHover(band, QPointF(10, line - 2.4)), Qt::SizeVerCursor);
  EXPECT_EQ(BandHover(band, QPointF(10, line + 2.6)), Qt::ArrowCursor);
  QSignalSpy moved(band, &CECHeaderFooterItemView::FooterPositionChangeRequest);
  BandMouse(band, QEvent::GraphicsSceneMousePress, QPointF(10, line + 5.1));
  EXPECT_FALSE(band->IsDragging());
  BandMouse(band, QEvent::GraphicsSceneMouseRelease, QPointF(10, line + 5.1));
  EXPECT_EQ(moved.count(), 0);
  const qint32 position = Page(2)->GetFooterPos();
  BandMouse(band, QEvent::GraphicsSceneMousePress, QPointF(10, line + 4.9));
  EXPECT_TRUE(band->IsDragging());
  BandMouse(band, QEvent::GraphicsSceneMouseRelease, QPointF(10, line + 4.9));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved.first().first().toDouble(), position, 1e-6);
  EXPECT_EQ(Page(2)->GetFooterPos(), position);
  // Left and right held together: the prediction stays, the release reports the line unmoved.
  const QRectF prediction = band->GetPrediction()->GetRect();
  BandMouse(band, QEvent::GraphicsSceneMousePress, QPointF(10, line));
  BandMouse(band, QEvent::GraphicsSceneMouseMove, QPointF(10, line - 30), Qt::NoButton,
            Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(band->GetPrediction()->GetRect(), prediction);
  EXPECT_FALSE(band->GetPrediction()->isVisible());
  BandMouse(band, QEvent::GraphicsSceneMouseRelease, QPointF(10, line - 30));
  EXPECT_EQ(Page(2)->GetFooterPos(), position);
}

// A moved footer line refreshes the whole range's preview, or this page's alone when the
// preview is limited to the current page.
TEST_F(KaxCECBandsTest, FooterMoveRefreshesThePreviewOfTheRange) {
  Start("tables8.pdf");
  if (HasFailure()) return;
  ShowPage(2);
  if (HasFailure()) return;
  controller_->SetTool(CEC::EditFooter);
  State()->previewShown = true;
  CECHeaderFooterItemView* band = Controller(2)->GetFooterItemView();
  ASSERT_NE(band, nullptr);
  for (bool limited : {false, true}) {
    SCOPED_TRACE(limited);
    State()->limitPreviewToCurrentPage = limited;
    const int range = DocCalls("UpdateTablePreview(range)");
    const int own = PageCalls(2, "UpdateTablePreview");
    const double line = band->GetLineY();
    BandDrag(band, QPointF(10, line), QPointF(10, line - (limited ? 12 : 6)));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(DocCalls("UpdateTablePreview(range)") - range, limited ? 0 : 1);
    EXPECT_EQ(PageCalls(2, "UpdateTablePreview") - own, limited ? 1 : 0);
  }
}

// Row lines shown, hidden and shown again match the engine's custom row lines on the range; with
// row lines hidden, switching custom row lines on or off reloads nothing.
TEST_F(KaxCECBandsTest, RowLinesFollowTheEngine) {
  Start("tables8.pdf", 1, 3, true);
  if (HasFailure()) return;
  for (quint32 n = 1; n <= 3; ++n) EXPECT_EQ(RowsDiffer(n).toStdString(), "") << "after activation";
  BasicConversionPage* page = Page(1);
  page->EnableCustomHorizontalLines(nullptr);
  ASSERT_TRUE(page->IsCustomHorizontalLinesEnabled());
  for (quint32 n = 1; n <= 3; ++n) Controller(n)->OnCustomHorizontalLinesEnabled();
  // The range shares its custom row lines: they are added on page 1, whose line signals put them
  // on its items, each once.
  for (CECTableGraphicsItem* item : Controller(1)->GetCECTableItems()) {
    const quint64 s = item->GetSectionNumber();
    const qint32 top = page->GetSectionTopPos(s);
    const qint32 bottom = page->GetSectionBottomPos(s);
    page->AddHorizontalLine(s, top + (bottom - top) / 3);
    page->AddHorizontalLine(s, top + (bottom - top) * 2 / 3);
  }
  EXPECT_EQ(RowsDiffer(1).toStdString(), "") << "after adding";
  int withLines = 0;
  for (quint32 n = 1; n <= 3; ++n) {
    Controller(n)->ReloadHorizontalLinesForAllTables();
    EXPECT_EQ(RowsDiffer(n).toStdString(), "");
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems())
      withLines += item->GetNumberOfLines(CEC::RowLine) > 2 ? 1 : 0;
  }
  EXPECT_GT(withLines, 0) << CecDump(Document()).toStdString();
  for (quint32 n = 1; n <= 3; ++n) Controller(n)->HideHorizontalLines();
  State()->horizontalLinesShown = false;
  for (quint32 n = 1; n <= 3; ++n) {
    Controller(n)->OnCustomHorizontalLinesEnabled();
    Controller(n)->OnCustomHorizontalLinesDisabled();
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems())
      EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2);
  }
  State()->horizontalLinesShown = true;
  for (quint32 n = 1; n <= 3; ++n) {
    Controller(n)->ReloadHorizontalLinesForAllTables();
    EXPECT_EQ(RowsDiffer(n).toStdString(), "");
  }
}

// The row lines of a page the conversion turns land on the item's y axis at every rotation (on a
// quarter turn they are page x values).
TEST(KaxCECBandsPageTest, RowLinesAtEveryRotation) {
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    BandTestDocument document;
    document.Page()->rotation = rotation;
    std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(&document, nullptr, nullptr));
    view->FinishSetUp();
    MainDocViewPageItem* pageItem = view->GetPageItem(1);
    CECPageController* controller = pageItem->GetCECPageController();
    CECTableGraphicsItem* item = controller->AddTableViewItem(0, 1, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2);
    controller->ReloadHorizontalLinesForAllTables();
    const QList<double> expected = BandExpectedRows(pageItem, document.Page(), item);
    EXPECT_TRUE(BandSameRows(item->GetRowEdges(), expected))
        << BandRowsText(item->GetRowEdges()).toStdString() << " / " << BandRowsText(expected).toStdString();
    EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 5);
    controller->HideHorizontalLines();
    EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2);
  }
}

// With custom row lines on, the row tools reach the engine and the item shows each line once;
// with them off an inner row line does not move.
TEST_F(KaxCECBandsTest, RowToolsWithCustomRowLines) {
  Start("tables8.pdf", 1, 3, true);
  if (HasFailure()) return;
  BasicConversionPage* page = Page(1);
  CECTableGraphicsItem* table = nullptr;
  for (CECTableGraphicsItem* item : Controller(1)->GetCECTableItems()) {
    if (!table || item->GetSectionNumber() < table->GetSectionNumber()) table = item;
  }
  ASSERT_NE(table, nullptr);
  const quint64 s = table->GetSectionNumber();
  ASSERT_FALSE(page->IsCustomHorizontalLinesEnabled());
  ShowPage(1);
  if (HasFailure()) return;
  const auto middleX = [&] {
    const auto& lines = table->GetColumnLines();
    const qsizetype c = qsizetype(table->GetFirstKeptColumn());
    return (lines[c].x + lines[c + 1].x) / 2.0;
  };
  page->EnableCustomHorizontalLines(nullptr);
  ASSERT_TRUE(page->IsCustomHorizontalLinesEnabled());
  Controller(1)->OnCustomHorizontalLinesEnabled();
  for (quint32 n = 1; n <= 3; ++n) EXPECT_EQ(RowsDiffer(n).toStdString(), "");
  // Tool 2 adds a line in the middle of the widest row.
  controller_->SetTool(CEC::AddRows);
  const QList<double> rows = table->GetRowEdges();
  qsizetype widest = 0;
  for (qsizetype i = 1; i + 1 < rows.size(); ++i) {
    if (rows[i + 1] - rows[i] > rows[widest + 1] - rows[widest]) widest = i;
  }
  const qsizetype engineBefore = page->GetSectionHorizontalLinePositions(s).size();
  BandMouse(table, QEvent::GraphicsSceneMousePress, QPointF(middleX(), (rows[widest] + rows[widest + 1]) / 2));
  BandMouse(table, QEvent::GraphicsSceneMouseRelease, QPointF(middleX(), (rows[widest] + rows[widest + 1]) / 2));
  QCoreApplication::processEvents();
  EXPECT_EQ(page->GetSectionHorizontalLinePositions(s).size(), engineBefore + 1);
  EXPECT_EQ(RowsDiffer(1).toStdString(), "");
  // Tool 10 drags the new inner line; tool 4 erases it; tool 6 removes a row.
  controller_->SetTool(CEC::NoTool);
  const double line = table->GetRowEdges()[widest + 1];
  BandDrag(table, QPointF(middleX(), line), QPointF(middleX(), line + 2));
  QCoreApplication::processEvents();
  EXPECT_EQ(RowsDiffer(1).toStdString(), "");
  EXPECT_NE(table->GetRowEdges(), rows);
  controller_->SetTool(CEC::EraseRowLine);
  const double moved = table->GetRowEdges()[widest + 1];
  BandMouse(table, QEvent::GraphicsSceneMousePress, QPointF(middleX(), moved));
  BandMouse(table, QEvent::GraphicsSceneMouseRelease, QPointF(middleX(), moved));
  QCoreApplication::processEvents();
  EXPECT_EQ(page->GetSectionHorizontalLinePositions(s).size(), engineBefore);
  EXPECT_EQ(RowsDiffer(1).toStdString(), "");
  if (table->GetNumberOfLines(CEC::RowLine) > 2) {
    controller_->SetTool(CEC::RemoveRow);
    const QList<double> now = table->GetRowEdges();
    const QPointF inRow(middleX(), (now[0] + now[1]) / 2);
    BandMouse(table, QEvent::GraphicsSceneMousePress, inRow);
    BandMouse(table, QEvent::GraphicsSceneMouseRelease, inRow);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->GetSectionHorizontalLinePositions(s).size(), engineBefore - 1);
  }
}

// A section edge moved with row lines shown and not custom recounts on the worker; the sections
// are reloaded on every page of the range 3-5; two pages' recounts each come back to their own
// controller; a cancelled recount leaves the items as they were.
TEST_F(KaxCECBandsTest, RecountReloadsTheRangeOnTheWorker) {
  Start("tables8.pdf", 3, 5, true);
  if (HasFailure()) return;
  QList<quint64> sections;
  for (CECTableGraphicsItem* item : Controller(4)->GetCECTableItems()) sections << item->GetSectionNumber();
  std::sort(sections.begin(), sections.end());
  ASSERT_FALSE(sections.isEmpty()) << CecDumpPage(Page(4), 4).toStdString();
  if (sections.size() > 2) sections = {sections[0], sections[2]};
  for (quint32 n = 3; n <= 5; ++n) Controller(n)->HideHorizontalLines();
  const int reloads[3] = {PageCalls(3, "ReloadHorizontalLinesForTable"), PageCalls(4, "ReloadHorizontalLinesForTable"),
                          PageCalls(5, "ReloadHorizontalLinesForTable")};
  Controller(4)->UpdateHorizontalLinesForTables(sections);
  EXPECT_NE(ui_->View()->findChild<ProgressDialog*>(), nullptr);
  ASSERT_TRUE(WaitIdle());
  for (quint32 n = 3; n <= 5; ++n) {
    EXPECT_EQ(PageCalls(n, "ReloadHorizontalLinesForTable") - reloads[n - 3], sections.size()) << n;
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems()) {
      if (sections.contains(item->GetSectionNumber()))
        EXPECT_TRUE(BandSameRows(item->GetRowEdges(), BandExpectedRows(Item(n), Page(n), item))) << n;
    }
  }
  EXPECT_EQ(PageCalls(4, "OnHorizontalLinesUpdated"), 1);
  // Two pages at once, each with its own result.
  Controller(3)->UpdateHorizontalLinesForTables(sections);
  Controller(5)->UpdateHorizontalLinesForTables(sections);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(PageCalls(3, "OnHorizontalLinesUpdated"), 1);
  EXPECT_EQ(PageCalls(5, "OnHorizontalLinesUpdated"), 1);
  EXPECT_EQ(PageCalls(4, "OnHorizontalLinesUpdated"), 1);
  // A section edge moved: the recount is queued by the edit itself.
  CECTableGraphicsItem* table = Controller(4)->GetCECTableItem(sections.first());
  ASSERT_NE(table, nullptr);
  const quint64 s = table->GetSectionNumber();
  const int queued = PageCalls(4, "UpdateHorizontalLinesForTables");
  Controller(4)->LinePositionChangeRequested(s, CEC::SectionBottom, quint32(-1), Page(4)->GetSectionBottomPos(s) - 2);
  EXPECT_EQ(PageCalls(4, "UpdateHorizontalLinesForTables") - queued, 1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(PageCalls(4, "OnHorizontalLinesUpdated"), 2);
  for (quint32 n = 3; n <= 5; ++n) EXPECT_EQ(RowsDiffer(n).toStdString(), "");
  // Cancelled: the cleared items stay cleared.
  for (quint32 n = 3; n <= 5; ++n) Controller(n)->HideHorizontalLines();
  CECPageConverter::TestHooks hooks;
  hooks.beforeRowCount = [](ProgressMonitor* monitor) { monitor->Cancel(); };
  CECPageConverter::SetTestHooks(hooks);
  Controller(4)->UpdateHorizontalLinesForTables(sections);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(PageCalls(4, "OnHorizontalLinesUpdated"), 2);
  for (quint32 n = 3; n <= 5; ++n) {
    for (CECTableGraphicsItem* item : Controller(n)->GetCECTableItems())
      EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2);
  }
}

// A row line the page reports from another thread (a worker operation, which the reload after it
// covers) adds nothing to the items; one reported on the item's own thread is added once.
TEST(KaxCECBandsPageTest, LineSignalsFromTheWorkerAddNothing) {
  BandTestDocument document;
  document.GetCustomSpreadsheetViewState()->horizontalLinesShown = true;
  std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(&document, nullptr, nullptr));
  view->FinishSetUp();
  CECPageController* controller = view->GetPageItem(1)->GetCECPageController();
  CECTableGraphicsItem* item = controller->AddTableViewItem(0, 1, 1);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetNumberOfLines(CEC::RowLine), 5);
  BandTestPage* page = document.Page();
  std::unique_ptr<QThread> worker(QThread::create([page] { emit page->CECNewHorizontalLineAdded(0, 250); }));
  worker->start();
  ASSERT_TRUE(worker->wait(10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 5);
  emit page->CECNewHorizontalLineAdded(0, 250);
  QCoreApplication::processEvents();
  EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 6);
}

// A failing row-line query leaves the item with its two edges and shows nothing; a failing
// switch-off of custom row lines is shown and the items reload all the same.
TEST(KaxCECBandsPageTest, FailingPageQueries) {
  BandTestDocument document;
  std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(&document, nullptr, nullptr));
  view->FinishSetUp();
  CECPageController* controller = view->GetPageItem(1)->GetCECPageController();
  QSignalSpy errors(view.get(), &MainDocView::ErrorOccured);
  CECTableGraphicsItem* item = controller->AddTableViewItem(0, 1, 1);
  ASSERT_NE(item, nullptr);
  document.GetCustomSpreadsheetViewState()->horizontalLinesShown = true;
  document.Page()->failing = true;
  controller->ReloadHorizontalLinesForAllTables();
  EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2);
  EXPECT_EQ(errors.count(), 0);
  document.Page()->failing = false;
  controller->ReloadHorizontalLinesForAllTables();
  ASSERT_EQ(item->GetNumberOfLines(CEC::RowLine), 5);
  document.Page()->failing = true;
  document.Page()->rows = {250};
  const int reloads = int(controller->GetCallLog().count("OnCustomHorizontalLinesDisabled"));
  controller->DisableCustomHorizontalLines();
  EXPECT_EQ(document.Page()->disables, 1);
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(controller->GetCallLog().count("OnCustomHorizontalLinesDisabled"), reloads + 1);
  // The reload ran: the old lines went, the failing query brought none.
  EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 2);
  document.Page()->failing = false;
  controller->DisableCustomHorizontalLines();
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(item->GetNumberOfLines(CEC::RowLine), 3);
}

}  // namespace Velmora::Kax::Testing
