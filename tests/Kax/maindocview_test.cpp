// The main document view and its page items on the virtual X server: the layers, handlers and
// form sub-mode of every interaction mode, the order in which the view follows a mode change,
// the mapping between page units and item pixels, the conversion outlines, the stored zoom and
// view mode at creation, the auto-scroll of a drag below the pages, renderer errors, and the
// overlay that shows dialogs over the view.
#include "Kax/Views/maindocview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDialog>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "Kax/AcroForms/acroformpageitemkeyhandler.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/Conversion/customgraphicspathitem.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/docviewmousehandler.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/textdocument.h"
#include "Kax/undocommand.h"
#include "Kax/undostack.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "textlib/document.h"
#include "textlib/font.h"
#include "textlib/page.h"

namespace Velmora::Kax::Testing {

namespace {

// The visibility and enabled state of the ten layers, kinds 0, 2, 3, ..., 10.
struct MainViewLayers {
  // Both arrays are indexed by position in kMainViewLayerKinds, not by layer kind. The kinds skip
  // 1, so from the second entry on the two differ: index 1 holds kind 2 and index 9 holds kind 10.
  bool visible[10];
  bool enabled[10];
};
// The order here is also the column order of the layer strings in the mode table, so a change to
// one needs the same change in the other.
constexpr int kMainViewLayerKinds[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Visibility is asked relative to the page item, so a hidden ancestor above the item cannot make
// its layers look hidden. The layer pointers are used without a null check, so each kind in the
// list must exist on the item.
MainViewLayers MainViewReadLayers(MainDocViewPageItem* item) {
  MainViewLayers state{};
  for (int i = 0; i < 10; ++i) {
    state.visible[i] = item->GetLayerItem(kMainViewLayerKinds[i])->isVisibleTo(item);
    state.enabled[i] = item->GetLayerItem(kMainViewLayerKinds[i])->isEnabled();
  }
  return state;
}

// The meta-object gives the class name with its namespaces, which is why the callers compare with
// names that start with Velmora::Kax::. A subclass without its own Q_OBJECT would report the
// nearest base that has one.
QString MainViewClass(const QObject* object) {
  return QString::fromLatin1(object->metaObject()->className());
}

// Page 1 of pages.pdf with UserUnit 2, made with pikepdf once for the whole suite.
struct MainViewFixtures {
  // This path is filled in before the script runs, so it is set even when no file was written.
  // Look at made before opening it.
  std::filesystem::path userUnit2;
  bool made = false;
};

// The first call decides the result for the whole process: later calls return the same fixtures
// and ignore their folder argument. The file therefore has to live in a folder that lasts as long
// as the suite, not in one made for a single test.
const MainViewFixtures& MainViewMakeFixtures(const std::filesystem::path& folder) {
  static MainViewFixtures fixtures;
  // Kept apart from made so that a failed attempt is remembered too. Without it, each caller would
  // start Python again only to fail the same way.
  static bool tried = false;
  if (tried) return fixtures;
  tried = true;
  fixtures.userUnit2 = folder / "userunit2.pdf";
  // UserUnit came with PDF 1.6, hence the minimum version in the save call. The page list in
  // pikepdf counts from 0, so pages[0] is the page that the view calls 1.
  const std::string script =
      "import pikepdf, sys\n"
      "src = pikepdf.open(sys.argv[1])\n"
      "out = pikepdf.new()\n"
      "out.pages.append(src.pages[0])\n"
      "out.pages[0].obj.UserUnit = 2\n"
      "out.save(sys.argv[2], min_version='1.6')\n";
  const std::filesystem::path scriptFile = folder / "fixtures.py";
  Velmora::Testing::WriteFile(scriptFile, script);
  fixtures.made =
      Velmora::Testing::ExitsWith("/usr/bin/python3 " + Velmora::Testing::ShellQuote(scriptFile) + " " +
                                  Velmora::Testing::ShellQuote(KaxOpenFixture("pages.pdf")) + " " +
                                  Velmora::Testing::ShellQuote(fixtures.userUnit2));
  return fixtures;
}

// A path of raw elements, as QPainterPath's own builders never leave them (a curve element
// followed by one data element, or by none).
QPainterPath MainViewRawPath(const QList<QPainterPath::Element>& elements) {
  // The bytes follow the format in which QPainterPath streams itself: the element count, then
  // type, x and y of each element, then the index where the current subpath starts, then the fill
  // rule. With 32-bit integers and 64-bit doubles, nine elements take 4 + 9 * 20 + 8 = 192 bytes.
  QByteArray bytes;
  {
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << int(elements.size());
    for (const QPainterPath::Element& e : elements) out << int(e.type) << double(e.x) << double(e.y);
    // Odd-even is the default fill rule of a QPainterPath. It has to match, because comparing two
    // paths compares their fill rules as well as their elements.
    out << int(0) << int(Qt::OddEvenFill);
  }
  QDataStream in(bytes);
  QPainterPath path;
  in >> path;
  return path;
}

class MainViewTest : public ::testing::Test {
 protected:
  // The folder is shared by the tests of the suite, so files written into it by one test remain
  // for the next and need distinct names.
  static void SetUpTestSuite() { folder_ = new Velmora::Testing::ScratchFolder(); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
  }
  // The view goes before the document it displays. Objects passed to deleteLater would otherwise
  // wait for an event loop that no longer runs here, so their deferred deletions are delivered by
  // hand before the next test starts.
  void TearDown() override {
    view_.reset();
    document_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A test may call this several times, and the new document and view then take the places of the
  // old ones. Page items and pages fetched earlier must be fetched again afterwards. Assert the
  // result, since the other helpers use view_ without checking it.
  bool Open(const std::filesystem::path& file, QSize size = QSize(640, 480)) {
    return OpenInShownView(KaxOpenQPath(file), document_, view_, size);
  }
  // Page numbers start at 1 and run up to and including GetPageCount().
  MainDocViewPageItem* Item(quint32 n) const { return view_->GetPageItem(n); }
  // The mode is set on the document and never on the view directly, so each test that uses this
  // also exercises the path by which the view learns of the change.
  void SetMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
    document_->SetDocumentInteractionMode(mode, subMode);
  }
  QWidget* Viewport() const { return view_->GetGraphicsView()->viewport(); }
  // Goes from item to scene to viewport coordinates, which are what mouse events sent to the
  // viewport need. The result depends on the current scroll position and zoom, so compute it after
  // any scrolling.
  QPoint OnPage(quint32 n, QPointF inItem) const {
    return view_->GetGraphicsView()->mapFromScene(Item(n)->mapToScene(inItem));
  }

  static Velmora::Testing::ScratchFolder* folder_;
  // Declared before view_, so that even without TearDown the members would be destroyed in the
  // order view, then document.
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
};

Velmora::Testing::ScratchFolder* MainViewTest::folder_ = nullptr;

// One row of the page item's mode table: each layer's cell as S (shown, enabled), s (shown,
// disabled), H (hidden, disabled), h (hidden, enabled), T (shown, enabled state kept),
// X (hidden, enabled state kept) or - (both kept).
struct MainViewModeRow {
  int mode;
  int subMode;
  // Ten cells, one for each entry of kMainViewLayerKinds. In "sHHHHSXXTS" the first s is kind 0,
  // the S at index 5 is kind 6 and the last S is kind 10.
  const char* layers;
  // The sub-mode expected in the item's form controller afterwards. It is not simply the row's own
  // sub-mode: row {4, 16} expects 16, while row {4, 8} expects 2.
  int formSubMode;
  // The class name without its namespace, which the comparison adds in front.
  const char* mouseHandler;
  bool formKeys;
};

// Each row first puts the item into a state that contradicts the row, then switches the mode and
// compares layers, form sub-mode and handlers. That way a switch that forgets to set something
// fails, instead of passing on what the previous row left behind.
TEST_F(MainViewTest, PageItemsFollowTheModeTable) {
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf")));
  MainDocViewPageItem* item = Item(2);
  ASSERT_NE(item->GetFormFieldsControler(), nullptr);
  // Kind 1 is the gap in the list, and 11 and -1 lie just outside it and below zero. All three
  // must give null rather than some neighbouring layer.
  EXPECT_EQ(item->GetLayerItem(1), nullptr);
  EXPECT_EQ(item->GetLayerItem(11), nullptr);
  EXPECT_EQ(item->GetLayerItem(-1), nullptr);
  const MainViewModeRow rows[] = {
      {2, 1, "sHHHHSXXTS", 1, "NoOpPageItemMouseHandler", false},
      {2, 2, "sSHHHSXXTH", 2, "NoOpPageItemMouseHandler", false},
      {2, 4, "ssHSSsXXXX", 2, "CECPageItemMouseHandler", false},
      {4, 8, "sHSHHsXXTH", 2, "TokenEditMouseHandler", false},
      {4, 16, "sHHHHSTTTH", 16, "AcroFormPageItemMouseHandler", true},
      {4, 32, "sHHHHSTTTH", 32, "AcroFormPageItemMouseHandler", true},
      {4, 64, "SHHHHsXXTX", 2, "AnnotationPageItemMouseHandler", false},
      {4, 128, "sHSHHsXXTH", 128, "TokenEditMouseHandler", false},
      {4, 256, "sHHHHhXXTH", 2, "NoOpPageItemMouseHandler", false},
      {4, 512, "sHHHHsXXTX", 2, "NoOpPageItemMouseHandler", false},
      {4, 1024, "sHsHHsXXTH", 2, "NoOpPageItemMouseHandler", false},
      {8, 4096, "sHHHHsX--H", 2, "NoOpPageItemMouseHandler", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", sub-mode " << row.subMode);
    // Another row's handlers first, then every layer the opposite of the row's cell.
    const bool noOpRow = QString(row.mouseHandler) == "NoOpPageItemMouseHandler";
    // Several rows in succession expect the no-op mouse handler, so running them back to back
    // would prove nothing. Those rows start from form-field editing and the others from
    // conversion.
    item->SetInteractionMode(noOpRow ? DocumentModePdfEditing : DocumentModeConversion,
                             noOpRow ? DocumentSubModeFormFields : DocumentSubModeConversion);
    // No row expects 999, so the later check passes only if the switch itself writes the sub-mode.
    item->GetFormFieldsControler()->SetInteractionSubMode(999);
    for (int i = 0; i < 10; ++i) {
      const char cell = row.layers[i];
      LayerItem* layer = item->GetLayerItem(kMainViewLayerKinds[i]);
      // A cell s, for example, starts hidden and enabled and has to end shown and disabled. The
      // cells that keep their enabled state (T, X and -) start enabled, so a switch that wrongly
      // disables them is noticed.
      layer->setVisible(!(cell == 'S' || cell == 's' || cell == 'T'));
      layer->setEnabled(!(cell == 'S' || cell == 'h'));
    }
    // Read only after all ten layers are prepared, so the kept cells are compared with the state
    // the item really had, not with the values asked for.
    const MainViewLayers before = MainViewReadLayers(item);
    item->SetInteractionMode(DocumentInteractionMode(row.mode), DocumentInteractionSubMode(row.subMode));
    const MainViewLayers after = MainViewReadLayers(item);
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(testing::Message() << "layer " << kMainViewLayerKinds[i]);
      const char cell = row.layers[i];
      const bool visible = cell == '-' ? before.visible[i] : (cell == 'S' || cell == 's' || cell == 'T');
      // Three cells keep the earlier enabled state. Of the remaining four, S and h mean enabled, s
      // and H disabled.
      const bool enabled =
          (cell == '-' || cell == 'T' || cell == 'X') ? before.enabled[i] : (cell == 'S' || cell == 'h');
      EXPECT_EQ(after.visible[i], visible);
      EXPECT_EQ(after.enabled[i], enabled);
    }
    EXPECT_EQ(item->GetFormFieldsControler()->GetInteractionSubMode(), row.formSubMode);
    EXPECT_EQ(MainViewClass(item->GetMouseHandler()), QStringLiteral("Velmora::Kax::") + row.mouseHandler);
    EXPECT_EQ(MainViewClass(item->GetKeyHandler()),
              row.formKeys ? QStringLiteral("Velmora::Kax::AcroFormPageItemKeyHandler")
                           : QStringLiteral("Velmora::Kax::NoOpPageItemKeyHandler"));
  }
  // Combinations the table does not list change nothing.
  item->SetInteractionMode(DocumentModePdfEditing, DocumentSubModeAnnotations);
  const MainViewLayers known = MainViewReadLayers(item);
  // The pairs fail to match in different ways: {4, 2} and {2, 32} join a mode and a sub-mode that
  // occur only in separate rows, {2, 16384} has a known mode with a sub-mode found in no row, and
  // in {16, 8192} and {1, 2048} neither number occurs.
  const std::pair<int, int> unlisted[] = {{4, 2}, {2, 32}, {16, 8192}, {1, 2048}, {2, 16384}};
  for (const auto& [mode, subMode] : unlisted) {
    SCOPED_TRACE(testing::Message() << "unlisted " << mode << ", " << subMode);
    item->SetInteractionMode(DocumentInteractionMode(mode), DocumentInteractionSubMode(subMode));
    const MainViewLayers now = MainViewReadLayers(item);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(now.visible[i], known.visible[i]);
      EXPECT_EQ(now.enabled[i], known.enabled[i]);
    }
    EXPECT_EQ(item->GetFormFieldsControler()->GetInteractionSubMode(), 2);
    EXPECT_EQ(item->GetMouseHandler(), item->GetAnnotationMouseHandler());
  }
}

TEST_F(MainViewTest, TheViewSwitchesHandlersThenTellsControllersItemsAndListenersInOrder) {
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf")));
  // Each row that names a handler expects a different one from the row before, so a missed switch
  // cannot pass unnoticed. The two null rows follow the CEC and the snapshot handler, which must
  // then stay in place.
  const struct {
    int mode;
    int subMode;
    NoOpDocViewMouseHandler* handler;  // null: the one before stays
  } rows[] = {
      {2, 1, view_->GetSnapshotMouseHandler()},
      {2, 2, view_->GetConversionMouseHandler()},
      {2, 4, view_->GetCECMouseHandler()},
      {4, 2, nullptr},
      {4, 8, view_->GetNoOpMouseHandler()},
      {2, 2, view_->GetConversionMouseHandler()},
      {4, 1024, view_->GetNoOpMouseHandler()},
      {2, 4, view_->GetCECMouseHandler()},
      {8, 4096, view_->GetNoOpMouseHandler()},
      {2, 1, view_->GetSnapshotMouseHandler()},
      {16, 8192, nullptr},
  };
  MainFormFieldsControler* forms = view_->GetMainFormFieldsControler();
  ASSERT_NE(forms, nullptr);
  QStringList order;
  int expectedMode = 0;
  int expectedSubMode = 0;
  // The slots run directly inside SetMode, so the list is complete when that call returns and its
  // order is the order of the signals. The slot compares the form controller with the expected
  // mode at the moment of the signal, which shows that the controller was told first.
  QObject::connect(
      view_.get(), &MainDocView::UpdateEditButtonsStateSignal, view_.get(), [&](bool, bool, bool) {
        // The controller and the items know the mode, the listeners do not yet.
        const bool told =
            forms->GetInteractionMode() == expectedMode && forms->GetInteractionSubMode() == expectedSubMode;
        order << (told ? "buttons after controllers" : "buttons early");
      });
  QObject::connect(view_.get(), &MainDocView::DocumentInteractionModeChanged, view_.get(),
                   [&](MainDocView* view, DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
                     EXPECT_EQ(view, view_.get());
                     EXPECT_EQ(int(mode), expectedMode);
                     EXPECT_EQ(int(subMode), expectedSubMode);
                     order << "mode";
                   });
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", sub-mode " << row.subMode);
    // Taken before the change, because a row with a null handler is compared with it.
    NoOpDocViewMouseHandler* before = view_->GetMouseHandler();
    order.clear();
    expectedMode = row.mode;
    expectedSubMode = row.subMode;
    SetMode(DocumentInteractionMode(row.mode), DocumentInteractionSubMode(row.subMode));
    EXPECT_EQ(view_->GetMouseHandler(), row.handler ? row.handler : before);
    EXPECT_EQ(order, QStringList({"buttons after controllers", "mode"}));
  }
  // The edit buttons: one command done in form-field editing, none outside editing.
  QSignalSpy buttons(view_.get(), &MainDocView::UpdateEditButtonsStateSignal);
  // The spy already exists when the command is pushed. The count of 2 further down therefore also
  // shows that the push alone sends no button update, and that each mode change sends one.
  ASSERT_TRUE(document_->GetUndoStack()->Push(new UndoCommand(document_.get())));
  for (const auto& [mode, subMode] : {std::pair{4, 32}, std::pair{2, 2}}) {
    // The slots connected above are still active and compare against these two variables, so they
    // must be updated before each further mode change.
    expectedMode = mode;
    expectedSubMode = subMode;
    SetMode(DocumentInteractionMode(mode), DocumentInteractionSubMode(subMode));
  }
  ASSERT_EQ(buttons.count(), 2);
  EXPECT_EQ(buttons.at(0), QVariantList({true, false, true}));
  EXPECT_EQ(buttons.at(1), QVariantList({false, false, false}));
}

