// Filling a form in the program's window as its user does: every kind of field filled by mouse
// and keys becomes one step of Undo and Redo and marks the tab changed; closing asks about a
// value still being typed; a damaged field among good ones is reported once and leaves the rest
// fillable; a list value that is none of the options is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QRectF>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/comboboxformfielditem.h"
#include "Kax/AcroForms/comboboxformfieldwidget.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/listformfielditem.h"
#include "Kax/AcroForms/listformfieldwidget.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/singlechoicechangecurrentselectioncommand.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/texteditformfielditem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "Kax/undostack.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldfills_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// fills.pdf: one letter page with a check box "tick" (off), a radio group "pick" of widgets a and
// b (off), a single-choice list "one" and a multiple-choice list "many" of a, b, c shown as A, B,
// C (both holding a), a drop-down "drop" of r, g shown as Red, Green (holding r) and a text field
// "note" (holding "old"). rect.pdf and loop.pdf: ten text fields f0 to f9, f4 broken as the name
// says. many.pdf: ten pages of 20 text fields p<page>f<n> holding "v", p9f3's Rect a string.
// holder.pdf, as some producers write a radio group: a text field "text" (holding "v"), a radio
// group "r1" (V /2) whose middle button sits under a node without T and without a widget and
// has no Parent of its own, and a text field "odd" whose widget stands beside a field
// "odd.inner" (holding "w") of its own, which no reader can place.
// The script goes on from kFormFieldKitKindOpening.
constexpr const char* kFixtures = R"(da=String('/Helv 12 Tf 0 g')
fields=[];annots=[]
def widget(rect,**k):
  w=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,Rect=rect,P=page,F=4,**k))
  annots.append(w);return w
def states(on):
  dot=pdf.make_stream(b'0 g 3 3 8 8 re f',Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,14,14])
  off=pdf.make_stream(b'0 G 1 w 1 1 12 12 re S',Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,14,14])
  return Dictionary(N=Dictionary({'/'+on:dot,'/Off':off}))
def opt(pairs): return Array([Array([String(e),String(d)]) for e,d in pairs])
if kind=='fills':
  fields.append(widget([50,700,64,714],FT=Name.Btn,T=String('tick'),V=Name.Off,AS=Name.Off,AP=states('Yes'),DA=da))
  pick=pdf.make_indirect(Dictionary(FT=Name.Btn,T=String('pick'),Ff=49152,V=Name.Off,DA=da))
  pick.Kids=Array([widget([50+40*i,650,64+40*i,664],Parent=pick,AS=Name.Off,AP=states(n)) for i,n in enumerate('ab')])
  fields.append(pick)
  abc=opt((('a','A'),('b','B'),('c','C')))
  fields.append(widget([50,520,200,600],FT=Name.Ch,T=String('one'),Opt=abc,V=String('a'),DA=da))
  fields.append(widget([250,520,400,600],FT=Name.Ch,T=String('many'),Ff=2097152,Opt=abc,V=Array([String('a')]),DA=da))
  fields.append(widget([50,460,200,480],FT=Name.Ch,T=String('drop'),Ff=131072,Opt=opt((('r','Red'),('g','Green'))),V=String('r'),DA=da))
  fields.append(widget([50,400,250,422],FT=Name.Tx,T=String('note'),V=String('old'),DA=da))
elif kind=='holder':
  fields.append(widget([50,700,250,722],FT=Name.Tx,T=String('text'),V=String('v'),DA=da))
  r1=pdf.make_indirect(Dictionary(FT=Name.Btn,T=String('r1'),Ff=49152,V=Name('/2'),DV=Name('/1'),DA=da))
  one=widget([50,650,64,664],Parent=r1,FT=Name.Btn,AS=Name.Off,AP=states('1'))
  holder=pdf.make_indirect(Dictionary(Parent=r1,FT=Name.Btn,DA=da))
  holder.Kids=Array([widget([90,650,104,664],AS=Name('/2'),AP=states('2'))])
  r1.Kids=Array([one,holder,widget([130,650,144,664],Parent=r1,FT=Name.Btn,AS=Name.Off,AP=states('3'))])
  fields.append(r1)
  odd=pdf.make_indirect(Dictionary(FT=Name.Tx,T=String('odd'),DA=da))
  inner=pdf.make_indirect(Dictionary(Parent=odd,T=String('inner'),V=String('w')))
  inner.Kids=Array([widget([50,560,250,582],Parent=inner)])
  odd.Kids=Array([widget([50,600,250,622],Parent=odd),inner])
  fields.append(odd)
elif kind=='many':
  for n in range(1,10): pdf.add_blank_page(page_size=(612,792))
  for n,pg in enumerate(pdf.pages):
    mine=[]
    for i in range(20):
      f=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Tx,T=String('p%df%d'%(n+1,i)),
        Rect=[50+(i%4)*130,700-(i//4)*100,170+(i%4)*130,722-(i//4)*100],P=pg.obj,F=4,V=String('v'),DA=da))
      if n==8 and i==3: f.Rect=String('not a rectangle')
      mine.append(f);fields.append(f)
    pg.obj.Annots=Array(mine)
else:
  for i in range(10):
    f=widget([50,720-60*i,250,742-60*i],FT=Name.Tx,T=String('f%d'%i),V=String('v%d'%i),DA=da)
    fields.append(f)
  bad=fields[4]
  if kind=='rect': bad.Rect=String('not a rectangle')
  else:
    kid=pdf.make_indirect(Dictionary(T=String('loop'),Parent=bad))
    kid.Kids=Array([bad]);bad.Kids=Array([kid])
if kind!='many': page.Annots=Array(annots)
pdf.Root.AcroForm=Dictionary(Fields=Array(fields),DR=Dictionary(Font=Dictionary(Helv=helv)),DA=da)
pdf.save(out)
)";

// Forms as other producers write them; the script goes on from kFormFieldKitKindOpening.
// need.pdf, as office suites write a form that asks readers to build its looks
// (NeedAppearances true, every stored look an empty "/Tx BMC EMC", DR holding F1): the text
// fields "qty" (150), "city" and "place" (empty), the drop-down "who" (Man, of Man and Woman)
// and the list "colour" (Red, of Blue, Red, Green); needtiny.pdf the same with a text field
// "tiny" whose box is 3 points high. nodr.pdf, blank.pdf and tm.pdf: one text
// field "two" with two widgets (Rect 50 700 300 722 and 50 600 300 622) whose looks show "This
// should be visible", its DA "/Helv 12 Tf 0 g" under a form without DR, "/ 12 Tf 0 g", or
// "0 g /Helv 12 Tf 1 0 0 1 2 6 Tm"; pair.pdf the same field with DR holding Helv.
// turned.pdf: text fields whose widgets MK turns, each look drawn upright in a BBox of the
// turned box and turned by its Matrix (no translation, as several producers write it): "r90"
// (Rect 50 500 72 700, R 90), "r270" (Rect 100 500 122 700, R 270), "r180" (Rect 150 650 350
// 672, R 180), each showing its name. orphan.pdf: a radio group "grp" (V /b) without Kids whose
// two widgets (Rect 50 700 64 714 with the state a, and 100 700 114 714 with the state b, AS /b;
// a dot on, nothing off) name it as Parent and stand in Fields themselves.
constexpr const char* kForeignLooks = R"(fields=[];annots=[]
def look(w,h,data=b'/Tx BMC\nEMC\n',**k):
  return pdf.make_stream(data,Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,w,h],Resources=Dictionary(),**k)
