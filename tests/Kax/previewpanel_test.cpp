// The preview panel: the bookmark tree against qpdf's view of the outline, outlines that lead
// back to themselves or nest very deep, clicks, options and new bookmarks; the attachment list,
// its size texts, export and opening; the dock's folding and its following of the current view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/PreviewPanel/addnewbookmarkdialog.h"
#include "Kax/PreviewPanel/attachmentswidget.h"
#include "Kax/PreviewPanel/attachmenttablesizeitem.h"
#include "Kax/PreviewPanel/bookmarkitemmodel.h"
#include "Kax/PreviewPanel/bookmarkswidget.h"
#include "Kax/PreviewPanel/bookmarktreewidget.h"
#include "Kax/PreviewPanel/pdfbookmarkitemview.h"
#include "Kax/PreviewPanel/previewpaneltabbar.h"
#include "Kax/PreviewPanel/previewpanelwidget.h"
#include "Kax/PreviewPanel/thumbnailswidget.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/attachmentrecord.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/textdocument.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {
namespace previewpanel_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

// The static keeps the answer, so Python is started for this question once per process, however
// many tests ask.
bool HavePikepdf() {
  static const bool have = PythonImports("import pikepdf");
  return have;
}

// The libraries are started before the document is built. The caller owns the document and must
// keep it alive as long as a widget reads from it.
std::unique_ptr<PdfDocument> OpenPdf(const fs::path& file) {
  KaxOpenStartLibraries();
  return std::make_unique<PdfDocument>(KaxOpenQPath(file), QString(), nullptr);
}

Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }

// qpdf's outline as lines "depth|title|open (items with children)|page" in tree order.
// The outline as qpdf reads it: depth, title, open state and the page (from 1) of the
// destination qpdf resolves for the item (its Dest, or its go-to action's D, named ones looked
// up), 0 for none.
QStringList QpdfOutline(const fs::path& file) {
  const QJsonObject json =
      QJsonDocument::fromJson(QByteArray::fromStdString(RunCommand(
                                  "qpdf --json --json-key=outlines --json-key=pages " + ShellQuote(file))))
          .object();
  // Maps a page's object reference, as qpdf writes it, to its number counted from 1. A reference
  // that is not in the map yields 0, which stands for no page.
  QHash<QString, int> pageOfObject;
  const QJsonArray pages = json.value(QStringLiteral("pages")).toArray();
  for (int i = 0; i < pages.size(); ++i)
    pageOfObject.insert(pages[i].toObject().value(QStringLiteral("object")).toString(), i + 1);
  const auto pageOf = [&](const QJsonObject& item) {
    // A destination can be given as an object that holds the array under /D, so that is unwrapped
    // first. The first element of the array is the page reference; anything that is not an array
    // becomes an empty one and gives page 0.
    QJsonValue dest = item.value(QStringLiteral("dest"));
    if (dest.isObject()) dest = dest.toObject().value(QStringLiteral("/D"));
    const QJsonArray array = dest.toArray();
    return array.isEmpty() ? 0 : pageOfObject.value(array[0].toString(), 0);
  };
  QStringList lines;
  // The walk is held in a std::function because it calls itself for the children, which a plain
  // lambda stored in an auto variable cannot do by name.
  std::function<void(const QJsonArray&, int)> walk = [&](const QJsonArray& items, int depth) {
    for (const QJsonValue& value : items) {
      const QJsonObject item = value.toObject();
      const QJsonArray kids = item.value(QStringLiteral("kids")).toArray();
      // An item titled "Background" one level down, with children, closed and leading to page 2,
      // becomes "1|Background|0|2". Without children the third field is "-", as an open state
      // means nothing there.
      lines << QStringLiteral("%1|%2|%3|%4")
                   .arg(depth)
                   .arg(item.value(QStringLiteral("title")).toString())
                   .arg(kids.isEmpty() ? QStringLiteral("-") : item.value(QStringLiteral("open")).toBool() ? "1" : "0")
                   .arg(pageOf(item));
      walk(kids, depth + 1);
    }
  };
  walk(json.value(QStringLiteral("outlines")).toArray(), 0);
  return lines;
}

// The page a click on the bookmark leads to: its destination's, else its go-to action's.
quint32 BookmarkPage(PdfBookmarkItemView* bookmark) {
  // Page 0 means the bookmark has no destination of its own, and the action is tried next.
  if (const quint32 page = bookmark->GetDestinationPageNo()) return page;
  // The action returned is owned here and freed on return. With no action, or one of another kind,
  // the cast gives null and the result is 0; a negative page is raised to 0 too, so that it
  // matches the 0 in qpdf's lines.
  const std::unique_ptr<PDFAction> action(bookmark->GetAction());
  auto* goTo = dynamic_cast<PDFGoToAction*>(action.get());
  return goTo ? static_cast<quint32>(std::max(0, goTo->GetDestinationPageNo(nullptr))) : 0;
}

