// The search of a document view, driven with QTest through its dialog on the virtual X server:
// the match highlighted where pdftotext sees the word, the next match and the end of the
// matches, the scrolling, the dialog moved off the match, and the search's progress panel; in the
// program's window, from its menu, a right-to-left word as it is typed, and in a text file's
// right-to-left lines the hits and the selected words where the page draws them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Dialogs/searchtextdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/searchtextcontroller.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxmessagedialog.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/textdocument.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/uidriver.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"
#include "textlib/document.h"
#include "textlib/font.h"
#include "textlib/page.h"
#include "textlib/pixarray.h"

namespace Velmora::Kax::Testing {

namespace {

// Closes every information message that shows, keeping its text.
class SearchMessageCatcher {
 public:
  SearchMessageCatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (qobject_cast<QMessageBox*>(modal) || qobject_cast<KaxMessageDialog*>(modal)) {
        texts.append(MessageText(modal));
        static_cast<QDialog*>(modal)->accept();
      }
    });
    timer_.start(10);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

class SearchTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Velmora::Testing::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    file_ = Tolk::Testing::DocumentFixture("words.pdf");
    OptionsFrontend::Instance().SetSearchText(QString());
    OptionsFrontend::Instance().SetSearchWholeWords(false);
    OptionsFrontend::Instance().SetSearchCaseSensitive(false);
    document_ = std::make_unique<PdfDocument>(QString::fromStdString(file_), QString(), nullptr);
    view_.reset(MainDocView::CreateMainDocView(document_.get(), nullptr, nullptr));
    view_->FinishSetUp();
    view_->resize(900, 700);
    view_->move(0, 0);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    controller_ = view_->GetSearchTextController();
  }
  void TearDown() override {
    view_.reset();
    document_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the dialog and types the text into it.
  SearchTextDialog* OpenAndType(const QString& text) {
    controller_->OnSearchStart();
    SearchTextDialog* dialog = controller_->GetDialog();
    EXPECT_NE(dialog, nullptr);
    dialog->GetTextEdit()->clear();
    QTest::keyClicks(dialog->GetTextEdit(), text);
    return dialog;
  }
  void FindNext() { QTest::mouseClick(controller_->GetDialog()->GetSearchButton(), Qt::LeftButton); }
  QRectF HighlightInPage(quint32 page) const {
    MainDocViewPageItem* item = view_->GetPageItem(page);
    const QRectF h = item->GetSearchHighlight();
    return QRectF(item->MapPointToPage(h.topLeft()), item->MapPointToPage(h.bottomRight())).normalized();
  }

  std::string file_;
  std::unique_ptr<PdfDocument> document_;
  std::unique_ptr<MainDocView> view_;
  SearchTextController* controller_ = nullptr;
};

TEST_F(SearchTextTest, MatchesFollowOneAnotherToTheEnd) {
  SearchMessageCatcher messages;
  OpenAndType("Gamma");
  // The text is reported with the search request.
  FindNext();
  EXPECT_EQ(OptionsFrontend::Instance().GetSearchText(), "Gamma");
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  const auto words = Tolk::Testing::PdftotextWords(file_, 3);
  const auto word = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Gamma"; });
  ASSERT_NE(word, words.end());
  const double top = document_->GetPage(3)->GetCropBox().y();
  const QRectF box(QPointF(word->xMin, top + word->yMin), QPointF(word->xMax, top + word->yMax));
  const QRectF hit = HighlightInPage(3);
  EXPECT_NEAR(hit.left(), box.left(), 2);
  EXPECT_NEAR(hit.right(), box.right(), 2);
  EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(hit)) << hit.x() << " " << hit.y() << " " << hit.width();

  FindNext();
  EXPECT_EQ(controller_->GetLastMatchPage(), 5);
  EXPECT_TRUE(view_->GetPageItem(3)->GetSearchHighlight().isEmpty());
  EXPECT_FALSE(view_->GetPageItem(5)->GetSearchHighlight().isEmpty());
  EXPECT_TRUE(messages.texts.isEmpty());

  // After the last match: the end is said, and the search goes on from the first page.
  FindNext();
  EXPECT_EQ(messages.texts, QStringList({SearchTextController::EndReachedText()}));
  EXPECT_EQ(controller_->GetLastMatchPage(), 3);
  EXPECT_FALSE(view_->GetPageItem(3)->GetSearchHighlight().isEmpty());
  EXPECT_TRUE(view_->GetPageItem(5)->GetSearchHighlight().isEmpty());
  FindNext();
  EXPECT_EQ(controller_->GetLastMatchPage(), 5);
  EXPECT_EQ(messages.texts.size(), 1);
}

