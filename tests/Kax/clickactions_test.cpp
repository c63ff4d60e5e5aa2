// What clicks in the program's window do with what a file asks for: named page turns from
// bookmarks and links go to that page, and so does a bookmark that names only a structure
// element; a link with QuadPoints is a link on its quadrilaterals only; what the program does
// not carry out (JavaScript on a link, a button, a check box or a radio button, a sound, a
// RichMedia frame) is said in words, once per click; a click on a
// field, a hidden field or the page beside its text makes no page-text selection and raises no
// tip balloon; a note's text shows on hover in the viewing mode as it does while editing
// annotations; a screen's embedded clip is opened only after Yes. The fixture is written by
// hand as other producers write such files: a button with a hand-written appearance and no /MK
// caption, a note whose text is Cyrillic in UTF-16, page text in a font that is not embedded, a
// RichMedia frame with only its appearance and empty content, raw sound samples without an
// appearance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/checkboxformfielditem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationtooltipdisplay.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Dialogs/bubblehintdialog.h"
#include "Kax/PreviewPanel/bookmarkswidget.h"
#include "Kax/PreviewPanel/bookmarktreewidget.h"
#include "Kax/PreviewPanel/previewpanelwidget.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/filesystem.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/uidriver.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::clickactions_test {

namespace fs = std::filesystem;
using namespace Velmora::Testing;

namespace {

Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }

constexpr int kPages = 4;
std::string Ref(int object) { return std::to_string(object) + " 0 R"; }

// Page 1's clickable things, as rectangles of the file (y up).
struct Spot {
  double x0, y0, x1, y1;
  // The centre in page units from the top left, as the driver takes points.
  QPointF Centre() const { return QPointF((x0 + x1) / 2, 792 - (y0 + y1) / 2); }
  std::string Rect() const {
    return "[" + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
           std::to_string(y1) + "]";
  }
};
const Spot kNextLink{72, 700, 272, 730};
const Spot kScriptLink{72, 650, 272, 680};
const Spot kButton{72, 580, 192, 610};
const Spot kTextField{72, 530, 272, 560};
const Spot kNote{400, 700, 420, 720};
const Spot kScreen{400, 600, 480, 660};
const Spot kSound{400, 540, 424, 564};
const Spot kRichMedia{400, 440, 520, 520};
const Spot kCheck{290, 600, 308, 618};
const Spot kRadio{320, 600, 338, 618};
// Beside the text lines, which end before x 280.
const Spot kHidden{320, 380, 560, 420};
// A link to the next page over two lines' parts, its Rect around both, where no words are.
const Spot kQuadUpper{300, 330, 390, 360};
const Spot kQuadLower{300, 200, 340, 230};
// In the link's Rect, beside its lower part and under its upper one.
const QPointF kBesideQuads{370, 792 - 215};
const QPointF kBlank{570, 294};
// The embedded clip's bytes, to be found in no file after No.
const char* const kClip = "clip bytes of the click test, 0123456789 abcdefghij";
// "Заметка на полях" (a note in the margin) as UTF-16BE with its byte order mark.
const char* const kNoteText = "<FEFF04170430043C04350442043A04300020043D04300020043F043E043B044F0445>";

