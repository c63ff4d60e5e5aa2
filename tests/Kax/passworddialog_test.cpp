// The password of an encrypted PDF asked for over the tab of the file being opened, end to end
// through the main window's tabs on the virtual X server: qpdf's AES-128 and RC4-40 copies of
// a five-page file, the right password, an empty one and Cancel; the password never reaches
// the log.
#include "Kax/passworddialog.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <string>

#include "Kax/maincontroller.h"
#include "Kax/maindocview.h"
#include "Kax/maindocviewoverlay.h"
#include "Kax/maintabwidget.h"
#include "Kax/mainwindow.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

constexpr const char* kPasswordTestSecret = "Zq7pass";

class PasswordDialogTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KaxUseScratchDataHome();
    KaxOpenStartLibraries();
    controller_ = new MainController();
    window_ = controller_->GetMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  }
  void TearDown() override {
    if (window_) window_->close();
    delete controller_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  MainTabWidget* Tabs() const { return window_->GetMainTabWidget(); }
  // The password dialog shown on a placeholder tab, other than `not`; null after a minute.
  PasswordDialog* WaitForDialog(const QPointer<PasswordDialog>& not_ = nullptr) {
    PasswordDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (int i = 0; i < Tabs()->count(); ++i) {
            auto* overlay = qobject_cast<MainDocViewOverlay*>(Tabs()->widget(i));
            auto* shown = overlay ? qobject_cast<PasswordDialog*>(overlay->GetShownDialog()) : nullptr;
            if (shown && shown != not_.data() && shown->isVisible()) dialog = shown;
          }
          return dialog != nullptr;
        },
        60000);
    return dialog;
  }
  // An encrypted copy of pages.pdf made by qpdf with `how` (the key length and options).
  std::filesystem::path Encrypt(const char* name, const std::string& how) {
    const std::filesystem::path out = scratch_.Path() / name;
    const bool made = Velmora::Testing::ExitsWith(
        "qpdf --allow-weak-crypto --encrypt " + std::string(kPasswordTestSecret) + " owner " + how + " -- " +
            Velmora::Testing::ShellQuote(KaxOpenFixture("pages.pdf")) + " " +
            Velmora::Testing::ShellQuote(out),
        {0, 3});
    return made ? out : std::filesystem::path();
  }

  Velmora::Testing::ScratchFolder scratch_;
  MainController* controller_ = nullptr;
  QPointer<MainWindow> window_;
};

TEST_F(PasswordDialogTabsTest, ThePasswordIsAskedOverTheTabUntilItIsRightOrCancelled) {
  KaxLogWatch log;
  const std::filesystem::path aes = Encrypt("aes 128.pdf", "128 --use-aes=y");
  const std::filesystem::path rc4 = Encrypt("rc4.pdf", "40");
  const std::filesystem::path cancelled = Encrypt("cancelled.pdf", "128 --use-aes=y");
  if (aes.empty() || rc4.empty() || cancelled.empty()) GTEST_SKIP() << "qpdf could not encrypt";
  for (const std::filesystem::path& file : {aes, rc4}) {
    SCOPED_TRACE(file.filename().string());
    const QString path = KaxOpenQPath(file);
    emit window_->OpenFilesRequest({path});
    PasswordDialog* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    auto* overlay = qobject_cast<MainDocViewOverlay*>(dialog->parentWidget());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Tabs()->currentWidget(), overlay);
    EXPECT_LE((dialog->geometry().center() - overlay->rect().center()).manhattanLength(), 2);
    EXPECT_EQ(dialog->GetDocumentNameLabel()->text(), QFileInfo(path).fileName());
    EXPECT_EQ(dialog->GetFilePath(), path);
    EXPECT_EQ(dialog->GetPasswordEdit()->echoMode(), QLineEdit::Password);

    // An empty password is tried like any other, and the file asks again.
    QSignalSpy entered(Tabs(), &MainTabWidget::DocumentPasswordChanged);
    QPointer<PasswordDialog> emptyTry = dialog;
    ASSERT_TRUE(ClickButton(dialog, QStringLiteral("OK")));
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered.at(0).at(0).toString(), path);
    EXPECT_EQ(entered.at(0).at(1).toString(), QString());
    dialog = WaitForDialog(emptyTry);
    ASSERT_NE(dialog, nullptr);

    QSignalSpy opened(Tabs(), &MainTabWidget::DocumentOpened);
    QTest::keyClicks(dialog->GetPasswordEdit(), QString::fromLatin1(kPasswordTestSecret));
    ASSERT_TRUE(ClickButton(dialog, QStringLiteral("OK")));
    ASSERT_EQ(entered.count(), 2);
    EXPECT_EQ(entered.at(1).at(1).toString(), QString::fromLatin1(kPasswordTestSecret));
    ASSERT_TRUE(opened.count() > 0 || opened.wait(60000));
    MainDocView* view = Tabs()->GetCurrentDocView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetReadOnlyDocument()->GetFilePathName(), path);
    EXPECT_TRUE(ViewKitWaitForVisibleImages(view));
  }

  // Cancel gives the opening up and the placeholder tab goes.
  const int tabs = Tabs()->count();
  emit window_->OpenFilesRequest({KaxOpenQPath(cancelled)});
  PasswordDialog* dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  QSignalSpy gaveUp(Tabs(), &MainTabWidget::DocumentPasswordCancelled);
  ASSERT_TRUE(ClickButton(dialog, QStringLiteral("Cancel")));
  ASSERT_EQ(gaveUp.count(), 1);
  EXPECT_EQ(gaveUp.at(0).at(0).toString(), KaxOpenQPath(cancelled));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Tabs()->count() == tabs; }, 60000));

  if (log.Found()) {
    EXPECT_EQ(log.NewText().find(kPasswordTestSecret), std::string::npos);
  }
}

}  // namespace

}  // namespace Velmora::Kax::Testing
