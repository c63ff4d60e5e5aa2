// The small dialogs: go to page, zoom to and page range with their shared background, the search
// dialog's signals, the first-step hint balloons, the quick-start tips and the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "Kax/Dialogs/bubblehintdialog.h"
#include "Kax/Dialogs/searchtextdialog.h"
#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxmessagedialog.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"
#include "Kax/smalldialogscontroller.h"
#include "tests/Kax/guikit.h"

namespace Velmora::Kax::Testing {

namespace smalldialogs_test {

// Gives false when the window is not on the screen within Qt's default waiting time. Callers wrap
// it in ASSERT_TRUE, so no click, key or grab goes to a window that has not been drawn.
bool ShowAndWait(QWidget* widget) {
  widget->show();
  return QTest::qWaitForWindowExposed(widget);
}

// Channels of two colours differ by at most `tolerance`.
::testing::AssertionResult ColourNear(QColor got, QColor want, int tolerance) {
  // Each channel has to pass on its own, so a large error in one is not averaged away by the other
  // two. Alpha is not compared, and a tolerance of 0 asks for the exact colour.
  if (std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
      std::abs(got.blue() - want.blue()) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.name().toStdString() << ", want "
                                       << want.name().toStdString();
}

// The colour of a linear gradient from c0 at p0 to c1 at p1 at the pixel (x, y), padded beyond
// its ends.
QColor GradientAt(QPointF p0, QPointF p1, QColor c0, QColor c1, int x, int y) {
  // The axis of the gradient. The two ends must differ, because its squared length is the divisor
  // below.
  const QPointF d = p1 - p0;
  // Measured from the centre of the pixel, hence the halves.
  const QPointF p = QPointF(x + 0.5, y + 0.5) - p0;
  // The projection of the pixel on the axis as a fraction of its length, clamped so that pixels
  // past an end take that end's colour. With p0 (0,145) and p1 (300,55), pixel (1,198) gives -4365
  // / 98100 and so t = 0, while pixel (298,198) gives 84735 / 98100, about 0.864.
  const double t = std::clamp((p.x() * d.x() + p.y() * d.y()) / (d.x() * d.x() + d.y() * d.y()), 0.0, 1.0);
  // The added half turns the truncation of int() into rounding. From 10 to 62 at t = 0.864 the sum
  // is about 55.4, which gives 55.
  const auto mix = [t](int a, int b) { return int(a + t * (b - a) + 0.5); };
  return QColor(mix(c0.red(), c1.red()), mix(c0.green(), c1.green()), mix(c0.blue(), c1.blue()));
}

// Converted to the same format as LabelImage's result, because QImage counts pictures of different
// formats as unequal. A file that cannot be read yields a null image, which the caller has to rule
// out before comparing.
QImage ResourceImage(const QString& relativePath) {
  return QImage(GetResDirPath(false) + relativePath).convertToFormat(QImage::Format_ARGB32);
}

// The picture the label holds, not a grab of the label, so its layout and scaling on the screen
// play no part in the comparison.
QImage LabelImage(const QLabel* label) { return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32); }

}  // namespace smalldialogs_test

using namespace smalldialogs_test;

// Puts each text in the field and presses the OK button. An accepted page closes the dialog
// without a message; a refused one brings up the message box and leaves the dialog open with the
// text selected.
TEST(KaxSmallDialogsTest, GoToPageAcceptsOnlyAPageOfTheDocument) {
  // The cases sit on the edges of the range 1 to count: empty, zero, the first page, the last page
  // and one past it. 4294967296 is 2 to the power of 32, one more than a quint32 can hold, and has
  // to be refused like any other page beyond the end.
  const struct {
    quint32 count;
    const char* text;
    bool accepted;
  } cases[] = {
      {1, "1", true},   {1, "", false},          {1, "0", false},  {1, "2", false},
      {1, "4294967296", false}, {40, "1", true}, {40, "40", true}, {40, "30", true},
      {40, "41", false}, {40, "0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " pages, \"" + c.text + "\"");
    GoToPageDialog dialog;
    dialog.SetPageCount(c.count);
    dialog.SetCurrentPageNo(1);
    ASSERT_TRUE(ShowAndWait(&dialog));
    dialog.GetPageField()->setText(QString::fromLatin1(c.text));
    // Nothing is selected before the click, so the selection checked after a refusal can only come
    // from the dialog's handling of it.
    dialog.GetPageField()->deselect();
    QString message;
    // Set up before the click, because the message box is modal and has to be answered while the
    // click is still being handled. The text is read before the box is accepted.
    AnswerModal answer(IsA<KaxMessageDialog>, [&](QWidget* modal) {
      message = MessageText(modal);
      static_cast<QDialog*>(modal)->accept();
    });
    ASSERT_TRUE(ClickButton(&dialog, QStringLiteral("GoToPageDialog_m_okButton")));
    if (c.accepted) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_FALSE(dialog.isVisible());
      // No message may appear on the way to an accepted page.
      EXPECT_FALSE(answer.Answered());
      EXPECT_EQ(dialog.GetPageNo(), QString::fromLatin1(c.text).toUInt());
    } else {
      EXPECT_TRUE(answer.Answered());
      EXPECT_EQ(message, GoToPageDialog::InvalidPageText());
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      // The refused text stays in the field and is selected whole, so the next typing replaces it.
      // For the empty text both sides are empty.
      EXPECT_EQ(dialog.GetPageField()->selectedText(), QString::fromLatin1(c.text));
    }
  }
}

