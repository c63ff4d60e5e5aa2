// The options dialog on a working set of engine options: what each control shows for an option
// set, how the controls depend on one another, the length units, what the dialog writes back,
// and the advanced table of every option that Ctrl+A opens.
#include "Kax/Dialogs/optionsdialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "Kax/Dialogs/advancedoptionsdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/errorhandler.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

namespace {

// Unit box items.
constexpr int kOptDlgInches = 0;
// These are positions in the box, not the numbers the settings store: points are item 1 but stored
// as 3, and millimetres are item 3 but stored as 2.
constexpr int kOptDlgPoints = 1;
constexpr int kOptDlgMMs = 3;

// Types into the cell of `row` and commits the edit as Enter does.
void OptDlgEditCell(QTableWidget* table, int row, const QString& text) {
  // OptDlgRow returns -1 for an unknown name, and that ends here before a missing item is used.
  // The assertion leaves only this helper, not the calling test.
  ASSERT_GE(row, 0);
  table->setCurrentCell(row, 0);
  table->editItem(table->item(row, 0));
  // Closed editors are hidden until they are deleted.
  QLineEdit* editor = nullptr;
  for (QLineEdit* open : table->viewport()->findChildren<QLineEdit*>())
    if (open->isVisible()) editor = open;
  ASSERT_NE(editor, nullptr);
  // With the old text selected, the typed text replaces it instead of being added to it.
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits from the event loop, once the editor has seen the key.
  QCoreApplication::processEvents();
}

// Finds an option's row by the label in the vertical header, so the tests do not depend on the
// order of the options. Gives -1 when no label matches, which is also the result for an empty
// table.
int OptDlgRow(QTableWidget* table, const QString& name) {
  for (int row = 0; row < table->rowCount(); ++row)
    if (table->verticalHeaderItem(row) && table->verticalHeaderItem(row)->text() == name) return row;
  return -1;
}

// Bold is how the table marks a value whose text differs from the standard set.
bool OptDlgBold(QTableWidget* table, int row) { return table->item(row, 0)->font().bold(); }

// A cell counts as editable only if the item flag and the white background agree. A locked cell is
// shown in grey, so a change to one without the other fails the tests.
bool OptDlgEditable(QTableWidget* table, int row) {
  return (table->item(row, 0)->flags() & Qt::ItemIsEditable) != 0 &&
         table->item(row, 0)->background().color() == QColor(255, 255, 255);
}

}  // namespace

// A dialog on options_ with the settings' unit in inches; the settings put back afterwards.
class KaxOptionsDialogTest : public ::testing::Test {
 public:
  void SetUp() override {
    unit_ = OptionsFrontend::Instance().GetConversionOptionsCommonUnit();
    // The dialog takes its unit from the settings, so this must be done before Open. The lengths
    // the tests expect are in inches unless they switch the unit.
    OptionsFrontend::Instance().SetConversionOptionsCommonUnit(0);
  }
  void TearDown() override {
    // The dialog is destroyed first, so the unit is put back when no dialog is left to follow it.
    dialog_.reset();
    OptionsFrontend::Instance().SetConversionOptionsCommonUnit(unit_);
  }

