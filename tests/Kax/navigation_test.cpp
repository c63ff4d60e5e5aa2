// Moving through a document in the program's window: page jumps that arrive on their page
// although the window is resized, zoomed and fitted before the page is drawn; bookmarks that
// lead to named destinations (the corpus's LaTeX outlines against pdfinfo) or report a
// destination the file lacks; links followed by a click outside the editing modes; the icons of
// bookmark items built when their branch is expanded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Annotations/Link/linkannotationviewitem.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/PreviewPanel/bookmarkswidget.h"
#include "Kax/PreviewPanel/bookmarktreewidget.h"
#include "Kax/PreviewPanel/previewpaneltabbar.h"
#include "Kax/PreviewPanel/previewpanelwidget.h"
#include "Kax/PreviewPanel/thumbnailswidget.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/uidriver.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {
namespace navigation_test {

namespace fs = std::filesystem;
using namespace Velmora::Testing;

constexpr int kPages = 12;

Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }

// The object number of page n (from 1) in the navigation fixture.
int PageObject(int n) { return 7 + kPages + n; }

// Twelve letter pages, each with a box whose colour and place tell the page; an outline of
// four items: page 9 by an explicit Dest, the name "sec7" (page 7), a name the file lacks and a
// go-to action to another missing name; on page 1 four links, top down: a Dest to page 5, the
// name "sec7", a go-to action to page 9 and an ftp address.
void WriteNavigationPdf(const fs::path& path) {
  const auto ref = [](int object) { return std::to_string(object) + " 0 R"; };
  std::vector<std::string> bodies;
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /Names << /Dests << /Names [(sec7) [" +
                   ref(PageObject(7)) + " /XYZ 0 792 null]] >> >> >>");
  std::string kids;
  for (int n = 1; n <= kPages; ++n) kids += ref(PageObject(n)) + " ";
  bodies.push_back("<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>");
  bodies.push_back("<< /Type /Outlines /First 4 0 R /Last 7 0 R /Count 4 >>");
  bodies.push_back("<< /Title (Page nine) /Parent 3 0 R /Next 5 0 R /Dest [" + ref(PageObject(9)) +
                   " /XYZ 0 792 null] >>");
  bodies.push_back("<< /Title (Section seven) /Parent 3 0 R /Prev 4 0 R /Next 6 0 R /Dest (sec7) >>");
  bodies.push_back("<< /Title (Nowhere) /Parent 3 0 R /Prev 5 0 R /Next 7 0 R /Dest (nosuch) >>");
  bodies.push_back("<< /Title (Nowhere either) /Parent 3 0 R /Prev 6 0 R /A << /S /GoTo /D (missing) >> >>");
  // Contents 7 + n.
  for (int n = 1; n <= kPages; ++n) {
    const double r = (n % 3) / 2.0, g = ((n / 3) % 3) / 2.0, b = ((n / 9) % 2);
    const std::string content = "q " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
                                " rg " + std::to_string(40 * n) + " " + std::to_string(60 + 50 * n) +
                                " 150 90 re f 0 0 0 RG 2 w 20 20 572 752 re S Q";
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const int firstLink = PageObject(kPages) + 1;
  for (int n = 1; n <= kPages; ++n) {
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + ref(7 + n);
    if (n == 1)
      page += " /Annots [" + ref(firstLink) + " " + ref(firstLink + 1) + " " + ref(firstLink + 2) + " " +
              ref(firstLink + 3) + " " + ref(firstLink + 4) + "]";
    bodies.push_back(page + " >>");
  }
  const std::string link = "<< /Type /Annot /Subtype /Link /Border [0 0 1] /Rect [72 ";
  bodies.push_back(link + "700 272 740] /Dest [" + ref(PageObject(5)) + " /Fit] >>");
  bodies.push_back(link + "600 272 640] /Dest (sec7) >>");
  bodies.push_back(link + "500 272 540] /A << /S /GoTo /D [" + ref(PageObject(9)) + " /Fit] >> >>");
  bodies.push_back(link + "400 272 440] /A << /S /URI /URI (ftp://example.org/notes.txt) >> >>");
  bodies.push_back("<< /Type /Annot /Subtype /Screen /Rect [340 700 540 740] /P " + ref(PageObject(1)) +
                   " /A << /S /URI /URI (ftp://example.org/screen.txt) >> >>");
  KaxOpenWritePdf(path, bodies);
}

// One page and an outline `depth` levels deep: each level's item is closed and holds the next
// level's item and a leaf; the last holds its leaf only.
void WriteDeepOutlinePdf(const fs::path& path, int depth) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                     "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                     "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>"};
  const auto level = [](int k) { return std::to_string(5 + 2 * k) + " 0 R"; };
  const auto leaf = [](int k) { return std::to_string(6 + 2 * k) + " 0 R"; };
  for (int k = 0; k < depth; ++k) {
    const bool last = k + 1 == depth;
    std::string item = "<< /Title (Level " + std::to_string(k + 1) + ") /Parent " +
                       (k == 0 ? std::string("4 0 R") : level(k - 1)) + " /Dest [3 0 R /Fit] /First " +
                       (last ? leaf(k) : level(k + 1)) + " /Last " + leaf(k) + " /Count " +
                       (last ? "-1" : "-2");
    if (k > 0) item += " /Next " + leaf(k - 1);
    bodies.push_back(item + " >>");
    std::string kid = "<< /Title (Leaf " + std::to_string(k + 1) + ") /Parent " + level(k) + " /Dest [3 0 R /Fit]";
    if (!last) kid += " /Prev " + level(k + 1);
    bodies.push_back(kid + " >>");
  }
  KaxOpenWritePdf(path, bodies);
}

// The page as pdfrender draws it at the item's scale, or a null image without pdfrender.
QImage RenderAtItemScale(const fs::path& file, BasicPageItem* item, const fs::path& folder) {
  const std::string tool = Paths::PdfRender();
  if (tool.empty() || !fs::exists(tool)) return QImage();
  const int page = static_cast<int>(item->GetPageNo());
  const std::string root = (folder / ("scaled" + std::to_string(page))).string();
  char dpi[32];
  std::snprintf(dpi, sizeof dpi, "%.6f", 96.0 * item->scale());
  RunCommand(ShellQuote(tool) + " -cropbox -r " + dpi + " -f " + std::to_string(page) + " -l " +
             std::to_string(page) + " " + ShellQuote(file) + " " + ShellQuote(root));
  return QImage(QString::fromStdString(root + "-" + std::to_string(page) + ".png"))
      .convertToFormat(QImage::Format_RGB888);
}

void ClickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item) {
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    // The first-step hints off, as the Help menu turns them off: the second step's bubble
    // would otherwise stand over the page the screen comparisons read for its 20 seconds.
    if (Act(63)->isChecked()) Act(63)->trigger();
    ASSERT_FALSE(ui_->Window()->GetBubbleHintController()->GetBubblesEnabled());
  }
  void TearDown() override { ui_.reset(); }

  // Waits until the jump is carried out and the pages in sight hold their images.
  bool Arrived(quint32 page) { return ViewKitWaitForArrival(ui_->View(), page); }
  // Back to page 1, drawn.
  void Home() {
    ui_->View()->GoToPage(1, true);
    ASSERT_TRUE(Arrived(1));
  }
  // The top of the page's item lies within the pages' viewport.
  bool TopInView(quint32 page) const {
    MainDocView* view = ui_->View();
    const QPoint top = view->GetGraphicsView()->mapFromScene(view->GetPageItem(page)->sceneBoundingRect().topLeft());
    return top.y() >= -1 && top.y() < view->GetGraphicsView()->viewport()->height();
  }

  std::unique_ptr<UiDriver> ui_;
};

