// Drawing new annotations in the program's window: a tool chosen in the Annotations menu, a
// gesture on the page, one command per new annotation, undone and redone; the saved file read
// back by pikepdf and drawn by pdftoppm, in one python run per test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Kax/Annotations/FreeText/freetextannotationedititem.h"
#include "Kax/Annotations/FreeText/freetextannotationviewitem.h"
#include "Kax/Annotations/PopUp/popupannotationviewitem.h"
#include "Kax/Annotations/annotationcontenteditorwidget.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationcreationtools.h"
#include "Kax/Annotations/annotationselecttool.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/undostack.h"
#include "tests/Kax/uidriver.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationcreation_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// For each file: "F|index|qpdf --check clean|/Annots entries (-1 without)|annotation objects",
// then per annotation other than a pop-up note: "A|Subtype|Rect|C|BS W|T|F|P is the page|
// CreationDate parses|L|InkList|Name|its pop-up's Parent is it|DA|abc in the N stream|drawn|AP",
// where "drawn" tells whether pdftoppm's page at 96 dpi (and mutool's, where it is installed)
// shows the annotation where it lies, and "AP" whether it has a normal appearance stream.
const char* kCreationCheck = R"PY(
import pikepdf,sys,subprocess,tempfile,os,re,shutil
from PIL import Image
def g(v): return '%g'%round(float(v),2)
def arr(a): return ' '.join(g(x) for x in a) if a is not None else ''
red=lambda c:c[0]>170 and c[1]<120 and c[2]<120
dark=lambda c:max(c)<110
mark=lambda c:min(c)<200
for k,f in enumerate(sys.argv[1:]):
  q=subprocess.run(['qpdf','--check',f],capture_output=True,text=True)
  clean=int(q.returncode==0 and 'No syntax or stream encoding errors' in q.stdout)
  p=pikepdf.open(f)
  pg=p.pages[0]
  H=float(pg.MediaBox[3])
  annots=pg.obj.get('/Annots')
  objs=sum(1 for o in p.objects if isinstance(o,pikepdf.Dictionary) and '/Rect' in o and '/Subtype' in o)
  print('F',k,clean,-1 if annots is None else len(annots),objs,sep='|')
  d=tempfile.mkdtemp()
  subprocess.run(['pdftoppm','-r','96','-f','1','-l','1','-png',f,d+'/p'],check=True)
  images=[Image.open(d+'/'+sorted(os.listdir(d))[0]).convert('RGB')]
  if shutil.which('mutool'):
    subprocess.run(['mutool','draw','-q','-r','96','-o',d+'/m.png',f,'1'],check=True,capture_output=True)
    images.append(Image.open(d+'/m.png').convert('RGB'))
  s=96/72
  def near(x,y,test,r=2):
    cx,cy=int(round(x*s)),int(round((H-y)*s))
    return any(test(img.getpixel((i,j))) for i in range(cx-r,cx+r+1) for j in range(cy-r,cy+r+1)
               if 0<=i<img.width and 0<=j<img.height)
  def inside(r,test,inset):
    x0,y0,x1,y1=[float(v) for v in r]
    return any(test(img.getpixel((i,j))) for i in range(int((x0+inset)*s),int((x1-inset)*s))
               for j in range(int((H-y1+inset)*s),int((H-y0-inset)*s)))
  def shows(a,st,r,w):
    mx,my=(r[0]+r[2])/2,(r[1]+r[3])/2
    if st in ('/Square','/Circle'):
      h=(w or 1)/2
      drawn=all(near(x,y,red) for x,y in ((r[0]+h,my),(r[2]-h,my),(mx,r[1]+h),(mx,r[3]-h)))
    elif st=='/Line':
      L=[float(v) for v in a.L]
      drawn=near((L[0]+L[2])/2,(L[1]+L[3])/2,red)
    elif st=='/Ink':
      pts=[float(v) for v in a.InkList[0]]
      drawn=all(near(pts[i],pts[i+1],red) for i in range(0,len(pts),2))
      drawn=drawn and all(near((pts[i]+pts[i+2])/2,(pts[i+1]+pts[i+3])/2,red) for i in range(0,len(pts)-2,2))
    elif st=='/Text':
      drawn=inside(r,mark,1)
    elif st=='/FreeText':
      drawn=inside(r,dark,3)
    else:
      drawn=False
    return drawn
  for a in (annots or []):
    st=str(a.get('/Subtype'))
    if st=='/Popup': continue
    r=[float(v) for v in a.Rect]
    w=float(a.BS.W) if '/BS' in a and '/W' in a.BS else None
    drawn=True
    for img in images:
      drawn=drawn and shows(a,st,r,w)
    cd=str(a.get('/CreationDate',''))
    pop=int('/Popup' in a and a.Popup.get('/Parent') is not None and a.Popup.Parent.objgen==a.objgen)
    n=a.AP.N.read_bytes() if '/AP' in a and '/N' in a.AP and isinstance(a.AP.N,pikepdf.Stream) else b''
    ink=' '.join(g(v) for s_ in a.InkList for v in s_) if '/InkList' in a else ''
    print('A',st,arr(a.Rect),arr(a.get('/C')),'' if w is None else g(w),str(a.get('/T','')),
          int(a.get('/F',0)),int(a.get('/P') is not None and a.P.objgen==pg.obj.objgen),
          int(re.match(r'D:\d{14}',cd) is not None),arr(a.get('/L')),ink,str(a.get('/Name','')),pop,
          int('/DA' in a),int(b'abc' in n),int(drawn),int(isinstance(n,bytes) and '/AP' in a and
          isinstance(a.AP.get('/N'),pikepdf.Stream)),sep='|')
)PY";

