// Edits that must keep what the file showed: each kind of annotation moved, resized and (a free
// text's callout) dragged with the mouse in the program's window, every gesture one undo step
// that undo takes back, and the saved file still drawing every annotation from its appearance
// where the item showed it (pikepdf, pdftoppm, pdftotext). Also the stamp's Properties dialog,
// gestures that change nothing, a line without LL, and the page's pop-up notes opened and
// closed together.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/FreeText/freetextannotationedititem.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/rectshapeannotationviewitem.h"
#include "Kax/Annotations/PopUp/popupannotation.h"
#include "Kax/Annotations/PopUp/popupannotationviewitem.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/undostack.h"
#include "pdf/dal/annotation.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/menukit.h"
#include "tests/Kax/uidriver.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationediting_appearance_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with appearances of another tool's making: the stamp draws a picture under its
// text, the free text's callout gets an open arrow, a second free text without callout says
// "Plain box" with its own font, the screen draws a grey box, an ink (kCurvedInk) draws its
// stroke as two curves from a box off the origin while its InkList keeps five points of them,
// and the line loses LL (the second output keeps it).
const char* kAppearanceVariant = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, Stream
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
def form(w, h, content, resources):
    s = Stream(pdf, content)
    s.Type = Name.XObject; s.Subtype = Name.Form; s.BBox = Array([0, 0, w, h]); s.Resources = resources
    return s
st = annots[14]
r = [float(v) for v in st.Rect]; w = r[2] - r[0]; h = r[3] - r[1]
img = Stream(pdf, bytes([120, 200, 255] * 4))
img.Type = Name.XObject; img.Subtype = Name.Image; img.Width = 2; img.Height = 2
img.ColorSpace = Name.DeviceRGB; img.BitsPerComponent = 8
old = st.AP.N
res = Dictionary(Font=old.Resources.Font, XObject=Dictionary(Im0=img))
st.AP = Dictionary(N=form(w, h, b'q %g 0 0 %g 0 0 cm /Im0 Do Q\n' % (w, h) + old.read_bytes(), res))
ft = annots[2]
ft.LE = Name.OpenArrow
ft.Rect = Array([195, 490, 502, 544])
ft.CL = Array([200, 530, 250, 530, 300, 517])
ft.RD = Array([105, 2, 2, 2])
helv0 = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
ft.AP = Dictionary(N=form(307, 54, b'0 G 1 w 5 40 m 55 40 l 105 27 l S 105.5 2.5 199 49 re S '
                              b'BT /Helv 12 Tf 1 0 0 1 110 24 Tm (Free text) Tj ET', Dictionary(Font=Dictionary(Helv=helv0))))
helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
plain = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, Rect=Array([430, 130, 590, 170]),
                   Contents=pikepdf.String('Plain box'), DA=pikepdf.String('/Helv 12 Tf 0 g'), F=4,
                   AP=Dictionary(N=form(160, 40, b'0 G 1 w 0.5 0.5 159 39 re S BT /Helv 12 Tf 1 0 0 1 6 14 Tm (Plain box) Tj ET',
                                        Dictionary(Font=Dictionary(Helv=helv)))))
annots.append(pdf.make_indirect(plain))
annots[20].Rect = Array([430, 390, 590, 438])
annots[20].AP = Dictionary(N=form(160, 48, b'0.5 g 0 0 160 48 re f', Dictionary()))
curve = form(140, 110, b'0 0.5 0 RG 2 w 1 J 210 70 m 230 170 290 170 300 110 c 310 60 330 80 335 160 c S', Dictionary())
curve.BBox = Array([200, 60, 340, 170])
annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Ink, Rect=Array([200, 60, 340, 170]), F=4,
                                           C=Array([0, 0.5, 0]), BS=Dictionary(W=2, S=Name.S),
                                           InkList=Array([Array([210, 70, 255, 150, 300, 110, 320, 80, 335, 160])]),
                                           AP=Dictionary(N=curve))))
pdf.save(sys.argv[3])
del annots[3]['/LL']
pdf.save(sys.argv[2])
)PY";

