// The application object: the style sheet and its "%PATH%", the interface fonts, the library
// error records in queued signals; the constants the shell's classes are built with; and the
// small dialogs, each shown fresh.
#include "Kax/application.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QRawFont>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <string>

#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/Options/xmlsettings.h"
#include "Kax/Widgets/footertoolbar.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/smalldialogscontroller.h"
#include "tests/Kax/documentkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

// Sends the three library records through queued signals.
class KaxAppErrorSender : public QObject {
  Q_OBJECT

 signals:
  // The records are passed by value, so an emission that crosses threads carries its own copy and
  // the receiver never reads the sender's object.
  void SendTolk(Velmora::Tolk::Error error);
  void SendMosk(Velmora::Mosk::Error error);
  void SendFenn(Velmora::Fenn::Error error);
};

namespace {

// The search resumes one character past each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t KaxAppCount(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Works for the three record types because they share the same accessors. A failed ASSERT here
// leaves only this helper, so the calling test goes on to compare its other records.
template <typename Record>
void KaxAppExpectSame(const Record& a, const Record& b) {
  // Fatal on purpose: with unequal counts the loop below would ask `b` for entries it may not
  // have.
  ASSERT_EQ(a.GetCount(), b.GetCount());
  EXPECT_EQ(a.IsComplete(), b.IsComplete());
  for (std::uint8_t i = 0; i < a.GetCount(); ++i) {
    EXPECT_EQ(a.GetCode(i), b.GetCode(i));
    // Function names are C strings, so this compares their characters; EXPECT_EQ would compare the
    // addresses.
    EXPECT_STREQ(a.GetFunction(i), b.GetFunction(i));
    EXPECT_EQ(a.GetLine(i), b.GetLine(i));
    EXPECT_EQ(a.GetSecondaryCode(i), b.GetSecondaryCode(i));
    EXPECT_EQ(a.GetDescription(i), b.GetDescription(i));
  }
}

}  // namespace

TEST(KaxApplicationTest, IsTheProgramsApplicationObject) {
  Application* application = Application::Instance();
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Quarlin Vavivavizozo"));
  EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Velmora Inc."));
  EXPECT_EQ(application->GetSettingsFormat(), XmlSettingsFormat());
  EXPECT_EQ(application->GetLogicalDpiX(), 96);
  EXPECT_EQ(application->GetLogicalDpiY(), 96);
  // Looks the types up by name at run time, which succeeds only if these exact spellings have been
  // registered.
  for (const char* alias : {"RenderJob", "TolkError", "MoskError", "FennError", "Velmora::Tolk::Error"})
    EXPECT_TRUE(QMetaType::fromName(alias).isValid()) << alias;
  // The short name must lead to the very type the compiler knows, not to a second type of its own.
  EXPECT_EQ(QMetaType::fromName("TolkError"), QMetaType::fromType<Tolk::Error>());
}

TEST(KaxApplicationTest, StyleSheetPathIsFilledIn) {
  const struct {
    const char* sheet;
    const char* filled;
  } cases[] = {
      {"QWidget { color: red; }", "QWidget { color: red; }"},
      {"a { image: url(%PATH%/x.png); } b { image: url(%PATH%/y.png); }%PATH%",
       "a { image: url(/r/UI/x.png); } b { image: url(/r/UI/y.png); }/r/UI"},
      {"%PATH%PATH%", "/r/UIPATH%"},
      {"", ""},
  };
  // In "%PATH%PATH%" the first match uses up the middle percent sign. The remaining "PATH%" has no
  // opening sign and stays as it is, which gives "/r/UIPATH%".
  for (const auto& c : cases) EXPECT_EQ(FillStyleSheetPath(c.sheet, "/r/UI"), c.filled) << c.sheet;
  // The folder put in is not searched again.
  EXPECT_EQ(FillStyleSheetPath("%PATH%", "/%PATH%"), "/%PATH%");
}

TEST(KaxApplicationTest, AMissingStyleSheetKeepsTheOneInForce) {
  KaxUseScratchDataHome();
  Velmora::Testing::ScratchFolder scratch;
  Application* application = Application::Instance();
  ASSERT_NE(application, nullptr);
  // The style sheet belongs to the one application object the tests share, so it is kept here and
  // put back at the end.
  const QString before = application->styleSheet();
  const QString good = QString::fromStdString((scratch / "good.qss").string());
  Velmora::Testing::WriteFile(scratch / "good.qss", "QLabel#KaxAppStyled { color: #123456; }");
  application->LoadStyle(good);
  EXPECT_EQ(application->styleSheet(), QStringLiteral("QLabel#KaxAppStyled { color: #123456; }"));

  const QString missing = QString::fromStdString((scratch / "missing.qss").string());
  // Created after the successful load, so that the text checked below comes from the failing one.
  KaxLogWatch log;
  application->LoadStyle(missing);
  EXPECT_NE(log.NewText().find("Could not find: " + missing.toStdString()), std::string::npos)
      << log.NewText();
  EXPECT_EQ(application->styleSheet(), QStringLiteral("QLabel#KaxAppStyled { color: #123456; }"));
  // The remembered path must not move to the missing file, because the reload below depends on it.
  EXPECT_EQ(application->GetStyleSheetPath(), good);

  // Reloading takes the last sheet that opened, as it is now.
  Velmora::Testing::WriteFile(scratch / "good.qss", "QLabel#KaxAppStyled { color: #654321; }");
  // The file was rewritten under the same path, so the new colour appears only if the reload reads
  // the disk again instead of reusing the text it loaded before.
  application->ReloadQss();
  EXPECT_EQ(application->styleSheet(), QStringLiteral("QLabel#KaxAppStyled { color: #654321; }"));
  application->setStyleSheet(before);
}

