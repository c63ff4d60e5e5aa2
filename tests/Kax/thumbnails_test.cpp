// The thumbnail view of the preview panel and its page items: zoom steps, the size of the
// pictures asked for, the pictures on the virtual X server against the pages' own rendering,
// the one-column layout, keys and clicks, following the main view, the range selection and
// menus of the custom spreadsheet mode, and deleted pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPointer>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "Kax/CustomExcelConversion/copycecstructuredialog.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/PreviewPanel/thumbnailpageitem.h"
#include "Kax/PreviewPanel/thumbnailpageitemfactory.h"
#include "Kax/PreviewPanel/thumbnailswidget.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {
namespace thumbnails_test {

using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ScratchFolder;
using Velmora::Testing::ShellQuote;

// A thumbnail view over `document`, shown top-left in a window of `size`.
std::unique_ptr<ThumbnailViewArea> ShowThumbnails(IReadOnlyDoc* document, QSize size,
                                                  ModeManager* modes = nullptr) {
  // The view gets a raw pointer to the document, so the document has to stay alive for as long as
  // the view uses it.
  auto view = std::make_unique<ThumbnailViewArea>(document, std::make_shared<ThumbnailPageItemFactory>(), 1,
                                                  modes, nullptr);
  // Comes before the view is sized and shown. The zoom case, which never shows its view, makes the
  // same call before it reads the zoom or the items.
  view->FinishSetUp();
  view->resize(size);
  // GrabViewport reads real screen pixels, so the window stands at a known place where a view of
  // the sizes used here fits on the screen.
  view->move(0, 0);
  view->show();
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function that returns
  // the view cannot do.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  return view;
}

// The default crop gives an upright page. A case that needs other proportions passes its own
// rectangle or calls AddPage itself.
void AddPages(KaxTestDocument* document, int count, const QRectF& crop = QRectF(0, 0, 612, 792)) {
  for (int n = 0; n < count; ++n) document->AddPage(crop);
}

// Where the item's picture stands in the viewport, turned by the item's picture rotation.
QRect PictureInViewport(ThumbnailViewArea* view, ThumbnailPageItem* item) {
  QRectF picture = item->GetPictureRect();
  // The item reports its picture rectangle unturned. At 90 or 270 degrees the sides swap about the
  // same centre, so 62 × 124 becomes 124 × 62; at 0 or 180 degrees the rectangle already fits.
  if (item->GetPictureRotation() % 180 != 0) {
    const QPointF centre = picture.center();
    picture = QRectF(0, 0, picture.height(), picture.width());
    picture.moveCenter(centre);
  }
  // The item's scale is included here, so the result follows the zoom. Only the corner goes
  // through mapFromScene, for the scroll position; the size is taken over as it is, which holds
  // while the graphics view has no scale of its own.
  const QRectF scene = item->mapRectToScene(picture);
  return QRect(view->GetGraphicsView()->mapFromScene(scene.topLeft()), scene.size().toSize());
}

// Takes the pixels from the screen, not from a fresh drawing of the widget, so a comparison sees
// what was really painted, and also a window that covers the view. `rect` is in viewport
// coordinates. The fixed RGB888 format drops alpha and lets the result be compared with images
// made in the same format.
QImage GrabViewport(ThumbnailViewArea* view, const QRect& rect) {
  QWidget* viewport = view->GetGraphicsView()->viewport();
  const QPoint global = viewport->mapToGlobal(rect.topLeft());
  return viewport->screen()
      ->grabWindow(0, global.x(), global.y(), rect.width(), rect.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB888);
}

// Clicks (or double-clicks) the middle of the page's thumbnail.
void ClickThumbnail(ThumbnailViewArea* view, quint32 page, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    bool twice = false) {
  // Scrolled into sight first; that moves neither the current page nor the selection.
  view->GoToPage(page);
  // Worked out after the scroll: mapFromScene depends on the scroll position, so a point taken
  // earlier could lie on another page or outside the viewport.
  const QPointF centre = view->GetPageItem(page)->sceneBoundingRect().center();
  QWidget* viewport = view->GetGraphicsView()->viewport();
  const QPoint at = view->GetGraphicsView()->mapFromScene(centre);
  QTest::mouseClick(viewport, Qt::LeftButton, modifiers, at);
  if (!twice) return;
  // The second press of a double click arrives as a double-click event, then its release.
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                     Qt::LeftButton, modifiers);
  // sendEvent delivers at once, so the release below follows the double-click event. Together with
  // the first click the viewport gets two releases, which is why a double click is expected to
  // select twice.
  QApplication::sendEvent(viewport, &second);
  QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, at);
}

