// Editing links, screens and stamps in the program's window: the link and screen options
// dialogs write the fields they changed in one command (a link's target page as a new go-to
// action), a stamp turns in one command keeping its appearance, an unchanged dialog pushes
// nothing, and the saved file holds what was done (read back by pikepdf and drawn by pdftoppm);
// undone (before the save, which ends the undo history), the page's items show the file as it
// was; a link with an empty colour array keeps it through a colour change undone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/Stamp/stampannotationviewitem.h"
#include "Kax/Annotations/Link/linkannotationoptionsdialog.h"
#include "Kax/Annotations/Link/linkannotationviewitem.h"
#include "Kax/Annotations/Screen/screenannotation.h"
#include "Kax/Annotations/Screen/screenannotationviewitem.h"
#include "Kax/Annotations/Screen/screenoptionsdialog.h"
#include "Kax/Annotations/basiccolorpickdialog.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/undostack.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/uidriver.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationediting_links_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Page 1's annotations of annots.pdf that these tests edit.
constexpr int kLinkUri = 17;
constexpr int kLinkDest = 18;
constexpr int kScreen = 20;
constexpr int kStamp = 14;

// One line per annotation index given after the file: H, S, W and D of BS, C, the action
// (GoTo with its page's number, URI with its address, or its kind), "Dest" when it has one,
// the Border array.
const char* kLinksFields =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "a=p.pages[0].Annots\n"
    "pages={pg.objgen:i+1 for i,pg in enumerate(p.pages)}\n"
    "def n(v):\n"
    "  if v is None: return ''\n"
    "  if isinstance(v,pikepdf.Array): return ' '.join(n(e) for e in v)\n"
    "  try: return '%g'%float(v)\n"
    "  except Exception: return str(v)\n"
    "for i in map(int,sys.argv[2:]):\n"
    "  x=a[i]; bs=x.get('/BS',pikepdf.Dictionary()); act=x.get('/A')\n"
    "  t='' if act is None else str(act.get('/S'))\n"
    "  if t=='/GoTo': t='GoTo %d'%pages.get(act.D[0].objgen,0)\n"
    "  if t=='/URI': t='URI '+str(act.URI)\n"
    "  print(str(x.get('/H','')),str(bs.get('/S','')),n(bs.get('/W')),n(bs.get('/D')),n(x.get('/C')),t,\n"
    "        'Dest' if '/Dest' in x else '',n(x.get('/Border')),sep='|')\n";

// The stamp of a file: its Rect, the N form's Matrix and the N form's content bytes as hex.
const char* kLinksStamp =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "x=p.pages[0].Annots[int(sys.argv[2])]\n"
    "n=x.AP.N\n"
    "print(' '.join('%g'%round(float(v),2) for v in x.Rect))\n"
    "print(' '.join('%g'%round(float(v),4) for v in n.get('/Matrix',[1,0,0,1,0,0])))\n"
    "print(n.read_raw_bytes().hex())\n";

// Where page 1 of a file drawn at 72 dpi differs from its drawing without annotations, inside
// the page-space box given (left bottom right top): the differing pixels' box as left bottom
// right top in page units, or "none".
const char* kLinksInk =
    "import subprocess,sys,tempfile,os\n"
    "from PIL import Image,ImageChops\n"
    "f=sys.argv[1]; l,b,r,t=map(float,sys.argv[2:6])\n"
    "d=tempfile.mkdtemp()\n"
    "for name,extra in (('on',[]),('off',['-hide-annotations'])):\n"
    "  "
    "subprocess.run(['pdftoppm','-r','72','-f','1','-l','1','-singlefile','-png']+extra+[f,os.path.join(d,"
    "name)],"
    "check=True)\n"
    "on=Image.open(os.path.join(d,'on.png')).convert('L'); "
    "off=Image.open(os.path.join(d,'off.png')).convert('L')\n"
    "h=on.size[1]\n"
    "box=(int(l),int(h-t),int(r),int(h-b))\n"
    "diff=ImageChops.difference(on.crop(box),off.crop(box)).point(lambda v:255 if v>40 else 0)\n"
    "bb=diff.getbbox()\n"
    "print('none' if bb is None else '%d %d %d "
    "%d'%(box[0]+bb[0],h-(box[1]+bb[3]),box[0]+bb[2],h-(box[1]+bb[1])))\n";