TEST_F(MainViewTest, ATextDocumentHasNoFormFieldControllersAndItsLayersStillSwitch) {
  // Declared before the view so that it outlives it. The view is created in two steps, and
  // FinishSetUp() comes before anything is asked of it.
  TextDocument text(KaxOpenQPath(KaxOpenFixture("sample.txt")), nullptr);
  std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(&text, nullptr, nullptr));
  view->FinishSetUp();
  EXPECT_EQ(view->GetMainFormFieldsControler(), nullptr);
  EXPECT_EQ(view->GetActionExecuter(), nullptr);
  ASSERT_GE(view->GetPageCount(), 1u);
  MainDocViewPageItem* item = view->GetPageItem(1);
  EXPECT_EQ(item->GetFormFieldsControler(), nullptr);
  EXPECT_EQ(item->GetLayerItem(1), nullptr);
  EXPECT_EQ(item->GetLayerItem(11), nullptr);
  QSignalSpy buttons(view.get(), &MainDocView::UpdateEditButtonsStateSignal);
  QSignalSpy changed(view.get(), &MainDocView::DocumentInteractionModeChanged);
  text.SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeSnapshot);
  // The view is never shown in this test. That does not matter, because isVisible() of a graphics
  // item does not depend on the widget being on screen. The values agree with the table rows {2,
  // 1} and {2, 2}: kind 10 for the snapshot, kind 2 for the conversion.
  EXPECT_TRUE(item->GetLayerItem(10)->isVisible());
  EXPECT_FALSE(item->GetLayerItem(2)->isVisible());
  text.SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
  EXPECT_FALSE(item->GetLayerItem(10)->isVisible());
  EXPECT_TRUE(item->GetLayerItem(2)->isVisible());
  // A text document has no edit buttons to update.
  EXPECT_EQ(buttons.count(), 0);
  EXPECT_EQ(changed.count(), 2);
  view.reset();
}