def widget(rect,**k):
  w=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,Rect=rect,P=page,F=4,**k))
  annots.append(w);return w
if kind=='turned':
  da=String('/Helv 12 Tf 0 g')
  for name,rect,r,m in (('r90',[50,500,72,700],90,[0,1,-1,0,0,0]),('r270',[100,500,122,700],270,[0,-1,1,0,0,0]),
                        ('r180',[150,650,350,672],180,[-1,0,0,-1,0,0])):
    w,h=rect[2]-rect[0],rect[3]-rect[1]
    if r!=180: w,h=h,w
    data=b'/Tx BMC q BT /Helv 12 Tf 0 g 2 6 Td ('+name.encode()+b') Tj ET Q EMC'
    n=look(w,h,data,Matrix=m);n.Resources=Dictionary(Font=Dictionary(Helv=helv))
    fields.append(widget(rect,FT=Name.Tx,T=String(name),V=String(name),DA=da,MK=Dictionary(R=r),AP=Dictionary(N=n)))
  pdf.Root.AcroForm=Dictionary(Fields=Array(fields),DR=Dictionary(Font=Dictionary(Helv=helv)),DA=da)
elif kind=='orphan':
  da=String('/Helv 0 Tf 0 g')
  grp=pdf.make_indirect(Dictionary(FT=Name.Btn,Ff=49152,T=String('grp'),V=Name('/b'),DA=da))
  for n,x in (('a',50),('b',100)):
    dot=look(14,14,b'0 g 3 3 8 8 re f');off=look(14,14,b'')
    fields.append(widget([x,700,x+14,714],Parent=grp,AS=Name('/'+n if n=='b' else '/Off'),
      MK=Dictionary(BC=[0]),AP=Dictionary(N=Dictionary({'/'+n:dot,'/Off':off}))))
  pdf.Root.AcroForm=Dictionary(Fields=Array(fields),DR=Dictionary(Font=Dictionary(Helv=helv)),DA=da)
elif kind.startswith('need'):
  da=String('/F1 12 Tf 0 g')
  if kind=='needtiny': fields.append(widget([50,500,250,503],FT=Name.Tx,T=String('tiny'),V=String('x'),DA=da,AP=Dictionary(N=look(200,3))))
  for i,(name,value) in enumerate((('qty','150'),('city',''),('place',''))):
    fields.append(widget([50,700-50*i,250,722-50*i],FT=Name.Tx,T=String(name),V=String(value),DA=da,AP=Dictionary(N=look(200,22))))
  fields.append(widget([300,700,500,722],FT=Name.Ch,Ff=131072,T=String('who'),Opt=Array([String('Man'),String('Woman')]),
    V=String('Man'),DA=da,AP=Dictionary(N=look(200,22))))
  fields.append(widget([300,560,500,640],FT=Name.Ch,T=String('colour'),Opt=Array([String(c) for c in ('Blue','Red','Green')]),
    V=String('Red'),DA=da,AP=Dictionary(N=look(200,80))))
  pdf.Root.AcroForm=Dictionary(Fields=Array(fields),DR=Dictionary(Font=Dictionary(F1=helv)),DA=da,NeedAppearances=True)
else:
  da=String({'nodr':'/Helv 12 Tf 0 g','pair':'/Helv 12 Tf 0 g','blank':'/ 12 Tf 0 g','tm':'0 g /Helv 12 Tf 1 0 0 1 2 6 Tm'}[kind])
  old=b'/Tx BMC BT /Helv 12 Tf 0 g 2 6 Td (This should be visible) Tj ET EMC'
  two=pdf.make_indirect(Dictionary(FT=Name.Tx,T=String('two'),V=String('This should be visible'),DA=da))
  two.Kids=Array([widget([50,y,300,y+22],Parent=two,AP=Dictionary(N=look(250,22,old))) for y in (700,600)])
  fields.append(two)
  pdf.Root.AcroForm=Dictionary(Fields=Array(fields),DA=da)
  if kind!='nodr': pdf.Root.AcroForm.DR=Dictionary(Font=Dictionary(Helv=helv))
page.Annots=Array(annots)
pdf.save(out)
)";

// Whether the saved form still asks readers to build its looks.
constexpr const char* kAsksScript = R"(import pikepdf,sys
print(bool(pikepdf.open(sys.argv[1]).Root.AcroForm.get('/NeedAppearances',False)),end='')
)";

// The dark pixels of an image as it shows on a white page.
int DarkPixels(const QImage& image) {
  const QImage shown = ViewKitOnWhite(image);
  int dark = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
  return dark;
}

// Where the dark pixels of an image as it shows on a white page lie, as fractions of its width
// and height (left, top, right, bottom); an empty box when there are none.
QRectF InkBox(const QImage& image) {
  const QImage shown = ViewKitOnWhite(image);
  int left = shown.width(), top = shown.height(), right = -1, bottom = -1;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (qGray(shown.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return QRectF(QPointF(double(left) / shown.width(), double(top) / shown.height()),
                QPointF(double(right + 1) / shown.width(), double(bottom + 1) / shown.height()));
}

// What pikepdf reads as /V of the field named `name`: a text string's text, a name with its
// slash, an array as [x y], "-" when absent.
constexpr const char* kValueScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
def walk(fs):
  for f in fs:
    if str(f.get('/T',''))==sys.argv[2]:
      v=f.get('/V')
      if v is None: return '-'
      if isinstance(v,pikepdf.Array): return '['+' '.join(str(x) for x in v)+']'
      if isinstance(v,pikepdf.String): return 'text:'+str(v)
      return str(v)
    if '/Kids' in f:
      r=walk(f.Kids)
      if r: return r
  return None
print(walk(p.Root.AcroForm.Fields) or '?',end='')
)";

// pdftoppm's page at 72 dpi of a fills.pdf, the text field "note" (Rect 50 400 250 422): the dark
// pixels on the box's outer two-pixel ring, the dark pixels inside it, and the rows between the
// lowest dark pixel inside and the box's bottom edge, as "ring inside gap".
constexpr const char* kNoteLookScript = R"(import subprocess,sys,tempfile,os
from PIL import Image
d=tempfile.mkdtemp()
subprocess.run(['pdftoppm','-r','72','-f','1','-l','1','-png',sys.argv[1],d+'/p'],check=True)
im=Image.open(d+'/'+sorted(os.listdir(d))[0]).convert('L')
x0,x1,y0,y1=50,250,792-422,792-400
ring=inside=0;low=None
for y in range(y0,y1):
  for x in range(x0,x1):
    if im.getpixel((x,y))>=128: continue
    if x<x0+2 or x>=x1-2 or y<y0+2 or y>=y1-2: ring+=1
    else:
      inside+=1;low=y if low is None else max(low,y)
print(ring,inside,-1 if low is None else y1-1-low,end='')
)";

// The /AS of every annotation of page 1 that has one, in Annots order, joined by spaces.
constexpr const char* kStatesScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
print(' '.join(str(a.AS) for a in p.pages[0].obj.Annots if '/AS' in a),end='')
)";