// A search started on a later page goes on past the last page to the first, says so when it
// passes the end, and takes the matches in the document's order round and round; a text that is
// nowhere is said to be nowhere.
TEST_F(SearchTextTest, ASearchFromALaterPageGoesRoundSayingWhereItPassesTheEnd) {
  SearchMessageCatcher messages;
  view_->GoToPage(4, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->GetCurrentPageNo() == 4; }, 5000));
  OpenAndType("Gamma");
  const QString end = SearchTextController::EndReachedText();
  struct Step {
    int page;
    bool saysEnd;
  } steps[] = {{5, false}, {3, true}, {5, false}, {3, true}, {5, false}};
  int said = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.page);
    FindNext();
    EXPECT_EQ(controller_->GetLastMatchPage(), step.page);
    if (step.saysEnd) ++said;
    EXPECT_EQ(messages.texts.size(), said);
    if (said > 0) EXPECT_EQ(messages.texts.back(), end);
  }

  messages.texts.clear();
  controller_->GetDialog()->GetTextEdit()->clear();
  QTest::keyClicks(controller_->GetDialog()->GetTextEdit(), QStringLiteral("Omega"));
  FindNext();
  EXPECT_EQ(messages.texts, QStringList({"No matches found."}));
  EXPECT_EQ(controller_->GetLastMatchPage(), 0);
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n)
    EXPECT_TRUE(view_->GetPageItem(n)->GetSearchHighlight().isEmpty()) << n;
}

// A new text after a search went round starts a search of its own from the page in sight: each
// time it passes the end is said, its first match included.
TEST_F(SearchTextTest, ANewTextAfterASearchWentRoundSaysWhereItPassesTheEnd) {
  SearchMessageCatcher messages;
  OpenAndType("Gamma");
  for (int page : {3, 5, 3}) {
    FindNext();
    ASSERT_EQ(controller_->GetLastMatchPage(), page);
  }
  ASSERT_EQ(messages.texts.size(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->GetCurrentPageNo() == 3; }, 5000));
  messages.texts.clear();
  controller_->GetDialog()->GetTextEdit()->clear();
  QTest::keyClicks(controller_->GetDialog()->GetTextEdit(), QStringLiteral("Delta"));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    FindNext();
    EXPECT_EQ(controller_->GetLastMatchPage(), 2);
    EXPECT_EQ(messages.texts.size(), round);
    EXPECT_TRUE(view_->GetPageItem(3)->GetSearchHighlight().isEmpty());
  }
}

TEST_F(SearchTextTest, EmptyTextChangesNothing) {
  SearchMessageCatcher messages;
  OpenAndType("");
  const int scroll = view_->GetScrollBar(2)->value();
  // Search is disabled on an empty text; Return still asks.
  EXPECT_FALSE(controller_->GetDialog()->GetSearchButton()->isEnabled());
  QTest::keyClick(controller_->GetDialog()->GetTextEdit(), Qt::Key_Return);
  EXPECT_EQ(messages.texts, QStringList({"No search text."}));
  EXPECT_EQ(controller_->GetLastMatchPage(), 0);
  EXPECT_EQ(view_->GetScrollBar(2)->value(), scroll);
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n)
    EXPECT_TRUE(view_->GetPageItem(n)->GetSearchHighlight().isEmpty());
}

TEST_F(SearchTextTest, VisibleMatchStaysAndTheDialogMovesOffIt) {
  view_->GoToPage(3, true);
  QScrollBar* vertical = view_->GetScrollBar(2);
  QScrollBar* horizontal = view_->GetScrollBar(1);
  const int v = vertical->value();
  const int h = horizontal->value();
  SearchTextDialog* dialog = OpenAndType("Gamma");
  // A wide, tall dialog right over the top-left of the page: no room above or to the left.
  dialog->resize(500, 400);
  MainDocViewPageItem* item = view_->GetPageItem(3);
  QGraphicsView* graphics = view_->GetGraphicsView();
  dialog->move(graphics->viewport()->mapToGlobal(graphics->mapFromScene(item->scenePos())));
  QCoreApplication::processEvents();
  FindNext();
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  EXPECT_EQ(vertical->value(), v);
  EXPECT_EQ(horizontal->value(), h);
  const QRectF scene = item->mapRectToScene(item->GetSearchHighlight());
  const QPoint p2 = graphics->viewport()->mapToGlobal(graphics->mapFromScene(scene.bottomRight()));
  EXPECT_EQ(dialog->frameGeometry().topLeft(), p2 + QPoint(10, 10));
}

