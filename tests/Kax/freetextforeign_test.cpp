// Free texts written by other programs, moved and resized with the mouse in the program's
// window: the words they showed stay, in their size and colour, inside the new rectangle, on
// screen and in the saved file (pikepdf, pdftotext, pdftoppm); a move keeps the appearance as
// it was, a resize lays the words out anew; no fill colour is added; each gesture is one undo
// step that undo and redo take back and bring again.
#include <gtest/gtest.h>

#include <QAction>
#include <QFont>
#include <QFontMetricsF>
#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/FreeText/freetextannotation.h"
#include "Kax/Annotations/FreeText/freetextannotationedititem.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/undostack.h"
#include "pdf/dal/annotation.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/uidriver.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::freetextforeign_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// A grey page with a line of its own text and two free texts whose appearances are written by
// hand, as two other programs write them:
// 0: a typewriter text, BBox with its origin at the top left (y negative), identity Matrix, a
//    clip to the BBox, a font resource name that is not DA's, no colour in DA, no C, a DS;
// 1: BBox in page coordinates with a Matrix that takes it back to the origin, grey-level text
//    colour, no C.
const char* kForeignFixture = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, Stream, String
pdf = pikepdf.new()
font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                    Encoding=Name.WinAnsiEncoding))
page = pdf.add_blank_page(page_size=(612, 792))
page.Resources = Dictionary(Font=Dictionary(F1=font))
page.Contents = pdf.make_stream(b'0.8 g 0 0 612 792 re f 0 g BT /F1 12 Tf 72 740 Td (A page of its own words) Tj ET')
def form(bbox, content, matrix=None):
    s = Stream(pdf, content)
    s.Type = Name.XObject; s.Subtype = Name.Form; s.BBox = Array(bbox)
    if matrix: s.Matrix = Array(matrix)
    s.Resources = Dictionary(Font=Dictionary(FXF0=font, Helv=font))
    return s
typewriter = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, NM=String('typewriter'),
    Rect=Array([100, 600.956, 167.977, 611]), Contents=String('FreeText content'),
    DA=String('/Helvetica 9 Tf'), DS=String('font: Helvetica 9pt; text-align:left; color:#0000FF'),
    IT=Name.FreeTextTypewriter,
    AP=Dictionary(N=form([0, -10.044, 67.977, 0],
        b'q 0 -10.044 67.977 10.044 re W n BT /FXF0 9 Tf 0 0 1 rg 0 -8.145 Td (FreeText content) Tj ET Q')))
placed = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, NM=String('placed'),
    Rect=Array([446.4, 509.1, 504.3, 529.0]), Contents=String('Hello World'), DA=String('/Helv 10 Tf 0 g'),
    AP=Dictionary(N=form([446.4, 509.1, 504.3, 529.0], b'BT /Helv 10 Tf 0 g 446.4 519 Td (Hello World) Tj ET',
                         [1, 0, 0, 1, -446.4, -509.1])))
page.Annots = Array([pdf.make_indirect(typewriter), pdf.make_indirect(placed)])
pdf.save(sys.argv[1])
)PY";

// For the annotation at the index: "Rect|C or -|the sizes of the N stream's Tf operators|the
// N stream's bytes in hex|the words pdftotext finds inside Rect|pixels inside Rect that
// differ from the page drawn without annotations|such pixels outside Rect (within 40 points
// of it)|pixels inside Rect whiter than the grey page (an opaque box hides the page)|pixels
// inside Rect of the text colour".
const char* kForeignCheck = R"PY(
import sys, subprocess, tempfile, os, re, pikepdf
from PIL import Image, ImageChops
f, i, colour = sys.argv[1], int(sys.argv[2]), sys.argv[3]
p = pikepdf.open(f)
pg = p.pages[0]
H = float(pg.MediaBox[3])
a = pg.Annots[i]
r = [float(v) for v in a.Rect]
n = a.AP.N.read_bytes()
sizes = ' '.join('%g' % float(ops[-1]) for ops, op in
                 ((o.operands, o.operator) for o in pikepdf.parse_content_stream(a.AP.N)) if str(op) == 'Tf')
words = subprocess.run(['pdftotext', '-f', '1', '-l', '1', '-x', str(int(r[0]) - 1), '-y', str(int(H - r[3]) - 1),
                        '-W', str(int(r[2] - r[0]) + 3), '-H', str(int(r[3] - r[1]) + 3), f, '-'],
                       capture_output=True, text=True).stdout.split()
