// Undoable form editing in the form-field editing sub-mode: the new-field placement layer and
// placement by click and drag, the alignment, centring and distribution commands against the
// rectangles qpdf reads from a saved copy, undo and redo of them, adding and deleting fields,
// the check box and drop-down property commands, and commands the library refuses.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/addformsoperationslayer.h"
#include "Kax/AcroForms/addnewformfieldcommand.h"
#include "Kax/AcroForms/borderrectangle.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/checkboxchangestatecommand.h"
#include "Kax/AcroForms/checkboxformfielditem.h"
#include "Kax/AcroForms/edithoverindicatorborder.h"
#include "Kax/AcroForms/formfieldscommand.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/errortexts.h"
#include "Kax/undostack.h"
#include "pdf/error.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/menukit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldcommands_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Per widget of page 1 of each file: its /Rect, and the widget's and its field's dictionaries
// (TU, Ff and Opt inherited) as sorted JSON, tab-separated. Files start with a line "@ path".
const char* kWidgetDump =
    "import json,subprocess,sys\n"
    "for f in sys.argv[1:]:\n"
    "  d=json.loads(subprocess.run(['qpdf','--json=2',f],capture_output=True,text=True).stdout)\n"
    "  objs=d['qpdf'][1]\n"
    "  def o(r): return objs.get('obj:'+r,{}).get('value',{})\n"
    "  def inh(r,k):\n"
    "    seen=set()\n"
    "    while r and r not in seen:\n"
    "      seen.add(r); v=o(r)\n"
    "      if k in v: return v[k]\n"
    "      r=v.get('/Parent')\n"
    "    return None\n"
    "  print('@',f)\n"
    "  for a in o(d['pages'][0]['object']).get('/Annots',[]):\n"
    "    w=o(a)\n"
    "    if w.get('/Subtype')!='/Widget': continue\n"
    "    keys={k:inh(a,k) for k in ('/T','/TU','/Ff','/Opt')}\n"
    "    print(' '.join(repr(float(x)) for x in w['/Rect']),json.dumps(keys,sort_keys=True),sep='\\t')\n";

// One widget annotation as read back from a saved file. The four numbers of `rect` are left,
// bottom, right and top in PDF space, with y upwards, the order in which ExpectPdfRect checks
// them.
struct Widget {
  double rect[4] = {};
  std::string keys;  // T, TU, Ff and Opt as JSON
  // The rectangle is compared with a tolerance because its numbers pass through decimal text in
  // the saved file and in the dump. The keys must match character for character, so an entry that
  // is absent in one file (printed as null) and 0 in the other counts as a difference.
  bool operator==(const Widget& other) const {
    for (int i = 0; i < 4; ++i)
      if (std::abs(rect[i] - other.rect[i]) > 1e-6) return false;
    return keys == other.keys;
  }
};
using WidgetList = std::vector<Widget>;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Widget. A failed comparison of two lists then prints rectangles and keys instead of raw bytes.
void PrintTo(const Widget& w, std::ostream* out) {
  *out << "[" << w.rect[0] << " " << w.rect[1] << " " << w.rect[2] << " " << w.rect[3] << "] " << w.keys;
}

// One qpdf and python start for all files.
std::map<std::string, WidgetList> Dump(const std::vector<fs::path>& files) {
  // The script travels as a single quoted argument of `python3 -c`, and the files follow as
  // sys.argv[1:]. Quoting each path matters, as some tests save names with spaces, such as "centre
  // across.pdf".
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kWidgetDump);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  // The keys are the paths exactly as they were put on the command line, so tests look them up
  // with `string()` of the same path. If qpdf gives no JSON for a file, the script stops before
  // printing its header. That file and those after it are then missing from the map, and `at`
  // throws in the test.
  std::map<std::string, WidgetList> out;
  std::istringstream lines(RunCommand(command));
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.rfind("@ ", 0) == 0) {
      current = line.substr(2);
      // Indexing creates the entry even when no widget line follows. A file without widgets thus
      // gives an empty list that can be compared, as RefusedAddLeavesNoTrace does, instead of a
      // missing key.
      out[current];
      continue;
    }
    // The first tab is always the separator: the numbers before it hold none, and json.dumps
    // writes tabs and line breaks inside strings as escapes. For the same reason one widget never
    // spreads over two lines.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Widget w;
    std::istringstream numbers(line.substr(0, tab));
    for (double& v : w.rect) numbers >> v;
    w.keys = line.substr(tab + 1);
    out[current].push_back(w);
  }
  return out;
}

// Tests that call Dump check this first and skip themselves when a tool is missing, so a machine
// without qpdf or python3 reports skipped tests and not failed ones.
bool HaveOracles() { return HaveTool("qpdf") && HaveTool("python3"); }

// A field's rectangle in page space (x, y downwards, y = -PDF top) as the saved /Rect.
void ExpectPdfRect(const Widget& w, const QRectF& r) {
  // Page space is PDF space with the sign of y turned, so the rectangle's lower edge y + height
  // becomes the smaller PDF number. For example (50, -712, 100, 40) gives left 50, bottom -(-712 +
  // 40) = 672, right 150 and top 712.
  EXPECT_NEAR(w.rect[0], r.x(), 1e-6);
  EXPECT_NEAR(w.rect[1], -(r.y() + r.height()), 1e-6);
  EXPECT_NEAR(w.rect[2], r.x() + r.width(), 1e-6);
  EXPECT_NEAR(w.rect[3], -r.y(), 1e-6);
}

}  // namespace

// Shared helpers for the tests below. Three coordinate systems meet here: At turns positions in
// the page item into viewport pixels for mouse events, AddText and Rects work in page space as the
// library keeps it, and ExpectItemsAtFields maps page space back to the page item to compare the
// two sides.
class FormFieldCommands : public FormFieldViewTest {
 protected:
  // Override cursors form one stack for the whole application, so one left behind by a test that
  // ended early would reach the next test, where several checks expect none. The loop pops until
  // the stack is empty.
  void TearDown() override {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  }
  QGraphicsView* Graphics() const { return window_->View()->GetGraphicsView(); }
  QWidget* Viewport() const { return Graphics()->viewport(); }
  // The result is rounded to a whole viewport pixel. A test that needs the exact place of a click
  // must map this pixel back to the item, as ClickAndDragPlaceTextFields does, and not reuse the
  // position it passed in.
  QPoint At(QPointF inItem) const { return Graphics()->mapFromScene(item_->mapToScene(inItem)); }
  AddFormsOperationsLayer* Layer() const { return main_->GetAddFormsOperationLayer(); }