// A text file of eight scripts (tests/fixtures/make_scripttext.py) as the shown view draws it:
// each line's text after its label matches Pillow's drawing of it in an installed font that
// covers it (tests/tools/scriptlines.py), Arabic joined and right to left, the emoji one glyph.
TEST_F(MainViewTest, TextPagesShowEveryScriptInAnInstalledFont) {
  using Velmora::Testing::ShellQuote;
  // Pillow lays out complex scripts such as joined Arabic only through libraqm. Without it the
  // reference drawing would be wrong, not the view, so the test is skipped.
  if (Velmora::Testing::RunCommand(
          "/usr/bin/python3 -c 'from PIL import features; print(features.check(\"raqm\"))'") != "True\n")
    GTEST_SKIP() << "Pillow with libraqm is not installed";
  const std::filesystem::path folder = folder_->Path() / "scripts";
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "/usr/bin/python3 " +
      ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/fixtures/make_scripttext.py") + " " +
      ShellQuote(folder)));
  TextDocument text(KaxOpenQPath(folder / "scripts-16le.txt"), nullptr);
  std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(&text, nullptr, nullptr));
  view->FinishSetUp();
  view->resize(1200, 700);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  // Enlarged so that the glyphs have enough pixels to compare. The scale really reached is
  // measured from the picture below instead of being taken from this number.
  view->SetZoomDouble(3.0);
  QGraphicsView* graphics = view->GetGraphicsView();
  MainDocViewPageItem* item = view->GetPageItem(1);
  ASSERT_NE(item, nullptr);
  const Fenn::Document& source = *text.GetTextDocument();
  // The page as the viewport shows it, put on a page-sized picture at the view's scale.
  const auto shownPage = [&] {
    // Pending layout is finished first, because it can change the scroll ranges. The second round
    // of events lets the view follow the bars to the page's top left corner.
    QCoreApplication::processEvents();
    for (const int orientation : {1, 2})
      view->GetScrollBar(orientation)->setValue(view->GetScrollBar(orientation)->minimum());
    QCoreApplication::processEvents();
    const QRect onScreen = graphics->mapFromScene(item->mapToScene(item->boundingRect())).boundingRect();
    const QImage shot = graphics->viewport()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    // The picture is as large as the whole page, but the grab covers only the viewport, so what
    // lies outside it stays white. Drawing at the negated corner moves the page to the origin:
    // with the page at (40, 10) in the viewport, that pixel lands at (0, 0).
    QImage page(onScreen.size(), QImage::Format_Grayscale8);
    page.fill(255);
    QPainter painter(&page);
    painter.drawImage(-onScreen.topLeft(), shot);
    return page;
  };
  // Waits until the first line's ink is drawn.
  const double scale0 =
      graphics->mapFromScene(item->mapToScene(item->boundingRect())).boundingRect().width() /
      source.GetPage(1)->GetWidth();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Looks along a single pixel row, 8 page units below the top of the text, and wants more
        // than 10 dark pixels there. At 3 pixels to the unit that is 24 pixels below the text's
        // top.
        const QImage page = shownPage();
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
          dark += qGray(page.pixel(x, static_cast<int>((source.GetTop() + 8) * scale0))) < 128 ? 1 : 0;
        return dark > 10;
      },
      20000));
  // A first picture may be a scaled one: the page is taken once two looks a moment apart agree.
  QImage page = shownPage();
  // At most 40 looks of 250 ms, about 10 seconds. If the pictures never agree, the last one is
  // used and the comparison decides.
  for (int look = 0; look < 40; ++look) {
    QTest::qWait(250);
    const QImage again = shownPage();
    if (again == page) break;
    page = again;
  }
  const double scale = page.width() / source.GetPage(1)->GetWidth();
  ASSERT_GT(scale, 2.5);
  ASSERT_TRUE(page.save(QString::fromStdString((folder / "shown.pgm").string()), "PGM"));
  // The tool receives the layout in page units along with the scale in pixels per unit. The last
  // argument is the distance from one line to the next, so a font size of 10 with a gap of 2 would
  // give 12.
  std::ostringstream command;
  command << "/usr/bin/python3 "
          << ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/tools/scriptlines.py") << " "
          << ShellQuote(folder / "shown.pgm") << " " << ShellQuote(folder / "scripts.txt") << " "
          << ShellQuote(source.GetFont()->GetPath()) << " " << scale << " " << source.GetLeft() << " "
          << source.GetTop() << " " << source.GetFontSize() << " "
          << source.GetFontSize() + source.GetLineGap();
  int status = -1;
  const std::string report = Velmora::Testing::RunCommand(command.str(), &status);
  ASSERT_EQ(status, 0) << report;
  std::istringstream lines(report);
  int compared = 0;
  // Each result is a label, a score and a font, separated by white space, and reading stops when
  // no further label follows.
  for (std::string label, font; lines >> label;) {
    double score = 0;
    lines >> score >> font;
    ++compared;
    EXPECT_GE(score, 0.85) << label << " best matched by " << font;
  }
  // Without this count an empty or shortened report would pass, since the loop checks only what it
  // finds.
  EXPECT_EQ(compared, 9) << report;
  view.reset();
}