d = tempfile.mkdtemp()
subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-png', f, d + '/a'], check=True)
subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-png', '-hide-annotations', f, d + '/b'], check=True)
names = sorted(os.listdir(d))
A = Image.open(d + '/' + names[0]).convert('RGB')
B = Image.open(d + '/' + names[1]).convert('RGB')
x0, y0, x1, y1 = int(r[0]), int(H - r[3]), int(r[2]) + 1, int(H - r[1]) + 1
inside = changed_out = white = inked = 0
for y in range(max(0, y0 - 40), min(A.height, y1 + 40)):
    for x in range(max(0, x0 - 40), min(A.width, x1 + 40)):
        pa, pb = A.getpixel((x, y)), B.getpixel((x, y))
        diff = max(abs(pa[k] - pb[k]) for k in range(3)) > 40
        within = x0 <= x < x1 and y0 <= y < y1
        if diff and within: inside += 1
        if diff and not within: changed_out += 1
        if within and min(pa) > 235: white += 1
        if within and (pa[2] > 150 and pa[0] < 100 and pa[1] < 100 if colour == 'blue' else max(pa) < 90): inked += 1
print('%g %g %g %g' % tuple(r), ' '.join('%g' % float(v) for v in a.C) if '/C' in a else '-', sizes, n.hex(),
      ' '.join(words), inside, changed_out, white, inked, sep='|')
)PY";

std::vector<std::string> ForeignRead(const fs::path& file, int index, const char* colour) {
  const std::string out = RunCommand("/usr/bin/python3 -c " + ShellQuote(kForeignCheck) + " " + ShellQuote(file) +
                                     " " + std::to_string(index) + " " + colour);
  std::vector<std::string> fields;
  std::istringstream in(out.substr(0, out.find('\n')));
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  return fields;
}

enum ForeignField { kRect, kC, kSizes, kStream, kWords, kInside, kOutside, kWhite, kInked };

// What undo must give back: the rectangle and the appearance's bytes.
struct ForeignState {
  QRectF rect;
  std::string stream;
  bool operator==(const ForeignState& other) const { return rect == other.rect && stream == other.stream; }
};

}  // namespace

class FreeTextForeignEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UiDriver::HavePikepdfAndPoppler()) GTEST_SKIP() << "pikepdf, PIL, pdftoppm and pdftotext are needed";
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    file_ = ui_->Scratch("foreign.pdf");
    RunCommand("/usr/bin/python3 -c " + ShellQuote(kForeignFixture) + " " + ShellQuote(file_));
    ASSERT_TRUE(fs::exists(file_));
  }
  void TearDown() override {
    // Closing a modified tab would ask whether to save it.
    if (ui_) ui_->UndoAll();
    ui_.reset();
  }

  static Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }
  UndoStack* Stack() const { return qobject_cast<PdfDocument*>(ui_->View()->GetDocument())->GetUndoStack(); }
  FreeTextAnnotationViewItem* Item(int index) const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return qobject_cast<FreeTextAnnotationViewItem*>(AnnotationKitShownItem(ui_->View(), index));
  }
  // Clicks the box into its edit state: its edit area then, or null when it did not get there.
  FreeTextAnnotationEditAreaItem* ClickToEdit(int index) const {
    FreeTextAnnotationViewItem* item = Item(index);
    if (!item) return nullptr;
    FreeTextAnnotationEditAreaItem* area = item->GetEditArea();
    ui_->Click(1, PageAt(area, area->GetBox().center()));
    item = Item(index);
    return item && item->IsInEditState() ? item->GetEditArea() : nullptr;
  }
  // A point of an item (its own coordinates) in page units from the page's top left.
  QPointF PageAt(QGraphicsItem* item, QPointF local) const {
    return ui_->FromViewport(1, ui_->View()->GetGraphicsView()->mapFromScene(item->mapToScene(local)));
  }
  ForeignState State(int index) const {
    FreeTextAnnotationViewItem* item = Item(index);
    if (!item) return {};
    Annotation* model = item->GetAnnotation();
    ForeignState state{model->GetBoundingRect(), {}};
    LockableGuard guard(model->GetPage()->GetDocument());
    const auto form = model->GetLibraryAnnotation()->GetNormalAppearanceForm();
    if (form.IsNotNull()) state.stream.assign(form->Data.data(), form->Data.size());
    return state;
  }
  // The viewport's pixels of the annotation's rectangle, the item not selected, as the page
  // shows it.
  QImage OnScreen(int index) {
    FreeTextAnnotationViewItem* item = Item(index);
    const QRectF rect = item->GetAnnotation()->GetBoundingRect();
    // A click on the grey page beside every annotation drops the selection.
    ui_->Click(1, {300, 300});
    QCoreApplication::processEvents();
    const QPoint from = ui_->ToViewport(1, {rect.left(), 792 + rect.top()});
    const QPoint to = ui_->ToViewport(1, {rect.right(), 792 + rect.bottom()});
    return ui_->Viewport()->grab(QRect(from, to)).toImage().convertToFormat(QImage::Format_RGB32);
  }
  void Save() {
    Act(2)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<UiDriver> ui_;
  fs::path file_;
};