// The codes the saved look of the text field "name" shows, its string operands joined, as
// Python writes bytes.
constexpr const char* kShownCodesScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
f=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))=='name'][0]
shown=b''
for operands,op in pikepdf.parse_content_stream(f.AP.N):
  if str(op)=='Tj': shown+=bytes(operands[0])
  if str(op)=='TJ': shown+=b''.join(bytes(e) for e in operands[0] if isinstance(e,pikepdf.String))
print(repr(shown),end='')
)";

bool HaveOracles() { return HaveTool("qpdf") && HaveTool("python3"); }

fs::path MakeFixture(const fs::path& folder, const std::string& kind) {
  const fs::path out = folder / (kind + ".pdf");
  RunCommand("/usr/bin/python3 -c " + ShellQuote(std::string(kFormFieldKitKindOpening) + kFixtures) + " " +
             kind + " " + ShellQuote(out));
  return out;
}

fs::path MakeForeignLooks(const fs::path& folder, const std::string& kind) {
  const fs::path out = folder / (kind + ".pdf");
  RunCommand("/usr/bin/python3 -c " + ShellQuote(std::string(kFormFieldKitKindOpening) + kForeignLooks) + " " +
             kind + " " + ShellQuote(out));
  return out;
}

std::string SavedValue(const fs::path& file, const std::string& name) {
  return RunCommand("/usr/bin/python3 -c " + ShellQuote(kValueScript) + " " + ShellQuote(file) + " " +
                    ShellQuote(name));
}

}  // namespace

class FormFieldFills : public KaxWindowTest {
 protected:
  MainDocView* Open(const fs::path& file) {
    view_ = OpenAndWait(file);
    if (!view_) return nullptr;
    if (!QTest::qWaitFor([this] { return !view_->GetVisiblePages().isEmpty(); }, 60000)) return nullptr;
    fields_ = view_->GetPageItem(1)->GetFormFieldsControler();
    // Shortcuts reach only the active window.
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_)) return nullptr;
    return view_;
  }
  PdfDocument* Pdf() const { return qobject_cast<PdfDocument*>(view_->GetReadOnlyDocument()); }
  QGraphicsView* Graphics() const { return view_->GetGraphicsView(); }
  QWidget* Viewport() const { return Graphics()->viewport(); }
  // The item of the field `name`; its `nth` widget for a field of several.
  ProxyFormFieldItem* Item(const QString& name, int nth = 0) const {
    for (int i = 0; i < fields_->GetItemCount(); ++i) {
      ProxyFormFieldItem* item = fields_->GetItem(quint32(i));
      if (item->GetName() == name && nth-- == 0) return item;
    }
    return nullptr;
  }
  QPoint Centre(ProxyFormFieldItem* item) const {
    return Graphics()->mapFromScene(item->sceneBoundingRect().center());
  }
  // A point of the item, from its top left corner in its own pixels.
  QPoint Within(ProxyFormFieldItem* item, QPointF offset) const {
    return Graphics()->mapFromScene(item->mapToScene(offset));
  }
  // A click on the page where no field lies ends the editing of the field that has the focus.
  void ClickOffTheFields() {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {},
                      Graphics()->mapFromScene(view_->GetPageItem(1)->mapToScene(
                          QPointF(view_->GetPageItem(1)->boundingRect().width() * 0.8, 20))));
    // A list hands its selection over once the focus has stayed away.
    QCoreApplication::processEvents();
  }
  QString Label() const {
    QLabel* label = Tabs()->GetMainTabBar()->GetTabLabel(Tabs()->indexOf(view_));
    return label ? label->text() : QString();
  }
  fs::path SaveAs(const std::string& name) {
    const fs::path path = scratch_ / name;
    Error err;
    Pdf()->SaveTo(KaxOpenQPath(path), &err);
    EXPECT_TRUE(err.IsEmpty());
    return path;
  }

  // One row of the fill table: how the user fills the field, the value its item shows before
  // and after, and what pikepdf reads as /V of a file saved in each state.
  struct FillCase {
    std::string field;
    std::function<void()> fill;
    std::function<QString()> shown;
    QString before, after;
    std::string savedBefore, savedAfter;
  };
  // A click ticks the check box `name`.
  FillCase CheckBoxRow(const char* name, const char* savedBefore, const char* savedAfter) {
    return {name,
            [=, this] { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(name))); },
            [=, this] {
              return QString::number(
                  int(std::dynamic_pointer_cast<CheckBoxAcroForm>(Item(name)->GetModel())->GetState()));
            },
            "0",
            "1",
            savedBefore,
            savedAfter};
  }
  // A click turns on the `nth` button of the radio group `name`.
  FillCase RadioRow(const char* name, int nth, const char* savedBefore, const char* savedAfter) {
    return {name,
            [=, this] { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(name, nth))); },
            [=, this] {
              return QString::number(int(
                  std::dynamic_pointer_cast<RadioButtonAcroForm>(Item(name, nth)->GetModel())->IsChecked()));
            },
            "0",
            "1",
            savedBefore,
            savedAfter};
  }
  // A click on the first of `rows` of the list `name`, Ctrl+clicks on the others.
  FillCase ListRow(const char* name, std::vector<int> rows, QString before, QString after,
                   const char* savedBefore, const char* savedAfter) {
    const auto rowPoint = [=, this](int row) {
      auto* list = qobject_cast<ListFormFieldItem*>(Item(name));
      // A short list shows a few rows: the user scrolls to the one wanted.
      list->GetWidget()->scrollToItem(list->GetWidget()->item(row));
      return Within(list, QPointF(list->GetWidget()->visualItemRect(list->GetWidget()->item(row)).center()));
    };
    return {
        name,
        [=, this] {
          for (size_t i = 0; i < rows.size(); ++i)
            QTest::mouseClick(Viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              rowPoint(rows[i]));
          ClickOffTheFields();
        },
        [=, this] { return qobject_cast<ListFormFieldItem*>(Item(name))->GetWidgetSelection().join(' '); },
        before,
        after,
        savedBefore,
        savedAfter};
  }
  // The drop-down `name` opened by its arrow and its next entry picked with the keys, as a user
  // may.
  FillCase DropRow(const char* name, QString before, QString after, const char* savedBefore,
                   const char* savedAfter) {
    return {
        name,
        [=, this] {
          auto* drop = qobject_cast<ComboBoxFormFieldItem*>(Item(name));
          const QRectF box = drop->boundingRect();
          QTest::mouseClick(Viewport(), Qt::LeftButton, {},
                            Within(drop, QPointF(box.right() - 4, box.center().y())));
          ASSERT_TRUE(QTest::qWaitFor([drop] { return drop->GetWidget()->view()->isVisible(); }, 5000));
          QWidget* popup = drop->GetWidget()->view();
          QTest::keyClick(popup, Qt::Key_Down);
          QTest::keyClick(popup, Qt::Key_Return);
          (void)QTest::qWaitFor([drop] { return !drop->GetWidget()->view()->isVisible(); }, 5000);
        },
        [=, this] { return qobject_cast<ComboBoxFormFieldItem*>(Item(name))->GetWidget()->currentText(); },
        before,
        after,
        savedBefore,
        savedAfter};
  }
  // The text field `name` clicked, `erase` characters taken off its end and `typed` typed.
  FillCase TextRow(const char* name, int erase, const char* typed, QString before, const char* savedBefore,
                   const char* savedAfter) {
    return {name,
            [=, this] {
              QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(name)));
              QTest::keyClick(Viewport(), Qt::Key_End);
              for (int i = 0; i < erase; ++i) QTest::keyClick(Viewport(), Qt::Key_Backspace);
              QTest::keyClicks(Viewport(), typed);
              ClickOffTheFields();
            },
            [=, this] { return qobject_cast<TextEditFormFieldItem*>(Item(name))->GetText(); },
            before,
            QString::fromUtf8(typed).prepend(before.left(before.size() - erase)),
            savedBefore,
            savedAfter};
  }
  // Each row in turn on the open document: filled, marked, undone, redone, saved undone and
  // saved filled.
  void CheckFills(const std::vector<FillCase>& cases) {
    UndoStack* stack = Pdf()->GetUndoStack();
    int saves = 0;
    for (const FillCase& c : cases) {
      SCOPED_TRACE(c.field);
      ASSERT_NE(Item(QString::fromStdString(c.field)), nullptr);
      ASSERT_TRUE(stack->IsClean());
      ASSERT_EQ(c.shown(), c.before);
      c.fill();
      EXPECT_EQ(c.shown(), c.after);
      EXPECT_EQ(stack->GetCount(), 1);
      EXPECT_TRUE(Label().endsWith(QLatin1String(" *"))) << Label().toStdString();
      stack->Undo();
      EXPECT_EQ(c.shown(), c.before);
      stack->Redo();
      EXPECT_EQ(c.shown(), c.after);
      stack->Undo();
      EXPECT_EQ(SavedValue(SaveAs("undone" + std::to_string(++saves) + ".pdf"), c.field), c.savedBefore);
      // The save ended the history: the fill again, saved.
      c.fill();
      EXPECT_EQ(c.shown(), c.after);
      EXPECT_EQ(SavedValue(SaveAs("filled" + std::to_string(++saves) + ".pdf"), c.field), c.savedAfter);
      EXPECT_FALSE(Label().endsWith(QLatin1String(" *")));
    }
  }

  // Types `letters` into the text field `name` in place of what it holds, as an input method
  // delivers them, and leaves the field.
  void Retype(const QString& name, const QString& letters) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(name)));
    QTest::keyClick(Viewport(), Qt::Key_End);
    for (int i = 0; i < 30; ++i) QTest::keyClick(Viewport(), Qt::Key_Backspace);
    for (const QChar letter : letters)
      QTest::sendKeyEvent(QTest::Click, Viewport(), Qt::Key_unknown, QString(letter), Qt::NoModifier);
    ClickOffTheFields();
  }
  // What the view would tell the user about its form, caught here instead of the window's
  // message box.
  QSignalSpy Told() {
    QObject::disconnect(view_, &MainDocView::FormFieldProblem, nullptr, nullptr);
    return QSignalSpy(view_, &MainDocView::FormFieldProblem);
  }
  // The dark pixels of the look the view shows for the `nth` widget of `name`.
  int ShownDarkPixels(const QString& name, int nth = 0) {
    ProxyFormFieldItem* item = Item(name, nth);
    if (!item) return -1;
    QVector<QImage> images(3);
    item->GetModel()->Render(1, 1, 1, &images);
    return DarkPixels(images[0]);
  }

  MainDocView* view_ = nullptr;
  FormFieldsControler* fields_ = nullptr;
};