// Keeps the order of the view's own selection list, which need not be page order: the Control +
// click case expects {3, 5, 4}. Comparisons with this list therefore check the order as well.
QList<quint32> SelectedPages(ThumbnailViewArea* view) {
  QList<quint32> pages;
  for (ThumbnailPageItem* item : view->GetSelection()) pages.append(item->GetPageNo());
  return pages;
}

TEST(KaxThumbnailViewTest, ZoomStepsStopAtTheLimits) {
  KaxTestDocument document;
  AddPages(&document, 30);
  ThumbnailViewArea view(&document, std::make_shared<ThumbnailPageItemFactory>(), 1, nullptr, nullptr);
  view.FinishSetUp();
  EXPECT_EQ(view.GetZoom(), 1.0);
  for (int n = 0; n < 6; ++n) view.Reduce();
  EXPECT_NEAR(view.GetZoom(), 0.262144, 1e-12);
  view.Reduce();
  EXPECT_NEAR(view.GetZoom(), 0.262144, 1e-12);
  // Back to exactly 1.0, so that the upward steps are counted from there and carry no rounding
  // from the way down.
  view.SetZoomDouble(1.0);
  for (int n = 0; n < 4; ++n) view.Enlarge();
  EXPECT_DOUBLE_EQ(view.GetZoom(), 2.44140625);
  view.Enlarge();
  EXPECT_DOUBLE_EQ(view.GetZoom(), 2.44140625);
  // The zoom reaches the items as their scale, also for the last page and in a view that was never
  // shown.
  EXPECT_DOUBLE_EQ(view.GetPageItem(30)->scale(), 2.44140625);
}

// The expected sizes fit a longer edge of 150 × zoom − 26 pixels, with the shorter edge following
// the page. At zoom 1 that is 124, and 124 × 612 / 792 = 95.8 gives 96. At 0.262144 it is 39.3 −
// 26 = 13.3, so 13, and 13.3 × 612 / 792 = 10.3 gives 10. The 26 pixels do not shrink with the
// zoom.
TEST(KaxThumbnailViewTest, RequestedPictureKeepsThePageProportions) {
  KaxTestDocument document;
  document.AddPage(QRectF(0, 0, 612, 792));
  document.AddPage(QRectF(0, 0, 792, 612));
  document.AddPage(QRectF(0, 0, 500, 500));
  // Three boxes of 150 pixels need 450, so 800 pixels of height keep all three pages in sight at
  // both zooms. The job checks below depend on that.
  auto view = ShowThumbnails(&document, QSize(260, 800));
  const struct {
    double zoom;
    quint32 page;
    QSize expected;
  } cases[] = {
      {1.0, 1, QSize(96, 124)},   {1.0, 2, QSize(124, 96)},   {1.0, 3, QSize(124, 124)},
      {0.262144, 1, QSize(10, 13)}, {0.262144, 2, QSize(13, 10)}, {0.262144, 3, QSize(13, 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " page " << c.page);
    view->SetZoomDouble(c.zoom);
    BasicPageItem* item = view->GetPageItem(c.page);
    EXPECT_EQ(item->GetPixelSize(), c.expected);
    // Every thumbnail is in sight here, so each has its job, of the thumbnail view's kind and
    // queue, at that size.
    EXPECT_EQ(item->GetLastJob().size, c.expected);
    // The last job is read after the zoom has changed, so a job left over from the earlier zoom
    // would fail the size check above at the second zoom.
    EXPECT_EQ(item->GetLastJob().view, 1);
    EXPECT_EQ(item->GetLastJob().kind, 1);
    // The box is square whatever the page.
    EXPECT_EQ(item->boundingRect(), QRectF(0, 0, 150, 150));
  }
}

// Pages of 200 × 400, 400 × 200 (turned a quarter by qpdf) and 400 × 400 points: every picture
// lands on whole pixels at zoom 1.
class KaxThumbnailPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is. It then
    // resets two empty pointers, which does nothing.
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed";
    KaxOpenStartLibraries();
    const auto plain = scratch_ / "plain.pdf";
    file_ = scratch_ / "turned.pdf";
    KaxOpenWriteSizedPdf(plain, {{200, 400}, {400, 200}, {400, 400}});
    // Gives page 2 a rotation entry of 90 degrees while its content stays 400 × 200, so the turn
    // has to come from the viewer. The check for the output file below stops the case if the
    // command produced nothing.
    RunCommand("qpdf --rotate=+90:2 " + ShellQuote(plain) + " " + ShellQuote(file_));
    ASSERT_TRUE(std::filesystem::exists(file_));
    document_ = std::make_unique<PdfDocument>(KaxOpenQPath(file_), QString(), nullptr);
    // Two boxes of 150 fit whole into 350 pixels and the third is cut off. That is why
    // ExpectPicturesMatch compares pages 1 and 2 only: a grab needs the whole picture on the
    // screen.
    view_ = ShowThumbnails(document_.get(), QSize(260, 350));
  }
  void TearDown() override {
    // The view goes before the document it points to.
    view_.reset();
    document_.reset();
  }

  // The largest channel difference between the screen and the page's own drawing, turned as
  // the thumbnail turns it.
  int Difference(quint32 page) {
    auto* item = static_cast<ThumbnailPageItem*>(view_->GetPageItem(page));
    // Rendered at the item's current pixel size and rotation, both read anew on each call, so the
    // same helper serves before and after the rotation commands.
    const QImage expected = ViewKitRenderPage(item->GetPage(), item->GetPixelSize(), item->GetPictureRotation());
    return ViewKitMaxDifference(GrabViewport(view_.get(), PictureInViewport(view_.get(), item)), expected);
  }
  void ExpectPicturesMatch() {
    // A failing ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(ViewKitWaitForVisibleImages(view_.get()));
    for (quint32 page : {1u, 2u}) {
      // One more than the largest possible channel difference of 255, so a reported 256 means that
      // no comparison took place.
      int difference = 256;
      // An image that has arrived need not be on the screen yet, so the grab is repeated until it
      // matches or ten seconds have passed. A difference of 2 per channel is accepted.
      EXPECT_TRUE(QTest::qWaitFor([&] { return (difference = Difference(page)) <= 2; }, 10000))
          << "page " << page << ": " << difference;
    }
  }

  // Declared first and so destroyed last, after the document whose file lies in this folder.
  ScratchFolder scratch_;
  std::filesystem::path file_;
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<ThumbnailViewArea> view_;
};