// Each free text moved by its box, saved, then resized by its lower right corner, saved.
TEST_F(FreeTextForeignEditTest, MoveAndResizeKeepTheWordsAndTheirLook) {
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file_));
  struct Row {
    int index;
    const char* words;
    const char* colour;
    const char* size;
    QPointF by;
  };
  const Row rows[] = {{0, "FreeText content", "blue", "9", {40, 30}}, {1, "Hello World", "dark", "10", {-60, 40}}};
  // The pixels of the words on screen: blue, or dark.
  const auto inked = [](const QImage& image, const char* colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const bool blue = c.blue() > 150 && c.red() < 100 && c.green() < 100;
        if (std::string(colour) == "blue" ? blue : std::max({c.red(), c.green(), c.blue()}) < 90) ++count;
      }
    return count;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words);
    const std::vector<std::string> original = ForeignRead(file_, row.index, row.colour);
    ASSERT_GT(original.size(), std::size_t(kInked));
    ASSERT_EQ(original[kWords], row.words);
    ASSERT_GT(std::stoi(original[kInked]), 10);
    const int shownBefore = inked(OnScreen(row.index), row.colour);
    EXPECT_GT(shownBefore, 10) << "on screen before";

    struct Gesture {
      const char* what;
      bool corner;
      QPointF by;
    };
    for (const Gesture& gesture : {Gesture{"move", false, row.by}, Gesture{"resize", true, {30, 25}}}) {
      SCOPED_TRACE(gesture.what);
      FreeTextAnnotationEditAreaItem* area = ClickToEdit(row.index);
      ASSERT_NE(area, nullptr);
      const QRectF box = area->GetBox();
      const QPointF from =
          PageAt(area, gesture.corner ? box.bottomRight() + QPointF(area->lineWidth, area->lineWidth) : box.center());
      const ForeignState before = State(row.index);
      const int steps = Stack()->GetCount();
      ui_->Drag(1, from, from + gesture.by);
      ASSERT_EQ(Stack()->GetCount(), steps + 1) << "one step";
      const ForeignState after = State(row.index);
      EXPECT_NE(after.rect, before.rect);
      if (!gesture.corner) {
        EXPECT_EQ(after.rect.size(), before.rect.size());
        EXPECT_EQ(after.stream, before.stream) << "a move keeps the appearance";
      }
      Act(12)->trigger();
      EXPECT_TRUE(State(row.index) == before) << "undone";
      Act(13)->trigger();
      EXPECT_TRUE(State(row.index) == after) << "redone";
      EXPECT_GT(inked(OnScreen(row.index), row.colour), shownBefore / 2) << "the words on screen";

      Save();
      const std::vector<std::string> saved = ForeignRead(file_, row.index, row.colour);
      ASSERT_GT(saved.size(), std::size_t(kInked));
      std::istringstream rect(saved[kRect]);
      double left = 0, bottom = 0, right = 0, top = 0;
      rect >> left >> bottom >> right >> top;
      EXPECT_NEAR(left, after.rect.left(), 0.01);
      EXPECT_NEAR(top, -after.rect.top(), 0.01);
      EXPECT_EQ(saved[kC], "-") << "no fill colour added";
      EXPECT_EQ(saved[kSizes], row.size) << "the file's font size";
      if (!gesture.corner) EXPECT_EQ(saved[kStream], original[kStream]);
      EXPECT_EQ(saved[kWords], row.words) << "pdftotext inside the new Rect";
      EXPECT_GT(std::stoi(saved[kInside]), std::stoi(original[kInside]) / 2) << "drawn inside the new Rect";
      EXPECT_EQ(saved[kOutside], "0") << "nothing drawn outside it";
      EXPECT_EQ(saved[kWhite], "0") << "the page shows through";
      EXPECT_GT(std::stoi(saved[kInked]), std::stoi(original[kInked]) / 2) << "in the words' colour";
    }
  }
}

