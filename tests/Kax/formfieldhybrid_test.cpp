// Forms as other producers write them, filled in the program's window: check boxes and radio
// buttons without looks, drawn from MK on screen and in thumbnails and saved with looks of both
// states; a hybrid form whose XFA data follows the values saved, or is left out, with the user
// told, where a value has no place in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <string>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/savekit.h"
#include "tests/Kax/viewkit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldhybrid_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// buttons.pdf: buttons with MK and no AP, as form generators write them. "agree" (Rect 100 600
// 130 630), on as /On, with a black border on white, no CA and no DA; "news" (160 600 190 630),
// off, a blue border on pale blue, CA "8" (the cross) and DA in blue; a radio group "size" of
// three 24-point buttons at x 240, 280 and 320 (y 600), the middle one on as /M, the others
// without a name of their own. DR holds Helvetica only.
// bare.pdf: a form whose looks readers are to build (NeedAppearances true), with no DA on the
// form or on any button: the check boxes "agree" (on as /On, 100 600 130 630, black border on
// white) and "news" (off without V or AS, 160 600 190 630, CA "8"), the radio group "size" (V
// /A; 24-point buttons at x 240, on as /A, and 280, y 600, CA "l"), none with AP; the push
// buttons "print" (400 595 480 625) and "reset" (490 595 570 625) with only MK IF and a white
// DA over the page's blue labels "Print" and "Reset", and "send" (400 540 480 570) with a black
// border and CA "Send"; the text fields "small" (100 500 300 503.85, "tiny", black border on
// gray), "code" (a comb of 5 cells, 100 440 250 464, blue border, its own look drawing the
// cells) and "name" (100 380 300 404), without DA.
// hybrid.pdf: a form as a form designer writes it, "form1[0].page1[0]" holding the text fields
// name[0] ("Old", Rect 100 600 300 624), city[0] ("Paris", 100 560 300 584) and notes[0] (100
// 520 300 544) and the check box agree[0] (/1 and /Off, 100 480 114 494), with XFA as packets:
// the datasets one (compressed) holds form1 with name, city and agree (0), and no notes.
// The script goes on from kFormFieldKitKindOpening.
constexpr const char* kFixtures = R"(if kind=='buttons':
  def box(name,rect,v,mk,**k):
    return pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Btn,T=String(name),F=4,P=page,
      Rect=rect,V=Name(v),AS=Name(v),MK=mk,**k))
  agree=box('agree',[100,600,130,630],'/On',Dictionary(BC=[0],BG=[1]))
  news=box('news',[160,600,190,630],'/Off',Dictionary(BC=[0,0,1],BG=[0.9,0.9,1],CA=String('8')),
    DA=String('/ZaDb 0 Tf 0 0 1 rg'))
  group=pdf.make_indirect(Dictionary(FT=Name.Btn,Ff=49152,T=String('size'),V=Name('/M'),Kids=Array([])))
  for i,x in enumerate((240,280,320)):
    group.Kids.append(pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,Rect=[x,600,x+24,624],P=page,
      F=4,Parent=group,AS=Name('/M' if i==1 else '/Off'),MK=Dictionary(BC=[0],BG=[1],CA=String('l')))))
  page.Annots=Array([agree,news]+list(group.Kids))
  pdf.Root.AcroForm=Dictionary(Fields=Array([agree,news,group]),DR=Dictionary(Font=Dictionary(Helv=helv)),
    DA=String('/Helv 0 Tf 0 g'))