  // The library's rectangle (page space) of every field that has a model.
  std::vector<QRectF> Rects() const {
    std::vector<QRectF> out;
    for (unsigned i = 0; i < Page()->GetNumberOfFormFields(); ++i) {
      // A field without a model still takes a place in the result, as a null rectangle, so entry i
      // stays the rectangle of field i.
      const auto model = Page()->GetFormField(int(i));
      out.push_back(model ? model->GetSceneRect() : QRectF());
    }
    return out;
  }
  // Adds a text field over `rect` (page space) through its command.
  bool AddText(const QRectF& rect, const QString& name) {
    // The index handed to the command is the present number of fields, so the new field goes to
    // the end and fields added one after another get indexes 0, 1, 2. The command is not deleted
    // here, and the return value tells whether its first run succeeded.
    return Document()->PushUndoCommand(new AddNewFormFieldCommand(
        AcroFormField::FormFieldText, 1, Page()->GetNumberOfFormFields(), rect, name, Document(), main_));
  }
  // Selects the fields, the last one becoming the current field.
  void Select(const QList<quint32>& indexes) {
    // Clearing first is needed because placing a field leaves it selected. After that each press
    // with Ctrl adds one frame, and the order counts: {1, 2, 0} makes field 0 the one the
    // alignment commands measure against. An empty list just leaves nothing selected.
    fields_->ClearSelection();
    for (const quint32 index : indexes)
      fields_->HandleFramePress(
          {Qt::RightButton, Qt::ControlModifier, false, false, fields_->GetFrame(index), {}, {}});
  }
  // Every item and its frame sit at the field's rectangle, the hover border on the whole pixels
  // around it; a field without a model (a signature) is left out.
  void ExpectItemsAtFields() {
    // An ASSERT in this helper ends only the helper. The calling test goes on after a failure
    // here, with the failure recorded.
    ASSERT_EQ(fields_->GetItemCount(), int(Page()->GetNumberOfFormFields()));
    for (int i = 0; i < fields_->GetItemCount(); ++i) {
      SCOPED_TRACE(i);
      std::shared_ptr<AcroFormField> model;
      // A lookup that throws is treated like one that gives null: `model` stays empty and the
      // field is passed over. It still counts in the item check above, so a field without a model
      // must nevertheless have an item.
      try {
        model = Page()->GetFormField(i);
      } catch (...) {
      }
      if (!model) continue;
      // The model is the reference and the item is checked against it, so a command that changes
      // only one of the two fails here. Qt compares QRectF values with a small tolerance, so
      // rounding in the mapping does no harm.
      const QRectF expected = item_->MapRectFromPage(model->GetSceneRect());
      EXPECT_EQ(fields_->GetItem(i)->GetGeometry(), expected);
      EXPECT_EQ(fields_->GetFrame(i)->rect(), expected);
      const QRectF border = fields_->GetHoverBorder(i)->rect();
      // Going out to whole pixels moves an edge by less than 1, so the left and top distances
      // together stay below 2. The right and bottom edges get the same allowance.
      EXPECT_LE(std::abs(border.left() - expected.left()) + std::abs(border.top() - expected.top()), 2);
      EXPECT_LE(std::abs(border.right() - expected.right()) + std::abs(border.bottom() - expected.bottom()),
                2);
      // Frames carry their own index. After a field in the middle is deleted or brought back, the
      // frames behind it must be numbered again, or a press on one would address another field.
      EXPECT_EQ(fields_->GetFrame(i)->GetFieldIndex(), quint32(i));
    }
  }
};

// ---- placement ----

TEST_F(FormFieldCommands, LayerFollowsTheMouseAtEveryZoom) {
  Open(KaxOpenFixture("letter.pdf"));
  EXPECT_FALSE(Layer()->isVisible());
  EXPECT_EQ(Layer()->scene(), Graphics()->scene());
  // The placement rectangle is expected to be 50 x 50 in the layer's coordinates at both zoom
  // factors, so its size there does not depend on the zoom.
  for (const double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    window_->View()->SetZoomDouble(zoom);
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    QTest::qWait(100);
    main_->StartAddingNewCheckBox();
    EXPECT_TRUE(main_->IsAddingFormField());
    EXPECT_TRUE(Layer()->isVisible());
    EXPECT_TRUE(Layer()->boundingRect().contains(Graphics()->scene()->sceneRect()));
    EXPECT_TRUE(Layer()->boundingRect().contains(item_->sceneBoundingRect()));
    EXPECT_EQ(Layer()->GetPlacementRect().size(), QSizeF(50, 50));

    const QPoint point = Viewport()->rect().center() - QPoint(30, 40);
    QTest::mouseMove(Viewport(), point);
    // The move is handled through the event system, so the test waits up to two seconds for the
    // layer to set its cursor before it looks at anything else that depends on the move.
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::overrideCursor() != nullptr; }, 2000));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // The expected corner is the pixel itself mapped back through scene and layer. The rectangle
    // hangs from the pointer by its top left corner, and both guides cross at that same point.
    const QPointF corner = Layer()->mapFromScene(Graphics()->mapToScene(point));
    EXPECT_EQ(Layer()->GetPlacementRect(), QRectF(corner, QSizeF(50, 50)));
    EXPECT_EQ(Layer()->GetVerticalX(), corner.x());
    EXPECT_EQ(Layer()->GetHorizontalY(), corner.y());
    EXPECT_TRUE(Layer()->IsRectangleVisible() && Layer()->IsVerticalVisible() &&
                Layer()->IsHorizontalVisible());

    // Out of the view: the pointer comes back, the rectangle and guides go.
    QEvent leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, so the checks below need no waiting.
    QCoreApplication::sendEvent(Viewport(), &leave);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(Layer()->IsRectangleVisible() || Layer()->IsVerticalVisible() ||
                 Layer()->IsHorizontalVisible());
    main_->CancelingAddOperation();
    EXPECT_FALSE(Layer()->isVisible());
    EXPECT_FALSE(main_->IsAddingFormField());
  }

  // A wait cursor already set is kept, and the children stay hidden, until it is gone.
  main_->StartAddingNewCheckBox();
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  QTest::mouseMove(Viewport(), At(QPointF(150, 150)));
  // The following checks expect that nothing happened. Letting the queued events run first makes
  // sure the mouse move has had its chance to change the cursor or show the rectangle.
  QCoreApplication::processEvents();
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_FALSE(Layer()->IsRectangleVisible());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(Viewport(), &leave);
  // Leaving does not take away a cursor the layer did not set.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // The test takes away its own wait cursor before cancelling. If the layer had put a cursor of
  // its own on the stack meanwhile, it would now be on show and the last check for null would rely
  // on cancelling to remove it.
  QGuiApplication::restoreOverrideCursor();
  main_->CancelingAddOperation();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // The same bounding rectangle again changes nothing.
  const QRectF bounds = Layer()->boundingRect();
  // A placement rectangle at a known position is set first, so that a reset caused by the call
  // below would show.
  Layer()->SetPlacementRect(QRectF(10, 20, 50, 50));
  Layer()->SetBoundingRect(bounds);
  EXPECT_EQ(Layer()->boundingRect(), bounds);
  EXPECT_EQ(Layer()->GetPlacementRect(), QRectF(10, 20, 50, 50));
}