TEST_F(MainViewTest, MappingRoundTripsAndPathsMapElementByElement) {
  const MainViewFixtures& fixtures = MainViewMakeFixtures(folder_->Path());
  if (!fixtures.made) GTEST_SKIP() << "pikepdf is not installed";
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf")));
  // The fixture holds this same page with a UserUnit of 2, so its item must measure exactly twice
  // as much in both directions.
  const QSizeF single = Item(1)->boundingRect().size();
  // Kept beside the fixture's own document and view, so that items of both scales exist at once
  // and go through the same checks.
  std::unique_ptr<PdfDocument> twiceDocument;
  std::unique_ptr<MainDocView> twiceView;
  ASSERT_TRUE(OpenInShownView(KaxOpenQPath(fixtures.userUnit2), twiceDocument, twiceView, QSize(400, 300)));
  MainDocViewPageItem* twice = twiceView->GetPageItem(1);
  EXPECT_NEAR(twice->boundingRect().width(), 2 * single.width(), 1e-6);
  EXPECT_NEAR(twice->boundingRect().height(), 2 * single.height(), 1e-6);
  // These include negative origins, a zero width, a zero height and both at once. An empty
  // rectangle must keep its position and its zero size instead of collapsing to a null one.
  const QRectF rects[] = {
      {-10, -20, 0, 0}, {-5.5, 3, 12, 0}, {0, 0, 0, 7}, {100.25, 200, 50.5, 30}, {-1, -1, 2, 2}};
  for (MainDocViewPageItem* item : {Item(1), twice}) {
    for (const QRectF& r : rects) {
      SCOPED_TRACE(testing::Message() << "scale " << item->GetScaleX() << " rect " << r.x() << "," << r.y());
      const QRectF there = item->MapRectFromPage(r);
      EXPECT_NEAR(there.width(), item->MapLengthXFromPage(r.width()), 1e-9);
      EXPECT_NEAR(item->MapLengthYToPage(there.height()), r.height(), 1e-9);
      const QRectF back = item->MapRectToPage(there);
      EXPECT_NEAR(back.x(), r.x(), 1e-9);
      EXPECT_NEAR(back.y(), r.y(), 1e-9);
      EXPECT_NEAR(back.width(), r.width(), 1e-9);
      EXPECT_NEAR(back.height(), r.height(), 1e-9);
    }
  }
  EXPECT_NEAR(twice->MapLengthXFromPage(10), 2 * Item(1)->MapLengthXFromPage(10), 1e-9);
  // Move, line, cubic, a quadratic (a curve with one data element), a line, and a last curve
  // without its data, which is left out.
  using E = QPainterPath::ElementType;
  const QPainterPath raw = MainViewRawPath({{0, 0, E::MoveToElement},
                                            {10, 0, E::LineToElement},
                                            {1, 1, E::CurveToElement},
                                            {2, 2, E::CurveToDataElement},
                                            {3, 3, E::CurveToDataElement},
                                            {4, 4, E::CurveToElement},
                                            {5, 5, E::CurveToDataElement},
                                            {6, 6, E::LineToElement},
                                            {7, 7, E::CurveToElement}});
  // Makes sure that reading the stream kept the incomplete last curve. Otherwise the comparison
  // below would not test how it is left out.
  ASSERT_EQ(raw.elementCount(), 9);
  MainDocViewPageItem* item = twice;
  const auto m = [item](double x, double y) { return item->MapPointToPage(QPointF(x, y)); };
  QPainterPath expected;
  expected.moveTo(m(0, 0));
  expected.lineTo(m(10, 0));
  expected.cubicTo(m(1, 1), m(2, 2), m(3, 3));
  // QPainterPath stores a quadratic as a cubic. From (3, 3) with control point (4, 4) and end (5,
  // 5), the inner points are (3 + 2 * 4) / 3 = 3.67 and (5 + 2 * 4) / 3 = 4.33 on both axes before
  // mapping. The expected path therefore has 1 + 1 + 3 + 3 + 1 = 9 elements, the same number as
  // the raw one but not the same elements.
  expected.quadTo(m(4, 4), m(5, 5));
  expected.lineTo(m(6, 6));
  EXPECT_EQ(item->MapPathToPage(raw), expected);
  const QPainterPath::Element element = item->MapPathElementFromPage({3, 4, E::CurveToDataElement});
  EXPECT_EQ(element.type, E::CurveToDataElement);
  EXPECT_EQ(QPointF(element.x, element.y), item->MapPointFromPage(QPointF(3, 4)));
  EXPECT_EQ(item->MapPathFromPage(item->MapPathToPage(expected)).elementCount(), expected.elementCount());
  twiceView.reset();
}

