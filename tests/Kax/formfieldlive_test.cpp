// Fields of forms written by other programs, filled in the program's window: a click on a row a
// multiple-choice list draws picks that row, whatever its row pitch, and a click on no row keeps
// the selection and the look; a text field over a mark the page draws shows the mark through it,
// and the page's thumbnail shows it too; the live editors exist only while a field is being
// filled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <string>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/listformfielditem.h"
#include "Kax/AcroForms/listformfieldwidget.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/texteditformfielditem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/viewkit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldlive_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// list.pdf: one letter page with two multiple-choice lists written as another program writes
// them: DA /Helvetica 12, MK with a white background, no TI, [export display] pairs, an
// appearance stream by hand with rows 14.4 points apart from 2 points below the top and the
// selected rows shaded. "dbs" (Rect 100 600 300 672) holds ora, db2 and my of six entries;
// "few" (Rect 350 600 500 672) holds both of its two entries, the rest of its box empty; "top"
// (Rect 100 500 300 572) has the entries of "dbs" shown from the third (TI 2) and holds lite.
// pitch.pdf: "sql" (Rect 100 400 300 520), the entries of "dbs" written as yet another program
// writes them: rows 16.2 points apart (1.35 times the 12 points the look draws, while the DA says
// 10), the first baseline 14.1 points below the top, each step a relative Td, the selected rows
// (ora and db2) on bands 16.2 points high in 0.75 0.8 1 from 1 point below the top, the BBox off
// the origin, no MK, and nothing below the last row's band.
// mark.pdf: a page that fills a yellow rectangle (96 496 304 528) under a text field "name"
// (Rect 100 500 300 524) holding "Ann", with no MK and an appearance that fills nothing.
// The script goes on from kFormFieldKitKindOpening.
constexpr const char* kFixtures = R"(res=Dictionary(Font=Dictionary(Helvetica=helv))
fields=[]
def look(data,w,h):
  return pdf.make_stream(data.encode('latin-1'),Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,w,h],Resources=res)
def listbox(name,rect,pairs,chosen,ti=0):
  w,h=rect[2]-rect[0],rect[3]-rect[1]
  data='1 g 0 0 %g %g re f\n'%(w,h)
  shown=pairs[ti:]
  for i,(e,d) in enumerate(shown):
    if e in chosen: data+='0.6 0.85 0.91 rg 2 %.2f %g 16 re f\n'%(h-16-14.4*i,w-4)
  data+='/Tx BMC BT /Helvetica 12 Tf 0 g\n'
  for i,(e,d) in enumerate(shown): data+='1 0 0 1 2 %.2f Tm (%s) Tj\n'%(h-14-14.4*i,d)
  data+='ET EMC\n'
  f=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Ch,T=String(name),Rect=rect,P=page,F=4,
    Ff=2097152,DA=String('/Helvetica 12 Tf 0 g'),MK=Dictionary(BG=[1]),
    Opt=Array([Array([String(e),String(d)]) for e,d in pairs]),V=Array([String(e) for e in chosen]),
    AP=Dictionary(N=look(data,w,h))))
  if ti: f.TI=ti
  fields.append(f)
if kind=='list':
  dbs=[('ora','Oracle'),('mss','SQL Server'),('db2','DB2'),('pg',' PostgreSQL'),('my','MySQL'),('lite','SQLite')]
  listbox('dbs',[100,600,300,672],dbs,['ora','db2','my'])
  listbox('top',[100,500,300,572],dbs,['lite'],ti=2)
  listbox('few',[350,600,500,672],[('a','Alpha'),('b','Beta')],['a','b'])
elif kind=='pitch':
  dbs=[('ora','Oracle'),('mss','SQL Server'),('db2','DB2'),('pg','PostgreSQL'),('my','MySQL'),('lite','SQLite')]
  w,h,ox,oy=200,120,10,20
  data='/Tx BMC q\n'
  for i,(e,d) in enumerate(dbs):
    if e in ('ora','db2'): data+='0.75 0.8 1 rg %g %.2f %g 16.2 re f\n'%(ox+1,oy+h-1-16.2*(i+1),w-2)
  data+='BT /Helvetica 12 Tf 0 g %g %.2f Td\n'%(ox+2,oy+h-14.1)
  for i,(e,d) in enumerate(dbs): data+=('' if i==0 else '0 -16.2 Td ')+'(%s) Tj\n'%d
  data+='ET Q EMC\n'
  fields.append(pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Ch,T=String('sql'),
    Rect=[100,400,300,520],P=page,F=4,Ff=2097152,DA=String('/Helvetica 10 Tf 0 g'),
    Opt=Array([Array([String(e),String(d)]) for e,d in dbs]),V=Array([String('ora'),String('db2')]),
    AP=Dictionary(N=pdf.make_stream(data.encode('latin-1'),Type=Name.XObject,Subtype=Name.Form,
      BBox=[ox,oy,ox+w,oy+h],Resources=res)))))
