// The permissions of encrypted PDF files (made here with qpdf): what the document allows, the
// owner password that lifts every restriction, passwords kept out of the log, and the print
// and edit commands that ask before they start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "Kax/Dialogs/passworddialog.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Printing/printcontroller.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/maincontroller.h"
#include "pdf/error.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::pdfpermissions_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// `pages.pdf` encrypted by qpdf with the given passwords and restrictions; false without qpdf.
bool KaxPermEncrypt(const fs::path& out, const std::string& user, const std::string& owner,
                    const std::string& restrictions) {
  // The restrictions go in unquoted so that a string such as "--extract=n --print=none" splits
  // into separate options. The passwords and paths are quoted because they must each stay one
  // argument.
  return ExitsWith("qpdf --encrypt " + ShellQuote(user) + " " + ShellQuote(owner) + " 128 --use-aes=y " + restrictions +
                   " -- " + ShellQuote(KaxOpenFixture("pages.pdf")) + " " + ShellQuote(out));
}

// Answers the modal dialogs that show, in order: "yes" or "no" for a question, "ok" for an
// information box, "password:TEXT" for the password dialog. Keeps every box's text.
class KaxPermAnswers {
 public:
  // A modal dialog runs its own event loop inside the call that opened it, so that call does not
  // return until the dialog closes. The timer keeps firing in that nested loop, every 20 ms, and
  // answers from there. The script therefore has to be set before the action that opens the
  // dialog.
  KaxPermAnswers() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(20);
  }
  // Replaces whatever is left of the previous script. Answers that were never used are dropped
  // without being reported.
  void Script(QStringList answers) { script_ = std::move(answers); }
  QStringList texts;
  // Class name of each refused dialog with the answer that did not fit it. Tests expect this to be
  // empty at the end, which shows that no unscripted dialog came up.
  QStringList unanswered;

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // The answer is taken before the kind of dialog is known, so a mismatch uses it up too. With
    // an empty script the answer is a null string, which fits no dialog and ends in Refuse.
    const QString next = script_.isEmpty() ? QString() : script_.takeFirst();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      texts.append(box->text());
      // A "yes" or "no" for a box without that button falls through to Refuse instead of
      // dereferencing a null button.
      if (next == QLatin1String("yes") && box->button(QMessageBox::Yes))
        box->button(QMessageBox::Yes)->click();
      else if (next == QLatin1String("no") && box->button(QMessageBox::No))
        box->button(QMessageBox::No)->click();
      else if (next == QLatin1String("ok"))
        box->accept();
      else
        Refuse(modal, next);
    } else if (auto* dialog = qobject_cast<PasswordDialog*>(modal)) {
      if (!next.startsWith(QLatin1String("password:"))) return Refuse(modal, next);
      // "password:" is 9 characters long, so "password:own" types "own".
      dialog->GetPasswordEdit()->setText(next.mid(9));
      dialog->accept();
    } else {
      Refuse(modal, next);
    }
  }
  // Rejecting the dialog ends its event loop, so an unexpected question becomes a failed check
  // instead of a test that hangs.
  void Refuse(QWidget* modal, const QString& next) {
    unanswered.append(QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + next);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  }

  QTimer timer_;
  QStringList script_;
};

}  // namespace

class KaxPermissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxOpenStartLibraries();
    // The skip returns from this function only. A derived SetUp carries on and has to check
    // IsSkipped() itself.
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed";
  }
  ScratchFolder scratch_;
};

TEST_F(KaxPermissionTest, RestrictionsHoldUntilTheOwnerAuthenticates) {
  const fs::path file = scratch_ / "restricted.pdf";
  ASSERT_TRUE(KaxPermEncrypt(file, "pw", "own", "--extract=n --print=none"));
  {
    // Opened with the user password, so the restrictions apply: --print=none clears bit 3 and
    // --extract=n clears bit 5, while bit 4 stays granted. The inner scope destroys this document
    // before the file is opened again with the other password.
    PdfDocument document(KaxOpenQPath(file), "pw", nullptr);
    EXPECT_FALSE(document.HasPermission(3));
    EXPECT_FALSE(document.HasPermission(5));
    EXPECT_TRUE(document.HasPermission(4));
    EXPECT_FALSE(document.AuthenticateOwner("x"));
    EXPECT_FALSE(document.AuthenticateOwner("pw"));  // the user password is not the owner's
    // The two failed attempts must not have lifted anything.
    EXPECT_FALSE(document.HasPermission(3));
    EXPECT_TRUE(document.AuthenticateOwner("own"));
    for (int bit : {3, 4, 5, 6, 9}) EXPECT_TRUE(document.HasPermission(bit)) << bit;
  }
  // Opening with the owner password grants everything at once, without a call to
  // AuthenticateOwner.
  PdfDocument owner(KaxOpenQPath(file), "own", nullptr);
  for (int bit : {3, 4, 5, 6, 9}) EXPECT_TRUE(owner.HasPermission(bit)) << bit;

  // A file without encryption has no restrictions to report.
  PdfDocument plain(KaxOpenQPath(KaxOpenFixture("pages.pdf")), QString(), nullptr);
  for (int bit : {3, 4, 5, 6, 9}) EXPECT_TRUE(plain.HasPermission(bit)) << bit;
}