TEST_F(MainViewTest, OutlinesShowTokensAreasAndTheWholePage) {
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf")));
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  MainDocViewPageItem* item = Item(1);
  auto* page = qobject_cast<BasicConversionPage*>(item->GetPage());
  ASSERT_NE(page, nullptr);
  // The tokens are not there as soon as the mode changes, so the test waits up to a minute for the
  // first of them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->GetConversionTokenRects().isEmpty(); }, 60000));
  ASSERT_FALSE(page->IsOCRPage());
  const QList<QRectF> tokens = page->GetConversionTokenRects();
  // A word that no other token meets at its centre.
  QRectF word;
  for (const QRectF& t : tokens) {
    int meeting = 0;
    // A token contains its own centre, so a count of 1 means that no other token covers that
    // point. The minimum width leaves room for the small band placed around the centre.
    for (const QRectF& u : tokens) meeting += u.contains(t.center()) ? 1 : 0;
    if (meeting == 1 && t.width() > 5) {
      word = t;
      break;
    }
  }
  ASSERT_FALSE(word.isEmpty());
  // A square of 2 by 2 page units around the centre, so a centre of (100, 50) gives (99, 49) to
  // (101, 51). It is smaller than the word, which lets the next checks tell the band from the
  // outline: the band stays as given, while the outline grows to the whole token.
  const QRectF band = item->MapRectFromPage(QRectF(word.center() - QPointF(1, 1), QSizeF(2, 2)));
  item->SetInteractiveConversionSelection(band);
  EXPECT_EQ(item->GetRubberBand()->rect(), band);
  EXPECT_EQ(item->GetConversionSelectionOutline()->path().boundingRect(), item->MapRectFromPage(word));
  // A committed area, then a band over no token: the area alone.
  item->ClearInteractiveConversionSelection();
  ASSERT_TRUE(page->AddConversionArea(word.adjusted(-1, -1, 1, 1)));
  const QRectF committed = item->GetConversionSelectionOutline()->path().boundingRect();
  EXPECT_FALSE(committed.isEmpty());
  QRectF empty(1, 1, 2, 2);
  // The corner square serves as a band over nothing only if this page has no token there, so that
  // is verified first.
  for (const QRectF& t : tokens) ASSERT_FALSE(t.intersects(empty));
  item->SetInteractiveConversionSelection(item->MapRectFromPage(empty));
  EXPECT_EQ(item->GetConversionSelectionOutline()->path().boundingRect(), committed);
  // Unlike the interactive clearing used above, this also drops the committed area, which leaves
  // the outline empty.
  item->ClearSelection();
  EXPECT_TRUE(item->GetConversionSelectionOutline()->path().isEmpty());

  // A scanned page goes through OCR: the band itself, and the whole page as the item.
  const std::filesystem::path png = folder_->Path() / "scan.png";
  const std::filesystem::path pdf = folder_->Path() / "scan.pdf";
  // A plain white picture turned into a PDF gives a page that consists of an image and has no text
  // of its own.
  QImage scan(600, 400, QImage::Format_RGB888);
  scan.fill(Qt::white);
  ASSERT_TRUE(scan.save(KaxOpenQPath(png)));
  if (!Velmora::Testing::ExitsWith("img2pdf " + Velmora::Testing::ShellQuote(png) + " -o " +
                                   Velmora::Testing::ShellQuote(pdf)))
    GTEST_SKIP() << "img2pdf is not installed";
  PerformOcrChoice perform;
  ASSERT_TRUE(Open(pdf));
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view_.get()));
  // The document and view were replaced by the second Open, so the earlier item and page pointers
  // must not be used any more.
  item = Item(1);
  page = qobject_cast<BasicConversionPage*>(item->GetPage());
  ASSERT_TRUE(page->IsOCRPage());
  const QRectF area(30, 40, 120, 60);
  // Here there are no tokens to snap to, so the outline is the band itself, in item pixels.
  item->SetInteractiveConversionSelection(area);
  EXPECT_EQ(item->GetConversionSelectionOutline()->path().boundingRect(), area);
  item->ClearInteractiveConversionSelection();
  ASSERT_TRUE(page->SelectWholePage());
  EXPECT_EQ(item->GetConversionSelectionOutline()->path().boundingRect(), item->boundingRect());
}

