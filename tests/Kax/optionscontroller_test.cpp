// The options controller's five buttons: what each does to the dialog, the working options,
// the process-wide options, the settings store and the files; and the main window's OCR menu
// following the options the dialog applies.
#include "Kax/Options/optionscontroller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "Kax/Dialogs/optionsdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/errorhandler.h"
#include "Kax/maincontroller.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

// Resolves a name inside the per-user data folder, where Set as Default puts its files, so that
// the tests can look for them and remove them.
std::filesystem::path OptCtlUserFile(const char* name) {
  return std::filesystem::path(GetUserDataDirPath(true).toStdString()) / name;
}

QString OptCtlQPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

// A controller with its dialog shown; the process-wide options, the settings and the per-user
// files put back afterwards.
class KaxOptionsControllerTest : public ::testing::Test {
 public:
  // The front-end settings are one object for the whole process and outlive the test, so the
  // values the tests change are kept here first. The unit is then forced to inches, because Edit
  // types 0.5 and Edited expects the 36 points that half an inch makes.
  void SetUp() override {
    OptionsFrontend& settings = OptionsFrontend::Instance();
    unit_ = settings.GetConversionOptionsCommonUnit();
    wordFormat_ = settings.GetConversionMSWordFormat();
    openAfter_ = settings.GetConversionOpenFileAfterConversion();
    lastFolder_ = settings.GetLastFileOpenedDir();
    settings.SetConversionOptionsCommonUnit(0);
    // The cases compare the process-wide options with a default set, so they have to start from
    // one.
    TolkOptions::Set(Tolk::Options());
  }
  void TearDown() override {
    // The controller goes before the settings are put back. The OCR menu test never calls Show,
    // and deleting the null pointer it leaves is harmless.
    delete controller_;
    OptionsFrontend& settings = OptionsFrontend::Instance();
    settings.SetConversionOptionsCommonUnit(unit_);
    settings.SetConversionMSWordFormat(wordFormat_);
    settings.SetConversionOpenFileAfterConversion(openAfter_);
    settings.SetLastFileOpenedDir(lastFolder_);
    TolkOptions::Set(Tolk::Options());
    // Set as Default is expected to write both files. For a file that was never written, remove
    // just returns false, so the loop suits every test.
    for (const char* name : {TolkOptions::kCurrentFileName, OptionsFrontend::kSettingsFileName})
      std::filesystem::remove(OptCtlUserFile(name));
  }