std::vector<std::string> LinksRun(const char* script, const fs::path& file, const std::string& arguments) {
  std::vector<std::string> lines;
  std::istringstream out(
      RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file) + " " + arguments));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

Action* LinksAct(int id) { return ActionManager::Instance()->GetAction(id); }

// Chooses `colour` in the palette dialog.
AnswerModal::Action LinksPick(QColor colour) {
  return [colour](QWidget* widget) {
    auto* pick = static_cast<BasicColorPickDialog*>(widget);
    pick->SetColor(colour);
    pick->accept();
  };
}

}  // namespace

class AnnotationEditingLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("python3") || !PythonImports("import pikepdf"))
      GTEST_SKIP() << "pikepdf is needed";
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    file_ = ui_->Scratch("annots.pdf");
    fs::copy_file(KaxOpenFixture("annots.pdf"), file_);
    ASSERT_TRUE(ui_->Open(file_));
    // "To Edit", then "Edit Annotations".
    LinksAct(67)->trigger();
    LinksAct(190)->trigger();
    ModeManager* modes = ui_->Controller()->GetModeManager();
    ASSERT_EQ(std::make_pair(int(modes->GetMode()), int(modes->GetSubMode())), std::make_pair(4, 64));
  }
  void TearDown() override { ui_.reset(); }

  template <class Item>
  Item* Shown(int index) const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return qobject_cast<Item*>(AnnotationKitShownItem(ui_->View(), index));
  }
  UndoStack* Stack() const { return qobject_cast<PdfDocument*>(ui_->Document())->GetUndoStack(); }
  bool Modified() const {
    QLabel* label = ui_->Window()->GetMainTabWidget()->GetMainTabBar()->GetTabLabel(0);
    return label && label->text().endsWith(" *");
  }
  void Save() {
    LinksAct(2)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<UiDriver> ui_;
  fs::path file_;
};

// A file of one link whose colour is the empty array, as producers write a link without a border:
// /C [] beside a Border of width 1 and a web address.
class AnnotationEditingEmptyColourLinkTest : public AnnotationEditingLinksTest {
 protected:
  void SetUp() override {
    if (!HaveTool("python3") || !PythonImports("import pikepdf"))
      GTEST_SKIP() << "pikepdf is needed";
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    file_ = ui_->Scratch("empty-colour.pdf");
    KaxOpenWritePdf(file_, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                            "/Annots [4 0 R] >>",
                            "<< /Type /Annot /Subtype /Link /Rect [100 600 300 640] /C [] /Border [0 0 1] "
                            "/A << /S /URI /URI (https://example.org/) >> >>",
                            "<< /Length 26 >>\nstream\n0.9 g 100 600 200 40 re f\nendstream"});
    ASSERT_TRUE(ui_->Open(file_));
    LinksAct(67)->trigger();
    LinksAct(190)->trigger();
    ModeManager* modes = ui_->Controller()->GetModeManager();
    ASSERT_EQ(std::make_pair(int(modes->GetMode()), int(modes->GetSubMode())), std::make_pair(4, 64));
  }
};