// The tree in the same form, every item's children built.
QStringList TreeOutline(QTreeWidget* tree) {
  QStringList lines;
  // A stack of its own replaces recursion, so the nesting depth of an outline does not use up the
  // call stack.
  std::vector<std::pair<QTreeWidgetItem*, int>> stack;
  // Items go onto the stack last to first, so they come off first to last. The same is done with
  // the children below, which puts a parent's whole subtree before its next sibling, the order
  // qpdf's lines have.
  for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.push_back({tree->topLevelItem(i), 0});
  while (!stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    auto* bookmark = dynamic_cast<PdfBookmarkItemView*>(item);
    // Children are built on demand, so childCount() says nothing until they are loaded.
    if (!bookmark->KidsLoaded()) bookmark->LoadKids();
    lines << QStringLiteral("%1|%2|%3|%4")
                 .arg(depth)
                 .arg(item->text(0))
                 .arg(item->childCount() == 0 ? QStringLiteral("-") : bookmark->IsOpen() ? "1" : "0")
                 .arg(BookmarkPage(bookmark));
    for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back({item->child(i), depth + 1});
  }
  return lines;
}

// Counts an item and all that lies below it, building children on the way. The order does not
// matter here, so children are pushed as they come. The loop ends because the tree stops building
// at an outline item it already has; were a cycle followed, the stack would never run empty.
int CountItems(QTreeWidgetItem* top) {
  int count = 0;
  std::vector<QTreeWidgetItem*> stack{top};
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    ++count;
    if (auto* bookmark = dynamic_cast<PdfBookmarkItemView*>(item); bookmark && !bookmark->KidsLoaded())
      bookmark->LoadKids();
    for (int i = 0; i < item->childCount(); ++i) stack.push_back(item->child(i));
  }
  return count;
}

void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
  // The item has to be scrolled into view first: its rectangle is relative to the viewport, and a
  // click outside the visible part would not reach it. The item's parents must be expanded as
  // well.
  tree->scrollToItem(item);
  QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
}

// Fixtures pikepdf writes into `folder` from pages.pdf, in one start: cycle.pdf (a grandchild's
// First leads back to the first top-level item), chain.pdf (10,000 nested open items) and
// names.pdf (attachments named "../../x", "/etc/passwd" and "run.desktop").
bool WritePikepdfFixtures(const fs::path& folder) {
  // In the first file A has the child C, C the child D, and D's First points to A again, with B as
  // its Last. Followed blindly this never ends; taken once each the items are A, B, C and D. An
  // exception in any part ends the script, so the files after it are not written and the call
  // reports failure.
  const char* script = R"(
import pikepdf, sys
from pikepdf import Dictionary, Name
out, src = sys.argv[1], sys.argv[2]
p = pikepdf.open(src)
root = p.make_indirect(Dictionary(Type=Name.Outlines))
a = p.make_indirect(Dictionary(Title='A', Parent=root, Dest=[p.pages[0].obj, Name.Fit]))
b = p.make_indirect(Dictionary(Title='B', Parent=root, Prev=a, Dest=[p.pages[1].obj, Name.Fit]))
c = p.make_indirect(Dictionary(Title='C', Parent=a))
d = p.make_indirect(Dictionary(Title='D', Parent=c))
a.Next = b; a.First = c; a.Last = c; a.Count = 2
c.First = d; c.Last = d; c.Count = 1
d.First = a; d.Last = b; d.Count = 2
root.First = a; root.Last = b; root.Count = 2
p.Root.Outlines = root
p.save(out + '/cycle.pdf')
p = pikepdf.open(src)
root = p.make_indirect(Dictionary(Type=Name.Outlines, Count=1))
parent = root
for i in range(10000):
    item = p.make_indirect(Dictionary(Title='L%d' % i, Parent=parent))
    parent.First = item; parent.Last = item
    if parent is not root: parent.Count = 1
    parent = item
p.Root.Outlines = root
p.save(out + '/chain.pdf')
p = pikepdf.open(src)
for name in ['../../x', '/etc/passwd', 'run.desktop']:
    p.attachments[name] = pikepdf.AttachedFileSpec(p, ('bytes of ' + name).encode(), filename=name)
p.save(out + '/names.pdf')
)";
  return ExitsWith("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(folder) + " " +
                   ShellQuote(KaxOpenFixture("pages.pdf")));
}

// Just joins the path; whether the file exists is left to the caller.
fs::path Navigation(const char* name) { return fs::path(Paths::TestData()) / "dalnavigation" / name; }

