// Fields as other readers draw them and as their files describe them: a check box whose MK has
// no CA, a text field whose DA names its DR font in another case, a drop-down of [export display]
// pairs, widgets hidden from the screen, and a field added to a form whose fields carry their
// own looks.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <string>

#include "Kax/AcroForms/addnewformfieldcommand.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/textformfieldpropertyeditingcommand.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/undostack.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldlooks_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// looks.pdf, one letter page: "tick", a check box that is on, with an MK of a background and no
// CA; "job", a text field whose DA names /Helvetica while DR holds /helvetica, with a stored look
// of "Clerk"; "size", a drop-down of s and l shown as Small and Large, holding s, without a
// look; "cross", a check box that is on, its look a ZapfDingbats cross; "gone" and "unseen",
// text fields whose widgets are Hidden (F 2) and NoView (F 32).
constexpr const char* kFixture = R"(import pikepdf,sys
from pikepdf import Name,String,Dictionary,Array
pdf=pikepdf.new()
pdf.add_blank_page(page_size=(612,792))
page=pdf.pages[0].obj
helv=pdf.make_indirect(Dictionary(Type=Name.Font,Subtype=Name.Type1,BaseFont=Name.Helvetica,Encoding=Name.WinAnsiEncoding))
dr=Dictionary(Font=Dictionary(helvetica=helv))
fields=[]
def widget(rect,f=4,**k):
  w=pdf.make_indirect(Dictionary(Type=Name.Annot,Subtype=Name.Widget,Rect=rect,P=page,F=f,**k))
  fields.append(w);return w
def form(data,w,h,res=None):
  s=pdf.make_stream(data,Type=Name.XObject,Subtype=Name.Form,BBox=[0,0,w,h])
  if res is not None: s.Resources=res
  return s
on=form(b'0 g 3 3 12 12 re f',18,18);off=form(b'0 G 1 w 1 1 16 16 re S',18,18)
widget([50,700,68,718],FT=Name.Btn,T=String('tick'),V=Name.Yes,AS=Name.Yes,MK=Dictionary(BG=[1]),
       DA=String('/ZaDb 0 Tf 0 g'),AP=Dictionary(N=Dictionary(Yes=on,Off=off)))
widget([50,640,250,662],FT=Name.Tx,T=String('job'),V=String('Clerk'),DA=String('/Helvetica 12 Tf 0 g'),
       MK=Dictionary(BG=[1],BC=[0]),
       AP=Dictionary(N=form(b'1 g 0 0 200 22 re f 0 G 0.5 0.5 199 21 re S /Tx BMC BT /helvetica 12 Tf 0 g 2 6 Td (Clerk) Tj ET EMC',200,22,dr)))
widget([50,580,200,600],FT=Name.Ch,T=String('size'),Ff=131072,
       Opt=Array([Array([String('s'),String('Small')]),Array([String('l'),String('Large')])]),V=String('s'),
       DA=String('/helvetica 12 Tf 0 g'))
zadb=pdf.make_indirect(Dictionary(Type=Name.Font,Subtype=Name.Type1,BaseFont=Name.ZapfDingbats))
cross=form(b'0 g BT /ZaDb 14 Tf 2 3 Td (8) Tj ET',18,18,Dictionary(Font=Dictionary(ZaDb=zadb)))
widget([100,700,118,718],FT=Name.Btn,T=String('cross'),V=Name.Yes,AS=Name.Yes,MK=Dictionary(CA=String('8')),
       DA=String('/ZaDb 0 Tf 0 g'),AP=Dictionary(N=Dictionary(Yes=cross,Off=off)))
widget([50,520,250,542],f=6,FT=Name.Tx,T=String('gone'),V=String('hidden'),DA=String('/helvetica 12 Tf 0 g'))
widget([50,460,250,482],f=36,FT=Name.Tx,T=String('unseen'),V=String('noview'),DA=String('/helvetica 12 Tf 0 g'))
page.Annots=Array(fields)
pdf.Root.AcroForm=Dictionary(Fields=Array(fields),DR=dr)
pdf.save(sys.argv[1])
)";

