// Fields as other producers write them: a value stored as UTF-16 whose appearance draws it in a
// TrueType font that is not embedded and calls itself symbolic, and a signature field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/texteditformfielditem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldforeign_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// foreign.pdf, one letter page, written as other producers write forms: "name", a text field
// whose V is UTF-16 with a byte-order mark ("Lucía") and whose appearance, written by hand,
// draws (Luc\355a) in /F3, a TrueType ArialMT that is not embedded, WinAnsiEncoding, Flags 4
// (symbolic); "sig", a signed signature field whose appearance draws a frame and "Signed". The
// page's own content draws the same string in /F3 below the field, as a flattened copy would.
// The second argument is the byte the appearances and the page draw for "í": a copy drawing
// \314 ("Ì", what the Macintosh map of the stand-in gives for 0xED) shows how the wrong glyph
// looks to the peers.
constexpr const char* kFixture = R"(import pikepdf,sys
from pikepdf import Name,String,Dictionary,Array
pdf=pikepdf.new()
pdf.add_blank_page(page_size=(612,792))
page=pdf.pages[0].obj
accent=bytes([int(sys.argv[2])])
widths=[500]*224
for ch,w in {'L':556,'u':556,'c':500,'a':556,'s':500,'S':667,'i':222,'g':556,'n':556,'e':556,'d':556}.items(): widths[ord(ch)-32]=w
widths[0xED-32]=278;widths[0xCC-32]=278
arial=pdf.make_indirect(Dictionary(Type=Name.Font,Subtype=Name.TrueType,BaseFont=Name('/ArialMT'),
  Encoding=Name.WinAnsiEncoding,FirstChar=32,LastChar=255,Widths=Array(widths),
  FontDescriptor=pdf.make_indirect(Dictionary(Type=Name.FontDescriptor,FontName=Name('/ArialMT'),Flags=4,
    FontBBox=Array([-665,-325,2000,1040]),ItalicAngle=0,Ascent=905,Descent=-212,CapHeight=716,StemV=80))))
helv=pdf.make_indirect(Dictionary(Type=Name.Font,Subtype=Name.Type1,BaseFont=Name.Helvetica,Encoding=Name.WinAnsiEncoding))
page.Resources=Dictionary(Font=Dictionary(F3=arial))
page.Contents=pdf.make_stream(b'BT /F3 24 Tf 60 600 Td (Luc'+accent+b'a) Tj ET')
def form(data,w,h,res):
  return pdf.make_stream(data,Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,w,h],Resources=res)
name=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Tx,T=String('name'),F=4,P=page,
  Rect=[50,700,250,730],V=String(bytes.fromhex('FEFF004C0075006300ED0061')),DA=String('/F3 14 Tf 0 g'),
  AP=Dictionary(N=form(b'/Tx BMC q BT /F3 14 Tf 0 g 4 9 Td (Luc'+accent+b'a) Tj ET Q EMC',200,30,
                        Dictionary(Font=Dictionary(F3=arial))))))
value=pdf.make_indirect(Dictionary(Type=Name.Sig,Filter=Name('/Adobe.PPKLite'),SubFilter=Name('/adbe.pkcs7.detached'),
  Name=String('A. Signer'),M=String('D:20240101120000Z'),ByteRange=Array([0,10,20,30]),Contents=String(bytes(64))))
sig=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Sig,T=String('sig'),F=132,P=page,
  Rect=[320,690,520,750],V=value,
  AP=Dictionary(N=form(b'q 0 0 1 RG 2 w 1 1 198 58 re S 0 0 1 rg BT /Helv 20 Tf 40 22 Td (Signed) Tj ET Q',200,60,
                       Dictionary(Font=Dictionary(Helv=helv))))))
page.Annots=Array([name,sig])
pdf.Root.AcroForm=Dictionary(Fields=Array([name,sig]),SigFlags=3,
  DR=Dictionary(Font=Dictionary(F3=arial,Helv=helv)),DA=String('/Helv 0 Tf 0 g'))