// Three free texts as other programs write them, whose look a resize must keep:
// 0: DA says black Courier 14 while the appearance (font resource F0, Helvetica), DS and RC draw
//    green Helvetica 14;
// 1: a malformed DA; the appearance, its BBox off the origin, draws 22 pt purple in an embedded
//    TrueType subset (DejaVu Sans, WinAnsi);
// 2: Rotate 90: the appearance's Matrix turns its BBox a quarter counterclockwise onto Rect, so
//    that the blue words run up the page;
// 3: 22 pt purple painted through a colour space the appearance's resources name (an ICCBased
//    sRGB space, /Cs1 cs ... sc).
const char* kLooksFixture = R"PY(
import sys, io, pikepdf
from pikepdf import Array, Dictionary, Name, Stream, String
from fontTools import subset
from fontTools.ttLib import TTFont
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                    Encoding=Name.WinAnsiEncoding))
options = subset.Options(); options.drop_tables += ['FFTM']
sub = subset.Subsetter(options)
font = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
sub.populate(unicodes=range(32, 127))
sub.subset(font)
out = io.BytesIO(); font.save(out)
program = out.getvalue()
units = font['head'].unitsPerEm
cmap = font.getBestCmap()
widths = [round(font['hmtx'][cmap[c]][0] * 1000 / units) if c in cmap else 0 for c in range(32, 127)]
descriptor = pdf.make_indirect(Dictionary(Type=Name.FontDescriptor, FontName=Name('/QXVBLM+DejaVuSans'), Flags=32,
    FontBBox=Array([-1021, -463, 1793, 1232]), ItalicAngle=0, Ascent=928, Descent=-236, CapHeight=729, StemV=80,
    FontFile2=pdf.make_stream(program, Length1=len(program))))
dejavu = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name('/QXVBLM+DejaVuSans'),
    FirstChar=32, LastChar=126, Widths=Array(widths), Encoding=Name.WinAnsiEncoding, FontDescriptor=descriptor))
def form(bbox, content, fonts, matrix=None):
    s = Stream(pdf, content)
    s.Type = Name.XObject; s.Subtype = Name.Form; s.BBox = Array(bbox)
    if matrix: s.Matrix = Array(matrix)
    s.Resources = Dictionary(Font=Dictionary(fonts))
    return s
green = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, Rect=Array([72, 600, 272, 640]),
    Contents=String('Green words'), DA=String('0 G 0 g 0 Tc 0 Tw 100 Tz 0 TL 0 Ts 0 Tr /Cour 14 Tf'),
    DS=String('font: Helvetica,sans-serif 14.0pt; text-align:left; color:#6BD929'),
    RC=String('<?xml version="1.0"?><body xmlns="http://www.w3.org/1999/xhtml" style="font-size:14.0pt;'
              'text-align:left;color:#6BD929;font-family:Helvetica,sans-serif"><p dir="ltr">Green words</p></body>'),
    AP=Dictionary(N=form([0, 0, 200, 40], b'/Tx BMC q 1 1 198 38 re W n BT 0.420 0.851 0.161 rg '
                         b'/F0 14 Tf 0 g 0.420 0.851 0.161 rg 2 24 Td (Green words) Tj ET Q EMC', {'/F0': helv})))
purple = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, Rect=Array([72, 450, 292, 500]),
    Contents=String('Purple words'), DA=String('//Helvetica 12 Tf 0 g'),
    AP=Dictionary(N=form([10, 20, 230, 70], b'q 0.5 0 0.5 rg BT /TT1 22 Tf 14 40 Td (Purple words) Tj ET Q',
                         {'/TT1': dejavu})))
turned = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, Rect=Array([400, 420, 460, 580]), Rotate=90,
    Contents=String('Rotated words'), DA=String('/Helv 12 Tf 0 0 1 rg'),
    AP=Dictionary(N=form([0, 0, 160, 60], b'BT /Helv 12 Tf 0 0 1 rg 4 24 Td (Rotated words) Tj ET',
                         {'/Helv': helv}, [0, 1, -1, 0, 0, 0])))
from PIL import ImageCms
srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
icc = pdf.make_stream(srgb, N=3, Alternate=Name.DeviceRGB)
spaced = form([0, 0, 220, 50], b'q /Cs1 cs 0.528 0.307 0.995 sc BT /TT1 22 Tf 6 16 Td (Purple words) Tj ET Q',
              {'/TT1': dejavu})
spaced.Resources.ColorSpace = Dictionary(Cs1=Array([Name.ICCBased, icc]))
named = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, Rect=Array([72, 300, 292, 350]),
    Contents=String('Purple words'), DA=String('/Helv 12 Tf 0 g'), AP=Dictionary(N=spaced))
page.Annots = Array([pdf.make_indirect(a) for a in (green, purple, turned, named)])
pdf.save(sys.argv[1])
)PY";