elif kind=='bare':
  page.Resources=Dictionary(Font=Dictionary(F1=helv))
  page.Contents=pdf.make_stream(b'0 0 1 rg BT /F1 14 Tf 405 604 Td (Print) Tj ET BT /F1 14 Tf 495 604 Td (Reset) Tj ET')
  def annot(rect,**k):
    return pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,F=4,P=page,Rect=rect,**k))
  agree=annot([100,600,130,630],FT=Name.Btn,T=String('agree'),V=Name.On,AS=Name.On,MK=Dictionary(BC=[0],BG=[1]))
  news=annot([160,600,190,630],FT=Name.Btn,T=String('news'),MK=Dictionary(BC=[0],CA=String('8')))
  group=pdf.make_indirect(Dictionary(FT=Name.Btn,Ff=49152,T=String('size'),V=Name('/A'),Kids=Array([])))
  for x,state in ((240,'/A'),(280,'/Off')):
    group.Kids.append(annot([x,600,x+24,624],Parent=group,AS=Name(state),MK=Dictionary(BC=[0],CA=String('l'))))
  prints=annot([400,595,480,625],FT=Name.Btn,Ff=65536,T=String('print'),DA=String('/Helv 0 Tf 1 g'),
    MK=Dictionary(IF=Dictionary()))
  reset=annot([490,595,570,625],FT=Name.Btn,Ff=65536,T=String('reset'),DA=String('/Helv 0 Tf 1 g'),
    MK=Dictionary(IF=Dictionary()))
  send=annot([400,540,480,570],FT=Name.Btn,Ff=65536,T=String('send'),MK=Dictionary(BC=[0],CA=String('Send')))
  small=annot([100,500,300,503.85],FT=Name.Tx,T=String('small'),V=String('tiny'),MK=Dictionary(BC=[0],BG=[0.8]))
  cells=b''.join(b'%d 0 m %d 24 l ' % (30*i,30*i) for i in range(1,5))
  code=annot([100,440,250,464],FT=Name.Tx,Ff=1<<24,MaxLen=5,T=String('code'),V=String(''),
    MK=Dictionary(BC=[0,0,1]),AP=Dictionary(N=pdf.make_stream(b'0 0 1 RG 1 w 0.5 0.5 149 23 re '+cells+b'S',
      Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,150,24])))
  name=annot([100,380,300,404],FT=Name.Tx,T=String('name'),V=String(''))
  fields=[agree,news,group,prints,reset,send,small,code,name]
  page.Annots=Array([agree,news]+list(group.Kids)+fields[3:])
  pdf.Root.AcroForm=Dictionary(Fields=Array(fields),NeedAppearances=True,DR=Dictionary(Font=Dictionary(Helv=helv)))
else:
  da=String('/Helv 10 Tf 0 g')
  def form(data,w,h):
    return pdf.make_stream(data,Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,w,h],
      Resources=Dictionary(Font=Dictionary(Helv=helv)))
  top=pdf.make_indirect(Dictionary(T=String('form1[0]'),Kids=Array([])))
  sub=pdf.make_indirect(Dictionary(T=String('page1[0]'),Parent=top,Kids=Array([])))
  top.Kids.append(sub)
  def text(name,y,value):
    f=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Tx,T=String(name),Parent=sub,P=page,
      F=4,Rect=[100,y,300,y+24],V=String(value),DA=da,
      AP=Dictionary(N=form(b'/Tx BMC q BT /Helv 10 Tf 0 g 2 8 Td ('+value.encode()+b') Tj ET Q EMC',200,24))))
    sub.Kids.append(f);return f
  fields=[text('name[0]',600,'Old'),text('city[0]',560,'Paris'),text('notes[0]',520,'')]
  agree=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Btn,T=String('agree[0]'),Parent=sub,
    P=page,F=4,Rect=[100,480,114,494],V=Name.Off,AS=Name.Off,DA=String('/ZaDb 0 Tf 0 g'),
    AP=Dictionary(N=Dictionary({'/1':form(b'0 g 3 3 8 8 re f',14,14),'/Off':form(b'0 G 1 1 12 12 re S',14,14)}))))
  sub.Kids.append(agree);fields.append(agree)
  page.Annots=Array(fields)
  ns='xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"'
  packets=[('preamble','<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">'),
    ('template','<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/"><subform name="form1"><subform name="page1">'
     '<field name="name"/><field name="city"/><field name="notes"><bind match="none"/></field><field name="agree"/>'
     '</subform></subform></template>'),
    ('datasets','<xfa:datasets '+ns+'>\n<xfa:data>\n<form1><name>Old</name><city>Paris</city><agree>0</agree></form1>\n'
     '</xfa:data>\n</xfa:datasets>\n'),
    ('postamble','</xdp:xdp>')]
  xfa=Array()
  for n,body in packets:
    xfa.append(String(n));xfa.append(pdf.make_stream(body.encode()))
  pdf.Root.AcroForm=Dictionary(Fields=Array([top]),DR=Dictionary(Font=Dictionary(Helv=helv)),DA=da,XFA=xfa)