// Each kind of field filled by mouse and keys: the value changes, the tab shows " *", Undo shows
// the old value again and Redo the new; the saved file holds the value of each state as readers
// take it (one value of a single-choice list as a text string).
TEST_F(FormFieldFills, EveryFillIsOneUndoableStepThatMarksTheTab) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  const fs::path file = MakeFixture(scratch_.Path(), "fills");
  ASSERT_NE(Open(file), nullptr);
  ASSERT_NE(Item("note"), nullptr);
  CheckFills({
      CheckBoxRow("tick", "/Off", "/Yes"),
      RadioRow("pick", 1, "/Off", "/b"),
      ListRow("one", {1}, "a", "b", "text:a", "text:b"),
      ListRow("many", {1, 2}, "a", "b c", "[a]", "[b c]"),
      DropRow("drop", "Red", "Green", "text:r", "text:g"),
      TextRow("note", 3, "new", "old", "text:old", "text:new"),
  });
}

// The same fills on forms other programs made: each kind of field of the shared corpus's forms
// takes the user's value, is one step of Undo and Redo, and is saved as readers take it.
TEST_F(FormFieldFills, CorpusFormsFillLikeTheGeneratedOne) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  const fs::path file = fs::path(Paths::Corpus()) / "pdfminer" / "acroform__AcroForm_TEST.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "the shared corpus is absent";
  // A copy: the saves end each fill's history, never in the corpus.
  const fs::path copy = scratch_ / "acroform.pdf";
  fs::copy_file(file, copy);
  ASSERT_NE(Open(copy), nullptr);
  ASSERT_NE(Item("Text Field0"), nullptr);
  CheckFills({
      CheckBoxRow("Check Box0", "-", "/Yes"),
      RadioRow("Radio Button0", 0, "-", "/Yes"),
      // [export display] pairs: the display text shown, the export value saved.
      ListRow("List Box0", {1}, "fff", "sss", "text:fff", "text:sss"),
      ListRow("List Box1", {1, 2}, "mm11", "mm22 mm33", "[mm11]", "[mm22 mm33]"),
      DropRow("Combo Box0", "1", "2", "text:111", "text:222"),
      TextRow("Text Field0", 0, "typed", "", "-", "text:typed"),
  });
}

// A second program's form: radio groups of three widgets, check boxes with a ZapfDingbats DA,
// a list and a drop-down holding empty values, and a text field of non-Latin text.
TEST_F(FormFieldFills, CorpusFormWithEmptyChoicesFillsLikeTheGeneratedOne) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  const fs::path file = fs::path(Paths::Corpus()) / "qpdf" / "field-types.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "the shared corpus is absent";
  const fs::path copy = scratch_ / "field-types.pdf";
  fs::copy_file(file, copy);
  ASSERT_NE(Open(copy), nullptr);
  CheckFills({
      CheckBoxRow("checkbox1", "/Off", "/Yes"),
      RadioRow("r2", 2, "/2", "/3"),
      ListRow("list1", {1}, "", "six", "text:", "text:six"),
      TextRow("text2", 0, "!", QStringLiteral("salad \u03c0\u02ac"), "text:salad \u03c0\u02ac",
              "text:salad \u03c0\u02ac!"),
  });
}

// A value typed into a text field without MK is saved with a look that has neither frame nor
// fill and keeps the descenders inside the box, as pdftoppm draws the saved file.
TEST_F(FormFieldFills, ASavedTextLookWithoutMKHasNoFrame) {
  if (!HaveOracles() || !HaveTool("pdftoppm")) GTEST_SKIP() << "needs qpdf, pikepdf and pdftoppm";
  ASSERT_NE(Open(MakeFixture(scratch_.Path(), "fills")), nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("note")));
  QTest::keyClick(Viewport(), Qt::Key_End);
  for (int i = 0; i < 3; ++i) QTest::keyClick(Viewport(), Qt::Key_Backspace);
  QTest::keyClicks(Viewport(), "gyp");
  ClickOffTheFields();
  const fs::path saved = SaveAs("look.pdf");
  ASSERT_EQ(SavedValue(saved, "note"), "text:gyp");
  const QStringList look =
      QString::fromStdString(
          RunCommand("/usr/bin/python3 -c " + ShellQuote(kNoteLookScript) + " " + ShellQuote(saved)))
          .split(' ');
  ASSERT_EQ(look.size(), 3);
  EXPECT_EQ(look[0].toInt(), 0) << "a frame around the field";
  EXPECT_GT(look[1].toInt(), 20) << "the text is not drawn";
  EXPECT_GE(look[2].toInt(), 2) << "the descenders touch the bottom edge";
}