pdf.save(sys.argv[1])
)";

// What of the signature field a save must keep, one entry a line: its entries but P, the
// signature dictionary, and its appearance's dictionary and bytes.
constexpr const char* kSignatureScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
f=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))=='sig'][0]
for k in sorted(f.keys()):
  if k not in ('/P','/AP','/V'): print(k,repr(f[k]))
for k in sorted(f.V.keys()): print('V',k,repr(f.V[k]))
n=f.AP.N
for k in sorted(n.keys()):
  if k!='/Length': print('N',k,repr(n[k]))
print('N',n.read_bytes())
)";

// The appearance bytes of "name" and whether every font its stream sets is a key of its
// resources.
constexpr const char* kNameLookScript = R"(import pikepdf,re,sys
p=pikepdf.open(sys.argv[1])
f=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))=='name'][0]
n=f.AP.N
data=n.read_bytes()
keys=set(str(k)[1:] for k in n.Resources.Font.keys())
used=set(m.decode() for m in re.findall(rb'/([^\s/\[\]()<>]+)\s+[\d.]+\s+Tf',data))
print(1 if b'\xed' in data or b'\\355' in data else 0, 1 if used and used<=keys else 0)
)";

// bevels.pdf: buttons whose looks another program wrote by hand, in grays only (nothing darker
// than 0.25): a radio group "pick" (Rect 60 600 80 620 for /a, 100 600 120 620 for /b, V /a)
// drawn as a gray disc with a darker rim and, when on, a dot; a check box "agree" (Rect 160 600
// 180 620, V /Yes) whose BBox lies off the origin (5 5 25 25), a gray bevel and a tick.
constexpr const char* kBevels = R"(import pikepdf,sys
from pikepdf import Name,String,Dictionary,Array
pdf=pikepdf.new()
pdf.add_blank_page(page_size=(612,792))
page=pdf.pages[0].obj
def circle(cx,cy,r):
  k=0.5523*r
  return ('%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c '%(
    cx+r,cy, cx+r,cy+k,cx+k,cy+r,cx,cy+r, cx-k,cy+r,cx-r,cy+k,cx-r,cy, cx-r,cy-k,cx-k,cy-r,cx,cy-r,
    cx+k,cy-r,cx+r,cy-k,cx+r,cy))
def form(data,box):
  return pdf.make_stream(data.encode(),Type=Name.XObject,Subtype=Name.Form,BBox=box,Resources=Dictionary())
bevel='0.8 g '+circle(10,10,9.5)+'f 0.5 G 1.5 w '+circle(10,10,8.75)+'S '
kids=[]
group=pdf.make_indirect(Dictionary(FT=Name.Btn,Ff=49152,T=String('pick'),V=Name('/a'),Kids=Array([])))
for state,x in (('a',60),('b',100)):
  kid=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,Rect=[x,600,x+20,620],P=page,F=4,
    Parent=group,AS=Name('/'+state if state=='a' else '/Off'),
    AP=Dictionary(N=Dictionary({'/'+state:form(bevel+'0.25 g '+circle(10,10,4)+'f',[0,0,20,20]),
                                '/Off':form(bevel,[0,0,20,20])}))))
  group.Kids.append(kid);kids.append(kid)
box=[5,5,25,25]
square='0.8 g 5 5 20 20 re f 0.5 G 1.5 w 5.75 5.75 18.5 18.5 re S '
agree=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,FT=Name.Btn,T=String('agree'),
  Rect=[160,600,180,620],P=page,F=4,V=Name.Yes,AS=Name.Yes,
  AP=Dictionary(N=Dictionary(Yes=form(square+'0.25 g 9 15 m 12 11 l 21 21 l 19 22 l 12 14.5 l 10.5 16.5 l f',box),
                             Off=form(square,box)))))
page.Annots=Array(kids+[agree])
pdf.Root.AcroForm=Dictionary(Fields=Array([group,agree]))
pdf.save(sys.argv[1])
)";