TEST_F(SearchTextTest, MatchOutOfSightIsScrolledTo) {
  OpenAndType("Gamma");
  const int before = view_->GetScrollBar(2)->value();
  FindNext();
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  EXPECT_GT(view_->GetScrollBar(2)->value(), before);
  QGraphicsView* graphics = view_->GetGraphicsView();
  MainDocViewPageItem* item = view_->GetPageItem(3);
  const QRectF visible = graphics->mapToScene(graphics->viewport()->rect()).boundingRect();
  EXPECT_TRUE(visible.contains(item->mapRectToScene(item->GetSearchHighlight()).center()));
}

// The dialog where it first comes up, over the middle of the view: each match found, whether
// the view scrolls to it or it is in sight already, is in sight and not under the dialog.
TEST_F(SearchTextTest, EachMatchFoundIsInSightAndNotUnderTheDialog) {
  SearchMessageCatcher messages;
  SearchTextDialog* dialog = OpenAndType("Gamma");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QGraphicsView* graphics = view_->GetGraphicsView();
  const auto hitOnScreen = [&](quint32 page) {
    MainDocViewPageItem* item = view_->GetPageItem(page);
    const QRectF scene = item->mapRectToScene(item->GetSearchHighlight());
    return QRect(graphics->viewport()->mapToGlobal(graphics->mapFromScene(scene.topLeft())),
                 graphics->viewport()->mapToGlobal(graphics->mapFromScene(scene.bottomRight())))
        .normalized();
  };
  const QRect viewport(graphics->viewport()->mapToGlobal(QPoint(0, 0)), graphics->viewport()->size());
  for (const int expected : {3, 5, 3}) {
    SCOPED_TRACE(expected);
    // Back over the middle of the view, where the dialog first stood.
    dialog->move(view_->mapToGlobal(view_->rect().center()) - dialog->rect().center());
    QCoreApplication::processEvents();
    FindNext();
    ASSERT_EQ(controller_->GetLastMatchPage(), expected);
    QCoreApplication::processEvents();
    const QRect hit = hitOnScreen(static_cast<quint32>(expected));
    EXPECT_TRUE(viewport.contains(hit)) << hit.x() << "," << hit.y();
    EXPECT_FALSE(dialog->frameGeometry().intersects(hit))
        << "dialog " << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height() << ", hit " << hit.x()
        << "," << hit.y() << " " << hit.width() << "x" << hit.height();
  }
}