else:
  page.Contents=pdf.make_stream(b'1 1 0 rg 96 496 208 32 re f')
  fields.append(pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Tx,T=String('name'),
    Rect=[100,500,300,524],P=page,F=4,V=String('Ann'),DA=String('/Helvetica 12 Tf 0 g'),
    AP=Dictionary(N=look('/Tx BMC BT /Helvetica 12 Tf 0 g 2 7 Td (Ann) Tj ET EMC',200,24)))))
page.Annots=Array(fields)
pdf.Root.AcroForm=Dictionary(Fields=Array(fields),DR=res,DA=String('/Helvetica 12 Tf 0 g'))
pdf.save(out)
)";

// /V of the field `name` as pikepdf reads it: an array as [x y], a text string as its text.
constexpr const char* kValueScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
for f in p.Root.AcroForm.Fields:
  if str(f.T)==sys.argv[2]:
    v=f.get('/V')
    print('-' if v is None else '['+' '.join(str(x) for x in v)+']' if isinstance(v,pikepdf.Array) else str(v),end='')
)";

// How the normal appearance of the field named by the second argument lays its rows out: the
// usual distance between its text lines, the first one's below the BBox's top (in whole points:
// written positions keep three significant digits), each filled rectangle's colour and height,
// and the number of strokes.
constexpr const char* kRowsScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
f=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))==sys.argv[2]][0]
n=f.AP.N
y=0;lead=0;rows=[];path=[];fills=[];strokes=0;colour=(0,0,0)
for operands,op in pikepdf.parse_content_stream(n):
  op=str(op);v=[float(x) for x in operands] if op in('Tm','Td','TL','rg','re') else []
  if op=='BT': y=0
  elif op=='Tm': y=v[5]
  elif op=='Td': y+=v[1]
  elif op=='TL': lead=v[0]
  elif op=='T*': y-=lead
  elif op in('Tj','TJ'): rows.append(y)
  elif op=='rg': colour=tuple(round(c,3) for c in v)
  elif op=='re': path.append(v[3])
  elif op in('f','F','f*'): fills+=[colour+(round(hh,2),) for hh in path];path=[]
  elif op in('S','s','B','b'): strokes+=1;path=[]
  elif op=='n': path=[]
top=float(n.BBox[3])
steps=sorted(a-b for a,b in zip(rows,rows[1:]))
print('pitch %.1f first %.0f fills %s strokes %d'%(steps[len(steps)//2],top-rows[0],fills,strokes))
)";

bool HaveOracles() { return HaveTool("python3") && PythonImports("import pikepdf"); }

// Whether the pixel is the page's yellow.
bool Yellow(QRgb pixel) { return qRed(pixel) > 220 && qGreen(pixel) > 220 && qBlue(pixel) < 60; }

}  // namespace

class FormFieldLive : public FormFieldWindowTest {
 protected:
  void Open(const std::string& kind) { OpenKind(kFixtures, kind); }
  ProxyFormFieldItem* Item(const QString& name) const {
    for (int i = 0; i < fields_->GetItemCount(); ++i)
      if (fields_->GetItem(quint32(i))->GetName() == name) return fields_->GetItem(quint32(i));
    return nullptr;
  }
  void ClickOffTheFields() {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(560, 100));
    // A list hands its selection over, and the editor goes, once the focus has stayed away.
    QTest::qWait(50);
  }
  fs::path SaveAs(const std::string& name) {
    const fs::path path = scratch_ / name;
    Error err;
    qobject_cast<PdfDocument*>(view_->GetReadOnlyDocument())->SaveTo(KaxOpenQPath(path), &err);
    EXPECT_TRUE(err.IsEmpty());
    return path;
  }
  std::string SavedValue(const fs::path& file, const std::string& name) {
    return RunCommand("/usr/bin/python3 -c " + ShellQuote(kValueScript) + " " + ShellQuote(file) + " " +
                      ShellQuote(name));
  }
  // How many of the viewport's pixels in the page rectangle (x1, y1)-(x2, y2) are yellow, and
  // how many there are.
  std::pair<int, int> YellowPixels(double x1, double y1, double x2, double y2) {
    const QImage shown = Viewport()->grab().toImage();
    const QRect area = QRect(At(x1, y2), At(x2, y1)).normalized();
    int yellow = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x, ++all) yellow += Yellow(shown.pixel(x, y)) ? 1 : 0;
    return {yellow, all};
  }
};