bool HaveOracles() { return HaveTool("pdftoppm") && HaveTool("qpdf") && HaveTool("python3"); }

fs::path MakeFixture(const fs::path& folder, const std::string& name, int accent) {
  const fs::path file = folder / name;
  RunCommand("/usr/bin/python3 -c " + ShellQuote(kFixture) + " " + ShellQuote(file) + " " +
             std::to_string(accent));
  return file;
}

// pdftoppm's page at `dpi`.
QImage Poppler(const fs::path& file, const fs::path& folder, const std::string& name, int dpi) {
  RunCommand("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile " + ShellQuote(file) + " " +
             ShellQuote(folder / name));
  return QImage(QString::fromStdString((folder / (name + ".png")).string()))
      .convertToFormat(QImage::Format_RGB888);
}

// The part of a page image at `dpi` under `rect` (points, y downwards from the top).
QImage Crop(const QImage& page, const QRectF& rect, double dpi, QSize size = QSize()) {
  const double s = dpi / 72;
  const QRect area(int(std::lround(rect.left() * s)), int(std::lround(rect.top() * s)),
                   size.isValid() ? size.width() : int(std::lround(rect.width() * s)),
                   size.isValid() ? size.height() : int(std::lround(rect.height() * s)));
  return page.copy(area);
}

// How much closer `ours` is to the peer's right drawing than to its drawing of the wrong glyph,
// in decibels: about 2.5 when this program draws "í", below 0 when it draws "Ì".
double CloserToRight(const QImage& ours, const QImage& right, const QImage& wrong) {
  return ViewKitPsnr(ours, right) - ViewKitPsnr(ours, wrong);
}

}  // namespace

class ForeignFormFields : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxOpenStartLibraries();
    if (!HaveOracles()) GTEST_SKIP() << "needs poppler-utils, qpdf and pikepdf";
    file_ = MakeFixture(folder_.Path(), "foreign.pdf", 0xED);
    wrong_ = MakeFixture(folder_.Path(), "wrong.pdf", 0xCC);
  }
  ScratchFolder folder_;
  fs::path file_;
  fs::path wrong_;
};