// For each index after the file: "index|has an N stream|Rect|pixels inside Rect that differ
// from the page drawn without annotations (pdftoppm, 72 dpi)|Contents|L".
const char* kAppearanceCheck = R"PY(
import sys, subprocess, tempfile, os, pikepdf
from PIL import Image, ImageChops
f = sys.argv[1]
d = tempfile.mkdtemp()
subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-png', f, d + '/a'], check=True)
subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-png', '-hide-annotations', f, d + '/b'], check=True)
names = sorted(os.listdir(d))
a = Image.open(d + '/' + names[0]).convert('RGB')
b = Image.open(d + '/' + names[1]).convert('RGB')
p = pikepdf.open(f)
pg = p.pages[0]
H = float(pg.MediaBox[3])
g = lambda v: '%g' % round(float(v), 1)
for i in (int(x) for x in sys.argv[2:]):
    x = pg.Annots[i]
    r = [float(v) for v in x.Rect]
    box = (int(r[0]) + 1, int(H - r[3]) + 1, int(r[2]) - 1, int(H - r[1]) - 1)
    diff = ImageChops.difference(a.crop(box), b.crop(box)).convert('L').point(lambda v: 255 if v > 40 else 0)
    changed = sum(1 for v in diff.getdata() if v)
    n = '/AP' in x and '/N' in x.AP and isinstance(x.AP.N, pikepdf.Stream)
    print(i, int(n), ' '.join(g(v) for v in r), changed, str(x.get('/Contents', '')),
          ' '.join(g(v) for v in x.get('/L', [])), sep='|')
)PY";

std::vector<std::vector<std::string>> AppearanceRead(const fs::path& file, const std::vector<int>& indices) {
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kAppearanceCheck) + " " + ShellQuote(file);
  for (int index : indices) command += " " + std::to_string(index);
  std::vector<std::vector<std::string>> rows;
  std::istringstream out(RunCommand(command));
  for (std::string line; std::getline(out, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    if (!line.empty() && line.back() == '|') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

std::vector<double> AppearanceNumbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

constexpr int kCurvedInk = 27;

// What undo must give back of an annotation: its rectangle, whether it has an appearance,
// its contents.
struct AppearanceState {
  QRectF rect;
  bool appearance = false;
  QString contents;
};

// Closes every message box that comes up (an error dialog would hold the test in its exec)
// and counts them.
class AppearanceErrorBoxes {
 public:
  AppearanceErrorBoxes() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts_.push_back(box->text().toStdString());
        box->reject();
      }
    });
    timer_.start(10);
  }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  QTimer timer_;
  std::vector<std::string> texts_;
};

}  // namespace

class AnnotationAppearanceEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UiDriver::HavePikepdfAndPoppler()) GTEST_SKIP() << "pikepdf, PIL, pdftoppm and pdftotext are needed";
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    noLL_ = ui_->Scratch("variant.pdf");
    withLL_ = ui_->Scratch("variant-ll.pdf");
    AnnotationKitVariant(kAppearanceVariant, {noLL_, withLL_});
    ASSERT_TRUE(fs::exists(noLL_) && fs::exists(withLL_));
  }
  void TearDown() override {
    // Closing a modified tab would ask whether to save it.
    if (ui_) ui_->UndoAll();
    ui_.reset();
  }

  static Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }
  UndoStack* Stack() const { return qobject_cast<PdfDocument*>(ui_->View()->GetDocument())->GetUndoStack(); }
  AnnotationController* Annotations() const { return ui_->View()->GetAnnotationController(); }
  QString Label() const {
    QLabel* label = ui_->Window()->GetMainTabWidget()->GetMainTabBar()->GetTabLabel(0);
    return label ? label->text() : QString();
  }
  AnnotationViewItem* Item(int index) const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return AnnotationKitShownItem(ui_->View(), index);
  }
  // A point of an item (its own coordinates) in page units from the page's top left.
  QPointF PageAt(QGraphicsItem* item, QPointF local) const {
    return ui_->FromViewport(1, ui_->View()->GetGraphicsView()->mapFromScene(item->mapToScene(local)));
  }
  // A point of the model's scene coordinates (y = -top) in page units from the top.
  static QPointF FromScene(QPointF p) { return {p.x(), 792 + p.y()}; }
  AppearanceState State(int index) const {
    AnnotationViewItem* item = Item(index);
    if (!item) return {};
    Annotation* model = item->GetAnnotation();
    AppearanceState state{model->GetBoundingRect(), false, model->GetAnnotationContent()};
    LockableGuard guard(model->GetPage()->GetDocument());
    state.appearance = model->GetLibraryAnnotation()->GetNormalAppearanceForm().IsNotNull();
    return state;
  }
  // Scrolls the pages so that the item and 80 page units round it are in the viewport.
  void Show(AnnotationViewItem* item) const {
    const QRectF around = item->mapRectToScene(item->GetBorderRect());
    const qreal margin =
        80 * around.width() / std::max<qreal>(item->GetAnnotation()->GetBoundingRect().width(), 1);
    ui_->View()->GetGraphicsView()->ensureVisible(around, int(margin), int(margin));
    QCoreApplication::processEvents();
  }
  void Save() {
    Act(2)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<UiDriver> ui_;
  fs::path noLL_;
  fs::path withLL_;
};