pdf.save(out)
)";

// Each widget of buttons.pdf, one a line: its field's name, the names of its N states in order
// and its AS, then the field's V.
constexpr const char* kLooksScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
for w in p.pages[0].obj.Annots:
  f=w.Parent if '/Parent' in w else w
  n=sorted(str(k) for k in w.AP.N.keys()) if '/AP' in w else []
  print(str(f.T),' '.join(n),str(w.get('/AS','-')),str(f.get('/V','-')))
)";

// What hybrid.pdf holds: "xfa" or "noxfa"; then each field's V; then, with XFA, the text of
// name, city and agree in the datasets packet, read by an XML parser, one a line.
constexpr const char* kHybridScript = R"(import pikepdf,sys,xml.etree.ElementTree as ET
p=pikepdf.open(sys.argv[1])
af=p.Root.AcroForm
print('xfa' if '/XFA' in af else 'noxfa')
for f in af.Fields[0].Kids[0].Kids: print(str(f.T),str(f.get('/V','-')))
if '/XFA' in af:
  x=af.XFA
  ds=[x[i+1] for i in range(0,len(x),2) if str(x[i])=='datasets'][0].read_bytes()
  data=ET.fromstring(ds).find('{http://www.xfa.org/schema/xfa-data/1.0/}data').find('form1')
  for n in ('name','city','agree'): print(n,data.find(n).text)
)";

bool HaveOracles() { return HaveTool("qpdf") && HaveTool("pdftoppm") && HaveTool("python3"); }

// How many pixels of `image` inside `area` are darker than `gray`.
int DarkPixels(const QImage& image, const QRect& area, int gray = 110) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < gray ? 1 : 0;
  return dark;
}

// The same in the page rectangle (x1, y1)-(x2, y2), y upwards, of an image of the whole page at
// `scale` pixels a point.
int DarkPixels(const QImage& image, double scale, double x1, double y1, double x2, double y2, int gray = 110) {
  return DarkPixels(
      image, QRectF(x1 * scale, (792 - y2) * scale, (x2 - x1) * scale, (y2 - y1) * scale).toAlignedRect(), gray);
}

}  // namespace

class FormFieldHybrid : public FormFieldWindowTest {
 protected:
  void Open(const std::string& kind) { OpenKind(kFixtures, kind); }
  PdfDocument* Pdf() const { return qobject_cast<PdfDocument*>(view_->GetReadOnlyDocument()); }
  // The dark pixels the view shows inside the page rectangle (x1, y1)-(x2, y2).
  int Ink(double x1, double y1, double x2, double y2) const {
    return DarkPixels(Viewport()->grab().toImage(), QRect(At(x1, y2), At(x2, y1)).normalized());
  }
  // Clicks the page point (x, y) and waits until the view shows ink inside (x1, y1)-(x2, y2)
  // or none, as `inked` asks.
  bool ClickUntil(double x, double y, double x1, double y1, double x2, double y2, bool inked) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(x, y));
    return QTest::qWaitFor([&] { return (Ink(x1, y1, x2, y2) > 0) == inked; }, 5000);
  }
  // The File menu's Save, answering the message box that may follow; its text, empty when none
  // came.
  QString SaveInPlace() {
    QString told;
    AnswerModal answer(IsA<QMessageBox>, [&](QWidget* box) {
      told = MessageText(box);
      ClickButton(box, QStringLiteral("OK"));
    });
    ActionManager::Instance()->GetAction(2)->trigger();
    QCoreApplication::processEvents();
    return told;
  }
  std::string Hybrid() const {
    return RunCommand("/usr/bin/python3 -c " + ShellQuote(kHybridScript) + " " + ShellQuote(file_));
  }
  // Types `text` at the end of the text field at page point (x, y) and leaves it.
  void TypeInto(double x, double y, const QString& text) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(x, y));
    QTest::keyClick(Viewport(), Qt::Key_End);
    // One key event a character, as a keyboard of that script sends them.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, Viewport(), Qt::Key_unknown, QString(c), {});
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(560, 100));
    QCoreApplication::processEvents();
  }
};