TEST_F(KaxThumbnailPicturesTest, PicturesShowThePagesTurnedInUprightBoxes) {
  auto* second = static_cast<ThumbnailPageItem*>(view_->GetPageItem(2));
  // The quarter turn belongs to the picture inside the item. The item itself must stay at 0
  // degrees, or its box and caption would turn too.
  EXPECT_EQ(second->GetPictureRotation(), 90);
  EXPECT_EQ(second->rotation(), 0.0);
  ExpectPicturesMatch();
  // The caption stays upright, at the same place in its box as an unturned page's.
  for (quint32 page : {1u, 2u}) {
    auto* item = static_cast<ThumbnailPageItem*>(view_->GetPageItem(page));
    SCOPED_TRACE(page);
    EXPECT_FALSE(item->GetCaption()->sceneTransform().isRotating());
    EXPECT_DOUBLE_EQ(item->GetCaption()->pos().y(), 132.0);
    EXPECT_EQ(item->GetCaption()->text(), QString::number(page));
    const double x = item->GetCaption()->pos().x();
    // For x only a range is checked: the text has to start between the left edge and the middle of
    // the 150 wide box.
    EXPECT_TRUE(x > 0 && x < 75) << x;
  }

  // The View menu's rotation commands turn the pictures.
  ActionManager* actions = ActionManager::Instance();
  // Qt ignores trigger() on an action that was explicitly disabled, so both actions are enabled
  // first. They come from the shared ActionManager, not from this view.
  actions->GetAction(39)->setEnabled(true);
  actions->GetAction(40)->setEnabled(true);
  // Action 39 adds a quarter turn to what each page already has: page 1 goes from 0 to 90, page 2
  // from 90 to 180. Action 40 below takes the quarter turn back.
  actions->GetAction(39)->trigger();
  EXPECT_EQ(static_cast<ThumbnailPageItem*>(view_->GetPageItem(1))->GetPictureRotation(), 90);
  EXPECT_EQ(second->GetPictureRotation(), 180);
  ExpectPicturesMatch();
  actions->GetAction(40)->trigger();
  EXPECT_EQ(static_cast<ThumbnailPageItem*>(view_->GetPageItem(1))->GetPictureRotation(), 0);
}

TEST(KaxThumbnailViewTest, APageWithoutAnImageShowsWhite) {
  KaxTestDocument document;
  AddPages(&document, 2);
  auto view = ShowThumbnails(&document, QSize(260, 400));
  auto* item = static_cast<ThumbnailPageItem*>(view->GetPageItem(2));
  // The case means something only while no picture has been delivered, so it stops here if there
  // is one.
  ASSERT_FALSE(item->HasImage());
  const QRect rect = PictureInViewport(view.get(), item);
  EXPECT_EQ(rect.size(), QSize(96, 124));
  QImage shown;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        shown = GrabViewport(view.get(), rect);
        // Made in the size of the grab, so that both images match in size and format. No tolerance
        // is given: nothing was rendered, so each pixel has to be plain white.
        QImage white(shown.size(), QImage::Format_RGB888);
        white.fill(Qt::white);
        return ViewKitMaxDifference(shown, white) == 0;
      },
      5000));
}