  // The first call creates the controller and its spy, and later calls show the dialog again on
  // the same controller. The spy is connected before the dialog appears, so it also sees anything
  // emitted while showing. A dialog that fails to appear is only recorded here, so callers check
  // the pointer themselves.
  OptionsDialog* Show() {
    if (!controller_) {
      controller_ = new OptionsController;
      changed_ = std::make_unique<QSignalSpy>(controller_, &OptionsController::OptionsChanged);
    }
    controller_->ShowOptionsDialog();
    OptionsDialog* dialog = controller_->GetDialog();
    EXPECT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog));
    return dialog;
  }
  template <class T>
  T* W(const char* name) const {
    // Looks a control up by object name and by type, so a wrong T misses as surely as a wrong
    // name. The miss is recorded, but the null pointer is still returned.
    T* widget =
        controller_->GetDialog()->findChild<T*>(QStringLiteral("OptionsDialog_m_") + QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Press(QPushButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
  // The user's edits: hyphens kept, RTF, custom margins of half an inch.
  void Edit() const {
    // The value 0.5 is in the unit the box shows, so Edit has to run before a test switches the
    // unit away from inches.
    W<QCheckBox>("keepHyphensCheckBox")->setChecked(true);
    W<QRadioButton>("formatRTFRadioButton")->setChecked(true);
    W<QRadioButton>("useCustomMarginRadioButton")->setChecked(true);
    W<QDoubleSpinBox>("customMarginSpinBox")->setValue(0.5);
  }
  // The engine options that a dialog edited by Edit should yield. Half an inch is 0.5 * 72 = 36
  // points, and page margin mode 3 stands for the custom margin button. The RTF choice is absent
  // because it is a front-end setting, checked separately as word format 1.
  static Tolk::Options Edited() {
    Tolk::Options options;
    options.SetKeepHyphens(true);
    options.SetPageMargins(3);
    // The dialog has one margin box for four sides, so the same 36 is expected in each.
    for (auto set : {&Tolk::Options::SetLeftMargin, &Tolk::Options::SetRightMargin,
                     &Tolk::Options::SetTopMargin, &Tolk::Options::SetBottomMargin})
      (options.*set)(36);
    // What the dialog takes from any options: the elimination for spreadsheets only is off.
    options.SetEliminateRepeatedForExcelOnly(false);
    return options;
  }

  Velmora::Testing::ScratchFolder scratch_;
  // Created by the first Show and deleted in TearDown.
  OptionsController* controller_ = nullptr;
  std::unique_ptr<QSignalSpy> changed_;
  // This and the three fields below hold the settings as SetUp found them, for TearDown to put
  // back.
  int unit_ = 0;
  int wordFormat_ = 0;
  bool openAfter_ = true;
  QString lastFolder_;
};

TEST_F(KaxOptionsControllerTest, TheButtonsApplyDropRestoreOrSaveTheControls) {
  const Tolk::Options edited = Edited();
  // Each case starts from the dialog with Edit applied, runs press, and lists what must hold
  // afterwards: whether the dialog is still open, the process-wide options, the stored word
  // format, the number of OptionsChanged signals, and whether the two per-user files exist.
  const struct {
    const char* name;
    std::function<void(KaxOptionsControllerTest&, OptionsDialog*)> press;
    bool dialogOpen;
    Tolk::Options processWide;
    int wordFormat;
    int emitted;
    bool defaultFile;
  } cases[] = {
      {"OK applies for the run",
       [](KaxOptionsControllerTest& t, OptionsDialog* d) { t.Press(d->GetOkButton()); }, false, edited, 1, 1,
       false},
      {"Cancel drops the edits but not the unit, stored when chosen",
       [](KaxOptionsControllerTest& t, OptionsDialog* d) {
         // The item index and the stored number differ: item 1, points, is stored as 3. Choosing
         // the item stores it at once, so the later Cancel has nothing to take back.
         t.W<QComboBox>("commonUnitComboBox")->setCurrentIndex(1);
         t.Press(d->GetCancelButton());
         EXPECT_EQ(OptionsFrontend::Instance().GetConversionOptionsCommonUnit(), 3);
       },
       false, Tolk::Options(), 0, 0, false},
      {"Restore Standard refills the dialog; Cancel then keeps the options",
       [](KaxOptionsControllerTest& t, OptionsDialog* d) {
         // Restore leaves the dialog open and resets the working options, but not the process-wide
         // ones. The word format is another matter: the case expects it to go from 0 to 2 although
         // Cancel follows, so Restore stores that setting itself.
         t.Press(d->GetRestoreButton());
         EXPECT_TRUE(d->isVisible());
         EXPECT_FALSE(t.W<QCheckBox>("keepHyphensCheckBox")->isChecked());
         EXPECT_TRUE(t.W<QRadioButton>("calculateMarginRadioButton")->isChecked());
         EXPECT_TRUE(t.W<QRadioButton>("formatWord2007RadioButton")->isChecked());
         EXPECT_EQ(t.controller_->GetWorkingOptions(), Tolk::Options());
         t.Press(d->GetCancelButton());
       },
       false, Tolk::Options(), 2, 0, false},
      {"Set as Default applies and writes",
       [](KaxOptionsControllerTest& t, OptionsDialog* d) { t.Press(d->GetSetAsDefaultButton()); }, true,
       edited, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Word format 0 is neither the 1 that RTF stores nor the 2 that Restore stores, so either
    // write shows up as a change.
    OptionsFrontend::Instance().SetConversionMSWordFormat(0);
    OptionsFrontend::Instance().SetConversionOptionsCommonUnit(0);
    TolkOptions::Set(Tolk::Options());
    OptionsDialog* dialog = Show();
    ASSERT_NE(dialog, nullptr);
    // Showing the dialog must not count, so the spy is emptied just before the edits and the
    // button.
    changed_->clear();
    Edit();
    c.press(*this, dialog);
    EXPECT_EQ(dialog->isVisible(), c.dialogOpen);
    EXPECT_EQ(TolkOptions::GetCopy(), c.processWide);
    EXPECT_EQ(OptionsFrontend::Instance().GetConversionMSWordFormat(), c.wordFormat);
    EXPECT_EQ(changed_->count(), c.emitted);
    // The files must also be absent after OK, which applies the options for this run without
    // making them the default.
    EXPECT_EQ(std::filesystem::exists(OptCtlUserFile(TolkOptions::kCurrentFileName)), c.defaultFile);
    EXPECT_EQ(std::filesystem::exists(OptCtlUserFile(OptionsFrontend::kSettingsFileName)), c.defaultFile);
    // Shown again, the dialog shows the process-wide options, not what was dropped.
    Show();
    // In the Cancel and Restore cases Edit had checked this box, yet it must come back unchecked,
    // because the process-wide set never took the edit.
    EXPECT_EQ(W<QCheckBox>("keepHyphensCheckBox")->isChecked(), c.processWide.GetKeepHyphens());
    // The next case reuses this controller and expects no files until its own button writes them,
    // so the dialog is hidden and the files removed.
    controller_->GetDialog()->hide();
    for (const char* name : {TolkOptions::kCurrentFileName, OptionsFrontend::kSettingsFileName})
      std::filesystem::remove(OptCtlUserFile(name));
  }
}

TEST_F(KaxOptionsControllerTest, SetAsDefaultWritesFilesThatReloadAsShown) {
  OptionsDialog* dialog = Show();
  ASSERT_NE(dialog, nullptr);
  Edit();
  W<QComboBox>("commonUnitComboBox")->setCurrentIndex(3);  // millimetres, stored at once
  Press(dialog->GetSetAsDefaultButton());
  ASSERT_TRUE(dialog->isVisible());

  const std::filesystem::path settingsFile = OptCtlUserFile(OptionsFrontend::kSettingsFileName);
  ASSERT_TRUE(std::filesystem::exists(settingsFile));
  // The check that the settings file is well-formed XML runs only where xmllint is installed; the
  // reload below does not depend on it.
  if (Velmora::Testing::HaveTool("xmllint")) {
    EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " + Velmora::Testing::ShellQuote(settingsFile)));
  }

  ErrorHandler handler;
  Tolk::Options reloaded;
  ASSERT_TRUE(TolkOptions::LoadFromFile(reloaded, OptCtlQPath(OptCtlUserFile(TolkOptions::kCurrentFileName)),
                                        handler));
  // Half an inch shown in millimetres comes back within the rounding of the conversions.
  EXPECT_NEAR(reloaded.GetLeftMargin(), TolkOptions::GetCopy().GetLeftMargin(), 1e-6);
  EXPECT_NEAR(reloaded.GetLeftMargin(), 36, 1e-6);
  // The margins have passed the tolerance check above, so they are set to exactly 36 here. The
  // whole set can then be compared with the exact equality operator without conversion rounding
  // failing it.
  for (auto set : {&Tolk::Options::SetLeftMargin, &Tolk::Options::SetRightMargin,
                   &Tolk::Options::SetTopMargin, &Tolk::Options::SetBottomMargin})
    (reloaded.*set)(36);
  EXPECT_EQ(reloaded, Edited());

  // A later run: settings from the per-user file, options from the user's default.
  OptionsFrontend::Instance().SetConversionMSWordFormat(2);
  // The word format and the unit now both differ from what the file holds, RTF as 1 and
  // millimetres as 2, so only Load can bring the expected values back.
  OptionsFrontend::Instance().SetConversionOptionsCommonUnit(0);
  OptionsFrontend::Instance().Load(true);
  // Emptied for the same reason: the checked hyphens box below has to come from the user's default
  // file.
  TolkOptions::Set(Tolk::Options());
  ASSERT_TRUE(TolkOptions::LoadAtStartUp(handler));
  Show();
  EXPECT_TRUE(W<QRadioButton>("formatRTFRadioButton")->isChecked());
  EXPECT_EQ(W<QComboBox>("commonUnitComboBox")->currentIndex(), 3);
  // Half an inch in millimetres is 0.5 * 25.4 = 12.7.
  EXPECT_DOUBLE_EQ(W<QDoubleSpinBox>("customMarginSpinBox")->value(), 12.7);
  EXPECT_TRUE(W<QCheckBox>("keepHyphensCheckBox")->isChecked());
}

TEST_F(KaxOptionsControllerTest, ARefusedResolutionKeepsTheDialogOpenAndTakesNothing) {
  const int wordFormat = OptionsFrontend::Instance().GetConversionMSWordFormat();
  OptionsDialog* dialog = Show();
  ASSERT_NE(dialog, nullptr);
  Edit();
  auto* resolution = W<QComboBox>("backImageResComboBox");
  resolution->lineEdit()->clear();
  QTest::keyClicks(resolution->lineEdit(), QStringLiteral("17"));
  // Both buttons must refuse alike. The second round also shows that the dialog still works after
  // a refusal.
  for (QPushButton* button : {dialog->GetOkButton(), dialog->GetSetAsDefaultButton()}) {
    SCOPED_TRACE(button->text().toStdString());
    QString shown;
    // The answer has to be in place before the click, because the message is modal and holds up
    // Press until it is closed.
    AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* message) {
      shown = static_cast<KaxErrorMessageDialog*>(message)->GetErrorText();
      ClickButton(message, QStringLiteral("OK"));
    });
    Press(button);
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(shown.contains(QLatin1String("ERR_OUT_OF_RANGE"))) << shown.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(TolkOptions::GetCopy(), Tolk::Options());
    // The other edits are valid, but one refused value means that none of them is taken, not even
    // into the working set.
    EXPECT_EQ(controller_->GetWorkingOptions(), Tolk::Options());
    EXPECT_EQ(OptionsFrontend::Instance().GetConversionMSWordFormat(), wordFormat);
    EXPECT_EQ(changed_->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(OptCtlUserFile(TolkOptions::kCurrentFileName)));
  }
}

TEST_F(KaxOptionsControllerTest, SaveToFileWritesTheChosenFileAndRefusesAReadOnlyOne) {
  OptionsDialog* dialog = Show();
  ASSERT_NE(dialog, nullptr);
  Edit();
  const std::filesystem::path folder = scratch_ / "chosen";
  std::filesystem::create_directories(folder);
  // Only a bare file name is typed below, so the file dialog must start in this folder for the
  // file to land there.
  OptionsFrontend::Instance().SetLastFileOpenedDir(OptCtlQPath(folder));
  const std::filesystem::path chosen = folder / "mine.options";
  {
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* files) {
      TypeFileName(files, QStringLiteral("mine.options"));
      ClickButton(files, QStringLiteral("Save"));
    });
    Press(dialog->GetSaveButton());
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_TRUE(dialog->isVisible());
  ErrorHandler handler;
  Tolk::Options saved;
  ASSERT_TRUE(TolkOptions::LoadFromFile(saved, OptCtlQPath(chosen), handler));  // no extension added
  EXPECT_EQ(saved, Edited());
  // The stored folder is cleaned before the comparison, so a trailing or doubled separator makes
  // no difference.
  EXPECT_EQ(QDir::cleanPath(OptionsFrontend::Instance().GetLastFileOpenedDir()), OptCtlQPath(folder));
  // Saving to a file writes what the dialog shows without applying it: the process-wide options
  // stay at their defaults and no signal goes out.
  EXPECT_EQ(TolkOptions::GetCopy(), Tolk::Options());
  EXPECT_EQ(changed_->count(), 0);

  const std::filesystem::path readOnly = folder / "locked.tolks";
  // The content is a marker rather than options, so the last check can tell whether a refused save
  // truncated or replaced the file.
  Velmora::Testing::WriteFile(readOnly, "kept");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  QString shown;
  {
    AnswerModal file(IsA<QFileDialog>, [&](QWidget* files) {
      TypeFileName(files, QStringLiteral("locked.tolks"));
      ClickButton(files, QStringLiteral("Save"));
    });
    // The file exists, so the file dialog asks before replacing it. The three modals follow one
    // another within a single Press, which is why all their answers are set up beforehand.
    AnswerModal replace(IsA<QMessageBox>, [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); });
    AnswerModal message(IsA<KaxErrorMessageDialog>, [&](QWidget* error) {
      shown = static_cast<KaxErrorMessageDialog*>(error)->GetErrorText();
      ClickButton(error, QStringLiteral("OK"));
    });
    Press(dialog->GetSaveButton());
    EXPECT_TRUE(file.Answered());
    EXPECT_TRUE(message.Answered());
  }
  EXPECT_TRUE(shown.contains(QLatin1String("ERR_FILE_ACCESS_DENIED"))) << shown.toStdString();
  EXPECT_EQ(Velmora::Testing::ReadFile(readOnly), "kept");
}