TEST(KaxApplicationTest, ARefusedFontIsLoggedAndTheOtherAdded) {
  std::filesystem::path font =
      std::filesystem::path(Velmora::Testing::Paths::Data()) / "UI/Fonts/gill_sans_mt_bold.ttf";
  if (!std::filesystem::exists(font)) font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
  // With neither font present there is nothing valid to add, so the test is skipped before it
  // changes anything.
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "no font file to add";
  KaxUseScratchDataHome();
  Velmora::Testing::ScratchFolder scratch;
  Velmora::Testing::WriteFile(scratch / "bad.ttf", "not a font");
  const QString bad = QString::fromStdString((scratch / "bad.ttf").string());
  // Qt has no call that lists the application fonts, so the ids from 0 to 255 are probed; an
  // unused id yields an empty list.
  const auto applicationFonts = [] {
    QStringList families;
    for (int id = 0; id < 256; ++id) families += QFontDatabase::applicationFontFamilies(id);
    return families;
  };
  const QStringList before = applicationFonts();
  KaxLogWatch log;
  // The refused file comes first, so the second font is added only if loading carries on after a
  // failure.
  Application::Instance()->LoadFonts({bad, QString::fromStdString(font.string())});
  EXPECT_EQ(KaxAppCount(log.NewText(), "Error adding font: "), 1u) << log.NewText();
  EXPECT_NE(log.NewText().find(bad.toStdString()), std::string::npos);
  const QStringList after = applicationFonts();
  // Exactly one more family: the good font arrived and the bad file left nothing behind.
  ASSERT_EQ(after.size(), before.size() + 1);
  // The ids are probed in ascending order, so the new font is expected last. Its name is read from
  // the file itself, which keeps the check valid for whichever font was chosen above.
  EXPECT_EQ(after.last(), QRawFont(QString::fromStdString(font.string()), 12).familyName());
}

TEST(KaxApplicationTest, LibraryRecordsCrossThreadsAsEqualCopies) {
  Tolk::Error tolk("Velmora::Tolk::Test::A", 5, 17, -3, "engine text");
  // Gives the record a second entry, so the comparison covers more than the first one.
  tolk.Prepend(Tolk::Error("Velmora::Tolk::Test::B", 7, 3));
  // 1 << 40 does not fit in 32 bits; a copy that cut it down would hold 0 and no longer match.
  const Mosk::Error mosk(6, "Velmora::Mosk::Test::C", 40, 1ll << 40, "pdf text");
  const Fenn::Error fenn(21, "Velmora::Fenn::Test::D", 9);

  QThread worker;
  KaxAppErrorSender sender;
  sender.moveToThread(&worker);
  QObject receiver;
  Tolk::Error gotTolk;
  Mosk::Error gotMosk;
  Fenn::Error gotFenn;
  bool onGuiThread = true;
  int received = 0;
  // Passing `receiver` as the context makes the slot run in its thread. Without it the lambda
  // would run on the worker and race with the test for these locals.
  QObject::connect(&sender, &KaxAppErrorSender::SendTolk, &receiver, [&](Tolk::Error e) {
    gotTolk = e;
    onGuiThread &= QThread::currentThread() == receiver.thread();
    ++received;
  });
  QObject::connect(&sender, &KaxAppErrorSender::SendMosk, &receiver, [&](Mosk::Error e) {
    gotMosk = e;
    ++received;
  });
  QObject::connect(&sender, &KaxAppErrorSender::SendFenn, &receiver, [&](Fenn::Error e) {
    gotFenn = e;
    ++received;
  });
  worker.start();
  // The call is queued to the sender's thread, so the emits happen on the worker and each signal
  // has to cross back to reach the receiver.
  QMetaObject::invokeMethod(&sender, [&] {
    emit sender.SendTolk(tolk);
    emit sender.SendMosk(mosk);
    emit sender.SendFenn(fenn);
  });
  // Waiting runs this thread's event loop, which delivers the queued signals. The check is not
  // fatal, so after a timeout the worker is still stopped below; destroying a running QThread
  // aborts the program.
  EXPECT_TRUE(QTest::qWaitFor([&] { return received == 3; }, 10000));
  worker.quit();
  worker.wait();
  sender.moveToThread(QThread::currentThread());
  EXPECT_TRUE(onGuiThread);
  KaxAppExpectSame(gotTolk, tolk);
  KaxAppExpectSame(gotMosk, mosk);
  KaxAppExpectSame(gotFenn, fenn);
}