// For the annotation at the index: "the size of the first Tf inside a text object that shows
// text|the fill colour in force there as r g b (an RGB space named by cs taken as is)|the
// BaseFont of that Tf's font|the width and the height of the box that holds the pixels pdftoppm
// draws for the annotation, and their number|the commonest colour of those pixels as r g b".
const char* kLooksCheck = R"PY(
import sys, subprocess, tempfile, os, pikepdf
from PIL import Image, ImageChops
f, i = sys.argv[1], int(sys.argv[2])
p = pikepdf.open(f)
a = p.pages[0].Annots[i]
n = a.AP.N
state, saved, intext, found = {'fill': (0, 0, 0), 'font': None, 'size': 0, 'space': 1}, [], False, None
def rgb(values, k):
    if k == 1: return (values[0],) * 3
    if k == 3: return tuple(values[:3])
    if k == 4: return tuple((1 - c) * (1 - values[3]) for c in values[:3])
for ins in pikepdf.parse_content_stream(n):
    op = str(ins.operator)
    if op == 'q': saved.append(dict(state))
    elif op == 'Q' and saved: state = saved.pop()
    elif op in ('g', 'rg', 'k'): state['fill'] = rgb([float(x) for x in ins.operands], {'g': 1, 'rg': 3, 'k': 4}[op])
    elif op == 'cs': state['space'] = 3
    elif op in ('sc', 'scn'): state['fill'] = rgb([float(x) for x in ins.operands], state['space'])
    elif op == 'Tf': state['font'], state['size'] = str(ins.operands[0]), float(ins.operands[1])
    elif op == 'BT': intext = True
    elif op == 'ET': intext = False
    elif op in ('Tj', 'TJ', "'", '"') and intext:
        found = dict(state); break
base = str(n.Resources.Font[found['font']].BaseFont) if found and found['font'] else '-'
d = tempfile.mkdtemp()
subprocess.run(['pdftoppm', '-r', '72', '-png', f, d + '/a'], check=True)
subprocess.run(['pdftoppm', '-r', '72', '-png', '-hide-annotations', f, d + '/b'], check=True)
names = sorted(os.listdir(d))
A = Image.open(d + '/' + names[0]).convert('RGB')
B = Image.open(d + '/' + names[1]).convert('RGB')
r = [float(v) for v in a.Rect]
H = float(p.pages[0].MediaBox[3])
box = (int(r[0]) - 2, int(H - r[3]) - 2, int(r[2]) + 3, int(H - r[1]) + 3)
diff = ImageChops.difference(A.crop(box), B.crop(box)).convert('L').point(lambda v: 255 if v > 60 else 0)
ink = diff.getbbox() or (0, 0, 0, 0)
colours = {}
crop = A.crop(box)
for y in range(crop.height):
    for x in range(crop.width):
        if diff.getpixel((x, y)): colours[crop.getpixel((x, y))] = colours.get(crop.getpixel((x, y)), 0) + 1
common = max(colours, key=colours.get) if colours else (255, 255, 255)
print('%g' % found['size'] if found else '-', ' '.join('%.3f' % c for c in found['fill']) if found else '-', base,
      '%d %d %d' % (ink[2] - ink[0], ink[3] - ink[1], diff.histogram()[255]), '%d %d %d' % common, sep='|')
)PY";