TEST_F(FormFieldCommands, ClickAndDragPlaceTextFields) {
  Open(KaxOpenFixture("letter.pdf"));
  const QRectF page = item_->boundingRect();
  ASSERT_EQ(fields_->GetItemCount(), 0);

  // A click near the right edge: the default size, moved left to stay on the page.
  main_->StartAddingNewTextField();
  // With the default width of 200, a field starting 50 before the right edge would reach 150
  // beyond it. It is expected to slide left until its right side meets the page's, while its top
  // stays at the clicked height.
  const QPointF press(page.width() - 50, 100);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(press));
  ASSERT_EQ(fields_->GetItemCount(), 1);
  // The click lands on a whole pixel, so the expected top comes from that pixel mapped back to the
  // item and not from `press`, which can differ by a fraction.
  const QPointF shown = item_->mapFromScene(Graphics()->mapToScene(At(press)));
  // The item's geometry comes back from the field's /Rect: within the precision written there.
  const QRectF placed = fields_->GetItem(0)->GetGeometry();
  EXPECT_NEAR(placed.right(), page.right(), 1e-3);
  EXPECT_NEAR(placed.top(), shown.y(), 1e-3);
  EXPECT_NEAR(placed.width(), 200, 1e-3);
  EXPECT_NEAR(placed.height(), 100, 1e-3);
  EXPECT_EQ(fields_->GetItem(0)->GetName(), "Text1");
  // One click places one field and ends the placement: the layer hides, the cursor comes back, a
  // single undo step is there and the new field is the selection. The second placement therefore
  // has to be started again.
  EXPECT_FALSE(main_->IsAddingFormField());
  EXPECT_FALSE(Layer()->isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Stack()->GetCount(), 1);
  EXPECT_EQ(fields_->GetSelectedIndexes(), QList<quint32>{0});

  // A drag: the dragged rectangle, named with the next number.
  main_->StartAddingNewTextField();
  // Both ends are kept as pixels and mapped back for the expected rectangle. The drag is about 120
  // x 40, which is neither the default width nor the default height, so a field of default size
  // would fail the checks.
  const QPoint from = At(QPointF(40, 300)), to = At(QPointF(160, 340));
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(Viewport(), to);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
  ASSERT_EQ(fields_->GetItemCount(), 2);
  const QRectF dragged(item_->mapFromScene(Graphics()->mapToScene(from)),
                       item_->mapFromScene(Graphics()->mapToScene(to)));
  const QRectF geometry = fields_->GetItem(1)->GetGeometry();
  EXPECT_NEAR(geometry.left(), dragged.left(), 1e-3);
  EXPECT_NEAR(geometry.top(), dragged.top(), 1e-3);
  EXPECT_NEAR(geometry.width(), dragged.width(), 1e-3);
  EXPECT_NEAR(geometry.height(), dragged.height(), 1e-3);
  EXPECT_EQ(fields_->GetItem(1)->GetName(), "Text2");
  EXPECT_EQ(Stack()->GetCount(), 2);
  EXPECT_FALSE(Layer()->isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ExpectItemsAtFields();
}

// ---- alignment, centring, distribution ----

namespace {

// The three fields: centres at x 100, 130, 400 and page-space y -692, -662, -392.
const QRectF kA(50, -712, 100, 40), kB(110, -672, 40, 20), kC(350, -422, 100, 60);

}  // namespace

// Each row starts from the same saved base file, runs one command and saves the result. Only when
// all rows are done are the files read, in a single Dump, and compared with the rectangles the
// row's rule gives. A new arranging command needs just another row.
TEST_F(FormFieldCommands, ArrangingMovesFieldsByTheRules) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(AddText(kA, "A") && AddText(kB, "B") && AddText(kC, "C"));
  const fs::path base = SaveAs("base.pdf");
  const QRectF original[] = {kA, kB, kC};
  // This is taken while the first document is open. All rows reopen a copy of it, so the page
  // centre stays the same for them.
  const QRectF pageRect = fields_->GetPageRectInPageUnits();

  using Rule = std::function<QRectF(const QRectF& field, const QRectF& ref)>;
  // The rules work in page space, where y grows downwards: the top edge is y() and the bottom edge
  // is y() + height(). They receive the original rectangles, never ones already moved.
  struct Row {
    const char* name;
    void (MainFormFieldsControler::*slot)();
    QList<quint32> selection;  // the last is the reference
    Rule rule;                 // null: nothing moves
  };
  // The centring commands move the selection as one block, so the distances between the fields
  // stay. The block spans x 50 to 450 and y -712 to -362, with its centre at (250, -537). For a
  // page centred at (306, -396) all three fields move by dx = 56 and dy = 141.
  const QRectF all = kA.united(kB).united(kC);
  const double dx = pageRect.center().x() - all.center().x(), dy = pageRect.center().y() - all.center().y();
  // For "left" the reference is A at x 50, so B moves by -60 and C by -300. For "top" it is B at y
  // -672, so A goes 40 down and C 250 up. The distribution rows name B last, yet B is the one that
  // moves: the outer fields are found by position, not by selection order. Equal gaps instead of
  // equal centre distances would put B's centre at y -547 and not -542, so "distribute down" tells
  // the two rules apart.
  const Row rows[] = {
      {"left",
       &MainFormFieldsControler::AlignFormFieldsToLeftEdge,
       {1, 2, 0},
       [](QRectF f, QRectF r) { return f.translated(r.x() - f.x(), 0); }},
      {"right",
       &MainFormFieldsControler::AlignFormFieldsToRightEdge,
       {1, 2, 0},
       [](QRectF f, QRectF r) { return f.translated(r.right() - f.right(), 0); }},
      {"top",
       &MainFormFieldsControler::AlignFormFieldsToTopEdge,
       {0, 2, 1},
       [](QRectF f, QRectF r) { return f.translated(0, r.y() - f.y()); }},
      {"bottom",
       &MainFormFieldsControler::AlignFormFieldsToBottomEdge,
       {0, 2, 1},
       [](QRectF f, QRectF r) { return f.translated(0, r.bottom() - f.bottom()); }},
      {"horizontally",
       &MainFormFieldsControler::AlignFormFieldsHorizontally,
       {0, 1, 2},
       [](QRectF f, QRectF r) { return f.translated(0, r.center().y() - f.center().y()); }},
      {"vertically",
       &MainFormFieldsControler::AlignFormFieldsVertically,
       {0, 1, 2},
       [](QRectF f, QRectF r) { return f.translated(r.center().x() - f.center().x(), 0); }},
      {"centre across",
       &MainFormFieldsControler::CenterFormFieldsHorizontally,
       {0, 1, 2},
       [dx](QRectF f, QRectF) { return f.translated(dx, 0); }},
      {"centre down",
       &MainFormFieldsControler::CenterFormFieldsVertically,
       {0, 1, 2},
       [dy](QRectF f, QRectF) { return f.translated(0, dy); }},
      {"centre both",
       &MainFormFieldsControler::CenterFormFieldsHorizontallyAndVertically,
       {0, 1, 2},
       [dx, dy](QRectF f, QRectF) { return f.translated(dx, dy); }},
      // The middle field's centre goes half way: x 250, page-space y -542.
      {"distribute across",
       &MainFormFieldsControler::DistributeFormFieldsHorizontally,
       {2, 0, 1},
       [](QRectF f, QRectF) { return f == kB ? f.translated(250 - 130, 0) : f; }},
      {"distribute down",
       &MainFormFieldsControler::DistributeFormFieldsVertically,
       {2, 0, 1},
       [](QRectF f, QRectF) { return f == kB ? f.translated(0, -542 - -662) : f; }},
      {"reference alone", &MainFormFieldsControler::AlignFormFieldsToRightEdge, {1}, nullptr},
      {"two distributed", &MainFormFieldsControler::DistributeFormFieldsHorizontally, {0, 2}, nullptr},
  };
  std::vector<fs::path> saved;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Open(base);
    Select(row.selection);
    (main_->*row.slot)();
    // This holds for the rows without a rule too: a command that leaves every field where it was
    // still makes one undo step.
    ASSERT_EQ(Stack()->GetCount(), 1);
    ExpectItemsAtFields();
    // Saved files are collected in row order, so `saved[n]` belongs to `rows[n]` in the comparison
    // below.
    saved.push_back(SaveAs(std::string(row.name) + ".pdf"));
  }
  std::vector<fs::path> files = saved;
  files.push_back(base);
  const auto dumps = Dump(files);
  ASSERT_EQ(dumps.at(base.string()).size(), 3u);
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    const Row& row = rows[n];
    SCOPED_TRACE(row.name);
    const WidgetList& after = dumps.at(saved[n].string());
    ASSERT_EQ(after.size(), 3u);
    // Field indexes equal positions in `original`, because the fields were added in the order A,
    // B, C. The last selected index therefore picks the reference rectangle directly.
    const QRectF reference = original[row.selection.last()];
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // Widgets are compared by position: the n-th widget in the saved page's /Annots is taken to
      // be field n. A save that changed their order would fail here as well.
      ExpectPdfRect(after[i], row.rule ? row.rule(original[i], reference) : original[i]);
    }
  }
}

