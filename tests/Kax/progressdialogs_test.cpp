// The progress panel: the animated dots of its message, Cancel clicked with the mouse, the end
// of a job, and the opening listener feeding it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "Kax/Conversion/listeningprogressdialog.h"
#include "Kax/Conversion/progressbar.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Widgets/pixmapbutton.h"

namespace Velmora::Kax::Testing {

namespace {

// Calls the timer slot by hand and reads the message after each call, so the frames returned
// depend on the number of ticks and not on elapsed time.
QStringList ProgressTicks(ProgressDialog& dialog, int ticks) {
  QStringList shown;
  for (int i = 0; i < ticks; ++i) {
    dialog.OnTextDotTimer();
    shown << dialog.GetMessage();
  }
  return shown;
}

TEST(KaxProgressDialogTest, MessageDotsCycleFromOneToFiveAndNone) {
  ProgressDialog dialog(1, nullptr);
  EXPECT_TRUE(dialog.GetDotTimer()->isActive());
  EXPECT_EQ(dialog.GetDotTimer()->interval(), 250);
  // With the timer stopped, the hand-made ticks are the only ones that can move the dots.
  dialog.GetDotTimer()->stop();
  dialog.SetMessage(QStringLiteral("Saving..."));
  EXPECT_EQ(dialog.GetMessage(), QStringLiteral("Saving..."));
  // SetMessage restarts the count: although the text was set with three dots, the first tick shows
  // one, not four. A round is six frames, five with dots and one without, so four rounds make the
  // 24 ticks below.
  QStringList expected;
  for (int round = 0; round < 4; ++round)
    expected << "Saving."
             << "Saving.."
             << "Saving..."
             << "Saving...."
             << "Saving....."
             << "Saving";
  EXPECT_EQ(ProgressTicks(dialog, 24), expected);

  // A message of dots only animates the dots alone.
  dialog.SetMessage(QStringLiteral("..."));
  // With nothing in front of the dots, the sixth frame of the round is an empty string.
  EXPECT_EQ(ProgressTicks(dialog, 6), QStringList({".", "..", "...", "....", ".....", ""}));
  // A message without dots animates the same way.
  dialog.Initialize(0, 10, 3, QStringLiteral("Converting"));
  EXPECT_EQ(dialog.GetMessage(), QStringLiteral("Converting"));
  EXPECT_EQ(dialog.GetValue(), 3);
  EXPECT_EQ(dialog.GetPercentLabel()->text(), QStringLiteral("3%"));
  EXPECT_EQ(ProgressTicks(dialog, 2), QStringList({"Converting.", "Converting.."}));
  // The label gives the share of the range set by Initialize: 5 within 0 to 10 is 50%.
  dialog.SetProgress(5);
  EXPECT_EQ(dialog.GetPercentLabel()->text(), QStringLiteral("50%"));
}

TEST(KaxProgressDialogTest, CancelWithTheMouseDisablesBothButtonsAndTellsOnce) {
  for (const bool closeButton : {false, true}) {
    SCOPED_TRACE(closeButton ? "close button" : "Cancel");
    ProgressDialog dialog(0, nullptr);
    dialog.Initialize(0, 4, 1, QStringLiteral("Searching..."));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy cancelled(&dialog, &ProgressDialog::CancelClicked);
    // Both branches are cast to the common base class so that the conditional expression has one
    // type.
    QAbstractButton* button = closeButton ? static_cast<QAbstractButton*>(dialog.GetCloseButton())
                                          : static_cast<QAbstractButton*>(dialog.GetCancelButton());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(dialog.GetMessage(), QStringLiteral("Cancelling..."));
    EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
    EXPECT_FALSE(dialog.GetCloseButton()->isEnabled());
    // The button is disabled by now, so this second click has no effect and the spy still counts
    // one signal.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(cancelled.count(), 1);
    // The animation goes on, on "Cancelling", from wherever the timer had got to.
    dialog.GetDotTimer()->stop();
    QStringList cycle = ProgressTicks(dialog, 6);
    // The first of the six frames is unknown because the timer ran before it was stopped. Six
    // ticks still show each frame once, and sorting puts them in a fixed order, shorter strings
    // first.
    cycle.sort();
    EXPECT_EQ(cycle, QStringList({"Cancelling", "Cancelling.", "Cancelling..", "Cancelling...",
                                  "Cancelling....", "Cancelling....."}));
  }
}

TEST(KaxProgressDialogTest, FinishedLeavesTheCloseButtonAndFillsTheBar) {
  ProgressDialog dialog(1, nullptr);
  // The value starts inside the range 1 to 5, so the checks below prove that SetFinished itself
  // moves it to the maximum and the label to 100%.
  dialog.Initialize(1, 5, 2, QStringLiteral("Printing..."));
  dialog.SetFinished();
  EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
  EXPECT_TRUE(dialog.GetCloseButton()->isEnabled());
  EXPECT_EQ(dialog.GetValue(), 5);
  EXPECT_EQ(dialog.GetPercentLabel()->text(), QStringLiteral("100%"));
}

TEST(KaxProgressDialogTest, ListeningPanelFollowsTheOpening) {
  QWidget tab;
  // The flag decides between a child widget and a window of its own; both have the tab as parent,
  // which deletes them.
  auto* embedded = new ListeningProgressDialog(true, &tab);
  EXPECT_FALSE(embedded->isWindow());
  auto* separate = new ListeningProgressDialog(false, &tab);
  EXPECT_TRUE(separate->isWindow());

  ListeningProgressDialog dialog(true, nullptr);
  EXPECT_EQ(dialog.GetMessage(), QStringLiteral("Opening..."));
  dialog.SetFilePath(QStringLiteral("/tmp/a.pdf"));
  EXPECT_EQ(dialog.GetFilePath(), QStringLiteral("/tmp/a.pdf"));
  // Going through the interface reference shows that the listener calls reach the dialog. The
  // range becomes 0 to 300, so a progress of 150 reads 50%.
  AbstractDocumentFactoryListener& listener = dialog;
  listener.OnStarted(0, 300, 0, QStringLiteral("Opening..."));
  listener.OnProgress(150);
  EXPECT_EQ(dialog.GetProgressBar()->maximum(), 300);
  EXPECT_EQ(dialog.GetValue(), 150);
  EXPECT_EQ(dialog.GetPercentLabel()->text(), QStringLiteral("50%"));
  listener.OnMessageChanged(QStringLiteral("Reading pages..."));
  EXPECT_EQ(dialog.GetMessage(), QStringLiteral("Reading pages..."));
}

}  // namespace

}  // namespace Velmora::Kax::Testing
