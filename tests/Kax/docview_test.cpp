// The document view and its page items: the items' handling of arriving images, zoom, fitting
// and rotation over a document of blank pages; then real pages on the virtual X server against
// the pages' own rendering, the deferred jump, and a hostile page size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Views/graphicsscene.h"
#include "Kax/Views/graphicsview.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/basicscrollarea.h"
#include "Kax/Wrappers/abortevents.h"
#include "Kax/limits.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {
namespace docview_test {

TEST(KaxPageItemTest, ArrivingImagesAndHighlights) {
  KaxTestDocument document;
  KaxTestPage* page = document.AddPage(QRectF(0, 0, 72, 144));
  KaxTestDocument other;
  KaxTestPage* sameNumber = other.AddPage(QRectF(0, 0, 72, 144));
  BasicPageItem item(page, nullptr);
  EXPECT_EQ(item.GetRenderState(), 1);
  EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 96, 192));
  const RenderJob job(1, 1.0, 96, 96, item.GetPixelSize(), 0, nullptr, 0);
  RenderJob older = job;
  older.scale = 0.5;
  QImage red(item.GetPixelSize(), QImage::Format_RGB888);
  red.fill(Qt::red);
  const struct {
    const char* name;
    RenderJob sent;
    IPage* from;
    bool taken;
  } cases[] = {
      {"a job that is no longer the last", older, page, false},
      {"another page object of the same number", job, sameNumber, false},
      {"the last job of the page", job, page, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    item.ClearImage();
    item.SetRenderState(2);
    item.SetLastJob(job);
    item.SetImage(red, c.from, c.sent);
    EXPECT_EQ(item.HasImage(), c.taken);
    EXPECT_EQ(item.GetRenderState(), c.taken ? 0 : 2);
    EXPECT_EQ(item.GetLastJob() == job, !c.taken);
  }
  // Redraws after changes to the page are alike but for their abort events: the picture of an
  // earlier one, drawn before the latest change, does not end the wait for the last one.
  const RenderJob redraw(1, 1.0, 96, 96, item.GetPixelSize(), 0, std::make_shared<PdfAbortEvent>(), 2);
  RenderJob earlier = redraw;
  earlier.abortEvent = std::make_shared<PdfAbortEvent>();
  item.ClearImage();
  item.SetRenderState(2);
  item.SetLastJob(redraw);
  item.SetImage(red, page, earlier);
  EXPECT_FALSE(item.HasImage());
  EXPECT_EQ(item.GetRenderState(), 2);
  item.SetImage(red, page, redraw);
  EXPECT_TRUE(item.HasImage());
  EXPECT_EQ(item.GetRenderState(), 0);
  // A zoom that changes the pixel size needs a render; one that does not, does not.
  item.SetZoom(1.0);
  EXPECT_EQ(item.GetRenderState(), 0);
  item.SetZoom(2.0);
  EXPECT_EQ(item.GetRenderState(), 1);
  EXPECT_EQ(item.GetPixelSize(), QSize(192, 384));
  item.SetZoom(1.0);

  // The highlight is drawn only when both sides are above 0.
  auto paint = [&item] {
    QImage canvas(96, 192, QImage::Format_RGB888);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    item.paint(&painter, nullptr, nullptr);
    return canvas;
  };
  const QImage plain = paint();
  item.SetHighlightRect(QRectF(10, 10, 0, 50));
  EXPECT_EQ(paint(), plain);
  item.SetHighlightRect(QRectF(10, 10, 30, 50));
  EXPECT_NE(paint(), plain);
}

TEST(KaxPageItemTest, PixelSizeStaysWithinTheCap) {
  KaxTestDocument document;
  // 14400 x 14400 points with a user unit of 10 stand for 2 km a side.
  KaxTestPage* page = document.AddPage(QRectF(0, 0, 144000, 144000));
  KaxTestPage* thin = document.AddPage(QRectF(0, 0, 1e9, 0.01));
  BasicPageItem item(page, nullptr);
  item.SetZoom(4.0);
  const QSize size = item.GetPixelSize();
  EXPECT_LE(qint64(size.width()) * size.height(), Limits::kMaxViewImagePixels);
  EXPECT_EQ(size.width(), size.height());
  EXPECT_GT(size.width(), 8000);
  BasicPageItem sliver(thin, nullptr);
  sliver.SetZoom(4.0);
  const QSize line = sliver.GetPixelSize();
  EXPECT_GE(line.width(), 1);
  EXPECT_GE(line.height(), 1);
  EXPECT_LE(qint64(line.width()) * line.height(), Limits::kMaxViewImagePixels);
}