// How much further a field with text may stay from the peers than they stay from each other:
// the glyphs of Liberation Sans against URW's Helvetica, the frames and fills alike.
constexpr double kGlyphs = 6;

bool HaveOracles() { return HaveTool("pdftoppm") && HaveTool("mutool") && HaveTool("python3"); }

// The peers' pages at 144 dpi: pdftoppm's and mutool's.
struct PeerPages {
  QImage poppler, mupdf;
};
PeerPages DrawnByPeers(const fs::path& file, const fs::path& folder) {
  RunCommand("pdftoppm -r 144 -png -singlefile " + ShellQuote(file) + " " + ShellQuote(folder / "poppler"));
  RunCommand("mutool draw -q -r 144 -o " + ShellQuote(folder / "mupdf.png") + " " + ShellQuote(file) + " 1");
  return {QImage(QString::fromStdString((folder / "poppler.png").string())),
          QImage(QString::fromStdString((folder / "mupdf.png").string()))};
}

}  // namespace

class FormFieldLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveOracles()) GTEST_SKIP() << "needs poppler-utils and pikepdf";
    file_ = folder_ / "looks.pdf";
    RunCommand("/usr/bin/python3 -c " + ShellQuote(kFixture) + " " + ShellQuote(file_));
    window_ = std::make_unique<ViewKitWindow>(file_, QSize(900, 800));
    ASSERT_TRUE(window_->Exposed());
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    window_->Document()->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
    fields_ = window_->View()->GetPageItem(1)->GetFormFieldsControler();
    ASSERT_EQ(fields_->GetItemCount(), 6);
    // Typed keys reach only the active window.
    window_->View()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_->View()));
  }
  ProxyFormFieldItem* Item(int index) const { return fields_->GetItem(quint32(index)); }
  QGraphicsView* Graphics() const { return window_->View()->GetGraphicsView(); }
  QPoint Centre(int index) const {
    return Graphics()->mapFromScene(Item(index)->sceneBoundingRect().center());
  }
  // The model's image 0 at two pixels a point against the same area of pdftoppm's page, less
  // the bar: 6 dB under the peers' own agreement there, taken at 40 dB at most (both peers draw
  // Helvetica with URW's font, this program with Liberation Sans). At least 0 holds.
  double AgreementWithPeers(int index, const PeerPages& peers) const {
    QVector<QImage> images(3);
    const std::shared_ptr<AcroFormField> model = Item(index)->GetModel();
    model->Render(2, 1, 1, &images);
    const QRectF rect = model->GetSceneRect();
    const QRect crop(int(std::lround(rect.left() * 2)), int(std::lround((792 + rect.top()) * 2)),
                     images[0].width(), images[0].height());
    const double bar = std::min(40.0, ViewKitPsnr(peers.mupdf.copy(crop), peers.poppler.copy(crop))) - 6;
    return ViewKitPsnr(images[0], peers.poppler.copy(crop)) - bar;
  }

  // The dark opaque pixels of the model's image 0 at two pixels a point, and the dark pixels
  // of the same area of pdftoppm's page.
  std::pair<int, int> InkBesidePoppler(int index, const PeerPages& peers) const {
    QVector<QImage> images(3);
    const std::shared_ptr<AcroFormField> model = Item(index)->GetModel();
    model->Render(2, 1, 1, &images);
    const QRectF rect = model->GetSceneRect();
    const QImage theirs = peers.poppler.copy(int(std::lround(rect.left() * 2)), int(std::lround((792 + rect.top()) * 2)),
                                             images[0].width(), images[0].height());
    auto ink = [](const QImage& image) {
      int dark = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QRgb pixel = image.pixel(x, y);
          dark += qAlpha(pixel) > 128 && qGray(pixel) < 128 ? 1 : 0;
        }
      return dark;
    };
    return {ink(images[0]), ink(theirs)};
  }

  ScratchFolder folder_;
  fs::path file_;
  std::unique_ptr<ViewKitWindow> window_;
  FormFieldsControler* fields_ = nullptr;
};