TEST_F(FormFieldCommands, UndoAndRedoStepTheSnapshots) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(AddText(kA, "A") && AddText(kB, "B") && AddText(kC, "C"));
  const fs::path base = SaveAs("base.pdf");
  // Entry 0 is the state before any command and entry n the state after n commands, so undoing
  // down to step n must give `states[n]` again.
  std::vector<std::vector<QRectF>> states{Rects()};
  // The fields are selected anew before each command, with C as the current one. The first step
  // brings A and B to x 350, the second brings B's centre from y -662 to -542, and the third moves
  // all three as a block. The ASSERT at the end leaves only the lambda, not the test.
  const auto arrange = [&] {
    Select({0, 1, 2});
    main_->AlignFormFieldsToLeftEdge();
    states.push_back(Rects());
    Select({0, 1, 2});
    main_->DistributeFormFieldsVertically();
    states.push_back(Rects());
    Select({0, 1, 2});
    main_->CenterFormFieldsHorizontallyAndVertically();
    states.push_back(Rects());
    ASSERT_EQ(Stack()->GetCount(), 3);
  };
  arrange();
  // Without a real change at every step, the undo and redo checks below would pass even if undo
  // did nothing.
  for (std::size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]) << i;
  for (int step = 2; step >= 0; --step) {
    Stack()->Undo();
    EXPECT_EQ(Rects(), states[step]) << "undo to " << step;
    ExpectItemsAtFields();
  }
  // Nothing moves twice: each redo gives the first run's result.
  for (int step = 1; step <= 3; ++step) {
    Stack()->Redo();
    EXPECT_EQ(Rects(), states[step]) << "redo to " << step;
    ExpectItemsAtFields();
  }
  const fs::path redone = SaveAs("redone.pdf");

  // Three undos give the base file's fields back, as qpdf reads them.
  Open(base);
  // The list starts over because `arrange` appends to it. With the old entries left in,
  // `states[3]` would no longer stem from this run. At the end `states[3]` is compared with the
  // file saved in the first run, which works because both runs start from the same fields.
  states = {Rects()};
  arrange();
  for (int i = 0; i < 3; ++i) Stack()->Undo();
  const fs::path undone = SaveAs("undone.pdf");
  const auto dumps = Dump({base, undone, redone});
  // Here rectangles, keys and the order of the widgets are compared at once, so an undo that
  // restores the geometry but leaves a changed entry behind fails.
  EXPECT_EQ(dumps.at(undone.string()), dumps.at(base.string()));
  const WidgetList& last = dumps.at(redone.string());
  ASSERT_EQ(last.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectPdfRect(last[i], states[3][i]);
}

// ---- adding and deleting ----

TEST_F(FormFieldCommands, AddAndDeleteUndoAndRedo) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("letter.pdf"));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(AddText(QRectF(50 + 100 * i, -700, 80, 30), QStringLiteral("F%1").arg(i)));
  ASSERT_EQ(fields_->GetItemCount(), 5);

  // Undoing the last add removes its item; redoing builds it again at its index, unselected.
  Stack()->Undo();
  EXPECT_EQ(fields_->GetItemCount(), 4);
  EXPECT_EQ(Page()->GetNumberOfFormFields(), 4u);
  Stack()->Redo();
  ASSERT_EQ(fields_->GetItemCount(), 5);
  EXPECT_EQ(fields_->GetItem(4)->GetName(), "F4");
  // Placing a field by mouse selects it, but a field that comes back through redo must not join
  // the selection.
  EXPECT_FALSE(fields_->GetSelectedIndexes().contains(4));
  ExpectItemsAtFields();
  const fs::path five = SaveAs("five.pdf");
  const std::vector<QRectF> fiveRects = Rects();

  // The higher index comes first here and second in the later run, so the result must not hang on
  // the selection order. Removing field 1 first would shift F3 to index 2, and a plain second
  // removal at 3 would then take F4. What must remain is F0, F2 and F4, which puts F2 at index 1.
  Select({3, 1});
  main_->FormFieldsHaveToBeDeleted();
  ASSERT_EQ(fields_->GetItemCount(), 3);
  EXPECT_EQ(fields_->GetItem(1)->GetName(), "F2");
  ExpectItemsAtFields();
  // One undo brings both fields back, so a deletion of several fields is a single step. Each must
  // return to its old index, not to the end, as the names show.
  Stack()->Undo();
  ASSERT_EQ(fields_->GetItemCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fields_->GetItem(i)->GetName(), QStringLiteral("F%1").arg(i));
  EXPECT_EQ(Rects(), fiveRects);
  ExpectItemsAtFields();
  Stack()->Redo();
  EXPECT_EQ(fields_->GetItemCount(), 3);
  const fs::path three = SaveAs("three.pdf");

  // The delete and undo are repeated on the saved file, so that `back` and `five` differ by
  // nothing but these two steps when their dumps are compared.
  Open(five);
  Select({1, 3});
  main_->FormFieldsHaveToBeDeleted();
  Stack()->Undo();
  const fs::path back = SaveAs("back.pdf");

  const auto dumps = Dump({five, three, back});
  EXPECT_EQ(dumps.at(five.string()).size(), 5u);
  EXPECT_EQ(dumps.at(three.string()).size(), 3u);
  EXPECT_EQ(dumps.at(back.string()), dumps.at(five.string()));
}