// Letters beyond Latin-1 typed into a text field with real keys are saved readable: the
// saved look's text layer gives the words back, in the form's font where its encoding holds
// them and in embedded subset fonts for the rest (Devanagari and Thai in the Noto faces that
// cover them, where they are installed).
TEST_F(FormFieldFills, TypedLettersOfOtherScriptsAreSavedReadable) {
  if (!HaveOracles() || !HaveTool("pdftotext") || !HaveTool("pdffonts"))
    GTEST_SKIP() << "needs qpdf, pikepdf and poppler-utils";
  ASSERT_NE(Open(MakeFixture(scratch_.Path(), "fills")), nullptr);
  const bool noto = !RunCommand("fc-list 'Noto Sans Devanagari' family").empty() &&
                    !RunCommand("fc-list 'Noto Sans Thai' family").empty();
  const QString typed =
      QString::fromUtf8("\xC5\x81ukasz \xE2\x82\xAC" "5 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE4\xB8\xAD\xE6\x96\x87") +
      (noto ? QString::fromUtf8(" नमस्ते สวัสดี") : QString());
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("note")));
  QTest::keyClick(Viewport(), Qt::Key_End);
  for (int i = 0; i < 3; ++i) QTest::keyClick(Viewport(), Qt::Key_Backspace);
  // Key events that carry their letter, as an input method delivers them (QTest::keyClicks
  // takes ASCII only).
  for (const QChar letter : typed)
    QTest::sendKeyEvent(QTest::Click, Viewport(), Qt::Key_unknown, QString(letter), Qt::NoModifier);
  ClickOffTheFields();
  const fs::path saved = SaveAs("letters.pdf");
  ASSERT_EQ(SavedValue(saved, "note"), "text:" + typed.toStdString());
  const fs::path flat = scratch_ / "letters-flat.pdf";
  RunCommand("/usr/bin/python3 -c " +
             ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                        "p.Root.AcroForm.NeedAppearances=False\np.save(sys.argv[2])\n") +
             " " + ShellQuote(saved) + " " + ShellQuote(scratch_ / "letters-ours.pdf"));
  RunCommand("qpdf --flatten-annotations=all " + ShellQuote(scratch_ / "letters-ours.pdf") + " " + ShellQuote(flat));
  const std::string text = RunCommand("pdftotext " + ShellQuote(flat) + " -");
  for (const QString& word : typed.split(' '))
    EXPECT_NE(text.find(word.toStdString()), std::string::npos) << word.toStdString() << "\n" << text;
  EXPECT_EQ(text.find('?'), std::string::npos) << text;
  const std::string fonts = RunCommand("pdffonts " + ShellQuote(saved));
  int added = 0;
  for (const QString& row : QString::fromStdString(fonts).split('\n')) {
    if (!row.contains(QLatin1String("CID"))) continue;
    ++added;
    EXPECT_TRUE(row.contains(QLatin1String("yes yes"))) << row.toStdString();  // embedded, subset
  }
  EXPECT_GE(added, noto ? 4 : 2) << fonts;
  if (noto)
    for (const char* face : {"+NotoSansDevanagari-Regular ", "+NotoSansThai-Regular "})
      EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
}

// A form that asks readers to build its looks shows the values its empty stored looks do not;
// letters its font lacks, typed, and the values left as they were are in the saved file's
// looks, and the saved form no longer asks, a box 3 points high included.
TEST_F(FormFieldFills, AFormThatAsksForLooksShowsItsValuesAndIsSavedWithThem) {
  if (!HaveOracles() || !HaveTool("pdftotext")) GTEST_SKIP() << "needs qpdf, pikepdf and pdftotext";
  ASSERT_NE(Open(MakeForeignLooks(scratch_.Path(), "need")), nullptr);
  QSignalSpy told = Told();
  for (const char* name : {"qty", "who", "colour"}) EXPECT_GT(ShownDarkPixels(name), 20) << name;
  EXPECT_EQ(ShownDarkPixels("city"), 0);
  const QString cyrillic = QString::fromUtf8("\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xD0\xB4\xD0\xBE\xD0\xBC");
  const QString polish = QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC" "5");
  Retype("city", cyrillic);
  Retype("place", polish);
  EXPECT_GT(ShownDarkPixels("city"), 20);
  const fs::path saved = SaveAs("need-saved.pdf");
  EXPECT_EQ(told.count(), 0);
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kAsksScript) + " " + ShellQuote(saved)), "False");
  const std::string text = RunCommand("pdftotext " + ShellQuote(saved) + " -");
  for (const QString& value : {QStringLiteral("150"), cyrillic, polish, QStringLiteral("Man"), QStringLiteral("Red")})
    EXPECT_NE(text.find(value.toStdString()), std::string::npos) << value.toStdString() << "\n" << text;
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_TRUE(Pdf()->TakeSaveNotice().isEmpty());
  // A box too small for the usual margins gets a look all the same (the text clipped to it):
  // the form no longer asks, and the save has nothing to tell.
  ASSERT_NE(Open(MakeForeignLooks(scratch_.Path(), "needtiny")), nullptr);
  Retype("place", polish);
  const fs::path small = SaveAs("needtiny-saved.pdf");
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kAsksScript) + " " + ShellQuote(small)), "False");
  EXPECT_TRUE(Pdf()->TakeSaveNotice().isEmpty());
  EXPECT_NE(RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(small) + " -").find("(x) Tj"),
            std::string::npos);
}

// A form without DR, a DA without a font name, a DA with a Tm: the typed value is taken
// without a word of damage and shows on both widgets of the field, in the program, after
// reopening and in pdftoppm; the old look's text is gone.
TEST_F(FormFieldFills, TypedValuesOfFormsWithoutAFontShowOnEveryWidget) {
  if (!HaveOracles() || !HaveTool("pdftotext") || !HaveTool("pdftoppm"))
    GTEST_SKIP() << "needs qpdf, pikepdf and poppler-utils";
  const QString typed = QString::fromUtf8("Typed \xC5\x81\xC3\xB3" "d\xC5\xBA 42");
  for (const char* kind : {"nodr", "blank", "tm"}) {
    SCOPED_TRACE(kind);
    ASSERT_NE(Open(MakeForeignLooks(scratch_.Path(), kind)), nullptr);
    QSignalSpy told = Told();
    const int before = ShownDarkPixels("two", 1);
    Retype("two", typed);
    EXPECT_EQ(told.count(), 0);
    for (int nth = 0; nth < 2; ++nth) {
      ASSERT_NE(Item("two", nth), nullptr);
      EXPECT_EQ(std::dynamic_pointer_cast<TextAcroForm>(Item("two", nth)->GetModel())->GetValue(), typed);
    }
    EXPECT_NE(ShownDarkPixels("two", 1), before);
    EXPECT_GT(ShownDarkPixels("two", 1), 20);
    const fs::path saved = SaveAs(std::string(kind) + "-saved.pdf");
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kAsksScript) + " " + ShellQuote(saved)), "False");
    const std::string text = RunCommand("pdftotext " + ShellQuote(saved) + " -");
    EXPECT_EQ(text.find("This should be visible"), std::string::npos) << text;
    const std::size_t first = text.find(typed.toStdString());
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(typed.toStdString(), first + 1), std::string::npos) << text;
    // pdftoppm draws the value on both widgets: dark pixels inside each box at 72 dpi.
    RunCommand("pdftoppm -r 72 -png -singlefile " + ShellQuote(saved) + " " + ShellQuote(scratch_ / kind));
    const QImage page(QString::fromStdString((scratch_ / (std::string(kind) + ".png")).string()));
    ASSERT_FALSE(page.isNull());
    for (const int top : {792 - 722, 792 - 622}) EXPECT_GT(DarkPixels(page.copy(50, top, 250, 22)), 20) << top;
    int status = -1;
    const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    // Reopened, the field holds and shows the value on both widgets, with nothing to report.
    ASSERT_NE(Open(saved), nullptr);
    QSignalSpy reopened = Told();
    for (int nth = 0; nth < 2; ++nth) EXPECT_GT(ShownDarkPixels("two", nth), 20) << nth;
    EXPECT_EQ(std::dynamic_pointer_cast<TextAcroForm>(Item("two")->GetModel())->GetValue(), typed);
    QCoreApplication::processEvents();
    EXPECT_EQ(reopened.count(), 0);
  }
}