TEST(PreviewPanelSizes, SizeTextsAndSortingGoByValue) {
  // Units step by 1024, so 1000 is still shown in bytes, and 1536 / 1024 gives 1.5 KB. Decimals
  // are cut, not rounded: 123456 / 1024 = 120.5625 becomes 120.56, and one byte less than 4 GB is
  // 3.99 GB. Zeros at the end are dropped, as in "1 MB".
  const struct {
    quint64 bytes;
    const char* text;
  } cases[] = {{512, "512 B"},
               {1000, "1000 B"},
               {1536, "1.5 KB"},
               {123456, "120.56 KB"},
               {1048576, "1 MB"},
               {4294967295ull, "3.99 GB"},
               {5ull << 30, "5 GB"},
               {3ull << 40, "3 TB"},
               {0, "0 B"}};
  for (const auto& c : cases) EXPECT_EQ(AttachmentTableSizeItem::SizeText(c.bytes), QLatin1String(c.text)) << c.bytes;

  // Rows are added by hand from records, so no document is needed.
  AttachmentsWidget page(nullptr);
  const QDateTime base(QDate(2024, 1, 2), QTime(3, 4, 5));
  const struct {
    const char* name;
    qint64 size;
    int days;
  } rows[] = {{"b", 2048, 30}, {"a", 1048576, 2}, {"c", qint64(5) << 30, 100}};
  for (const auto& r : rows) {
    AttachmentRecord record;
    record.name = QLatin1String(r.name);
    record.size = r.size;
    record.modified = base.addDays(r.days);
    page.AddAttachmentRow(&record);
  }
  QTableWidget* table = page.GetTable();
  auto column0 = [table] {
    QString names;
    for (int row = 0; row < table->rowCount(); ++row) names += table->item(row, 0)->text();
    return names;
  };
  // Column 3 holds the sizes. By value the order is 2048, 1048576, 5 GB, which is b, a, c;
  // compared as text, "1 MB" would come before "2 KB" and give "abc".
  table->sortByColumn(3, Qt::AscendingOrder);
  EXPECT_EQ(column0(), QStringLiteral("bac"));
  // Column 2 holds the dates, 2, 30 and 100 days after the base: 4 January, 1 February and 11
  // April 2024. All three are Thursdays, so a comparison of their English texts would be decided
  // by the month name and put April first.
  table->sortByColumn(2, Qt::AscendingOrder);
  EXPECT_EQ(column0(), QStringLiteral("abc"));
  // The records set just name, size and date, and column 4 then shows zero bytes.
  EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("0 B"));
}

TEST(PreviewPanelDialog, PageFieldTakesWholeNumbersFromOne) {
  AddNewBookmarkDialog dialog;
  const QValidator* validator = dialog.GetPageEdit()->validator();
  ASSERT_NE(validator, nullptr);
  const struct {
    const char* text;
    bool acceptable;
  } cases[] = {{"12", true}, {"012", false}, {"0", false}, {"-1", false}};
  for (const auto& c : cases) {
    // validate() takes its text by reference and may change it, so each case gets a string of its
    // own. Input that is merely incomplete counts as not acceptable here, like input that is
    // invalid.
    QString text = QLatin1String(c.text);
    int pos = 0;
    EXPECT_EQ(validator->validate(text, pos) == QValidator::Acceptable, c.acceptable) << c.text;
  }
  // The cases went to the validator and not into the field, so the field is still empty, which
  // reads as page 0, a number no page has.
  EXPECT_EQ(dialog.GetPageNumber(), 0u);
}

class PreviewPanelTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // seen by another.
  ScratchFolder scratch_;
};

TEST_F(PreviewPanelTest, TreeEqualsQpdfsOutline) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed";
  for (const fs::path& file :
       {Navigation("writer-bookmarks.pdf"), fs::path(Paths::Corpus()) / "samples" / "pdflatex-outline.pdf"}) {
    // Samples that are not on this machine are passed over.
    if (!fs::exists(file)) continue;
    auto document = OpenPdf(file);
    BookmarksWidget page(nullptr);
    page.SetDocument(document.get());
    EXPECT_EQ(TreeOutline(page.GetTree()), QpdfOutline(file)) << file;
    // Empties the tree while the document it was built from still exists.
    page.SetDocument(nullptr);
  }
}

TEST_F(PreviewPanelTest, OutlinesLeadingBackAndDeepChainsBuildEveryItemOnce) {
  if (!HavePikepdf()) GTEST_SKIP() << "pikepdf is needed";
  ASSERT_TRUE(WritePikepdfFixtures(scratch_.Path()));
  const struct {
    fs::path file;
    int items;  // -1: as many as qpdf lists
  } cases[] = {{scratch_ / "cycle.pdf", 4},
               {Navigation("outline-cycle.pdf"), -1},
               {fs::path(Paths::Corpus()) / "pdfium" / "bookmarks_circular.pdf", -1}};
  for (const auto& c : cases) {
    if (!fs::exists(c.file)) continue;
    QElapsedTimer watchdog;
    // The clock covers opening, building and counting, and is read once the walk is over.
    watchdog.start();
    auto document = OpenPdf(c.file);
    BookmarksWidget page(nullptr);
    page.SetDocument(document.get());
    int count = 0;
    for (int i = 0; i < page.GetTree()->topLevelItemCount(); ++i) count += CountItems(page.GetTree()->topLevelItem(i));
    if (c.items < 0) {
      // For the files marked -1 the check is that at least one item was built and that the walk
      // came to an end in time.
      EXPECT_GT(count, 0) << c.file;
    } else {
      EXPECT_EQ(count, c.items);
    }
    EXPECT_LT(watchdog.elapsed(), 30000) << c.file;
    page.SetDocument(nullptr);
  }

  auto chain = OpenPdf(scratch_ / "chain.pdf");
  // Root's First and Last are the same item in this file, so there is a single top-level bookmark
  // and everything else hangs below it.
  const QVector<BookmarkItemModel*> top = chain->GetBookmarks();
  ASSERT_EQ(top.size(), 1);
  auto* item = new PdfBookmarkItemView(top[0]);
  EXPECT_EQ(CountItems(item), 10000);
  // The item was never put into a tree widget, so the test has to free it. A plain delete would
  // run the nested destructors of QTreeWidgetItem 10,000 calls deep; DeleteTree is used for it
  // instead.
  PdfBookmarkItemView::DeleteTree(item);
}