TEST_F(MainViewTest, ANewViewTakesTheStoredZoomButAlwaysTheContinuousMode) {
  OptionsFrontend& options = OptionsFrontend::Instance();
  struct Restore {
    OptionsFrontend& options;
    int mode;
    QVariant zoom;
    // Runs on every way out, including a failed ASSERT that returns early, so the options shared
    // by the whole process get their earlier values back.
    ~Restore() {
      options.SetMainDocViewViewMode(mode);
      options.SetMainDocViewZoom(zoom);
    }
  } restore{options, options.GetMainDocViewViewMode(), options.GetMainDocViewZoom()};
  const struct {
    QVariant zoom;
    int fitting;
  } cases[] = {{QVariant(), 3}, {QVariant(15), 1}, {QVariant(16), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom.toString().toStdString());
    // The stored mode differs from the 2 expected below. A view that took it over would therefore
    // be noticed.
    options.SetMainDocViewViewMode(3);
    options.SetMainDocViewZoom(c.zoom);
    ASSERT_TRUE(Open(KaxOpenFixture("rotated.pdf")));
    EXPECT_EQ(view_->GetViewMode(), 2);
    EXPECT_FALSE(view_->IsPageByPageMode());
    EXPECT_EQ(view_->GetFittingMode(), c.fitting);
    if (c.fitting == 3) {
      EXPECT_DOUBLE_EQ(view_->GetZoom(), 1.0);
    }
  }
  // The view's rotation turns the pages while converting only; a busy document keeps them.
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  view_->RotateCW();
  // The pages of this file show 90 degrees outside conversion, and the clockwise turn of the view
  // adds 90 more, giving 180. Leaving conversion drops only the view's share, and returning brings
  // it back, as the busy check below relies on.
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n) ASSERT_EQ(Item(n)->GetRotation(), 180);
  SetMode(DocumentModePdfEditing, DocumentSubModeFormFields);
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n) EXPECT_EQ(Item(n)->GetRotation(), 90);
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  SetMode(DocumentModeBusy, DocumentSubModeBusy);
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n) EXPECT_EQ(Item(n)->GetRotation(), 180);
}