// Each way of jumping, then at once a smaller window, Zoom In and Fit Width: the view ends on
// the page, its top in sight, the footer shows its number and the screen shows it as pdfrender
// draws it. The same with the render thread held until all of it is done, so that the page
// cannot be drawn before the re-layouts.
TEST_F(NavigationTest, JumpsArriveThroughResizeZoomAndFit) {
  const fs::path file = ui_->Scratch("navigation.pdf");
  WriteNavigationPdf(file);
  ASSERT_TRUE(ui_->Open(file));
  MainDocView* view = ui_->View();
  auto* pageBox = ui_->Window()->findChild<PageNoLineEdit*>();
  ASSERT_NE(pageBox, nullptr);
  ASSERT_NE(ui_->ShowPanel(0), nullptr);

  struct Jump {
    const char* name;
    quint32 page;
    std::function<void()> make;
  };
  const std::vector<Jump> jumps = {
      {"Go To Page", 8,
       [] {
         AnswerModal answer(IsA<GoToPageDialog>, [](QWidget* dialog) {
           TypeInto(dialog, QStringLiteral("GoToPageDialog_m_pageNoLineEdit"), QStringLiteral("8"));
           ClickButton(dialog, QStringLiteral("GoToPageDialog_m_okButton"));
         });
         Act(28)->trigger();
         EXPECT_TRUE(answer.Answered());
       }},
      {"footer page box", 11,
       [&] {
         pageBox->setFocus();
         pageBox->selectAll();
         QTest::keyClicks(pageBox, QStringLiteral("11"));
         QTest::keyClick(pageBox, Qt::Key_Return);
       }},
      {"thumbnail", 6,
       [&] {
         ThumbnailViewArea* thumbs = ui_->ShowPanel(0)->GetThumbnailsPage()->GetView();
         thumbs->GoToPage(6, true);
         QGraphicsView* graphics = thumbs->GetGraphicsView();
         const QPoint at = graphics->mapFromScene(thumbs->GetPageItem(6)->sceneBoundingRect().center());
         QTest::mouseClick(graphics->viewport(), Qt::LeftButton, {}, at);
       }},
      {"bookmark", 9,
       [&] {
         QTreeWidget* tree = ui_->ShowPanel(1)->GetBookmarksPage()->GetTree();
         ClickTreeItem(tree, tree->topLevelItem(0));
       }},
  };
  const QSize size = ui_->Window()->size();
  for (const bool held : {false, true}) {
    for (const Jump& jump : jumps) {
      SCOPED_TRACE(std::string(jump.name) + (held ? ", render thread held" : ""));
      ui_->Window()->resize(size);
      Act(37)->trigger();  // Fit Page: page 1 whole in sight
      Home();
      {
        std::unique_ptr<LockableGuard> hold;
        if (held) hold = std::make_unique<LockableGuard>(ui_->Document());
        jump.make();
        ui_->Window()->resize(size - QSize(120, 90));
        QCoreApplication::processEvents();
        Act(33)->trigger();  // Zoom In
        Act(38)->trigger();  // Fit Width
        if (held) {
          EXPECT_FALSE(view->GetPageItem(jump.page)->HasImage());
        }
      }
      ASSERT_TRUE(Arrived(jump.page)) << "on page " << view->GetCurrentPageNo();
      EXPECT_TRUE(TopInView(jump.page));
      EXPECT_EQ(pageBox->text(), QString::number(jump.page));
      const QImage expected = RenderAtItemScale(file, view->GetPageItem(jump.page), ui_->Scratch(""));
      if (expected.isNull()) continue;
      EXPECT_GE(ViewKitWaitForPage(view, jump.page, expected, 30.0), 30.0);
    }
  }
}

