// The conversion choice dialogs and the drawing dialog run through their real exec(): which
// cell answers what, the cells' texts, the help button, the painted bands, the drawing
// dialog's number checks and the drawing settings it starts from and keeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <functional>
#include <memory>

#include "Kax/Conversion/autocaddialog.h"
#include "Kax/Conversion/basicconversiondialog.h"
#include "Kax/Conversion/conversiondialogcellwidget.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/kaxtestenv.h"

namespace Velmora::Kax::Testing {

namespace {

using ChoiceBuilder = BasicConversionDialog* (*)(QWidget*);

// One dialog under test. `name` only labels failures, `build` makes the dialog, and `values[cell]`
// is what GetSelectedOption() must return once the button of that cell was clicked.
struct ChoiceDialogCase {
  const char* name;
  ChoiceBuilder build;
  int values[2];
};

// The three value pairs share no number, so a dialog that answers with another dialog's values
// fails its row.
const ChoiceDialogCase kChoiceDialogs[] = {
    {"spreadsheet", &BasicConversionDialog::CreateExcelDialog, {0, 1}},
    {"Publisher", &BasicConversionDialog::CreatePublisherDialog, {8, 9}},
    {"Publisher frames", &BasicConversionDialog::CreatePublisherFramesDialog, {10, 11}},
};

// Finds only direct children, in the dialog's child order, so index 0 is the cell whose button
// GetFocusButton() must name. A cell nested in another widget would not be found.
QList<ConversionDialogCellWidget*> ChoiceCells(QWidget* dialog) {
  return dialog->findChildren<ConversionDialogCellWidget*>(Qt::FindDirectChildrenOnly);
}

// Runs the dialog as the controller does (focus on the first cell's button, then exec) and
// has `act` answer it; returns exec's result.
int RunChoiceDialog(BasicConversionDialog* dialog, const std::function<void(QWidget*)>& act) {
  // The dialog is still hidden here. Qt remembers the widget as the window's focus widget and
  // gives it the focus when the window becomes active.
  dialog->GetFocusButton()->setFocus(Qt::OtherFocusReason);
  // Has to exist before exec(), which blocks until the dialog ends. For the same reason `act` must
  // close the dialog or make it finish.
  AnswerModal answer(IsA<BasicConversionDialog>, act);
  const int result = dialog->exec();
  // An EXPECT, not an ASSERT: this function returns a value, and a fatal assertion can only leave
  // a void function.
  EXPECT_TRUE(answer.Answered());
  return result;
}

// One fixture for the choice and drawing dialogs, so that they share one test process. It
// keeps the process-wide drawing settings of the run and puts them back.
class KaxConversionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const OptionsFrontend& s = OptionsFrontend::Instance();
    // The initialiser is positional, so the getters must stay in the field order of Settings:
    // format, palette, units, width, x, y, merge, scale.
    kept_ = {s.GetAutoCADFormat(), s.GetAutoCADColorPalette(),
             s.GetAutoCADUnits(),  s.GetAutoCADPolylineWidth(),
             s.GetAutoCADX(),      s.GetAutoCADY(),
             s.GetAutoCADMerge(),  s.GetAutoCADScale()};
  }
  // GoogleTest also calls this after a fatal assertion or a skip in the test body, so the kept
  // settings come back on those ways out too.
  void TearDown() override { Store(kept_); }

  // Field order matters because tests fill this with plain braces. As the tests below show, 0 and
  // 1 mean DWG and DXF for format, standard and RGB for palette, millimetres and inches for units,
  // and width from the PDF and zero width for width.
  struct Settings {
    int format, palette, units, width;
    double x, y;
    bool merge;
    double scale;
  };
  // Writes the shared OptionsFrontend instance. Tests call it before they build a dialog, so that
  // the dialog starts from these values.
  static void Store(const Settings& v) {
    OptionsFrontend& s = OptionsFrontend::Instance();
    s.SetAutoCADFormat(v.format);
    s.SetAutoCADColorPalette(v.palette);
    s.SetAutoCADUnits(v.units);
    s.SetAutoCADPolylineWidth(v.width);
    s.SetAutoCADX(v.x);
    s.SetAutoCADY(v.y);
    s.SetAutoCADMerge(v.merge);
    s.SetAutoCADScale(v.scale);
  }

