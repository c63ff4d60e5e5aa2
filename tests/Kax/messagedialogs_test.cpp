// The application's message dialogs driven through their real exec(): the minimum text
// height, the question dialog's button sets and answers, the error dialog's text and
// clipboard, and the plain message boxes' parents, details and titles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "tests/Kax/guikit.h"
#include "textlib/error.h"

namespace Velmora::Kax::Testing {

namespace {

// The cases fix the padding rule by counting breaks. Text with none gains three, text with one
// gains two, and text that already has two or more stays as it is. An empty text is padded like a
// single line.
TEST(KaxMessageDialogTest, ShortTextsArePaddedToThreeLineBreaks) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"One line", "One line\n\n\n"},   {"", "\n\n\n"},
      {"Two\nlines", "Two\nlines\n\n"}, {"Three\nlines\nhere", "Three\nlines\nhere"},
      {"a\nb\nc\nd", "a\nb\nc\nd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KaxMessageDialog::WithMinimumHeight(c.text), QString(c.shown));
  }
  // The constructors pad their text themselves, so the label differs from the string passed in.
  // "Saved." has no break and gains three, while the question below has one and gains two.
  KaxInfoMessageDialog info(QStringLiteral("Saved."), nullptr);
  EXPECT_EQ(info.GetTextLabel()->text(), QStringLiteral("Saved.\n\n\n"));
  EXPECT_EQ(info.GetTextLabel()->objectName(), QStringLiteral("Kax_InfoLabel"));
  EXPECT_EQ(info.windowTitle(), QStringLiteral("Information"));
  KaxQuestionMessageDialog question(QStringLiteral("Go\non?"), 1, nullptr);
  EXPECT_EQ(question.GetTextLabel()->text(), QStringLiteral("Go\non?\n\n"));
}

TEST(KaxMessageDialogTest, InformationRunsModallyUntilOk) {
  QString seen;
  // The answer must be in place before ShowInfo, which does not return until the dialog is closed.
  AnswerModal answer(IsA<KaxInfoMessageDialog>, [&](QWidget* dialog) {
    seen = MessageText(dialog);
    ClickButton(dialog, QStringLiteral("m_okButton"));
  });
  KaxInfoMessageDialog::ShowInfo(QStringLiteral("Copied."), nullptr);
  // Without this check, a ShowInfo that returned without opening a dialog would show up only as an
  // empty text.
  EXPECT_TRUE(answer.Answered());
  // MessageText gives the message without the padding, unlike the label text compared in the case
  // above.
  EXPECT_EQ(seen, QStringLiteral("Copied."));
}

// Each row asks once and ends the dialog in one way. Yes answers 0, No 1, OK 2 and Cancel 4.
// Escape and closing the window answer 1 for the sets tried here, even where a Cancel button is
// shown.
TEST(KaxMessageDialogTest, QuestionButtonSetsAndAnswers) {
  // The names are looked up in a fixed order and absent ones are left out, so the joined string
  // can be compared with the table whatever the layout of the buttons.
  const auto visibleButtons = [](QWidget* dialog) {
    QStringList names;
    for (const char* name : {"m_yesButton", "m_noButton", "m_cancelButton", "m_okButton"})
      if (FindButton(dialog, QLatin1String(name))) names << QLatin1String(name);
    return names.join(QLatin1Char(' '));
  };
  const struct {
    // The value passed to Ask: 1 shows Yes and No, 5 adds Cancel, and both 0 and 7 show OK alone.
    int buttons;
    const char* visible;
    const char* click;  // a button's object name, or "Escape" or "close"
    int answer;
  } cases[] = {
      {1, "m_yesButton m_noButton", "m_yesButton", 0},
      {1, "m_yesButton m_noButton", "m_noButton", 1},
      {5, "m_yesButton m_noButton m_cancelButton", "m_cancelButton", 4},
      {5, "m_yesButton m_noButton m_cancelButton", "Escape", 1},
      {0, "m_okButton", "m_okButton", 2},
      {0, "m_okButton", "Escape", 1},
      {5, "m_yesButton m_noButton m_cancelButton", "close", 1},
      {7, "m_okButton", "close", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.buttons) + " " + c.click);
    QString visible;
    AnswerModal answer(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
      // Read while the dialog is still open, before the answer below ends it.
      visible = visibleButtons(dialog);
      const QString click = QLatin1String(c.click);
      if (click == QLatin1String("Escape"))
        PressKey(dialog, Qt::Key_Escape);
      else if (click == QLatin1String("close"))
        dialog->close();
      else
        ClickButton(dialog, click);
    });
    EXPECT_EQ(KaxQuestionMessageDialog::Ask(QStringLiteral("Replace it?"), c.buttons, nullptr), c.answer);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(visible, QString(c.visible));
  }
}