// Each kind moved, resized and its callout dragged by the mouse: one step each, which undo
// takes back to the values before and redo brings again; no error dialog. Saved, every one
// still has its appearance, drawn inside its new Rect, and the texts are still there.
TEST_F(AnnotationAppearanceEditTest, GesturesKeepEachKindsAppearance) {
  const fs::path file = ui_->Scratch("table.pdf");
  fs::copy_file(withLL_, file);
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  AppearanceErrorBoxes errors;

  // Where a gesture grabs the item, in page units.
  using Grab = std::function<QPointF(AnnotationViewItem*)>;
  const Grab centre = [this](AnnotationViewItem* item) {
    return PageAt(item, item->GetBorderRect().center());
  };
  const Grab corner = [this](AnnotationViewItem* item) {
    auto* shape = qobject_cast<RectShapeAnnotationViewItem*>(item);
    // A unit inside the corner: the viewport's rounding must not leave the item's shape.
    return PageAt(item, (shape ? shape->GetInnerRect().bottomRight() : item->GetBorderRect().bottomRight()) -
                            QPointF(1, 1));
  };
  const Grab editArea = [this](AnnotationViewItem* item) {
    auto* area = static_cast<FreeTextAnnotationViewItem*>(item)->GetEditArea();
    const QRectF box = area->GetBox();
    return PageAt(area, box.center());
  };
  const Grab editAreaEdge = [this](AnnotationViewItem* item) {
    auto* area = static_cast<FreeTextAnnotationViewItem*>(item)->GetEditArea();
    const QRectF box = area->GetBox();
    return PageAt(area, QPointF(box.right() + area->lineWidth, box.center().y()));
  };
  const Grab calloutStart = [](AnnotationViewItem* item) {
    auto* model = static_cast<FreeTextAnnotation*>(item->GetAnnotation());
    return FromScene(model->GetCalloutCoordinates().value(0));
  };
  const Grab lineMiddle = [](AnnotationViewItem* item) {
    const QVector<QPointF> points = static_cast<LineAnnotation*>(item->GetAnnotation())->GetLineCoordinates();
    return FromScene((points.value(0) + points.value(1)) / 2);
  };
  const Grab lineEnd = [](AnnotationViewItem* item) {
    return FromScene(static_cast<LineAnnotation*>(item->GetAnnotation())->GetLineCoordinates().value(1));
  };
  const Grab inkPoint = [](AnnotationViewItem* item) {
    return FromScene(static_cast<InkAnnotation*>(item->GetAnnotation())->GetLines().value(0).value(1));
  };
  // An editable screen takes the mouse on its frame: a quarter down its left edge, away from
  // the handles.
  const Grab frame = [this](AnnotationViewItem* item) {
    const QRectF r = item->GetBorderRect();
    return PageAt(item, QPointF(r.left(), r.top() + r.height() / 4));
  };
  const Grab inkCorner = [this](AnnotationViewItem* item) {
    return PageAt(item, item->GetBorderRect().topLeft() + QPointF(1, 1));
  };
  struct Gesture {
    const char* what;
    Grab select;
    Grab from;
    QPointF by;
  };
  struct Row {
    int index;
    const char* kind;
    std::vector<Gesture> gestures;
  };
  const std::vector<Row> rows{
      {14,
       "stamp with a picture",
       {{"move", centre, centre, {10, -40}}, {"resize", centre, corner, {30, 20}}}},
      {2,
       "free text with a callout and an ending",
       {{"move", editArea, editArea, {20, 20}},
        {"resize", editArea, editAreaEdge, {30, 0}},
        {"callout", editArea, calloutStart, {-30, -20}}}},
      {26,
       "free text without callout",
       {{"move", editArea, editArea, {-30, -30}}, {"resize", editArea, editAreaEdge, {40, 0}}}},
      {4, "square", {{"move", centre, centre, {15, 10}}, {"resize", centre, corner, {20, 15}}}},
      {13, "ink", {{"move", inkPoint, inkPoint, {10, 12}}, {"resize", inkPoint, inkCorner, {-20, -10}}}},
      {3, "line", {{"move", lineMiddle, lineMiddle, {20, 15}}, {"resize", lineMiddle, lineEnd, {15, 10}}}},
      {20, "screen", {{"move", frame, frame, {-20, -20}}, {"resize", frame, corner, {10, 10}}}},
  };

  std::vector<int> indices;
  for (const Row& row : rows) {
    indices.push_back(row.index);
    for (const Gesture& gesture : row.gestures) {
      SCOPED_TRACE(std::string(row.kind) + ": " + gesture.what);
      AnnotationViewItem* item = Item(row.index);
      ASSERT_NE(item, nullptr);
      Show(item);
      ui_->Click(1, gesture.select(item));
      item = Item(row.index);
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(item->IsInEditState());
      const AppearanceState before = State(row.index);
      const int steps = Stack()->GetCount();
      const QPointF from = gesture.from(item);
      ui_->Drag(1, from, from + gesture.by);
      ASSERT_EQ(Stack()->GetCount(), steps + 1) << "one step";
      const AppearanceState after = State(row.index);
      EXPECT_NE(after.rect, before.rect);
      EXPECT_TRUE(after.appearance);
      EXPECT_EQ(after.contents, before.contents);
      Act(12)->trigger();
      const AppearanceState undone = State(row.index);
      EXPECT_EQ(undone.rect, before.rect);
      EXPECT_EQ(undone.appearance, before.appearance);
      EXPECT_EQ(undone.contents, before.contents);
      Act(13)->trigger();
      const AppearanceState redone = State(row.index);
      EXPECT_EQ(redone.rect, after.rect);
      EXPECT_TRUE(redone.appearance);
    }
    // The stack holds ten steps: each kind's are saved (which ends the history) before the next.
    Save();
  }
  EXPECT_TRUE(errors.Texts().empty()) << errors.Texts().front();

  // Where the items show them, as the file stores it (y upwards).
  std::map<int, QRectF> shown;
  for (int index : indices) shown[index] = Item(index)->GetAnnotation()->GetBoundingRect();
  Save();
  for (const std::vector<std::string>& saved : AppearanceRead(file, indices)) {
    ASSERT_GE(saved.size(), 5u);
    const int index = std::stoi(saved[0]);
    SCOPED_TRACE("annotation " + saved[0]);
    EXPECT_EQ(saved[1], "1") << "an appearance";
    const QRectF r = shown[index];
    const std::vector<double> rect = AppearanceNumbers(saved[2]);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(rect[0], r.left(), 0.1);
    EXPECT_NEAR(rect[1], -r.bottom(), 0.1);
    EXPECT_NEAR(rect[2], r.right(), 0.1);
    EXPECT_NEAR(rect[3], -r.top(), 0.1);
    EXPECT_GT(std::stoi(saved[3]), 20) << "drawn inside its Rect";
  }
  const std::string text = RunCommand("pdftotext -f 1 -l 1 " + ShellQuote(file) + " -");
  for (const char* words : {"Free text", "Plain box", "APPROVED"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in\n" << text;
}

// The curved ink dragged to the right: one step. Saved, its appearance is the same stream in
// the same box, its Rect moved as a whole, and pdftoppm draws the same curves on the moved
// Rect (on the page without its text) as it drew before on the old one.
TEST_F(AnnotationAppearanceEditTest, AMovedInkKeepsItsCurves) {
  const fs::path file = ui_->Scratch("ink.pdf");
  fs::copy_file(withLL_, file);
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  AppearanceErrorBoxes errors;
  AnnotationViewItem* item = Item(kCurvedInk);
  ASSERT_NE(item, nullptr);
  Show(item);
  const QPointF on =
      FromScene(static_cast<InkAnnotation*>(item->GetAnnotation())->GetLines().value(0).value(0));
  ui_->Click(1, on);
  item = Item(kCurvedInk);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->IsInEditState());
  const int steps = Stack()->GetCount();
  ui_->Drag(1, on, on + QPointF(30, 0));
  ASSERT_EQ(Stack()->GetCount(), steps + 1);
  Save();
  EXPECT_TRUE(errors.Texts().empty()) << errors.Texts().front();
  const char* const kCompare = R"PY(
import subprocess, sys, tempfile, pikepdf
from PIL import Image
def render(path):
    d = tempfile.mkdtemp()
    pdf = pikepdf.open(path)
    pdf.pages[0].obj.Contents = pdf.make_stream(b'')
    pdf.save(d + '/blank.pdf')
    subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-png', d + '/blank.pdf', d + '/p'], check=True)
    return Image.open(d + '/p-1.png').convert('RGB')
i = int(sys.argv[3])
before, after = pikepdf.open(sys.argv[1]), pikepdf.open(sys.argv[2])
a, b = before.pages[0].Annots[i], after.pages[0].Annots[i]
print(a.AP.N.read_bytes() == b.AP.N.read_bytes(), [float(v) for v in a.AP.N.BBox] == [float(v) for v in b.AP.N.BBox])
ra, rb = [float(v) for v in a.Rect], [float(v) for v in b.Rect]
dx, dy = rb[0] - ra[0], rb[1] - ra[1]
print(abs(dx) + abs(dy) > 10, abs(rb[2] - ra[2] - dx) < 0.01, abs(rb[3] - ra[3] - dy) < 0.01)
def strokes(image, r):
    h = image.height
    box = (int(r[0]) - 2, int(h - r[3]) - 2, int(r[2]) + 2, int(h - r[1]) + 2)
    part = image.crop(box)
    points = [(x, y) for y in range(part.height) for x in range(part.width)
              if (lambda p: p[1] > 60 and p[0] < 100 and p[2] < 100)(part.getpixel((x, y)))]
    return points, (box[0], box[1])
(old, o1), (new, o2) = strokes(render(sys.argv[1]), ra), strokes(render(sys.argv[2]), rb)
print(len(old) > 150, abs(len(new) - len(old)) <= len(old) // 10)
bx = lambda pts, o: (min(x for x, _ in pts) + o[0], min(y for _, y in pts) + o[1])
(ox, oy), (nx, ny) = bx(old, o1), bx(new, o2)
print(abs(nx - ox - dx) <= 1.5, abs(ny - oy + dy) <= 1.5)
)PY";
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kCompare) + " " + ShellQuote(withLL_) + " " +
                           ShellQuote(file) + " " + std::to_string(kCurvedInk),
                       nullptr, StdErr::Merge),
            "True True\nTrue True True\nTrue True\nTrue True\n");
}