// The value reads "Lucía" in the field item; the page view, pdfrender and the look saved after
// an edit draw "í" through the stand-in's Unicode map as poppler does, not the Macintosh map's
// "Ì".
TEST_F(ForeignFormFields, AnAccentedValueInAStandInOfASymbolicFont) {
  ViewKitWindow window(file_, QSize(900, 800));
  ASSERT_TRUE(window.Exposed());
  ASSERT_TRUE(ViewKitWaitForVisibleImages(window.View()));
  window.Document()->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
  FormFieldsControler* fields = window.View()->GetPageItem(1)->GetFormFieldsControler();
  ASSERT_EQ(fields->GetItemCount(), 2);
  ProxyFormFieldItem* item = fields->GetItem(0);
  auto text = std::dynamic_pointer_cast<TextAcroForm>(item->GetModel());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), QStringLiteral("Luc\u00eda"));
  auto* editor = qobject_cast<TextEditFormFieldItem*>(item);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetText(), QStringLiteral("Luc\u00eda"));

  // The field as the view shows it, at two pixels a point.
  const QImage right = Poppler(file_, folder_.Path(), "right", 144);
  const QImage wrong = Poppler(wrong_, folder_.Path(), "wrong", 144);
  QVector<QImage> images(3);
  text->Render(2, 1, 1, &images);
  const QRectF box = text->GetSceneRect().translated(0, 792);
  EXPECT_GT(CloserToRight(images[0], Crop(right, box, 144, images[0].size()),
                          Crop(wrong, box, 144, images[0].size())),
            1);

  // pdfrender draws the page's own copy of the string alike.
  const QImage rendered = ViewKitPdfRender(file_, 1, folder_.Path());
  ASSERT_FALSE(rendered.isNull());
  const QRectF line(55, 792 - 630, 120, 40);
  const QImage rightAt96 = Poppler(file_, folder_.Path(), "right96", 96);
  const QImage wrongAt96 = Poppler(wrong_, folder_.Path(), "wrong96", 96);
  EXPECT_GT(CloserToRight(Crop(rendered, line, 96), Crop(rightAt96, line, 96), Crop(wrongAt96, line, 96)), 1);

  // Typed into and saved: the new look draws 0xED in a font its resources hold, and poppler
  // draws it as this program does.
  window.View()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.View()));
  QGraphicsView* graphics = window.View()->GetGraphicsView();
  QTest::mouseClick(graphics->viewport(), Qt::LeftButton, {},
                    graphics->mapFromScene(item->sceneBoundingRect().center()));
  QTest::keyClick(graphics->viewport(), Qt::Key_End);
  QTest::keyClicks(graphics->viewport(), "s");
  QTest::keyClick(graphics->viewport(), Qt::Key_Tab);
  ASSERT_EQ(text->GetValue(), QStringLiteral("Luc\u00edas"));
  const fs::path saved = folder_ / "saved.pdf";
  Error err;
  window.Document()->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kNameLookScript) + " " + ShellQuote(saved)),
            "1 1\n");
  // The peer's drawing of the saved file, and of a copy whose look draws 0xCC instead.
  const fs::path savedWrong = folder_ / "saved-wrong.pdf";
  RunCommand(
      "/usr/bin/python3 -c " +
      ShellQuote(
          "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
          "f=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))=='name'][0]\n"
          "d=f.AP.N.read_bytes()\nf.AP.N.write(d.replace(b'\\xed',b'\\xcc').replace(b'\\\\355',b'\\\\314'))\n"
          "p.save(sys.argv[2])\n") +
      " " + ShellQuote(saved) + " " + ShellQuote(savedWrong));
  text->Render(2, 1, 1, &images);
  const QImage savedRight = Poppler(saved, folder_.Path(), "saved", 144);
  const QImage savedWrongPage = Poppler(savedWrong, folder_.Path(), "saved-wrong", 144);
  EXPECT_GT(CloserToRight(images[0], Crop(savedRight, box, 144, images[0].size()),
                          Crop(savedWrongPage, box, 144, images[0].size())),
            1);
}

// Radio buttons and a check box drawn by hand in grays are shown as the file draws them, as
// pdftoppm does: no black ring over the bevel, the check box's look placed by its BBox.
TEST(ForeignButtons, ShowTheFilesOwnLooks) {
  KaxOpenStartLibraries();
  if (!HaveOracles()) GTEST_SKIP() << "needs poppler-utils, qpdf and pikepdf";
  ScratchFolder folder;
  const fs::path file = folder / "bevels.pdf";
  RunCommand("/usr/bin/python3 -c " + ShellQuote(kBevels) + " " + ShellQuote(file));
  ViewKitWindow window(file, QSize(900, 800));
  ASSERT_TRUE(window.Exposed());
  ASSERT_TRUE(ViewKitWaitForVisibleImages(window.View()));
  FormFieldsControler* fields = window.View()->GetPageItem(1)->GetFormFieldsControler();
  ASSERT_EQ(fields->GetItemCount(), 3);
  const QImage peer = Poppler(file, folder.Path(), "peer", 144);
  for (int i = 0; i < 3; ++i) {
    const std::shared_ptr<AcroFormField> model = fields->GetItem(quint32(i))->GetModel();
    ASSERT_NE(model, nullptr);
    SCOPED_TRACE(model->GetFullName().toStdString());
    QVector<QImage> images(3);
    model->Render(2, 1, 1, &images);
    const QImage shown = ViewKitOnWhite(images[0]);
    const QImage expected = Crop(peer, model->GetSceneRect().translated(0, 792), 144, shown.size());
    EXPECT_GT(ViewKitPsnr(shown, expected), 30);
    int black = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) black += qGray(shown.pixel(x, y)) < 40 ? 1 : 0;
    EXPECT_EQ(black, 0);
  }
}