struct CreationFile {
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> annotations;
};

std::vector<std::string> CreationSplit(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '|')) fields.push_back(field);
  if (!line.empty() && line.back() == '|') fields.emplace_back();
  return fields;
}

// The check's report of each file, in order.
std::vector<CreationFile> CreationRead(const std::vector<fs::path>& files) {
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kCreationCheck);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  std::vector<CreationFile> out;
  std::istringstream lines(RunCommand(command));
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> fields = CreationSplit(line);
    if (fields.empty()) continue;
    if (fields[0] == "F") {
      out.push_back({fields, {}});
    } else if (fields[0] == "A" && !out.empty()) {
      out.back().annotations.push_back(fields);
    }
  }
  return out;
}

// Fields of an "A" line.
enum CreationField { kSubtype = 1, kRect, kColor, kWidth, kTitle, kFlags, kOnPage, kDated, kL, kInk, kName,
                     kPopUp, kDa, kAbc, kDrawn, kAp };

// Numbers as the check prints them, each within 0.5 of the expected one.
void CreationExpectNumbers(const std::string& printed, const std::vector<double>& expected, const std::string& what) {
  std::istringstream in(printed);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  ASSERT_EQ(values.size(), expected.size()) << what << ": " << printed;
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 0.5) << what << " " << i;
}

}  // namespace

class AnnotationCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("python3") || !PythonImports("import pikepdf, PIL") || !HaveTool("pdftoppm") ||
        !HaveTool("qpdf"))
      GTEST_SKIP() << "pikepdf, PIL, pdftoppm and qpdf are needed";
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    file_ = ui_->Scratch("letter.pdf");
    fs::copy_file(KaxOpenFixture("letter.pdf"), file_);
    ASSERT_TRUE(ui_->Open(file_));
  }
  void TearDown() override {
    // Closing a modified tab would ask whether to save it.
    if (ui_ && ui_->View())
      while (Stack()->CanUndo()) Act(12)->trigger();
    ui_.reset();
  }

  static Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }
  QMenu* Menu(const QString& title) const {
    for (QAction* entry : ui_->Window()->menuBar()->actions())
      if (entry->menu() && entry->menu()->title() == title) return entry->menu();
    return nullptr;
  }
  // "To Edit" and "Edit &Annotations" from the Edit menu.
  bool Edit() {
    QMenu* edit = Menu("&Edit");
    if (!edit || !UiDriver::ChooseEntry(edit, "To Edit") || !UiDriver::ChooseEntry(edit, "Edit Annotations"))
      return false;
    return Mode() == std::make_pair(4, 64);
  }
  // A tool from the Annotations menu, by its text without "&".
  void Choose(const QString& text) {
    QMenu* annotations = Menu("&Annotations");
    ASSERT_NE(annotations, nullptr);
    UiDriver::ChooseEntry(annotations, text);
  }
  std::pair<int, int> Mode() const {
    return {ui_->Controller()->GetModeManager()->GetMode(), ui_->Controller()->GetModeManager()->GetSubMode()};
  }
  AnnotationController* Annotations() const { return ui_->View()->GetAnnotationController(); }
  UndoStack* Stack() const { return qobject_cast<PdfDocument*>(ui_->View()->GetDocument())->GetUndoStack(); }
  QString Label() const {
    QLabel* label = ui_->Window()->GetMainTabWidget()->GetMainTabBar()->GetTabLabel(0);
    return label ? label->text() : QString();
  }
  // Page units where a gesture at `at` lands, after the viewport's rounding.
  QPointF Drawn(QPointF at) const { return ui_->FromViewport(1, ui_->ToViewport(1, at)); }
  // Press at the first point, a move to each of the others, release at the last.
  void Stroke(const std::vector<QPointF>& points) {
    ui_->Press(1, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) ui_->Move(1, points[i]);
    ui_->Release(1, points.back());
  }
  // The gesture of a tool from (100, 100) to (200, 160).
  void Draw(const std::string& tool) {
    if (tool == "Note") {
      ui_->Click(1, {100, 100});
    } else if (tool == "Pencil") {
      Stroke(kPencil);
    } else {
      ui_->Drag(1, {100, 100}, {200, 160});
    }
  }
  void Save() {
    Act(2)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void UndoAll() {
    while (Stack()->CanUndo()) Act(12)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The tool items on the page items' annotation handlers.
  std::vector<QGraphicsItem*> Tools() const {
    std::vector<QGraphicsItem*> tools;
    for (quint32 n = 1; n <= ui_->View()->GetPageCount(); ++n)
      tools.push_back(ui_->View()->GetPageItem(n)->GetAnnotationMouseHandler()->GetTool());
    return tools;
  }
  // The Rect of a drag from (100, 100) to (200, 160) in the file's coordinates (y up).
  std::vector<double> PdfRect(QPointF from, QPointF to, double grow = 0) const {
    const QRectF r = QRectF(Drawn(from), Drawn(to)).normalized().adjusted(-grow, -grow, grow, grow);
    return {r.left(), 792 - r.bottom(), r.right(), 792 - r.top()};
  }

  const std::vector<QPointF> kPencil{{100, 100}, {125, 130}, {150, 110}, {175, 160}, {200, 160}};
  std::unique_ptr<UiDriver> ui_;
  fs::path file_;
};

// Each tool drawn, saved and copied aside, then deleted and saved again (a save ends the undo
// history); then one check of the six copies.
TEST_F(AnnotationCreationTest, EachToolDrawsItsAnnotationWhichReadersShow) {
  ASSERT_TRUE(Edit());
  const std::string login = qEnvironmentVariable("USER").toStdString();
  struct Row {
    std::string tool;
    std::string subtype;
    std::string color;
    std::string width;
    int type;
  };
  const std::vector<Row> rows{{"Note", "/Text", "1 1 0", "", AnnotationStickyNote},
                              {"Text Box", "/FreeText", "1 1 1", "1", AnnotationFreeText},
                              {"Line", "/Line", "1 0 0", "1", AnnotationLine},
                              {"Rectangle", "/Square", "1 0 0", "1", AnnotationSquare},
                              {"Ellipse", "/Circle", "1 0 0", "1", AnnotationCircle},
                              {"Pencil", "/Ink", "1 0 0", "2", AnnotationInk}};
  std::vector<fs::path> copies;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    Choose(QString::fromStdString(row.tool));
    Draw(row.tool);
    ASSERT_EQ(Stack()->GetCount(), 1);
    EXPECT_TRUE(Label().endsWith(" *"));
    // The new item is selected; a note shows its pop-up note.
    const QVector<AnnotationViewItem*> selected = Annotations()->GetSelection();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0]->GetAnnotation()->GetType(), row.type);
    if (row.tool == "Note") {
      int popUps = 0;
      for (AnnotationViewItem* item : Annotations()->GetItems())
        if (item->GetAnnotation()->GetType() == AnnotationPopUp && item->isVisible()) ++popUps;
      EXPECT_EQ(popUps, 1);
    }
    if (row.tool == "Text Box") {
      // Typing goes into the new box; leaving it hands the text on as a command.
      QTest::keyClicks(ui_->Viewport(), "abc");
      ui_->View()->GetGraphicsView()->scene()->setFocusItem(nullptr);
      EXPECT_EQ(Stack()->GetCount(), 2);
    }
    Save();
    copies.push_back(ui_->Scratch(row.tool + ".pdf"));
    fs::copy_file(file_, copies.back());
    ASSERT_EQ(Annotations()->GetSelection().size(), 1);
    Annotations()->ProcessItemDeleteRequest(Annotations()->GetSelection()[0]);
    Save();
  }

  const std::vector<CreationFile> files = CreationRead(copies);
  ASSERT_EQ(files.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.tool);
    EXPECT_EQ(files[i].head[2], "1") << "qpdf --check";
    ASSERT_EQ(files[i].annotations.size(), 1u);
    const std::vector<std::string>& a = files[i].annotations[0];
    ASSERT_EQ(a.size(), std::size_t(kAp + 1));
    EXPECT_EQ(a[kSubtype], row.subtype);
    EXPECT_EQ(a[kColor], row.color);
    EXPECT_EQ(a[kWidth], row.width);
    EXPECT_EQ(a[kTitle], login);
    EXPECT_EQ(a[kFlags], "4");
    EXPECT_EQ(a[kOnPage], "1");
    EXPECT_EQ(a[kDated], "1");
    EXPECT_EQ(a[kDrawn], "1") << "pdftoppm and mutool show it";
    EXPECT_EQ(a[kAp], "1") << "saved with an appearance";
    if (row.tool == "Note") {
      const QPointF at = Drawn({100, 100});
      CreationExpectNumbers(a[kRect], {at.x(), 792 - at.y() - 20, at.x() + 20, 792 - at.y()}, "Rect");
      EXPECT_EQ(a[kName], "/Comment");
      EXPECT_EQ(a[kPopUp], "1");
      EXPECT_EQ(files[i].head[3], "2") << "the note and its pop-up note";
    } else if (row.tool == "Line") {
      CreationExpectNumbers(a[kRect], PdfRect({100, 100}, {200, 160}, 1), "Rect");
      const QPointF p = Drawn({100, 100}), q = Drawn({200, 160});
      CreationExpectNumbers(a[kL], {p.x(), 792 - p.y(), q.x(), 792 - q.y()}, "L");
    } else if (row.tool == "Pencil") {
      CreationExpectNumbers(a[kRect], PdfRect({100, 100}, {200, 160}, 2), "Rect");
      std::vector<double> ink;
      for (QPointF point : kPencil) {
        const QPointF drawn = Drawn(point);
        ink.insert(ink.end(), {drawn.x(), 792 - drawn.y()});
      }
      CreationExpectNumbers(a[kInk], ink, "InkList");
    } else {
      CreationExpectNumbers(a[kRect], PdfRect({100, 100}, {200, 160}), "Rect");
    }
    if (row.tool == "Text Box") {
      EXPECT_EQ(a[kDa], "1");
      EXPECT_EQ(a[kAbc], "1") << "the typed text in the appearance";
    }
  }
}