TEST_F(SearchTextTest, ReopeningTheHiddenDialogClearsAndRefills) {
  SearchTextDialog* dialog = OpenAndType("Gamma");
  FindNext();
  ASSERT_EQ(controller_->GetLastMatchPage(), 3);
  dialog->hide();
  OptionsFrontend::Instance().SetSearchText("Alpha");
  OptionsFrontend::Instance().SetSearchCaseSensitive(true);
  controller_->OnSearchStart();
  EXPECT_EQ(controller_->GetDialog(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(controller_->GetLastMatchPage(), 0);
  EXPECT_TRUE(view_->GetPageItem(3)->GetSearchHighlight().isEmpty());
  EXPECT_EQ(dialog->GetTextEdit()->text(), "Alpha");
  EXPECT_TRUE(dialog->GetCaseSensitiveBox()->isChecked());
  EXPECT_FALSE(dialog->GetWholeWordsBox()->isChecked());
  // Typing stores the choices.
  QTest::mouseClick(dialog->GetWholeWordsBox(), Qt::LeftButton);
  EXPECT_TRUE(OptionsFrontend::Instance().GetSearchWholeWords());
}

TEST_F(SearchTextTest, ARestartedDialogReturnsWhereItWasLeftWithTheStoredValues) {
  SearchTextDialog* dialog = OpenAndType("Gamma");
  const QPoint moved = dialog->pos() + QPoint(40, 30);
  dialog->move(moved);
  QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
  ASSERT_FALSE(dialog->isVisible());
  OptionsFrontend::Instance().SetSearchText("Beta");
  OptionsFrontend::Instance().SetSearchWholeWords(true);
  controller_->OnSearchStart();
  ASSERT_EQ(controller_->GetDialog(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->pos(), moved);
  EXPECT_EQ(dialog->GetTextEdit()->text(), "Beta");
  EXPECT_TRUE(dialog->GetWholeWordsBox()->isChecked());

  // Emptied and closed: the stored text comes back, and Search with it.
  dialog->GetTextEdit()->selectAll();
  QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Backspace);
  EXPECT_FALSE(dialog->GetSearchButton()->isEnabled());
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_FALSE(dialog->isVisible());
  controller_->OnSearchStart();
  EXPECT_EQ(dialog->GetTextEdit()->text(), "Beta");
  EXPECT_TRUE(dialog->GetSearchButton()->isEnabled());
  EXPECT_EQ(dialog->GetSearchButton()->text(), "Search");
}

TEST_F(SearchTextTest, ProgressPanelFollowsTheSearchMonitor) {
  ProgressMonitor* monitor = controller_->GetProgressMonitor();
  emit monitor->Started(0, 5, 1, "Searching...");
  auto* panel = qobject_cast<ProgressDialog*>(view_->GetOverlay()->GetShownDialog());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetKind(), 0);
  EXPECT_EQ(panel->GetMessage(), "Searching...");
  EXPECT_EQ(panel->GetValue(), 1);
  EXPECT_TRUE(view_->GetOverlay()->isVisible());
  emit monitor->Progress(3);
  EXPECT_EQ(panel->GetValue(), 3);
  emit monitor->Finished();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view_->GetOverlay()->GetShownDialog(), nullptr);
  EXPECT_FALSE(view_->GetOverlay()->isVisible());
}

// A page in Arabic as other producers write it: the word al-arabiya four times, twice drawn in
// the order it is shown with glyphs whose ToUnicode gives presentation forms (U+FExx), twice in
// the order it is typed, glyph by glyph leftwards with TJ, mapped to the plain letters; on the
// second line of each pair it stands beside al-lugha. Both fonts are Identity-H subsets of DejaVu
// Sans. Prints, as JSON, the box of each al-arabiya in points from the top left: x0, x1, y0, y1.
const char* kArabicFixture = R"PY(
import sys, io, json, pikepdf
from pikepdf import Array, Dictionary, Name
from fontTools import subset
from fontTools.ttLib import TTFont
# Forms as shaped, left to right as the page shows them: al-arabiya and al-lugha.
ARABIYA = [0xFE94, 0xFEF4, 0xFE91, 0xFEAE, 0xFECC, 0xFEDF, 0xFE8D]
LUGHA = [0xFE94, 0xFED0, 0xFEE0, 0xFEDF, 0xFE8D]
LETTER = {0xFE94: 0x629, 0xFEF4: 0x64A, 0xFE91: 0x628, 0xFEAE: 0x631, 0xFECC: 0x639, 0xFEDF: 0x644,
          0xFE8D: 0x627, 0xFED0: 0x63A, 0xFEE0: 0x644, 0x20: 0x20}
path = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
font = TTFont(path)
options = subset.Options(); options.drop_tables += ['FFTM', 'GSUB', 'GPOS']; options.layout_features = []
sub = subset.Subsetter(options)
sub.populate(unicodes=sorted(LETTER))
sub.subset(font)
out = io.BytesIO(); font.save(out)
program = out.getvalue()
units = font['head'].unitsPerEm
cmap = font.getBestCmap()
gid = {c: font.getGlyphID(cmap[c]) for c in LETTER}
width = {c: round(font['hmtx'][cmap[c]][0] * 1000 / units) for c in LETTER}
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(612, 792))
file2 = pdf.make_stream(program, Length1=len(program))
descriptor = pdf.make_indirect(Dictionary(Type=Name.FontDescriptor, FontName=Name('/ABCDEF+DejaVuSans'), Flags=4,
    FontBBox=Array([-1021, -463, 1793, 1232]), ItalicAngle=0, Ascent=928, Descent=-236, CapHeight=729,
    StemV=80, FontFile2=file2))