TEST(KaxApplicationTest, ShellClassesHoldTheirConstants) {
  EXPECT_EQ(GoToPageDialog::PageCountText(), QStringLiteral("of %1"));
  EXPECT_EQ(QString::fromLatin1(kXmlSettingsNumberPrefix), QStringLiteral("_number_"));
  EXPECT_EQ(KaxMessageBox::ErrorTitle(), QStringLiteral("Error"));
  EXPECT_EQ(KaxMessageBox::InformationTitle(), QStringLiteral("Information"));
  EXPECT_EQ(KaxMessageBox::QuestionTitle(), QStringLiteral("Question"));
  EXPECT_EQ(FooterToolBar::GradientLeft(), QColor(0x0a, 0x0a, 0x0a));
  EXPECT_EQ(FooterToolBar::GradientRight(), QColor(0x4e, 0x4e, 0x4e));
  EXPECT_EQ(ZoomComboBox::FitWidthText(), QStringLiteral("Fit Width"));
  EXPECT_EQ(ZoomComboBox::FitPageText(), QStringLiteral("Fit Page"));
  EXPECT_EQ(ZoomComboBox::ActualSizeText(), QStringLiteral("Actual Size"));

  // The zoom box selects its named entries by the whole text, letter case aside.
  ZoomComboBox zoom;
  zoom.FitPage();
  EXPECT_EQ(zoom.currentText(), QStringLiteral("Fit Page"));
  // Sets a known starting point, since the box stood on a named entry.
  zoom.setCurrentIndex(zoom.findText(QStringLiteral("100%")));
  zoom.ZoomIn();
  EXPECT_EQ(zoom.currentText(), QStringLiteral("125%"));
  // From 125% the two steps lead through 100% to 75%, so zooming out retraces the step in and goes
  // on to the next lower entry.
  zoom.ZoomOut();
  zoom.ZoomOut();
  EXPECT_EQ(zoom.currentText(), QStringLiteral("75%"));

  GoToPageDialog dialog;
  dialog.SetPageCount(12);
  dialog.SetCurrentPageNo(3);
  // The label is found by its object name, so renaming it in the dialog means changing it here
  // too.
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("GoToPageDialog_m_pageCountLabel"))->text(),
            QStringLiteral("of 12"));
  // The number is preselected, so that typing replaces it.
  EXPECT_EQ(dialog.GetPageField()->selectedText(), QStringLiteral("3"));
  EXPECT_EQ(dialog.GetPageNo(), 3u);
}

TEST(KaxApplicationTest, EachAboutAndTipsRequestShowsAFreshDialog) {
  SmallDialogsController controller;
  // A QPointer turns null when its object is destroyed, which lets the test check later that each
  // dialog is gone.
  QList<QPointer<QDialog>> shown;
  // The class names are stored as text because the dialogs no longer exist when they are compared.
  QStringList kinds;
  // Closes the dialog once it is shown, remembering which one it was.
  const auto closeWhenShown = [&] {
    // Must be armed before the dialog is requested: the request blocks in the dialog's own event
    // loop, and that loop is what fires the timer.
    QTimer::singleShot(0, [&] {
      (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // If no dialog appeared, nothing is recorded, and the comparison of `kinds` below fails.
      if (!dialog) return;
      shown.append(dialog);
      kinds.append(QString::fromLatin1(dialog->metaObject()->className()));
      dialog->reject();
    });
  };
  // The second round shows that a request still works after the earlier dialog has been closed.
  for (int round = 0; round < 2; ++round) {
    closeWhenShown();
    controller.ShowAboutDialog();
    closeWhenShown();
    controller.ShowQuickStartTipsDialog();
  }
  EXPECT_EQ(kinds, QStringList({"Velmora::Kax::HelpAboutDialog", "Velmora::Kax::QuickStartTipsDialog",
                                "Velmora::Kax::HelpAboutDialog", "Velmora::Kax::QuickStartTipsDialog"}));
  // Each dialog went when it closed: the next request made a new one.
  for (const QPointer<QDialog>& dialog : shown) EXPECT_TRUE(dialog.isNull());
  // The controller's own pointers must be cleared as well, or it would hand out a destroyed
  // dialog.
  EXPECT_EQ(controller.GetAboutDialog(), nullptr);
  EXPECT_EQ(controller.GetTipsDialog(), nullptr);
}

}  // namespace Velmora::Kax::Testing

#include "application_test.moc"