// A widget that counts the mouse moves reaching it past the graphics view.
class DocViewMoveCounter : public QWidget {
 public:
  int moves = 0;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    ++moves;
    event->accept();
  }
};

class DocViewPressTaker : public QGraphicsRectItem {
 public:
  DocViewPressTaker() : QGraphicsRectItem(0, 0, 100, 100) {}
  int presses = 0;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

TEST(KaxPageItemTest, MouseMovesOverAnItemThatTookThePressReachTheView) {
  DocViewMoveCounter host;
  auto* graphics = new GraphicsView(&host);
  graphics->resize(200, 200);
  auto* item = new DocViewPressTaker;
  graphics->GetScene()->addItem(item);
  host.resize(200, 200);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_EQ(graphics->GetScene()->sceneRect(), QRectF(0, 0, 200, 200));
  QWidget* viewport = graphics->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_EQ(item->presses, 1);
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), viewport->mapToGlobal(QPointF(60, 60)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(host.moves, 1);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  // A layer groups: hiding it hides its children.
  LayerItem layer(nullptr);
  auto* child = new QGraphicsRectItem(0, 0, 5, 5, &layer);
  layer.hide();
  EXPECT_FALSE(child->isVisible());
  EXPECT_TRUE(layer.boundingRect().isEmpty());
}

// Three blank Letter pages in a main document view of 800 x 600, never rendered.
class KaxDocViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < 3; ++n) document_.AddPage(QRectF(0, 0, 612, 792));
    view_.reset(MainDocView::CreateMainDocView(&document_, nullptr, nullptr));
    view_->FinishSetUp();
    view_->resize(800, 600);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
  }
  void TearDown() override { view_.reset(); }

  KaxTestDocument document_;
  std::unique_ptr<MainDocView> view_;
};