// A PDF in a main view beside a preview panel docked in a window of its own.
class PanelKit {
 public:
  // The members are built in the order view, host, panel. The panel is a child of the host, which
  // deletes it, and is handed the view after both windows are on screen. Check the exposed flag
  // before sending mouse events.
  explicit PanelKit(const fs::path& file) : view(file), host(new QMainWindow) {
    host->setCentralWidget(new QWidget);
    panel = new PreviewPanelWidget(nullptr, host.get());
    host->addDockWidget(Qt::LeftDockWidgetArea, panel);
    host->resize(900, 600);
    host->move(0, 0);
    host->show();
    exposed = view.Exposed() && QTest::qWaitForWindowExposed(host.get());
    panel->SwapDocument(nullptr, view.View());
  }
  // The panel and its thumbnail views go before the document they show.
  ~PanelKit() {
    // The panel first lets go of the view, then the host deletes the panel, then deletions still
    // waiting are carried out. All of this happens in the destructor's body, when the view member
    // is still alive; left to a later event loop, the waiting deletions would come after the
    // document is gone.
    panel->SwapDocument(view.View(), nullptr);
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ViewKitWindow view;
  std::unique_ptr<QMainWindow> host;
  PreviewPanelWidget* panel;
  bool exposed = false;
};

TEST_F(PreviewPanelTest, ClicksOptionsAndNewBookmarks) {
  const fs::path file = Navigation("writer-bookmarks.pdf");
  if (!fs::exists(file) || !HaveTool("qpdf") || !HavePikepdf()) GTEST_SKIP() << "qpdf and pikepdf are needed";
  PanelKit kit(file);
  ASSERT_TRUE(kit.exposed);
  BookmarksWidget* page = kit.panel->GetBookmarksPage();
  ASSERT_NE(page, nullptr);
  // Brings the bookmark page to the front, since the clicks below need a visible tree.
  kit.panel->GetTabBar()->setCurrentIndex(1);
  BookmarkTreeWidget* tree = page->GetTree();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_TRUE(Act(183)->isEnabled());

  // A click shows the page through a queued connection; no title is written.
  QSignalSpy titles(dynamic_cast<PdfBookmarkItemView*>(tree->topLevelItem(1))->GetModel(),
                    &BookmarkItemModel::TitleChanged);
  // While 184 is checked, the clicked bookmark carries the current icon. The next click moves it
  // on, and unchecking gives the last clicked bookmark its normal icon back.
  Act(184)->setChecked(true);
  QTreeWidgetItem* results = tree->topLevelItem(1);
  QSignalSpy pages(page, &BookmarksWidget::BookmarkItemClicked);
  ClickItem(tree, results);
  // The widget's signal is there as soon as the click returns, with the page number as its
  // argument. The view turns the page later, from the event loop, which is why that is waited for.
  ASSERT_EQ(pages.count(), 1);
  EXPECT_EQ(pages[0][0].toUInt(), 2u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return kit.view.View()->GetCurrentPageNo() == 2; }, 10000));
  const QString current = BookmarksWidget::CurrentIconPath();
  // QIcon has no comparison of its own, so the icons are compared as drawn 16-pixel images.
  EXPECT_EQ(results->icon(0).pixmap(16).toImage(), QIcon(current).pixmap(16).toImage());
  ClickItem(tree, tree->topLevelItem(2));
  EXPECT_EQ(results->icon(0).pixmap(16).toImage(),
            QIcon(BookmarksWidget::NormalIconPath()).pixmap(16).toImage());
  Act(184)->setChecked(false);
  EXPECT_EQ(tree->topLevelItem(2)->icon(0).pixmap(16).toImage(),
            QIcon(BookmarksWidget::NormalIconPath()).pixmap(16).toImage());
  EXPECT_EQ(titles.count(), 0);

  // Text sizes of a 9-point font.
  QFont nine = tree->font();
  nine.setPointSize(9);
  tree->setFont(nine);
  // The document is set again so that the page starts from the new font, and the tree is fetched
  // anew after it. Medium then means the font's own 9 points, small 8 and large 13.
  page->SetDocument(kit.view.Document());
  tree = page->GetTree();
  page->SetTextSmall();
  EXPECT_EQ(tree->font().pointSize(), 8);
  page->SetTextMedium();
  EXPECT_EQ(tree->font().pointSize(), 9);
  page->SetTextLarge();
  EXPECT_EQ(tree->font().pointSize(), 13);
  page->SetTextMedium();

  // A right click on empty space clears the selection (the menu that would follow is left out).
  tree->setContextMenuPolicy(Qt::NoContextMenu);
  // Something must be selected first, otherwise the empty selection after the right click would
  // prove nothing.
  ClickItem(tree, tree->topLevelItem(0));
  EXPECT_TRUE(Act(189)->isEnabled());
  // The point is 5 pixels above the lower left corner, below the last bookmark as long as the few
  // items shown do not fill the tree's height.
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(5, tree->viewport()->height() - 5));
  EXPECT_TRUE(tree->selectedItems().isEmpty());
  EXPECT_FALSE(Act(182)->isEnabled());
  EXPECT_FALSE(Act(189)->isEnabled());

  // With "Hide After Use" a click folds the panel.
  Act(185)->setChecked(true);
  ClickItem(tree, tree->topLevelItem(2));
  EXPECT_TRUE(kit.panel->GetStack()->isHidden());
  // Switched off again before the next steps, and the bookmark page is brought back, so that later
  // work on the tree does not fold the panel.
  Act(185)->setChecked(false);
  kit.panel->SetCurrentStackIndex(1);

  // Collapse an inner item, expand the top level, add a child and a top-level bookmark.
  QTreeWidgetItem* background = tree->topLevelItem(0)->child(0);
  ASSERT_EQ(background->text(0), QStringLiteral("Background"));
  // Expanding first makes the collapse a real change even if the item started closed. The closed
  // state is checked in the saved file further down.
  background->setExpanded(true);
  background->setExpanded(false);
  page->ExpandCollapseTopLevelBookmarks();  // collapses every top-level item
  page->ExpandCollapseTopLevelBookmarks();  // expands them, stored open
  // Setting the current item also selects it, and the new bookmark becomes the first child of the
  // selected one. After clearSelection() further down the next one goes to the top level, as its
  // first item.
  tree->setCurrentItem(tree->topLevelItem(2));
  {
    // The dialog is modal and blocks the call that opens it, so what answers it must be in place
    // beforehand. The block ends its life before the second dialog gets an answer of its own.
    AnswerModal answer(IsA<AddNewBookmarkDialog>, [](QWidget* dialog) {
      TypeInto(dialog, QStringLiteral("lineEdit"), QStringLiteral("Kid"));
      TypeInto(dialog, QStringLiteral("lineEdit_2"), QStringLiteral("2"));
      static_cast<QDialog*>(dialog)->accept();
    });
    page->AddNewBookmark();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0), QStringLiteral("Kid"));
  tree->clearSelection();
  {
    AnswerModal answer(IsA<AddNewBookmarkDialog>, [](QWidget* dialog) {
      TypeInto(dialog, QStringLiteral("lineEdit"), QStringLiteral("Top"));
      TypeInto(dialog, QStringLiteral("lineEdit_2"), QStringLiteral("3"));
      static_cast<QDialog*>(dialog)->accept();
    });
    page->AddNewBookmark();
  }
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Top"));

  const fs::path saved = scratch_ / "saved.pdf";
  Error err;
  // The edits are judged by what another library reads from the saved file, not by the widget's
  // own state.
  kit.view.Document()->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  // Prints the new top bookmark, then Introduction with its open state and that of its first
  // child, then the child added to the third original bookmark. In a PDF outline a positive Count
  // means open and a negative one closed, so "True True" stands for an open Introduction above a
  // closed Background.
  const std::string outline = RunCommand(
      "/usr/bin/python3 -c " +
      ShellQuote("import pikepdf, sys\np = pikepdf.open(sys.argv[1])\n"
                 "pages = [pg.objgen for pg in p.pages]\n"
                 "top = p.Root.Outlines.First\n"
                 "print(top.Title, pages.index(top.Dest[0].objgen) + 1)\n"
                 "intro = top.Next\n"
                 "print(intro.Title, int(intro.Count) > 0, int(intro.First.Count) < 0)\n"
                 "app = intro.Next.Next\n"
                 "print(app.First.Title, pages.index(app.First.Dest[0].objgen) + 1)\n") +
      " " + ShellQuote(saved));
  EXPECT_EQ(outline, "Top 3\nIntroduction True True\nKid 2\n");
}