// Gestures too small make nothing; gestures past the page's edge stay on the page.
TEST_F(AnnotationCreationTest, SmallGesturesAreRefusedAndEdgesKeepThePage) {
  ASSERT_TRUE(Edit());
  MainDocViewPageItem* page = ui_->View()->GetPageItem(1);
  const double width = page->MapLengthXToPage(page->boundingRect().width());
  // The page's right edge in the viewport.
  ui_->View()->GetGraphicsView()->ensureVisible(page->mapRectToScene(QRectF(page->boundingRect().right() - 300, 0,
                                                                             300, 200)));
  struct Row {
    std::string tool;
    QPointF from;
    QPointF to;
    bool made;
    double right;  // the new annotation's right edge in page units
  };
  const std::vector<Row> rows{{"Rectangle", {300, 100}, {304, 140}, false, 0},
                              {"Line", {300, 100}, {302.4, 103.2}, false, 0},
                              {"Pencil", {300, 100}, {300, 100}, false, 0},
                              {"Text Box", {width - 60, 100}, {width + 40, 160}, true, width},
                              {"Note", {width - 5, 100}, {width - 5, 100}, true, width}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    Choose(QString::fromStdString(row.tool));
    if (row.from == row.to)
      ui_->Click(1, row.from);
    else
      ui_->Drag(1, row.from, row.to);
    ASSERT_EQ(Stack()->GetCount(), row.made ? 1 : 0);
    EXPECT_EQ(Label().endsWith(" *"), row.made);
    if (row.made) {
      const QVector<AnnotationViewItem*> selected = Annotations()->GetSelection();
      ASSERT_EQ(selected.size(), 1);
      const QRectF rect = selected[0]->GetAnnotation()->GetBoundingRect();
      EXPECT_NEAR(rect.right(), row.right, 0.01);
      EXPECT_GT(rect.width(), 5);
      ui_->View()->GetGraphicsView()->scene()->setFocusItem(nullptr);
      UndoAll();
    }
  }
}