// The stamp's Properties dialog: 50 % opacity, an author and a subject, in one step, saved as
// CA 0.5, T and Subj; the picture stays.
TEST_F(AnnotationAppearanceEditTest, StampPropertiesAreSaved) {
  const fs::path file = ui_->Scratch("stamp.pdf");
  fs::copy_file(withLL_, file);
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  AnnotationViewItem* stamp = Item(14);
  ASSERT_NE(stamp, nullptr);
  Show(stamp);
  ui_->Click(1, PageAt(stamp, stamp->GetBorderRect().center()));
  AnswerModal properties(IsA<MarkupAnnotationOptionsDialog>, [](QWidget* widget) {
    auto* dialog = static_cast<MarkupAnnotationOptionsDialog*>(widget);
    dialog->SetOpacity(0.5);
    dialog->SetTitle("Reviewer");
    dialog->SetSubject("Approved copy");
    dialog->accept();
  });
  {
    MenuAnswerer answer([](QMenu* menu) { MenuKitChoose(menu, {"Properties ..."}); });
    const QPoint at = ui_->ToViewport(1, PageAt(Item(14), Item(14)->GetBorderRect().center()));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, ui_->Viewport()->mapToGlobal(at));
    QApplication::sendEvent(ui_->Viewport(), &event);
    EXPECT_EQ(answer.Count(), 1);
  }
  EXPECT_TRUE(properties.Answered());
  EXPECT_EQ(Stack()->GetCount(), 1);
  EXPECT_TRUE(Label().endsWith(" *"));
  Save();
  const std::string fields = RunCommand("/usr/bin/python3 -c " +
                                            ShellQuote("import pikepdf,sys\n"
                                                       "p=pikepdf.open(sys.argv[1])\n"
                                                       "a=p.pages[0].Annots[14]\n"
                                                       "print('%g' % float(a.CA), str(a.T), str(a.Subj), "
                                                       "int(b'/Im0 Do' in a.AP.N.read_bytes()), sep='|')\n") +
                                            " " + ShellQuote(file),
                                        nullptr, StdErr::Merge);
  EXPECT_EQ(fields, "0.5|Reviewer|Approved copy|1\n");
}