// Boxes and buttons without AP show their state from MK in the page view and the thumbnail;
// clicks toggle what is drawn; the saved file holds looks of both states under the widgets'
// names with AS as set, which pdftoppm draws, and passes qpdf --check.
TEST_F(FormFieldHybrid, ButtonsWithoutLooksAreDrawnFromMKAndSavedWithLooks) {
  if (!HaveOracles()) GTEST_SKIP() << "needs poppler-utils, qpdf and pikepdf";
  Open("buttons");
  // Inside the borders: the check of "agree" and the dot of the middle radio button show, the
  // pale box of "news" and the other buttons hold no ink.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ink(104, 604, 126, 626) > 10; }, 10000));
  EXPECT_EQ(Ink(164, 604, 186, 626), 0);
  EXPECT_GT(Ink(286, 606, 298, 618), 10);
  EXPECT_EQ(Ink(246, 606, 258, 618), 0);

  // The thumbnail draws the check where the page's own drawing has nothing.
  BasicPageItem* item = ShowThumbnails();
  ASSERT_NE(item, nullptr);
  // A box is a few pixels across in a thumbnail: its middle pixel, darker than the pale fills,
  // tells whether its mark is drawn.
  const auto thumbnailInk = [item](double x) {
    const QImage thumbnail = item->GetImage().convertToFormat(QImage::Format_RGB888);
    return DarkPixels(thumbnail, thumbnail.width() / 612.0, x - 2, 613, x + 2, 617, 200);
  };
  EXPECT_GT(thumbnailInk(115), 0);
  EXPECT_EQ(thumbnailInk(175), 0);
  const QSize thumbnailSize = item->GetImage().size();
  EXPECT_EQ(DarkPixels(ViewKitRenderPage(Pdf()->GetPage(1), thumbnailSize), thumbnailSize.width() / 612.0, 113, 613,
                       117, 617, 200),
            0);

  // Clicks: "news" gets its blue cross, "agree" loses its check, the first radio button takes
  // the dot from the middle one; the thumbnail follows.
  EXPECT_TRUE(ClickUntil(175, 615, 164, 604, 186, 626, true));
  EXPECT_TRUE(ClickUntil(115, 615, 104, 604, 126, 626, false));
  EXPECT_TRUE(ClickUntil(252, 612, 246, 606, 258, 618, true));
  EXPECT_TRUE(QTest::qWaitFor([this] { return Ink(286, 606, 298, 618) == 0; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return thumbnailInk(115) == 0 && thumbnailInk(175) > 0; }, 10000));
  thumbnails_->hide();

  const fs::path saved = scratch_ / "saved.pdf";
  Error err;
  Pdf()->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kLooksScript) + " " + ShellQuote(saved)),
            "agree /Off /On /Off /Off\n"
            "news /Off /Yes /Yes /Yes\n"
            "size /0 /Off /0 /0\n"
            "size /M /Off /Off /0\n"
            "size /2 /Off /Off /0\n");
  EXPECT_TRUE(KaxSaveChecks(saved));
  RunCommand("pdftoppm -r 72 -png -singlefile " + ShellQuote(saved) + " " + ShellQuote(scratch_ / "peer"));
  const QImage peer = QImage(QString::fromStdString((scratch_ / "peer.png").string()));
  ASSERT_FALSE(peer.isNull());
  EXPECT_GT(DarkPixels(peer, 1, 164, 604, 186, 626), 10);
  EXPECT_EQ(DarkPixels(peer, 1, 104, 604, 126, 626), 0);
  EXPECT_GT(DarkPixels(peer, 1, 246, 606, 258, 618), 10);
  EXPECT_EQ(DarkPixels(peer, 1, 286, 606, 298, 618), 0);
}