  // Runs a drawing dialog; `act` works on it while it is shown and must end it.
  static int Run(AutoCadDialog& dialog, const std::function<void(QWidget*)>& act) {
    // The dialog comes in by reference and outlives exec(), so callers can still read GetFormat()
    // or GetX() from it afterwards.
    AnswerModal answer(IsA<AutoCadDialog>, act);
    const int result = dialog.exec();
    EXPECT_TRUE(answer.Answered());
    return result;
  }
  // Clicks a radio button or check box on its indicator, the part that answers clicks
  // whatever width the layout gives the button.
  static void Tick(QWidget* dialog, const char* nameOrText) {
    // The argument may be an object name or the visible text; "Millimeters" and "Inches" are
    // looked up by text.
    QAbstractButton* button = FindButton(dialog, QLatin1String(nameOrText));
    // Leaves Tick() only. The calling test goes on, and its later checks may then fail as a
    // consequence.
    ASSERT_NE(button, nullptr) << nameOrText;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  // Needs the object name of an existing line edit: findChild() gives null for an unknown name,
  // and the result is used at once.
  static QString Field(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(QLatin1String(name))->text();
  }
  // Takes object names only, not the visible texts that Tick() also accepts. The lookup by
  // QAbstractButton covers radio buttons and check boxes alike.
  static bool Checked(QWidget* dialog, const char* name) {
    return dialog->findChild<QAbstractButton*>(QLatin1String(name))->isChecked();
  }
  // Clicks "Convert" and answers the message it may bring; returns that message's text.
  static QString Convert(QWidget* dialog) {
    // Stays a null string when no message box appears. That compares equal to "", which is how the
    // tests recognise an accepted input.
    QString message;
    // Armed before the click, because the message box opens while the click is being handled.
    // Whether it was answered is not checked here, since a valid input brings no box.
    AnswerModal info(IsA<QMessageBox>, [&](QWidget* box) {
      message = MessageText(box);
      ClickButton(box, QStringLiteral("OK"));
    });
    ClickButton(dialog, QStringLiteral("AutoCadDialog_m_convertButton"));
    return message;
  }

  // Filled by SetUp() and written back by TearDown(); tests leave it alone.
  Settings kept_{};
};

// Walks each dialog through both ways of accepting and three ways of rejecting. Every run gets a
// new dialog, so no result, selection or focus carries over from the run before.
TEST_F(KaxConversionDialogTest, ChoiceCellButtonsAcceptWithTheirValuesAndTheOtherWaysOutReject) {
  for (const ChoiceDialogCase& c : kChoiceDialogs) {
    SCOPED_TRACE(c.name);
    for (int cell = 0; cell < 2; ++cell) {
      // Built without a parent, so the unique_ptr is the only owner.
      std::unique_ptr<BasicConversionDialog> dialog(c.build(nullptr));
      QWidget* focused = nullptr;
      const int result = RunChoiceDialog(dialog.get(), [&](QWidget* shown) {
        // The widget that takes the focus when the window becomes active.
        focused = shown->focusWidget();
        // The focus was noted before this click, because the click itself can move the focus to
        // the clicked button and ends the dialog.
        QTest::mouseClick(ChoiceCells(shown).at(cell)->GetButton(), Qt::LeftButton);
      });
      EXPECT_EQ(result, QDialog::Accepted);
      // For the Publisher dialog, for example, cell 0 must give 8 and cell 1 must give 9.
      EXPECT_EQ(dialog->GetSelectedOption(), c.values[cell]);
      // Compared by pointer. This is safe after exec() because the dialog and its cells live until
      // the end of the loop body, and it must hold for the second cell as well.
      EXPECT_EQ(focused, ChoiceCells(dialog.get()).at(0)->GetButton());
      EXPECT_EQ(dialog->GetFocusButton(), ChoiceCells(dialog.get()).at(0)->GetButton());
    }
    // The lambdas capture nothing and differ in type; std::function lets them share one array.
    // Escape, closing the window and the cancel button must all end exec() with Rejected.
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* shown) { PressKey(shown, Qt::Key_Escape); },
        [](QWidget* shown) { shown->close(); },
        [](QWidget* shown) { ClickButton(shown, QStringLiteral("cancelConversionButton")); },
    };
    for (const auto& way : ways) {
      std::unique_ptr<BasicConversionDialog> dialog(c.build(nullptr));
      EXPECT_EQ(RunChoiceDialog(dialog.get(), way), QDialog::Rejected);
    }
  }
}