TEST_F(KaxDocViewTest, SetZoomTable) {
  const double dpi = view_->GetPageItem(1)->GetScaleX() * 72;
  const QSizeF viewport = view_->GetViewportSize();
  const double fitWidth = (viewport.width() - 10) / (612 * dpi / 72);
  const double fitPage = (view_->height() - 10) / (792 * dpi / 72);
  const struct {
    const char* name;
    QVariant zoom;
    int fitting;
    double expected;
  } cases[] = {
      {"a double", QVariant(1.5), 3, 1.5},
      {"an invalid variant", QVariant(), 3, 1.5},
      {"0", QVariant(0), 3, 1.0},
      {"14", QVariant(14), 2, 1.0},
      {"15", QVariant(15), 1, fitPage},
      {"16", QVariant(16), 0, fitWidth},
      {"99", QVariant(99), 0, fitWidth},
      {"a string", QVariant(QStringLiteral("15")), 0, fitWidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view_->SetZoom(c.zoom);
    EXPECT_EQ(view_->GetFittingMode(), c.fitting);
    EXPECT_NEAR(view_->GetZoom(), c.expected, 1e-9);
    EXPECT_NEAR(view_->GetPageItem(2)->scale(), c.expected, 1e-9);
  }
  // The current zoom again: only the fitting mode changes.
  QSignalSpy zoomed(view_.get(), &BasicDocView::FittingZoomChanged);
  const int value = view_->GetScrollBar(2)->value();
  view_->SetZoomDouble(view_->GetZoom());
  EXPECT_EQ(view_->GetFittingMode(), 3);
  EXPECT_EQ(zoomed.count(), 0);
  EXPECT_EQ(view_->GetScrollBar(2)->value(), value);
}

TEST_F(KaxDocViewTest, RotationNavigationAndForeignImages) {
  // The view's rotation turns the pages while converting.
  document_.SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
  for (int n = 0; n < 4; ++n) view_->RotateCW();
  EXPECT_EQ(view_->GetViewRotation(), 0);
  view_->RotateCCW();
  EXPECT_EQ(view_->GetViewRotation(), 270);
  EXPECT_EQ(view_->GetPageItem(1)->GetRotation(), 270);
  // Turned sideways, the items are as wide as the pages are high.
  EXPECT_NEAR(view_->GetPageItem(1)->sceneBoundingRect().width(),
              view_->GetPageItem(1)->boundingRect().height() * view_->GetZoom(), 1e-6);
  view_->RotateCW();

  view_->GoToPage(2, true);
  EXPECT_EQ(view_->GetCurrentPageNo(), 2u);
  const int value = view_->GetScrollBar(2)->value();
  view_->GoToPage(0, true);
  view_->GoToPage(4, true);
  view_->GoToPage(4);
  EXPECT_EQ(view_->GetScrollBar(2)->value(), value);
  EXPECT_EQ(view_->GetCurrentPageNo(), 2u);
  EXPECT_FALSE(view_->IsJumpPending());

  // An image for the thumbnail view is not the main view's.
  BasicPageItem* item = view_->GetPageItem(2);
  ASSERT_EQ(item->GetRenderState(), 2);
  RenderJob job = item->GetLastJob();
  job.view = 1;
  QImage image(item->GetPixelSize(), QImage::Format_RGB888);
  view_->OnRendererPageFinished(2, image, item->GetPage(), job);
  EXPECT_FALSE(item->HasImage());
  view_->OnRendererPageFinished(9, image, item->GetPage(), item->GetLastJob());
  view_->OnRendererPageFinished(2, image, item->GetPage(), item->GetLastJob());
  EXPECT_TRUE(item->HasImage());
}

TEST_F(KaxDocViewTest, ViewModes) {
  const struct {
    int mode;
    int modeType;
    bool twoPage;
  } cases[] = {{1, 0, false}, {2, 1, false}, {3, 0, true}, {4, 1, true}, {7, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    view_->SetViewMode(c.mode);
    EXPECT_EQ(view_->GetCurrentViewMode()->GetModeType(), c.modeType);
    EXPECT_EQ(view_->IsTwoPageLayout(), c.twoPage);
    EXPECT_FALSE(view_->GetVisiblePages().isEmpty());
  }
  // Discrete, one page at a time: the next page is a row of 20 units further.
  view_->SetViewMode(1);
  view_->GoToPage(2, true);
  EXPECT_EQ(view_->GetScrollBar(2)->value(), 20);
  EXPECT_EQ(view_->GetVisiblePages(), QSet<quint32>({2}));
  EXPECT_EQ(view_->GetNearPages(), QSet<quint32>({1, 3}));
}

// Real pages: mixed40.pdf (A4 portrait, A4 landscape and Letter in turn) in 1024 x 768.
class KaxDocViewPagesTest : public ::testing::Test {
 protected:
  // The largest channel difference between the screen and the page's own drawing.
  static int Difference(BasicDocView* view, quint32 page, int degrees) {
    BasicPageItem* item = view->GetPageItem(page);
    const QImage expected = ViewKitRenderPage(item->GetPage(), item->GetPixelSize(), degrees);
    QRect part;
    const QImage shown = ViewKitGrabItem(view, item, &part);
    return ViewKitMaxDifference(shown, expected.copy(part));
  }
  // Every page in sight, once all hold their images, shows as the page draws itself.
  static void ExpectVisiblePagesMatch(BasicDocView* view, int degrees) {
    ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
    for (quint32 page : view->GetVisiblePages()) {
      int difference = 256;
      EXPECT_TRUE(QTest::qWaitFor([&] { return (difference = Difference(view, page, degrees)) <= 2; }, 10000))
          << "page " << page << ": " << difference << " at "
          << view->GetPageItem(page)->sceneBoundingRect().x() << ","
          << view->GetPageItem(page)->sceneBoundingRect().y();
    }
  }
};

TEST_F(KaxDocViewPagesTest, ContinuousPagesShowAsTheyDrawThemselves) {
  ViewKitWindow kit(KaxOpenFixture("mixed40.pdf"));
  ASSERT_TRUE(kit.Exposed());
  MainDocView* view = kit.View();
  ExpectVisiblePagesMatch(view, 0);
  view->SetZoomDouble(1.5);
  ExpectVisiblePagesMatch(view, 0);
  // The view's rotation turns the pages while converting.
  kit.Document()->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
  view->RotateCW();
  ExpectVisiblePagesMatch(view, 90);
}

TEST_F(KaxDocViewPagesTest, AJumpMovesThePagesOnceTheyAreRendered) {
  ViewKitWindow kit(KaxOpenFixture("mixed40.pdf"));
  ASSERT_TRUE(kit.Exposed());
  MainDocView* view = kit.View();
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
  ASSERT_TRUE(QTest::qWaitFor([view] { return view->AllPredictionRendered(); }, 60000));
  struct Finished {
    std::mutex mutex;
    QList<quint32> pages;
  };
  auto finished = std::make_shared<Finished>();
  QObject::connect(kit.Document()->GetRenderer(), &Renderer::PageFinished, view,
                   [finished](quint32 page, QImage, IPage*, RenderJob) {
                     std::lock_guard<std::mutex> hold(finished->mutex);
                     finished->pages.append(page);
                   });
  const QPointF before = view->GetPageItem(1)->scenePos();
  {
    LockableGuard hold(kit.Document());
    view->GoToPage(30);
    EXPECT_TRUE(view->IsJumpPending());
    EXPECT_EQ(view->GetCurrentPageNo(), 30u);
    QTest::qWait(50);
    EXPECT_EQ(view->GetPageItem(1)->scenePos(), before);
    EXPECT_FALSE(view->GetPageItem(30)->isVisible());
  }
  ASSERT_TRUE(QTest::qWaitFor([view] { return !view->IsJumpPending(); }, 60000));
  EXPECT_TRUE(view->GetPageItem(30)->isVisible());
  EXPECT_TRUE(view->GetPageItem(30)->HasImage());
  EXPECT_FALSE(view->GetPageItem(1)->isVisible());
  {
    std::lock_guard<std::mutex> hold(finished->mutex);
    EXPECT_FALSE(finished->pages.contains(1u));
    EXPECT_FALSE(finished->pages.contains(2u));
  }

  // An arrow key while the neighbours are still pending: the value moves by 1, the pages stay.
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
  ASSERT_TRUE(QTest::qWaitFor([view] { return view->AllPredictionRendered(); }, 60000));
  {
    LockableGuard hold(kit.Document());
    view->GetPageItem(*view->GetNearPages().begin())->ClearImage();
    const int value = view->GetScrollBar(2)->value();
    const QPointF at = view->GetPageItem(30)->scenePos();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(view->GetScrollArea(), &down);
    EXPECT_EQ(view->GetScrollBar(2)->value(), value + 1);
    EXPECT_EQ(view->GetPageItem(30)->scenePos(), at);
  }
}

TEST_F(KaxDocViewPagesTest, FitPageCentresTheLetterPage) {
  ViewKitWindow kit(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(kit.Exposed());
  MainDocView* view = kit.View();
  QSignalSpy zoomed(view, &BasicDocView::FittingZoomChanged);
  view->SetZoom(QVariant(15));
  ASSERT_GE(zoomed.count(), 1);
  EXPECT_DOUBLE_EQ(zoomed.last().at(0).toDouble(), view->GetZoom());
  const QRectF page = view->GetPageItem(1)->sceneBoundingRect();
  const QSizeF viewport = view->GetViewportSize();
  EXPECT_NEAR(page.center().x(), viewport.width() / 2, 1.0);
  EXPECT_NEAR(page.center().y(), viewport.height() / 2, 1.0);
  ExpectVisiblePagesMatch(view, 0);
}

TEST_F(KaxDocViewPagesTest, AHugePageIsDrawnWithinTheCap) {
  Velmora::Testing::ScratchFolder scratch;
  const std::filesystem::path file = scratch.Path() / "huge.pdf";
  const std::string script =
      "import pikepdf, sys\n"
      "pdf = pikepdf.new()\n"
      "page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 14400, 14400], UserUnit=10,\n"
      "    Contents=pdf.make_stream(b'0 0 1 rg 0 0 7200 7200 re f'), Resources=pikepdf.Dictionary())\n"
      "pdf.pages.append(pikepdf.Page(page))\n"
      "pdf.save(sys.argv[1], min_version='1.6')\n";
  const std::filesystem::path maker = scratch.Path() / "huge.py";
  std::FILE* out = std::fopen(maker.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs(script.c_str(), out);
  std::fclose(out);
  Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(maker) + " " +
                               Velmora::Testing::ShellQuote(file));
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "python3-pikepdf is not installed";
  ViewKitWindow kit(file);
  ASSERT_TRUE(kit.Exposed());
  MainDocView* view = kit.View();
  struct Sizes {
    std::mutex mutex;
    QList<QSize> sizes;
  };
  auto sizes = std::make_shared<Sizes>();
  QObject::connect(kit.Document()->GetRenderer(), &Renderer::PageFinished, view,
                   [sizes](quint32, QImage image, IPage*, RenderJob) {
                     std::lock_guard<std::mutex> hold(sizes->mutex);
                     sizes->sizes.append(image.size());
                   });
  view->SetZoomDouble(4.0);
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
  BasicPageItem* item = view->GetPageItem(1);
  EXPECT_LE(qint64(item->GetImage().width()) * item->GetImage().height(), Limits::kMaxViewImagePixels);
  EXPECT_TRUE(item->isVisible());
  std::lock_guard<std::mutex> hold(sizes->mutex);
  for (const QSize& size : sizes->sizes) EXPECT_LE(qint64(size.width()) * size.height(), Limits::kMaxViewImagePixels);
}

// How many pages of the view have their items made.
int MadeItems(BasicDocView* view) {
  int made = 0;
  for (BasicPageItem* item : view->GetPageItems()) made += item != nullptr;
  return made;
}

// 2,560 pages (mixed40.pdf's forty pages of three sizes, doubled by qpdf six times): the view and
// the thumbnails make the items of the pages in sight and about them only, the last and the first
// page show as they draw themselves when jumped to, and a click on a far thumbnail selects it.
TEST_F(KaxDocViewPagesTest, ThousandsOfPagesMakeItemsForThePagesInSightOnly) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  Velmora::Testing::ScratchFolder scratch;
  std::filesystem::path file = KaxOpenFixture("mixed40.pdf");
  for (int i = 0; i < 6; ++i) {
    const std::filesystem::path doubled = scratch.Path() / ("pages" + std::to_string(i) + ".pdf");
    const std::string source = Velmora::Testing::ShellQuote(file);
    ASSERT_TRUE(Velmora::Testing::ExitsWith("qpdf --empty --pages " + source + " " + source + " -- " +
                                            Velmora::Testing::ShellQuote(doubled)));
    file = doubled;
  }
  ViewKitWindow kit(file);
  ASSERT_TRUE(kit.Exposed());
  MainDocView* view = kit.View();
  ASSERT_EQ(view->GetPageCount(), 2560u);
  ExpectVisiblePagesMatch(view, 0);
  EXPECT_LE(MadeItems(view), 12);

  view->GoToLastPage();
  ASSERT_TRUE(ViewKitWaitForArrival(view, 2560));
  EXPECT_TRUE(view->GetPageItem(2560)->isVisible());
  // The page above it stands just out of sight: the page jumped to is the one compared.
  int difference = 256;
  EXPECT_TRUE(QTest::qWaitFor([&] { return (difference = Difference(view, 2560, 0)) <= 2; }, 10000)) << difference;
  view->GoToFirstPage();
  ASSERT_TRUE(ViewKitWaitForArrival(view, 1));
  EXPECT_TRUE(QTest::qWaitFor([&] { return (difference = Difference(view, 1, 0)) <= 2; }, 10000)) << difference;
  EXPECT_LE(MadeItems(view), 24);

  ViewKitThumbnails thumbnails(kit.Document());
  ThumbnailViewArea& strip = thumbnails.View();
  ASSERT_NE(thumbnails.Drawn(1), nullptr);
  strip.GoToPage(2000);
  BasicPageItem* far = thumbnails.Drawn(2000);
  ASSERT_NE(far, nullptr);
  EXPECT_TRUE(far->isVisible());
  for (quint32 n : strip.GetVisiblePages()) EXPECT_NE(thumbnails.Drawn(n), nullptr) << "thumbnail " << n;
  EXPECT_LE(MadeItems(&strip), 24);
  QSignalSpy selected(&strip, &ThumbnailViewArea::SinglePageSelected);
  QGraphicsView* graphics = strip.GetGraphicsView();
  const QPoint centre = graphics->mapFromScene(far->sceneBoundingRect().center());
  QTest::mouseClick(graphics->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.first().at(0).toUInt(), 2000u);
}

// The view keeps the sizes of the pages whose items are not made between layouts, brought up to
// date by zooms and rotations: once made, every item has the size the layout gave its page. Both
// in a document of many sizes and in one whose pages are all of one size but one (page 21 of
// 40), which the view keeps as one size with an exception.
TEST_F(KaxDocViewPagesTest, KeptPageSizesMatchTheItemsMadeLater) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  Velmora::Testing::ScratchFolder scratch;
  // Pages 1, 3, 4 and 5 of pages.pdf are Letter, page 2 is smaller.
  const std::filesystem::path oneOther = scratch.Path() / "oneother.pdf";
  std::string range = "1";
  for (int i = 2; i <= 40; ++i) range += i == 21 ? ",2" : ",1";
  ASSERT_TRUE(Velmora::Testing::ExitsWith("qpdf --empty --pages " +
                                          Velmora::Testing::ShellQuote(KaxOpenFixture("pages.pdf")) + " " +
                                          range + " -- " + Velmora::Testing::ShellQuote(oneOther)));
  struct Case {
    const char* name;
    std::function<void(MainDocView*)> apply;
  };
  const Case cases[] = {
      {"zoom 150%", [](MainDocView* view) { view->SetZoom(QVariant(1.5)); }},
      {"turned, then 50%",
       [](MainDocView* view) {
         view->RotateCW();
         view->SetZoom(QVariant(0.5));
       }},
      {"two pages continuous, fit page, turned back",
       [](MainDocView* view) {
         view->SetViewMode(4);
         view->SetZoom(QVariant(15));
         view->RotateCCW();
       }},
      // One zoom for all pages (fit width), then a zoom per page (one page at a time, fit
      // page), then one again.
      {"fit width", [](MainDocView* view) { view->SetZoom(QVariant(16)); }},
      {"one page at a time, fit page",
       [](MainDocView* view) {
         view->SetViewMode(1);
         view->SetZoom(QVariant(15));
       }},
      {"one page at a time, fit page, then 120%",
       [](MainDocView* view) {
         view->SetViewMode(1);
         view->SetZoom(QVariant(15));
         view->SetZoom(QVariant(1.2));
       }},
  };
  for (const std::filesystem::path& file : {KaxOpenFixture("mixed40.pdf"), oneOther}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(file.filename().string() + ", " + c.name);
      ViewKitWindow kit(file);
      ASSERT_TRUE(kit.Exposed());
      MainDocView* view = kit.View();
      c.apply(view);
      const ViewGeometry kept = view->GetViewGeometry();
      ASSERT_EQ(kept.PageCount(), 40);
      int unmade = 0;
      for (quint32 n = 1; n <= 40; ++n) {
        if (!view->GetMadePageItem(n)) ++unmade;
        view->GetPageItem(n);
      }
      EXPECT_GT(unmade, 20);
      const ViewGeometry made = view->GetViewGeometry();
      for (int i = 0; i < 40; ++i) {
        EXPECT_NEAR(kept.sizes[i].width(), made.sizes[i].width(), 1e-6) << "page " << i + 1;
        EXPECT_NEAR(kept.sizes[i].height(), made.sizes[i].height(), 1e-6) << "page " << i + 1;
        EXPECT_DOUBLE_EQ(kept.scales[i], made.scales[i]) << "page " << i + 1;
        EXPECT_EQ(kept.rotations[i], made.rotations[i]) << "page " << i + 1;
      }
      // The one other page keeps its own size; its neighbours have the size of all the rest.
      if (file == oneOther) {
        EXPECT_FALSE(made.sizes[20] == made.sizes[19]);
        EXPECT_TRUE(made.sizes[19] == made.sizes[21]);
        EXPECT_TRUE(made.sizes[0] == made.sizes[39]);
      }
    }
  }
}

}  // namespace docview_test
}  // namespace Velmora::Kax::Testing