// ---- properties ----

TEST_F(FormFieldCommands, PropertyCommandsAndTheirUndo) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  // These are positions on the page of forms.pdf, used both for the items in the view and for the
  // widgets in the dump.
  constexpr quint32 kAgree = 1, kAgreeSecond = 2, kCombo = 7;
  const fs::path forms = KaxOpenFixture("forms.pdf");
  const QMap<QString, QVariant> checkBox{{"ToolTip", QStringLiteral("Read it first")}, {"Required", true}};
  const QMap<QString, QVariant> options{{"ComboBoxItems", QStringList{"One", "Two"}},
                                        {"ComboBoxExportedValues", QStringList{"1", "2"}}};
  const auto required = [this](quint32 index) { return fields_->GetItem(index)->IsRequired(); };
  fs::path edited, undone;
  // The same three steps run twice on a fresh copy: the first round saves them as they stand, the
  // second takes them back before saving. The two files are then compared with the fixture.
  for (const bool undo : {false, true}) {
    SCOPED_TRACE(undo ? "undone" : "edited");
    Open(forms);
    main_->ChangeFormProperties(1, kAgree, AcroFormField::FormFieldCheckBox, checkBox);
    ASSERT_EQ(Stack()->GetCount(), 1);
    // The command names only `kAgree`, yet the second widget must show the new tool tip and the
    // required mark too. The two act as widgets of one field, so a change to the field has to
    // refresh both items.
    for (const quint32 index : {kAgree, kAgreeSecond}) {
      // Tool tips come from the file and are shown as plain text.
      EXPECT_EQ(fields_->GetItem(index)->GetBorderRect()->toolTip(), Qt::convertFromPlainText("Read it first", Qt::WhiteSpaceNormal));
      EXPECT_TRUE(required(index));
    }
    main_->ChangeFormProperties(1, kCombo, AcroFormField::FormFieldComboBox, options);
    // An empty map and a kind without a command push nothing.
    main_->ChangeFormProperties(1, kCombo, AcroFormField::FormFieldComboBox, {});
    main_->ChangeFormProperties(1, kCombo, AcroFormField::FormFieldNone, {{"ToolTip", "x"}});
    // Two steps for two accepted calls: the check box change made one step although its map held
    // two properties, and the two calls above added none.
    ASSERT_EQ(Stack()->GetCount(), 2);
    // A state command flips the box and nothing else; undo and redo take it back and forth.
    const std::vector<QRectF> rects = Rects();
    // The model is fetched again at every call, so the answer reflects the document after undo and
    // redo and not an object kept from before.
    const auto agreed = [this] {
      return std::dynamic_pointer_cast<CheckBoxAcroForm>(Page()->GetFormField(int(kAgree)))->GetState();
    };
    // The checks are relative to the state found in the file, so they hold whether the box starts
    // on or off.
    const bool was = agreed();
    ASSERT_TRUE(
        Document()->PushUndoCommand(new CheckBoxChangeStateCommand(1, kAgree, Document(), main_, nullptr)));
    EXPECT_EQ(agreed(), !was);
    Stack()->Undo();
    EXPECT_EQ(agreed(), was);
    Stack()->Redo();
    EXPECT_EQ(agreed(), !was);
    EXPECT_EQ(Rects(), rects);
    EXPECT_EQ(Page()->GetFormField(int(kAgree))->GetToolTip(), "Read it first");
    if (!undo) {
      edited = SaveAs("edited.pdf");
      continue;
    }
    // The steps come off newest first: the state change, the drop-down's options, then the check
    // box properties. All three must go before the tool tip and the required mark are back to what
    // the file had.
    Stack()->Undo();
    Stack()->Undo();
    Stack()->Undo();
    EXPECT_NE(Page()->GetFormField(int(kAgree))->GetToolTip(), "Read it first");
    EXPECT_FALSE(required(kAgree));
    EXPECT_FALSE(required(kAgreeSecond));
    EXPECT_NE(fields_->GetItem(kAgreeSecond)->GetBorderRect()->toolTip(),
              Qt::convertFromPlainText("Read it first", Qt::WhiteSpaceNormal));
    undone = SaveAs("undone.pdf");
  }

  const auto dumps = Dump({forms, edited, undone});
  const WidgetList& after = dumps.at(edited.string());
  ASSERT_GT(after.size(), kCombo);
  for (const quint32 index : {kAgree, kAgreeSecond}) {
    // qpdf's JSON marks text strings with "u:", and json.dumps puts a space after each colon, so
    // the searched text has to follow that form exactly. In /Ff the required flag is bit position
    // 2, counted from 1, which has the value 2.
    EXPECT_NE(after[index].keys.find("\"/TU\": \"u:Read it first\""), std::string::npos) << after[index].keys;
    EXPECT_NE(after[index].keys.find("\"/Ff\": 2"), std::string::npos) << after[index].keys;
  }
  // /Opt stores each choice as a pair with the exported value first and the shown text second, so
  // "One" exported as "1" appears as ["u:1", "u:One"].
  EXPECT_NE(after[kCombo].keys.find("[[\"u:1\", \"u:One\"], [\"u:2\", \"u:Two\"]]"), std::string::npos)
      << after[kCombo].keys;
  EXPECT_EQ(dumps.at(undone.string()), dumps.at(forms.string()));
}

// ---- failures ----

// A refused add or delete fails with the library's own code, read back from the page's record.
TEST(FormFieldCommandErrors, LibraryCodesComeBack) {
  // Both ends of the range are included. Each library code has to survive the way into the page's
  // record and back, as the caller gets its error from there.
  for (std::int32_t code = Mosk::ERR_SUCCESS; code <= Mosk::ERR_MM_OUT_OF_RESOURCES; ++code)
    EXPECT_EQ(UnmapMoskErrorCode(MapMoskErrorCode(code)), code) << code;
  // Values that stand for no library code come back as the general unknown error.
  EXPECT_EQ(UnmapMoskErrorCode(ERR_SKIPPED), Mosk::ERR_UNKNOWN);
  EXPECT_EQ(UnmapMoskErrorCode(-3), Mosk::ERR_UNKNOWN);
}