// A press and release in place, and moving a highlight (which stays on its text): nothing is
// pushed and the tab stays unmarked.
TEST_F(AnnotationAppearanceEditTest, GesturesThatChangeNothingPushNothing) {
  const fs::path file = ui_->Scratch("nothing.pdf");
  fs::copy_file(withLL_, file);
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  AppearanceErrorBoxes errors;
  for (int index : {4, 8}) {
    SCOPED_TRACE(index);
    AnnotationViewItem* item = Item(index);
    ASSERT_NE(item, nullptr);
    Show(item);
    const QPointF at = PageAt(item, item->GetBorderRect().center());
    ui_->Click(1, at);
    ui_->Drag(1, at, at);
    if (index == 8) ui_->Drag(1, at, at + QPointF(30, 20));
    EXPECT_EQ(Stack()->GetCount(), 0);
    EXPECT_FALSE(Label().endsWith(" *"));
  }
  EXPECT_TRUE(errors.Texts().empty());
}

// A line without LL dragged by (50, 30) page units: L moves by (50, -30) in the file's
// coordinates, and is saved so.
TEST_F(AnnotationAppearanceEditTest, LineWithoutLeaderLengthMoves) {
  const fs::path file = ui_->Scratch("line.pdf");
  fs::copy_file(noLL_, file);
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  AppearanceErrorBoxes errors;
  AnnotationViewItem* line = Item(3);
  ASSERT_NE(line, nullptr);
  Show(line);
  const QVector<QPointF> points = static_cast<LineAnnotation*>(line->GetAnnotation())->GetLineCoordinates();
  ASSERT_EQ(points.size(), 2);
  const QPointF middle = FromScene((points[0] + points[1]) / 2);
  ui_->Click(1, middle);
  // The viewport's whole pixels: the drag moves by what lands between them.
  const QPointF from = ui_->FromViewport(1, ui_->ToViewport(1, middle));
  const QPointF to = ui_->FromViewport(1, ui_->ToViewport(1, middle + QPointF(50, 30)));
  ui_->Drag(1, middle, middle + QPointF(50, 30));
  EXPECT_EQ(Stack()->GetCount(), 1);
  EXPECT_TRUE(errors.Texts().empty()) << errors.Texts().front();
  Save();
  const std::vector<std::vector<std::string>> saved = AppearanceRead(file, {3});
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_GE(saved[0].size(), 6u);
  const std::vector<double> l = AppearanceNumbers(saved[0][5]);
  ASSERT_EQ(l.size(), 4u);
  const QPointF d = to - from;
  EXPECT_NEAR(d.x(), 50, 1.5);
  EXPECT_NEAR(d.y(), 30, 1.5);
  EXPECT_NEAR(l[0], points[0].x() + d.x(), 0.1);
  EXPECT_NEAR(l[1], -points[0].y() - d.y(), 0.1);
  EXPECT_NEAR(l[2], points[1].x() + d.x(), 0.1);
  EXPECT_NEAR(l[3], -points[1].y() - d.y(), 0.1);
  EXPECT_EQ(saved[0][1], "1") << "drawn again with an appearance";
}