TEST_F(PreviewPanelTest, NoOutlineAndTextDocuments) {
  PanelKit kit(KaxOpenFixture("pages.pdf"));
  ASSERT_TRUE(kit.exposed);
  EXPECT_EQ(kit.panel->GetBookmarksPage()->GetTree()->topLevelItemCount(), 0);
  for (int id : {182, 183, 184, 185, 189}) EXPECT_FALSE(Act(id)->isEnabled()) << id;

  // A text document: both lists stay empty and the bookmark commands keep their states.
  WriteFile(scratch_ / "notes.txt", "Some text\n");
  TextDocument text(KaxOpenQPath(scratch_ / "notes.txt"), nullptr);
  // Enabled by hand, so that a command left alone can be told from one that was switched off.
  Act(183)->SetEnabled(true);
  BookmarksWidget bookmarks(nullptr);
  bookmarks.SetDocument(&text);
  EXPECT_EQ(bookmarks.GetTree()->topLevelItemCount(), 0);
  EXPECT_TRUE(Act(183)->isEnabled());
  AttachmentsWidget attachments(nullptr);
  attachments.SetDocument(&text);
  EXPECT_EQ(attachments.GetTable()->rowCount(), 0);
}

TEST_F(PreviewPanelTest, DockFoldsFollowsTheViewAndEmpties) {
  PanelKit kit(Navigation("writer-bookmarks.pdf"));
  ASSERT_TRUE(kit.exposed);
  PreviewPanelTabBar* bar = kit.panel->GetTabBar();
  ASSERT_EQ(bar->count(), 3);
  ThumbnailsWidget* thumbnails = kit.panel->GetThumbnailsPage();
  // The thumbnails sit inside a wrapper, and it is the wrapper that the stack holds as its first
  // page.
  EXPECT_EQ(kit.panel->GetStack()->indexOf(thumbnails->parentWidget()), 0);
  // Gives the layout time to settle, because the width read next is the one the panel must return
  // to after unfolding.
  QTest::qWait(50);
  const int width = kit.panel->width();
  ASSERT_GT(width, 100);

  // The current tab folds, any tab unfolds to the former width.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  // The width is polled, since it need not have its final value when the click returns.
  EXPECT_TRUE(QTest::qWaitFor([&] { return kit.panel->width() == 36; }, 5000)) << kit.panel->width();
  EXPECT_EQ(kit.panel->maximumWidth(), 36);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return kit.panel->width() == width; }, 5000)) << kit.panel->width();
  EXPECT_EQ(kit.panel->GetStack()->currentIndex(), 2);
  EXPECT_FALSE(kit.panel->GetStack()->isHidden());
  // Tab 2 is current at this point, so this click changes the page; a click folds the panel just
  // when it hits the tab that is already current.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(kit.panel->GetStack()->currentIndex(), 1);
  EXPECT_FALSE(kit.panel->GetStack()->isHidden());
  QTest::mouseClick(kit.panel->GetHideButton(1), Qt::LeftButton);
  EXPECT_TRUE(kit.panel->GetStack()->isHidden());
  kit.panel->SetCurrentStackIndex(1);

  // A second document reuses the tabs; page requests go to its view only.
  ViewKitWindow second(KaxOpenFixture("pages.pdf"), QSize(600, 400));
  ASSERT_TRUE(second.Exposed());
  kit.panel->SwapDocument(kit.view.View(), second.View());
  EXPECT_EQ(bar->count(), 3);
  // The same widget is filled with the second document, which is what allows the pointer taken
  // earlier to be used from here on.
  EXPECT_EQ(kit.panel->GetThumbnailsPage(), thumbnails);
  EXPECT_EQ(thumbnails->GetDocument(), second.Document());
  EXPECT_EQ(kit.panel->GetBookmarksPage()->GetTree()->topLevelItemCount(), 0);
  const quint32 firstPage = kit.view.View()->GetCurrentPageNo();
  // The signal is sent by hand in place of a click. The second view is waited for first, so a
  // request that wrongly went to the first view as well would have had time to show before its
  // page is checked.
  emit thumbnails->CurrentPageChanged(3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return second.View()->GetCurrentPageNo() == 3; }, 10000));
  EXPECT_EQ(kit.view.View()->GetCurrentPageNo(), firstPage);

  // No view: the pages empty, the tabs stay.
  kit.panel->SwapDocument(second.View(), nullptr);
  EXPECT_EQ(bar->count(), 3);
  EXPECT_EQ(thumbnails->GetDocument(), nullptr);
  EXPECT_EQ(kit.panel->GetAttachmentsPage()->GetTable()->rowCount(), 0);
  // Back to the kit's own view, because the kit's destructor names that view as the one to leave.
  // The second window was already released by the panel above, and it is destroyed before the kit.
  kit.panel->SwapDocument(nullptr, kit.view.View());
}

