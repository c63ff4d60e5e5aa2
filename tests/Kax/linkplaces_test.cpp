// Where a click on a link or a bookmark leads in the program's window, and what it leaves alone:
// the place a destination names on its page (/XYZ left top, /FitH top, /FitR, a zoom), checked
// against `pdfinfo -dests` of the fixture and the page as pdftoppm draws it; a question before
// any address opens, and a word when the file named is not there; no conversion selection from
// a click that follows a link. Also Fit Width on a page whose crop box is smaller than its media
// box, the Zoom To dialog taking Return and keypad Enter, and the bookmark tree of each tab
// keeping its open branches and its scroll position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/PreviewPanel/bookmarkswidget.h"
#include "Kax/PreviewPanel/bookmarktreewidget.h"
#include "Kax/PreviewPanel/previewpaneltabbar.h"
#include "Kax/PreviewPanel/previewpanelwidget.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/maintabwidget.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/uidriver.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {
namespace linkplaces_test {

namespace fs = std::filesystem;
using namespace Velmora::Testing;

Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }

constexpr int kPages = 4;
// Objects: 1 catalog, 2 page tree, 3 outline root, pages 4.., their contents after them.
int PageObject(int n) { return 3 + n; }
std::string Ref(int object) { return std::to_string(object) + " 0 R"; }

// The links of page 1, top down, each 200 by 30 points across the page's middle.
enum LinkRow { kXyzLink, kFitHLink, kFitRLink, kZoomLink, kWebLink, kMissingUriLink, kMissingLaunchLink };
// A link's centre, in page units from the page's top left.
QPointF LinkCentre(int row) { return QPointF(306, 792 - (725 - 40 * row)); }

// Four letter pages striped every 50 points in a colour of their own, a dark bar under y = 400
// and y = 300; named destinations as a LaTeX file writes them (xyz, fith, fitr, zoom) that the
// links of page 1 name; an outline of explicit destinations to the same places and a go-to action
// with a zoom; a web address, a file: address and a launch action to files that are not there.
void WritePlacesPdf(const fs::path& path) {
  const std::string missing = (path.parent_path() / "missing.txt").string();
  const std::string xyz = "[" + Ref(PageObject(3)) + " /XYZ 72 400 null]";
  const std::string fith = "[" + Ref(PageObject(3)) + " /FitH 300]";
  const std::string fitr = "[" + Ref(PageObject(2)) + " /FitR 100 200 300 600]";
  const std::string zoom = "[" + Ref(PageObject(4)) + " /XYZ null 500 2]";
  const int firstItem = PageObject(kPages) + kPages + 1;
  const int firstLink = firstItem + 3;
  std::vector<std::string> bodies;
  bodies.push_back(
      "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageMode /UseOutlines /Names << /Dests << "
      "/Names [(fith) " +
      fith + " (fitr) " + fitr + " (xyz) " + xyz + " (zoom) " + zoom + "] >> >> >>");
  std::string kids;
  for (int n = 1; n <= kPages; ++n) kids += Ref(PageObject(n)) + " ";
  bodies.push_back("<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>");
  bodies.push_back("<< /Type /Outlines /First " + Ref(firstItem) + " /Last " + Ref(firstItem + 2) +
                   " /Count 3 >>");
  for (int n = 1; n <= kPages; ++n) {
    std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + Ref(PageObject(kPages) + n);
    if (n == 1) {
      page += " /Annots [";
      for (int i = 0; i < 7; ++i) page += Ref(firstLink + i) + " ";
      page += "]";
    }
    bodies.push_back(page + " >>");
  }
  for (int n = 1; n <= kPages; ++n) {
    std::string content;
    for (int k = 0; k < 16; ++k) {
      const double light = k % 2 == 0 ? 0.95 : 0.75;
      content += std::to_string(light - 0.15 * (n % 2)) + " " + std::to_string(light) + " " +
                 std::to_string(light - 0.1 * (n / 2)) + " rg 0 " + std::to_string(50 * k) + " 612 50 re f ";
    }
    content += "0.1 0.1 0.4 rg 60 388 400 12 re f 0.4 0.1 0.1 rg 60 288 300 12 re f";
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream");
  }
  bodies.push_back("<< /Title (Heading at 400) /Parent 3 0 R /Next " + Ref(firstItem + 1) + " /Dest " + xyz +
                   " >>");
  bodies.push_back("<< /Title (Band at 300) /Parent 3 0 R /Prev " + Ref(firstItem) + " /Next " +
                   Ref(firstItem + 2) + " /Dest " + fith + " >>");
  bodies.push_back("<< /Title (Twice the size) /Parent 3 0 R /Prev " + Ref(firstItem + 1) +
                   " /A << /S /GoTo /D " + zoom + " >> >>");
  const auto link = [](int row, const std::string& target) {
    const int top = 740 - 40 * row;
    return "<< /Type /Annot /Subtype /Link /Border [0 0 1] /Rect [206 " + std::to_string(top - 30) + " 406 " +
           std::to_string(top) + "] " + target + " >>";
  };
  bodies.push_back(link(kXyzLink, "/Dest (xyz)"));
  bodies.push_back(link(kFitHLink, "/Dest (fith)"));
  bodies.push_back(link(kFitRLink, "/A << /S /GoTo /D (fitr) >>"));
  bodies.push_back(link(kZoomLink, "/Dest (zoom)"));
  bodies.push_back(link(kWebLink, "/A << /S /URI /URI (https://example.org/paper?id=7) >>"));
  bodies.push_back(link(kMissingUriLink, "/A << /S /URI /URI (file://" + missing + ") >>"));
  bodies.push_back(link(kMissingLaunchLink, "/A << /S /Launch /F (missing-notes.txt) >>"));
  KaxOpenWritePdf(path, bodies);
}