TEST_F(KaxConversionDialogTest, ChoiceCellsShowTheirTextsAndTheDialogKeepsItsSize) {
  // The rows come in pairs, first cell then second cell of the same dialog, because the loop takes
  // the cell from the row number. A new row has to keep that pairing.
  const struct {
    ChoiceBuilder build;
    const char* title;
    const char* subtitle;  // null: no subtitle line
    const char* descriptionStart;
    const char* button;
    const char* buttonName;
  } cells[] = {
      {&BasicConversionDialog::CreateExcelDialog, "Automatic", nullptr, "Generates Excel ouput based on",
       "Con&vert", "cellConversionButton"},
      {&BasicConversionDialog::CreateExcelDialog, "Custom", nullptr, "Enables users to specify the column",
       "&Define", "cellButton"},
      {&BasicConversionDialog::CreatePublisherDialog, "Standard", "(Recommended)",
       "All content placed in one frame", "Con&vert", "cellConversionButton"},
      {&BasicConversionDialog::CreatePublisherDialog, "Custom", nullptr, "Enable users to specify various",
       "Define", "cellButton"},
      {&BasicConversionDialog::CreatePublisherFramesDialog, "Frame per\nParagraph", "", "", "Con&vert",
       "cellConversionButton"},
      {&BasicConversionDialog::CreatePublisherFramesDialog, "Frame per\nToken", "",
       "A \"Token\" is the smallest recognized grouping", "Convert", "cellConversionButton"},
  };
  // The bound is the number of rows and changes with the table. Row 3, for example, is cell 3 % 2
  // = 1 of the Publisher dialog, its "Custom" cell.
  for (int i = 0; i < 6; ++i) {
    const auto& c = cells[i];
    SCOPED_TRACE(c.title);
    std::unique_ptr<BasicConversionDialog> dialog(c.build(nullptr));
    dialog->show();
    // Sizes and visibility count only once the window is really shown: the layout has run by then,
    // and isVisible() is false for a label in a hidden window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QList<ConversionDialogCellWidget*> shown = ChoiceCells(dialog.get());
    ASSERT_EQ(shown.size(), 2);
    ConversionDialogCellWidget* cell = shown.at(i % 2);
    EXPECT_EQ(cell->size(), QSize(226, 206));
    EXPECT_EQ(cell->GetTitleLabel()->text(), QString::fromUtf8(c.title));
    // Tells null from "": a null subtitle means the label is hidden, while the two frames cells
    // have a visible label with no text.
    EXPECT_EQ(cell->GetSubtitleLabel()->isVisible(), c.subtitle != nullptr);
    if (c.subtitle) {
      EXPECT_EQ(cell->GetSubtitleLabel()->text(), QString::fromUtf8(c.subtitle));
    }
    EXPECT_TRUE(cell->GetDescriptionLabel()->text().startsWith(QString::fromUtf8(c.descriptionStart)));
    // Needed beside the check above, since startsWith("") is true for any text. For the "Frame
    // per\nParagraph" cell this is the only check of the description.
    EXPECT_FALSE(cell->GetDescriptionLabel()->text().isEmpty());
    // The text is compared with its "&", so the keyboard mnemonic is checked too: "Con&vert" has
    // one on V, the plain "Convert" of the token cell has none.
    EXPECT_EQ(cell->GetButton()->text(), QString::fromUtf8(c.button));
    EXPECT_EQ(cell->GetButton()->objectName(), QString::fromUtf8(c.buttonName));
    EXPECT_EQ(cell->GetButton()->size(), QSize(120, 27));
    // The layout fixes the dialog's size: a resize asked for changes nothing.
    const QSize before = dialog->size();
    dialog->resize(before + QSize(150, 90));
    // Lets posted resize and layout events run before the size is compared, so a late change would
    // be seen.
    QApplication::processEvents();
    EXPECT_EQ(dialog->size(), before);
  }
}