// A resize by a corner grip keeps what each box showed: the size and fill colour of its words
// and, when it can show them, their font; a turned box stays turned in the saved appearance
// (pdftoppm) and in the editor while it is selected.
TEST_F(FreeTextForeignEditTest, AResizeKeepsTheLookTheAppearanceDrew) {
  const fs::path file = ui_->Scratch("looks.pdf");
  RunCommand("/usr/bin/python3 -c " + ShellQuote(kLooksFixture) + " " + ShellQuote(file));
  ASSERT_TRUE(fs::exists(file));
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  const auto read = [&file](int index) {
    const std::string out = RunCommand("/usr/bin/python3 -c " + ShellQuote(kLooksCheck) + " " +
                                       ShellQuote(file) + " " + std::to_string(index));
    std::vector<std::string> fields;
    std::istringstream in(out.substr(0, out.find('\n')));
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    return fields;
  };
  const struct {
    int index;
    const char* size;
    const char* fill;
    const char* font;
    bool turned;
  } rows[] = {{0, "14", "0.420 0.851 0.161", "/Helvetica", false},
              {1, "22", "0.500 0.000 0.500", "/QXVBLM+DejaVuSans", false},
              {2, "12", "0.000 0.000 1.000", "/Helvetica", true},
              {3, "22", "0.528 0.307 0.995", "/QXVBLM+DejaVuSans", false}};
  // The commonest colour of the drawn words as r g b.
  const auto ink = [](const std::string& field) {
    int r = 0, g = 0, b = 0;
    std::istringstream(field) >> r >> g >> b;
    return QColor(r, g, b);
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    const std::vector<std::string> before = read(row.index);
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(before[0], row.size);
    ASSERT_EQ(before[1], row.fill);
    int inkWidth = 0, inkHeight = 0, inked = 0;
    std::istringstream(before[3]) >> inkWidth >> inkHeight >> inked;
    ASSERT_GT(inkWidth * inkHeight, 0);
    ASSERT_EQ(row.turned, inkHeight > 2 * inkWidth) << before[3];

    FreeTextAnnotationEditAreaItem* area = ClickToEdit(row.index);
    ASSERT_NE(area, nullptr);
    if (row.turned) {
      // The editor shows the words running up the box, as the page does: its blue pixels
      // make a tall narrow band (the blue grips on the box's edge left out). Upright, the words
      // would make two lines across the box.
      const QRectF rect = Item(row.index)->GetAnnotation()->GetBoundingRect().adjusted(8, 8, -8, -8);
      const QPoint from = ui_->ToViewport(1, {rect.left(), 792 + rect.top()});
      const QPoint to = ui_->ToViewport(1, {rect.right(), 792 + rect.bottom()});
      const QImage shown = ui_->Viewport()->grab(QRect(from, to)).toImage();
      QRect blue;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
          const QColor c = shown.pixelColor(x, y);
          if (c.blue() > 150 && c.red() < 120 && c.green() < 120) blue |= QRect(x, y, 1, 1);
        }
      EXPECT_GT(blue.height(), 2 * blue.width())
          << "the words in the editor run up the box: " << blue.width() << " x " << blue.height();
    }
    const QRectF box = area->GetBox();
    const QPointF from = PageAt(area, box.bottomRight() + QPointF(area->lineWidth, area->lineWidth));
    const int steps = Stack()->GetCount();
    const ForeignState unchanged = State(row.index);
    ui_->Drag(1, from, from + QPointF(30, 25));
    ASSERT_EQ(Stack()->GetCount(), steps + 1);
    // Undo gives the file's appearance back; redo draws the same new one, in the kept font.
    const ForeignState resized = State(row.index);
    Act(12)->trigger();
    EXPECT_TRUE(State(row.index) == unchanged) << "undone";
    Act(13)->trigger();
    EXPECT_TRUE(State(row.index) == resized) << "redone";
    Save();

    const std::vector<std::string> after = read(row.index);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0], row.size) << "the size the words were drawn at";
    EXPECT_EQ(after[1], row.fill) << "their colour";
    // pdftoppm paints the words in the colour it painted before (the purple of the named
    // space, 135 78 254, among them).
    const QColor inkBefore = ink(before[4]), inkAfter = ink(after[4]);
    EXPECT_LE(std::abs(inkBefore.red() - inkAfter.red()) + std::abs(inkBefore.green() - inkAfter.green()) +
                  std::abs(inkBefore.blue() - inkAfter.blue()),
              12)
        << before[4] << " then " << after[4];
    EXPECT_EQ(after[2], row.font) << "their font";
    const int inkedBefore = inked;
    std::istringstream(after[3]) >> inkWidth >> inkHeight >> inked;
    EXPECT_GT(inkWidth * inkHeight, 0) << "drawn";
    EXPECT_LT(inked, 2 * inkedBefore) << "the words' pixels, no box filled in their colour";
    EXPECT_EQ(row.turned, inkHeight > 2 * inkWidth) << "turned as before: " << after[3];
  }
  if (HaveTool("qpdf")) EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(file) + " >/dev/null"));
}

// An Arabic free text as a producer that shapes with presentation forms writes it: a Type 0
// font over an embedded DejaVu Sans subset, Identity-H, the glyphs drawn right to left, a
// lam-alef ligature (one glyph, two letters) and a letter with its tanween (two glyphs).
const char* kArabicFixture = R"PY(
import sys, io, pikepdf
from pikepdf import Array, Dictionary, Name, Stream, String
from fontTools import subset
from fontTools.ttLib import TTFont
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
path = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
full = TTFont(path)
cmap = full.getBestCmap()
# The words' glyphs in reading order, each with the letters its ToUnicode gives, as a producer
# that shapes with presentation forms writes them; a right-to-left ligature maps to its letters
# in the order they are drawn.
shaped = [(0xFE8D, '\u0627'), (0xFEDF, '\u0644'), (0xFEB4, '\u0633'), (0xFEFC, '\u0627\u0644'), (0xFEE1, '\u0645'),
          (0x20, ' '), (0xFED3, '\u0641'), (0xFEAE, '\u0631'), (0xFEBB, '\u0635'), (0x064B, '\u064b'), (0xFE8E, '\u0627')]