TEST(KaxThumbnailViewTest, ColumnLayoutAndRenderedNeighbours) {
  // Three thumbnails in a tall window: centred, all in sight, no neighbours.
  KaxTestDocument shortDocument;
  AddPages(&shortDocument, 3);
  auto view = ShowThumbnails(&shortDocument, QSize(260, 700));
  const QSizeF viewport = view->GetViewportSize();
  EXPECT_EQ(view->GetVisiblePages(), QSet<quint32>({1, 2, 3}));
  EXPECT_TRUE(view->GetNearPages().isEmpty());
  const QRectF first = view->GetPageItem(1)->sceneBoundingRect();
  // 450 is three boxes of 150 without gaps, and the height left over is shared equally above and
  // below.
  EXPECT_NEAR(first.top(), (viewport.height() - 450) / 2, 1e-9);
  // Sideways the column starts on a whole pixel: a viewport 259 wide gives 54.5, rounded down to
  // 54.
  EXPECT_EQ(first.left(), std::floor((viewport.width() - 150) / 2));
  EXPECT_EQ(view->GetPageItem(3)->sceneBoundingRect().top(), first.top() + 300);

  // Thirty thumbnails in 400 pixels: only the pages in sight and one neighbour on each side
  // are asked for.
  KaxTestDocument longDocument;
  AddPages(&longDocument, 30);
  // The new view is built and shown before the assignment destroys the old one.
  view = ShowThumbnails(&longDocument, QSize(260, 400));
  // Checks both sets and then all thirty items: render state 2 must hold for the pages in the sets
  // and for no others. After a scroll this also proves that pages which left the sets are no
  // longer in that state.
  const auto expectJobsOnly = [&](const QSet<quint32>& visible, const QSet<quint32>& near) {
    EXPECT_EQ(view->GetVisiblePages(), visible);
    EXPECT_EQ(view->GetNearPages(), near);
    for (quint32 n = 1; n <= 30; ++n)
      EXPECT_EQ(view->GetPageItem(n)->GetRenderState() == 2, visible.contains(n) || near.contains(n)) << n;
  };
  // The boxes start at 0, 150 and 300, so page 3 is cut off at 400 pixels but still counts as
  // visible. There is no page before the first, so page 4 is the only neighbour.
  expectJobsOnly({1, 2, 3}, {4});
  view->GoToPage(10);
  EXPECT_TRUE(view->GetVisiblePages().contains(10));
  // A QSet has no order, so the lowest and highest page are searched for. The pages must then form
  // an unbroken run: for {8, 9, 10}, 10 − 8 + 1 equals the size, 3.
  const QList<quint32> inSight(view->GetVisiblePages().begin(), view->GetVisiblePages().end());
  const quint32 low = *std::min_element(inSight.begin(), inSight.end());
  const quint32 high = *std::max_element(inSight.begin(), inSight.end());
  EXPECT_EQ(high - low + 1, quint32(inSight.size()));
  // Page 10 is far enough from both ends for a neighbour to exist on each side.
  expectJobsOnly(view->GetVisiblePages(), {low - 1, high + 1});
}