// Checks the field by itself: the current page is preselected when the dialog opens, and
// characters that are not digits are dropped as they are typed.
TEST(KaxSmallDialogsTest, GoToPageFieldTakesDigitsOnlyAndOpensSelected) {
  GoToPageDialog dialog;
  dialog.SetPageCount(40);
  dialog.SetCurrentPageNo(17);
  ASSERT_TRUE(ShowAndWait(&dialog));
  QLineEdit* field = dialog.GetPageField();
  EXPECT_EQ(field->selectedText(), QStringLiteral("17"));
  field->clear();
  // Sent as single key presses, so every character has to pass the field's own filter. Of these
  // ten only the 3 and the 2 are digits, which leaves "32" in the order typed.
  QTest::keyClicks(field, QStringLiteral("a-3+.b,2 e"));
  EXPECT_EQ(field->text(), QStringLiteral("32"));
  EXPECT_EQ(field->size(), QSize(85, 26));
}

// Return in the box must neither send a zoom request nor rewrite the text. The requests are
// collected through a direct connection, so one would be in the list by the time keyClick returns.
TEST(KaxSmallDialogsTest, ReturnInTheZoomDialogsBoxAppliesNothing) {
  ZoomToDialog dialog;
  ZoomComboBox* box = dialog.GetZoomComboBox();
  QVariantList requested;
  QObject::connect(box, &ZoomComboBox::ZoomRequested, box, [&](QVariant value) { requested << value; });
  // A zoom that is no preset: only the box's own Return handling would turn it into a request.
  dialog.SetZoomText(QStringLiteral("66,5%"));
  ASSERT_TRUE(ShowAndWait(&dialog));
  // Sent to the box's inner line edit, where a user's typing goes, so that the box's own key
  // handling gets its chance to react.
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(requested.isEmpty());
  EXPECT_EQ(dialog.GetZoomText(), QStringLiteral("66,5%"));
}