// A destination as `pdfinfo -dests` lists it: its page, and the edges and zoom its view gives
// (NaN where none).
struct PeerPlace {
  int page = 0;
  double left = NAN;
  double top = NAN;
  double zoom = NAN;
};

std::map<std::string, PeerPlace> PeerDestinations(const fs::path& file) {
  std::map<std::string, PeerPlace> places;
  const QRegularExpression row(
      QStringLiteral("^\\s*(\\d+)\\s+\\[\\s*(\\w+)\\s*([^\\]]*)\\]\\s+\"(.*)\"\\s*$"));
  for (const QString& line :
       QString::fromStdString(RunCommand("pdfinfo -dests " + ShellQuote(file))).split('\n')) {
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch()) continue;
    const QStringList operands =
        m.captured(3).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const auto number = [&](int i) {
      bool ok = false;
      const double value = i < operands.size() ? operands[i].toDouble(&ok) : 0;
      return ok ? value : NAN;
    };
    PeerPlace place;
    place.page = m.captured(1).toInt();
    const QString view = m.captured(2);
    if (view == QLatin1String("XYZ")) {
      place.left = number(0);
      place.top = number(1);
      place.zoom = number(2);
    } else if (view == QLatin1String("FitH")) {
      place.top = number(0);
    } else if (view == QLatin1String("FitR")) {
      place.left = number(0);
      place.top = number(3);
    }
    places[m.captured(4).toStdString()] = place;
  }
  return places;
}

// The page as pdftoppm draws its crop box at the item's scale; null without pdftoppm.
QImage PeerPage(const fs::path& file, BasicPageItem* item, const fs::path& folder) {
  if (!HaveTool("pdftoppm")) return QImage();
  const std::string page = std::to_string(item->GetPageNo());
  const std::string root = (folder / ("peer" + page)).string();
  char dpi[32];
  std::snprintf(dpi, sizeof dpi, "%.6f", 96.0 * item->scale());
  RunCommand("pdftoppm -cropbox -png -singlefile -r " + std::string(dpi) + " -f " + page + " -l " + page +
             " " + ShellQuote(file) + " " + ShellQuote(root));
  return QImage(QString::fromStdString(root + ".png")).convertToFormat(QImage::Format_RGB888);
}

class LinkPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = std::make_unique<UiDriver>();
    ASSERT_TRUE(ui_->Started());
    ui_->Window()->resize(1100, 850);
    // No tip balloon over the pages.
    Act(63)->setChecked(false);
  }
  void TearDown() override { ui_.reset(); }

  ZoomComboBox* ZoomBox() const { return ui_->Window()->GetFooterToolBar()->GetZoomComboBox(); }
  // Types the zoom into the footer's box, as a user does: the box holds the keyboard focus for
  // its line.
  void TypeZoom(const QString& text) {
    QTest::mouseClick(ZoomBox()->lineEdit(), Qt::LeftButton);
    QTest::keyClick(ZoomBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ZoomBox(), text);
    QTest::keyClick(ZoomBox(), Qt::Key_Return);
  }
  // Waits until no jump is waiting, `page` is current and the pages in sight hold their images.
  bool Arrived(quint32 page) { return ViewKitWaitForArrival(ui_->View(), page); }
  void Home() {
    ui_->View()->GoToPage(1, true);
    ASSERT_TRUE(Arrived(1));
  }

  std::unique_ptr<UiDriver> ui_;
};

// Each destination from a bookmark and from a link of page 1, at 125 %: the page pdfinfo names
// comes up with the destination's top at the view's top edge and its left (where given) at the
// view's left edge, within a few pixels; a zoom given is taken and shown in the footer; the page
// is drawn as pdftoppm draws it; no click leaves a conversion selection.
TEST_F(LinkPlacesTest, BookmarksAndLinksGoToTheirPlaceOnThePage) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is needed";
  const fs::path file = ui_->Scratch("places.pdf");
  WritePlacesPdf(file);
  const std::map<std::string, PeerPlace> peer = PeerDestinations(file);
  ASSERT_EQ(peer.size(), 4u) << RunCommand("pdfinfo -dests " + ShellQuote(file));
  ASSERT_TRUE(ui_->Open(file));
  MainDocView* view = ui_->View();
  QTreeWidget* tree = ui_->ShowPanel(1)->GetBookmarksPage()->GetTree();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  TypeZoom(QStringLiteral("125"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetZoom() == 1.25; }, 10000)) << view->GetZoom();

  struct Case {
    const char* what;
    const char* name;  // the destination, as pdfinfo names it
    std::function<void()> click;
  };
  const auto bookmark = [&](int index) {
    return [&, index] {
      QTreeWidgetItem* item = tree->topLevelItem(index);
      tree->scrollToItem(item);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    };
  };
  const auto link = [&](int row) { return [&, row] { ui_->Click(1, LinkCentre(row)); }; };
  const std::vector<Case> cases = {
      {"bookmark /XYZ", "xyz", bookmark(0)},
      {"link to a name, /XYZ", "xyz", link(kXyzLink)},
      {"bookmark /FitH", "fith", bookmark(1)},
      {"link to a name, /FitH", "fith", link(kFitHLink)},
      {"link's go-to action, /FitR", "fitr", link(kFitRLink)},
      {"link, /XYZ with a zoom", "zoom", link(kZoomLink)},
      {"bookmark's go-to action, /XYZ with a zoom", "zoom", bookmark(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PeerPlace& place = peer.at(c.name);
    if (view->GetZoom() != 1.25) TypeZoom(QStringLiteral("125"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetZoom() == 1.25; }, 10000));
    Home();
    ASSERT_FALSE(ui_->Document()->HasConversionSelection());
    c.click();
    ASSERT_TRUE(Arrived(static_cast<quint32>(place.page))) << "on page " << view->GetCurrentPageNo();
    const double zoom = std::isnan(place.zoom) ? 1.25 : place.zoom;
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    EXPECT_EQ(ZoomBox()->currentText(), QString::number(zoom * 100) + QLatin1Char('%'));
    // The view's top left corner, in page units from the page's top left; a few pixels at most.
    const QPointF corner = ui_->FromViewport(static_cast<quint32>(place.page), QPoint(0, 0));
    const double pixel = 96.0 / 72 * zoom;
    EXPECT_NEAR(corner.y() * pixel, (792 - place.top) * pixel, 3.0) << corner.y();
    if (!std::isnan(place.left)) EXPECT_NEAR(corner.x() * pixel, place.left * pixel, 3.0) << corner.x();
    EXPECT_FALSE(ui_->Document()->HasConversionSelection());
    const QImage expected =
        PeerPage(file, view->GetPageItem(static_cast<quint32>(place.page)), ui_->Scratch(""));
    if (!expected.isNull())
      EXPECT_GE(ViewKitWaitForPage(view, static_cast<quint32>(place.page), expected, 30.0), 30.0);
  }

  // A re-layout after the jump keeps the place in sight: a narrower window.
  ui_->Window()->resize(ui_->Window()->size() - QSize(100, 60));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Arrived(4));
  const QPointF corner = ui_->FromViewport(4, QPoint(0, 0));
  EXPECT_NEAR(corner.y() * 96.0 / 72 * 2, (792 - 500) * 96.0 / 72 * 2, 3.0) << corner.y();
}