class ForeignSignatureField : public ForeignFormFields, protected KaxWindowKit {
 protected:
  void SetUp() override {
    ForeignFormFields::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(StartWindow());
  }
  // Opens the fixture through the Open dialog and waits for its page's two fields. The first
  // dialog that comes up from then on is closed, and what it said kept in told_.
  void OpenWithFields(MainDocView*& view, FormFieldsControler*& fields) {
    anyDialog_ = std::make_unique<AnswerModal>(Any(), [this](QWidget* dialog) {
      told_ = MessageText(dialog);
      dialog->close();
    });
    OpenThroughDialog(file_);
    view = window_->GetMainTabWidget()->GetDocView(0);
    ASSERT_NE(view, nullptr) << told_.toStdString();
    ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
    fields = view->GetPageItem(1)->GetFormFieldsControler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields->GetItemCount() == 2; }, 10000));
  }
  // Saves `document` to `saved`, which qpdf must find sound and whose signature field must read
  // as `before` did.
  void SaveKeepingSignature(PdfDocument* document, const fs::path& saved, const std::string& before) {
    Error err;
    document->SaveTo(KaxOpenQPath(saved), &err);
    ASSERT_TRUE(err.IsEmpty());
    int status = -1;
    const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kSignatureScript) + " " + ShellQuote(saved)),
              before);
  }
  void TearDown() override {
    anyDialog_.reset();
    // Whatever closing asks (whether to save an edited file) is dismissed, so that a test that
    // stopped early cannot hang here.
    QTimer dismiss;
    dismiss.setInterval(50);
    QObject::connect(&dismiss, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    dismiss.start();
    CloseWindow();
  }

  QString told_;
  std::unique_ptr<AnswerModal> anyDialog_;
};

// A signature field opens without a word to the user, shows its own look, and a save after
// an edit elsewhere keeps it as it was.
TEST_F(ForeignSignatureField, IsShownAndKeptWithoutAWord) {
  MainDocView* view = nullptr;
  FormFieldsControler* fields = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithFields(view, fields));
  QTest::qWait(500);
  EXPECT_FALSE(anyDialog_->Answered()) << told_.toStdString();

  // The placeholder shows the stored look where the widget is.
  ProxyFormFieldItem* signature = fields->GetItem(1);
  ASSERT_NE(signature, nullptr);
  EXPECT_EQ(signature->GetModel(), nullptr);
  EXPECT_TRUE(signature->isVisible());
  const QImage shown = signature->GetBackground()->GetImages().value(0);
  ASSERT_FALSE(shown.isNull());
  const double dpi = 72.0 * shown.width() / 200;
  const QImage peer = Poppler(file_, folder_.Path(), "signature", int(std::lround(dpi)));
  const QImage expected = Crop(peer, QRectF(320, 792 - 750, 200, 60), std::lround(dpi), shown.size());
  QImage white(shown.size(), QImage::Format_RGB888);
  white.fill(Qt::white);
  EXPECT_GT(ViewKitPsnr(shown, expected), ViewKitPsnr(white, expected) + 6);

  const std::string before =
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kSignatureScript) + " " + ShellQuote(file_));
  auto* document = dynamic_cast<PdfDocument*>(view->GetDocument());
  ASSERT_NE(document, nullptr);
  auto text = std::dynamic_pointer_cast<TextAcroForm>(fields->GetItem(0)->GetModel());
  ASSERT_NE(text, nullptr);
  QGraphicsView* graphics = view->GetGraphicsView();
  QTest::mouseClick(graphics->viewport(), Qt::LeftButton, {},
                    graphics->mapFromScene(fields->GetItem(0)->sceneBoundingRect().center()));
  QTest::keyClick(graphics->viewport(), Qt::Key_End);
  QTest::keyClicks(graphics->viewport(), "s");
  QTest::keyClick(graphics->viewport(), Qt::Key_Tab);
  ASSERT_EQ(text->GetValue(), QStringLiteral("Luc\u00edas"));
  const fs::path saved = folder_ / "saved.pdf";
  ASSERT_NO_FATAL_FAILURE(SaveKeepingSignature(document, saved, before));
  EXPECT_FALSE(anyDialog_->Answered()) << told_.toStdString();
}