def cmap_stream(unicode_of):
    lines = ''.join('<%04X> <%04X>\n' % (gid[c], unicode_of(c)) for c in sorted(LETTER))
    text = ('/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) '
            '/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def '
            '1 begincodespacerange <0000> <FFFF> endcodespacerange\n%d beginbfchar\n%sendbfchar\n'
            'endcmap CMapName currentdict /CMap defineresource pop end end' % (len(LETTER), lines))
    return pdf.make_stream(text.encode())
def type0(name, unicode_of):
    w = Array()
    for c in sorted(LETTER, key=lambda c: gid[c]):
        w.extend([gid[c], Array([width[c]])])
    cid = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name('/ABCDEF+DejaVuSans'),
                     CIDSystemInfo=Dictionary(Registry='Adobe', Ordering='Identity', Supplement=0),
                     FontDescriptor=descriptor, DW=1000, W=w, CIDToGIDMap=Name.Identity)
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name('/ABCDEF+DejaVuSans'),
                                        Encoding=Name('/Identity-H'), DescendantFonts=Array([cid]),
                                        ToUnicode=cmap_stream(unicode_of)))
forms = type0('F1', lambda c: c)
letters = type0('F2', lambda c: LETTER[c])
size, left = 24, 100
def run_width(shown):
    return sum(width[c] for c in shown) * size / 1000
content, boxes = [], []
# Each line as it is shown, left to right; the word looked for always stands first there.
lines = [ARABIYA, ARABIYA + [0x20] + LUGHA]
for n, (font_name, logical) in enumerate([('/F1', False), ('/F1', False), ('/F2', True), ('/F2', True)]):
    shown = lines[n % 2]
    baseline = 700 - 50 * n
    if not logical:
        # One string in the order shown.
        codes = ''.join('%04X' % gid[c] for c in shown)
        content.append('BT %s %d Tf %g %g Td <%s> Tj ET' % (font_name, size, left, baseline, codes))
    else:
        # The order typed: the rightmost glyph first, each next one moved back over its own
        # width and the one before it.
        typed = list(reversed(shown))
        start = left + run_width(shown) - width[typed[0]] * size / 1000
        parts = ['<%04X>' % gid[typed[0]]]
        for before, c in zip(typed, typed[1:]):
            parts.append('%d <%04X>' % (width[before] + width[c], gid[c]))
        content.append('BT %s %d Tf %g %g Td [%s] TJ ET' % (font_name, size, start, baseline, ' '.join(parts)))
    boxes.append([left, left + run_width(ARABIYA), 792 - baseline - size * 0.93, 792 - baseline + size * 0.24])
page.Resources = Dictionary(Font=Dictionary(F1=forms, F2=letters))
page.Contents = pdf.make_stream(('\n'.join(content)).encode())
pdf.save(sys.argv[1])
print(json.dumps(boxes))
)PY";

// The search as its user meets it in the program's window: Edit > Search Text from the keyboard,
// the word typed into the dialog, Return for each next match.
class SearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UiDriver::HavePikepdfAndPoppler()) GTEST_SKIP() << "pikepdf or poppler-utils missing";
    OptionsFrontend::Instance().SetSearchText(QString());
    OptionsFrontend::Instance().SetSearchWholeWords(false);
    OptionsFrontend::Instance().SetSearchCaseSensitive(false);
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ui_->Window()->resize(1000, 800);
  }
  void TearDown() override { ui_.reset(); }

  // Edit > Search Text as the keyboard reaches it: Alt+E, Down to the entry, Return.
  SearchTextDialog* OpenDialogFromTheMenu() {
    QTest::keyClick(ui_->Window(), Qt::Key_E, Qt::AltModifier);
    QMenu* menu = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000));
    if (!menu) return nullptr;
    for (int step = 0; step < 40; ++step) {
      if (menu->activeAction() && QString(menu->activeAction()->text()).remove('&') == "Search Text...")
        break;
      QTest::keyClick(menu, Qt::Key_Down);
    }
    QTest::keyClick(menu, Qt::Key_Return);
    SearchTextController* search = ui_->View()->GetSearchTextController();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return search->GetDialog() && search->GetDialog()->isVisible(); }, 5000));
    return search->GetDialog();
  }
  // Types `text` as a keyboard of its script does: each letter a key of its own code with its text
  // (QTest's own typing knows Latin keys only).
  static void TypeInto(QWidget* widget, const QString& text) {
    for (const QChar letter : text)
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(letter.unicode()), QString(letter), Qt::NoModifier);
  }
  QRectF HighlightInPage(quint32 page) const {
    MainDocViewPageItem* item = ui_->View()->GetPageItem(page);
    const QRectF h = item->GetSearchHighlight();
    return QRectF(item->MapPointToPage(h.topLeft()), item->MapPointToPage(h.bottomRight())).normalized();
  }

  std::unique_ptr<UiDriver> ui_;
};

