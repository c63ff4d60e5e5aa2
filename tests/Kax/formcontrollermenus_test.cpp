// The form controller's menus and what runs through them: the four menus and the hidden rename
// panel, entering form editing from the Edit menu, arranging rubber-banded fields through the
// field menu with undo and redo checked against qpdf, the Required entry, the page menu, the
// placement of a field at 150 %, the moving group kept on its page, mode changes, and the list
// of page controllers.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMenuBar>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/predictiongroupitem.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/renamedialogproxywidget.h"
#include "Kax/AcroForms/renameformfielddialog.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/undostack.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/menukit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/uidriver.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formcontrollermenus_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// letter.pdf with three text fields: Alpha (required) at the top left, Beta below it to the
// right, Gamma further down; made once per run.
const fs::path& MenusBaseFile() {
  static const ScratchFolder folder;
  static const fs::path file = [] {
    const fs::path out = folder.Path() / "threefields.pdf";
    const std::string script =
        "import pikepdf,sys\n"
        "pdf=pikepdf.open(sys.argv[1]); page=pdf.pages[0].obj\n"
        "def w(name,rect,ff):\n"
        "  return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot,Subtype=pikepdf.Name.Widget,"
        "P=page,F=4,FT=pikepdf.Name.Tx,T=pikepdf.String(name),Rect=rect,Ff=ff,"
        "DA=pikepdf.String('/Helv 0 Tf 0 g')))\n"
        "f=[w('Alpha',[60,712,160,752],2),w('Beta',[200,652,240,672],0),w('Gamma',[300,482,400,542],0)]\n"
        "page.Annots=pikepdf.Array(f)\n"
        "pdf.Root.AcroForm=pikepdf.Dictionary(Fields=pikepdf.Array(f),DA=pikepdf.String('/Helv 0 Tf 0 g'))\n"
        "pdf.save(sys.argv[2])\n";
    RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(KaxOpenFixture("letter.pdf")) +
               " " + ShellQuote(out));
    return out;
  }();
  return file;
}

bool HaveMenusOracles() { return HaveTool("qpdf") && HaveTool("python3"); }

// The /Rect arrays of page 1's widgets per file, as qpdf writes their numbers (the tokens kept
// as text); one qpdf and python start for all files.
std::vector<std::string> MenusRects(const std::vector<fs::path>& files) {
  const char* script =
      "import json,subprocess,sys\n"
      "for f in sys.argv[1:]:\n"
      "  d=json.loads(subprocess.run(['qpdf','--json=2',f],capture_output=True,text=True).stdout,"
      "parse_float=str,parse_int=str)\n"
      "  objs=d['qpdf'][1]\n"
      "  annots=objs['obj:'+d['pages'][0]['object']]['value'].get('/Annots',[])\n"
      "  print(';'.join(' '.join(objs['obj:'+a]['value']['/Rect']) for a in annots))\n";
  std::string command = "/usr/bin/python3 -c " + ShellQuote(script);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  std::vector<std::string> out;
  std::istringstream lines(RunCommand(command));
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

// The first widget's /Rect in one of MenusRects' lines.
std::vector<double> MenusFirstRect(const std::string& line) {
  std::istringstream numbers(line.substr(0, line.find(';')));
  std::vector<double> out;
  for (double v; numbers >> v;) out.push_back(v);
  return out;
}

// Makes `view` the form actions' current view while it lives.
class MenusCurrentView {
 public:
  explicit MenusCurrentView(MainDocView* view) : view_(view) {
    ActionManager::Instance()->SwapDocument(nullptr, view);
  }
  ~MenusCurrentView() { ActionManager::Instance()->SwapDocument(view_, nullptr); }

 private:
  MainDocView* view_;
};

// The texts of a menu's entries, "-" for a separator and ">" before a submenu's title.
QStringList MenusEntries(QMenu* menu) {
  QStringList out;
  for (QAction* action : menu->actions())
    out << (action->isSeparator() ? QStringLiteral("-") : (action->menu() ? ">" : "") + action->text());
  return out;
}

void ExpectNearPoint(const QPointF& got, const QPointF& want) {
  EXPECT_NEAR(got.x(), want.x(), 1e-6);
  EXPECT_NEAR(got.y(), want.y(), 1e-6);
}

void ExpectNearRect(const QRectF& got, const QRectF& want) {
  EXPECT_NEAR(got.x(), want.x(), 1e-6);
  EXPECT_NEAR(got.y(), want.y(), 1e-6);
  EXPECT_NEAR(got.width(), want.width(), 1e-6);
  EXPECT_NEAR(got.height(), want.height(), 1e-6);
}

}  // namespace