// The link to page 3 through its dialog: highlight "Push", border "Dash" shown 2 wide, blue
// from the palette, and the go-to page 2. One command; saved, the link has a new go-to action
// naming page 2's object and no Dest; undone first, the file's link is back. "Solid" chosen
// afterwards clears the dashes too.
TEST_F(AnnotationEditingLinksTest, LinkDialogWritesItsFieldsAndANewGoToAction) {
  const std::vector<std::string> original = LinksRun(kLinksFields, file_, std::to_string(kLinkDest));
  ASSERT_EQ(original.size(), 1u);
  EXPECT_EQ(original[0], "||||||Dest|0 0 0");
  auto* link = Shown<LinkAnnotationViewItem>(kLinkDest);
  ASSERT_NE(link, nullptr);
  {
    AnswerModal palette(IsA<BasicColorPickDialog>, LinksPick(QColor(0, 0, 255)));
    AnswerModal answer(IsA<LinkAnnotationOptionsDialog>, [](QWidget* widget) {
      auto* dialog = static_cast<LinkAnnotationOptionsDialog*>(widget);
      // Two steps down from "Invert", the mode of a link without H.
      auto* highlight = dialog->findChild<QComboBox*>(QStringLiteral("m_highlightTypeComboBox"));
      highlight->setFocus();
      QTest::keyClick(highlight, Qt::Key_Down);
      QTest::keyClick(highlight, Qt::Key_Down);
      EXPECT_EQ(highlight->currentText(), QStringLiteral("Push"));
      dialog->findChild<QComboBox*>(QStringLiteral("m_borderStyleComboBox"))->setCurrentIndex(1);
      dialog->findChild<QCheckBox*>(QStringLiteral("m_borderVisibleCheckBox"))->setChecked(true);
      dialog->findChild<QComboBox*>(QStringLiteral("m_borderWidthComboBox"))->setCurrentIndex(1);
      dialog->ShowColorPickDialog();
      dialog->GetTabWidget()->setCurrentIndex(1);
      auto* page = dialog->findChild<QLineEdit*>(QStringLiteral("m_goToPageLineEdit"));
      page->selectAll();
      QTest::keyClicks(page, QStringLiteral("2"));
      ClickButton(dialog, QStringLiteral("OK"));
    });
    link->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(palette.Answered());
  }
  EXPECT_EQ(Stack()->GetCount(), 1);
  EXPECT_TRUE(Modified());
  link = Shown<LinkAnnotationViewItem>(kLinkDest);
  ASSERT_NE(link, nullptr);
  auto* model = qobject_cast<LinkAnnotation*>(link->GetAnnotation());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetHighlightMode(), LinkHighlightPush);
  EXPECT_EQ(model->GetBorderStyle(), BorderStyleDashed);
  EXPECT_EQ(model->GetBorderLineWidth(), 2);

  // Undone, the link is the file's again; redone, the edit is back and saved.
  LinksAct(12)->trigger();
  EXPECT_FALSE(Modified());
  link = Shown<LinkAnnotationViewItem>(kLinkDest);
  ASSERT_NE(link, nullptr);
  model = qobject_cast<LinkAnnotation*>(link->GetAnnotation());
  EXPECT_EQ(model->GetHighlightMode(), LinkHighlightInvert);
  EXPECT_EQ(model->GetBorderLineWidth(), 0);
  EXPECT_EQ(model->GetColor(), QColor(Qt::transparent));
  {
    const std::unique_ptr<PDFAction> action(model->GetAction());
    EXPECT_EQ(action, nullptr) << "the link goes by its Dest again";
  }
  LinksAct(13)->trigger();
  EXPECT_TRUE(Modified());
  Save();
  const std::vector<std::string> saved = LinksRun(kLinksFields, file_, std::to_string(kLinkDest));
  ASSERT_EQ(saved.size(), 1u);
  // The dashes stay in Border, which BS's style D reads with its default dash.
  EXPECT_EQ(saved[0], "/P|/D|2||0 0 1|GoTo 2||0 0 0 3 3") << saved[0];

  // "Solid" again: the style and the Border's dashes both go back to solid.
  {
    AnswerModal answer(IsA<LinkAnnotationOptionsDialog>, [](QWidget* widget) {
      auto* dialog = static_cast<LinkAnnotationOptionsDialog*>(widget);
      dialog->findChild<QComboBox*>(QStringLiteral("m_borderStyleComboBox"))->setCurrentIndex(0);
      ClickButton(dialog, QStringLiteral("OK"));
    });
    link = Shown<LinkAnnotationViewItem>(kLinkDest);
    ASSERT_NE(link, nullptr);
    link->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(Stack()->GetCount(), 1);
  link = Shown<LinkAnnotationViewItem>(kLinkDest);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetAnnotation()->GetBorderDashPattern(), DashPattern::Solid());
  Save();
  // S /S is BS's default, which the save leaves out.
  EXPECT_EQ(LinksRun(kLinksFields, file_, std::to_string(kLinkDest)),
            std::vector<std::string>{"/P||2||0 0 1|GoTo 2||0 0 0"});
}