// Text fields whose widgets MK turns a quarter or three quarters: the typed value shows turned
// as the file's own look was, along the long side of the box and whole, starting at the box's
// bottom for 90 and at its top for 270; pdftoppm and mutool draw the saved look as the program
// shows it, and the half turn stays upside down.
TEST_F(FormFieldFills, TypedValuesOfTurnedFieldsShowTurnedEverywhere) {
  if (!HaveOracles() || !HaveTool("pdftoppm")) GTEST_SKIP() << "needs qpdf, pikepdf and pdftoppm";
  ASSERT_NE(Open(MakeForeignLooks(scratch_.Path(), "turned")), nullptr);
  const struct {
    const char* name;
    QString typed;
    QRect box;  // in the page's pixels at 72 dpi
  } rows[] = {{"r90", QString::fromUtf8("Rot90 \xC3\xBC"), QRect(50, 792 - 700, 22, 200)},
              {"r270", QString::fromUtf8("Rot270 \xC3\xBC"), QRect(100, 792 - 700, 22, 200)},
              {"r180", QString::fromUtf8("Half \xC3\xBC"), QRect(150, 792 - 672, 200, 22)}};
  for (const auto& row : rows) Retype(row.name, row.typed);
  const fs::path saved = SaveAs("turned-saved.pdf");
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  std::vector<std::pair<std::string, QImage>> pages;
  RunCommand("pdftoppm -r 72 -png -singlefile " + ShellQuote(saved) + " " + ShellQuote(scratch_ / "turned"));
  pages.emplace_back("pdftoppm", QImage(QString::fromStdString((scratch_ / "turned.png").string())));
  if (HaveTool("mutool")) {
    RunCommand("mutool draw -q -r 72 -o " + ShellQuote(scratch_ / "turned-mu.png") + " " + ShellQuote(saved) + " 1");
    pages.emplace_back("mutool", QImage(QString::fromStdString((scratch_ / "turned-mu.png").string())));
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ProxyFormFieldItem* item = Item(row.name);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetBackground(), nullptr);
    const QRectF shown = InkBox(item->GetBackground()->GetShownImage());
    ASSERT_FALSE(shown.isEmpty()) << "nothing shown";
    const bool upright = row.box.width() > row.box.height();
    if (!upright) {
      // Seven letters or more of 12 points run over 40 of the box's 200 points, never across it.
      EXPECT_GT(shown.height(), 0.2) << "the text is clipped";
      EXPECT_LT(shown.width(), 0.8);
      EXPECT_EQ(std::string(row.name) == "r90", shown.center().y() > 0.5) << "starts at the wrong end";
    } else {
      // Upside down: the text starts at the box's right edge.
      EXPECT_GT(shown.center().x(), 0.5);
    }
    for (const auto& [reader, page] : pages) {
      SCOPED_TRACE(reader);
      ASSERT_FALSE(page.isNull());
      const QRectF drawn = InkBox(page.copy(row.box.adjusted(1, 1, -1, -1)));
      ASSERT_FALSE(drawn.isEmpty()) << "nothing drawn";
      // The same place in the box as the program shows, within a few points.
      EXPECT_NEAR(drawn.left(), shown.left(), 0.12);
      EXPECT_NEAR(drawn.right(), shown.right(), 0.12);
      EXPECT_NEAR(drawn.top(), shown.top(), 0.12);
      EXPECT_NEAR(drawn.bottom(), shown.bottom(), 0.12);
    }
  }
}

// Typing into one widget of a field of two repaints the other at once, and so do Undo and Redo:
// both widgets show the same picture after each step, and the old one again after Undo.
TEST_F(FormFieldFills, EveryWidgetOfAFieldShowsEachValueChange) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  ASSERT_NE(Open(MakeForeignLooks(scratch_.Path(), "pair")), nullptr);
  ASSERT_NE(Item("two", 1), nullptr);
  const auto shown = [this](int nth) { return Item("two", nth)->GetBackground()->GetShownImage(); };
  const QImage old = shown(1);
  ASSERT_GT(DarkPixels(old), 20);
  Retype("two", QStringLiteral("Fresh 42"));
  const QImage typed = shown(0);
  EXPECT_NE(typed, old);
  EXPECT_EQ(shown(1), typed) << "the other widget still shows the old value";
  UndoStack* stack = Pdf()->GetUndoStack();
  stack->Undo();
  EXPECT_EQ(shown(0), old);
  EXPECT_EQ(shown(1), old);
  stack->Redo();
  EXPECT_EQ(shown(0), typed);
  EXPECT_EQ(shown(1), typed);
}

// A radio group without Kids whose widgets stand in Fields and name it as Parent: both buttons
// are the group's, the chosen one shows its dot, and a click on the other chooses it (no text
// selection starts) and is saved as the group's value with each widget's state.
TEST_F(FormFieldFills, RadioWidgetsListedInFieldsBelongToTheirParent) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  ASSERT_NE(Open(MakeForeignLooks(scratch_.Path(), "orphan")), nullptr);
  ASSERT_NE(Item("grp", 0), nullptr);
  ASSERT_NE(Item("grp", 1), nullptr);
  const auto checked = [this](int nth) {
    return std::dynamic_pointer_cast<RadioButtonAcroForm>(Item("grp", nth)->GetModel())->IsChecked();
  };
  const auto dark = [this](int nth) { return DarkPixels(Item("grp", nth)->GetBackground()->GetShownImage()); };
  EXPECT_FALSE(checked(0));
  EXPECT_TRUE(checked(1));
  EXPECT_GT(dark(1), dark(0)) << "the chosen button's dot is not drawn";
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("grp", 0)));
  EXPECT_TRUE(checked(0));
  EXPECT_FALSE(checked(1));
  EXPECT_GT(dark(0), dark(1));
  const fs::path saved = SaveAs("orphan-saved.pdf");
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " +
                       ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                  "a=p.pages[0].obj.Annots\nprint(a[0].Parent.V,a[0].AS,a[1].AS,end='')\n") +
                       " " + ShellQuote(saved)),
            "/a /a /Off");
}