// Undo takes a new annotation away and redo brings it back as it was; six creations undone
// leave the page's annotations as they were. A save ends the undo history, so each state is
// saved at the end of its own stretch.
TEST_F(AnnotationCreationTest, UndoAndRedoOfNewAnnotations) {
  ASSERT_TRUE(Edit());
  const auto shown = [this] {
    std::vector<std::tuple<int, QRectF, QColor>> items;
    for (AnnotationViewItem* item : Annotations()->GetItems())
      if (item->isVisible() && item->GetPageItem()->GetPageNo() == 1)
        items.emplace_back(item->GetAnnotation()->GetType(), item->GetAnnotation()->GetBoundingRect(),
                           item->GetAnnotation()->GetColor());
    return items;
  };
  // A rectangle undone, then saved: nothing of it stays in the file.
  Choose("Rectangle");
  Draw("Rectangle");
  ASSERT_EQ(Stack()->GetCount(), 1);
  Act(12)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(Label().endsWith(" *"));
  Save();
  const fs::path undone = ui_->Scratch("undone.pdf");
  fs::copy_file(file_, undone);

  // Drawn again, undone and redone: the same item comes back; saved.
  Draw("Rectangle");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto made = shown();
  ASSERT_EQ(made.size(), 1u);
  Act(12)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown().empty());
  Act(13)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shown(), made);
  Save();
  const fs::path redone = ui_->Scratch("redone.pdf");
  fs::copy_file(file_, redone);

  // Six more, one per tool, in a row down the page; the text box, left without words, is not
  // kept; five undos leave the saved rectangle alone.
  int y = 200;
  for (const char* tool : {"Note", "Text Box", "Line", "Rectangle", "Ellipse", "Pencil"}) {
    Choose(tool);
    if (std::string(tool) == "Note")
      ui_->Click(1, {100, double(y)});
    else
      ui_->Drag(1, {100, double(y)}, {180, double(y + 40)});
    // A new text box takes the typing; nothing is typed.
    ui_->View()->GetGraphicsView()->scene()->setFocusItem(nullptr);
    y += 60;
  }
  EXPECT_EQ(Stack()->GetCount(), 5);
  for (int i = 0; i < 5; ++i) Act(12)->trigger();
  EXPECT_FALSE(Label().endsWith(" *"));
  Save();
  const fs::path sixUndone = ui_->Scratch("sixundone.pdf");
  fs::copy_file(file_, sixUndone);

  const std::vector<CreationFile> files = CreationRead({undone, redone, sixUndone});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].head[3], "-1") << "no /Annots, as the file had none";
  EXPECT_EQ(files[0].head[4], "0") << "no object of the rectangle is left";
  ASSERT_EQ(files[1].annotations.size(), 1u);
  EXPECT_EQ(files[1].annotations[0][kSubtype], "/Square");
  CreationExpectNumbers(files[1].annotations[0][kRect], PdfRect({100, 100}, {200, 160}), "Rect");
  EXPECT_EQ(files[2].head[3], "1") << "the page's /Annots as before the six";
  ASSERT_EQ(files[2].annotations.size(), 1u);
  EXPECT_EQ(files[2].annotations[0], files[1].annotations[0]);
  for (const CreationFile& file : files) EXPECT_EQ(file.head[2], "1") << "qpdf --check";
}