class FormControllerMenus : public FormFieldViewTest {
 protected:
  QPoint Centre(quint32 index) const { return At(fields_->GetFrame(index)->rect().center()); }
  std::vector<QRectF> Rects() const {
    std::vector<QRectF> out;
    for (unsigned i = 0; i < Page()->GetNumberOfFormFields(); ++i)
      out.push_back(Page()->GetFormField(int(i))->GetSceneRect());
    return out;
  }
  // A right click on the field, and the context menu event that follows it.
  void RightClickField(quint32 index) {
    const QPoint at = Centre(index);
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(Viewport(), &event);
  }
  // A left-button move through the viewport, as a drag makes it.
  void MoveWithButton(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, Viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(Viewport(), &move);
  }
  // Chooses `path` in the field menu of field `index`; the menu's count.
  int ChooseInFieldMenu(quint32 index, const QStringList& path) {
    MenuAnswerer answer([path](QMenu* menu) { MenuKitChoose(menu, path); });
    RightClickField(index);
    return answer.Count();
  }
};

// ---- the menus ----

TEST_F(FormControllerMenus, MenusHoldTheFormActionsAndTheRenamePanelStaysHidden) {
  Open(KaxOpenFixture("letter.pdf"));
  EXPECT_EQ(MenusEntries(main_->GetFieldMenu()),
            (QStringList{"Properties...", "-", "Set as Required Field", ">Add New Field", "-",
                         ">Align, Distribute or Center", ">Set Fields to Same Size"}));
  EXPECT_EQ(MenusEntries(main_->GetAddFieldMenu()),
            (QStringList{"Add Text Field", "Add Check Box", "Add Radio Button", "Add List Box",
                         "Add Drop Down", "Add Push Button"}));
  EXPECT_EQ(MenusEntries(main_->GetArrangeMenu()),
            (QStringList{"Align Left", "Align Right", "Align Top", "Align Bottom", "Align Vertically",
                         "Align Horizontally", "-", "Distribute Vertically", "Distribute Horizontally", "-",
                         "Center Vertically", "Center Horizontally", "Center Both"}));
  EXPECT_EQ(MenusEntries(main_->GetSizeMenu()), (QStringList{"Width", "Height", "Both"}));
  ActionManager* actions = ActionManager::Instance();
  EXPECT_EQ(main_->GetAddFieldMenu()->actions().first(), actions->GetAction(107));
  EXPECT_EQ(main_->GetSizeMenu()->actions().last(), actions->GetAction(130));
  EXPECT_TRUE(actions->GetAction(116)->isCheckable());

  RenameDialogProxyWidget* proxy = main_->GetRenameProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_FALSE(proxy->isVisible());
  EXPECT_EQ(proxy->scene(), nullptr);
  ASSERT_NE(proxy->GetDialog(), nullptr);
  EXPECT_EQ(proxy->widget(), proxy->GetDialog());

  // The page menu: a chosen entry starts a placement, a closed menu nothing.
  MenusCurrentView current(window_->View());
  {
    MenuAnswerer answer([](QMenu* menu) { MenuKitChoose(menu, {"Add Check Box"}); });
    EXPECT_TRUE(main_->ShowPageContextMenu(At(QPointF(300, 500))));
    EXPECT_EQ(answer.Count(), 1);
  }
  EXPECT_EQ(main_->GetPendingFieldType(), int(AcroFormField::FormFieldCheckBox));
  main_->CancelingAddOperation();
  {
    MenuAnswerer closer;
    EXPECT_FALSE(main_->ShowPageContextMenu(At(QPointF(300, 500))));
    EXPECT_EQ(closer.Count(), 1);
  }
  EXPECT_FALSE(main_->IsAddingFormField());
}