// Addresses and files the document names: every address is asked about first. No leaves the
// page, the zoom and the conversion selection as they were and hands nothing over; Yes hands the
// address over. A file: address or a launch action to a file that is not there: after Yes the
// user is told so, and nothing is handed over.
TEST_F(LinkPlacesTest, AddressesAskFirstAndMissingFilesAreTold) {
  const fs::path file = ui_->Scratch("places.pdf");
  WritePlacesPdf(file);
  ASSERT_TRUE(ui_->Open(file));
  MainDocView* view = ui_->View();
  Act(37)->trigger();  // Fit Page: page 1 whole in sight
  Home();
  // A selection made before, in the page's lower half.
  ui_->Drag(1, QPointF(80, 500), QPointF(500, 700));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui_->Document()->HasConversionSelection(); }, 5000));
  const double zoom = view->GetZoom();
  OpenRecorder recorder(ui_->Controller());

  const auto click = [&](int row, const char* answer, QString* question, QString* told) {
    AnswerModal ask(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
      *question = MessageText(dialog);
      ClickButton(dialog, QLatin1String(answer));
    });
    AnswerModal tell(IsA<KaxInfoMessageDialog>, [&](QWidget* dialog) {
      *told = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("m_okButton"));
    });
    ui_->Click(1, LinkCentre(row));
    EXPECT_TRUE(ask.Wait());
    if (QLatin1String(answer) == QLatin1String("m_yesButton")) (void)tell.Wait(3000);
    QTest::qWait(100);
  };

  QString question;
  QString told;
  click(kWebLink, "m_noButton", &question, &told);
  EXPECT_TRUE(question.contains(QLatin1String("https://example.org/paper?id=7"))) << question.toStdString();
  EXPECT_TRUE(recorder.urls.isEmpty());
  EXPECT_TRUE(ui_->Document()->HasConversionSelection());
  EXPECT_EQ(view->GetCurrentPageNo(), 1u);
  EXPECT_EQ(view->GetZoom(), zoom);

  click(kWebLink, "m_yesButton", &question, &told);
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0], QUrl(QStringLiteral("https://example.org/paper?id=7")));
  EXPECT_TRUE(told.isEmpty()) << told.toStdString();
  EXPECT_TRUE(ui_->Document()->HasConversionSelection());

  for (const auto& [row, name] : {std::pair{int(kMissingUriLink), "missing.txt"},
                                  std::pair{int(kMissingLaunchLink), "missing-notes.txt"}}) {
    SCOPED_TRACE(name);
    question.clear();
    told.clear();
    click(row, "m_yesButton", &question, &told);
    const QString path = KaxOpenQPath(ui_->Scratch(name));
    EXPECT_TRUE(question.contains(path)) << question.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("not found"))) << told.toStdString();
    EXPECT_TRUE(told.contains(path)) << told.toStdString();
    EXPECT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(view->GetCurrentPageNo(), 1u);
  }
}