TEST_F(KaxConversionDialogTest, ChoiceBodyAndFooterArePaintedWithTheirGradients) {
  std::unique_ptr<BasicConversionDialog> dialog(BasicConversionDialog::CreateExcelDialog(nullptr));
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  const QImage image = dialog->grab().toImage();
  // The footer's height comes from the image file itself, so the test follows the picture if it is
  // replaced by one of another height.
  const QPixmap footer(GetResDirPath(false) +
                       QStringLiteral("/Images/OptionsDialog/dialog_background_footer.png"));
  // A missing file gives a null pixmap of height 0. The band would then start below the last row
  // and the third pixel would lie outside the image.
  ASSERT_GT(footer.height(), 2) << "the footer image is missing";
  // First row of the footer. With a dialog 300 rows high and a footer of 40, `band` is 260: the
  // body ends at row 259 and the footer starts at row 260.
  const int band = image.height() - footer.height();
  // Top row of the body, last row of the body and first row of the footer, at x = 1. The body gets
  // lighter downwards, from 204 to 223, and the drop to 10 shows that the footer starts exactly at
  // `band`.
  const struct {
    QPoint at;
    int grey;
  } pixels[] = {{{1, 0}, 204}, {{1, band - 1}, 223}, {{1, band}, 10}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(p.at.y());
    const QColor colour = image.pixelColor(p.at);
    // Each channel may be off by 2, so 202 to 206 pass for 204. Checking all three channels also
    // shows that the colour is a neutral grey.
    EXPECT_NEAR(colour.red(), p.grey, 2);
    EXPECT_NEAR(colour.green(), p.grey, 2);
    EXPECT_NEAR(colour.blue(), p.grey, 2);
  }
}

TEST_F(KaxConversionDialogTest, ChoiceHelpOpensTheLocalPageOrNamesTheMissingFile) {
  // The data path is joined to "Help/" directly, so GetDataDirPath(true) has to end with a
  // separator.
  const QString page = GetDataDirPath(true) + QStringLiteral("Help/wyqpro/help_frame.htm");
  ASSERT_TRUE(QFileInfo::exists(page)) << page.toStdString();
  // A lambda without a return value, as ASSERT_NE requires. A missing button leaves only the
  // lambda, and the caller still closes the dialog.
  const auto clickHelp = [](QWidget* shown) {
    auto* help = shown->findChild<PixmapButton*>();
    ASSERT_NE(help, nullptr);
    help->click();
  };
  {
    // Has to be in place before the help button is clicked. The block ends its life before the
    // second half sets up its own recorder.
    OpenRecorder recorder;
    std::unique_ptr<BasicConversionDialog> dialog(BasicConversionDialog::CreatePublisherDialog(nullptr));
    RunChoiceDialog(dialog.get(), [&](QWidget* shown) {
      clickHelp(shown);
      shown->close();
    });
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls.at(0), QUrl::fromLocalFile(page));
  }
  {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // The scratch data folder gets a UI folder but no Help folder, so the help page cannot be
    // found there.
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("UI")));
    // Set before `missing` is worked out, so that both the expected path and the dialog's own
    // lookup use the scratch folder.
    Velmora::Testing::KaxEnvSetting dataRoot("QUARLIN_DATA_DIR", scratch.path().toStdString());
    const QString missing = GetDataDirPath(true) + QStringLiteral("Help/wyqpro/help_frame.htm");
    OpenRecorder recorder;
    QString message;
    std::unique_ptr<BasicConversionDialog> dialog(BasicConversionDialog::CreatePublisherDialog(nullptr));
    RunChoiceDialog(dialog.get(), [&](QWidget* shown) {
      // Armed inside the dialog's handler, since the message box opens on top of the dialog that
      // is still running.
      AnswerModal info(IsA<QMessageBox>, [&](QWidget* box) {
        message = MessageText(box);
        ClickButton(box, QStringLiteral("OK"));
      });
      clickHelp(shown);
      EXPECT_TRUE(info.Answered());
      shown->close();
    });
    // Only the path is looked for, so the wording around it may change. Nothing may be opened in
    // this case.
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
    EXPECT_TRUE(recorder.urls.isEmpty());
  }
}