TEST(KaxThumbnailViewTest, KeysAndClicks) {
  // One page: current and selected; the arrows do nothing and Return selects it.
  {
    KaxTestDocument single;
    AddPages(&single, 1);
    auto view = ShowThumbnails(&single, QSize(260, 400));
    QSignalSpy selected(view.get(), &ThumbnailViewArea::SinglePageSelected);
    EXPECT_EQ(view->GetCurrentPage(), 1u);
    EXPECT_EQ(SelectedPages(view.get()), QList<quint32>({1}));
    // At the only page neither arrow has anywhere to go, so the current page stays and no signal
    // comes. Return still emits, although the page is selected already.
    QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->GetCurrentPage(), 1u);
    EXPECT_EQ(selected.count(), 0);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toUInt(), 1u);
  }

  KaxTestDocument document;
  AddPages(&document, 5);
  auto view = ShowThumbnails(&document, QSize(260, 400));
  QSignalSpy selected(view.get(), &ThumbnailViewArea::SinglePageSelected);
  // Returns the key press as a function to be run later: the table below is built in full before
  // its first row acts.
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return [&view, k, m] { QTest::keyClick(view.get(), k, m); };
  };
  // Each row starts from the state the row before it left, so rows cannot be moved or dropped
  // alone. `current` is the page the arrows move and `anchor` the one selected page. Down makes
  // page 2 current while page 1 stays selected, and Return then selects page 2. Arrows and
  // JumpToPage emit nothing, whereas Return and clicks do.
  const struct {
    const char* name;
    std::function<void()> act;
    quint32 current;
    quint32 anchor;
    QList<quint32> emitted;
  } cases[] = {
      {"Up on page 1", key(Qt::Key_Up), 1, 1, {}},
      {"Down", key(Qt::Key_Down), 2, 1, {}},
      {"Shift+Down", key(Qt::Key_Down, Qt::ShiftModifier), 2, 1, {}},
      {"Control+Down", key(Qt::Key_Down, Qt::ControlModifier), 2, 1, {}},
      {"Return", key(Qt::Key_Return), 2, 2, {2}},
      {"Down three times", [&] { for (int n = 0; n < 3; ++n) QTest::keyClick(view.get(), Qt::Key_Down); }, 5, 2, {}},
      {"Down on the last page", key(Qt::Key_Down), 5, 2, {}},
      {"a click on page 1", [&] { ClickThumbnail(view.get(), 1); }, 1, 1, {1}},
      // Each release of a double click selects the page, as a click does.
      {"a double click on page 2", [&] { ClickThumbnail(view.get(), 2, Qt::NoModifier, true); }, 2, 2, {2, 2}},
      {"JumpToPage with the current page", [&] { view->JumpToPage(2); }, 2, 2, {}},
      {"JumpToPage with another page", [&] { view->JumpToPage(5); }, 5, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The spy gathers signals over the whole test; cleared here, it holds only those of this row.
    selected.clear();
    c.act();
    EXPECT_EQ(view->GetCurrentPage(), c.current);
    EXPECT_EQ(SelectedPages(view.get()), QList<quint32>({c.anchor}));
    QList<quint32> emitted;
    for (const QList<QVariant>& signal : selected) emitted.append(signal.at(0).toUInt());
    EXPECT_EQ(emitted, c.emitted);
    for (quint32 n = 1; n <= 5; ++n)
      EXPECT_EQ(static_cast<ThumbnailPageItem*>(view->GetPageItem(n))->IsSelected(), n == c.anchor) << n;
  }
  // The jump scrolled page 5 into sight.
  EXPECT_TRUE(view->GetVisiblePages().contains(5));
}

TEST(KaxThumbnailViewTest, ThumbnailsFollowAndMoveTheMainView) {
  // Declared before the window, so the folder outlives the document opened from it.
  ScratchFolder scratch;
  const auto file = scratch / "many.pdf";
  KaxOpenWriteManyPagePdf(file, 30);
  ViewKitWindow kit(file, QSize(600, 400));
  ASSERT_TRUE(kit.Exposed());
  ThumbnailsWidget panel(nullptr);
  panel.SetDocument(kit.Document());
  ASSERT_NE(panel.GetView(), nullptr);
  ThumbnailViewArea* thumbnails = panel.GetView();
  // The view lays its pages out in a later turn of the event loop: a page the main view goes to
  // before that is the one in sight once it has.
  thumbnails->JumpToPage(20);
  panel.resize(260, 900);
  panel.move(620, 0);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnails->GetVisiblePages().contains(20); }, 60000));
  EXPECT_EQ(SelectedPages(thumbnails), QList<quint32>({20}));
  // 900 pixels show about six boxes of 150, so page 1 cannot be in sight together with page 20.
  // Seeing it would mean the list never scrolled.
  EXPECT_FALSE(thumbnails->GetVisiblePages().contains(1));
  // Connected only after the checks above, so the jump to page 20 is tested without the main view
  // having moved the thumbnails.
  panel.ConnectView(kit.View());
  QSignalSpy changed(&panel, &ThumbnailsWidget::CurrentPageChanged);

  kit.View()->GoToPage(12);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kit.View()->GetCurrentPageNo() == 12; }, 60000));
  EXPECT_EQ(SelectedPages(thumbnails), QList<quint32>({12}));
  EXPECT_TRUE(thumbnails->GetVisiblePages().contains(12));
  // Following the main view must stay silent. With the connection made below, a signal here would
  // send the page straight back to the view it came from.
  EXPECT_EQ(changed.count(), 0);

  // The SIGNAL and SLOT strings are matched at run time, so a changed signature still compiles but
  // leaves the two unconnected, and the wait for page 5 fails.
  QObject::connect(&panel, SIGNAL(CurrentPageChanged(quint32)), kit.View(), SLOT(GoToPage(quint32)));
  ClickThumbnail(thumbnails, 5);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return kit.View()->GetCurrentPageNo() == 5; }, 60000));
}