// Objects: 1 catalog, 2 page tree, 3 outline root, 4-7 pages, 8-11 contents, 12-14 bookmarks,
// 15 link to the next page, 16 JavaScript link, 17 button, 18 its appearance, 19 text field,
// 20 note, 21 Helvetica, 22 screen playing 23, the embedded clip, 24 sound annotation with its
// samples 25, 26 RichMedia annotation with its appearance 27, 28 check box with a JavaScript
// action and its appearances 29 and 30, 31 hidden text field, 32 and 33 bookmarks that name a
// structure element only: 34, whose page is its second kid's (35), and 36, whose kids lead
// back to it (37); 38 the structure tree's root; 39 a radio button field whose one widget 40
// has a JavaScript action; 41 a link to the next page with QuadPoints, their corners in the
// order round each quadrilateral.
void WriteClicksPdf(const fs::path& path) {
  std::vector<std::string> b;
  b.push_back(
      "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageMode /UseOutlines /MarkInfo << /Marked true >> "
      "/StructTreeRoot 38 0 R /AcroForm << /Fields [" +
      Ref(17) + " " + Ref(19) + " " + Ref(28) + " " + Ref(31) + " " + Ref(39) +
      "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + Ref(21) + " >> >> >> >>");
  b.push_back("<< /Type /Pages /Count 4 /Kids [4 0 R 5 0 R 6 0 R 7 0 R] >>");
  b.push_back("<< /Type /Outlines /First 12 0 R /Last 33 0 R /Count 5 >>");
  for (int n = 1; n <= kPages; ++n) {
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                       Ref(21) + " >> >> /Contents " + Ref(7 + n);
    if (n == 1) page += " /Annots [15 0 R 16 0 R 17 0 R 19 0 R 20 0 R 22 0 R 24 0 R 26 0 R 28 0 R 31 0 R 40 0 R 41 0 R]";
    b.push_back(page + " >>");
  }
  for (int n = 1; n <= kPages; ++n) {
    // Words all down the page, under the fields as well, for a selection to take.
    std::string content = "BT /F1 11 Tf 14 TL 72 760 Td";
    for (int line = 0; line < 50; ++line)
      content += " (Page " + std::to_string(n) + " line " + std::to_string(line) + " words to select here) '";
    content += " ET";
    b.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  b.push_back("<< /Title (Next page) /Parent 3 0 R /Next 13 0 R /A << /S /Named /N /NextPage >> >>");
  b.push_back(
      "<< /Title (Previous page) /Parent 3 0 R /Prev 12 0 R /Next 14 0 R /A << /S /Named /N /PrevPage >> >>");
  b.push_back(
      "<< /Title (Last page) /Parent 3 0 R /Prev 13 0 R /Next 32 0 R /A << /S /Named /N /LastPage >> >>");
  b.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 1] /Rect " + kNextLink.Rect() +
              " /A << /S /Named /N /NextPage >> >>");
  b.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 1] /Rect " + kScriptLink.Rect() +
              " /A << /S /JavaScript /JS (app.alert\\('hello'\\);) >> >>");
  b.push_back("<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (send) /F 4 /Rect " + kButton.Rect() +
              " /P 4 0 R /AP << /N 18 0 R >> /A << /S /JavaScript /JS (this.submitForm\\('x'\\);) >> >>");
  const std::string look = "q 0.8 g 0 0 120 30 re f Q BT /Helv 12 Tf 0 g 40 10 Td (Send) Tj ET";
  b.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 120 30] /Resources << /Font << /Helv " + Ref(21) +
              " >> >> /Length " + std::to_string(look.size()) + " >>\nstream\n" + look + "\nendstream");
  b.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /F 4 /Rect " + kTextField.Rect() +
              " /P 4 0 R /DA (/Helv 12 Tf 0 g) /V (Ann) >>");
  b.push_back("<< /Type /Annot /Subtype /Text /Name /Comment /F 4 /Rect " + kNote.Rect() + " /Contents " +
              kNoteText + " /M (D:20240102030405Z) /T (Reader) >>");
  b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.push_back("<< /Type /Annot /Subtype /Screen /F 4 /Rect " + kScreen.Rect() +
              " /P 4 0 R /A << /S /Rendition /OP 0 /AN 22 0 R /R << /Type /Rendition /S /MR /C << /Type "
              "/MediaClip /S /MCD /CT (video/mp4) /D << /Type /Filespec /F (lecture.mp4) /UF (lecture.mp4) "
              "/EF << /F 23 0 R >> >> >> >> >> >>");
  b.push_back("<< /Type /EmbeddedFile /Length " + std::to_string(std::string(kClip).size()) +
              " >>\nstream\n" + kClip + "\nendstream");
  b.push_back("<< /Type /Annot /Subtype /Sound /F 4 /Name /Speaker /Rect " + kSound.Rect() +
              " /Contents (Greeting) /T (Reader) /Sound 25 0 R >>");
  const std::string samples(400, '\x40');
  b.push_back("<< /Type /Sound /R 8000 /C 1 /B 8 /E /Raw /Length " + std::to_string(samples.size()) +
              " >>\nstream\n" + samples + "\nendstream");
  b.push_back(
      "<< /Type /Annot /Subtype /RichMedia /F 4 /Rect " + kRichMedia.Rect() +
      " /AP << /N 27 0 R >> /RichMediaSettings << /Type /RichMediaSettings /Activation << /Type "
      "/RichMediaActivation /Condition /XA >> >> /RichMediaContent << /Type /RichMediaContent /Assets "
      "<< /Names [] >> /Configurations [] >> >>");
  const std::string frame = "q 0.3 g 0 0 120 80 re f Q BT /Helv 14 Tf 1 g 40 34 Td (Play) Tj ET";
  b.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 120 80] /Resources << /Font << /Helv " + Ref(21) +
              " >> >> /Length " + std::to_string(frame.size()) + " >>\nstream\n" + frame + "\nendstream");
  b.push_back(
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /F 4 /Rect " + kCheck.Rect() +
      " /P 4 0 R /V /Off /AS /Off /MK << /CA (4) >> /DA (/ZaDb 0 Tf 0 g) /AP << /N << /Yes 29 0 R /Off "
      "30 0 R >> >> /A << /S /JavaScript /JS (app.alert\\('agreed'\\);) >> >>");
  const std::string yes =
      "q 1 g 0 0 18 18 re f Q q 0 G 1 w 0.5 0.5 17 17 re S Q q 0 g 4 9 m 8 4 l 14 14 l S Q";
  const std::string off = "q 1 g 0 0 18 18 re f Q q 0 G 1 w 0.5 0.5 17 17 re S Q";
  for (const std::string* look : {&yes, &off})
    b.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 18 18] /Length " + std::to_string(look->size()) +
                " >>\nstream\n" + *look + "\nendstream");
  b.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (secret) /F 6 /Rect " + kHidden.Rect() +
              " /P 4 0 R /DA (/Helv 12 Tf 0 g) /V (Hidden words never shown) >>");
  b.push_back("<< /Title (Structure) /Parent 3 0 R /Prev 14 0 R /Next 33 0 R /SE 34 0 R >>");
  b.push_back("<< /Title (Loop) /Parent 3 0 R /Prev 32 0 R /SE 36 0 R >>");
  b.push_back("<< /Type /StructElem /S /Sect /P 38 0 R /K [7 35 0 R] >>");
  b.push_back("<< /Type /StructElem /S /P /P 34 0 R /Pg 6 0 R /K 0 >>");
  b.push_back("<< /Type /StructElem /S /Sect /P 38 0 R /K 37 0 R >>");
  b.push_back("<< /Type /StructElem /S /Div /P 36 0 R /K [3 36 0 R] >>");
  b.push_back("<< /Type /StructTreeRoot /K [34 0 R 36 0 R] >>");
  b.push_back("<< /FT /Btn /Ff 49152 /T (choice) /V /Off /Kids [40 0 R] >>");
  b.push_back("<< /Type /Annot /Subtype /Widget /Parent 39 0 R /F 4 /Rect " + kRadio.Rect() +
              " /P 4 0 R /AS /Off /AP << /N << /One 29 0 R /Off 30 0 R >> >> /A << /S /JavaScript /JS "
              "(app.alert\\('chosen'\\);) >> >>");
  b.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [300 200 390 360] /QuadPoints [300 330 390 "
              "330 390 360 300 360 300 200 340 200 340 230 300 230] /A << /S /Named /N /NextPage >> >>");
  KaxOpenWritePdf(path, b);
}

}  // namespace

class ClickActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ui_->Window()->resize(1100, 850);
    file_ = ui_->Scratch("clicks.pdf");
    WriteClicksPdf(file_);
    ASSERT_TRUE(ui_->Open(file_));
  }
  void TearDown() override { ui_.reset(); }

  bool Arrived(quint32 page) { return ViewKitWaitForArrival(ui_->View(), page); }
  void GoTo(quint32 page) {
    ui_->View()->GoToPage(page, true);
    ASSERT_TRUE(Arrived(page));
  }

  std::unique_ptr<UiDriver> ui_;
  fs::path file_;
};

// /Named NextPage, PrevPage and LastPage from the bookmarks, a bookmark that names only a
// structure element, and NextPage from a link of page 1: each goes to that page, and no click
// leaves a conversion selection.
TEST_F(ClickActionsTest, NamedPageTurnsFromBookmarksAndLinks) {
  QTreeWidget* tree = ui_->ShowPanel(1)->GetBookmarksPage()->GetTree();
  ASSERT_EQ(tree->topLevelItemCount(), 5);
  const auto bookmark = [&](int index) {
    return [&, index] {
      QTreeWidgetItem* item = tree->topLevelItem(index);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    };
  };
  struct Row {
    const char* what;
    quint32 from;
    std::function<void()> click;
    quint32 to;
  };
  const std::vector<Row> rows = {
      {"bookmark NextPage", 2, bookmark(0), 3},
      {"bookmark PrevPage", 3, bookmark(1), 2},
      {"bookmark LastPage", 1, bookmark(2), 4},
      {"bookmark of a structure element", 1, bookmark(3), 3},
      // Its element's kids lead back to it and name no page: the click goes nowhere.
      {"bookmark of a looping structure element", 2, bookmark(4), 2},
      {"link NextPage", 1, [&] { ui_->Click(1, kNextLink.Centre()); }, 2},
      {"link's upper quadrilateral", 1, [&] { ui_->Click(1, kQuadUpper.Centre()); }, 2},
      {"link's lower quadrilateral", 1, [&] { ui_->Click(1, kQuadLower.Centre()); }, 2},
      // Only the quadrilaterals are the link: the rest of its Rect is page.
      {"link's Rect beside its quadrilaterals", 1, [&] { ui_->Click(1, kBesideQuads); }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    GoTo(row.from);
    row.click();
    // A link is followed once the release is through; a jump it starts is pending at once.
    QCoreApplication::processEvents();
    if (row.to == row.from) EXPECT_EQ(ui_->View()->GetJumpTarget(), 0u);
    EXPECT_TRUE(Arrived(row.to)) << "on page " << ui_->View()->GetCurrentPageNo();
    EXPECT_FALSE(ui_->Document()->HasConversionSelection());
  }
}

// What the program does not carry out is said once per click, in words naming it: JavaScript on
// a link, a push button, a check box and a radio button (which still flip, and whose messages say
// that the script was not run rather than that nothing was done), a sound annotation
// clicked once or twice (it is not played), a RichMedia frame. None of these clicks, nor one in the text field,
// on a hidden field or on the page beside the text, starts a page-text selection or raises a tip
// balloon, with the balloons switched on.
TEST_F(ClickActionsTest, ActionsNotCarriedOutAreToldAndFieldClicksSelectNothing) {
  GoTo(1);
  // A drag beside the fields selects, and so does a click on a line's words, while one beside
  // them takes the selection away: the checks below can fail.
  ui_->Drag(1, QPointF(80, 300), QPointF(250, 330));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ui_->Document()->HasConversionSelection(); }, 5000));
  ui_->Click(1, kBlank);
  EXPECT_FALSE(ui_->Document()->HasConversionSelection());
  ui_->Click(1, QPointF(100, kBlank.y()));
  EXPECT_TRUE(ui_->Document()->HasConversionSelection());
  ui_->Document()->DeselectAll();
  ui_->Window()->GetBubbleHintController()->SetBubblesEnabled(true);
  Act(63)->setChecked(true);
  OpenRecorder recorder(ui_->Controller());
  const auto balloon = [&] {
    BubbleHintDialog* step3 = ui_->Window()->GetBubble(2);
    return step3 && step3->isVisible();
  };
  CheckBoxFormFieldItem* check = nullptr;
  if (FormFieldsControler* fields = PageFieldItems(ui_->View(), 1))
    for (int i = 0; i < fields->GetItemCount() && !check; ++i)
      check = qobject_cast<CheckBoxFormFieldItem*>(fields->GetItem(quint32(i)));
  ASSERT_NE(check, nullptr);
  ASSERT_FALSE(check->GetCheckBox()->GetState());
  const auto doubleClick = [&](QPointF at) {
    // As the window system gives it: a click, then the second press as a double click, and
    // its release.
    const QPoint point = ui_->ToViewport(1, at);
    QTest::mouseClick(ui_->Viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(ui_->Viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(ui_->Viewport(), Qt::LeftButton, {}, point);
  };
  struct Row {
    const char* what;
    std::function<void()> click;
    // The kind the message names; null where nothing is said.
    const char* told;
    // The click itself changed the field (a box flipped): the message says only the action was
    // left out, not that nothing was done.
    bool changes = false;
  };
  const std::vector<Row> rows = {
      {"JavaScript link", [&] { ui_->Click(1, kScriptLink.Centre()); }, "JavaScript"},
      {"JavaScript button", [&] { ui_->Click(1, kButton.Centre()); }, "JavaScript"},
      {"JavaScript check box", [&] { ui_->Click(1, kCheck.Centre()); }, "JavaScript", true},
      {"JavaScript radio button", [&] { ui_->Click(1, kRadio.Centre()); }, "JavaScript", true},
      {"sound click", [&] { ui_->Click(1, kSound.Centre()); }, "Sound"},
      {"sound double click", [&] { doubleClick(kSound.Centre()); }, "Sound"},
      {"RichMedia click", [&] { ui_->Click(1, kRichMedia.Centre()); }, "RichMedia"},
      {"RichMedia double click", [&] { doubleClick(kRichMedia.Centre()); }, "RichMedia"},
      {"text field click", [&] { ui_->Click(1, kTextField.Centre()); }, nullptr},
      {"drag inside the text field",
       [&] { ui_->Drag(1, kTextField.Centre() - QPointF(90, 12), kTextField.Centre() + QPointF(90, 12)); },
       nullptr},
      {"hidden field click", [&] { ui_->Click(1, kHidden.Centre()); }, nullptr},
      {"blank space click", [&] { ui_->Click(1, kBlank); }, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QString told;
    int messages = 0;
    AnswerModal tell(IsA<KaxInfoMessageDialog>, [&](QWidget* dialog) {
      ++messages;
      told = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("m_okButton"));
    });
    // A balloon the selections above raised is closed: each row sees its own click's.
    if (BubbleHintDialog* step3 = ui_->Window()->GetBubble(2)) step3->hide();
    row.click();
    if (row.told) {
      ASSERT_TRUE(tell.Wait());
      EXPECT_TRUE(told.contains(QLatin1String(row.told))) << told.toStdString();
      EXPECT_TRUE(told.contains(QLatin1String("does not carry out"))) << told.toStdString();
      EXPECT_EQ(told.contains(QLatin1String("Nothing was done")), !row.changes) << told.toStdString();
      EXPECT_EQ(told.contains(QLatin1String("the script was not run")), row.changes) << told.toStdString();
    }
    // Whatever the click still had queued has run: no second message.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(messages, row.told ? 1 : 0);
    EXPECT_FALSE(ui_->Document()->HasConversionSelection());
    EXPECT_FALSE(balloon());
    EXPECT_EQ(ui_->View()->GetCurrentPageNo(), 1u);
  }
  // The check box flipped under its message; no sound went to a player.
  EXPECT_TRUE(check->GetCheckBox()->GetState());
  EXPECT_TRUE(recorder.urls.isEmpty());
  ui_->UndoAll();
  EXPECT_FALSE(check->GetCheckBox()->GetState());
}

// The note's text on hover in the viewing mode, with its date, as the editing mode shows it; the
// pointer moved off the note takes it away.
TEST_F(ClickActionsTest, ANotesTextShowsOnHoverInTheViewingMode) {
  GoTo(1);
  AnnotationController* annotations = ui_->View()->GetAnnotationController();
  ASSERT_NE(annotations, nullptr);
  AnnotationViewItem* note = nullptr;
  for (AnnotationViewItem* item : annotations->GetItems())
    if (item->GetAnnotation()->GetType() == AnnotationStickyNote) note = item;
  ASSERT_NE(note, nullptr);
  const auto hover = [&](QPointF at) {
    const QPoint point = ui_->ToViewport(1, at);
    QMouseEvent move(QEvent::MouseMove, point, ui_->Viewport()->mapToGlobal(point), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ui_->Viewport(), &move);
  };
  hover(kNote.Centre() + QPointF(60, 0));
  EXPECT_EQ(note->GetTooltip(), nullptr);
  hover(kNote.Centre());
  ASSERT_NE(note->GetTooltip(), nullptr);
  EXPECT_EQ(note->GetTooltip()->GetText(), QString::fromUtf8("Заметка на полях"));
  EXPECT_FALSE(note->GetTooltip()->GetDateText().isEmpty());
  hover(kNote.Centre() + QPointF(60, 0));
  EXPECT_EQ(note->GetTooltip(), nullptr);
}

// A screen that plays an embedded clip asks first, naming it, as an attachment does; No leaves
// no copy of the clip in the program's temporary folder or the scratch TMPDIR and hands nothing
// to the desktop; Yes hands one copy over.
TEST_F(ClickActionsTest, AScreensClipIsOpenedOnlyAfterYes) {
  GoTo(1);
  // The program's private temporary folder, as the application sets it up when it starts.
  struct TempFolder {
    TempFolder() { InitFileSystem(); }
    ~TempFolder() { UnInitFileSystem(); }
  } temp;
  OpenRecorder recorder(ui_->Controller());
  const auto copies = [] {
    int found = 0;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const QByteArray root = qgetenv(variable);
      std::error_code ec;
      if (root.isEmpty()) continue;
      for (fs::recursive_directory_iterator it(root.toStdString(), ec), end; !ec && it != end;
           it.increment(ec))
        if (it->is_regular_file() && it->file_size() == std::string(kClip).size() &&
            ReadFile(it->path()) == kClip)
          ++found;
    }
    return found;
  };
  for (const char* answer : {"m_noButton", "m_yesButton"}) {
    SCOPED_TRACE(answer);
    QString asked;
    AnswerModal ask(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
      asked = MessageText(dialog);
      ClickButton(dialog, QLatin1String(answer));
    });
    ui_->Click(1, kScreen.Centre());
    ASSERT_TRUE(ask.Wait());
    // The click's handler goes on once the question has closed.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, QStringLiteral("Open the embedded video \"lecture.mp4\" in another program?"));
    const bool yes = QLatin1String(answer) == QLatin1String("m_yesButton");
    EXPECT_EQ(recorder.urls.size(), yes ? 1 : 0);
    EXPECT_EQ(copies(), yes ? 1 : 0);
  }
}

}  // namespace Velmora::Kax::Testing::clickactions_test