// Each field is drawn as poppler draws the file, clicks and typing change what they should
// without a word to the user, and the hidden widgets are neither shown nor clicked.
TEST_F(FormFieldLooks, FieldsLookAsTheFileSaysAndAnswerClicks) {
  constexpr int kTick = 0, kJob = 1, kSize = 2, kCross = 3, kGone = 4, kUnseen = 5;
  QSignalSpy told(window_->View(), &MainDocView::FormFieldProblem);
  const PeerPages peers = DrawnByPeers(file_, folder_.Path());
  ASSERT_FALSE(peers.poppler.isNull() || peers.mupdf.isNull());
  EXPECT_GE(AgreementWithPeers(kTick, peers), 0);
  EXPECT_GE(AgreementWithPeers(kCross, peers), 0);
  EXPECT_GE(AgreementWithPeers(kJob, peers), -kGlyphs);
  // The drop-down has no look of its own in a form that does not ask for them: the peers build
  // one from its value ("Small"), and so does this program, as much ink as poppler's.
  EXPECT_GE(AgreementWithPeers(kSize, peers), -kGlyphs);
  const auto [ours, poppler] = InkBesidePoppler(kSize, peers);
  EXPECT_GT(poppler, 100);
  EXPECT_GT(ours, poppler / 2);
  EXPECT_LT(ours, poppler * 2);
  EXPECT_TRUE(window_->Document()->GetUndoStack()->IsClean());
  for (const int index : {kGone, kUnseen}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(Item(index)->isVisible());
    EXPECT_FALSE(Item(index)->GetBackground()->isVisible());
  }

  // A click turns the box off (the library's MK drawing once stopped there for want of a CA),
  // a second on again.
  auto tick = std::dynamic_pointer_cast<CheckBoxAcroForm>(Item(kTick)->GetModel());
  QTest::mouseClick(Graphics()->viewport(), Qt::LeftButton, {}, Centre(kTick));
  EXPECT_FALSE(tick->GetState());
  QTest::mouseClick(Graphics()->viewport(), Qt::LeftButton, {}, Centre(kTick));
  EXPECT_TRUE(tick->GetState());
  // Typing into the text field whose DA names its font in another case.
  QTest::mouseClick(Graphics()->viewport(), Qt::LeftButton, {}, Centre(kJob));
  QTest::keyClick(Graphics()->viewport(), Qt::Key_End);
  QTest::keyClicks(Graphics()->viewport(), "s");
  QTest::keyClick(Graphics()->viewport(), Qt::Key_Tab);
  EXPECT_EQ(std::dynamic_pointer_cast<TextAcroForm>(Item(kJob)->GetModel())->GetValue(), "Clerks");
  // The hidden fields take no click: the view's focus stays where it was.
  for (const int index : {kGone, kUnseen}) {
    QTest::mouseClick(Graphics()->viewport(), Qt::LeftButton, {}, Centre(index));
    EXPECT_FALSE(Item(index)->hasFocus());
  }
  EXPECT_EQ(told.count(), 0) << (told.isEmpty() ? "" : told.first().first().toString().toStdString());
  EXPECT_EQ(window_->Document()->GetUndoStack()->GetCount(), 3);

  // The drop-down's look, on the page and saved, shows the display text of its value.
  auto size = std::dynamic_pointer_cast<ComboBoxAcroForm>(Item(kSize)->GetModel());
  size->SetSelection("l");
  const fs::path saved = folder_ / "saved.pdf";
  Error err;
  window_->Document()->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  const std::string look =
      RunCommand("/usr/bin/python3 -c " +
                 ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                            "w=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))=='size'][0]\n"
                            "print(w.AP.N.read_bytes().decode('latin-1'))\n") +
                 " " + ShellQuote(saved));
  EXPECT_NE(look.find("(Large) Tj"), std::string::npos) << look;
  EXPECT_EQ(look.find("(l) Tj"), std::string::npos) << look;
  const PeerPages savedPeers = DrawnByPeers(saved, folder_.Path());
  EXPECT_GE(AgreementWithPeers(kSize, savedPeers), -kGlyphs);
  // The typed value's new look sets its font under the key its resources hold (DR's
  // /helvetica, not the DA's /Helvetica), so that the peers draw "Clerks" in that font as this
  // program does, not an empty box.
  const std::string job =
      RunCommand("/usr/bin/python3 -c " +
                 ShellQuote("import pikepdf,re,sys\np=pikepdf.open(sys.argv[1])\n"
                            "w=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))=='job'][0]\n"
                            "n=w.AP.N\nd=n.read_bytes()\n"
                            "print(sorted(set(re.findall(rb'/(\\S+) [0-9.]+ Tf',d))),"
                            "sorted(str(k) for k in n.Resources.Font.keys()),b'(Clerks)' in d)\n") +
                 " " + ShellQuote(saved));
  EXPECT_EQ(job, "[b'helvetica'] ['/helvetica'] True\n");
  // Ink inside poppler's frame of the field (200 x 22 points at 50, 640): the text is drawn.
  int ink = 0;
  for (int y = (792 - 662) * 2 + 6; y < (792 - 640) * 2 - 6; ++y)
    for (int x = 50 * 2 + 6; x < 250 * 2 - 6; ++x) ink += qGray(savedPeers.poppler.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(ink, 200);
  EXPECT_GE(AgreementWithPeers(kJob, savedPeers), -kGlyphs);
}