TEST_F(FormFieldLive, AClickOnADrawnRowPicksThatEntry) {
  if (!HaveOracles()) GTEST_SKIP() << "needs pikepdf";
  Open("list");
  auto* list = qobject_cast<ListFormFieldItem*>(Item("dbs"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetWidgetSelection(), (QStringList{"ora", "db2", "my"}));
  // The centre of row i's text: 2 points below the top edge, rows 14.4 points apart, 12 high.
  const auto row = [this](int i, double left = 100) { return At(left + 60, 672 - 2 - 6 - 14.4 * i); };
  const QStringList exports{"ora", "mss", "db2", "pg", "my"};
  for (int i = 0; i < exports.size(); ++i) {
    SCOPED_TRACE(i);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, row(i));
    EXPECT_EQ(list->GetWidgetSelection(), QStringList{exports[i]});
    // The live list's row under the pointer is the drawn one, at the drawn text size.
    ListFormFieldWidget* widget = list->GetWidget();
    ASSERT_TRUE(list->IsEditorHosted());
    const QPoint inList = widget->viewport()->mapFromGlobal(Viewport()->mapToGlobal(row(i)));
    EXPECT_EQ(widget->indexAt(inList).row(), i);
    EXPECT_NEAR(widget->GetRowPitch(), 14.4 * page_->GetScaleY(), 1e-9);
    EXPECT_EQ(widget->verticalScrollBar()->value(), 0);
  }
  // Ctrl adds "SQL Server" and takes "MySQL" away again; a click off the fields hands it over.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, row(1));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, row(2));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, row(4));
  const QStringList shown = list->GetWidgetSelection();
  EXPECT_EQ(shown, (QStringList{"mss", "db2"}));
  ClickOffTheFields();
  EXPECT_FALSE(list->IsEditorHosted());
  EXPECT_EQ(list->GetListBox()->GetSelection(), (QStringList{"mss", "db2"}));

  // A click below the last row of the short list picks nothing and keeps both entries.
  auto* few = qobject_cast<ListFormFieldItem*>(Item("few"));
  ASSERT_NE(few, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(420, 610));
  EXPECT_EQ(few->GetWidgetSelection(), (QStringList{"a", "b"}));
  ClickOffTheFields();

  // The list shown from its third entry: its first drawn row is DB2, its fourth SQLite.
  auto* top = qobject_cast<ListFormFieldItem*>(Item("top"));
  ASSERT_NE(top, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(160, 572 - 8));
  EXPECT_EQ(top->GetWidgetSelection(), QStringList{"db2"});
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(160, 572 - 8 - 14.4 * 3));
  EXPECT_EQ(top->GetWidgetSelection(), (QStringList{"db2", "lite"}));
  ClickOffTheFields();

  const fs::path saved = SaveAs("picked.pdf");
  EXPECT_EQ(SavedValue(saved, "dbs"), "[mss db2]");
  EXPECT_EQ(SavedValue(saved, "few"), "[a b]");
  EXPECT_EQ(SavedValue(saved, "top"), "[db2 lite]");
}

// A list whose rows lie 1.35 sizes apart: a click just inside the bottom or the top of each drawn
// band picks that row; a click below the rows changes neither the selection nor the look; the
// look rebuilt on saving keeps the rows, their band and its colour, and adds no frame.
TEST_F(FormFieldLive, RowsDrawnFurtherApartPickTheDrawnRow) {
  if (!HaveOracles()) GTEST_SKIP() << "needs pikepdf";
  Open("pitch");
  auto* list = qobject_cast<ListFormFieldItem*>(Item("sql"));
  ASSERT_NE(list, nullptr);
  const double pixel = 1 / page_->GetScaleY();
  // Row i's band runs from 1 + 16.2 i to 1 + 16.2 (i + 1) points below the top edge at 520.
  const auto band = [](int i) { return 520 - 1 - 16.2 * i; };
  const QStringList exports{"ora", "mss", "db2", "pg", "my", "lite"};
  for (int i = 0; i < exports.size(); ++i) {
    SCOPED_TRACE(i);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(160, band(i + 1) + 2 * pixel));
    EXPECT_EQ(list->GetWidgetSelection(), QStringList{exports[i]});
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(160, band(i) - 2 * pixel));
    EXPECT_EQ(list->GetWidgetSelection(), QStringList{exports[i]});
    // The live list draws its rows at the size the look draws, not the DA's.
    EXPECT_NEAR(list->GetWidget()->GetRowPitch(), 16.2 * page_->GetScaleY(), 1e-9);
  }
  ClickOffTheFields();
  ASSERT_EQ(list->GetListBox()->GetSelection(), QStringList{"lite"});

  // A click below the last row, or on the one row selected, changes nothing: the field looks as
  // it did before.
  const QRect field = QRect(At(100, 520), At(300, 400)).normalized();
  const QImage before = Viewport()->grab(field).toImage();
  for (const double y : {405.0, band(6) + 8}) {
    SCOPED_TRACE(y);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(160, y));
    EXPECT_EQ(list->GetWidgetSelection(), QStringList{"lite"});
    ClickOffTheFields();
    EXPECT_EQ(list->GetListBox()->GetSelection(), QStringList{"lite"});
    EXPECT_LE(ViewKitMaxDifference(Viewport()->grab(field).toImage(), before), 2);
  }

  const fs::path saved = SaveAs("pitch-saved.pdf");
  EXPECT_EQ(SavedValue(saved, "sql"), "[lite]");
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kRowsScript) + " " + ShellQuote(saved) + " sql"),
            "pitch 16.2 first 14 fills [(0.75, 0.8, 1.0, 16.2)] strokes 0\n");
}