// "Open all Pop-Ups" from one note's context menu opens the notes of the three annotations
// that have one; a reply added in an open note leaves it open; "Minimize All Pop-Ups" closes
// them all. None of it but the reply is a step.
TEST_F(AnnotationAppearanceEditTest, OpenAndMinimizeAllPopUps) {
  const fs::path file = ui_->Scratch("notes.pdf");
  {
    const char* third = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
note = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=Array([540, 740, 560, 760]),
                                    Contents=pikepdf.String('Third note'), F=4))
pop = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Popup, Rect=Array([360, 600, 560, 700]),
                                   Parent=note))
note.Popup = pop
annots.append(note)
annots.append(pop)
pdf.save(sys.argv[2])
)PY";
    AnnotationKitVariant(third, {file});
  }
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  const auto shown = [this] {
    int open = 0;
    for (AnnotationViewItem* item : Annotations()->GetItems())
      if (qobject_cast<PopUpAnnotationViewItem*>(item) && item->isVisible()) ++open;
    return open;
  };
  const auto menu = [this](int index, const QString& entry) {
    AnnotationViewItem* item = Item(index);
    ASSERT_NE(item, nullptr);
    Show(item);
    const QPointF at = PageAt(item, item->GetBorderRect().center());
    ui_->Click(1, at);
    MenuAnswerer answer([entry](QMenu* shownMenu) { MenuKitChoose(shownMenu, {entry}); });
    QContextMenuEvent event(QContextMenuEvent::Mouse, ui_->ToViewport(1, at),
                            ui_->Viewport()->mapToGlobal(ui_->ToViewport(1, at)));
    QApplication::sendEvent(ui_->Viewport(), &event);
    EXPECT_EQ(answer.Count(), 1);
  };
  EXPECT_EQ(shown(), 0);
  menu(0, "Open all Pop-Ups");
  EXPECT_EQ(shown(), 3) << "the two notes and the attachment";
  EXPECT_EQ(Stack()->GetCount(), 0);

  // A reply in the note's open pop-up: the page is reloaded, the notes stay open.
  PopUpAnnotationViewItem* notePopUp = nullptr;
  for (AnnotationViewItem* item : Annotations()->GetItems())
    if (auto* popUp = qobject_cast<PopUpAnnotationViewItem*>(item); popUp && popUp->isVisible()) {
      std::unique_ptr<Annotation> parent(
          static_cast<PopUpAnnotation*>(popUp->GetAnnotation())->GetParentAnnotation());
      if (parent && parent->GetAnnotationIndex() == 0) notePopUp = popUp;
    }
  ASSERT_NE(notePopUp, nullptr);
  emit notePopUp->RequestAddReplay(notePopUp, Item(0)->GetAnnotation());
  EXPECT_EQ(Stack()->GetCount(), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shown(), 3);

  menu(0, "Minimize All Pop-Ups");
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(Stack()->GetCount(), 1);
}

}  // namespace Velmora::Kax::Testing::annotationediting_appearance_test