// The corpus's LaTeX files name the destinations of their outline items: a click on each
// top-level bookmark shows the page pdfinfo gives for the name.
TEST_F(NavigationTest, LatexBookmarksGoToThePagesOfTheirNames) {
  if (!HaveTool("pdfinfo") || !PythonImports("import pikepdf"))
    GTEST_SKIP() << "pdfinfo and pikepdf are needed";
  int files = 0;
  for (const char* name : {"pdflatex-outline.pdf", "mistitled_outlines_example.pdf", "GeoTopo-komprimiert.pdf"}) {
    const fs::path file = fs::path(Paths::Corpus()) / "samples" / name;
    if (!fs::exists(file)) continue;
    ++files;
    SCOPED_TRACE(name);
    // The name each top-level item's Dest, or its go-to action's D, gives.
    const std::string names = RunCommand(
        "/usr/bin/python3 -c 'import pikepdf,sys\n"
        "o = pikepdf.open(sys.argv[1]).Root.Outlines.First\n"
        "while o is not None:\n"
        "    d = o.get(\"/Dest\")\n"
        "    if d is None and \"/A\" in o: d = o.A.get(\"/D\")\n"
        "    print(str(d) if isinstance(d, pikepdf.String) else \"-\")\n"
        "    o = o.get(\"/Next\")' " +
        ShellQuote(file));
    std::map<std::string, quint32> pages;
    const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+\\[.*\\]\\s+\"(.*)\"\\s*$"));
    for (const QString& row : QString::fromStdString(RunCommand("pdfinfo -dests " + ShellQuote(file))).split('\n')) {
      const QRegularExpressionMatch m = line.match(row);
      if (m.hasMatch()) pages[m.captured(2).toStdString()] = m.captured(1).toUInt();
    }
    ASSERT_TRUE(ui_->Open(file));
    QTreeWidget* tree = ui_->ShowPanel(1)->GetBookmarksPage()->GetTree();
    const QStringList rows = QString::fromStdString(names).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), tree->topLevelItemCount());
    int checked = 0;
    for (int i = 0; i < rows.size(); ++i) {
      const auto found = pages.find(rows[i].toStdString());
      if (found == pages.end()) continue;
      const quint32 page = found->second;
      // From a page other than the target, so that every click has to move the view.
      ui_->View()->GoToPage(page == 1 ? ui_->View()->GetPageCount() : 1, true);
      ClickTreeItem(tree, tree->topLevelItem(i));
      EXPECT_TRUE(Arrived(page)) << rows[i].toStdString() << ": page " << ui_->View()->GetCurrentPageNo()
                                 << " instead of " << page;
      ++checked;
    }
    EXPECT_GT(checked, 0);
    ui_->Window()->GetMainTabWidget()->CloseTab(0);
  }
  if (files == 0) GTEST_SKIP() << "the corpus's LaTeX samples are missing";
}