// The tool stays after a creation; Select returns to selecting; leaving the sub-mode takes
// the tools off the pages.
TEST_F(AnnotationCreationTest, ToolStaysUntilSelectAndLeavesWithTheSubMode) {
  ASSERT_TRUE(Edit());
  for (QGraphicsItem* tool : Tools()) EXPECT_NE(dynamic_cast<AnnotationSelectTool*>(tool), nullptr);
  Choose("Ellipse");
  EXPECT_TRUE(Act(138)->isChecked());
  for (QGraphicsItem* tool : Tools()) {
    auto* creation = dynamic_cast<AnnotationCreationTool*>(tool);
    ASSERT_NE(creation, nullptr);
    EXPECT_EQ(creation->GetTool(), AnnotationToolEllipse);
  }
  // The outline follows the mouse and stays within the page; it goes with the release.
  auto* ellipse = dynamic_cast<AnnotationCreationTool*>(Tools()[0]);
  ASSERT_NE(ellipse, nullptr);
  MainDocViewPageItem* page = ui_->View()->GetPageItem(1);
  ui_->Press(1, {100, 100});
  ui_->Move(1, {200, 160});
  ASSERT_NE(ellipse->GetOutline(), nullptr);
  EXPECT_TRUE(ellipse->GetOutline()->isVisible());
  const QRectF spanned = ellipse->GetOutline()->mapRectToItem(page, ellipse->GetOutline()->boundingRect());
  const QPointF from = page->mapFromScene(ui_->View()->GetGraphicsView()->mapToScene(ui_->ToViewport(1, {100, 100})));
  EXPECT_NEAR(spanned.left(), from.x(), 2);
  EXPECT_NEAR(spanned.top(), from.y(), 2);
  ui_->Move(1, {-50, 160});
  EXPECT_GE(ellipse->GetOutline()->mapRectToItem(page, ellipse->GetOutline()->boundingRect()).left(), -1.5);
  ui_->Release(1, {200, 160});
  EXPECT_FALSE(ellipse->GetOutline()->isVisible());
  ui_->Drag(1, {100, 300}, {200, 360});
  EXPECT_EQ(Stack()->GetCount(), 2) << "the tool stayed";
  EXPECT_EQ(Annotations()->GetTool(), AnnotationToolEllipse);

  // Another tool replaces it; Select selects, and a drag beside the items makes nothing.
  Choose("Line");
  auto* line = dynamic_cast<AnnotationCreationTool*>(Tools()[0]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetTool(), AnnotationToolLine);
  Choose("Select");
  EXPECT_FALSE(Act(136)->isChecked());
  for (QGraphicsItem* tool : Tools()) EXPECT_NE(dynamic_cast<AnnotationSelectTool*>(tool), nullptr);
  ui_->Drag(1, {300, 500}, {400, 560});
  EXPECT_EQ(Stack()->GetCount(), 2);

  // Unchecking "Edit Annotations" leaves the handlers without a tool.
  Choose("Pencil");
  QMenu* edit = Menu("&Edit");
  ASSERT_NE(edit, nullptr);
  UiDriver::ChooseEntry(edit, "Edit Annotations");
  EXPECT_EQ(Mode(), std::make_pair(4, 128));
  for (QGraphicsItem* tool : Tools()) EXPECT_EQ(tool, nullptr);
  EXPECT_FALSE(Act(139)->isEnabled());
}