// Seven pages of which 3 to 6 form one custom spreadsheet page range; page 3's range is
// coloured red and page 7 has none. Page 3 holds one section that is not skipped.
class KaxRangedPage : public KaxTestPage {
 public:
  using KaxTestPage::KaxTestPage;
  // Filled in by KaxRangedDocument and read through both the page and the document, so the two
  // give the same answer.
  CEC::PageRange range;
  quint64 GetNumberOfSections(Kax::Error* = nullptr) override { return 2; }
  bool IsSectionSkipped(quint64 section, Kax::Error* = nullptr) override { return section == 0; }
  CEC::PageRange GetRange(Kax::Error* = nullptr) override { return range; }
};

class KaxRangedDocument : public KaxTestDocument {
 public:
  explicit KaxRangedDocument(int count) {
    for (int n = 1; n <= count; ++n) {
      auto* page = new KaxRangedPage(this, static_cast<quint32>(n), QRectF(0, 0, 612, 792));
      // A page outside 3 to 6 gets a range of itself alone, such as {7, 7}. With a count of 1 the
      // only page has {1, 1}.
      page->range = n >= 3 && n <= 6 ? CEC::PageRange{3, 6} : CEC::PageRange{quint32(n), quint32(n)};
      pages_.push_back(page);
    }
  }
  int GetPageCount() override { return static_cast<int>(pages_.size()); }
  IPage* GetPage(quint32 pageNumber) override {
    // Page numbers start at 1 and the list at 0. Without the lower check, page 0 would wrap around
    // to a huge index. Numbers outside the list give null, which GetPageRange turns into a default
    // range.
    return pageNumber >= 1 && pageNumber <= pages_.size() ? pages_[pageNumber - 1] : nullptr;
  }
  CEC::PageRange GetPageRange(quint32 pageNumber, Kax::Error* = nullptr) override {
    auto* page = static_cast<KaxRangedPage*>(GetPage(pageNumber));
    return page ? page->range : CEC::PageRange();
  }

 private:
  std::vector<KaxRangedPage*> pages_;
};

class KaxThumbnailRangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mode is set before the view exists, so the view starts out in the custom spreadsheet
    // mode.
    modes_.SetMode(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
    // Seven boxes of 150 take 1050 pixels, so pages 1 to 7 fit whole. MenuOn relies on this, as it
    // does not scroll.
    view_ = ShowThumbnails(&document_, QSize(260, 1100), &modes_);
  }
  void TearDown() override { view_.reset(); }

  ThumbnailPageItem* Item(quint32 page) const { return static_cast<ThumbnailPageItem*>(view_->GetPageItem(page)); }
  // The enabled state of each entry of the menu a right click on the page shows.
  QList<QPair<QString, bool>> MenuOn(quint32 page) {
    QList<QPair<QString, bool>> entries;
    // The context menu runs its own event loop inside the sendEvent call below, so the answer has
    // to be queued beforehand. The timer fires in that loop, reads the entries and closes the
    // menu, which lets sendEvent return with `entries` filled. If no menu appears, the list stays
    // empty and the comparison in the test fails.
    QTimer::singleShot(0, [&] {
      QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions()) entries.append({action->text(), action->isEnabled()});
        menu->close();
      }
    });
    const QPoint at = view_->GetGraphicsView()->mapFromScene(Item(page)->sceneBoundingRect().center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view_->GetGraphicsView()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view_->GetGraphicsView()->viewport(), &event);
    return entries;
  }

  // Eight pages leave two after the range, so a page of another range can be clicked and the copy
  // dialog has room to grow upwards. The view is declared last and goes before the document and
  // the modes it was given.
  KaxRangedDocument document_{8};
  ModeManager modes_;
  std::unique_ptr<ThumbnailViewArea> view_;
};

TEST_F(KaxThumbnailRangesTest, ControlClicksGatherPagesOfTheAnchorsRange) {
  // A plain click makes page 3 the anchor, and its range, 3 to 6, limits what Control + click can
  // add.
  ClickThumbnail(view_.get(), 3);
  // The rows build on each other. Pages 4 and 5 join; page 8 is refused because it lies in another
  // range; the anchor 3 cannot be taken out. The first repeat on page 4 removes it and the second
  // adds it again at the end.
  const struct {
    quint32 page;
    QList<quint32> selection;
  } clicks[] = {
      {4, {3, 4}}, {5, {3, 4, 5}}, {8, {3, 4, 5}}, {3, {3, 4, 5}}, {4, {3, 5}}, {4, {3, 5, 4}},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.page);
    ClickThumbnail(view_.get(), c.page, Qt::ControlModifier);
    EXPECT_EQ(SelectedPages(view_.get()), c.selection);
  }
  QSignalSpy excluded(view_.get(), &ThumbnailViewArea::CECExcludePageFromRange);
  Item(5)->EmitCECExcludePageFromRange();
  // ASSERT, because the next line reads the first entry and needs it to exist.
  ASSERT_EQ(excluded.count(), 1);
  const auto range = excluded.at(0).at(0).value<CEC::PageRange>();
  // The selection is {3, 5, 4} at this point, and the range runs from its lowest to its highest
  // page, not to the page added last.
  EXPECT_EQ(range, (CEC::PageRange{3, 5}));
  // Outside the custom spreadsheet mode Control + click selects one page.
  modes_.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  ClickThumbnail(view_.get(), 6, Qt::ControlModifier);
  EXPECT_EQ(SelectedPages(view_.get()), QList<quint32>({6}));
}