// A bookmark naming a destination the file lacks, as its Dest or as its go-to action's D: the
// error dialog names it, and the view stays.
TEST_F(NavigationTest, ABookmarkToAMissingNameShowsTheError) {
  const fs::path file = ui_->Scratch("navigation.pdf");
  WriteNavigationPdf(file);
  ASSERT_TRUE(ui_->Open(file));
  QTreeWidget* tree = ui_->ShowPanel(1)->GetBookmarksPage()->GetTree();
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  ClickTreeItem(tree, tree->topLevelItem(1));
  EXPECT_TRUE(Arrived(7));
  Home();
  for (const auto& [index, name] : {std::pair{2, "nosuch"}, std::pair{3, "missing"}}) {
    SCOPED_TRACE(name);
    QString shown;
    QString record;
    AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
      shown = MessageText(dialog);
      record = static_cast<KaxErrorMessageDialog*>(dialog)->GetErrorText();
      ClickButton(dialog, QStringLiteral("m_okButton"));
    });
    ClickTreeItem(tree, tree->topLevelItem(index));
    ASSERT_TRUE(answer.Wait());
    EXPECT_TRUE(record.contains(QLatin1String("ERR_OBJECT_NOT_FOUND"))) << record.toStdString();
    EXPECT_TRUE(record.contains(QLatin1String(name))) << record.toStdString();
    EXPECT_EQ(ui_->View()->GetCurrentPageNo(), 1u);
  }
}