TEST_F(KaxConversionDialogTest, DrawingConvertChecksTheScaleFirstAndThenTheInsertionPoint) {
  const QString scaleMessage =
      QStringLiteral("The scale should not be less than 0.00001 and greater than 100,000");
  const QString offsetMessage = QStringLiteral("The transition values cannot be greater than 100,000,000");
  // The rows pin inclusive limits: a scale of 0.00001 or 1000000 passes while 0.000009 and 1000001
  // do not, and an offset passes up to 100000000 either way. Empty text, "abc", "nan" and a number
  // with a letter behind it, such as "1a", are refused.
  const struct {
    const char* scale;
    const char* x;
    const char* y;
    bool scaleWrong;
    bool offsetWrong;
  } cases[] = {
      {"0.00001", "0", "0", false, false},  {"1000000", "0", "0", false, false},
      {"0.000009", "0", "0", true, false},  {"1000001", "0", "0", true, false},
      {"0", "0", "0", true, false},         {"-1", "0", "0", true, false},
      {"", "0", "0", true, false},          {"abc", "0", "0", true, false},
      {"nan", "0", "0", true, false},       {"1", "100000000", "-100000000", false, false},
      {"1", "100000001", "0", false, true}, {"1", "-100000001", "0", false, true},
      {"1", "0", "", false, true},          {"1", "1a", "0", false, true},
      {"1", "0", "100000001", false, true}, {"0", "100000001", "0", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + " " + c.x + " " + c.y);
    AutoCadDialog dialog(nullptr);
    QStringList messages;
    bool stayedOpen = false;
    const int result = Run(dialog, [&](QWidget* shown) {
      TypeInto(shown, QStringLiteral("AutoCadDialog_m_ScaleLineEdit"), QLatin1String(c.scale));
      TypeInto(shown, QStringLiteral("AutoCadDialog_m_XLineEdit"), QLatin1String(c.x));
      TypeInto(shown, QStringLiteral("AutoCadDialog_m_YLineEdit"), QLatin1String(c.y));
      messages << Convert(shown);
      // Only the last row, with scale 0 and x 100000001, gets here. Its first click must report
      // the scale alone.
      if (c.scaleWrong && c.offsetWrong) {
        // Once the scale is right the next click reports the insertion point.
        TypeInto(shown, QStringLiteral("AutoCadDialog_m_ScaleLineEdit"), QStringLiteral("2"));
        messages << Convert(shown);
      }
      // An accepted input has already closed the dialog. After a refusal it is still open, and
      // without the cancel click exec() would not return.
      stayedOpen = shown->isVisible();
      if (stayedOpen) ClickButton(shown, QStringLiteral("AutoCadDialog_m_cancelButton"));
    });
    QStringList expected;
    if (c.scaleWrong) expected << scaleMessage;
    if (c.offsetWrong) expected << offsetMessage;
    if (expected.isEmpty()) expected << QString();
    // Joined into one string, so the number and order of the messages are checked together. The
    // last row must give the scale message, then "|", then the offset message.
    EXPECT_EQ(messages.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(stayedOpen, c.scaleWrong || c.offsetWrong);
    EXPECT_EQ(result, stayedOpen ? QDialog::Rejected : QDialog::Accepted);
  }
}

TEST_F(KaxConversionDialogTest, DrawingKeepAsDefaultStoresTheValuesAndOtherwiseTheStoredOnesStay) {
  // Every choice is stored as its second option, so each of the ticks below changes something. X
  // has more than six significant digits, which makes the rounding in the text field visible.
  Store({1, 1, 1, 1, 12345678.9, -2.5, true, 0.00001});
  {
    AutoCadDialog dialog(nullptr);
    const int result = Run(dialog, [&](QWidget* shown) {
      EXPECT_TRUE(Checked(shown, "AutoCadDialog_m_dxfRadioButton"));
      EXPECT_TRUE(Checked(shown, "AutoCadDialog_m_rgbRadioButton"));
      EXPECT_FALSE(Checked(shown, "AutoCadDialog_m_mmRadioButton"));
      EXPECT_TRUE(Checked(shown, "AutoCadDialog_m_zeroRadioButton"));
      EXPECT_TRUE(Checked(shown, "AutoCadDialog_m_mergeCheckBox"));
      EXPECT_FALSE(Checked(shown, "AutoCadDialog_m_keepCheckBox"));
      // The field shows 12345678.9 in six significant digits. Converting reads that text back, so
      // the dialog's X becomes 12345700 although nobody edited the field.
      EXPECT_EQ(Field(shown, "AutoCadDialog_m_XLineEdit"), QStringLiteral("1.23457e+07"));
      EXPECT_EQ(Field(shown, "AutoCadDialog_m_YLineEdit"), QStringLiteral("-2.5"));
      EXPECT_EQ(Field(shown, "AutoCadDialog_m_ScaleLineEdit"), QStringLiteral("1e-05"));
      EXPECT_EQ(shown->focusWidget(), FindButton(shown, QStringLiteral("AutoCadDialog_m_convertButton")));
      Tick(shown, "AutoCadDialog_m_dwgRadioButton");
      Tick(shown, "AutoCadDialog_m_standardRadioButton");
      Tick(shown, "Millimeters");
      Tick(shown, "AutoCadDialog_m_fromPdfRadioButton");
      // A click toggles a check box: merge goes from on to off here, and the keep box below goes
      // from off to on.
      Tick(shown, "AutoCadDialog_m_mergeCheckBox");
      Tick(shown, "AutoCadDialog_m_keepCheckBox");
      EXPECT_EQ(Convert(shown).toStdString(), "");
    });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.GetFormat(), 0);
    EXPECT_DOUBLE_EQ(dialog.GetX(), 12345700.0);
  }
  // A reference to the shared instance, so the checks further down see whatever the later dialogs
  // have stored.
  const OptionsFrontend& s = OptionsFrontend::Instance();
  EXPECT_EQ(s.GetAutoCADFormat(), 0);
  EXPECT_EQ(s.GetAutoCADColorPalette(), 0);
  EXPECT_EQ(s.GetAutoCADUnits(), 0);
  EXPECT_EQ(s.GetAutoCADPolylineWidth(), 0);
  // The rounded value is stored, not the 12345678.9 set at the start.
  EXPECT_DOUBLE_EQ(s.GetAutoCADX(), 12345700.0);
  EXPECT_DOUBLE_EQ(s.GetAutoCADY(), -2.5);
  EXPECT_FALSE(s.GetAutoCADMerge());
  EXPECT_DOUBLE_EQ(s.GetAutoCADScale(), 0.00001);
  {
    // Unchecked, the answers go to the caller only.
    AutoCadDialog dialog(nullptr);
    const int result = Run(dialog, [&](QWidget* shown) {
      EXPECT_TRUE(Checked(shown, "AutoCadDialog_m_dwgRadioButton"));
      Tick(shown, "AutoCadDialog_m_dxfRadioButton");
      TypeInto(shown, QStringLiteral("AutoCadDialog_m_XLineEdit"), QStringLiteral("5"));
      EXPECT_EQ(Convert(shown).toStdString(), "");
    });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.GetFormat(), 1);
    EXPECT_DOUBLE_EQ(dialog.GetX(), 5.0);
  }
  // The second dialog answered format 1 and X 5, but the stored 0 and 12345700 have to be
  // unchanged.
  EXPECT_EQ(s.GetAutoCADFormat(), 0);
  EXPECT_DOUBLE_EQ(s.GetAutoCADX(), 12345700.0);
  // A third dialog must start from the stored values and not from the last answers. 12345700 is
  // written as "1.23457e+07" again, so further round trips lose nothing more.
  AutoCadDialog next(nullptr);
  Run(next, [&](QWidget* shown) {
    EXPECT_TRUE(Checked(shown, "AutoCadDialog_m_dwgRadioButton"));
    EXPECT_EQ(Field(shown, "AutoCadDialog_m_XLineEdit"), QStringLiteral("1.23457e+07"));
    shown->close();
  });
}