TEST_F(KaxOptionsControllerTest, TheOcrMenuFollowsTheAppliedOptions) {
  KaxUseScratchDataHome();
  KaxOpenStartLibraries();
  const QStringList noFiles;
  MainController* main = StartActiveMainController(&noFiles);
  ASSERT_NE(main, nullptr);
  Action* ocrOff = ActionManager::Instance()->GetAction(23);
  // The action has to start unchecked, or the final check would prove nothing.
  ASSERT_FALSE(ocrOff->isChecked());

  // This dialog belongs to the main window, not to the fixture's controller_, so its controls are
  // looked up in it directly instead of through W.
  ActionManager::Instance()->GetAction(41)->trigger();
  auto* dialog = main->GetMainWindow()->findChild<OptionsDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  dialog->findChild<QComboBox*>(QStringLiteral("OptionsDialog_m_ocrComboBox"))->setCurrentIndex(2);
  QTest::mouseClick(dialog->GetOkButton(), Qt::LeftButton);
  // Item 2 of the box stands for OCR mode 3. The menu action must follow from the OK button alone,
  // with no refresh called here.
  EXPECT_EQ(TolkOptions::GetCopy().GetOCRMode(), 3);
  EXPECT_TRUE(ocrOff->isChecked());

  main->GetMainWindow()->close();
  delete main;
  // Objects released with deleteLater are destroyed here instead of lingering into the next test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace Velmora::Kax::Testing