// The word is found four times, wherever and however it is drawn, each match highlighted over
// that word alone (not over al-lugha beside it); then the search says it went round and starts
// again. A single letter is found as well.
TEST_F(SearchWindowTest, ArabicWordIsFoundInTheOrderItIsTyped) {
  const std::filesystem::path file = ui_->Scratch("arabic.pdf");
  int status = 0;
  const std::string printed =
      Velmora::Testing::RunCommand("/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(kArabicFixture) +
                                       " " + Velmora::Testing::ShellQuote(file),
                                   &status);
  ASSERT_EQ(status, 0) << printed;
  const QJsonArray boxes = QJsonDocument::fromJson(QByteArray::fromStdString(printed)).array();
  ASSERT_EQ(boxes.size(), 4) << printed;
  ASSERT_TRUE(ui_->Open(file));
  SearchMessageCatcher messages;
  SearchTextDialog* dialog = OpenDialogFromTheMenu();
  ASSERT_NE(dialog, nullptr);
  TypeInto(dialog->GetTextEdit(), QString::fromUtf8("العربية"));
  const double top = ui_->Document()->GetPage(1)->GetCropBox().y();
  QList<int> found;
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Return);
    ASSERT_EQ(ui_->View()->GetSearchTextController()->GetLastMatchPage(), 1)
        << messages.texts.join(' ').toStdString();
    const QRectF hit = HighlightInPage(1);
    int which = -1;
    for (int i = 0; i < boxes.size(); ++i) {
      const QJsonArray b = boxes[i].toArray();
      const QRectF word(QPointF(b[0].toDouble(), top + b[2].toDouble()),
                        QPointF(b[1].toDouble(), top + b[3].toDouble()));
      if (word.contains(hit.center())) which = i;
      if (word.contains(hit.center())) {
        EXPECT_NEAR(hit.left(), word.left(), 2);
        EXPECT_NEAR(hit.right(), word.right(), 2);
      }
    }
    EXPECT_GE(which, 0) << hit.x() << " " << hit.y() << " " << hit.width() << " " << hit.height();
    found.append(which);
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, QList<int>({0, 1, 2, 3}));
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(' ').toStdString();
  QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Return);
  EXPECT_EQ(messages.texts, QStringList({SearchTextController::EndReachedText()}));
  EXPECT_EQ(ui_->View()->GetSearchTextController()->GetLastMatchPage(), 1);

  // One letter, ain, typed: found where the page shows its medial form too.
  messages.texts.clear();
  dialog->GetTextEdit()->clear();
  TypeInto(dialog->GetTextEdit(), QString::fromUtf8("ع"));
  QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Return);
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(' ').toStdString();
  EXPECT_EQ(ui_->View()->GetSearchTextController()->GetLastMatchPage(), 1);
}