TEST_F(KaxConversionDialogTest, DrawingRadioPairsAreExclusiveEachWithinItsGroup) {
  // All zeros select the first button of each pair, which is the starting point the loop counts
  // on.
  Store({0, 0, 0, 0, 0, 0, false, 1});
  const char* pairs[][2] = {
      {"AutoCadDialog_m_dwgRadioButton", "AutoCadDialog_m_dxfRadioButton"},
      {"AutoCadDialog_m_standardRadioButton", "AutoCadDialog_m_rgbRadioButton"},
      {"AutoCadDialog_m_mmRadioButton", "Inches"},
      {"AutoCadDialog_m_fromPdfRadioButton", "AutoCadDialog_m_zeroRadioButton"},
  };
  AutoCadDialog dialog(nullptr);
  Run(dialog, [&](QWidget* shown) {
    for (int clicked = 0; clicked < 4; ++clicked) {
      SCOPED_TRACE(pairs[clicked][1]);
      Tick(shown, pairs[clicked][1]);
      for (int pair = 0; pair < 4; ++pair) {
        // After click number `clicked`, the pairs up to it show their second button and the rest
        // still their first. With clicked = 1, DXF and RGB are on while millimetres and the PDF's
        // width stay on; buttons in one common group would switch each other off.
        const bool second = pair <= clicked;
        EXPECT_EQ(FindButton(shown, QLatin1String(pairs[pair][0]))->isChecked(), !second);
        EXPECT_EQ(FindButton(shown, QLatin1String(pairs[pair][1]))->isChecked(), second);
      }
    }
    shown->close();
  });
}