names = [cmap[c] for c, _ in shaped]
gids = [full.getGlyphID(n) for n in names]
options = subset.Options(); options.retain_gids = True; options.drop_tables += ['FFTM', 'GSUB', 'GPOS']
sub = subset.Subsetter(options)
sub.populate(glyphs=names)
font = TTFont(path)
sub.subset(font)
out = io.BytesIO(); font.save(out)
program = out.getvalue()
units = full['head'].unitsPerEm
widths = Array()
for g, n in sorted(set(zip(gids, names))):
    widths.extend([g, Array([round(full['hmtx'][n][0] * 1000 / units)])])
tounicode = '/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange %d beginbfchar\n' % len(set(gids))
for g, (c, text) in sorted(dict(zip(gids, shaped)).items()):
    tounicode += '<%04X> <%s>\n' % (g, ''.join('%04X' % ord(ch) for ch in text))
tounicode += 'endbfchar endcmap CMapName currentdict /CMap defineresource pop end end'
descriptor = pdf.make_indirect(Dictionary(Type=Name.FontDescriptor, FontName=Name('/BCDEFG+DejaVuSans'), Flags=4,
    FontBBox=Array([-1021, -463, 1793, 1232]), ItalicAngle=0, Ascent=928, Descent=-236, CapHeight=729, StemV=80,
    FontFile2=pdf.make_stream(program, Length1=len(program))))
cid = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name('/BCDEFG+DejaVuSans'),
    CIDSystemInfo=Dictionary(Registry=String('Adobe'), Ordering=String('Identity'), Supplement=0),
    FontDescriptor=descriptor, W=widths, CIDToGIDMap=Name.Identity))
type0 = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name('/BCDEFG+DejaVuSans'),
    Encoding=Name('/Identity-H'), DescendantFonts=Array([cid]), ToUnicode=pdf.make_stream(tounicode.encode())))
codes = b''.join(g.to_bytes(2, 'big') for g in reversed(gids))
content = b'BT /F1 16 Tf 0 0 0 rg 6 22 Td <' + codes.hex().encode() + b'> Tj ET'
ap = Stream(pdf, content); ap.Type = Name.XObject; ap.Subtype = Name.Form; ap.BBox = Array([0, 0, 200, 40])
ap.Resources = Dictionary(Font=Dictionary(F1=type0))
annot = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, F=4, Rect=Array([100, 600, 300, 640]),
    Contents=String('\u0627\u0644\u0633\u0644\u0627\u0645 \u0641\u0631\u0635\u064b\u0627'), DA=String('/Helv 16 Tf 0 g'),
    AP=Dictionary(N=ap))
page.Annots = Array([pdf.make_indirect(annot)])
pdf.save(sys.argv[1])
)PY";

// A resize lays the Arabic words out anew, shaped in a fallback face: pdftotext gives them back
// inside the new Rect with each letter once.
TEST_F(FreeTextForeignEditTest, AResizedArabicTextKeepsEachLetterOnce) {
  const fs::path file = ui_->Scratch("arabic.pdf");
  RunCommand("/usr/bin/python3 -c " + ShellQuote(kArabicFixture) + " " + ShellQuote(file));
  ASSERT_TRUE(fs::exists(file));
  const std::string words = "\u0627\u0644\u0633\u0644\u0627\u0645 \u0641\u0631\u0635\u064b\u0627";
  // The words pdftotext finds inside the annotation's Rect, the bidirectional marks left out.
  const auto inside = [&file] {
    std::string found = ForeignRead(file, 0, "dark").at(kWords);
    for (const std::string mark : {"\u202b", "\u202c"})
      for (std::size_t at = found.find(mark); at != std::string::npos; at = found.find(mark)) found.erase(at, mark.size());
    return found;
  };
  ASSERT_EQ(inside(), words) << "the producer's text layer";
  ASSERT_TRUE(ui_->OpenForAnnotationEditing(file));
  FreeTextAnnotationEditAreaItem* area = ClickToEdit(0);
  ASSERT_NE(area, nullptr);
  const QRectF box = area->GetBox();
  const QPointF from = PageAt(area, box.bottomRight() + QPointF(area->lineWidth, area->lineWidth));
  const ForeignState before = State(0);
  ui_->Drag(1, from, from + QPointF(40, 30));
  const ForeignState after = State(0);
  ASSERT_NE(after.stream, before.stream) << "laid out anew";
  Save();
  EXPECT_EQ(inside(), words) << "each letter once";
  if (HaveTool("qpdf")) EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(file) + " >/dev/null"));
}