// A thumbnail view never outlives its document: a view replaced goes at once, and a document
// deleted while its view is shown (not through the panel) takes the view with it, before the
// pages and the renderer its items and render jobs belong to. The sanitizers see any later use.
TEST_F(PreviewPanelTest, ThumbnailViewsGoWithTheirDocuments) {
  // Two documents from the same file: what counts is that they are separate objects with separate
  // lifetimes.
  auto first = OpenPdf(KaxOpenFixture("pages.pdf"));
  auto second = OpenPdf(KaxOpenFixture("pages.pdf"));
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* thumbnails = new ThumbnailsWidget(nullptr, &host);
  layout->addWidget(thumbnails);
  host.resize(260, 600);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  // Each view shown long enough for its thumbnails to be drawn.
  const auto shown = [&](IReadOnlyDoc* document) {
    thumbnails->SetDocument(document);
    // A QPointer becomes null by itself when the view is deleted, so the test can ask about a view
    // without touching freed memory.
    QPointer<ThumbnailViewArea> view = thumbnails->GetView();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const QVector<BasicPageItem*> items = view ? view->GetPageItems() : QVector<BasicPageItem*>();
          // Waiting for the first thumbnail means the view has really used the document and its
          // renderer before it is replaced. The guard for a vanished view yields an empty list,
          // and the wait then runs out instead of crashing.
          return !items.isEmpty() && items.first()->GetRenderState() == 0;
        },
        30000));
    return view;
  };
  const QPointer<ThumbnailViewArea> firstView = shown(first.get());
  const QPointer<ThumbnailViewArea> secondView = shown(second.get());
  EXPECT_TRUE(firstView.isNull());
  // The first document is no longer shown, so deleting it must leave the second view alone.
  // Waiting deletions are carried out before the check, to catch one that would come late.
  first.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(secondView.isNull());

  second.reset();
  // No events are processed between the deletion and this check, so the view has to go during the
  // document's destruction; a deleteLater() would not pass.
  EXPECT_TRUE(secondView.isNull());
  EXPECT_EQ(thumbnails->GetView(), nullptr);
  EXPECT_EQ(thumbnails->GetDocument(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The panel goes on with the next document, and takes its view along when it goes first.
  auto third = OpenPdf(KaxOpenFixture("pages.pdf"));
  EXPECT_FALSE(shown(third.get()).isNull());
  // The third document is declared after the host and would be destroyed before it. Deleting the
  // widget here covers the other order, the view going while its document still lives.
  delete thumbnails;
}

class AttachmentsTest : public PreviewPanelTest {
 protected:
  // pages.pdf with two attachments qpdf embedded: a.bin (1,536 bytes) and b.bin (123,456).
  fs::path QpdfFixture() {
    WriteFile(scratch_ / "a.bin", std::string(1536, 'a'));
    std::string big(123456, '\0');
    // Multiplying by 7 runs through all 256 byte values, zero included, before it repeats, so a
    // copy that stops at a zero byte or changes line ends would differ.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    WriteFile(scratch_ / "b.bin", big);
    const fs::path out = scratch_ / "with.pdf";
    // qpdf runs inside the scratch folder, so the attachments can be named by their bare file
    // names. EXPECT is used because ASSERT needs a function that returns nothing.
    EXPECT_TRUE(ExitsWith("cd " + ShellQuote(scratch_.Path()) + " && qpdf " +
                          ShellQuote(KaxOpenFixture("pages.pdf")) +
                          " --add-attachment a.bin --moddate=D:20240102030405Z '--description=Small one' --" +
                          " --add-attachment b.bin --moddate=D:20230101000000Z --description=Big -- with.pdf"));
    return out;
  }
};

TEST_F(AttachmentsTest, ListExportAndCancel) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed";
  const fs::path corpus = fs::path(Paths::Corpus()) / "samples" / "with-attachment.pdf";
  if (fs::exists(corpus)) {
    auto sample = OpenPdf(corpus);
    AttachmentsWidget listed(nullptr);
    listed.SetDocument(sample.get());
    QString names;
    for (int row = 0; row < listed.GetTable()->rowCount(); ++row)
      names += listed.GetTable()->item(row, 0)->text() + QStringLiteral(" -> ");
    // qpdf prints one line per attachment, the name, an arrow and the object. For a single
    // attachment "x" the names string is "x -> ", the beginning of that line, and the number of
    // line ends must equal the number of rows.
    const QString expected = QString::fromStdString(RunCommand("qpdf --list-attachments " + ShellQuote(corpus)));
    EXPECT_TRUE(expected.startsWith(names)) << names.toStdString();
    EXPECT_EQ(listed.GetTable()->rowCount(), expected.count(QLatin1Char('\n')));
  }
  const fs::path file = QpdfFixture();
  auto document = OpenPdf(file);
  AttachmentsWidget page(nullptr);
  page.SetDocument(document.get());
  QTableWidget* table = page.GetTable();
  ASSERT_EQ(table->rowCount(), 2);
  table->sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("a.bin"));
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Small one"));
  // The digits of the date given to qpdf, 20240102030405, are expected as the same day and clock
  // time.
  EXPECT_EQ(table->item(0, 2)->text(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)).toString());
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("1.5 KB"));
  EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("120.56 KB"));
  EXPECT_EQ(table->item(1, 4)->text(), QStringLiteral("0 B"));

  // Export b.bin through the save dialog.
  table->setCurrentCell(1, 0);
  const fs::path target = scratch_ / "out.bin";
  // The save dialog is to start in this folder, so the bare name typed below ends up at the target
  // path.
  OptionsFrontend::Instance().SetLastFileOpenedDir(KaxOpenQPath(scratch_.Path()));
  {
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* dialog) {
      TypeFileName(dialog, QStringLiteral("out.bin"));
      ClickButton(dialog, QStringLiteral("Save"));
    });
    Act(180)->trigger();
    EXPECT_TRUE(answer.Answered());
  }
  // Compared inside EXPECT_TRUE, so a failure does not print two buffers of 123,456 bytes.
  EXPECT_TRUE(ReadFile(target) == RunCommand("qpdf --show-attachment=b.bin " + ShellQuote(file)));

  // A cancelled save dialog changes nothing, the last folder included.
  OptionsFrontend::Instance().SetLastFileOpenedDir(KaxOpenQPath(scratch_.Path()));
  // The export above may have moved the last folder, so it was set again; it is read back here to
  // compare the form in which the options keep it.
  const QString folder = OptionsFrontend::Instance().GetLastFileOpenedDir();
  {
    AnswerModal answer(IsA<QFileDialog>, [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("Cancel")); });
    page.ExportAttachment();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(OptionsFrontend::Instance().GetLastFileOpenedDir(), folder);

  // With the document locked the copy waits; Cancel, then unlocking, leave no file behind.
  {
    const fs::path chosen = scratch_ / "new.bin";
    // Holding the lock keeps the copy from starting, so the progress dialog stays long enough to
    // be cancelled.
    auto hold = std::make_unique<LockableGuard>(document.get());
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* dialog) {
      TypeFileName(dialog, QStringLiteral("new.bin"));
      ClickButton(dialog, QStringLiteral("Save"));
    });
    bool cancelled = false;
    // Checks every 20 ms by starting its own timer again until the progress dialog is visible. It
    // runs inside the event loop of the export call, which does not return before the export is
    // over.
    std::function<void()> cancelWhenShown = [&] {
      if (ProgressDialog* progress = page.GetProgressDialog(); progress && progress->isVisible()) {
        QTest::mouseClick(progress->GetCancelButton(), Qt::LeftButton);
        cancelled = true;
        // Cancel is clicked before the lock is released, so the copy, once it gets the document,
        // finds that it is no longer wanted. The other order could let it finish.
        hold.reset();
        return;
      }
      QTimer::singleShot(20, cancelWhenShown);
    };
    QTimer::singleShot(20, cancelWhenShown);
    page.ExportAttachment();
    EXPECT_TRUE(cancelled);
    hold.reset();
    EXPECT_FALSE(fs::exists(chosen));
    // Looks for partial files as well: rfind() with position 0 matches just at the start of a
    // name, so npos means that the name does not begin with ".new.bin".
    for (const auto& entry : fs::directory_iterator(scratch_.Path()))
      EXPECT_EQ(entry.path().filename().string().rfind(".new.bin", 0), std::string::npos) << entry.path();
  }

  // A new document empties the table; export, open and delete then do nothing.
  page.SetDocument(nullptr);
  EXPECT_EQ(table->rowCount(), 0);
  // Nothing stands ready to answer a dialog here, so one opened by any of these three calls would
  // block the test.
  page.ExportAttachment();
  page.OpenFileInProgram();
  page.DeleteAttachment();
}