// Accepted unchanged, the link and screen dialogs push nothing, nor does a stamp turned to the
// matrix and rectangle it has, and the tab shows no change; the same link dialog with a web
// address edited pushes its one command.
TEST_F(AnnotationEditingLinksTest, AcceptedUnchangedPushesNothing) {
  const auto acceptUnchanged = [](QWidget* dialog) { ClickButton(dialog, QStringLiteral("OK")); };
  {
    AnswerModal answer(IsA<LinkAnnotationOptionsDialog>, acceptUnchanged);
    auto* link = Shown<LinkAnnotationViewItem>(kLinkUri);
    ASSERT_NE(link, nullptr);
    link->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
  }
  {
    AnswerModal answer(IsA<ScreenOptionsDialog>, acceptUnchanged);
    auto* screen = Shown<ScreenAnnotationViewItem>(kScreen);
    ASSERT_NE(screen, nullptr);
    screen->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
  }
  auto* stamp = Shown<StampAnnotationViewItem>(kStamp);
  ASSERT_NE(stamp, nullptr);
  auto* stampModel = qobject_cast<StampAnnotation*>(stamp->GetAnnotation());
  const QRectF rect = stampModel->GetBoundingRect();
  emit stamp->ItemRotated(stamp, stampModel->GetTransformationMatrix(), stampModel->GetTransformationMatrix(),
                          rect, rect);
  EXPECT_EQ(Stack()->GetCount(), 0);
  EXPECT_FALSE(Modified());

  {
    AnswerModal answer(IsA<LinkAnnotationOptionsDialog>, [](QWidget* widget) {
      auto* dialog = static_cast<LinkAnnotationOptionsDialog*>(widget);
      dialog->GetTabWidget()->setCurrentIndex(1);
      auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("m_webURLLineEdit"));
      address->selectAll();
      QTest::keyClicks(address, QStringLiteral("https://example.org/"));
      ClickButton(dialog, QStringLiteral("OK"));
    });
    auto* link = Shown<LinkAnnotationViewItem>(kLinkUri);
    ASSERT_NE(link, nullptr);
    link->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(Stack()->GetCount(), 1);
  Save();
  const std::vector<std::string> saved = LinksRun(kLinksFields, file_, std::to_string(kLinkUri));
  ASSERT_EQ(saved.size(), 1u);
  // Border [0 0 1] is the default, which the save leaves out.
  EXPECT_EQ(saved[0], "|||||URI https://example.org/||") << saved[0];
}

// The screen through its dialog: red from the palette, "Thick" and "Dashed". One command;
// undone, the file's screen is back; redone and saved, BS holds width 3 and the dialog's dashes
// and C the colour.
TEST_F(AnnotationEditingLinksTest, ScreenDialogWritesColourWidthAndDashes) {
  const std::vector<std::string> original = LinksRun(kLinksFields, file_, std::to_string(kScreen));
  ASSERT_EQ(original.size(), 1u);
  auto* screen = Shown<ScreenAnnotationViewItem>(kScreen);
  ASSERT_NE(screen, nullptr);
  const qreal widthBefore = qobject_cast<ScreenAnnotation*>(screen->GetAnnotation())->GetBorderLineWidth();
  ASSERT_NE(widthBefore, 3);
  {
    AnswerModal palette(IsA<BasicColorPickDialog>, LinksPick(QColor(255, 0, 0)));
    AnswerModal answer(IsA<ScreenOptionsDialog>, [](QWidget* widget) {
      auto* dialog = static_cast<ScreenOptionsDialog*>(widget);
      dialog->findChild<QCheckBox*>(QStringLiteral("m_borderVisibilityCheckBox"))->setChecked(true);
      dialog->findChild<QComboBox*>(QStringLiteral("m_lineWidthComboBox"))->setCurrentIndex(2);
      dialog->findChild<QComboBox*>(QStringLiteral("m_dashStyleComboBox"))->setCurrentIndex(1);
      dialog->ShowColorPickDialog();
      ClickButton(dialog, QStringLiteral("OK"));
    });
    screen->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(palette.Answered());
  }
  EXPECT_EQ(Stack()->GetCount(), 1);
  screen = Shown<ScreenAnnotationViewItem>(kScreen);
  ASSERT_NE(screen, nullptr);
  auto* model = qobject_cast<ScreenAnnotation*>(screen->GetAnnotation());
  EXPECT_EQ(model->GetBorderLineWidth(), 3);
  EXPECT_EQ(model->GetLineDashPattern(), (DashPattern{{3, 3}, 0}));

  LinksAct(12)->trigger();
  EXPECT_FALSE(Modified());
  screen = Shown<ScreenAnnotationViewItem>(kScreen);
  ASSERT_NE(screen, nullptr);
  model = qobject_cast<ScreenAnnotation*>(screen->GetAnnotation());
  EXPECT_EQ(model->GetBorderLineWidth(), widthBefore);
  EXPECT_EQ(model->GetLineDashPattern(), DashPattern::Solid());
  EXPECT_EQ(model->GetColor(), QColor(Qt::transparent));
  LinksAct(13)->trigger();
  Save();
  const std::vector<std::string> saved = LinksRun(kLinksFields, file_, std::to_string(kScreen));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].starts_with("|/D|3|3 3|1 0 0|/Rendition||")) << saved[0];
}