TEST_F(MainViewTest, ADragBelowThePagesScrollsInTheContinuousModesOnly) {
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf"), QSize(500, 400)));
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  // Orientation 2 is Qt::Vertical, the direction in which this drag scrolls.
  QScrollBar* bar = view_->GetScrollBar(2);
  for (int mode : {2, 1}) {
    SCOPED_TRACE(testing::Message() << "view mode " << mode);
    view_->SetViewMode(mode);
    view_->GoToPage(1, true);
    const int start = bar->sliderPosition();
    const int step = bar->singleStep();
    ASSERT_GT(step, 0);
    const QPoint below(100, Viewport()->height() + 40);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, OnPage(1, QPointF(60, 60)));
    QTest::mouseMove(Viewport(), below);
    if (mode == 2) {
      EXPECT_TRUE(view_->IsAutoScrollActive());
      // The move itself scrolls exactly one step. The further steps awaited next come without
      // another mouse event, so they show that the scrolling repeats by itself.
      EXPECT_EQ(bar->sliderPosition(), start + step);
      EXPECT_TRUE(QTest::qWaitFor([&] { return bar->sliderPosition() >= start + 3 * step; }, 5000));
    } else {
      // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
      // wrongly started scroll time to show.
      QTest::qWait(300);
      EXPECT_FALSE(view_->IsAutoScrollActive());
      EXPECT_EQ(bar->sliderPosition(), start);
    }
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, below);
    EXPECT_FALSE(view_->IsAutoScrollActive());
    EXPECT_EQ(view_->GetAutoScrollDirection(), 2);
    const int released = bar->sliderPosition();
    // Catches a scroll step that would still arrive after the button was released.
    QTest::qWait(250);
    EXPECT_EQ(bar->sliderPosition(), released);
  }
}