// Keys typed after a new text box is drawn go into it, without a double click; a new note's
// pop-up takes the keys after one click into its text. The keys go where a keyboard sends
// them, to the focused widget, with Shift pressed and let go around the capital as a keyboard
// does. Saved straight away, both hold the words in /Contents, and the box's appearance
// draws them.
TEST_F(AnnotationCreationTest, TypedWordsReachNewBoxesAndNotes) {
  ASSERT_TRUE(Edit());
  ui_->Window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ui_->Window()));
  const auto type = [](const QString& text) {
    for (const QChar c : text) {
      const bool capital = c.isUpper();
      if (capital) QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift);
      QTest::keyClick(QApplication::focusWidget(), c.toLatin1(), capital ? Qt::ShiftModifier : Qt::NoModifier);
      if (capital) QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
    }
  };
  Choose("Text Box");
  ui_->Drag(1, {100, 100}, {260, 160});
  ASSERT_EQ(Stack()->GetCount(), 1);
  type("Typed words");
  auto* box = qobject_cast<FreeTextAnnotationViewItem*>(Annotations()->GetSelection().value(0));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetEditArea()->GetTextEdit()->toPlainText(), "Typed words");
  Save();
  EXPECT_EQ(Stack()->GetCount(), 0) << "saved with the words";
  const fs::path boxSaved = ui_->Scratch("box.pdf");
  fs::copy_file(file_, boxSaved);

  Choose("Note");
  ui_->Click(1, {100, 300});
  PopUpAnnotationViewItem* popUp = nullptr;
  for (AnnotationViewItem* item : Annotations()->GetItems())
    if (auto* shown = qobject_cast<PopUpAnnotationViewItem*>(item); shown && shown->isVisible()) popUp = shown;
  ASSERT_NE(popUp, nullptr);
  ASSERT_NE(popUp->GetEditor(), nullptr);
  auto* text = popUp->GetEditor()->findChild<QTextEdit*>();
  ASSERT_NE(text, nullptr);
  const QPoint inside = ui_->View()->GetGraphicsView()->mapFromScene(popUp->GetProxy()->mapToScene(
      QRectF(text->mapTo(popUp->GetEditor(), QPoint(0, 0)), text->size()).center()));
  QTest::mouseMove(ui_->Viewport(), inside);
  QTest::mouseClick(ui_->Viewport(), Qt::LeftButton, {}, inside);
  type("Typed words");
  EXPECT_EQ(text->toPlainText(), "Typed words");
  EXPECT_EQ(Stack()->GetCount(), 1) << "only the note; the click made nothing";
  Save();
  EXPECT_EQ(Stack()->GetCount(), 0);

  // For the box, then the note: /Contents, and whether the box's appearance has the words and
  // pdftoppm draws them inside its Rect.
  const char* check = R"PY(
import sys, subprocess, pikepdf
for f in sys.argv[1:]:
    pdf = pikepdf.open(f)
    a = [x for x in pdf.pages[0].Annots if str(x.Subtype) in ('/FreeText', '/Text')][-1]
    r = [float(v) for v in a.Rect]
    words = subprocess.run(['pdftotext', '-f', '1', '-l', '1', '-x', str(int(r[0]) - 1), '-y', str(int(792 - r[3]) - 1),
                            '-W', str(int(r[2] - r[0]) + 3), '-H', str(int(r[3] - r[1]) + 3), f, '-'],
                           capture_output=True, text=True).stdout.split()
    print(str(a.Subtype), str(a.get('/Contents', '')), ' '.join(words), sep='|')
)PY";
  const std::string saved = RunCommand("/usr/bin/python3 -c " + ShellQuote(check) + " " + ShellQuote(boxSaved) + " " +
                                       ShellQuote(file_));
  EXPECT_EQ(saved, "/FreeText|Typed words|Typed words\n/Text|Typed words|\n");
}