TEST_F(FormControllerMenus, RequiredEntryOfTheFieldMenu) {
  if (!HaveMenusOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(MenusBaseFile());
  MenusCurrentView current(window_->View());
  const auto required = [this] { return Page()->GetFormField(0)->GetFlag(AcroFormField::FlagRequired); };
  ASSERT_TRUE(required());
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before);
    bool shownChecked = !before;
    MenuAnswerer answer([&](QMenu* menu) {
      QAction* entry = MenuKitEntry(menu, "Set as Required Field");
      ASSERT_NE(entry, nullptr);
      shownChecked = entry->isChecked();
      MenuKitChoose(menu, {"Set as Required Field"});
    });
    RightClickField(0);
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_EQ(shownChecked, before);
    EXPECT_EQ(required(), !before);
    EXPECT_EQ(fields_->GetItem(0)->IsRequired(), !before);
  }
  EXPECT_EQ(Stack()->GetCount(), 2);
  // Saved, Alpha's Ff is 2 again.
  const fs::path twice = SaveAs("twice.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); a=p.pages[0].Annots[0]\n"
      "while '/Ff' not in a and '/Parent' in a: a=a.Parent\n"
      "print(int(a.get('/Ff',0)))\n";
  const std::string ff = RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(twice),
                                    nullptr, StdErr::Merge);
  EXPECT_EQ(ff, "2\n");
}

// ---- arranging through the field menu ----