TEST_F(FormFieldLive, ThePagesMarkShowsThroughAFieldWithoutFill) {
  if (!HaveOracles()) GTEST_SKIP() << "needs pikepdf";
  Open("mark");
  auto* name = qobject_cast<TextEditFormFieldItem*>(Item("name"));
  ASSERT_NE(name, nullptr);
  // The right half of the field holds no text: the page's yellow, and the rim around it too.
  const auto inside = [this] { return YellowPixels(210, 503, 296, 521); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return inside().first == inside().second; }, 5000));
  EXPECT_GT(inside().second, 100);
  const auto rim = YellowPixels(97, 497, 99, 527);
  EXPECT_EQ(rim.first, rim.second);

  // Typed into and left, the field shows the yellow again with its new text.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(150, 512));
  ASSERT_TRUE(name->IsEditorHosted());
  QTest::keyClick(Viewport(), Qt::Key_End);
  QTest::keyClicks(Viewport(), "e");
  ClickOffTheFields();
  EXPECT_FALSE(name->IsEditorHosted());
  EXPECT_EQ(name->GetText(), "Anne");
  ASSERT_TRUE(QTest::qWaitFor([&] { return inside().first == inside().second; }, 5000));
  EXPECT_EQ(SavedValue(SaveAs("typed.pdf"), "name"), "Anne");
}

// A page's thumbnail shows its fields as the page view does: "Ann" over the yellow mark, which
// the page's own drawing lacks.
TEST_F(FormFieldLive, AThumbnailShowsTheFieldsValue) {
  if (!HaveOracles()) GTEST_SKIP() << "needs pikepdf";
  Open("mark");
  auto* document = qobject_cast<PdfDocument*>(view_->GetReadOnlyDocument());
  ASSERT_NE(document, nullptr);
  BasicPageItem* item = ShowThumbnails();
  ASSERT_NE(item, nullptr);
  const QImage thumbnail = item->GetImage().convertToFormat(QImage::Format_RGB888);
  const QImage bare = ViewKitRenderPage(document->GetPage(1), thumbnail.size());
  // The field's left half, where its text is, in thumbnail pixels.
  const double k = thumbnail.width() / 612.0;
  const QRect text = QRectF(100 * k, (792 - 524) * k, 100 * k, 24 * k).toAlignedRect();
  int changed = 0;
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x)
      changed += qGray(bare.pixel(x, y)) - qGray(thumbnail.pixel(x, y)) > 40 ? 1 : 0;
  EXPECT_GT(changed, 2);
}

TEST_F(FormFieldLive, OnlyTheFieldBeingFilledHoldsAWindow) {
  if (!HaveOracles()) GTEST_SKIP() << "needs pikepdf";
  Open("list");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const qsizetype atRest = QGuiApplication::allWindows().size();
  for (int i = 0; i < fields_->GetItemCount(); ++i) EXPECT_FALSE(fields_->GetItem(quint32(i))->IsEditorHosted());
  // One field being filled holds one window more; left, none.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(160, 664));
  ASSERT_TRUE(Item("dbs")->IsEditorHosted());
  EXPECT_EQ(QGuiApplication::allWindows().size(), atRest + 1);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(420, 664));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Item("dbs")->IsEditorHosted(); }, 2000));
  ASSERT_TRUE(Item("few")->IsEditorHosted());
  ClickOffTheFields();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(QGuiApplication::allWindows().size(), atRest);
}

}  // namespace Velmora::Kax::Testing::formfieldlive_test