// A field added in form editing carries its own look and leaves NeedAppearances alone: poppler
// still draws the check box's own look after the save. The properties dialog's "Default value"
// of the new field is its value and its /DV, so that a reset of the form gives it back.
TEST_F(FormFieldLooks, AnAddedFieldLeavesTheOtherLooksAlone) {
  window_->Document()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModeFormFields);
  MainFormFieldsControler* main = window_->View()->GetMainFormFieldsControler();
  ASSERT_TRUE(window_->Document()->PushUndoCommand(new AddNewFormFieldCommand(
      AcroFormField::FormFieldText, 1, 6, QRectF(300, -700, 200, 22), "Added", window_->Document(), main)));
  ASSERT_TRUE(window_->Document()->PushUndoCommand(new TextFormFieldPropertyEditingCommand(
      1, 6, {{"Text", QStringLiteral("Hello")}}, window_->Document(), main)));
  const fs::path saved = folder_ / "added.pdf";
  Error err;
  window_->Document()->SaveTo(KaxOpenQPath(saved), &err);
  ASSERT_TRUE(err.IsEmpty());
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " +
                       ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                                  "print(bool(p.Root.AcroForm.get('/NeedAppearances',False)),end=' ')\n"
                                  "a=[a for a in p.pages[0].obj.Annots if str(a.get('/T',''))=='Added'][0]\n"
                                  "print('/AP' in a,str(a.get('/V')),str(a.get('/DV')),end='')\n") +
                       " " + ShellQuote(saved)),
            "False True Hello Hello");
  const PeerPages peers = DrawnByPeers(saved, folder_.Path());
  ASSERT_FALSE(peers.poppler.isNull() || peers.mupdf.isNull());
  EXPECT_GE(AgreementWithPeers(0, peers), 0);
  // The tick's own dot: the centre of its area is dark in poppler's drawing.
  EXPECT_LT(qGray(peers.poppler.pixel(int(59 * 2), int((792 - 709) * 2))), 64);
}

}  // namespace Velmora::Kax::Testing::formfieldlooks_test