// Words of Hindi, Thai and Arabic typed into text fields with keys are read back by pdftotext
// from the saved file exactly as typed, spaces included: each letter once and in order (a vowel
// sign drawn before its consonant, the consonant typed alone before).
TEST_F(FormFieldFills, TypedWordsOfShapedScriptsReadBackExactly) {
  if (!HaveOracles() || !HaveTool("pdftotext")) GTEST_SKIP() << "needs qpdf, pikepdf and pdftotext";
  for (const char* face : {"Noto Sans Devanagari", "Noto Sans Thai"})
    if (RunCommand(std::string("fc-list ") + ShellQuote(face) + " family").empty())
      GTEST_SKIP() << face << " is not installed (fonts-noto-core)";
  ASSERT_NE(Open(MakeForeignLooks(scratch_.Path(), "need")), nullptr);
  const struct {
    const char* field;
    QString typed;
    int top;  // of the field's box, in the page's points from its top
  } rows[] = {{"city", QString::fromUtf8("नमस्ते दुनिया"), 792 - 672},
              {"place", QString::fromUtf8("สวัสดีครับ น้ำ"), 792 - 622},
              {"qty", QString::fromUtf8("مرحبا بالعالم"), 792 - 722}};
  for (const auto& row : rows) Retype(row.field, row.typed);
  const fs::path saved = SaveAs("shaped-saved.pdf");
  for (const auto& row : rows) {
    // The words inside the field's box (x 50 to 250), on their own, without the marks pdftotext
    // puts around a right-to-left line (U+202B, U+202C).
    const std::string read = RunCommand("pdftotext -x 50 -y " + std::to_string(row.top) + " -W 200 -H 22 " +
                                        ShellQuote(saved) + " -");
    QString words = QString::fromStdString(read);
    words.remove(QChar(0x202B)).remove(QChar(0x202C));
    EXPECT_EQ(words.trimmed(), row.typed) << read;
  }
}

// A form of many fields is made page by page: the first page's items at opening, the others as
// the event loop turns or as soon as something needs them (a fill of a later page, say); the
// damaged field is named once, after the last page.
TEST_F(FormFieldFills, ALargeFormIsMadePageByPage) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  const fs::path file = MakeFixture(scratch_.Path(), "many");
  auto document = std::make_unique<PdfDocument>(KaxOpenQPath(file), QString(), nullptr);
  std::unique_ptr<MainDocView> view(MainDocView::CreateMainDocView(document.get(), nullptr, nullptr));
  ASSERT_EQ(view->GetPageCount(), 10u);
  QSignalSpy told(view.get(), &MainDocView::FormFieldProblem);
  MainFormFieldsControler* form = view->GetMainFormFieldsControler();
  EXPECT_EQ(view->GetPageItem(1)->GetFormFieldsControler()->GetItemCount(), 20);
  ASSERT_TRUE(form->HasPendingFieldItems());
  FormFieldsControler* last = view->GetPageItem(10)->GetFormFieldsControler();
  ASSERT_EQ(last->GetItemCount(), 0);
  // A fill of a page still waiting makes its items first.
  form->TextEditHasToChangeContent(10, 2, QStringToWString(QStringLiteral("typed")));
  ASSERT_EQ(last->GetItemCount(), 20);
  auto* typed = qobject_cast<TextEditFormFieldItem*>(last->GetItem(2));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GetName(), QStringLiteral("p10f2"));
  EXPECT_EQ(typed->GetText(), QStringLiteral("typed"));
  document->GetUndoStack()->Undo();
  EXPECT_EQ(typed->GetText(), QStringLiteral("v"));
  EXPECT_EQ(PageFieldItems(view.get(), 9)->GetItemCount(), 20);
  ASSERT_TRUE(QTest::qWaitFor([form] { return !form->HasPendingFieldItems(); }, 30000));
  QCoreApplication::processEvents();
  for (quint32 n = 1; n <= 10; ++n)
    EXPECT_EQ(view->GetPageItem(n)->GetFormFieldsControler()->GetItemCount(), 20) << n;
  ASSERT_EQ(told.count(), 1);
  const QString message = told[0][0].toString();
  EXPECT_TRUE(message.contains(QLatin1String("p9f3"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QLatin1String("p9f4"))) << message.toStdString();
  view.reset();
  document.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ctrl+W while a value is still being typed asks whether to save: No leaves the file as it was,
// Yes stores the value.
TEST_F(FormFieldFills, ClosingWhileTypingAsks) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  for (const char* answer : {"No", "Yes"}) {
    SCOPED_TRACE(answer);
    fs::create_directories(scratch_ / answer);
    const fs::path file = MakeFixture(scratch_ / answer, "fills");
    ASSERT_NE(Open(file), nullptr);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("note")));
    QTest::keyClick(Viewport(), Qt::Key_End);
    QTest::keyClicks(Viewport(), " typed");
    QString question;
    AnswerModal asked(IsA<QMessageBox>, [&](QWidget* box) {
      question = MessageText(box);
      ClickButton(box, QString::fromLatin1(answer));
    });
    QTest::keyClick(Viewport(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(asked.Answered());
    EXPECT_TRUE(question.contains(QLatin1String("save changes"))) << question.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Tabs()->count() == 0; }, 10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SavedValue(file, "note"), std::string(answer) == "Yes" ? "text:old typed" : "text:old");
  }
}