TEST_F(KaxPermissionTest, LatinUserPasswordOpensAndNoPasswordIsLogged) {
  const fs::path file = scratch_ / "latin.pdf";
  ASSERT_TRUE(KaxPermEncrypt(file, "Grüße", "own", "--print=none"));
  // Created before the first password is tried, so that the text read at the end can cover each
  // attempt, failed and successful.
  KaxLogWatch log;
  if (!log.Found()) GTEST_SKIP() << "the log of this process is written elsewhere";
  try {
    // Differs from the real password only in "ss" for "ß", so a lossy conversion of that letter
    // would show up here.
    PdfDocument wrong(KaxOpenQPath(file), QStringLiteral("Grüsse"), nullptr);
    ADD_FAILURE() << "a wrong password opened the file";
  } catch (const Mosk::Error& error) {
    EXPECT_EQ(error.GetCode(), Mosk::ERR_PDF_WRONG_PASSWORD);
  }
  PdfDocument document(KaxOpenQPath(file), QStringLiteral("Grüße"), nullptr);
  EXPECT_FALSE(document.HasPermission(3));
  EXPECT_FALSE(document.AuthenticateOwner(QStringLiteral("Grüsse")));
  EXPECT_FALSE(document.AuthenticateOwner(QStringLiteral("Grüße")));
  const std::string text = log.NewText();
  // Both passwords are searched for as UTF-8 and as Latin-1 bytes. The third literal is split
  // after \xdf because the following "e" is a hex digit and would otherwise become part of the
  // escape.
  for (const char* secret : {"Grüße", "Grüsse", "Gr\xfc\xdf" "e", "Gr\xfcsse"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

class KaxPermissionCallerTest : public KaxPermissionTest, protected Testing::KaxWindowKit {
 protected:
  void SetUp() override {
    KaxPermissionTest::SetUp();
    // Without this check the window would be started even though the base class has skipped the
    // test.
    if (IsSkipped()) return;
    ASSERT_TRUE(StartWindow());
  }
  // GoogleTest calls TearDown after a skipped or failed SetUp as well, so this also runs when no
  // window was started.
  void TearDown() override { CloseWindow(); }
  void Open(const fs::path& file) { OpenThroughDialog(file); }
};

TEST_F(KaxPermissionCallerTest, PrintAndEditAskForTheOwnerPassword) {
  const fs::path file = scratch_ / "locked.pdf";
  // The empty user password lets the file open without a question, while the restrictions still
  // hold until the owner password is given.
  ASSERT_TRUE(KaxPermEncrypt(file, "", "own", "--print=none --modify=none"));
  Open(file);
  ASSERT_NE(controller_->GetCurrentView(), nullptr);
  int printDialogs = 0;
  // Stands in for the print dialog and counts how often printing gets that far. A count of 0 means
  // the permission question stopped it.
  controller_->GetPrintController()->SetPrintDialogStep([&](QPrinter*, BasicDocView*, quint32*, quint32*) {
    ++printDialogs;
    return false;  // the user cancels the print dialog
  });
  Action* edit = ActionManager::Instance()->GetAction(67);
  KaxPermAnswers answers;

  // Refused and declined: nothing starts.
  answers.Script({"no"});
  edit->trigger();
  // (2, 2) is the mode outside editing; (4, 128) below is page content editing.
  EXPECT_EQ(Mode(), std::make_pair(2, 2));
  // Triggering a checkable action flips its check first, so a refusal has to put it back.
  EXPECT_FALSE(edit->isChecked());
  answers.Script({"no"});
  controller_->OnPrintAction();
  EXPECT_EQ(printDialogs, 0);
  ASSERT_EQ(answers.texts.size(), 2);
  EXPECT_TRUE(answers.texts[0].contains("does not allow editing")) << answers.texts[0].toStdString();
  EXPECT_TRUE(answers.texts[1].contains("does not allow printing")) << answers.texts[1].toStdString();

  // A wrong owner password starts nothing either.
  answers.Script({"yes", "password:x", "ok"});
  // Three dialogs follow one another here: the question, the password dialog and the message about
  // the wrong password.
  edit->trigger();
  EXPECT_EQ(Mode(), std::make_pair(2, 2));
  EXPECT_FALSE(edit->isChecked());

  // The owner password: the print dialog comes, and editing needs no further question.
  answers.Script({"yes", "password:own"});
  controller_->OnPrintAction();
  EXPECT_EQ(printDialogs, 1);
  // The password was given for printing. An unchanged count after the edit command shows that it
  // holds for the whole document, not for one command.
  const int asked = answers.texts.size();
  edit->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_EQ(answers.texts.size(), asked);
  EXPECT_TRUE(answers.unanswered.isEmpty()) << answers.unanswered.join("; ").toStdString();
}

TEST_F(KaxPermissionCallerTest, FormEditingTakesTheFormAndModifyPermissions) {
  const fs::path file = scratch_ / "noforms.pdf";
  ASSERT_TRUE(KaxPermEncrypt(file, "", "own", "--form=n --annotate=n"));
  Open(file);
  ASSERT_NE(controller_->GetCurrentView(), nullptr);
  Action* edit = ActionManager::Instance()->GetAction(67);
  Action* forms = ActionManager::Instance()->GetAction(191);
  // The toggle sits in the Edit menu right after the edit toggle.
  QMenu* editMenu = nullptr;
  for (QAction* entry : window_->menuBar()->actions())
    if (entry->menu() && entry->menu()->actions().contains(edit)) editMenu = entry->menu();
  ASSERT_NE(editMenu, nullptr);
  const QList<QAction*> entries = editMenu->actions();
  // If the form toggle were missing, indexOf would give -1, which cannot equal a found position
  // plus one, so this also proves that it is in the menu.
  ASSERT_EQ(entries.indexOf(forms), entries.indexOf(edit) + 1);
  EXPECT_EQ(forms->text(), "Edit &Form Fields");
  EXPECT_TRUE(forms->isCheckable());
  EXPECT_FALSE(forms->isEnabled());  // not in the conversion mode

  KaxPermAnswers answers;
  // No script is set: modifying pages is not restricted in this file, so a question here would
  // land in `unanswered`.
  edit->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_TRUE(forms->isEnabled());
  // Declined, then a wrong owner password: the mode stays and the toggle stays off.
  answers.Script({"no"});
  forms->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_FALSE(forms->isChecked());
  answers.Script({"yes", "password:x", "ok"});
  forms->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_FALSE(forms->isChecked());
  // The owner password opens form editing; unchecking goes back to page content editing.
  answers.Script({"yes", "password:own"});
  forms->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 32));
  EXPECT_TRUE(forms->isChecked());
  // The document must have switched its sub-mode along with the window.
  EXPECT_EQ(controller_->GetCurrentView()->GetDocument()->GetDocumentInteractionSubMode(), 32);
  // Runs without a script, because the owner password given above still counts.
  forms->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_FALSE(forms->isChecked());
  // Leaving editing from the form sub-mode takes the check away too.
  forms->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 32));
  edit->trigger();
  EXPECT_EQ(Mode(), std::make_pair(2, 2));
  EXPECT_FALSE(forms->isChecked());
  EXPECT_TRUE(answers.unanswered.isEmpty()) << answers.unanswered.join("; ").toStdString();
}