TEST_F(FormFieldCommands, RefusedAddLeavesNoTrace) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("letter.pdf"));
  const fs::path before = KaxOpenFixture("letter.pdf");
  // The library refuses a check box of 4 x 4 points.
  auto* command = new AddNewFormFieldCommand(AcroFormField::FormFieldCheckBox, 1, 0, QRectF(100, -300, 4, 4),
                                             "Tiny", Document(), main_);
  EXPECT_FALSE(Document()->PushUndoCommand(command));
  // A refused command must not stay on the stack, since undoing it would try to remove a field
  // that was never added.
  EXPECT_FALSE(Stack()->CanUndo());
  EXPECT_EQ(fields_->GetItemCount(), 0);
  EXPECT_EQ(Page()->GetNumberOfFormFields(), 0u);
  // The page may still hold a half-made widget that neither count shows, so the saved file is
  // compared with the untouched fixture as well.
  const fs::path after = SaveAs("after.pdf");
  const auto dumps = Dump({before, after});
  EXPECT_EQ(dumps.at(after.string()), dumps.at(before.string()));
}

TEST_F(FormFieldCommands, NewFieldAfterASignatureTakesThePageCount) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  const fs::path signed_ = folder_ / "signed.pdf";
  // This makes a page with a text field at index 0 and a signature field without a value at index
  // 1. Source and target paths come in as the two arguments.
  const std::string script =
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1]); page=pdf.pages[0].obj\n"
      "def w(**k): return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot,"
      "Subtype=pikepdf.Name.Widget,P=page,F=4,**k))\n"
      "t=w(FT=pikepdf.Name.Tx,T=pikepdf.String('Name'),Rect=[50,700,200,720],DA=pikepdf.String('/Helv 0 Tf 0 "
      "g'))\n"
      "s=w(FT=pikepdf.Name.Sig,T=pikepdf.String('Sign'),Rect=[50,600,200,640])\n"
      "page.Annots=pikepdf.Array([t,s])\n"
      "pdf.Root.AcroForm=pikepdf.Dictionary(Fields=pikepdf.Array([t,s]),SigFlags=1)\n"
      "pdf.save(sys.argv[2])\n";
  RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(KaxOpenFixture("letter.pdf")) +
             " " + ShellQuote(signed_));
  Open(signed_);
  // The signature counts as a field of the page and has an item too. The next free index is
  // therefore 2. A number taken from the fields that have a model would be 1 and point at the
  // signature.
  const unsigned count = Page()->GetNumberOfFormFields();
  ASSERT_EQ(count, 2u);
  ASSERT_EQ(fields_->GetItemCount(), 2);
  main_->StartAddingNewTextField();
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(QPointF(100, 300)));
  ASSERT_EQ(fields_->GetItemCount(), 3);
  ASSERT_EQ(Page()->GetNumberOfFormFields(), 3u);
  const auto added = Page()->GetFormField(2);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->GetPartialName(), "Text1");
  EXPECT_EQ(fields_->GetItem(2)->GetName(), "Text1");
  // Undo has to remove the field at index 2 and leave the signature in front of it alone, and redo
  // must put the field back behind it.
  Stack()->Undo();
  EXPECT_EQ(fields_->GetItemCount(), 2);
  EXPECT_EQ(Page()->GetNumberOfFormFields(), 2u);
  Stack()->Redo();
  ASSERT_EQ(fields_->GetItemCount(), 3);
  EXPECT_EQ(fields_->GetItem(2)->GetName(), "Text1");
  ExpectItemsAtFields();
}


// ---- moving, resizing, same size ----

TEST_F(FormFieldCommands, MoveResizeAndSameSizeUndoAndRedo) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(AddText(kA, "A") && AddText(kB, "B") && AddText(kC, "C"));
  const fs::path base = SaveAs("base.pdf");
  const std::vector<QRectF> original = Rects();

  // The offset comes with y upwards: the fields go right and up.
  main_->FormFieldsHaveToMove(1, 10, -5, {0, 2});
  ASSERT_EQ(Stack()->GetCount(), 1);
  // An offset of (10, -5) adds 10 to x and 5 to page-space y, because the sign of y turns between
  // the two systems. A goes from (50, -712) to (60, -707), which in the PDF takes its top from 712
  // to 707. B is not in the list and stays.
  EXPECT_EQ(Rects(), (std::vector<QRectF>{kA.translated(10, 5), kB, kC.translated(10, 5)}));
  ExpectItemsAtFields();

  // Fractions of a half and a quarter are exact in binary, so the size comes through the
  // calculation unrounded.
  const QRectF resized(60, -600, 123.5, 17.25);
  main_->FormFieldHasToResize(1, 1, resized);
  ASSERT_EQ(Stack()->GetCount(), 2);
  EXPECT_EQ(Rects()[1], resized);
  ExpectItemsAtFields();
  // The same rectangle again is still a step of its own.
  main_->FormFieldHasToResize(1, 1, resized);
  ASSERT_EQ(Stack()->GetCount(), 3);

  // Same height as the current field B (17.25 high), each keeping its top and left edges.
  Select({0, 2, 1});
  main_->SetFormFieldsToSameHeight();
  ASSERT_EQ(Stack()->GetCount(), 4);
  const std::vector<QRectF> sized = Rects();
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(sized[i].height(), resized.height());
    // The top edge is kept and the bottom edge moves. A, at y -707 after the move, shrinks from a
    // height of 40 to 17.25 and then ends at -689.75.
    EXPECT_DOUBLE_EQ(sized[i].top(), original[i].translated(10, 5).top());
    EXPECT_DOUBLE_EQ(sized[i].width(), original[i].width());
    EXPECT_DOUBLE_EQ(sized[i].left(), original[i].left() + 10);
  }
  EXPECT_EQ(sized[1], resized);
  ExpectItemsAtFields();

  // Undo walks back to the start, the items with it; redo comes back to the same rectangles.
  for (int i = 0; i < 4; ++i) Stack()->Undo();
  EXPECT_EQ(Rects(), original);
  ExpectItemsAtFields();
  // Four steps stand on the stack: the move, the two equal resizes and the common height. Each
  // must be undone and redone once for the rectangles to match again.
  for (int i = 0; i < 4; ++i) Stack()->Redo();
  EXPECT_EQ(Rects(), sized);
  ExpectItemsAtFields();
  const fs::path redone = SaveAs("redone.pdf");

  // Width and both, and an undo saved, read by qpdf.
  struct Row {
    const char* name;
    void (MainFormFieldsControler::*slot)();
    // The size expected for all three fields; -1 means that this dimension keeps its original
    // value.
    double width, height;
  };
  const Row rows[] = {
      {"width", &MainFormFieldsControler::SetFormFieldsToSameWidth, kB.width(), -1},
      {"both", &MainFormFieldsControler::SetFormFieldToSameSize, kB.width(), kB.height()},
  };
  // The order in this list matters further down: the file of row n is `files[2 + n]`, behind base
  // and redone, and the undone copy is the last entry.
  std::vector<fs::path> files{base, redone};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Open(base);
    Select({0, 2, 1});
    (main_->*row.slot)();
    ASSERT_EQ(Stack()->GetCount(), 1);
    ExpectItemsAtFields();
    files.push_back(SaveAs(std::string(row.name) + ".pdf"));
  }
  Open(base);
  main_->FormFieldsHaveToMove(1, 10, -5, {0, 1, 2});
  Stack()->Undo();
  files.push_back(SaveAs("undone.pdf"));
  const auto dumps = Dump(files);
  EXPECT_EQ(dumps.at(files.back().string()), dumps.at(base.string()));
  const WidgetList& last = dumps.at(redone.string());
  ASSERT_EQ(last.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectPdfRect(last[i], sized[i]);
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(rows[n].name);
    const WidgetList& after = dumps.at(files[2 + n].string());
    ASSERT_EQ(after.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      QRectF r = original[i];
      // Qt's setWidth and setHeight keep the left and the top edge and move the opposite one,
      // which is how the commands are expected to size a field.
      if (rows[n].width > -1) r.setWidth(rows[n].width);
      if (rows[n].height > -1) r.setHeight(rows[n].height);
      ExpectPdfRect(after[i], r);
    }
  }
}