// How many pixels of `image` inside `area` are clearly blue.
int BluePixels(const QImage& image, const QRect& area) {
  int blue = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      blue += qBlue(pixel) > 150 && qRed(pixel) < 150 && qBlue(pixel) - qRed(pixel) > 60 ? 1 : 0;
    }
  return blue;
}

// Buttons without AP or any DA, push buttons with only MK IF over the page's labels, a box too
// small for text and a comb field, in a form that asks readers for its looks: the page view
// draws the buttons from MK, clicks toggle them both ways with no problem reported, the labels
// show through the push buttons, the comb keeps its cells once filled; the saved form no longer
// asks, every widget has a look of its state, and pdftoppm draws what the view showed.
TEST_F(FormFieldHybrid, FormWithoutDAGetsLooksForEveryWidget) {
  if (!HaveOracles() || !HaveTool("pdftotext")) GTEST_SKIP() << "needs poppler-utils, qpdf and pikepdf";
  Open("bare");
  QObject::disconnect(view_, &MainDocView::FormFieldProblem, nullptr, nullptr);
  QSignalSpy told(view_, &MainDocView::FormFieldProblem);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Ink(104, 604, 126, 626) > 10; }, 10000));
  EXPECT_EQ(Ink(164, 604, 186, 626), 0);
  EXPECT_GT(Ink(247, 607, 257, 617), 10);
  EXPECT_EQ(Ink(287, 607, 297, 617), 0);
  // The labels under the AP-less push buttons, and the caption of "send".
  EXPECT_GT(Ink(405, 604, 440, 614), 20);
  EXPECT_GT(Ink(495, 604, 535, 614), 20);
  EXPECT_GT(Ink(420, 548, 460, 562), 10);

  // Both ways for each kind of button.
  EXPECT_TRUE(ClickUntil(175, 615, 164, 604, 186, 626, true));
  EXPECT_TRUE(ClickUntil(115, 615, 104, 604, 126, 626, false));
  EXPECT_TRUE(ClickUntil(115, 615, 104, 604, 126, 626, true));
  EXPECT_TRUE(ClickUntil(292, 612, 287, 607, 297, 617, true));
  EXPECT_TRUE(QTest::qWaitFor([this] { return Ink(247, 607, 257, 617) == 0; }, 5000));

  TypeInto(200, 392, QStringLiteral("Hello"));
  TypeInto(175, 452, QStringLiteral("12345"));
  // The comb's cells stay between the typed digits.
  // The cell boundaries that show in a picture of the comb's box alone at `scale` pixels a point.
  const auto dividers = [](const QImage& image, double scale) {
    int columns = 0;
    for (const int x : {30, 60, 90, 120})
      columns +=
          BluePixels(image, QRectF((x - 1.5) * scale, 4 * scale, 3 * scale, 12 * scale).toAlignedRect()) > 0 ? 1 : 0;
    return columns;
  };
  const auto shownDividers = [&] {
    const QImage shot = Viewport()->grab().toImage();
    const QRect box = QRect(At(100, 464), At(250, 440)).normalized();
    return dividers(shot.copy(box), box.width() / 150.0);
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownDividers() == 4; }, 5000)) << shownDividers();
  EXPECT_EQ(told.count(), 0) << (told.isEmpty() ? std::string() : told.first().first().toString().toStdString());

  const fs::path saved = scratch_ / "saved.pdf";
  Error err;
  Pdf()->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_TRUE(KaxSaveChecks(saved));
  // Each widget: its field's name, its N (the state names, or "stream"), its AS.
  constexpr const char* kWidgets = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