  // The dialog works on options_ through a pointer. The old dialog is therefore destroyed before
  // options_ is overwritten, and whatever SaveTolk writes can be read from options_ directly.
  OptionsDialog* Open(const Tolk::Options& options) {
    dialog_.reset();
    options_ = options;
    dialog_ = std::make_unique<OptionsDialog>(&options_, nullptr);
    dialog_->LoadKax();
    dialog_->LoadTolk();
    return dialog_.get();
  }
  // The control of that object name, without its "OptionsDialog_m_" prefix.
  template <class T>
  T* W(const char* name) const {
    T* widget = dialog_->findChild<T*>(QStringLiteral("OptionsDialog_m_") + QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // QAbstractButton is the common base of check boxes and radio buttons, so one helper serves
  // both.
  bool Checked(const char* name) const { return W<QAbstractButton>(name)->isChecked(); }
  bool Enabled(const char* name) const { return W<QWidget>(name)->isEnabled(); }
  void Click(const char* name) const {
    QAbstractButton* button = W<QAbstractButton>(name);
    // A click as the user makes it: on a disabled control nothing happens.
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
  }
  // The number as shown, in the current unit and rounded to the box's decimals, not the points
  // held in the options.
  double Length(const char* name) const { return W<QDoubleSpinBox>(name)->value(); }

  // Declared before dialog_ and so destroyed after it, which keeps the dialog's pointer valid for
  // its whole life.
  Tolk::Options options_;
  std::unique_ptr<OptionsDialog> dialog_;
  int unit_ = 0;
};

TEST_F(KaxOptionsDialogTest, LoadingShowsEachOptionOfTheSet) {
  // Each case changes a default option set, opens a new dialog on it and checks the controls, so
  // no case sees the state of another.
  const struct {
    const char* name;
    std::function<void(Tolk::Options&)> set;
    std::function<void(KaxOptionsDialogTest&)> check;
  } cases[] = {
      {"defaults", [](Tolk::Options&) {},
       [](KaxOptionsDialogTest& t) {
         EXPECT_TRUE(t.Checked("autoSpacingCheckBox"));
         EXPECT_TRUE(t.Enabled("autoSpacingNumbersCheckBox"));
         EXPECT_TRUE(t.Checked("standardRadioButton"));
         EXPECT_EQ(t.W<QComboBox>("backImageResComboBox")->count(), 3);
         EXPECT_EQ(t.W<QComboBox>("backImageResComboBox")->currentText(), QStringLiteral("150"));
         EXPECT_EQ(t.W<QComboBox>("ocrComboBox")->currentIndex(), 0);
         EXPECT_TRUE(t.Checked("calculateMarginRadioButton"));
         EXPECT_FALSE(t.Enabled("customMarginSpinBox"));
         EXPECT_TRUE(t.Checked("autoGraphicsRadioButton"));
         EXPECT_FALSE(t.Enabled("placeAllImagesCheckBox"));
         EXPECT_TRUE(t.Checked("vectorGraphicsCheckBox"));  // ImagesToBkgrnd is on by default
         EXPECT_TRUE(t.Checked("useTablesCheckBox"));
         EXPECT_TRUE(t.Checked("extractRowHeightCheckBox"));
         // The box shows inches: 97.2 / 72 = 1.35.
         EXPECT_DOUBLE_EQ(t.Length("columnSpinBox"), 1.35);  // 97.2 points
         EXPECT_EQ(t.W<QSpinBox>("maxFontSizeSpinBox")->value(), 20);
         EXPECT_TRUE(t.Checked("keepLayoutRadioButton"));
         // Keeping the layout locks the Word choices. Only the custom choice leaves them to the
         // user.
         EXPECT_FALSE(t.Enabled("insertHeadersCheckBox"));
       }},
      {"an unlisted resolution is a fourth item, selected",
       [](Tolk::Options& o) { o.SetBackgroundImageSPI(96); },
       [](KaxOptionsDialogTest& t) {
         // The list has three fixed resolutions. 96 is not among them, so it is appended at index
         // 3 and selected instead of being rounded to a listed one.
         auto* box = t.W<QComboBox>("backImageResComboBox");
         ASSERT_EQ(box->count(), 4);
         EXPECT_EQ(box->itemText(3), QStringLiteral("96"));
         EXPECT_EQ(box->currentIndex(), 3);
       }},
      {"equal margins, custom",
       [](Tolk::Options& o) {
         // Mode 3 selects the custom margin button, and that in turn enables the box. Four equal
         // margins of 36 points show as 36 / 72 = 0.5 inch.
         o.SetPageMargins(3);
         for (auto set : {&Tolk::Options::SetLeftMargin, &Tolk::Options::SetRightMargin,
                          &Tolk::Options::SetTopMargin, &Tolk::Options::SetBottomMargin})
           (o.*set)(36);
       },
       [](KaxOptionsDialogTest& t) {
         EXPECT_TRUE(t.Checked("useCustomMarginRadioButton"));
         EXPECT_TRUE(t.Enabled("customMarginSpinBox"));
         EXPECT_DOUBLE_EQ(t.Length("customMarginSpinBox"), 0.5);
       }},
      {"unequal margins show the most the box holds",
       [](Tolk::Options& o) {
         // One box cannot show two different margins, so it falls back to its maximum of 1.0 inch.
         // That number is only a display value; saving without touching the box must leave the
         // margins alone.
         o.SetLeftMargin(10);
         o.SetRightMargin(20);
       },
       [](KaxOptionsDialogTest& t) { EXPECT_DOUBLE_EQ(t.Length("customMarginSpinBox"), 1.0); }},
      {"both elimination switches on check neither button",
       [](Tolk::Options& o) {
         // The two buttons stand for eliminating everywhere and for not eliminating at all.
         // Elimination for spreadsheets only is neither, so both stay unchecked.
         o.SetEliminateRepeatedChars(true);
         o.SetEliminateRepeatedForExcelOnly(true);
       },
       [](KaxOptionsDialogTest& t) {
         EXPECT_FALSE(t.Checked("forAllRadioButton"));
         EXPECT_FALSE(t.Checked("keepAllCharactersRadioButton"));
       }},
      {"elimination for all conversions", [](Tolk::Options& o) { o.SetEliminateRepeatedForExcelOnly(false); },
       [](KaxOptionsDialogTest& t) { EXPECT_TRUE(t.Checked("forAllRadioButton")); }},
      {"keeping all characters, the smaller gap, OCR mode 3, manual graphics",
       [](Tolk::Options& o) {
         o.SetEliminateRepeatedChars(false);
         o.SetSmallerSpaceGap(true);
         // The numbers box refines the automatic spacing, so it is disabled once the spacing is
         // off.
         o.SetForceSpaces(false);
         o.SetOCRMode(3);
         // With SmartVectGr off the manual button is checked, and only then can the image boxes be
         // used. The vector box shows unchecked here because ImagesToBkgrnd is off and LinesToRTF
         // is on.
         o.SetSmartVectGr(false);
         o.SetImagesToBkgrnd(false);
         o.SetLinesToRTF(true);
         // The exact row height has a meaning only inside tables, so its box is disabled along
         // with them.
         o.SetMSWordTables(false);
       },
       [](KaxOptionsDialogTest& t) {
         EXPECT_TRUE(t.Checked("keepAllCharactersRadioButton"));
         EXPECT_TRUE(t.Checked("smallerRadioButton"));
         EXPECT_FALSE(t.Enabled("autoSpacingNumbersCheckBox"));
         EXPECT_EQ(t.W<QComboBox>("ocrComboBox")->currentIndex(), 2);
         EXPECT_TRUE(t.Checked("manualRadioButton"));
         EXPECT_TRUE(t.Enabled("placeAllImagesCheckBox"));
         EXPECT_FALSE(t.Checked("vectorGraphicsCheckBox"));
         EXPECT_TRUE(t.Enabled("vectorGraphicsCheckBox"));
         EXPECT_FALSE(t.Enabled("extractRowHeightCheckBox"));
       }},
      {"more editable",
       [](Tolk::Options& o) {
         // The button is recognised from the combination of options: line feeds 2, automatic
         // headers and footers, and graphics anchored to the paragraph. Its choices are then shown
         // checked but locked.
         o.SetLineFeeds(2);
         o.SetAddHeader(true);
         o.SetAutoHeader(true);
         o.SetAddFooter(true);
         o.SetAutoFooter(true);
         o.SetAnchorGraphicsToPar(true);
       },
       [](KaxOptionsDialogTest& t) {
         EXPECT_TRUE(t.Checked("moreEditableRadioButton"));
         EXPECT_TRUE(t.Checked("lessLineBreaksFewerRadioButton"));
         EXPECT_TRUE(t.Checked("toParagraphRadioButton"));
         EXPECT_FALSE(t.Enabled("insertHeadersCheckBox"));
       }},
      {"custom: a header without auto-calculation",
       [](Tolk::Options& o) {
         // A header without auto-calculation does not fit the more editable set, so the custom
         // button is checked. The header value is enabled and shows 54 / 72 = 0.75 inch, while the
         // footer value stays disabled because no footer was asked for.
         o.SetLineFeeds(3);
         o.SetAddHeader(true);
         o.SetHeaderSize(54);
       },
       [](KaxOptionsDialogTest& t) {
         EXPECT_TRUE(t.Checked("customRadioButton"));
         EXPECT_TRUE(t.Checked("lessLineBreaksMinimumRadioButton"));
         EXPECT_TRUE(t.Checked("insertHeadersCheckBox"));
         EXPECT_TRUE(t.Enabled("headerSpinBox"));
         EXPECT_DOUBLE_EQ(t.Length("headerSpinBox"), 0.75);
         EXPECT_FALSE(t.Enabled("footerSpinBox"));
         // Headers alone are enough to enable the font size limit.
         EXPECT_TRUE(t.Enabled("maxFontSizeSpinBox"));
         EXPECT_TRUE(t.Checked("toPageRadioButton"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tolk::Options options;
    c.set(options);
    Open(options);
    c.check(*this);
  }
}

TEST_F(KaxOptionsDialogTest, DependentControlsFollowTheBoxesTheyDependOn) {
  Tolk::Options options;
  options.SetSmartVectGr(false);
  options.SetImagesToBkgrnd(false);
  options.SetLinesToRTF(true);
  options.SetLineFeeds(3);  // Custom: every Word control enabled
  Open(options);

  // The steps share one dialog, and each starts from the state the previous one left, so they
  // cannot be reordered or run alone. Most controls are therefore clicked an even number of times
  // or left in a state that a later step relies on.
  const struct {
    const char* name;
    std::function<void()> act;
    std::function<void()> check;
  } steps[] = {
      {"words off disables the numbers box", [&] { Click("autoSpacingCheckBox"); },
       [&] { EXPECT_FALSE(Enabled("autoSpacingNumbersCheckBox")); }},
      {"and on enables it", [&] { Click("autoSpacingCheckBox"); },
       [&] { EXPECT_TRUE(Enabled("autoSpacingNumbersCheckBox")); }},
      {"no tables, no exact row height", [&] { Click("useTablesCheckBox"); },
       [&] { EXPECT_FALSE(Enabled("extractRowHeightCheckBox")); }},
      {"tables again", [&] { Click("useTablesCheckBox"); },
       [&] { EXPECT_TRUE(Enabled("extractRowHeightCheckBox")); }},
      {"the vector box checked by the user", [&] { Click("vectorGraphicsCheckBox"); },
       [&] { EXPECT_TRUE(Checked("vectorGraphicsCheckBox")); }},
      {"all images in the background check and disable the vector box",
       [&] { Click("placeAllImagesCheckBox"); },
       [&] {
         EXPECT_TRUE(Checked("vectorGraphicsCheckBox"));
         EXPECT_FALSE(Enabled("vectorGraphicsCheckBox"));
       }},
      {"unchecking restores the vector box from the options, not from the box",
       [&] { Click("placeAllImagesCheckBox"); },
       [&] {
         // The user had checked this box two steps before, but the options still have LinesToRTF
         // on. Unchecking the background box reads the options again, and so the user's click is
         // lost.
         EXPECT_FALSE(Checked("vectorGraphicsCheckBox"));
         EXPECT_TRUE(Enabled("vectorGraphicsCheckBox"));
       }},
      {"auto detect disables both", [&] { Click("autoGraphicsRadioButton"); },
       [&] {
         EXPECT_FALSE(Enabled("placeAllImagesCheckBox"));
         EXPECT_FALSE(Enabled("vectorGraphicsCheckBox"));
       }},
      {"headers only: their auto box and the font size", [&] { Click("insertHeadersCheckBox"); },
       [&] {
         EXPECT_TRUE(Enabled("autoCalculateHeadersCheckBox"));
         EXPECT_TRUE(Enabled("headerSpinBox"));
         EXPECT_FALSE(Enabled("autoCalculateFootersCheckBox"));
         // The size limit serves headers and footers together, so either of them enables it, and
         // it is disabled only when both are off.
         EXPECT_TRUE(Enabled("maxFontSizeSpinBox"));
         EXPECT_TRUE(Enabled("pointsLabel"));
       }},
      {"auto-calculating the header disables its value", [&] { Click("autoCalculateHeadersCheckBox"); },
       [&] {
         // The automatic value takes the place of the typed one, so the number and its label are
         // disabled together.
         EXPECT_FALSE(Enabled("headerSpinBox"));
         EXPECT_FALSE(Enabled("headerValueLabel"));
       }},
      {"footers too", [&] { Click("insertFootersCheckBox"); },
       [&] {
         EXPECT_TRUE(Enabled("footerSpinBox"));
         EXPECT_TRUE(Enabled("autoCalculateFootersCheckBox"));
       }},
      {"neither headers nor footers: no font size",
       [&] {
         Click("insertHeadersCheckBox");
         Click("insertFootersCheckBox");
       },
       [&] {
         EXPECT_FALSE(Enabled("maxFontSizeSpinBox"));
         EXPECT_FALSE(Enabled("maxFontSizeLabel"));
         EXPECT_FALSE(Enabled("autoCalculateHeadersCheckBox"));
         EXPECT_FALSE(Enabled("footerSpinBox"));
       }},
      {"more editable checks its choices and locks them", [&] { Click("moreEditableRadioButton"); },
       [&] {
         // Before this step headers and footers were both off, so their checked state comes from
         // the button and not from earlier clicks.
         for (const char* name :
              {"lessLineBreaksFewerRadioButton", "insertHeadersCheckBox", "insertFootersCheckBox",
               "autoCalculateHeadersCheckBox", "autoCalculateFootersCheckBox", "toParagraphRadioButton"}) {
           EXPECT_TRUE(Checked(name)) << name;
           EXPECT_FALSE(Enabled(name)) << name;
         }
         EXPECT_FALSE(Enabled("headerSpinBox"));
         EXPECT_FALSE(Enabled("footerSpinBox"));
       }},
      {"custom afterwards unlocks them as they are", [&] { Click("customRadioButton"); },
       [&] {
         for (const char* name :
              {"lessLineBreaksFewerRadioButton", "insertHeadersCheckBox", "insertFootersCheckBox",
               "autoCalculateHeadersCheckBox", "autoCalculateFootersCheckBox", "toParagraphRadioButton"}) {
           // Unlocking changes no value: the choices made by the more editable button stay checked
           // and become the user's starting point.
           EXPECT_TRUE(Checked(name)) << name;
           EXPECT_TRUE(Enabled(name)) << name;
         }
         EXPECT_FALSE(Enabled("headerSpinBox"));  // auto-calculated
         EXPECT_TRUE(Enabled("maxFontSizeSpinBox"));
       }},
      {"keep layout clears and locks them", [&] { Click("keepLayoutRadioButton"); },
       [&] {
         // Unlike the change to custom, this one resets the values as well: default line breaks,
         // no headers or footers, and graphics anchored to the page.
         EXPECT_TRUE(Checked("lessLineBreaksDefaultRadioButton"));
         EXPECT_FALSE(Checked("insertHeadersCheckBox"));
         EXPECT_FALSE(Checked("autoCalculateFootersCheckBox"));
         EXPECT_TRUE(Checked("toPageRadioButton"));
         EXPECT_FALSE(Enabled("insertFootersCheckBox"));
         EXPECT_FALSE(Enabled("lessLineBreaksMinimumRadioButton"));
         EXPECT_FALSE(Enabled("anchorLabel"));
       }},
      {"custom margins enable the margin box", [&] { Click("useCustomMarginRadioButton"); },
       [&] { EXPECT_TRUE(Enabled("customMarginSpinBox")); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    step.check();
  }
}

TEST_F(KaxOptionsDialogTest, LengthsFollowTheUnitAndTheUnitIsStoredAtOnce) {
  Tolk::Options options;
  options.SetPageMargins(3);
  for (auto set : {&Tolk::Options::SetLeftMargin, &Tolk::Options::SetRightMargin,
                   &Tolk::Options::SetTopMargin, &Tolk::Options::SetBottomMargin})
    (options.*set)(36);
  options.SetHeaderSize(10);  // 0.138… inch, shown rounded as 0.14
  Open(options);
  auto* unit = W<QComboBox>("commonUnitComboBox");
  ASSERT_EQ(unit->currentIndex(), kOptDlgInches);
  // A value set in the box counts as the user's edit, unlike one the dialog loads, so this is the
  // one length that SaveTolk must write below.
  W<QDoubleSpinBox>("footerSpinBox")->setValue(0.75);  // the user's

  unit->setCurrentIndex(kOptDlgMMs);
  EXPECT_EQ(OptionsFrontend::Instance().GetConversionOptionsCommonUnit(), 2);
  // The margin is 0.5 * 25.4 = 12.7 and the footer 0.75 * 25.4 = 19.05. For the header, 10 / 72 *
  // 25.4 gives 3.53, whereas the rounded 0.14 would have given 3.56.
  EXPECT_DOUBLE_EQ(Length("customMarginSpinBox"), 12.7);
  EXPECT_DOUBLE_EQ(Length("footerSpinBox"), 19.05);  // converted from the shown 0.75
  EXPECT_DOUBLE_EQ(Length("headerSpinBox"), 3.53);   // from 10 points, not from the rounded 0.14
  // The limit is converted together with the value: 1 inch is 25.4 millimetres. Left at 1, it
  // would cut the converted margin down.
  EXPECT_DOUBLE_EQ(W<QDoubleSpinBox>("customMarginSpinBox")->maximum(), 25.4);

  unit->setCurrentIndex(kOptDlgPoints);
  EXPECT_EQ(OptionsFrontend::Instance().GetConversionOptionsCommonUnit(), 3);
  EXPECT_DOUBLE_EQ(Length("customMarginSpinBox"), 36);
  EXPECT_DOUBLE_EQ(Length("headerSpinBox"), 10);

  // The untouched boxes write nothing back, whatever rounding the units went through.
  ASSERT_TRUE(dialog_->SaveTolk());
  // The two untouched lengths are compared exactly, since they must not be written at all. The
  // footer was edited, and has been through two unit changes, so its 0.75 * 72 = 54 points are
  // checked with a tolerance.
  EXPECT_EQ(options_.GetLeftMargin(), 36);
  EXPECT_EQ(options_.GetHeaderSize(), 10);
  EXPECT_NEAR(options_.GetFooterSize(), 54, 1e-6);
}

TEST_F(KaxOptionsDialogTest, TheMarginBoxWritesTheMarginsOnlyWhenChanged) {
  Tolk::Options options;
  options.SetPageMargins(3);
  options.SetLeftMargin(10);
  options.SetRightMargin(20);
  options.SetTopMargin(30);
  options.SetBottomMargin(40);
  Open(options);
  // The box shows 1.0 inch for these unequal margins. If saving wrote the shown value regardless,
  // all four sides would become 72 points.
  ASSERT_TRUE(dialog_->SaveTolk());
  EXPECT_EQ(options_.GetLeftMargin(), 10);
  EXPECT_EQ(options_.GetRightMargin(), 20);
  EXPECT_EQ(options_.GetTopMargin(), 30);
  EXPECT_EQ(options_.GetBottomMargin(), 40);

  // Once edited, the box replaces the four different margins with one: 0.5 * 72 = 36 points on
  // each side.
  W<QDoubleSpinBox>("customMarginSpinBox")->setValue(0.5);
  ASSERT_TRUE(dialog_->SaveTolk());
  for (double margin : {options_.GetLeftMargin(), options_.GetRightMargin(), options_.GetTopMargin(),
                        options_.GetBottomMargin()})
    EXPECT_EQ(margin, 36);
}

TEST_F(KaxOptionsDialogTest, ARefusedValueTakesNothingAndIsShown) {
  Tolk::Options options;
  Open(options);
  // The dialog is shown because the resolution is typed with real key events, and the refusal
  // opens a modal message over it.
  dialog_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  auto* resolution = W<QComboBox>("backImageResComboBox");
  // The box lets a number on its way to one of the range stand.
  resolution->lineEdit()->clear();
  QTest::keyClicks(resolution->lineEdit(), QStringLiteral("17"));
  // These two options lie on either side of the resolution in the order of saving. If the dialog
  // wrote each option as it went, the first would remain changed after the refusal.
  Click("keepAllCharactersRadioButton");  // before the resolution
  Click("useTablesCheckBox");             // after it

  QString shown;
  AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
    shown = static_cast<KaxErrorMessageDialog*>(dialog)->GetErrorText();
    ClickButton(dialog, QStringLiteral("OK"));
  });
  EXPECT_FALSE(dialog_->SaveTolk());
  EXPECT_TRUE(answer.Answered());
  EXPECT_TRUE(shown.contains(QLatin1String("ERR_OUT_OF_RANGE"))) << shown.toStdString();
  // Even the elimination for spreadsheets only is still on, although a successful save always
  // turns it off.
  EXPECT_EQ(options_, Tolk::Options());
}

TEST_F(KaxOptionsDialogTest, CtrlAShowsTheTableOfWhatTheDialogShows) {
  Tolk::Options options;
  Open(options);
  dialog_->show();
  dialog_->activateWindow();
  // Ctrl+A is sent as a key press, so the dialog has to be the active window for it to be handled
  // as a shortcut.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  Click("retainCheckBox");  // KeepOrigFontNames, shown but not yet taken

  QStringList names;
  QStringList values;
  QList<bool> editable;
  QList<bool> isDefault;
  ErrorHandler handler;
  // Saving a default set lists the option names in the engine's order, and the table must show the
  // same names row by row.
  ASSERT_TRUE(TolkOptions::Save(Tolk::Options(), names, values, editable, isDefault, handler));

  // Cancel: the controls stay as they were.
  {
    AnswerModal answer(IsA<AdvancedOptionsDialog>, [&](QWidget* modal) {
      QTableWidget* table = static_cast<AdvancedOptionsDialog*>(modal)->GetTable();
      ASSERT_EQ(table->rowCount(), names.size());
      int bold = 0;
      for (int row = 0; row < table->rowCount(); ++row) {
        EXPECT_EQ(table->verticalHeaderItem(row)->text(), names.at(row));
        if (OptDlgBold(table, row)) ++bold;
      }
      // Only what the dialog took differs from the standard set: the retain box, and the
      // elimination for spreadsheets only, which the dialog always turns off.
      EXPECT_EQ(bold, 2);
      EXPECT_TRUE(OptDlgBold(table, OptDlgRow(table, QStringLiteral("EliminateRepeatedForExcelOnly"))));
      // The click on the retain box reached the table without the dialog being saved first, so
      // opening the table takes the current state of the controls.
      EXPECT_EQ(table->item(OptDlgRow(table, QStringLiteral("KeepOrigFontNames")), 0)->text(),
                QStringLiteral("true"));
      // An edit that only the table knows of. Cancel has to drop it, which the unchecked hyphens
      // box confirms after the modal closes.
      OptDlgEditCell(table, OptDlgRow(table, QStringLiteral("KeepHyphens")), QStringLiteral("true"));
      ClickButton(modal, QStringLiteral("Cancel"));
    });
    QTest::keyClick(dialog_.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(Checked("keepHyphensCheckBox"));
    // Cancelling the table does not undo what the user had clicked in the dialog itself.
    EXPECT_TRUE(Checked("retainCheckBox"));
  }
  // OK: the dialog shows the table's values.
  {
    AnswerModal answer(IsA<AdvancedOptionsDialog>, [&](QWidget* modal) {
      QTableWidget* table = static_cast<AdvancedOptionsDialog*>(modal)->GetTable();
      OptDlgEditCell(table, OptDlgRow(table, QStringLiteral("KeepHyphens")), QStringLiteral("true"));
      // The retain box is checked in the dialog at this point, so the table's false has to win
      // over the user's earlier click.
      OptDlgEditCell(table, OptDlgRow(table, QStringLiteral("KeepOrigFontNames")), QStringLiteral("false"));
      ClickButton(modal, QStringLiteral("OK"));
    });
    // The first modal took the focus, so the dialog is activated again before the second Ctrl+A.
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    QTest::keyClick(dialog_.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(Checked("keepHyphensCheckBox"));
    EXPECT_FALSE(Checked("retainCheckBox"));
  }
}

// The advanced table alone, on a data root of the case's own.
class KaxAdvancedOptionsTest : public ::testing::Test {
 protected:
  // The table takes its standard set from this file. The Options element is empty, so the standard
  // set equals the engine's defaults, and a default target_ shows no bold row. The file must exist
  // before Open.
  void SetUp() override {
    std::filesystem::create_directories(scratch_ / "data");
    Velmora::Testing::WriteFile(scratch_ / "data" / TolkOptions::kCurrentFileName,
                                "<?xml version=\"1.0\"?>\n<Tolk Version=\"8.0\"><Options/></Tolk>\n");
  }
  AdvancedOptionsDialog* Open() {
    // The dialog gets a pointer to target_ and writes to it only when accepted.
    dialog_ = std::make_unique<AdvancedOptionsDialog>(&target_, nullptr);
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    return dialog_.get();
  }
  QTableWidget* Table() const { return dialog_->GetTable(); }
  int Row(const char* name) const { return OptDlgRow(Table(), QLatin1String(name)); }

  Velmora::Testing::ScratchFolder scratch_;
  // Its initialiser uses scratch_, so it has to stay declared after it. It also comes before
  // dialog_, which therefore never outlives the data folder it was opened on.
  Velmora::Testing::KaxEnvSetting data_{"QUARLIN_DATA_DIR", (scratch_ / "data").string()};
  Tolk::Options target_;
  std::unique_ptr<AdvancedOptionsDialog> dialog_;
};

TEST_F(KaxAdvancedOptionsTest, EditsGoThroughTheEngineAndShowAtOnce) {
  Open();
  // The loop below would pass on an empty table, so the number of rows is checked first.
  ASSERT_GT(Table()->rowCount(), 100);
  for (int row = 0; row < Table()->rowCount(); ++row) ASSERT_FALSE(OptDlgBold(Table(), row)) << row;

  // Taken by the engine, kept as typed, and bold for not being "true" letter for letter.
  OptDlgEditCell(Table(), Row("ForceSpaces"), QStringLiteral("TRUE"));
  EXPECT_EQ(Table()->item(Row("ForceSpaces"), 0)->text(), QStringLiteral("TRUE"));
  EXPECT_TRUE(OptDlgBold(Table(), Row("ForceSpaces")));

  // This option depends on ForceSpaces. The test changes only the other row and expects this one
  // to be locked and greyed at once, with no reopening of the table.
  ASSERT_TRUE(OptDlgEditable(Table(), Row("ForceSpacesForNumbers")));
  OptDlgEditCell(Table(), Row("ForceSpaces"), QStringLiteral("false"));
  EXPECT_FALSE(OptDlgEditable(Table(), Row("ForceSpacesForNumbers")));
  EXPECT_EQ(Table()->item(Row("ForceSpacesForNumbers"), 0)->background().color(), QColor(128, 128, 128));

  // Refused: the engine's message, and the cell and the option as they were.
  QString shown;
  {
    AnswerModal answer(IsA<KaxErrorMessageDialog>, [&](QWidget* dialog) {
      shown = static_cast<KaxErrorMessageDialog*>(dialog)->GetErrorText();
      ClickButton(dialog, QStringLiteral("OK"));
    });
    // 5 is below the range the engine accepts. The message opens while the edit is being
    // committed, so its answer has to exist before the cell is typed into.
    OptDlgEditCell(Table(), Row("BackgroundImageSPI"), QStringLiteral("5"));
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_TRUE(shown.contains(QLatin1String("ERR_OUT_OF_RANGE"))) << shown.toStdString();
  // The refused text does not stay in the cell, which goes back to the default of 150. The check
  // of target_ after Accept shows that the option kept it too.
  EXPECT_EQ(Table()->item(Row("BackgroundImageSPI"), 0)->text(), QStringLiteral("150"));

  dialog_->Accept();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  // ForceSpaces was edited twice, to TRUE and then to false, and the last edit is the one that
  // reaches the caller's options.
  EXPECT_FALSE(target_.GetForceSpaces());
  EXPECT_EQ(target_.GetBackgroundImageSPI(), 150u);
}

TEST_F(KaxAdvancedOptionsTest, ResetShowsTheStandardSetAndCancelKeepsTheCallersOptions) {
  // Both values differ from the standard set, so Reset has something to undo, and a leak into
  // target_ after Cancel would show.
  target_.SetKeepHyphens(true);
  target_.SetLineFeeds(3);
  const Tolk::Options before = target_;
  Open();
  EXPECT_TRUE(OptDlgBold(Table(), Row("KeepHyphens")));
  EXPECT_EQ(Table()->item(Row("LineFeeds"), 0)->text(), QStringLiteral("3"));

  // Reset brings back every row, so no bold cell may remain. It works on the table's own options:
  // target_ still equals the copy taken before, once Cancel has closed the dialog.
  ClickButton(dialog_.get(), QStringLiteral("Reset"));
  EXPECT_EQ(Table()->item(Row("KeepHyphens"), 0)->text(), QStringLiteral("false"));
  for (int row = 0; row < Table()->rowCount(); ++row) ASSERT_FALSE(OptDlgBold(Table(), row)) << row;

  ClickButton(dialog_.get(), QStringLiteral("Cancel"));
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_EQ(target_, before);
}

TEST_F(KaxAdvancedOptionsTest, WithoutAStandardSetResetFillsRowsThatEditTheOptions) {
  // SetUp has just written the file, and it must be gone before Open. Without a standard set to
  // compare with, the table opens with no rows at all, even though target_ holds options.
  std::filesystem::remove(scratch_ / "data" / TolkOptions::kCurrentFileName);
  target_.SetKeepHyphens(true);
  Open();
  EXPECT_EQ(Table()->rowCount(), 0);

  ClickButton(dialog_.get(), QStringLiteral("Reset"));
  // Reset has to create the rows here, not merely refill them. The edit that follows checks that
  // these new rows are connected to the options, by carrying line feeds 2 through OK into target_.
  ASSERT_GT(Table()->rowCount(), 100);
  OptDlgEditCell(Table(), Row("LineFeeds"), QStringLiteral("2"));
  ClickButton(dialog_.get(), QStringLiteral("OK"));
  EXPECT_EQ(target_.GetLineFeeds(), 2);
  EXPECT_FALSE(target_.GetKeepHyphens());  // Reset took the engine's defaults
}

}  // namespace Velmora::Kax::Testing