// ---- the form actions ----

namespace {

// Makes `view` the actions' current view for the test's span, and forgets it at the end.
class CurrentViewScope {
 public:
  explicit CurrentViewScope(MainDocView* view) : view_(view) { ActionManager::Instance()->SwapDocument(nullptr, view); }
  ~CurrentViewScope() { ActionManager::Instance()->SwapDocument(view_, nullptr); }
  // The manager is told both the old and the new view. `view_` has to follow, so that the
  // destructor withdraws the view that is current then and not the first one.
  void Switch(MainDocView* view) {
    ActionManager::Instance()->SwapDocument(view_, view);
    view_ = view;
  }

 private:
  // Not owned. The view must outlive this object, because the destructor still passes it on.
  MainDocView* view_;
};

// The ids among 107 to 131 that are enabled now.
QList<int> EnabledFormActions() {
  QList<int> out;
  for (int id = 107; id <= 131; ++id) {
    // These two ids never appear in the result, whatever their state, so the expected lists must
    // leave them out too.
    if (id == 113 || id == 115) continue;
    if (ActionManager::Instance()->GetAction(id)->isEnabled()) out.append(id);
  }
  return out;
}

// Both ends are included: IdRange(107, 112) gives six ids.
QList<int> IdRange(int first, int last) {
  QList<int> out;
  for (int id = first; id <= last; ++id) out.append(id);
  return out;
}

}  // namespace