TEST_F(KaxThumbnailRangesTest, RangeColoursAndMenus) {
  const QColor red(220, 20, 20);
  for (quint32 n = 3; n <= 6; ++n) static_cast<KaxRangedPage*>(document_.GetPage(n))->SetRangeBackgroundColor(red);
  ClickThumbnail(view_.get(), 3);
  // Sampled from the item's own drawing at zoom 1: the outline 2 pixels in, the inside.
  const auto draw = [](ThumbnailPageItem* item) {
    QImage canvas(150, 150, QImage::Format_RGB888);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    item->paint(&painter, nullptr, nullptr);
    return canvas;
  };
  // The colour at `alpha` of 255 laid over white, rounded. Red (220, 20, 20) at 191 gives (229,
  // 79, 79) for the outline, and at 64 gives (246, 196, 196) for the selected inside.
  const auto over = [](const QColor& colour, int alpha) {
    const auto mix = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
  };
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
  };
  const QImage unselected = draw(Item(4));
  EXPECT_TRUE(near(unselected.pixelColor(75, 2), over(red, 191))) << unselected.pixelColor(75, 2).name().toStdString();
  EXPECT_EQ(unselected.pixelColor(75, 140), QColor(Qt::white));
  const QImage selectedRanged = draw(Item(3));
  EXPECT_TRUE(near(selectedRanged.pixelColor(75, 140), over(red, 64)))
      << selectedRanged.pixelColor(75, 140).name().toStdString();
  // With false the page replaces the selection. Page 7 was given no range colour, so it shows the
  // plain selection colour.
  view_->SelectPage(7, false);
  const QImage selectedPlain = draw(Item(7));
  EXPECT_EQ(selectedPlain.pixelColor(75, 140), QColor(173, 205, 225));

  // The menus: the range entries follow the page, its range and the selection.
  const QString copy = QStringLiteral("Copy Page Structure");
  const QString exclude = QStringLiteral("Exclude from range");
  view_->SelectPage(3, false);
  EXPECT_EQ(MenuOn(3), (QList<QPair<QString, bool>>{{copy, true}, {exclude, true}}));
  // Page 4 lies in the same range as the selected page 3 but is not selected itself, so it cannot
  // be excluded. Page 7 below is selected, yet it is alone in its range.
  EXPECT_EQ(MenuOn(4), (QList<QPair<QString, bool>>{{copy, true}, {exclude, false}}));
  view_->SelectPage(7, false);
  EXPECT_EQ(MenuOn(7), (QList<QPair<QString, bool>>{{copy, true}, {exclude, false}}));
  // Outside the custom spreadsheet mode the same click brings up the zoom entries instead. The
  // mode is set back afterwards for the dialog.
  modes_.SetMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_EQ(MenuOn(7), (QList<QPair<QString, bool>>{{QStringLiteral("Reduce Pa&ge Thumbnails"), true},
                                                    {QStringLiteral("En&large Page Thumbnails"), true}}));
  modes_.SetMode(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);

  // The copy dialog offers the range's growth; accepting it asks for the copy.
  QSignalSpy copied(view_.get(), &ThumbnailViewArea::CopyCECStructureOnPageRange);
  // Set up before the dialog opens, since the modal dialog holds up the call that shows it until
  // it is answered. The range 3 to 6 can only grow, within the document's pages 1 to 8: the start
  // may be 1 to 3 and the end 6 to 8.
  AnswerModal answer(IsA<CopyCECStructureDialog>, [](QWidget* widget) {
    auto* dialog = static_cast<CopyCECStructureDialog*>(widget);
    EXPECT_EQ(dialog->GetFromBox()->minimum(), 1);
    EXPECT_EQ(dialog->GetFromBox()->maximum(), 3);
    EXPECT_EQ(dialog->GetToBox()->minimum(), 6);
    EXPECT_EQ(dialog->GetToBox()->maximum(), 8);
    dialog->GetFromBox()->setValue(2);
    dialog->GetToBox()->setValue(7);
    dialog->accept();
  });
  Item(4)->ShowCopyCECStructureDialog();
  EXPECT_TRUE(answer.Answered());
  ASSERT_EQ(copied.count(), 1);
  // The signal carries the page the dialog was opened from, then the chosen start and end.
  EXPECT_EQ(copied.at(0), (QList<QVariant>{4u, 2u, 7u}));
}