// The four links of page 1 in the viewing (conversion) mode: a click follows each (the ftp
// address only once the user agrees; here the user does not), and runs the screen annotation's
// action, a drag from a link selects an
// area, the pointer is a hand over a link only; in Edit Annotations a click selects the link.
TEST_F(NavigationTest, LinksAreFollowedByAClickOutsideTheEditingModes) {
  const fs::path file = ui_->Scratch("navigation.pdf");
  WriteNavigationPdf(file);
  ASSERT_TRUE(ui_->Open(file));
  MainDocView* view = ui_->View();
  ModeManager* modes = ui_->Controller()->GetModeManager();
  ASSERT_EQ(std::make_pair(int(modes->GetMode()), int(modes->GetSubMode())), std::make_pair(2, 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return AnnotationKitShownItem(view, 3) != nullptr; }, 10000));
  Act(37)->trigger();  // Fit Page: page 1 whole in sight
  Home();

  // Link centres, in page units from the top left.
  const auto at = [](int link) { return QPointF(172, 72 + 100 * link); };
  for (const auto& [link, page] : {std::pair{0, 5u}, std::pair{1, 7u}, std::pair{2, 9u}}) {
    SCOPED_TRACE(link);
    ui_->Click(1, at(link));
    EXPECT_TRUE(Arrived(page)) << "on page " << view->GetCurrentPageNo();
    Home();
  }
  for (const auto& [point, address] : {std::pair{at(3), "ftp://example.org/notes.txt"},
                                        std::pair{QPointF(440, 72), "ftp://example.org/screen.txt"}}) {
    SCOPED_TRACE(address);
    QString question;
    AnswerModal answer(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
      question = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("m_noButton"));
    });
    ui_->Click(1, point);
    ASSERT_TRUE(answer.Wait());
    EXPECT_TRUE(question.contains(QLatin1String(address))) << question.toStdString();
    EXPECT_EQ(view->GetCurrentPageNo(), 1u);
  }

  // The pointer over a link and beside it.
  const auto hover = [&](QPointF point) {
    const QPoint to = ui_->ToViewport(1, point);
    QMouseEvent move(QEvent::MouseMove, to, ui_->Viewport()->mapToGlobal(to), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(ui_->Viewport(), &move);
    return ui_->Viewport()->cursor().shape();
  };
  EXPECT_EQ(hover(at(0)), Qt::PointingHandCursor);
  EXPECT_NE(hover(QPointF(306, 72)), Qt::PointingHandCursor);
  EXPECT_EQ(hover(QPointF(440, 72)), Qt::PointingHandCursor);
  EXPECT_EQ(hover(at(3)), Qt::PointingHandCursor);
  EXPECT_NE(hover(QPointF(172, 700)), Qt::PointingHandCursor);

  // The pointer resting on the link it follows: the page it led to has no link there, and the
  // hand goes without the pointer moving.
  const QPoint linkPoint = ui_->ToViewport(1, at(0));
  QCursor::setPos(ui_->Viewport()->mapToGlobal(linkPoint));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui_->Viewport()->mapFromGlobal(QCursor::pos()) == linkPoint; }, 5000));
  ASSERT_EQ(hover(at(0)), Qt::PointingHandCursor);
  ui_->Click(1, at(0));
  EXPECT_TRUE(Arrived(5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ui_->Viewport()->cursor().shape() != Qt::PointingHandCursor; }, 5000));
  Home();

  // A drag from the first link selects an area and goes nowhere.
  ui_->Drag(1, at(0), QPointF(450, 330));
  QCoreApplication::processEvents();
  EXPECT_TRUE(ui_->Document()->HasConversionSelection());
  EXPECT_FALSE(view->IsJumpPending());
  EXPECT_EQ(view->GetCurrentPageNo(), 1u);

  // Edit Annotations: the click selects the link.
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(std::make_pair(int(modes->GetMode()), int(modes->GetSubMode())), std::make_pair(4, 64));
  ui_->Click(1, at(0));
  QCoreApplication::processEvents();
  const QVector<AnnotationViewItem*> selection = view->GetAnnotationController()->GetSelection();
  ASSERT_EQ(selection.size(), 1);
  EXPECT_NE(qobject_cast<LinkAnnotationViewItem*>(selection[0]), nullptr);
  EXPECT_EQ(selection[0]->GetAnnotation()->GetAnnotationIndex(), 0);
  EXPECT_FALSE(view->IsJumpPending());
  EXPECT_EQ(view->GetCurrentPageNo(), 1u);
}

// Expanding a deep outline level by level: every item built, those made on expansion too,
// shows the bookmark icon.
TEST(NavigationBookmarks, EveryExpandedItemHasItsIcon) {
  ScratchFolder scratch;
  const fs::path file = scratch.Path() / "deep.pdf";
  WriteDeepOutlinePdf(file, 8);
  KaxOpenStartLibraries();
  PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
  BookmarksWidget page(nullptr);
  page.SetDocument(&document);
  page.resize(300, 500);
  page.show();
  QTreeWidget* tree = page.GetTree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  const QImage icon = QIcon(BookmarksWidget::NormalIconPath()).pixmap(16).toImage();
  QTreeWidgetItem* level = tree->topLevelItem(0);
  int seen = 0;
  while (level) {
    tree->expandItem(level);
    QTreeWidgetItem* next = nullptr;
    std::vector<QTreeWidgetItem*> stack{tree->topLevelItem(0)};
    seen = 0;
    while (!stack.empty()) {
      QTreeWidgetItem* item = stack.back();
      stack.pop_back();
      ++seen;
      EXPECT_EQ(item->icon(0).pixmap(16).toImage(), icon) << item->text(0).toStdString();
      for (int i = 0; i < item->childCount(); ++i) stack.push_back(item->child(i));
    }
    for (int i = 0; i < level->childCount(); ++i)
      if (level->child(i)->childCount() > 0 || level->child(i)->text(0).startsWith(QLatin1String("Level")))
        next = level->child(i);
    level = next;
  }
  EXPECT_EQ(seen, 16);
  page.SetDocument(nullptr);
}

}  // namespace navigation_test
}  // namespace Velmora::Kax::Testing