TEST_F(FormFieldCommands, ActionStatesFollowTheSelection) {
  Open(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(AddText(kA, "A") && AddText(kB, "B") && AddText(kC, "C"));
  const QList<int> add = IdRange(107, 112);
  // The sets grow with the selection. Ids 107 to 112 are on even without an active page, one field
  // adds 114, 116 and 131, a second adds 117 to 122 and 125 to 130, and 123 and 124 come only with
  // the third.
  const QList<int> one = add + QList<int>{114, 116, 131};
  QList<int> two = add + QList<int>{114, 116};
  two += IdRange(117, 122);
  two += IdRange(125, 131);
  const QList<int> three = add + QList<int>{114, 116} + IdRange(117, 131);
  struct Row {
    const char* name;
    bool active;
    QList<quint32> selection;
    QList<int> enabled;
  };
  const Row rows[] = {
      {"no active page", false, {}, add},
      {"none selected", true, {}, add},
      {"one", true, {0}, one},
      {"two", true, {0, 1}, two},
      {"three", true, {0, 1, 2}, three},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Passing null leaves no page active, which is the first row. The later rows make the page
    // active again before selecting on it.
    main_->ManageActiveFormFieldControler(row.active ? fields_ : nullptr);
    if (row.active) Select(row.selection);
    std::vector<int> got, want;
    for (int id : EnabledFormActions()) got.push_back(id);
    for (int id : row.enabled) want.push_back(id);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST_F(FormFieldCommands, ActionsReachTheCurrentViewOnly) {
  Open(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(AddText(kA, "A") && AddText(kB, "B") && AddText(kC, "C"));
  ViewKitWindow other(KaxOpenFixture("forms.pdf"), QSize(600, 500));
  ASSERT_TRUE(other.Exposed());
  // Declared after `other`, so it is destroyed first and takes the view out of the manager while
  // the windows still exist.
  CurrentViewScope current(other.View());
  Select({1, 2, 0});
  ActionManager* actions = ActionManager::Instance();
  // The three added fields are already steps on the stack, so the counts below are taken from
  // here.
  const int start = Stack()->GetCount();
  actions->GetAction(117)->trigger();
  EXPECT_EQ(Stack()->GetCount(), start);
  EXPECT_EQ(other.Document()->GetUndoStack()->GetCount(), 0);

  current.Switch(window_->View());
  actions->GetAction(117)->trigger();
  ASSERT_EQ(Stack()->GetCount(), start + 1);
  // Field 0 was selected last, so A at x 50 is the reference: B moves by -60 and C by -300, with
  // every y unchanged. The selection made while the other view was current is still there.
  EXPECT_EQ(Rects(), (std::vector<QRectF>{kA, kB.translated(kA.x() - kB.x(), 0), kC.translated(kA.x() - kC.x(), 0)}));
  // Escape ends a placement; Delete takes the selection away as one step.
  actions->GetAction(107)->trigger();
  EXPECT_TRUE(main_->IsAddingFormField());
  actions->GetAction(133)->trigger();
  EXPECT_FALSE(main_->IsAddingFormField());
  Select({0, 2});
  actions->GetAction(131)->trigger();
  // Only the alignment and the deletion count. The placement that was started and ended in between
  // leaves no step.
  ASSERT_EQ(Stack()->GetCount(), start + 2);
  EXPECT_EQ(Page()->GetNumberOfFormFields(), 1u);
}

// ---- pending field values ----

namespace {

// Sets the text of field 0 on its first run, and then fails when asked to.
class SetTextForTest : public FormFieldsCommand {
 public:
  SetTextForTest(const QString& text, bool fail, PdfDocument* document, MainFormFieldsControler* controller)
      : FormFieldsCommand(1, document, controller, nullptr), text_(text), fail_(fail) {}

 protected:
  // Only the first run is given here. Undo, redo and the clean-up after a failure are left to the
  // base class, which is what the test below checks. The value is set before the throw, so that a
  // failed run has a change to take back.
  void OnFirstRedo() override {
    auto text = std::dynamic_pointer_cast<TextAcroForm>(GetPdfPage("SetTextForTest")->GetFormField(0));
    ASSERT_NE(text, nullptr);
    text->SetValue(text_);
    if (fail_) throw Mosk::Error(Mosk::ERR_UNKNOWN, "SetTextForTest", __LINE__);
  }

 private:
  QString text_;
  bool fail_;
};

}  // namespace

TEST_F(FormFieldCommands, PendingValuesFollowUndoAndRedo) {
  Open(KaxOpenFixture("forms.pdf"));
  const auto value = [this] {
    return std::dynamic_pointer_cast<TextAcroForm>(Page()->GetFormField(0))->GetValue();
  };
  const QString original = value();
  ASSERT_TRUE(Document()->PushUndoCommand(new SetTextForTest("one", false, Document(), main_)));
  ASSERT_TRUE(Document()->PushUndoCommand(new SetTextForTest("two", false, Document(), main_)));
  EXPECT_EQ(value(), "two");
  // A failed first run leaves the value it had.
  EXPECT_FALSE(Document()->PushUndoCommand(new SetTextForTest("bad", true, Document(), main_)));
  EXPECT_EQ(value(), "two");
  // The failed command must not be on the stack, so this undo reaches the step that set "two" and
  // gives "one".
  Stack()->Undo();
  EXPECT_EQ(value(), "one");
  Stack()->Undo();
  EXPECT_EQ(value(), original);
  Stack()->Redo();
  EXPECT_EQ(value(), "one");
  Stack()->Redo();
  EXPECT_EQ(value(), "two");
  // A command that changes no value leaves the others alone.
  main_->FormFieldsHaveToMove(1, 3, 4, {0});
  // The history is now "one", "two" and the move. The first undo takes back only the move and must
  // leave the text at "two"; the second goes from "two" to "one".
  Stack()->Undo();
  EXPECT_EQ(value(), "two");
  Stack()->Undo();
  EXPECT_EQ(value(), "one");
  // The save writes the value the history stands at.
  const fs::path saved = SaveAs("one.pdf");
  // Opening the saved file again drops all values held in memory, so the text read now comes from
  // the file. It is "one" although "two" was still waiting to be redone.
  Open(saved);
  EXPECT_EQ(value(), "one");
}

TEST_F(FormFieldCommands, RequiredEntryShowsAndTogglesTheFlag) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(AddText(kA, "A") && AddText(kB, "B"));
  const fs::path base = SaveAs("base.pdf");
  // Triggered actions reach only the view the manager holds as current, so this is needed before
  // the first trigger.
  CurrentViewScope current(window_->View());
  Action* required = ActionManager::Instance()->GetAction(116);
  const auto flag = [this] { return Page()->GetFormField(1)->GetFlag(AcroFormField::FlagRequired); };
  Select({1});
  MenuAnswerer closer;
  main_->ShowFormFieldContextMenu({});
  // The check mark is read only after the menu was shown, here and in the second round, since
  // showing the menu is what brings it in line with the selected field.
  EXPECT_FALSE(required->isChecked());
  required->trigger();
  ASSERT_EQ(Stack()->GetCount(), 1);
  EXPECT_TRUE(flag());
  EXPECT_TRUE(fields_->GetItem(1)->IsRequired());
  main_->ShowFormFieldContextMenu({});
  EXPECT_TRUE(required->isChecked());
  required->trigger();
  ASSERT_EQ(Stack()->GetCount(), 2);
  EXPECT_FALSE(flag());
  Stack()->Undo();
  EXPECT_TRUE(flag());
  EXPECT_TRUE(fields_->GetItem(1)->IsRequired());
  Stack()->Redo();
  EXPECT_FALSE(flag());
  const fs::path twice = SaveAs("twice.pdf");
  const auto dumps = Dump({base, twice});
  // Setting the flag and clearing it again must leave the file's entries as they were. A changed
  // /Ff would show, as the keys are compared as text.
  EXPECT_EQ(dumps.at(twice.string()), dumps.at(base.string()));
}

// ---- names and groups ----

TEST_F(FormFieldCommands, NewNamesSkipTheNumbersOfFieldsAndGroups) {
  Open(KaxOpenFixture("letter.pdf"));
  ASSERT_TRUE(AddText(kA, "Text1") && AddText(kB, "Text2") && AddText(kC, "Plain"));
  main_->StartAddingNewTextField();
  // "Text1" and "Text2" hold the numbers 1 and 2, while "Plain" carries none, so the next name
  // ends in 3.
  EXPECT_EQ(main_->GetNewFieldName(), "Text3");
  main_->CancelingAddOperation();
  ASSERT_TRUE(Document()->PushUndoCommand(new AddNewFormFieldCommand(
      AcroFormField::FormFieldRadioButton, 1, Page()->GetNumberOfFormFields(), QRectF(300, -300, 20, 20), "Group1",
      Document(), main_)));
  EXPECT_EQ(main_->GetRadioButtonGroup("Group1").size(), 1);
  main_->StartAddingNewRadioButton();
  // "Group2" is not in use as a name, yet the number 2 already belongs to "Text2", so the first
  // free number is 3 for groups as well.
  EXPECT_EQ(main_->GetNewFieldName(), "Group3");
  main_->CancelingAddOperation();
}

TEST_F(FormFieldCommands, RadioGroupSpansPagesUntilItsLastButtonGoes) {
  Open(KaxOpenFixture("fieldkinds.pdf"));
  // The group is asked from the main controller and can hold items of other pages. Its pointers
  // are used only until the deletion below; after that the group is fetched again.
  const QList<ProxyFormFieldItem*> group = main_->GetRadioButtonGroup("choice");
  ASSERT_EQ(group.size(), 3);
  int indexA = -1;
  for (int i = 0; i < fields_->GetItemCount(); ++i)
    if (group.contains(fields_->GetItem(i)) && indexA < 0) indexA = i;
  // This stops the test before a -1 is turned into quint32, where it would become a huge field
  // index.
  ASSERT_GE(indexA, 0);
  Select({quint32(indexA)});
  main_->FormFieldsHaveToBeDeleted();
  EXPECT_EQ(main_->GetRadioButtonGroup("choice").size(), 2);
  Stack()->Undo();
  EXPECT_EQ(main_->GetRadioButtonGroup("choice").size(), 3);
}

TEST_F(FormFieldCommands, RestrictedCopyTakesNoFormCommand) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "needs qpdf";
  const fs::path locked = folder_ / "locked.pdf";
  // The two options set to n withdraw the permissions to fill in forms and to change annotations,
  // so the document opens but must refuse edits to its fields.
  ASSERT_TRUE(ExitsWith("qpdf --encrypt '' own 128 --use-aes=y --form=n --annotate=n -- " +
                        ShellQuote(KaxOpenFixture("letter.pdf")) + " " + ShellQuote(locked)));
  Open(locked);
  main_->StartAddingNewTextField();
  // The placement is ended by a direct call instead of a click, so the refusal has to come from
  // the controller itself and not from a disabled button.
  main_->AddNewFormField(QPointF(50, 50));
  EXPECT_EQ(Stack()->GetCount(), 0);
  EXPECT_EQ(Page()->GetNumberOfFormFields(), 0u);
  // Leaving the page and entering it again makes the action states be worked out anew. In an
  // unrestricted file ids 107 to 112 stay on even with nothing selected, so an empty list shows
  // that the restriction turns those off too.
  main_->ManageActiveFormFieldControler(nullptr);
  main_->ManageActiveFormFieldControler(fields_);
  EXPECT_TRUE(EnabledFormActions().isEmpty());
}

}  // namespace Velmora::Kax::Testing::formfieldcommands_test