// One gesture, one annotation: after a new text box is typed into, a click beside it with the
// Text Box tool still chosen ends the typing and makes no second box; a box left without words
// (nothing typed, or spaces only) is not kept, and its creation leaves no step to undo. A click
// beside a new note's pop-up being typed into makes no second note either. Saved, the file holds
// the one box and the one note with their words.
TEST_F(AnnotationCreationTest, AClickBesideTheBoxEndsTheTypingAndMakesNothing) {
  ASSERT_TRUE(Edit());
  ui_->Window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ui_->Window()));
  const auto boxes = [this] {
    int count = 0;
    for (AnnotationViewItem* item : Annotations()->GetItems())
      if (item->isVisible() && item->GetAnnotation()->GetType() == AnnotationFreeText) ++count;
    return count;
  };
  struct Row {
    const char* typed;
    int kept;      // boxes on the page afterwards
    int commands;  // on the undo stack afterwards
  };
  const std::vector<Row> rows = {{"", 0, 0}, {"   ", 0, 0}, {"Ёлка, ελιά", 1, 2}};
  Choose("Text Box");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    ui_->Drag(1, {100, 100}, {260, 160});
    ASSERT_EQ(Stack()->GetCount(), 1);
    // Letters outside ASCII come as a keyboard layout sends them: a key event with its text.
    for (const QChar c : QString::fromUtf8(row.typed))
      for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &key);
      }
    ui_->Click(1, {330, 420});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(boxes(), row.kept);
    EXPECT_EQ(Stack()->GetCount(), row.commands);
    EXPECT_EQ(Label().endsWith(" *"), row.kept > 0);
    EXPECT_EQ(Annotations()->GetTool(), AnnotationToolTextBox) << "the tool stays";
  }
  // The same for a new note whose pop-up is being typed into: no second note.
  Choose("Note");
  ui_->Click(1, {100, 300});
  PopUpAnnotationViewItem* popUp = nullptr;
  for (AnnotationViewItem* item : Annotations()->GetItems())
    if (auto* shown = qobject_cast<PopUpAnnotationViewItem*>(item); shown && shown->isVisible())
      popUp = shown;
  ASSERT_NE(popUp, nullptr);
  auto* text = popUp->GetEditor()->findChild<QTextEdit*>();
  ASSERT_NE(text, nullptr);
  QTest::mouseClick(ui_->Viewport(), Qt::LeftButton, {},
                    ui_->View()->GetGraphicsView()->mapFromScene(popUp->GetProxy()->mapToScene(
                        QRectF(text->mapTo(popUp->GetEditor(), QPoint(0, 0)), text->size()).center())));
  ui_->Type("Noted");
  ui_->Click(1, {330, 560});
  int notes = 0;
  for (AnnotationViewItem* item : Annotations()->GetItems())
    if (item->isVisible() && item->GetAnnotation()->GetType() == AnnotationStickyNote) ++notes;
  EXPECT_EQ(notes, 1);
  Save();
  const char* check = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].get('/Annots', []):
    if a.Subtype != '/Popup': print(str(a.Subtype), str(a.get('/Contents', '')), sep='|')
)PY";
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(check) + " " + ShellQuote(file_)),
            "/FreeText|Ёлка, ελιά\n/Text|Noted\n");
}

// Letters of other scripts typed into a new text box (key events that carry their letter, as
// an input method sends them) are drawn by its saved appearance: pdftotext reads them back
// inside its Rect.
TEST_F(AnnotationCreationTest, NewBoxKeepsLettersOfOtherScripts) {
  ASSERT_TRUE(Edit());
  ui_->Window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ui_->Window()));
  Choose("Text Box");
  ui_->Drag(1, {60, 100}, {540, 160});
  ASSERT_EQ(Stack()->GetCount(), 1);
  const QString words = QString::fromUtf8(
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9"
      "\xCE\xBA\xCE\xAC \xE4\xB8\xAD\xE6\x96\x87 \xC5\x81\xC3\xB3\x64\xC5\xBA \xE2\x82\xAC\x35");
  for (const QChar c : words)
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  auto* box = qobject_cast<FreeTextAnnotationViewItem*>(Annotations()->GetSelection().value(0));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetEditArea()->GetTextEdit()->toPlainText(), words);
  Save();
  const char* check = R"PY(
import sys, subprocess, pikepdf, unicodedata
pdf = pikepdf.open(sys.argv[1])
a = [x for x in pdf.pages[0].Annots if str(x.Subtype) == '/FreeText'][-1]
r = [float(v) for v in a.Rect]
words = subprocess.run(['pdftotext', '-f', '1', '-l', '1', '-x', str(int(r[0]) - 1), '-y', str(int(792 - r[3]) - 1),
                        '-W', str(int(r[2] - r[0]) + 3), '-H', str(int(r[3] - r[1]) + 3), sys.argv[1], '-'],
                       capture_output=True, text=True).stdout
print(unicodedata.normalize('NFKC', ' '.join(words.split())))
)PY";
  const std::string saved = RunCommand("/usr/bin/python3 -c " + ShellQuote(check) + " " + ShellQuote(file_));
  for (const QString& word : words.split(' '))
    EXPECT_NE(saved.find(word.toStdString()), std::string::npos) << word.toStdString() << " in " << saved;
}

}  // namespace Velmora::Kax::Testing::annotationcreation_test