// In form editing the signature field is part of the page: a click there selects nothing, a
// rubber band over it takes only the other field, and Delete never reaches it; deleting the other
// field is undone, and the saved file holds the signature field as it was.
TEST_F(ForeignSignatureField, FormEditingLeavesItAsItIs) {
  MainDocView* view = nullptr;
  FormFieldsControler* fields = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithFields(view, fields));
  const std::string before =
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kSignatureScript) + " " + ShellQuote(file_));

  // Edit > To Edit, then Edit > Edit Form Fields.
  ActionManager* actions = ActionManager::Instance();
  actions->GetAction(67)->trigger();
  actions->GetAction(191)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 32));
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  QGraphicsView* graphics = view->GetGraphicsView();
  QWidget* viewport = graphics->viewport();
  const auto centre = [&](quint32 index) {
    return graphics->mapFromScene(fields->GetFrame(index)->sceneBoundingRect().center());
  };

  // The text field is selected by a click; a click on the signature is one on the page, and
  // Delete then has nothing to delete.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(0));
  ASSERT_EQ(fields->GetSelectedIndexes(), QList<quint32>{0});
  QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(1));
  EXPECT_TRUE(fields->GetSelectedIndexes().isEmpty());
  EXPECT_EQ(fields->GetCurrentFrame(), nullptr);
  QTest::keyClick(viewport, Qt::Key_Delete);
  ASSERT_EQ(fields->GetItemCount(), 2);
  EXPECT_EQ(fields->GetItem(1)->GetModel(), nullptr);
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centre(1));
  EXPECT_TRUE(fields->GetSelectedIndexes().isEmpty());

  // A band over both fields takes the text field alone; its deletion leaves the signature, and
  // Edit > Undo brings the text field back.
  const QRectF both =
      fields->GetFrame(0)->sceneBoundingRect().united(fields->GetFrame(1)->sceneBoundingRect());
  const QPoint start = graphics->mapFromScene(both.topLeft() - QPointF(8, 8));
  const QPoint end = graphics->mapFromScene(both.bottomRight() + QPointF(8, 8));
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  QTest::mouseMove(viewport, (start + end) / 2);
  QTest::mouseMove(viewport, end);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
  ASSERT_EQ(fields->GetSelectedIndexes(), QList<quint32>{0});
  QTest::keyClick(viewport, Qt::Key_Delete);
  ASSERT_EQ(fields->GetItemCount(), 1);
  EXPECT_EQ(fields->GetItem(0)->GetModel(), nullptr);
  ASSERT_TRUE(actions->GetAction(12)->isEnabled());
  actions->GetAction(12)->trigger();
  ASSERT_EQ(fields->GetItemCount(), 2);
  EXPECT_NE(std::dynamic_pointer_cast<TextAcroForm>(fields->GetItem(0)->GetModel()), nullptr);
  EXPECT_EQ(fields->GetItem(1)->GetModel(), nullptr);
  EXPECT_TRUE(fields->GetFrame(1)->IsFixed());

  auto* document = dynamic_cast<PdfDocument*>(view->GetDocument());
  ASSERT_NE(document, nullptr);
  const fs::path saved = folder_ / "saved.pdf";
  ASSERT_NO_FATAL_FAILURE(SaveKeepingSignature(document, saved, before));
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " +
                       ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                  "print(sorted(str(f.T) for f in p.Root.AcroForm.Fields))\n") +
                       " " + ShellQuote(saved)),
            "['name', 'sig']\n");
  EXPECT_FALSE(anyDialog_->Answered()) << told_.toStdString();
}

}  // namespace Velmora::Kax::Testing::formfieldforeign_test