TEST_F(KaxPermissionCallerTest, AnnotationEditingAsksForTheOwnerPassword) {
  const fs::path file = scratch_ / "noannots.pdf";
  ASSERT_TRUE(KaxPermEncrypt(file, "u", "o", "--annotate=n"));
  // Opened by the signal because this file has a user password, and the test has to fill in the
  // password dialog while the opening is under way.
  emit window_->OpenFilesRequest({KaxOpenQPath(file)});
  MainTabWidget* tabs = window_->GetMainTabWidget();
  PasswordDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Until the tab and its dialog exist the casts give null, and the wait polls again for up
        // to 60 seconds.
        auto* overlay = qobject_cast<MainDocViewOverlay*>(tabs->widget(0));
        dialog = overlay ? qobject_cast<PasswordDialog*>(overlay->GetShownDialog()) : nullptr;
        return dialog != nullptr;
      },
      60000));
  dialog->GetPasswordEdit()->setText(QStringLiteral("u"));
  dialog->accept();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller_->GetCurrentView() != nullptr; }, 60000));
  // Created only after the opening password has been entered, since with an empty script it
  // rejects any modal dialog it sees.
  KaxPermAnswers answers;
  Action* edit = ActionManager::Instance()->GetAction(67);
  Action* annotations = ActionManager::Instance()->GetAction(190);
  EXPECT_FALSE(annotations->isEnabled());  // not in the conversion mode
  edit->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_TRUE(annotations->isEnabled());
  // A wrong owner password keeps page content editing, with a message.
  const int shown = answers.texts.size();
  answers.Script({"yes", "password:x", "ok"});
  annotations->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_FALSE(annotations->isChecked());
  // The question and the wrong-password message add one text each; the password dialog between
  // them adds none.
  EXPECT_GE(answers.texts.size(), shown + 2);
  // The owner password enters annotation editing.
  answers.Script({"yes", "password:o"});
  annotations->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 64));
  EXPECT_TRUE(annotations->isChecked());
  EXPECT_TRUE(answers.unanswered.isEmpty()) << answers.unanswered.join("; ").toStdString();
}

}  // namespace Velmora::Kax::Testing::pdfpermissions_test