TEST(FormControllerMenusUi, EnterFormEditingAndArrangeRubberBandedFields) {
  if (!HaveMenusOracles()) GTEST_SKIP() << "needs qpdf and python3";
  UiDriver ui;
  ASSERT_TRUE(ui.Started());
  ui.Window()->resize(1100, 1000);
  ASSERT_TRUE(ui.Open(MenusBaseFile()));
  ActionManager* actions = ActionManager::Instance();
  const auto mode = [&] {
    return std::make_pair(int(ui.Document()->GetDocumentInteractionMode()),
                          int(ui.Document()->GetDocumentInteractionSubMode()));
  };

  // From the Edit menu: "To Edit", then "Edit Form Fields"; unchecked, back to page editing.
  QMenu* edit = nullptr;
  for (QAction* entry : ui.Window()->menuBar()->actions())
    if (entry->menu() && entry->menu()->actions().contains(actions->GetAction(67))) edit = entry->menu();
  ASSERT_NE(edit, nullptr);
  QAction* forms = actions->GetAction(191);
  ASSERT_TRUE(edit->actions().contains(forms));
  EXPECT_FALSE(forms->isEnabled());
  actions->GetAction(67)->trigger();
  ASSERT_EQ(mode(), std::make_pair(4, 128));
  forms->trigger();
  ASSERT_EQ(mode(), std::make_pair(4, 32));
  forms->trigger();
  ASSERT_EQ(mode(), std::make_pair(4, 128));
  forms->trigger();
  ASSERT_EQ(mode(), std::make_pair(4, 32));

  MainDocViewPageItem* item = ui.View()->GetPageItem(1);
  FormFieldsControler* fields = item->GetFormFieldsControler();
  ASSERT_EQ(fields->GetItemCount(), 3);
  auto* page = static_cast<PdfPage*>(static_cast<PdfDocument*>(ui.Document())->GetPage(1));
  auto* document = static_cast<PdfDocument*>(ui.Document());
  const auto rects = [&] {
    std::vector<QRectF> out;
    for (int i = 0; i < 3; ++i) out.push_back(page->GetFormField(i)->GetSceneRect());
    return out;
  };
  const std::vector<QRectF> original = rects();

  // A rubber band over the three fields selects them.
  ui.Drag(1, {20, 20}, {450, 340});
  ASSERT_EQ(fields->GetSelectedIndexes().size(), 3);
  QGraphicsView* graphics = ui.View()->GetGraphicsView();
  const auto choose = [&](quint32 reference, const QStringList& path) {
    const QPoint at = graphics->mapFromScene(item->mapToScene(fields->GetFrame(reference)->rect().center()));
    MenuAnswerer answer([path](QMenu* menu) { MenuKitChoose(menu, path); });
    QTest::mouseClick(ui.Viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, ui.Viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(ui.Viewport(), &event);
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_EQ(fields->GetSelectedIndexes().size(), 3);
  };

  choose(1, {"Align, Distribute or Center", "Distribute Vertically"});
  std::vector<QRectF> now = rects();
  EXPECT_NEAR(now[1].center().y() - now[0].center().y(), now[2].center().y() - now[1].center().y(), 1e-6);
  EXPECT_EQ(now[0], original[0]);
  EXPECT_EQ(now[2], original[2]);

  // Each step by the current field C (the one right-clicked) or the page.
  struct Step {
    const char* name;
    quint32 reference;
    QStringList path;
    std::function<QRectF(const QRectF& field, const QRectF& c, QPointF centring)> rule;
  };
  const Step steps[] = {
      {"align left",
       2,
       {"Align, Distribute or Center", "Align Left"},
       [](QRectF f, QRectF c, QPointF) { return f.translated(c.x() - f.x(), 0); }},
      {"centre both",
       0,
       {"Align, Distribute or Center", "Center Both"},
       [](QRectF f, QRectF, QPointF d) { return f.translated(d); }},
      {"same width",
       1,
       {"Set Fields to Same Size", "Width"},
       [](QRectF f, QRectF c, QPointF) { return QRectF(f.x(), f.y(), c.width(), f.height()); }},
      {"same height",
       0,
       {"Set Fields to Same Size", "Height"},
       [](QRectF f, QRectF c, QPointF) { return QRectF(f.x(), f.y(), f.width(), c.height()); }},
      {"same size",
       2,
       {"Set Fields to Same Size", "Both"},
       [](QRectF f, QRectF c, QPointF) { return QRectF(f.x(), f.y(), c.width(), c.height()); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::vector<QRectF> before = rects();
    const QRectF all = before[0].united(before[1]).united(before[2]);
    const QPointF centring = fields->GetPageRectInPageUnits().center() - all.center();
    choose(step.reference, step.path);
    now = rects();
    for (int i = 0; i < 3; ++i)
      ExpectNearRect(now[i], step.rule(before[i], before[step.reference], centring));
  }
  const std::vector<QRectF> arranged = rects();
  UndoStack* stack = document->GetUndoStack();
  ASSERT_EQ(stack->GetCount(), 6);
  for (int i = 0; i < 6; ++i) stack->Undo();
  EXPECT_EQ(rects(), original);
  for (int i = 0; i < 6; ++i) stack->Redo();
  EXPECT_EQ(rects(), arranged);
  for (int i = 0; i < 3; ++i) {
    // The items follow the fields.
    EXPECT_EQ(fields->GetItem(i)->GetGeometry(), item->MapRectFromPage(arranged[i]));
  }
  for (int i = 0; i < 6; ++i) stack->Undo();
  const fs::path undone = ui.Scratch("undone.pdf");
  Error err;
  document->SaveTo(KaxOpenQPath(undone), &err);
  ASSERT_TRUE(err.IsEmpty());
  const std::vector<std::string> saved = MenusRects({MenusBaseFile(), undone});
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1], saved[0]);
}

// ---- placement at 150 % ----

TEST_F(FormControllerMenus, PlacementAt150PercentStaysOnThePage) {
  if (!HaveMenusOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("letter.pdf"), QSize(1200, 950));
  window_->View()->SetZoomDouble(1.5);
  ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
  QTest::qWait(50);
  MenusCurrentView current(window_->View());
  Action* addText = ActionManager::Instance()->GetAction(107);
  const QRectF page = item_->boundingRect();
  const auto show = [&](QPointF inItem) {
    Graphics()->centerOn(item_->mapToScene(inItem));
    QCoreApplication::processEvents();
  };

  // Escape before the click: nothing is placed, and the click is a plain click.
  addText->trigger();
  ActionManager::Instance()->GetAction(133)->trigger();
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(QPointF(300, 300)));
  EXPECT_EQ(fields_->GetItemCount(), 0);

  // A click near the right edge, the field kept on the page.
  show(QPointF(page.width() - 100, 60));
  addText->trigger();
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(QPointF(page.width() - 20, 60)));
  ASSERT_EQ(fields_->GetItemCount(), 1);

  // Drags both ways give one rectangle; a drag leaving the page is cut to it.
  const auto drag = [&](QPointF from, QPointF to) {
    addText->trigger();
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(from));
    MoveWithButton(At(to));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(to));
  };
  show({180, 350});
  drag({100, 300}, {260, 400});
  const QRectF first = item_->MapRectToPage(QRectF(InItem(At({100, 300})), InItem(At({260, 400}))));
  drag({260, 400}, {100, 300});
  show({page.width() - 100, page.height() - 100});
  drag({page.width() - 60, page.height() - 40}, {page.width() + 30, page.height() + 30});
  ASSERT_EQ(fields_->GetItemCount(), 4);
  const std::vector<QRectF> placed = Rects();
  EXPECT_EQ(placed[1], placed[2]);
  ExpectNearRect(placed[1], first);
  const QRectF pageUnits = fields_->GetPageRectInPageUnits();
  EXPECT_NEAR(placed[3].right(), pageUnits.right(), 1e-6);
  EXPECT_NEAR(placed[3].bottom(), pageUnits.bottom(), 1e-6);

  const fs::path saved = SaveAs("placed.pdf");
  const std::vector<double> rect = MenusFirstRect(MenusRects({saved}).at(0));
  ASSERT_EQ(rect.size(), 4u);
  // Inside the MediaBox [0 0 612 792], the right edge on the page's, 200 x 100 view pixels.
  EXPECT_GE(rect[0], 0);
  EXPECT_LE(rect[3], 792);
  EXPECT_NEAR(rect[2], 612, 0.5);
  EXPECT_NEAR(rect[2] - rect[0], 200 / item_->GetScaleX(), 0.5);
  EXPECT_NEAR(rect[3] - rect[1], 100 / item_->GetScaleY(), 0.5);
}