TEST_F(KaxConversionDialogTest, DrawingNumbersReadTheSameUnderAGermanLocale) {
  // Copied into a string at once, because a later setlocale() call may overwrite the text behind
  // the returned pointer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale() returns null and changes nothing, so the skip has nothing to put back.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // A default-constructed QLocale takes the default of this moment, so it must be made before
  // setDefault().
  const QLocale previousQt;
  // German writes a decimal comma. Both the C locale and Qt's default are switched, since number
  // code may follow either one.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Store({0, 0, 0, 0, 0.5, -1234.25, false, 2.5});
  {
    AutoCadDialog dialog(nullptr);
    const int result = Run(dialog, [&](QWidget* shown) {
      EXPECT_EQ(Field(shown, "AutoCadDialog_m_XLineEdit"), QStringLiteral("0.5"));
      EXPECT_EQ(Field(shown, "AutoCadDialog_m_YLineEdit"), QStringLiteral("-1234.25"));
      EXPECT_EQ(Field(shown, "AutoCadDialog_m_ScaleLineEdit"), QStringLiteral("2.5"));
      EXPECT_EQ(Convert(shown).toStdString(), "");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.GetX(), 0.5);
    EXPECT_DOUBLE_EQ(dialog.GetY(), -1234.25);
    EXPECT_DOUBLE_EQ(dialog.GetScale(), 2.5);
  }
  // Everything between the switch and this line uses EXPECT, so a failed check still reaches the
  // restore. An ASSERT here would leave the test with the German locale set.
  QLocale::setDefault(previousQt);
  std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(KaxConversionDialogTest, DrawingNumberTextWritesSixSignificantDigitsAsADefaultStreamDoes) {
  // The rows sit around the points where the notation changes: a decimal exponent below -4 or from
  // 6 upwards gives the scientific form. So 0.0001 and 123456 stay plain, while 0.00001 becomes
  // 1e-05 and 1234567 is rounded to 1.23457e+06.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {0.5, "0.5"},
               {0.00001, "1e-05"},
               {0.0001, "0.0001"},
               {123456, "123456"},
               {1234567, "1.23457e+06"},
               {12345678.9, "1.23457e+07"},
               {-100000000, "-1e+08"}};
  for (const auto& c : cases) EXPECT_EQ(AutoCadDialog::NumberText(c.value), QLatin1String(c.text)) << c.value;
}

}  // namespace

}  // namespace Velmora::Kax::Testing