// With Case-Sensitive off, words of other scripts are found typed in small letters or in
// capitals as the Unicode rules fold them: Cyrillic, and "STRASSE" for "Straße".
TEST_F(SearchWindowTest, WordsOfOtherScriptsFoundInEitherCase) {
  const std::filesystem::path file = ui_->Scratch("scripts.pdf");
  const char* spec = R"({"lines": [{"y": 700, "size": 16, "cells": [{"x": 72, "text": "КонсультантПлюс Straße"}]}]})";
  int status = 0;
  const std::string printed = Velmora::Testing::RunCommand(
      "/usr/bin/python3 " +
          Velmora::Testing::ShellQuote(std::filesystem::path(Velmora::Testing::Paths::Source()) /
                                       "tests/tools/scriptpage.py") +
          " " + Velmora::Testing::ShellQuote(file) + " " + Velmora::Testing::ShellQuote(spec),
      &status);
  ASSERT_EQ(status, 0) << printed;
  ASSERT_TRUE(ui_->Open(file));
  SearchMessageCatcher messages;
  SearchTextDialog* dialog = OpenDialogFromTheMenu();
  ASSERT_NE(dialog, nullptr);
  ASSERT_FALSE(dialog->GetCaseSensitiveBox()->isChecked());
  for (const char* word : {"консультантплюс", "STRASSE"}) {
    SCOPED_TRACE(word);
    messages.texts.clear();
    dialog->GetTextEdit()->clear();
    TypeInto(dialog->GetTextEdit(), QString::fromUtf8(word));
    QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Return);
    EXPECT_EQ(ui_->View()->GetSearchTextController()->GetLastMatchPage(), 1)
        << messages.texts.join(' ').toStdString();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(' ').toStdString();
  }
}