// ---- the moving group ----

TEST_F(FormControllerMenus, MovingGroupKeepsToThePage) {
  Open(MenusBaseFile());
  PredictionGroupItem* group = fields_->GetGroupItem();
  const QRectF page = group->parentItem()->mapFromItem(item_, item_->boundingRect()).boundingRect();
  // Steps of the pointer from the press, and where the group's top-left corner ends.
  struct Case {
    const char* name;
    std::vector<QPointF> steps;
    std::function<QPointF(const QRectF& start)> end;
  };
  const Case cases[] = {
      {"past the right edge, down with the pointer",
       {{400, 0}, {800, 30}},
       [&](const QRectF& s) { return QPointF(page.right() - s.width(), s.y() + 30); }},
      {"into the top-left corner", {{-50, -20}, {-900, -900}}, [&](const QRectF&) { return page.topLeft(); }},
      {"into the bottom-right corner",
       {{2000, 2000}},
       [&](const QRectF& s) { return QPointF(page.right() - s.width(), page.bottom() - s.height()); }},
  };
  const auto begin = [&] {
    fields_->ClearSelection();
    for (const quint32 index : {0u, 1u})
      fields_->HandleFramePress(
          {Qt::RightButton, Qt::ControlModifier, false, false, fields_->GetFrame(index), {}, {}});
    const QRectF start = fields_->GetSelectionBoundingRect(false);
    fields_->BeginGroupDrag(true, start.center(), start);
    return start;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRectF start = begin();
    ASSERT_TRUE(group->isVisible());
    for (const QPointF& step : c.steps) group->DragTo(start.center() + step);
    ExpectNearPoint(group->pos(), c.end(start));
    group->Release();
  }

  // 100 past the left edge: coming back 60 leaves the group there, 130 moves it on by 30 (and
  // up by the 5 the pointer went up).
  const QRectF start = begin();
  const QPointF overshot = start.center() + QPointF(page.left() - start.x() - 100, 0);
  group->DragTo(overshot);
  ExpectNearPoint(group->pos(), QPointF(page.left(), start.y()));
  group->DragTo(overshot + QPointF(60, 0));
  ExpectNearPoint(group->pos(), QPointF(page.left(), start.y()));
  group->DragTo(overshot + QPointF(130, -5));
  ExpectNearPoint(group->pos(), QPointF(page.left() + 30, start.y() - 5));
  group->Release();
  // Each drag was one move of the two fields.
  EXPECT_EQ(Stack()->GetCount(), 4);
  EXPECT_EQ(main_->GetMoveRequests().size(), 4);
}