// The stamp turned a quarter in a rectangle of the turned proportions: one command that
// writes the appearance's matrix and the rectangle and keeps the appearance's content;
// pdftoppm draws it upright-tall inside the new rectangle. A singular matrix the library
// refuses shows the error dialog and leaves no command.
TEST_F(AnnotationEditingLinksTest, StampTurnsKeepingItsAppearance) {
  if (!HaveTool("pdftoppm") || !PythonImports("import PIL"))
    GTEST_SKIP() << "pdftoppm and PIL are needed";
  const std::vector<std::string> original = LinksRun(kLinksStamp, file_, std::to_string(kStamp));
  ASSERT_EQ(original.size(), 3u);
  EXPECT_EQ(original[1], "1 0 0 1 0 0");
  auto* stamp = Shown<StampAnnotationViewItem>(kStamp);
  ASSERT_NE(stamp, nullptr);
  auto* model = qobject_cast<StampAnnotation*>(stamp->GetAnnotation());
  const QRectF oldRect = model->GetBoundingRect();
  const QTransform oldMatrix = model->GetTransformationMatrix();

  {
    AnswerModal error(IsA<QDialog>, [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    emit stamp->ItemRotated(stamp, oldMatrix, QTransform(0, 0, 0, 0, 0, 0), oldRect, oldRect);
    EXPECT_TRUE(error.Wait());
  }
  EXPECT_EQ(Stack()->GetCount(), 0);

  // 100 high and as wide as the stamp's proportions turned, on the same centre.
  const double high = 100;
  const double wide = high * oldRect.height() / oldRect.width();
  const QRectF newRect(oldRect.center().x() - wide / 2, oldRect.center().y() - high / 2, wide, high);
  QTransform quarter;
  quarter.rotate(90);
  stamp = Shown<StampAnnotationViewItem>(kStamp);
  ASSERT_NE(stamp, nullptr);
  emit stamp->ItemRotated(stamp, oldMatrix, quarter, oldRect, newRect);
  EXPECT_EQ(Stack()->GetCount(), 1);
  stamp = Shown<StampAnnotationViewItem>(kStamp);
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(qobject_cast<StampAnnotation*>(stamp->GetAnnotation())->GetTransformationMatrix(), quarter);

  LinksAct(12)->trigger();
  EXPECT_FALSE(Modified());
  stamp = Shown<StampAnnotationViewItem>(kStamp);
  ASSERT_NE(stamp, nullptr);
  model = qobject_cast<StampAnnotation*>(stamp->GetAnnotation());
  EXPECT_EQ(model->GetTransformationMatrix(), oldMatrix);
  EXPECT_EQ(model->GetBoundingRect(), oldRect);
  LinksAct(13)->trigger();
  Save();

  const std::vector<std::string> saved = LinksRun(kLinksStamp, file_, std::to_string(kStamp));
  ASSERT_EQ(saved.size(), 3u);
  const double left = newRect.left(), right = newRect.right(), top = -newRect.top(),
               bottom = -newRect.bottom();
  std::ostringstream rect;
  rect << std::round(left * 100) / 100 << ' ' << std::round(bottom * 100) / 100 << ' '
       << std::round(right * 100) / 100 << ' ' << std::round(top * 100) / 100;
  EXPECT_EQ(saved[0], rect.str());
  EXPECT_EQ(saved[1], "0 -1 1 0 0 0");
  EXPECT_EQ(saved[2], original[2]) << "the appearance's content is kept";

  // Drawn inside the new rectangle, taller than wide; nothing left where the stamp lay.
  const std::vector<std::string> ink = LinksRun(kLinksInk, file_, "340 150 510 285");
  ASSERT_EQ(ink.size(), 1u);
  std::istringstream box(ink[0]);
  double l = 0, b = 0, r = 0, t = 0;
  ASSERT_TRUE(box >> l >> b >> r >> t) << ink[0];
  EXPECT_GE(l, left - 2);
  EXPECT_LE(r, right + 2);
  EXPECT_GT(t - b, 2 * (r - l)) << ink[0];
  EXPECT_GT(t - b, high * 0.6) << ink[0];
}

// Given red through its dialog and undone, the link's colour is the empty array again, not gone;
// another change saved after the undo keeps C [] in the file.
TEST_F(AnnotationEditingEmptyColourLinkTest, AnEmptyColourComesBackOnUndo) {
  const char* colourOf =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "x=p.pages[0].Annots[0]\n"
      "print('absent' if '/C' not in x else '[' + ' '.join('%g'%float(v) for v in x.C) + ']', x.get('/H'))\n";
  auto* link = Shown<LinkAnnotationViewItem>(0);
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->GetAnnotation()->IsColorTransparent());
  {
    AnswerModal palette(IsA<BasicColorPickDialog>, LinksPick(QColor(255, 0, 0)));
    AnswerModal answer(IsA<LinkAnnotationOptionsDialog>, [](QWidget* widget) {
      auto* dialog = static_cast<LinkAnnotationOptionsDialog*>(widget);
      dialog->ShowColorPickDialog();
      ClickButton(dialog, QStringLiteral("OK"));
    });
    link->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(palette.Answered());
  }
  ASSERT_EQ(Stack()->GetCount(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (link = Shown<LinkAnnotationViewItem>(0)) != nullptr; }, 10000))
      << [&] {
           std::string out = "pending " + std::to_string(ui_->View()->GetAnnotationController()->HasPendingItems(1)) +
                             " modal " + (QApplication::activeModalWidget() ? "yes; " : "no; ");
           for (AnnotationViewItem* item : ui_->View()->GetAnnotationController()->GetItems())
             out += std::to_string(item->GetAnnotation()->GetAnnotationIndex()) + (item->isVisible() ? "v " : "h ") +
                    item->metaObject()->className() + "; ";
           return out;
         }();
  EXPECT_EQ(link->GetAnnotation()->GetColor(), QColor(255, 0, 0));
  LinksAct(12)->trigger();
  EXPECT_FALSE(Modified());
  ASSERT_TRUE(QTest::qWaitFor([&] { return (link = Shown<LinkAnnotationViewItem>(0)) != nullptr; }, 10000));
  EXPECT_TRUE(link->GetAnnotation()->IsColorTransparent());

  // The highlight mode changed instead, and saved: C is still the empty array.
  {
    AnswerModal answer(IsA<LinkAnnotationOptionsDialog>, [](QWidget* widget) {
      auto* dialog = static_cast<LinkAnnotationOptionsDialog*>(widget);
      // One step up from "Invert", the mode of a link without H.
      auto* highlight = dialog->findChild<QComboBox*>(QStringLiteral("m_highlightTypeComboBox"));
      highlight->setFocus();
      QTest::keyClick(highlight, Qt::Key_Up);
      EXPECT_EQ(highlight->currentText(), QStringLiteral("None"));
      ClickButton(dialog, QStringLiteral("OK"));
    });
    link->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_TRUE(Modified());
  Save();
  EXPECT_EQ(LinksRun(colourOf, file_, ""), std::vector<std::string>{"[] /N"});
}

}  // namespace Velmora::Kax::Testing::annotationediting_links_test