TEST_F(AttachmentsTest, OpeningAsksAndCopiesIntoThePrivateFolder) {
  if (!HaveTool("qpdf") || !HavePikepdf()) GTEST_SKIP() << "qpdf and pikepdf are needed";
  ASSERT_TRUE(WritePikepdfFixtures(scratch_.Path()));
  // The private temporary folder, made here when the run has none yet.
  bool madeFolder = false;
  // An Error is taken to mean that the run already has its folder. The flag then stays false, and
  // the end of the test leaves that folder in place for the others.
  try {
    InitFileSystem();
    madeFolder = true;
  } catch (const Error&) {
  }
  // The folder is learnt from a path made inside it, as the test has no direct way to ask for it.
  const QString privateFolder = QFileInfo(GetTempFilePath(QStringLiteral("probe"), QString())).absolutePath();
  OpenRecorder recorder;
  {
    auto document = OpenPdf(QpdfFixture());
    AttachmentsWidget page(nullptr);
    page.SetDocument(document.get());
    page.GetTable()->sortByColumn(0, Qt::AscendingOrder);
    page.GetTable()->setCurrentCell(0, 0);
    {
      QString asked;
      AnswerModal answer(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
        asked = MessageText(dialog);
        ClickButton(dialog, QStringLiteral("No"));
      });
      page.OpenFileInProgram();
      EXPECT_TRUE(asked.contains(QStringLiteral("a.bin")));
    }
    EXPECT_TRUE(recorder.urls.isEmpty());
    {
      AnswerModal answer(IsA<KaxQuestionMessageDialog>, [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("Yes")); });
      page.OpenFileInProgram();
    }
    ASSERT_EQ(recorder.urls.size(), 1);
    const QString opened = recorder.urls[0].toLocalFile();
    // The slash belongs to the comparison: without it a sibling such as "v10" would pass for the
    // folder "v1".
    EXPECT_TRUE(opened.startsWith(privateFolder + QLatin1Char('/'))) << opened.toStdString();
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("a.bin"));
    EXPECT_EQ(ReadFile(opened.toStdString()), std::string(1536, 'a'));
    recorder.urls.clear();
    // The document goes while the widget still exists, so removing the copy cannot depend on the
    // widget being closed.
    document.reset();
    // The copy went with the document.
    EXPECT_FALSE(QFileInfo::exists(opened));
  }

  auto document = OpenPdf(scratch_ / "names.pdf");
  AttachmentsWidget page(nullptr);
  page.SetDocument(document.get());
  QTableWidget* table = page.GetTable();
  ASSERT_EQ(table->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    // The name decides what is expected, so the order of the rows does not matter. The table shows
    // it as stored, path parts included.
    const QString name = table->item(row, 0)->text();
    table->setCurrentCell(row, 0);
    AnswerModal yes(IsA<KaxQuestionMessageDialog>, [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("Yes")); });
    QString message;
    // Stands ready for each row, but just the .desktop file is expected to bring up this message.
    // It is refused even after the question was answered with Yes.
    AnswerModal refused(IsA<KaxInfoMessageDialog>, [&](QWidget* dialog) {
      message = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("OK"));
    });
    // Cleared for each row, so the count below speaks of this attachment alone.
    recorder.urls.clear();
    page.OpenFileInProgram();
    if (name == QStringLiteral("run.desktop")) {
      EXPECT_TRUE(recorder.urls.isEmpty());
      EXPECT_TRUE(refused.Answered());
      continue;
    }
    ASSERT_EQ(recorder.urls.size(), 1) << name.toStdString();
    const QString opened = recorder.urls[0].toLocalFile();
    EXPECT_TRUE(opened.startsWith(privateFolder + QLatin1Char('/'))) << opened.toStdString();
    // The last component of the stored name is all that is kept: "../../x" becomes "x" and
    // "/etc/passwd" becomes "passwd", both inside the private folder.
    EXPECT_EQ(QFileInfo(opened).fileName(), name == QStringLiteral("../../x") ? QStringLiteral("x") : QStringLiteral("passwd"));
    EXPECT_EQ(ReadFile(opened.toStdString()), "bytes of " + name.toStdString());
  }
  // The opened copies are removed with the document, so it goes before the folder is taken down.
  document.reset();
  if (madeFolder) UnInitFileSystem();
}

}  // namespace previewpanel_test
}  // namespace Velmora::Kax::Testing