// One damaged field among ten: the other nine are made and fillable, the user is told once and
// the message names the damaged field, and no item is left over from it.
TEST_F(FormFieldFills, ADamagedFieldIsNamedOnceAndTheOthersWork) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  for (const char* kind : {"rect", "loop"}) {
    SCOPED_TRACE(kind);
    fs::create_directories(scratch_ / kind);
    const fs::path file = MakeFixture(scratch_ / kind, kind);
    QStringList messages;
    AnswerModal told(IsA<QMessageBox>, [&](QWidget* box) {
      messages.append(MessageText(box));
      ClickButton(box, QStringLiteral("OK"));
    });
    ASSERT_NE(Open(file), nullptr);
    (void)told.Wait(5000);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("f4"))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QLatin1String("Function"))) << messages[0].toStdString();
    // A field with a bad Rect keeps a placeholder item; one whose kids loop back is no field
    // the walk can list, and gets no item at all.
    const int items = std::string(kind) == "rect" ? 10 : 9;
    ASSERT_EQ(fields_->GetItemCount(), items);
    int made = 0;
    for (int i = 0; i < items; ++i) {
      ProxyFormFieldItem* item = fields_->GetItem(quint32(i));
      if (!item->GetModel()) continue;
      EXPECT_EQ(item->GetName(), QStringLiteral("f%1").arg(made < 4 ? made : made + 1));
      ++made;
    }
    EXPECT_EQ(made, 9);
    // One background for each item, the placeholder's included: none is left over.
    int backgrounds = 0;
    for (QGraphicsItem* child :
         view_->GetPageItem(1)->GetLayerItem(MainDocViewPageItem::FormFieldLayer)->childItems())
      if (dynamic_cast<BackgroundWidgetItem*>(child)) ++backgrounds;
    EXPECT_EQ(backgrounds, items);
    // A neighbour is filled as usual.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("f5")));
    QTest::keyClick(Viewport(), Qt::Key_End);
    QTest::keyClicks(Viewport(), "!");
    ClickOffTheFields();
    EXPECT_EQ(std::dynamic_pointer_cast<TextAcroForm>(Item("f5")->GetModel())->GetValue(), "v5!");
    EXPECT_EQ(Pdf()->GetUndoStack()->GetCount(), 1);
    Pdf()->GetUndoStack()->Undo();
    ASSERT_TRUE(Tabs()->CloseTab(Tabs()->indexOf(view_)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A list value that is none of the options is refused with a message in plain words, and the
// field keeps its value; no undo step is left.
TEST_F(FormFieldFills, AListValueThatIsNoOptionIsRefused) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  ASSERT_NE(Open(MakeFixture(scratch_.Path(), "fills")), nullptr);
  QSignalSpy told(view_, &MainDocView::FormFieldProblem);
  auto* one = qobject_cast<ListFormFieldItem*>(Item("one"));
  const quint32 index = one->GetFrame()->GetFieldIndex();
  QString shown;
  AnswerModal box(IsA<QMessageBox>, [&](QWidget* dialog) {
    shown = MessageText(dialog);
    ClickButton(dialog, QStringLiteral("OK"));
  });
  view_->GetMainFormFieldsControler()->SingleChoiceHasToChangeCurrentSelection(1, index, "x");
  EXPECT_EQ(told.count(), 1);
  EXPECT_TRUE(shown.contains(QLatin1String("\"one\""))) << shown.toStdString();
  EXPECT_EQ(std::dynamic_pointer_cast<ListBoxAcroForm>(one->GetModel())->GetSelection(), QStringList{"a"});
  EXPECT_EQ(one->GetWidgetSelection(), QStringList{"a"});
  EXPECT_TRUE(Pdf()->GetUndoStack()->IsClean());
  EXPECT_EQ(SavedValue(SaveAs("refused.pdf"), "one"), "text:a");
}

// A radio group whose middle button sits under a node without a name, and a field no reader can
// place: the other fields are made and fillable, the group's choice is set and saved through
// any of its buttons, and the user is told once, the message naming the field left out.
TEST_F(FormFieldFills, AButtonUnderANamelessNodeIsItsGroups) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  QStringList messages;
  AnswerModal told(IsA<QMessageBox>, [&](QWidget* box) {
    messages.append(MessageText(box));
    ClickButton(box, QStringLiteral("OK"));
  });
  ASSERT_NE(Open(MakeFixture(scratch_.Path(), "holder")), nullptr);
  (void)told.Wait(5000);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QLatin1String("\"odd\""))) << messages[0].toStdString();
  EXPECT_FALSE(messages[0].contains(QLatin1String("r1"))) << messages[0].toStdString();
  ASSERT_EQ(fields_->GetItemCount(), 5);
  // Items go by the fields' partial names.
  const QStringList names{"text", "r1", "r1", "r1", "inner"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(fields_->GetItem(quint32(i))->GetModel(), nullptr) << i;
    EXPECT_EQ(fields_->GetItem(quint32(i))->GetName(), names[i]) << i;
  }
  const auto radio = [this](int nth) {
    return std::dynamic_pointer_cast<RadioButtonAcroForm>(Item("r1", nth)->GetModel());
  };
  EXPECT_TRUE(radio(1)->IsChecked());
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("r1", 0)));
  EXPECT_TRUE(radio(0)->IsChecked());
  EXPECT_FALSE(radio(1)->IsChecked());
  const fs::path first = SaveAs("first.pdf");
  EXPECT_EQ(SavedValue(first, "r1"), "/1");
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kStatesScript) + " " + ShellQuote(first)),
            "/1 /Off /Off");

  // Back to the button under the node, and the field beside the one left out typed into.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("r1", 1)));
  ASSERT_NE(Item("inner"), nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("inner")));
  QTest::keyClick(Viewport(), Qt::Key_End);
  QTest::keyClicks(Viewport(), "!");
  ClickOffTheFields();
  const fs::path second = SaveAs("second.pdf");
  EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(second) + " >/dev/null", {0}));
  EXPECT_EQ(SavedValue(second, "r1"), "/2");
  EXPECT_EQ(SavedValue(second, "inner"), "text:w!");
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kStatesScript) + " " + ShellQuote(second)),
            "/Off /2 /Off");
}

// The same shape in a form of the shared corpus: all fifteen fields are made without a word, and
// the group's choice is saved.
TEST_F(FormFieldFills, TheCorpusButtonSetFormIsFillable) {
  const fs::path file = fs::path(Paths::Corpus()) / "qpdf" / "button-set-out.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "the shared corpus is absent";
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  ASSERT_NE(Open(file), nullptr);
  QSignalSpy told(view_, &MainDocView::FormFieldProblem);
  MainFormFieldsControler* form = view_->GetMainFormFieldsControler();
  ASSERT_TRUE(QTest::qWaitFor([form] { return !form->HasPendingFieldItems(); }, 30000));
  QCoreApplication::processEvents();
  EXPECT_EQ(told.count(), 0);
  ASSERT_EQ(fields_->GetItemCount(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_NE(fields_->GetItem(quint32(i))->GetModel(), nullptr) << i;
  ASSERT_NE(Item("r1", 2), nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<RadioButtonAcroForm>(Item("r1", 1)->GetModel())->IsChecked());
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("r1", 2)));
  const fs::path saved = SaveAs("button-set.pdf");
  EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null", {0}));
  EXPECT_EQ(SavedValue(saved, "r1"), "/3");
}

// A text field drawn in an embedded OpenType CFF font of WinAnsiEncoding whose Macintosh cmap
// maps 9, 13 and 32 to the space glyph: a click in and out changes nothing, and typed spaces
// are saved as code 32, the space of the encoding the font dictionary names.
TEST_F(FormFieldFills, SpacesInAnEmbeddedCffFontAreItsEncodingsSpace) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  const fs::path file = scratch_ / "cffspace.pdf";
  RunCommand("/usr/bin/python3 " +
             ShellQuote(fs::path(Paths::Source()) / "tests/fixtures/make_cffspaceform.py") + " " +
             ShellQuote(file));
  ASSERT_TRUE(fs::exists(file));
  const std::string original = ReadFile(file);
  ASSERT_NE(Open(file), nullptr);
  auto text = std::dynamic_pointer_cast<TextAcroForm>(Item("name")->GetModel());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), QStringLiteral("a b"));

  // Clicked into and left, then saved: the file keeps every byte.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("name")));
  ClickOffTheFields();
  EXPECT_EQ(Pdf()->GetUndoStack()->GetCount(), 0);
  EXPECT_FALSE(Label().endsWith(QLatin1String(" *"))) << Label().toStdString();
  Tabs()->SaveCurrentDoc();
  EXPECT_EQ(ReadFile(file), original);

  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item("name")));
  QTest::keyClick(Viewport(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(Viewport(), "a b c");
  ClickOffTheFields();
  ASSERT_EQ(text->GetValue(), QStringLiteral("a b c"));
  const fs::path saved = SaveAs("typed.pdf");
  EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null", {0}));
  EXPECT_EQ(SavedValue(saved, "name"), "text:a b c");
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kShownCodesScript) + " " + ShellQuote(saved)),
            "b'a b c'");
}

}  // namespace Velmora::Kax::Testing::formfieldfills_test