TEST_F(MainViewTest, OnlyTheFirstRendererErrorIsShown) {
  // The page renderer draws what it can of a damaged page (a missing XObject is skipped), so
  // the render thread's failures are delivered here as it delivers them: two in a row.
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf")));
  AnswerModal first(IsA<KaxErrorMessageDialog>,
                    [](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  // Sent from the event loop, so that first.Wait() is already running when the dialog opens. The
  // dialog helper has to exist before the error is sent.
  QTimer::singleShot(0, view_.get(), [this] {
    emit view_->RendererException(
        Mosk::Error(Mosk::ERR_WRONG_PARAM, "Velmora::Mosk::Testing::Render", __LINE__));
  });
  EXPECT_TRUE(first.Wait());
  AnswerModal second(IsA<KaxErrorMessageDialog>,
                     [](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  QTimer::singleShot(0, view_.get(), [this] {
    emit view_->RendererException(
        Error(1, "Velmora::Kax::Testing::Render", __LINE__, 0, std::string("second")));
  });
  // A fixed wait, since the expected result is that no dialog appears. The second error has a
  // different type and text, which shows that the view does not merely drop repeats of the same
  // error.
  QTest::qWait(300);
  EXPECT_FALSE(second.Answered());
}

TEST_F(MainViewTest, PageOneDrawnShowsTheSecondHintOnceWhileHintsAreOn) {
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf")));
  QSignalSpy hint(view_.get(), &MainDocView::ShowBubbleHintStep2Signal);
  // The steps change one condition at a time: page 1 with hints off, page 2 with hints on, then
  // page 1 twice with hints on. Drawing page 1 while hints are off must not use up the single
  // signal.
  QImage image(Item(1)->GetPixelSize(), QImage::Format_RGB888);
  image.fill(Qt::white);
  Item(1)->SetImage(image);
  EXPECT_EQ(hint.count(), 0);
  view_->SetBubbleHintsEnabled(true);
  Item(2)->SetImage(image);
  EXPECT_EQ(hint.count(), 0);
  Item(1)->SetImage(image);
  Item(1)->SetImage(image);
  EXPECT_EQ(hint.count(), 1);
}

TEST_F(MainViewTest, TheOverlayCentresOneDialogAtATimeOverTheView) {
  ASSERT_TRUE(Open(KaxOpenFixture("pages.pdf"), QSize(600, 400)));
  MainDocViewOverlay* overlay = view_->GetOverlay();
  EXPECT_FALSE(overlay->isVisible());
  // Positions are relative to the overlay, which is the dialog's parent, and use integer division.
  // A 200 by 100 dialog over a 600 by 400 overlay belongs at (200, 150).
  const auto centred = [&](QWidget* dialog) {
    return dialog->pos() ==
           QPoint((overlay->width() - dialog->width()) / 2, (overlay->height() - dialog->height()) / 2);
  };
  // QPointer turns null when the dialog is destroyed, which lets the test observe a deletion it
  // does not perform itself.
  QPointer<QDialog> first = new QDialog();
  first->setFixedSize(200, 100);
  overlay->ShowDialog(first);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->geometry(), view_->rect());
  EXPECT_EQ(first->parentWidget(), overlay);
  EXPECT_TRUE(centred(first));
  QPointer<QDialog> second = new QDialog();
  second->setFixedSize(150, 80);
  overlay->ShowDialog(second);
  EXPECT_EQ(overlay->GetShownDialog(), second.data());
  // The replaced dialog is only scheduled for deletion, so it is still alive here and disappears
  // once the deferred deletions are delivered.
  EXPECT_FALSE(first.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  view_->resize(800, 520);
  ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->size() == view_->size(); }, 5000));
  // The dialog has to be centred again after the resize: 150 by 80 over 800 by 520 gives (325,
  // 220).
  EXPECT_TRUE(centred(second));
  // Finishing the dialog clears and hides the overlay at once, while the dialog object itself
  // again lives until the deferred deletions run.
  second->done(0);
  EXPECT_EQ(overlay->GetShownDialog(), nullptr);
  EXPECT_FALSE(overlay->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

}  // namespace

}  // namespace Velmora::Kax::Testing