TEST_F(FormControllerMenus, DraggedGroupReportsTheOffsetItSaves) {
  if (!HaveMenusOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(MenusBaseFile());
  // Alpha alone, by its middle, far past the top-left corner of the page.
  const QPoint press = Centre(0);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, press);
  ASSERT_EQ(fields_->GetSelectedIndexes(), QList<quint32>{0});
  // A press and release on it without a move reports nothing.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, press);
  EXPECT_TRUE(main_->GetMoveRequests().isEmpty());

  QTest::mousePress(Viewport(), Qt::LeftButton, {}, press);
  for (int i = 1; i <= 4; ++i) MoveWithButton(press - QPoint(100 * i, 100 * i));
  const QRectF frame = fields_->GetFrame(0)->mapRectToItem(item_, fields_->GetFrame(0)->rect());
  EXPECT_NEAR(frame.left(), item_->boundingRect().left(), 1e-6);
  EXPECT_NEAR(frame.top(), item_->boundingRect().top(), 1e-6);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, press - QPoint(400, 400));
  ASSERT_EQ(main_->GetMoveRequests().size(), 1);
  const auto move = main_->GetMoveRequests()[0];
  ASSERT_EQ(Stack()->GetCount(), 1);

  const fs::path saved = SaveAs("moved.pdf");
  const std::vector<std::string> lines = MenusRects({MenusBaseFile(), saved});
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<double> before = MenusFirstRect(lines[0]), after = MenusFirstRect(lines[1]);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_NEAR(after[0] - before[0], move.dx, 1e-3);
  EXPECT_NEAR(after[3] - before[3], move.dy, 1e-3);
  // In the page's top-left corner.
  EXPECT_NEAR(after[0], 0, 1e-3);
  EXPECT_NEAR(after[3], 792, 1e-3);
}

// ---- mode changes and the page controllers ----

TEST_F(FormControllerMenus, ModeChangesEndThePlacementsLookAndTheActivePage) {
  Open(MenusBaseFile());
  for (const auto& [mode, subMode, mouseBack] :
       {std::tuple{DocumentModePdfEditing, DocumentSubModePageContent, false},
        std::tuple{DocumentModeConversion, DocumentSubModeConversion, true}}) {
    SCOPED_TRACE(int(subMode));
    main_->ManageActiveFormFieldControler(fields_);
    main_->StartAddingNewTextField();
    QTest::mouseMove(Viewport(), At(QPointF(mouseBack ? 250 : 200, 300)));
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::overrideCursor() != nullptr; }, 2000));
    // The view's own change, not the page items', is what counts here.
    main_->OnInteractionModeChanged(mode, subMode);
    EXPECT_FALSE(main_->GetAddFormsOperationLayer()->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main_->IsAddingFormField());
    EXPECT_EQ(main_->GetActiveFormFieldsControler(), nullptr);
    EXPECT_FALSE(fields_->IsActive());
    EXPECT_EQ(fields_->GetItem(0)->acceptedMouseButtons() != Qt::NoButton, mouseBack);
    main_->CancelingAddOperation();
    // The pointer leaves the view, so that the next placement's layer sees it enter.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Viewport(), &leave);
  }
  // Right after a change into form editing only the add-field actions are on.
  Document()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModePageContent);
  Document()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModeFormFields);
  EXPECT_EQ(main_->GetActiveFormFieldsControler(), nullptr);
  ActionManager* actions = ActionManager::Instance();
  for (int id = 107; id <= 131; ++id) {
    if (id == 113 || id == 115) continue;
    EXPECT_EQ(actions->GetAction(id)->isEnabled(), id <= 112) << id;
  }
}

TEST_F(FormControllerMenus, PageControllersComeAndGoFromTheList) {
  Open(KaxOpenFixture("pages.pdf"));
  FormFieldsControler* second = PageFieldItems(window_->View(), 2);
  ASSERT_EQ(main_->GetFormsControlerAtPosition(0), fields_);
  ASSERT_EQ(main_->GetFormsControlerAtPosition(1), second);
  const int pages = int(window_->View()->GetPageCount());
  EXPECT_EQ(main_->GetFormsControlerAtPosition(quint32(pages)), nullptr);
  main_->RemoveFormsControlerFromList(quint32(pages) + 3);
  EXPECT_EQ(main_->GetFormsControlerAtPosition(1), second);

  // Taken out, page 1's requests reach nobody; put back, they do again.
  main_->RemoveFormsControlerFromList(0);
  EXPECT_EQ(main_->GetFormsControlerAtPosition(0), second);
  emit fields_->FormFieldsHaveToMoveSignal(1, 1, 1, {});
  EXPECT_TRUE(main_->GetMoveRequests().isEmpty());
  main_->InsertFormsControlerToList(fields_, 0);
  EXPECT_EQ(main_->GetFormsControlerAtPosition(0), fields_);
  EXPECT_EQ(main_->GetFormsControlerAtPosition(1), second);
  emit fields_->FormFieldsHaveToMoveSignal(1, 1, 1, {});
  EXPECT_EQ(main_->GetMoveRequests().size(), 1);
}

}  // namespace Velmora::Kax::Testing::formcontrollermenus_test