// A parent deleted while the question is open (its window closed under it) takes the dialog
// with it; Ask then answers no button, Cancel where the question has one, and nothing is
// deleted twice.
TEST(KaxMessageDialogTest, QuestionWhoseParentGoesWhileOpen) {
  for (const int buttons : {1, 5}) {
    SCOPED_TRACE(buttons);
    // Made with new because the callback deletes it; a parent on the stack would be destroyed a
    // second time at the end of the loop body.
    auto* parent = new QWidget;
    parent->show();
    // A QPointer turns null when its widget is destroyed, so the last check can ask about the
    // dialog without touching freed memory.
    QPointer<QWidget> asked;
    AnswerModal answer(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
      asked = dialog;
      // This runs inside the dialog's own event loop. The parent deletes its child dialog while
      // Ask is still waiting on it, so Ask must not use the dialog afterwards.
      delete parent;
    });
    // This differs from Escape and close in the table above, where the set with a Cancel button
    // still answers 1.
    EXPECT_EQ(KaxQuestionMessageDialog::Ask(QStringLiteral("Save the changes?"), buttons, parent),
              buttons == 5 ? KaxQuestionMessageDialog::AnswerCancel : KaxQuestionMessageDialog::AnswerNo);
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(asked.isNull());
  }
}

TEST(KaxMessageDialogTest, ErrorDialogShowsEveryEntryAndCopiesItsText) {
  Mosk::Error error(36, "Velmora::Mosk::Inner", 8, 0, "bad range");
  // The outer error goes in front of the inner one, so the text has two numbered entries.
  error.Prepend(Mosk::Error(9, "Velmora::Mosk::Outer", 4, 2));
  // The expected text comes from the same conversion the dialog is compared with. The check for
  // both entry numbers comes first, so that a text lacking one entry cannot match itself and pass.
  const QString text = MoskErrorToText(error, false);
  ASSERT_TRUE(text.contains(QLatin1String("#1\n")) && text.contains(QLatin1String("#2\n")));

  // A known value replaces whatever the clipboard held, so the comparison below can succeed only
  // if the button really copied.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  QString shown;
  AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
    shown = dialog->findChild<QLabel*>(QStringLiteral("Kax_ErrorDescriptionLabel"))->text();
    // Copying must leave the dialog open, since OK is clicked in the same dialog right after it.
    ClickButton(dialog, QStringLiteral("Copy to clipboard"));
    ClickButton(dialog, QStringLiteral("OK"));
  });
  KaxErrorMessageDialog::ShowError(error, nullptr);
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(shown, text);
  EXPECT_TRUE(shown.contains(QLatin1String("Velmora::Mosk::Outer")));
  EXPECT_TRUE(shown.contains(QLatin1String("Velmora::Mosk::Inner")));
  EXPECT_EQ(QApplication::clipboard()->text(), text);

  // Each error type builds its own heading.
  const struct {
    QString text;
    const char* heading;
  } headings[] = {
      {KaxErrorMessageDialog(Kax::Error(ERR_WRONG_PARAM, "Velmora::Kax::F", 3), nullptr).GetErrorText(),
       "Kax error"},
      {KaxErrorMessageDialog(Mosk::Error(36, "Velmora::Mosk::F", 8), nullptr).GetErrorText(), "Mosk error"},
      {KaxErrorMessageDialog(Tolk::Error("Velmora::Tolk::F", 9, 4), nullptr).GetErrorText(), "Tolk error"},
      {KaxErrorMessageDialog(Fenn::Error(21, "Velmora::Fenn::F", 3), nullptr).GetErrorText(), "Fenn error"},
  };
  // The line break added to the heading makes the check cover the whole first line, not just its
  // beginning.
  for (const auto& h : headings)
    EXPECT_TRUE(h.text.startsWith(QString(h.heading) + "\n")) << h.text.toStdString();
  KaxErrorMessageDialog dialog(Kax::Error(ERR_WRONG_PARAM, "Velmora::Kax::F", 3), nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error!"));
  EXPECT_NE(dialog.findChild<QPushButton*>(QStringLiteral("m_clipboardButton")), nullptr);
}