print(bool(p.Root.AcroForm.get('/NeedAppearances',False)))
for w in p.pages[0].obj.Annots:
  f=w.Parent if '/Parent' in w else w
  n=w.AP.N if '/AP' in w and '/N' in w.AP else None
  looks='-' if n is None else 'stream' if isinstance(n,pikepdf.Stream) else ' '.join(sorted(str(k) for k in n.keys()))
  print(str(f.T),looks,str(w.get('/AS','-')))
)";
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kWidgets) + " " + ShellQuote(saved)),
            "False\n"
            "agree /Off /On /On\n"
            "news /Off /Yes /Yes\n"
            "size /A /Off /Off\n"
            "size /1 /Off /1\n"
            "print stream -\n"
            "reset stream -\n"
            "send stream -\n"
            "small stream -\n"
            "code stream -\n"
            "name stream -\n");
  RunCommand("pdftoppm -r 72 -png -singlefile " + ShellQuote(saved) + " " + ShellQuote(scratch_ / "peer"));
  const QImage peer = QImage(QString::fromStdString((scratch_ / "peer.png").string()));
  ASSERT_FALSE(peer.isNull());
  EXPECT_GT(DarkPixels(peer, 1, 104, 604, 126, 626), 10);
  EXPECT_GT(DarkPixels(peer, 1, 164, 604, 186, 626), 10);
  EXPECT_EQ(DarkPixels(peer, 1, 247, 607, 257, 617), 0);
  EXPECT_GT(DarkPixels(peer, 1, 287, 607, 297, 617), 10);
  EXPECT_GT(DarkPixels(peer, 1, 405, 604, 440, 614), 20);
  EXPECT_GT(DarkPixels(peer, 1, 495, 604, 535, 614), 20);
  EXPECT_GT(DarkPixels(peer, 1, 420, 548, 460, 562), 10);
  // The small box's border and gray.
  EXPECT_GT(DarkPixels(peer, 1, 150, 500, 250, 504, 210), 50);
  const QImage comb = peer.copy(QRect(100, 792 - 464, 150, 24));
  EXPECT_EQ(dividers(comb, 1), 4);
  const std::string text = RunCommand("pdftotext " + ShellQuote(saved) + " -");
  EXPECT_NE(text.find("Hello"), std::string::npos) << text;
  for (const char digit : std::string("12345")) EXPECT_NE(text.find(digit), std::string::npos) << text;
}

// A value typed into a hybrid form and a box ticked reach both the fields and their nodes in
// the datasets packet, escaped; a later value whose field has no node there makes the save
// leave XFA out, and the user is told which field.
TEST_F(FormFieldHybrid, SavedValuesFollowIntoTheXFADataOrItIsLeftOut) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and pikepdf";
  Open("hybrid");
  TypeInto(200, 612, QString::fromUtf8(" Анна & <Co>"));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(107, 487));
  EXPECT_EQ(SaveInPlace(), QString());
  EXPECT_EQ(Hybrid(),
            "xfa\n"
            "name[0] Old Анна & <Co>\n"
            "city[0] Paris\n"
            "notes[0] \n"
            "agree[0] /1\n"
            "name Old Анна & <Co>\n"
            "city Paris\n"
            "agree 1\n");
  EXPECT_TRUE(KaxSaveChecks(file_));

  TypeInto(200, 532, QStringLiteral("call back"));
  const QString told = SaveInPlace();
  EXPECT_TRUE(told.contains(QLatin1String("form1[0].page1[0].notes[0]"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QLatin1String("XFA"))) << told.toStdString();
  EXPECT_EQ(Hybrid(),
            "noxfa\n"
            "name[0] Old Анна & <Co>\n"
            "city[0] Paris\n"
            "notes[0] call back\n"
            "agree[0] /1\n");
  EXPECT_TRUE(KaxSaveChecks(file_));
}

}  // namespace Velmora::Kax::Testing::formfieldhybrid_test