// OK does not judge the range: an empty text and the malformed "x-" close the dialog just as a
// proper list does, and GetRange hands the text back unchanged. Whoever uses the range has to
// check it.
TEST(KaxSmallDialogsTest, PageRangeClosesOnOkWithAnyText) {
  for (const char* text : {"", "4-9, 11, 14-19", "x-"}) {
    SCOPED_TRACE(text);
    SelectPageRangeDialog dialog;
    ASSERT_TRUE(ShowAndWait(&dialog));
    ASSERT_TRUE(TypeInto(&dialog, QStringLiteral("SelectPageRangeDialog_m_rangeLineEdit"), QString::fromLatin1(text)));
    ASSERT_TRUE(ClickButton(&dialog, QStringLiteral("OK")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetRange(), QString::fromLatin1(text));
  }
}

// Shows each dialog, tries to resize it, then grabs it and compares single pixels with the grey
// body and with the gradient computed by GradientAt. Since the ends of the gradient are functions
// of the size, the test holds whatever size the fonts give a dialog.
TEST(KaxSmallDialogsTest, BackgroundsAndFixedSizes) {
  const QColor body(223, 223, 223);
  const QColor start(10, 10, 10);
  const QColor end(62, 63, 63);
  // Gradient ends as functions of the size, and whether the body is grey.
  using Ends = std::function<std::pair<QPointF, QPointF>(int w, int h)>;
  // For a dialog of 300 by 200 the gradient runs from (0,145) to (300,55), so it rises to the
  // right across the band at the bottom.
  const Ends at55 = [](int w, int h) { return std::make_pair(QPointF(0, h - 55), QPointF(w, 55)); };
  const Ends at58 = [](int w, int h) { return std::make_pair(QPointF(0, h - 58), QPointF(w, 58)); };
  const struct {
    const char* name;
    // A factory rather than a dialog, so that each one is built only when its case runs. The
    // loop's unique_ptr takes ownership of the result.
    std::function<QDialog*()> make;
    Ends ends;
    // The colour at the far end. The near end is `start` in every case.
    QColor end;
    bool grey;
  } cases[] = {
      {"go to page", [] { return new GoToPageDialog; }, at55, end, true},
      {"zoom to", [] { return new ZoomToDialog; }, at58, end, false},
      {"page range", [] { return new SelectPageRangeDialog; }, at55, end, true},
      {"search", [] { return new SearchTextDialog(QString(), false, false); }, at55, end, true},
      {"tips", [] { return new QuickStartTipsDialog; },
       [](int w, int h) { return std::make_pair(QPointF(0, h - 55), QPointF(w, h)); }, QColor(63, 63, 63), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> dialog(c.make());
    ASSERT_TRUE(ShowAndWait(dialog.get()));
    const QSize painted = dialog->size();
    // Painted once, the size stays.
    dialog->resize(painted + QSize(120, 60));
    // Lets a resize that is still pending take effect, so that the size check below cannot pass
    // too early.
    QApplication::processEvents();
    EXPECT_EQ(dialog->size(), painted);
    const QImage image = dialog->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    if (c.grey) {
      // The flat body is compared exactly, near the top left corner and near the right edge 61
      // rows above the bottom. With the gradient sample at h - 54 below, this pins the top of the
      // band to within a few rows.
      EXPECT_TRUE(ColourNear(image.pixelColor(2, 2), body, 0));
      EXPECT_TRUE(ColourNear(image.pixelColor(w - 3, h - 61), body, 0));
    }
    const auto [p0, p1] = c.ends(w, h);
    // Both feet of the band, the middle of its bottom edge, and a point near its top left.
    for (const QPoint p : {QPoint(1, h - 2), QPoint(w - 2, h - 2), QPoint(w / 2, h - 2), QPoint(3, h - 54)}) {
      SCOPED_TRACE(std::to_string(p.x()) + "," + std::to_string(p.y()));
      // The tolerance of 3 leaves room for the painter's rounding, which need not match that of
      // GradientAt.
      EXPECT_TRUE(ColourNear(image.pixelColor(p), GradientAt(p0, p1, start, c.end, p.x(), p.y()), 3));
    }
    // The band darkens toward its start: its left foot is the darker end.
    EXPECT_LE(image.pixelColor(1, h - 2).red(), image.pixelColor(w - 2, h - 2).red());
  }
}

// Builds a search dialog and writes each signal it sends into one list of strings, so that a test
// can compare the signals, their arguments and their order in a single step.
class KaxSearchDialogTest : public ::testing::Test {
 public:
  // Public: the cases' actions reach them through a pointer to this fixture.
  void Make(const QString& text) {
    // Replaces the dialog of the previous case, if there is one; the old one is destroyed along
    // with its connections.
    dialog_ = std::make_unique<SearchTextDialog>(text, false, false);
    // The dialog is also the context object of the connections, so they end with it.
    QObject* d = dialog_.get();
    QObject::connect(dialog_.get(), &SearchTextDialog::SetSearchText, d, [this](QString t) { log_ << "text:" + t; });
    // The argument is logged as 1 or 0, for example "whole:1" when the box is ticked.
    QObject::connect(dialog_.get(), &SearchTextDialog::SetWholeWords, d,
                     [this](bool on) { log_ << QStringLiteral("whole:%1").arg(on); });
    QObject::connect(dialog_.get(), &SearchTextDialog::SetCaseSensitive, d,
                     [this](bool on) { log_ << QStringLiteral("case:%1").arg(on); });
    QObject::connect(dialog_.get(), &SearchTextDialog::SearchNext, d, [this] { log_ << "next"; });
    QObject::connect(dialog_.get(), &SearchTextDialog::CancelSearch, d, [this] { log_ << "cancel"; });
    ASSERT_TRUE(ShowAndWait(dialog_.get()));
  }
  QPushButton* Search() const { return dialog_->GetSearchButton(); }
  // Hands over the log and leaves it empty, so the next case starts without the signals of this
  // one.
  QStringList Take() { return std::exchange(log_, {}); }

  std::unique_ptr<SearchTextDialog> dialog_;
  QStringList log_;
};

// Each case makes a dialog with a stored text, acts on it, and then checks the signals sent, the
// label and state of the search button, and whether the dialog is still open. The label reads
// "Next" after a request and goes back to "Search" when an option changes or the dialog is
// cancelled.
TEST_F(KaxSearchDialogTest, EventSequencesAndTheirSignals) {
  const struct {
    const char* name;
    // The text the dialog is opened with. It counts as already known: a search that leaves it
    // unedited sends "next" without "text:".
    const char* stored;
    std::function<void(KaxSearchDialogTest*)> act;
    QStringList signalsSent;
    const char* label;
    bool enabled;
    bool visible;
  } cases[] = {
      {"empty stored text", "", [](KaxSearchDialogTest*) {}, {}, "Search", false, true},
      {"first character typed", "",
       [](KaxSearchDialogTest* t) { QTest::keyClicks(t->dialog_->GetTextEdit(), "G"); }, {}, "Search", true, true},
      {"two requests, one edit", "",
       [](KaxSearchDialogTest* t) {
         // Typing alone sends nothing. The first click sends the edited text and then the request;
         // the second finds the text unchanged and sends only the request.
         QTest::keyClicks(t->dialog_->GetTextEdit(), "Gamma");
         QTest::mouseClick(t->Search(), Qt::LeftButton);
         QTest::mouseClick(t->Search(), Qt::LeftButton);
       },
       {"text:Gamma", "next", "next"}, "Next", true, true},
      {"typing more after a search", "",
       [](KaxSearchDialogTest* t) {
         QTest::keyClicks(t->dialog_->GetTextEdit(), "Gam");
         QTest::mouseClick(t->Search(), Qt::LeftButton);
         // An edit after a search leaves the label at "Next", yet the following click has to send
         // the whole new text, "Gamma", before its request.
         QTest::keyClicks(t->dialog_->GetTextEdit(), "ma");
         EXPECT_EQ(t->Search()->text(), QStringLiteral("Next"));
         QTest::mouseClick(t->Search(), Qt::LeftButton);
       },
       {"text:Gam", "next", "text:Gamma", "next"}, "Next", true, true},
      {"stored text searched unedited", "Alpha",
       [](KaxSearchDialogTest* t) { QTest::mouseClick(t->Search(), Qt::LeftButton); }, {"next"}, "Next", true,
       true},
      {"check boxes after a search", "Alpha",
       [](KaxSearchDialogTest* t) {
         QTest::mouseClick(t->Search(), Qt::LeftButton);
         // A box reports its new state at once, without waiting for a search. The whole words box
         // is clicked twice, so it reports 1 and later 0.
         QTest::mouseClick(t->dialog_->GetWholeWordsBox(), Qt::LeftButton);
         QTest::mouseClick(t->dialog_->GetCaseSensitiveBox(), Qt::LeftButton);
         QTest::mouseClick(t->dialog_->GetWholeWordsBox(), Qt::LeftButton);
       },
       {"next", "whole:1", "case:1", "whole:0"}, "Search", true, true},
      {"Return in the field runs one request", "Alpha",
       [](KaxSearchDialogTest* t) { QTest::keyClick(t->dialog_->GetTextEdit(), Qt::Key_Return); }, {"next"}, "Next",
       true, true},
      {"Return with Search disabled", "",
       [](KaxSearchDialogTest* t) { QTest::keyClick(t->dialog_.get(), Qt::Key_Return); }, {"next"}, "Next", false,
       true},
      {"other keys do nothing", "Alpha",
       [](KaxSearchDialogTest* t) {
         // Key_Enter is the key of the number pad and differs from Key_Return, which does start a
         // search. The keys go to the dialog itself, not to the field.
         for (Qt::Key key : {Qt::Key_F5, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Tab})
           QTest::keyClick(t->dialog_.get(), key);
       },
       {}, "Search", true, true},
      {"Escape after a search closes", "Alpha",
       [](KaxSearchDialogTest* t) {
         QTest::mouseClick(t->Search(), Qt::LeftButton);
         // Sent to the field, so Escape has to work while the user is typing. It sends "cancel",
         // closes the dialog and sets the label back to "Search".
         QTest::keyClick(t->dialog_->GetTextEdit(), Qt::Key_Escape);
       },
       {"next", "cancel"}, "Search", true, false},
      {"Cancel closes", "Alpha",
       [](KaxSearchDialogTest* t) { QTest::mouseClick(t->dialog_->GetCancelButton(), Qt::LeftButton); },
       {"cancel"}, "Search", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for every case, so no label, edit or box state carries over.
    Make(QString::fromLatin1(c.stored));
    c.act(this);
    EXPECT_EQ(Take(), c.signalsSent);
    EXPECT_EQ(Search()->text(), QString::fromLatin1(c.label));
    EXPECT_EQ(Search()->isEnabled(), c.enabled);
    EXPECT_EQ(dialog_->isVisible(), c.visible);
  }
}

// The fixed properties of the window: its name and title, its least size, its modality, and the
// state of the field and the search button when it opens.
TEST_F(KaxSearchDialogTest, FormAndWindow) {
  Make(QStringLiteral("Beta"));
  EXPECT_EQ(dialog_->objectName(), QStringLiteral("Velmora__Kax__SearchTextDialog"));
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Search Text"));
  // Never smaller than its design, wider where its texts need it.
  EXPECT_GE(dialog_->width(), 400);
  EXPECT_GE(dialog_->height(), 250);
  // Equal limits mean that the user cannot resize the dialog, however wide its texts have made it.
  EXPECT_EQ(dialog_->minimumSize(), dialog_->maximumSize());
  EXPECT_EQ(dialog_->windowModality(), Qt::ApplicationModal);
  // The stored text opens selected, so typing replaces it.
  EXPECT_EQ(dialog_->GetTextEdit()->selectedText(), QStringLiteral("Beta"));
  EXPECT_GE(dialog_->GetTextEdit()->width(), 184);
  EXPECT_LT(dialog_->GetTextEdit()->geometry().right(), Search()->geometry().left());
  // The button is the default by explicit choice. With autoDefault off it does not take or lose
  // that role through the focus.
  EXPECT_TRUE(Search()->isDefault());
  EXPECT_FALSE(Search()->autoDefault());
}

// Gives each test a shown main window of a set size with its bubble controller switched on. The
// controller is reached through the window, so the pointer is good only as long as window_ lives.
class KaxBalloonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>(nullptr);
    window_->resize(900, 600);
    ASSERT_TRUE(ShowAndWait(window_.get()));
    bubbles_ = window_->GetBubbleHintController();
    bubbles_->SetBubblesEnabled(true);
  }
  // The action belongs to a manager shared by the whole process, so a test that unchecks it would
  // change the windows of later tests. gtest also runs this after a failed assertion in the test
  // body.
  void TearDown() override { ActionManager::Instance()->GetAction(45)->setChecked(true); }

  std::unique_ptr<MainWindow> window_;
  BubbleHintController* bubbles_ = nullptr;
};

// Recomputes each balloon's size from the fonts in use instead of fixed pixels. The width is that
// of the measure text plus a margin; the height is the pointer plus a number of caption lines plus
// a margin.
TEST_F(KaxBalloonTest, SizesFollowTheMeasureTextAndTheCaption) {
  // `k` counts caption line heights. If a line is 19 high, step 2 gives 25 + 7 * 19 + 10 = 168,
  // and step 0 gives 30 + 4 * 19 = 106.
  const struct {
    int step;
    int pointerHeight;
    int k;
    int extraWidth;
    int extraHeight;
  } cases[] = {{0, 30, 4, 30, 0}, {1, 25, 5, 30, 0}, {2, 25, 7, 10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // On the stack although it has a parent: it is destroyed at the end of each round, before the
    // window, and so leaves the parent's list of children in time.
    BubbleHintDialog balloon(8, 21, c.pointerHeight, c.step, window_.get());
    const QLabel* caption = balloon.GetCaptionLabel();
    const QLabel* description = balloon.GetDescriptionLabel();
    EXPECT_EQ(caption->font().pixelSize(), 16);
    EXPECT_EQ(description->font().pixelSize(), 11);
    // Measured with the label's own font, so the expected width follows the fonts of the machine.
    const int measured = QFontMetrics(description->font()).boundingRect(BubbleHintDialog::MeasureText(c.step)).width();
    const int line = QFontMetrics(caption->font()).boundingRect(caption->text()).height();
    EXPECT_EQ(balloon.width(), measured + c.extraWidth);
    EXPECT_EQ(balloon.height(), c.pointerHeight + c.k * line + c.extraHeight);
    // The measure text is one of the description's lines.
    EXPECT_TRUE(description->text().split('\n').contains(BubbleHintDialog::MeasureText(c.step)));
  }
  const QString last = BubbleHintDialog::DescriptionText(2);
  EXPECT_TRUE(last.contains(QStringLiteral("To DISABLE these helper balloons")));
  EXPECT_TRUE(last.contains(QStringLiteral("\"Show Tip Balloons\"")));
}

// Finds the pointer by its pixels. The window is grabbed without and with the balloon, and one
// point on each side of the pointer's vertical side is compared: the outer one must be unchanged,
// the inner one must show the balloon's colour blended over the window.
TEST_F(KaxBalloonTest, FirstPointerFollowsTheMainToolbarAndTheCloseButtonDoesNothing) {
  BubbleHintDialog* balloon = window_->GetBubble(0);
  const int t = balloon->GetPointerHeight();
  // Taken once, so that both rounds put the balloon in the same place whatever the toolbar does to
  // the position.
  const QPoint origin = window_->GetBubbleHintPosition(0);
  for (const bool toolbar : {true, false}) {
    SCOPED_TRACE(toolbar);
    ActionManager::Instance()->GetAction(45)->setChecked(toolbar);
    // In the second round the balloon of the first is still up and would otherwise be part of the
    // background. Enabling the bubbles again makes sure that ShowBubble has an effect after the
    // hide.
    bubbles_->HideBubble();
    bubbles_->SetBubblesEnabled(true);
    balloon->move(origin);
    // The change of the toolbar and the hiding have to be laid out before the grab, or the two
    // pictures would differ for reasons other than the balloon.
    QApplication::processEvents();
    const QImage behind = window_->grab().toImage();
    bubbles_->ShowBubble(0);
    // Showing a bubble may place it anew, so it is moved back to the common origin before the
    // second grab.
    balloon->move(origin);
    ASSERT_TRUE(balloon->isVisible());
    const QImage shown = window_->grab().toImage();
    // The pointer's vertical side is at x = 30 with the toolbar and at x = 20 without it. The
    // points 3 to the left and 2 to the right therefore tell the two shapes apart.
    const int x0 = toolbar ? 30 : 20;
    // Just left of the pointer's vertical side, and just inside it.
    const QPoint outside = balloon->mapTo(window_.get(), QPoint(x0 - 3, t - 3));
    const QPoint inside = balloon->mapTo(window_.get(), QPoint(x0 + 2, t - 3));
    EXPECT_EQ(shown.pixelColor(outside), behind.pixelColor(outside));
    const QColor under = behind.pixelColor(inside);
    // Paints `top` over `back` with an opacity of 230 out of 255. For a grey of 76 over 200 this
    // gives (17480 + 5000) / 255 = 88.
    const auto blend = [](int top, int back) { return (top * 230 + back * 25) / 255; };
    EXPECT_TRUE(ColourNear(shown.pixelColor(inside),
                           QColor(blend(76, under.red()), blend(76, under.green()), blend(76, under.blue())), 3));
  }
  PixmapButton* close = balloon->GetCloseButton();
  ASSERT_NE(close, nullptr);
  // The click must leave both the balloon and the controller's state as they were.
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(balloon->isVisible());
  EXPECT_TRUE(bubbles_->IsBubbleShown());
}

// First pages through one dialog and compares the pictures of each page with the files they come
// from. Then opens a new dialog for each page and closes it from there.
TEST(KaxSmallDialogsTest, QuickStartTipsPageForwardAndCloseAnywhere) {
  const char* const steps[] = {"open", "select", "convert"};
  {
    QuickStartTipsDialog dialog;
    ASSERT_TRUE(ShowAndWait(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Conversion"));
    for (int page = 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      // The dialog opens on page 1, so the first round has nothing to click.
      if (page > 1) QTest::mouseClick(dialog.GetNextButton(), Qt::LeftButton);
      EXPECT_EQ(dialog.GetPage(), page);
      const QString step = QString::fromLatin1(steps[page - 1]);
      const QImage tab = ResourceImage("/Images/QuickStartTips/quick-start-dialog-tab-" + step + ".png");
      const QImage picture = ResourceImage("/Images/QuickStartTips/quick-start-dialog-image-" + step + ".png");
      // Without these two checks a missing file and an empty label would both be null images and
      // compare as equal.
      ASSERT_FALSE(tab.isNull());
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(LabelImage(dialog.GetTabLabel()), tab);
      EXPECT_EQ(LabelImage(dialog.GetPictureLabel()), picture);
      // The last page has no button to go on.
      EXPECT_EQ(dialog.GetNextButton()->isVisible(), page < 3);
    }
  }
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    QuickStartTipsDialog dialog;
    ASSERT_TRUE(ShowAndWait(&dialog));
    // Page 1 needs no click and page 3 needs two.
    for (int i = 1; i < page; ++i) QTest::mouseClick(dialog.GetNextButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.GetCloseButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
  }
}

namespace {

// The WCAG contrast ratio of two colours.
double AboutContrast(const QColor& a, const QColor& b) {
  // Relative luminance: each channel is made linear first and then weighted by how bright the eye
  // sees it. The weights add up to 1, so black gives 0 and white gives 1.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double x = luminance(a), y = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter and the result
  // lies between 1 and 21: white against black is 1.05 / 0.05. The 0.05 also keeps the divisor
  // above zero.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour of `rect` in `picture` that stands out most from `paper`.
QColor AboutMostContrasting(const QImage& picture, const QRect& rect, const QColor& paper) {
  // Starts from the paper itself, whose contrast is 1. A rectangle with nothing drawn in it
  // returns the paper and so fails the callers' thresholds.
  QColor best = paper;
  // Both bounds are inclusive, since QRect's bottom() and right() are the last row and column
  // inside it.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (AboutContrast(picture.pixelColor(x, y), paper) > AboutContrast(best, paper))
        best = picture.pixelColor(x, y);
  return best;
}

}  // namespace

// The about box as the Help menu runs it: frameless, its cross and its text legible on its dark
// picture, closed by a click on the cross or by Escape typed at once, and its notice written
// without a doubled stop.
TEST(KaxSmallDialogsTest, AboutBoxIsLegibleAndClosesByItsButtonOrEscape) {
  // The first round looks at the colours and closes with the cross, the second closes with Escape.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    SmallDialogsController controller;
    // Set at the end of the drawing checks, to show after the dialog has closed that they were
    // reached.
    bool looked = false;
    // Set up before the box is opened, because the checks have to run while it is up. Each path
    // through the callback has to close the box.
    AnswerModal answer(IsA<HelpAboutDialog>, [&](QWidget* widget) {
      auto* dialog = static_cast<HelpAboutDialog*>(widget);
      EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
      EXPECT_EQ(dialog->windowType(), Qt::Dialog);
      auto* text = dialog->findChild<QLabel*>(QStringLiteral("m_textLabel"));
      QPushButton* close = dialog->GetCloseButton();
      if (!text || !close) {
        ADD_FAILURE() << "the about box lacks its text or its cross";
        // Closes the box before leaving, since ShowAboutDialog would otherwise keep waiting for
        // it.
        dialog->reject();
        return;
      }
      EXPECT_TRUE(text->text().startsWith(QStringLiteral("v7.0.43\n\n")));
      EXPECT_TRUE(text->text().contains(QStringLiteral("Copyright Velmora Inc. All rights reserved.")))
          << text->text().toStdString();
      // The name in the notice ends in a stop of its own, so adding another at the end of the
      // sentence would give "Inc..".
      EXPECT_FALSE(text->text().contains(QStringLiteral(".."))) << text->text().toStdString();
      if (!escape) {
        // The colours as drawn, once the box is on the screen: the cross and the text against
        // the box's own picture.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QImage picture = dialog->grab().toImage();
        const QRect cross = close->geometry();
        // The background beside the cross, 8 pixels to the left of the button at half its height,
        // so that nothing of the cross itself is picked up.
        const QColor paper = picture.pixelColor(cross.left() - 8, cross.center().y());
        const QColor ink = AboutMostContrasting(picture, cross, paper);
        // 3 is the WCAG minimum for parts of a user interface such as this cross; the text below
        // has to reach the higher minimum of 4.5 for normal text.
        EXPECT_GE(AboutContrast(ink, paper), 3.0)
            << ink.name().toStdString() << " on " << paper.name().toStdString();
        // Compared with the same paper colour as the cross, taken beside the button and not beside
        // the text.
        const QColor words = AboutMostContrasting(picture, text->geometry(), paper);
        EXPECT_GE(AboutContrast(words, paper), 4.5)
            << words.name().toStdString() << " on " << paper.name().toStdString();
        looked = true;
        ClickButton(dialog, QStringLiteral("m_closeButton"));
      } else {
        // Escape as typed: through the window to whatever has the keyboard, once the window
        // system has made the box the active window (it does so after the box is shown, later
        // on a busy machine).
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, 10000));
        EXPECT_EQ(QApplication::activeWindow(), dialog);
        // The focus is on the cross, so Escape has to close the box from there and not only when
        // the dialog itself has the focus.
        EXPECT_EQ(QApplication::focusWidget(), close);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
      }
    });
    // Expected to return only after the callback has closed the box, which is why the results are
    // checked straight after it.
    controller.ShowAboutDialog();
    EXPECT_TRUE(answer.Answered());
    // True after the round with the click and false after the one with Escape, which skips the
    // drawing checks.
    EXPECT_EQ(looked, !escape);
    // Once the box is closed the controller must not hold on to it.
    EXPECT_EQ(controller.GetAboutDialog(), nullptr);
  }
}

}  // namespace Velmora::Kax::Testing