// A text file's lines of Arabic, Hebrew, Arabic with a Latin word and a number, and Latin, as
// the user meets them: each search hit is highlighted over the drawn word (the ink under it
// bounded by blank columns, at the place the page's layout draws the word), a drag over a
// drawn Arabic word with area selection copies that word as typed, and a click on the mixed
// line copies the line as typed. The words of the first line stand apart, each a token.
TEST_F(SearchWindowTest, TextFileRightToLeftWordsAreFoundAndSelectedWhereDrawn) {
  const QStringList lines = {QString::fromUtf8("عندي        قطط        كبيرة"),
                             QString::fromUtf8("שלום עולם"), QString::fromUtf8("اسمي Jeremy عندي 47 قطط"),
                             QStringLiteral("The quick brown fox")};
  const std::filesystem::path file = ui_->Scratch("rtl.txt");
  Velmora::Testing::WriteFile(file, (lines.join('\n') + '\n').toStdString());
  ASSERT_TRUE(ui_->Open(file));
  auto* text = dynamic_cast<TextDocument*>(ui_->Document());
  ASSERT_NE(text, nullptr);
  const Fenn::Document& source = *text->GetTextDocument();
  const Fenn::Font& font = *source.GetFont();
  Fenn::Font::LineLayout layout;
  // Every glyph found in some installed font: no missing-glyph box.
  const auto allShown = [&layout] {
    return !layout.glyphs.empty() && std::none_of(layout.glyphs.begin(), layout.glyphs.end(),
                                                  [](const auto& g) { return g.glyph == 0; });
  };
  font.LayOutLine(lines[0].toStdU16String(), layout);
  if (!allShown()) GTEST_SKIP() << "no installed font shows Arabic";

  // The page as the program draws it, two pixels a point.
  const Fenn::Page& page = *source.GetPage(1);
  constexpr double kScale = 2;
  QImage image(static_cast<int>(page.GetWidth() * kScale), static_cast<int>(page.GetHeight() * kScale),
               QImage::Format_Grayscale8);
  const double curve = 2.0;
  page.Render(Fenn::PixArray(image.bits(), image.width(), image.height(), Fenn::PixArray::kGray, {}, nullptr,
                             nullptr, -static_cast<std::int32_t>(image.bytesPerLine())),
              0, page.GetWidth(), 0, page.GetHeight(), 0, page.GetWidth(), 0, page.GetHeight(), 0, 2, nullptr,
              0, &curve);
  const auto inkInColumn = [&](double x, double top, double bottom) {
    const int column = static_cast<int>(x * kScale);
    if (column < 0 || column >= image.width()) return false;
    for (int row = static_cast<int>(top * kScale); row < static_cast<int>(bottom * kScale); ++row)
      if (row >= 0 && row < image.height() && qGray(image.pixel(column, row)) < 160) return true;
    return false;
  };
  // Where the page's layout draws the word `word` of line `line` (its first occurrence), in
  // points from the page's top-left corner.
  const double step = source.GetFontSize() + source.GetLineGap();
  const auto drawnWord = [&](int line, const QString& word) {
    const std::u16string typed = lines[line].toStdU16String();
    font.LayOutLine(typed, layout);
    const std::size_t at = typed.find(word.toStdU16String());
    double low = 1e9, high = -1e9;
    for (std::size_t k = at; k < at + static_cast<std::size_t>(word.size()); ++k) {
      low = std::min(low, layout.unitX[k]);
      high = std::max(high, layout.unitX[k] + layout.unitAdvance[k]);
    }
    const double size = source.GetFontSize();
    const double baseline = source.GetTop() + size + line * step;
    return QRectF(QPointF(source.GetLeft() + low * size, baseline - size),
                  QPointF(source.GetLeft() + high * size, baseline));
  };

  SearchMessageCatcher messages;
  SearchTextDialog* dialog = OpenDialogFromTheMenu();
  ASSERT_NE(dialog, nullptr);
  const struct {
    int line;
    const char* word;
  } searches[] = {{0, "كبيرة"}, {1, "עולם"}, {2, "Jeremy"}, {2, "47"}, {3, "brown"}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.word);
    dialog->GetTextEdit()->clear();
    TypeInto(dialog->GetTextEdit(), QString::fromUtf8(search.word));
    QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Return);
    ASSERT_EQ(ui_->View()->GetSearchTextController()->GetLastMatchPage(), 1)
        << messages.texts.join(' ').toStdString();
    // From the page's top-left corner, as the layout places the words.
    const QRectF hit = HighlightInPage(1).translated(-ui_->Document()->GetPage(1)->GetCropBox().topLeft());
    const QRectF word = drawnWord(search.line, QString::fromUtf8(search.word));
    EXPECT_NEAR(hit.left(), word.left(), 1);
    EXPECT_NEAR(hit.right(), word.right(), 1);
    EXPECT_NEAR(hit.center().y(), word.center().y(), 0.5 * step);
    // The glyphs' pixels: ink inside the hit near both its edges, none just outside it, where
    // the spaces beside the word are.
    // Rows between the x-height and the baseline, clear of the lines above and below.
    const double top = hit.bottom() - 0.6 * source.GetFontSize(),
                 bottom = hit.bottom() + 0.05 * source.GetFontSize();
    const double edge = 0.3 * hit.width();
    bool inkLeft = false, inkRight = false;
    for (double x = hit.left(); x < hit.left() + edge; x += 0.5)
      inkLeft = inkLeft || inkInColumn(x, top, bottom);
    for (double x = hit.right() - edge; x < hit.right(); x += 0.5)
      inkRight = inkRight || inkInColumn(x, top, bottom);
    EXPECT_TRUE(inkLeft);
    EXPECT_TRUE(inkRight);
    EXPECT_FALSE(inkInColumn(hit.left() - 1, top, bottom));
    EXPECT_FALSE(inkInColumn(hit.right() + 1, top, bottom));
  }
  dialog->close();
  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join(' ').toStdString();

  // The selection: area selection on, a drag across the word typed first on the first line,
  // drawn at its right, then Copy; then a click on the mixed line with area selection off, and Copy.
  Tolk::Error error;
  Tolk::Initialize(error, {Tolk::U8ToU16(Velmora::Testing::Paths::Data())}, std::u16string(), nullptr);
  ASSERT_TRUE(error.IsEmpty() || error.GetCode() == 0) << error.ToString();
  ConversionController* conversions = ui_->Controller()->GetConversionController();
  const auto copied = [&] {
    QGuiApplication::clipboard()->clear();
    ActionManager::Instance()->GetAction(80)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return conversions->GetRunningCount() == 0; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); }, 10000));
    return QGuiApplication::clipboard()->text().remove(QChar(0xFEFF)).trimmed();
  };
  Action* area = ActionManager::Instance()->GetAction(65);
  if (!area->isChecked()) area->trigger();
  const QRectF first = drawnWord(0, QString::fromUtf8("عندي"));
  ui_->Drag(1, QPointF(first.left() - 2, first.center().y() - 2),
            QPointF(first.right() + 2, first.center().y() + 2));
  EXPECT_EQ(copied(), QString::fromUtf8("عندي"));
  area->trigger();
  ASSERT_FALSE(area->isChecked());
  ui_->Click(1, drawnWord(2, QStringLiteral("Jeremy")).center());
  EXPECT_EQ(copied(), lines[2]);
  Tolk::UnInitialize(error);
}

}  // namespace
}  // namespace Velmora::Kax::Testing