TEST(KaxThumbnailViewTest, TheRangeEntriesAreDisabledInAOnePageDocument) {
  // The one page has the range {1, 1}, and there is no other page to copy to or to exclude it
  // from.
  KaxRangedDocument document(1);
  ModeManager modes;
  modes.SetMode(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  auto view = ShowThumbnails(&document, QSize(260, 400), &modes);
  auto* item = static_cast<ThumbnailPageItem*>(view->GetPageItem(1));
  QList<bool> enabled;
  // Queued before the event is sent, as in MenuOn, because the open menu holds up sendEvent until
  // it is closed.
  QTimer::singleShot(0, [&] {
    QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) enabled.append(action->isEnabled());
      menu->close();
    }
  });
  const QPoint at = view->GetGraphicsView()->mapFromScene(item->sceneBoundingRect().center());
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->GetGraphicsView()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->GetGraphicsView()->viewport(), &event);
  EXPECT_EQ(enabled, QList<bool>({false, false}));
}

// A test document that tells of deleted pages as the PDF documents do.
class KaxDeletingDocument : public KaxTestDocument {
  Q_OBJECT

 signals:
  // Both ends are included: PagesDeleted(2, 4) takes five pages down to two. A class with Q_OBJECT
  // in a .cpp file also needs the .moc include at the end of that file.
  void PagesDeleted(quint32 first, quint32 last);
};

TEST(KaxThumbnailViewTest, DeletedPagesLeaveTheSelectionAndTheCurrentPageValid) {
  KaxDeletingDocument document;
  AddPages(&document, 5);
  auto view = ShowThumbnails(&document, QSize(260, 400));
  view->SelectPage(3, false);
  // The pages go first, then the document says so.
  emit document.PagesDeleted(2, 4);
  ASSERT_EQ(view->GetPageCount(), 2u);
  EXPECT_EQ(view->GetSelection().size(), 1);
  // Pages 1 and 5 are left, and the former page 5 is now page 2. The selected page 3 is gone, so
  // the selection moves to that item.
  EXPECT_EQ(view->GetSelection().first(), view->GetPageItem(2));
  EXPECT_TRUE(view->GetSelection().first()->IsSelected());
  EXPECT_EQ(view->GetCurrentPage(), 2u);
  // A later selection touches only live items.
  view->SelectPage(1, false);
  EXPECT_EQ(SelectedPages(view.get()), QList<quint32>({1}));
  EXPECT_FALSE(static_cast<ThumbnailPageItem*>(view->GetPageItem(2))->IsSelected());
  emit document.PagesDeleted(1, 2);
  EXPECT_TRUE(view->GetSelection().isEmpty());
  // With no page left the current page is 0, which is no valid page number.
  EXPECT_EQ(view->GetCurrentPage(), 0u);
}

TEST(KaxThumbnailsWidgetTest, ViewPerDocumentAndOptionsMenu) {
  KaxTestDocument first;
  AddPages(&first, 3);
  ThumbnailsWidget panel(nullptr);
  EXPECT_EQ(panel.objectName(), QStringLiteral("ThumbnailsWidget"));
  EXPECT_EQ(panel.GetMenu()->objectName(), QStringLiteral("ThumbnailsMenu"));
  EXPECT_EQ(panel.GetMenuButton()->menu(), panel.GetMenu());
  EXPECT_FALSE(panel.GetMenuButton()->GetNormalPixmap().isNull());
  EXPECT_EQ(panel.GetView(), nullptr);
  panel.SetDocument(&first);
  // A QPointer turns null when the view is destroyed, so it can show later that the panel really
  // deleted it.
  QPointer<ThumbnailViewArea> view = panel.GetView();
  ASSERT_NE(view, nullptr);
  panel.GetEnlargeAction()->trigger();
  EXPECT_DOUBLE_EQ(view->GetZoom(), 1.25);
  panel.GetReduceAction()->trigger();
  EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
  panel.SetDocument(nullptr);
  EXPECT_EQ(panel.GetView(), nullptr);
  // The panel lets go of the view at once, but the object may be deleted only in a later turn of
  // the event loop, so the test keeps that loop running for up to five seconds.
  QTest::qWaitFor([&] { return view.isNull(); }, 5000);
  EXPECT_TRUE(view.isNull());
}

}  // namespace thumbnails_test
}  // namespace Velmora::Kax::Testing

#include "thumbnails_test.moc"
