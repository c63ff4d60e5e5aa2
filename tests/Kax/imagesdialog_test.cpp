// The images conversion dialog run through its real exec(): its first state, the format,
// size and resolution rules, what it remembers between runs, and the destination folder.
#include "Kax/Conversion/imagesdialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "Kax/Options/optionsfrontend.h"
#include "tests/Kax/guikit.h"

namespace Velmora::Kax::Testing {

namespace {

// The dialog's controls under short names, each shown as its state: "C" checked or "U"
// unchecked for buttons, the value or text for the rest, then "+" enabled or "-" disabled.
const std::pair<const char*, const char*> kImagesButtons[] = {
    {"same", "Same as source"},
    {"browse", "ImagesDialog_m_browseButton"},
    {"bmp", "BMP - Windows Bitmap"},
    {"jpeg", "JPG - Joint Photographic Expers Group"},
    {"png", "PNG - Portable Network Graphics"},
    {"gif", "GIF - Graphics Interchange Format"},
    {"tiff", "TIFF - Tagged Image File Format"},
    {"gallery", "Create HTML gallery"},
    {"multipage", "Multipage image"},
    {"bw", "Black and white"},
    {"size", "Size"},
    {"dpi", "DPI"},
    {"width", "Width:"},
    {"height", "Height:"},
    {"50%", "50%"},
    {"75%", "75%"},
    {"100%", "100%"},
    {"125%", "125%"},
    {"150%", "150%"},
    {"200%", "200%"},
    {"300%", "300%"},
    {"custom", ""},
};

// FindButton sees visible buttons only, by object name or by text without "&". The custom choice
// has no text to look for, so its empty entry selects the first child button with an empty text;
// another such button made earlier in the dialog would be taken instead. An unknown key gives
// null.
QAbstractButton* ImagesButton(QWidget* dialog, const QString& key) {
  for (const auto& [name, text] : kImagesButtons) {
    if (key != QLatin1String(name)) continue;
    if (*text) return FindButton(dialog, QLatin1String(text));
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
      if (button->text().isEmpty()) return button;
  }
  return nullptr;
}

// The spin boxes in the order the dialog makes them.
QSpinBox* ImagesSpin(QWidget* dialog, int index) { return dialog->findChildren<QSpinBox*>().at(index); }
// A spin box added to the dialog ahead of these shifts the indexes of those after it.
QSpinBox* GifSpeed(QWidget* dialog) { return ImagesSpin(dialog, 0); }
QSpinBox* WidthField(QWidget* dialog) { return ImagesSpin(dialog, 1); }
QSpinBox* HeightField(QWidget* dialog) { return ImagesSpin(dialog, 2); }
QSpinBox* CustomField(QWidget* dialog) { return ImagesSpin(dialog, 3); }

// Reads the whole dialog once into a map that ImagesMismatches and RememberedState both work from.
// A checked, enabled choice reads "C+", a disabled spin box at 1 reads "1-", and an empty,
// disabled destination is just "-".
QMap<QString, QString> ImagesState(QWidget* dialog) {
  const auto on = [](const QWidget* widget) { return QLatin1String(widget->isEnabled() ? "+" : "-"); };
  QMap<QString, QString> state;
  for (const auto& entry : kImagesButtons) {
    QAbstractButton* button = ImagesButton(dialog, QLatin1String(entry.first));
    // A button that is not found becomes a state of its own, so the comparison reports it by key
    // and nothing is called on a null pointer.
    if (!button) {
      state[QLatin1String(entry.first)] = QStringLiteral("missing");
      continue;
    }
    // Push buttons such as browse have no check state and show only "+" or "-".
    const bool checkable = button->isCheckable();
    state[QLatin1String(entry.first)] =
        (checkable ? QLatin1String(button->isChecked() ? "C" : "U") : QLatin1String("")) + on(button);
  }
  const auto* destination = dialog->findChild<QLineEdit*>(QStringLiteral("m_destinationDirLineEdit"));
  state[QStringLiteral("destination")] = destination->text() + on(destination);
  const auto* slider = dialog->findChild<QSlider*>();
  state[QStringLiteral("slider")] = QString::number(slider->value()) + on(slider);
  const auto* quality = dialog->findChild<QLabel*>(QStringLiteral("m_jpegQualityPercentLabel"));
  state[QStringLiteral("quality")] = quality->text() + on(quality);
  // The text of these labels does not matter here, only whether they are enabled along with the
  // fields they belong to.
  const std::pair<const char*, const char*> labels[] = {{"speedTitle", "m_gifAnimationSpeedLabel"},
                                                        {"speedUnit", "m_secondsPerPageLabel"},
                                                        {"percentSign", "m_dpiPercentageLabel"}};
  for (const auto& [name, objectName] : labels)
    state[QLatin1String(name)] = on(dialog->findChild<QLabel*>(QLatin1String(objectName)));
  const std::pair<const char*, QSpinBox*> spins[] = {{"speed", GifSpeed(dialog)},
                                                     {"widthValue", WidthField(dialog)},
                                                     {"heightValue", HeightField(dialog)},
                                                     {"customValue", CustomField(dialog)}};
  for (const auto& [name, spin] : spins)
    state[QLatin1String(name)] = QString::number(spin->value()) + on(spin);
  return state;
}

// The entries of `expected` ("key=state key=state …") that the dialog does not show, with
// what it shows instead; empty when all match.
std::string ImagesMismatches(QWidget* dialog, const char* expected) {
  const QMap<QString, QString> state = ImagesState(dialog);
  QStringList wrong;
  // Entries are split at spaces, so an expected value cannot hold one. Controls that `expected`
  // leaves out are not checked.
  for (const QString& entry : QString::fromUtf8(expected).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString key = entry.section(QLatin1Char('='), 0, 0);
    const QString want = entry.section(QLatin1Char('='), 1);
    // A misspelt key has an empty state and so is reported as a mismatch too. A wrong speed would
    // read "speed=1- (want 1+)".
    if (state.value(key) != want)
      wrong << key + QLatin1Char('=') + state.value(key) + QStringLiteral(" (want ") + want +
                   QLatin1Char(')');
  }
  return wrong.join(QLatin1Char(' ')).toStdString();
}

// The state without what a cancelled run keeps: the values of the slider and the two sizes
// (whether they are enabled stays).
// As text, "key=state" in the order of the keys.
std::string RememberedState(QWidget* dialog) {
  QMap<QString, QString> state = ImagesState(dialog);
  // The quality label repeats the slider's value (57 shows as "57%"), so it would bring back the
  // value that is cut off below.
  state.remove(QStringLiteral("quality"));
  for (const char* kept : {"slider", "widthValue", "heightValue"}) {
    QString& shown = state[QLatin1String(kept)];
    // The last character is the enabled mark: "700+" becomes "+".
    shown = shown.right(1);
  }
  QStringList entries;
  // QMap iterates in key order, so two equal states give equal strings and can be compared as a
  // whole.
  for (auto it = state.cbegin(); it != state.cend(); ++it)
    entries << it.key() + QLatin1Char('=') + it.value();
  return entries.join(QLatin1Char(' ')).toStdString();
}

void ClickImages(QWidget* dialog, const char* key) {
  QAbstractButton* button = ImagesButton(dialog, QLatin1String(key));
  // ASSERT leaves only this helper. The calling test goes on with the failure recorded, and the
  // null button is not clicked.
  ASSERT_NE(button, nullptr) << key;
  // On the indicator: a check box or radio button answers clicks on its indicator and text
  // only, and the layouts make some wider than those.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Runs the dialog with `act` answering it; `act` must end it.
int RunImages(ImagesDialog& dialog, const std::function<void(QWidget*)>& act) {
  // The answer has to be set up before exec(), which blocks: its timer fires inside the dialog's
  // own event loop and runs `act` there. Code after RunImages therefore sees the dialog already
  // ended.
  AnswerModal answer(IsA<ImagesDialog>, act);
  const int result = dialog.exec();
  EXPECT_TRUE(answer.Answered());
  return result;
}

// The starting point of the other tests: BMP, sized by a width of 1000, with the destination
// following the source. The quality label is enabled although its slider is not, and the
// destination is empty because no source folder was named.
constexpr const char* kImagesDefaults =
    "same=C+ browse=- destination=- bmp=C+ jpeg=U+ png=U+ gif=U+ tiff=U+ slider=100- quality=100%+ "
    "gallery=U+ multipage=U- speedTitle=- speed=1- speedUnit=- bw=U+ size=C+ dpi=U+ width=C+ height=U+ "
    "widthValue=1000+ heightValue=1000- 50%=U- 75%=U- 100%=C- 125%=U- 150%=U- 200%=U- 300%=U- custom=U- "
    "customValue=100- percentSign=-";

TEST(KaxImagesDialogTest, ANewDialogShowsTheDefaults) {
  ImagesDialog dialog(nullptr);
  RunImages(dialog, [](QWidget* shown) {
    EXPECT_EQ(ImagesMismatches(shown, kImagesDefaults), "");
    // The convert button has the focus when the dialog opens.
    EXPECT_EQ(shown->focusWidget(), FindButton(shown, QStringLiteral("m_convertButton")));
    shown->close();
  });
  // The getters are read after the dialog has closed, so they must not depend on it being shown.
  // Format 0 is BMP, the choice checked in the defaults.
  EXPECT_EQ(dialog.GetImageFormat(), 0);
  EXPECT_FALSE(dialog.IsDpiSelected());
  EXPECT_TRUE(dialog.IsWidthSelected());
  EXPECT_DOUBLE_EQ(dialog.GetDpiScale(), 1.0);
  EXPECT_EQ(dialog.GetGifSecondsPerPage(), 1);
}

TEST(KaxImagesDialogTest, FormatChoicesEnableTheirOptions) {
  // The steps build on each other, and a click on a check box toggles it, so their order matters.
  // Unchecking multipage leaves the gallery disabled until another format is chosen, and a checked
  // gallery keeps multipage disabled for TIFF until it is unchecked.
  const struct {
    std::vector<const char*> clicks;
    const char* shows;
  } steps[] = {
      {{"gif"}, "multipage=U+ speed=1+ speedTitle=+ speedUnit=+ slider=100- gallery=U+"},
      {{"multipage"}, "multipage=C+ gallery=U- speed=1+"},
      {{"multipage"}, "multipage=U+ gallery=U- speed=1- speedTitle=- speedUnit=-"},
      {{"png"}, "multipage=U- speed=1- gallery=U+ slider=100-"},
      {{"gallery", "tiff"}, "gallery=C+ multipage=U- slider=100- speed=1-"},
      {{"gallery"}, "gallery=U+ multipage=U+"},
      {{"gif", "multipage"}, "multipage=C+ gallery=U- speed=1+"},
      {{"jpeg"}, "multipage=U- slider=100+ gallery=U+ speed=1-"},
  };
  ImagesDialog dialog(nullptr);
  RunImages(dialog, [&](QWidget* shown) {
    for (const auto& step : steps) {
      SCOPED_TRACE(step.shows);
      for (const char* click : step.clicks) ClickImages(shown, click);
      EXPECT_EQ(ImagesMismatches(shown, step.shows), "");
    }
    // The label has to follow the slider when its value is set by code, not only when a user drags
    // it.
    shown->findChild<QSlider*>()->setValue(57);
    EXPECT_EQ(ImagesMismatches(shown, "quality=57%+"), "");
    ClickButton(shown, QStringLiteral("m_convertButton"));
  });
  // JPEG was the last format clicked and has the number 1.
  EXPECT_EQ(dialog.GetImageFormat(), 1);
  EXPECT_EQ(dialog.GetJpegQuality(), 57);
  // Multipage was checked one step earlier; choosing JPEG must have unchecked it, not just
  // disabled it.
  EXPECT_FALSE(dialog.IsMultipage());
}

TEST(KaxImagesDialogTest, SizeAndResolutionChoicesEnableTheirFields) {
  ImagesDialog dialog(nullptr);
  RunImages(dialog, [&](QWidget* shown) {
    ClickImages(shown, "height");
    EXPECT_EQ(ImagesMismatches(shown, "widthValue=1000- heightValue=1000+"), "");
    // The getters follow the controls while the dialog is still running.
    EXPECT_FALSE(dialog.IsWidthSelected());
    ClickImages(shown, "dpi");
    // Choosing the resolution disables the size controls but keeps their choice: height stays
    // checked, and is in force again when size is chosen below.
    EXPECT_EQ(ImagesMismatches(shown,
                               "widthValue=1000- heightValue=1000- width=U- height=C- 50%=U+ 100%=C+ "
                               "custom=U+ customValue=100- percentSign=-"),
              "");
    EXPECT_TRUE(dialog.IsDpiSelected());
    EXPECT_DOUBLE_EQ(dialog.GetDpiScale(), 1.0);
    ClickImages(shown, "custom");
    EXPECT_EQ(ImagesMismatches(shown, "customValue=100+ percentSign=+"), "");
    CustomField(shown)->setValue(250);
    // The scale is the percentage divided by 100, so 250 gives 2.5.
    EXPECT_DOUBLE_EQ(dialog.GetDpiScale(), 2.5);
    // 100% comes last because the check after returning to size expects it to be the choice still
    // checked.
    const std::pair<const char*, double> fixed[] = {{"50%", 0.5},  {"75%", 0.75}, {"125%", 1.25},
                                                    {"150%", 1.5}, {"200%", 2.0}, {"300%", 3.0},
                                                    {"100%", 1.0}};
    for (const auto& [choice, scale] : fixed) {
      ClickImages(shown, choice);
      EXPECT_DOUBLE_EQ(dialog.GetDpiScale(), scale) << choice;
    }
    // The custom field keeps its 250 although a fixed choice is now in force; it is only disabled.
    EXPECT_EQ(ImagesMismatches(shown, "customValue=250- percentSign=-"), "");
    ClickImages(shown, "size");
    EXPECT_EQ(ImagesMismatches(shown, "width=U+ height=C+ widthValue=1000- heightValue=1000+ 100%=C-"), "");
    shown->close();
  });
}

// One dialog object goes through seven runs, each starting from what the earlier ones left, so the
// runs cannot be reordered. `defaults` and `accepted` are snapshots that the later runs are
// compared with.
TEST(KaxImagesDialogTest, CancelPutsBackTheLastAcceptedStateAndResetTheDefaults) {
  ImagesDialog dialog(nullptr);
  dialog.SetSourceDirectory(QStringLiteral("/docs/first"));
  std::string defaults;
  RunImages(dialog, [&](QWidget* shown) {
    // Taken before the first click, since the changes below must all be gone in the next run.
    defaults = RememberedState(shown);
    ClickImages(shown, "jpeg");
    shown->findChild<QSlider*>()->setValue(40);
    ClickImages(shown, "gallery");
    ClickImages(shown, "bw");
    WidthField(shown)->setValue(700);
    ClickImages(shown, "dpi");
    ClickImages(shown, "200%");
    // This unchecks "Same as source", which opens the destination field for typing.
    ClickImages(shown, "same");
    TypeInto(shown, QStringLiteral("m_destinationDirLineEdit"), QStringLiteral("/elsewhere"));
    ClickButton(shown, QStringLiteral("m_cancelButton"));
  });
  // The spaces on both sides make sure the whole entry matches. It has neighbours on both sides
  // because the entries are sorted by key.
  EXPECT_NE(defaults.find(" destination=/docs/first- "), std::string::npos) << defaults;
  std::string accepted;
  // The controller names the document's folder before every run.
  dialog.SetSourceDirectory(QStringLiteral("/docs/first"));
  RunImages(dialog, [&](QWidget* shown) {
    EXPECT_EQ(RememberedState(shown), defaults);
    // The slider position and the width outlive a cancelled run, which is why RememberedState
    // drops their values. The slider is disabled again because the format went back to BMP.
    EXPECT_EQ(ImagesMismatches(shown, "slider=40- widthValue=700+"), "");
    // Accepted: a multipage GIF, the resolution at a custom 250% and the width chosen.
    ClickImages(shown, "gif");
    ClickImages(shown, "multipage");
    GifSpeed(shown)->setValue(3);
    ClickImages(shown, "dpi");
    ClickImages(shown, "custom");
    CustomField(shown)->setValue(250);
    // Read before the click on convert, as the controls can only be compared while the dialog is
    // up.
    accepted = RememberedState(shown);
    ClickButton(shown, QStringLiteral("m_convertButton"));
  });
  EXPECT_EQ(dialog.GetGifSecondsPerPage(), 3);
  EXPECT_TRUE(dialog.IsMultipage());
  EXPECT_DOUBLE_EQ(dialog.GetDpiScale(), 2.5);
  dialog.SetSourceDirectory(QStringLiteral("/docs/first"));
  RunImages(dialog, [&](QWidget* shown) {
    // Unlike the first run, this one follows an accepted one, so the accepted choices come back
    // and not the defaults.
    EXPECT_EQ(RememberedState(shown), accepted);
    EXPECT_EQ(ImagesMismatches(shown, "destination=/docs/first-"), "");
    // Put back, the width choice must not enable its field while the resolution is chosen.
    ClickImages(shown, "multipage");
    ClickImages(shown, "150%");
    ClickImages(shown, "size");
    ClickImages(shown, "height");
    // Escape must discard the four clicks above just as the cancel button does; the next run
    // checks for `accepted` again.
    PressKey(shown, Qt::Key_Escape);
  });
  dialog.SetSourceDirectory(QStringLiteral("/docs/second"));
  RunImages(dialog, [&](QWidget* shown) {
    // The source folder is now /docs/second, yet `accepted` still holds /docs/first: an accepted
    // destination wins over a newly named source.
    EXPECT_EQ(RememberedState(shown), accepted);
    ClickButton(shown, QStringLiteral("ImageResetButton"));
    // Reset goes back to the defaults except for the destination, which becomes the folder named
    // last. Only that entry is swapped in the expected text.
    std::string expected = defaults;
    const std::string first = "destination=/docs/first-";
    expected.replace(expected.find(first), first.size(), "destination=/docs/second-");
    EXPECT_EQ(RememberedState(shown), expected);
    // Closing without converting discards the reset, as the next run shows.
    shown->close();
  });
  // Reset did not change the saved destination.
  dialog.SetSourceDirectory(QStringLiteral("/docs/second"));
  RunImages(dialog, [&](QWidget* shown) {
    EXPECT_EQ(RememberedState(shown), accepted);
    // Accepted: GIF with the gallery still open to choose.
    ClickImages(shown, "multipage");
    // Unchecking multipage does not open the gallery again by itself. The same check marks can
    // thus go with a disabled or an enabled gallery, so the enabled state has to be remembered
    // too.
    EXPECT_EQ(ImagesMismatches(shown, "gif=C+ multipage=U+ gallery=U-"), "");
    ClickButton(shown, QStringLiteral("ImageResetButton"));
    ClickImages(shown, "gif");
    // After a reset, choosing GIF leaves both options open, and this is the state accepted here.
    EXPECT_EQ(ImagesMismatches(shown, "multipage=U+ gallery=U+"), "");
    ClickButton(shown, QStringLiteral("m_convertButton"));
  });
  RunImages(dialog, [&](QWidget* shown) {
    // Checking multipage closes the gallery; cancelled, the gallery is open again as saved.
    ClickImages(shown, "multipage");
    EXPECT_EQ(ImagesMismatches(shown, "multipage=C+ gallery=U-"), "");
    shown->close();
  });
  RunImages(dialog, [&](QWidget* shown) {
    // Had only the check marks been put back, the gallery would still be disabled from the
    // cancelled run.
    EXPECT_EQ(ImagesMismatches(shown, "gif=C+ multipage=U+ gallery=U+"), "");
    shown->close();
  });
}

// Accepting the first run fixes the destination at /docs/a. Naming /docs/b afterwards must not
// replace it, although "Same as source" is still checked.
TEST(KaxImagesDialogTest, AnAcceptedDestinationStaysForLaterDocuments) {
  ImagesDialog dialog(nullptr);
  dialog.SetSourceDirectory(QStringLiteral("/docs/a"));
  EXPECT_EQ(RunImages(dialog, [](QWidget* shown) { ClickButton(shown, QStringLiteral("m_convertButton")); }),
            QDialog::Accepted);
  dialog.SetSourceDirectory(QStringLiteral("/docs/b"));
  RunImages(dialog, [](QWidget* shown) {
    EXPECT_EQ(ImagesMismatches(shown, "same=C+ destination=/docs/a-"), "");
    ClickButton(shown, QStringLiteral("m_convertButton"));
  });
  // Accepting a second time keeps the folder shown, not the source folder named last.
  EXPECT_EQ(dialog.GetDestinationDirectory(), QStringLiteral("/docs/a"));
}

TEST(KaxImagesDialogTest, BrowseWritesTheChosenFolderAndCancelLeavesTheField) {
  QTemporaryDir scratch;
  // Both asserts come before the settings are changed, so leaving the test here has nothing to put
  // back.
  ASSERT_TRUE(scratch.isValid());
  ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("inner")));
  OptionsFrontend& settings = OptionsFrontend::Instance();
  // The settings object is shared by the whole process, so the folder is kept here and written
  // back at the end.
  const QString previous = settings.GetLastFileOpenedDir();
  // The chooser has to open in the scratch folder for the bare name "inner" to mean the folder
  // made above.
  settings.SetLastFileOpenedDir(scratch.path());
  const QString inner = QDir::toNativeSeparators(QDir::cleanPath(scratch.path() + QStringLiteral("/inner")));
  ImagesDialog dialog(nullptr);
  dialog.SetSourceDirectory(QStringLiteral("/docs/a"));
  RunImages(dialog, [&](QWidget* shown) {
    // By default "Same as source" is checked and browse is disabled, so it has to be unchecked
    // first.
    ClickImages(shown, "same");
    // The order matters: the cancelled second round expects the folder that the first one wrote.
    const struct {
      const char* typed;
      const char* button;
      QString field;
    } answers[] = {{"inner", "Choose", inner}, {"", "Cancel", inner}};
    for (const auto& a : answers) {
      // This runs inside the outer dialog's answer. The click on browse blocks until the file
      // dialog ends, so its own answer must exist before that click; matching on QFileDialog keeps
      // it from acting on the images dialog.
      AnswerModal chooser(IsA<QFileDialog>, [&](QWidget* files) {
        // The cancelled round types nothing.
        if (*a.typed) TypeFileName(files, QLatin1String(a.typed));
        ClickButton(files, QLatin1String(a.button));
      });
      ClickImages(shown, "browse");
      EXPECT_TRUE(chooser.Answered());
      // Read from the dialog while it is still open, so the field must already hold the folder
      // when browse returns.
      EXPECT_EQ(QDir::cleanPath(dialog.GetDestinationDirectory()), a.field) << a.button;
    }
    shown->close();
  });
  // Later tests would otherwise start in a scratch folder that QTemporaryDir deletes when this
  // test ends. The home folder is written back as an empty string, another folder as it was.
  settings.SetLastFileOpenedDir(previous == QDir::homePath() ? QString() : previous);
}

}  // namespace

}  // namespace Velmora::Kax::Testing