TEST(KaxMessageDialogTest, MessageBoxesTakeTheActiveWindowAndShowDetailsOnlyWhenGiven) {
  struct Seen {
    QPointer<QWidget> parent;
    QString title;
    bool details = false;
  };
  // Opens one box through `show`, records its parent, title and details button while it is open,
  // then clicks `click`. Returns the record with the button that `show` reported. Qt adds the
  // "Show Details..." button only to a box with detailed text, so its presence stands for the
  // details.
  const auto run = [](const std::function<QMessageBox::StandardButton()>& show, const char* click) {
    Seen seen;
    AnswerModal answer(IsA<QMessageBox>, [&](QWidget* dialog) {
      auto* box = static_cast<QMessageBox*>(dialog);
      seen.parent = box->parentWidget();
      seen.title = box->windowTitle();
      seen.details = FindButton(box, QStringLiteral("Show Details...")) != nullptr;
      ClickButton(box, QLatin1String(click));
    });
    const QMessageBox::StandardButton pressed = show();
    EXPECT_TRUE(answer.Answered());
    return std::make_pair(seen, pressed);
  };

  // No window is active once every window of earlier cases has gone.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));
  // With no active window and no parent given, the box has no parent at all.
  const auto critical = run([] { return KaxMessageBox::Critical(QStringLiteral("Broken.")); }, "OK");
  EXPECT_EQ(critical.first.parent.data(), nullptr);
  EXPECT_EQ(critical.first.title, QStringLiteral("Error"));
  EXPECT_FALSE(critical.first.details);
  EXPECT_EQ(critical.second, QMessageBox::Ok);

  // The last argument is the detailed text; the other arguments match an ordinary error box, so
  // only the details can bring the extra button.
  const auto detailed = run(
      [] {
        return KaxMessageBox::Show(QMessageBox::Critical, KaxMessageBox::ErrorTitle(),
                                   QStringLiteral("Broken."), QMessageBox::Ok, QMessageBox::Ok,
                                   QStringLiteral("Code: 9"));
      },
      "OK");
  EXPECT_TRUE(detailed.first.details);

  QWidget window;
  window.show();
  window.activateWindow();
  // Activation arrives from the window system later, so the case must wait for it; a box opened
  // too early would find no active window to take as its parent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const auto question = run([] { return KaxMessageBox::Question(QStringLiteral("Go on?")); }, "No");
  EXPECT_EQ(question.first.parent.data(), &window);
  EXPECT_EQ(question.first.title, QStringLiteral("Question"));
  EXPECT_EQ(question.second, QMessageBox::No);
  // A parent given wins over the active window.
  QWidget owner;
  // `owner` is never shown and so cannot be the active window; it can become the parent only by
  // being passed in.
  const auto owned = run(
      [&] { return KaxMessageBox::Critical(QStringLiteral("Broken."), QMessageBox::Ok, QMessageBox::Ok, &owner); },
      "OK");
  EXPECT_EQ(owned.first.parent.data(), &owner);
  EXPECT_EQ(owned.first.title, QStringLiteral("Error"));
  const auto information = run([] { return KaxMessageBox::Information(QStringLiteral("Done.")); }, "OK");
  EXPECT_EQ(information.first.title, QStringLiteral("Information"));

  // The boxes shown over a given parent keep their titles.
  const auto error = run(
      [&] {
        // The result of this call is not used, so NoButton is returned just to fit the signature
        // `run` expects, and the pressed button is not checked.
        KaxMessageBox::ShowError(&window, QStringLiteral("Broken."));
        return QMessageBox::NoButton;
      },
      "OK");
  EXPECT_EQ(error.first.title, QStringLiteral("Error"));
  EXPECT_EQ(error.first.parent.data(), &window);
  const auto info = run(
      [&] {
        KaxMessageBox::ShowInformation(&window, QStringLiteral("Done."));
        return QMessageBox::NoButton;
      },
      "OK");
  EXPECT_EQ(info.first.title, QStringLiteral("Information"));
}

}  // namespace

}  // namespace Velmora::Kax::Testing