// A page whose crop box (489.6 by 633.6 points, off the origin) is smaller than its media box:
// Fit Width makes the page shown as wide as the view, Fit Page fits it whole, and each shows it
// as pdftoppm draws the crop box.
TEST_F(LinkPlacesTest, FitWidthAndFitPageFitTheCropBox) {
  const fs::path file = ui_->Scratch("cropped.pdf");
  const std::string content =
      "0.2 0.5 0.8 rg 0 0 612 792 re f 1 1 1 rg 61.2 79.2 489.6 633.6 re f "
      "0.8 0.1 0.1 rg 61.2 79.2 100 100 re f 0.1 0.6 0.1 rg 450.8 612.8 100 100 re f";
  KaxOpenWritePdf(
      file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [61.2 79.2 550.8 712.8] "
             "/Contents 4 0 R >>",
             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
  ASSERT_TRUE(ui_->Open(file));
  MainDocView* view = ui_->View();
  ui_->Window()->ShowPreviewPanel(false);
  QCoreApplication::processEvents();
  BasicPageItem* item = view->GetPageItem(1);

  Act(38)->trigger();  // Fit Width
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
  const double width = view->GetViewportSize().width();
  EXPECT_NEAR(item->sceneBoundingRect().width(), width - 2 * view->GetPageMargin(), 3.0) << width;
  QImage expected = PeerPage(file, item, ui_->Scratch(""));

  if (!expected.isNull()) EXPECT_GE(ViewKitWaitForPage(view, 1, expected, 30.0), 30.0);

  Act(37)->trigger();  // Fit Page
  ASSERT_TRUE(ViewKitWaitForVisibleImages(view));
  const QRectF shown = item->sceneBoundingRect();
  const QSizeF viewport = view->GetViewportSize();
  EXPECT_LE(shown.width(), viewport.width());
  EXPECT_LE(shown.height(), viewport.height() + 1);
  // One side fills the view, less the margins.
  EXPECT_TRUE(std::abs(shown.height() - (view->height() - 2 * view->GetPageMargin())) < 3 ||
              std::abs(shown.width() - (viewport.width() - 2 * view->GetPageMargin())) < 3)
      << shown.width() << " x " << shown.height() << " in " << viewport.width() << " x " << viewport.height();
  expected = PeerPage(file, item, ui_->Scratch(""));
  if (!expected.isNull()) EXPECT_GE(ViewKitWaitForPage(view, 1, expected, 30.0), 30.0);
}

// View > Zoom To: the zoom typed, then Return or keypad Enter, is applied and shown.
TEST_F(LinkPlacesTest, ZoomToTakesReturnAndEnter) {
  const fs::path file = ui_->Scratch("places.pdf");
  WritePlacesPdf(file);
  ASSERT_TRUE(ui_->Open(file));
  MainDocView* view = ui_->View();
  for (const auto& [typed, key, modifiers, zoom] :
       {std::tuple{"150", Qt::Key_Return, Qt::NoModifier, 1.5},
        std::tuple{"75", Qt::Key_Enter, Qt::KeypadModifier, 0.75}}) {
    SCOPED_TRACE(typed);
    bool closed = false;
    AnswerModal answer(IsA<ZoomToDialog>,
                       [&, typed = typed, key = key, modifiers = modifiers](QWidget* dialog) {
                         // The keys go where the dialog's focus is: its zoom box.
                         QWidget* focus = static_cast<ZoomToDialog*>(dialog)->GetZoomComboBox();
                         if (dialog->focusWidget()) EXPECT_EQ(dialog->focusWidget(), focus);
                         QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
                         QTest::keyClicks(focus, QString::fromLatin1(typed));
                         QTest::keyClick(focus, key, modifiers);
                         closed = !dialog->isVisible();
                         if (!closed) static_cast<QDialog*>(dialog)->reject();
                       });
    Act(35)->trigger();
    ASSERT_TRUE(answer.Answered());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(QTest::qWaitFor([&, zoom = zoom] { return view->GetZoom() == zoom; }, 10000))
        << view->GetZoom();
    EXPECT_EQ(ZoomBox()->currentText(), QString::fromLatin1(typed) + QLatin1Char('%'));
  }
}

// An outline of eighty closed branches in one tab and another document in a second: the first
// tab's tree gets back its open branches, the one deeper branch opened inside them, its scroll
// position and its current item after a visit to the other tab; the other tab's tree shows its
// own outline.
TEST_F(LinkPlacesTest, TheBookmarkTreeOfEachTabKeepsItsState) {
  const fs::path deep = ui_->Scratch("outline.pdf");
  {
    // Branch k holds a closed kid "k.1" holding the leaf "k.1.1", and the leaf "k.2".
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
        "<< /Type /Outlines /First 5 0 R /Last " + Ref(5 + 4 * 79) + " /Count 80 >>"};
    for (int k = 0; k < 80; ++k) {
      const int self = 5 + 4 * k;
      std::string item = "<< /Title (Branch " + std::to_string(k + 1) +
                         ") /Parent 4 0 R /Dest [3 0 R /Fit] /First " + Ref(self + 1) + " /Last " +
                         Ref(self + 3) + " /Count -2";
      if (k > 0) item += " /Prev " + Ref(self - 4);
      if (k < 79) item += " /Next " + Ref(self + 4);
      bodies.push_back(item + " >>");
      bodies.push_back("<< /Title (" + std::to_string(k + 1) + ".1) /Parent " + Ref(self) +
                       " /Dest [3 0 R /Fit] /First " + Ref(self + 2) + " /Last " + Ref(self + 2) +
                       " /Count -1 /Next " + Ref(self + 3) + " >>");
      bodies.push_back("<< /Title (" + std::to_string(k + 1) + ".1.1) /Parent " + Ref(self + 1) +
                       " /Dest [3 0 R /Fit] >>");
      bodies.push_back("<< /Title (" + std::to_string(k + 1) + ".2) /Parent " + Ref(self) + " /Prev " +
                       Ref(self + 1) + " /Dest [3 0 R /Fit] >>");
    }
    KaxOpenWritePdf(deep, bodies);
  }
  const fs::path other = ui_->Scratch("places.pdf");
  WritePlacesPdf(other);
  ASSERT_TRUE(ui_->Open(deep));
  QTreeWidget* tree = ui_->ShowPanel(1)->GetBookmarksPage()->GetTree();
  ASSERT_EQ(tree->topLevelItemCount(), 80);

  // Opened with the keyboard, as a user would: the branches 3 and 30, and 30's first kid.
  const auto open = [&](QTreeWidgetItem* item) {
    tree->setFocus();
    tree->setCurrentItem(item);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
  };
  open(tree->topLevelItem(2));
  open(tree->topLevelItem(29));
  open(tree->topLevelItem(29)->child(0));
  tree->setCurrentItem(tree->topLevelItem(29)->child(0)->child(0));
  tree->scrollToItem(tree->topLevelItem(24), QAbstractItemView::PositionAtTop);
  QCoreApplication::processEvents();
  const auto expanded = [&] {
    QStringList names;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
      QTreeWidgetItem* item = stack.back();
      stack.pop_back();
      if (item->isExpanded()) names << item->text(0);
      for (int i = item->childCount() - 1; i >= 0; --i) stack.push_back(item->child(i));
    }
    return names;
  };
  const QStringList before = expanded();
  ASSERT_EQ(before, QStringList({"Branch 3", "Branch 30", "30.1"}));
  const QString top = tree->itemAt(0, 0)->text(0);
  const int scroll = tree->verticalScrollBar()->value();
  ASSERT_EQ(top, QStringLiteral("Branch 25"));

  ASSERT_TRUE(ui_->Open(other));
  MainTabBar* bar = ui_->Window()->GetMainTabWidget()->GetMainTabBar();
  ASSERT_EQ(bar->count(), 2);
  EXPECT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Heading at 400"));
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 80; }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(expanded(), before);
  EXPECT_EQ(tree->itemAt(0, 0)->text(0), top);
  EXPECT_EQ(tree->verticalScrollBar()->value(), scroll);
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("30.1.1"));

  // And back to the second tab: its tree as it was left, untouched by the first's.
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 3; }, 10000));
  EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
}

}  // namespace linkplaces_test
}  // namespace Velmora::Kax::Testing