// The size and colour the file gives a box's text, each taken from the appearance's own Tf and
// colour (its placement's scale applied), else from DS, else from RC's style, and from DA only
// when the appearance draws no words, else 12 and black; a colour written into DA keeps DA's
// font; and the layout that keeps every word inside a box.
TEST(FreeTextForeignStyle, SizeAndColourComeFromTheFileAndWordsStayInTheBox) {
  KaxOpenStartLibraries();
  if (!HaveTool("python3") || !PythonImports("import pikepdf")) GTEST_SKIP() << "pikepdf is missing";
  ScratchFolder scratch;
  const fs::path file = scratch.Path() / "styles.pdf";
  RunCommand("/usr/bin/python3 -c " + ShellQuote(R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, Stream, String
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
def annot(da=None, ds=None, content=None, bbox=(0, 0, 100, 20), rc=None):
    a = Dictionary(Type=Name.Annot, Subtype=Name.FreeText, Rect=Array([100, 100, 200, 120]))
    if da is not None: a.DA = String(da)
    if ds is not None: a.DS = String(ds)
    if rc is not None: a.RC = String(rc)
    if content is not None:
        s = Stream(pdf, content); s.Type = Name.XObject; s.Subtype = Name.Form; s.BBox = Array(list(bbox))
        a.AP = Dictionary(N=s)
    return pdf.make_indirect(a)
page.Annots = Array([
    annot(da='1 0 0 rg /Helv 11 Tf', content=b'BT /F 7 Tf 0 0 1 rg 2 5 Td (x) Tj ET'),
    annot(da='/Helvetica 9 Tf', content=b'BT /F 7 Tf 0.5 g 2 5 Td (x) Tj ET'),
    annot(da='', content=b'BT /F 7 Tf 0 1 0 rg 2 5 Td (x) Tj ET', bbox=(0, 0, 50, 10)),
    annot(da='1 0 0 rg /Helv 11 Tf', ds='font: Helvetica 8.5pt; color:#00ff00'),
    annot(),
    annot(da='1 0 0 rg /Helv 11 Tf', rc='<body xmlns="http://www.w3.org/1999/xhtml" style="color:#0000ff">x</body>'),
    annot(da='1 0 0 rg /Helv 11 Tf', content=b'BT /F 7 Tf 2 5 Td (x) Tj ET')])
pdf.save(sys.argv[1])
)PY") + " " + ShellQuote(file));
  PdfDocument document(KaxOpenQPath(file), QString(), nullptr);
  const struct {
    qreal size;
    QColor color;
  } rows[] = {{7, Qt::blue},   {7, QColor::fromRgbF(0.5, 0.5, 0.5)},
              {14, Qt::green}, {8.5, Qt::green},
              {12, Qt::black}, {11, Qt::blue},
              {7, Qt::black}};
  for (int index = 0; index < 7; ++index) {
    SCOPED_TRACE(index);
    auto* model = AnnotationKitModel<FreeTextAnnotation>(document.GetPage(1), index);
    ASSERT_NE(model, nullptr);
    qreal size = 0;
    QColor color;
    model->ReadTextStyle(&size, &color);
    EXPECT_DOUBLE_EQ(size, rows[index].size);
    EXPECT_EQ(color.rgb(), rows[index].color.rgb());
  }
  auto* first = AnnotationKitModel<FreeTextAnnotation>(document.GetPage(1), 0);
  first->SetDefaultTextColor(Qt::blue);
  qreal size = 0;
  QColor color;
  first->ReadDefaultStyle(&size, &color);
  EXPECT_DOUBLE_EQ(size, 11);
  EXPECT_EQ(color, QColor(Qt::blue));

  // A box narrower than the words: broken at the space, the first line where the layout puts it,
  // every line within the box; a word wider than the box broken between its characters.
  FreeTextLayout layout;
  layout.first = QPointF(0, 8);
  layout.step = 11;
  layout.size = 9;
  const QRectF box(100, -300, 50, 40);
  const FreeTextLines lines = LayOutFreeText(QStringLiteral("FreeText content"), box, layout);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].first, QStringLiteral("FreeText"));
  EXPECT_EQ(lines[1].first, QStringLiteral("content"));
  EXPECT_EQ(lines[0].second, QPointF(100, -292));
  EXPECT_EQ(lines[1].second, QPointF(0, 11));
  const FreeTextLines broken =
      LayOutFreeText(QStringLiteral("Supercalifragilistic\nend"), QRectF(0, 0, 30, 80), layout);
  QString joined;
  for (const auto& line : broken) {
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(100);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line.first) * 0.09, 30 + 0.9) << line.first.toStdString();
    joined += line.first;
  }
  EXPECT_GT(broken.size(), 3);
  EXPECT_EQ(joined, QStringLiteral("Supercalifragilisticend"));
  EXPECT_EQ(broken.back().first, QStringLiteral("end"));
}

}  // namespace Velmora::Kax::Testing::freetextforeign_test
