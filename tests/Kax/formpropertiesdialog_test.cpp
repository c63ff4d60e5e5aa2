// The form field properties dialog, run through the view controller's ShowPropertiesDialog on
// the fields of forms.pdf: the tabs of each kind, the map of changed properties and the command
// it becomes, the appearance tab and its colour button, the check box and push button option
// tabs, the push button's actions tab, the drop-down, list box, radio button and text option
// tabs, the rename panel and the reset dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <string>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/actionsgroupbox.h"
#include "Kax/AcroForms/addedlineedit.h"
#include "Kax/AcroForms/appearanceformeditingtab.h"
#include "Kax/AcroForms/buttonformfieldactionstab.h"
#include "Kax/AcroForms/buttonformfieldoptiontab.h"
#include "Kax/AcroForms/captionbox.h"
#include "Kax/AcroForms/checkformfieldoptiontab.h"
#include "Kax/AcroForms/colorbutton.h"
#include "Kax/AcroForms/comboboxformfielditem.h"
#include "Kax/AcroForms/comboboxformfieldwidget.h"
#include "Kax/AcroForms/dropdownformfieldoptiontab.h"
#include "Kax/AcroForms/exportedlineedit.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/formpropertieseditingdialog.h"
#include "Kax/AcroForms/formpropertytabwidget.h"
#include "Kax/AcroForms/generalformeditingtab.h"
#include "Kax/AcroForms/listboxformfieldoptiontab.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/propertiesgroupbox.h"
#include "Kax/AcroForms/propertylistwidget.h"
#include "Kax/AcroForms/radioformfieldoptiontab.h"
#include "Kax/AcroForms/renamedialogproxywidget.h"
#include "Kax/AcroForms/renameformfielddialog.h"
#include "Kax/AcroForms/resetformsdialog.h"
#include "Kax/AcroForms/templatesgroupbox.h"
#include "Kax/AcroForms/textformfieldoptionstab.h"
#include "Kax/AcroForms/textgroupbox.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/undostack.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formpropertiesdialog_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// The fields of page 1 of forms.pdf, by index.
constexpr quint32 kText = 0, kCheckBox = 1, kRadio = 3, kListBox = 6, kCombo = 7, kButton = 8, kChild = 9;

using Map = QMap<QString, QVariant>;
using Edit = std::function<void(FormPropertiesEditingDialog*)>;
// The numbers matter only in the trace of a failing run, which prints the enumerator as an int: 0
// is the Close button, 1 the title bar and 2 Escape.
enum class Closing { Button, TitleBar, Escape };

// The /Opt of the field named `name` in each file, as qpdf reads it, one line per file.
std::string OptOf(const std::string& name, const std::vector<fs::path>& files) {
  // The second element of the "qpdf" array is the map of objects, and version 2 of that JSON marks
  // text strings with "u:", hence the prefix on the name looked for. Fields are matched by /T, the
  // partial name. The output is a Python list with one entry per matching object, so the options
  // of a single match appear one bracket deeper than in the file; a match without /Opt prints
  // None.
  const std::string script =
      "import json,subprocess,sys\n"
      "for f in sys.argv[2:]:\n"
      "  d=json.loads(subprocess.run(['qpdf','--json=2',f],capture_output=True,text=True).stdout)\n"
      "  objs=d['qpdf'][1]\n"
      "  print([v['value'].get('/Opt') for v in objs.values() if isinstance(v,dict) and\n"
      "         isinstance(v.get('value'),dict) and v['value'].get('/T')=='u:'+sys.argv[1]])\n";
  // With -c, sys.argv[1] is the field name and the files start at sys.argv[2]. Each part is quoted
  // on its own, so that the line breaks and quotes in the script and the spaces in a path reach
  // python unchanged.
  std::string command = "/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(name);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  return RunCommand(command);
}

// OptOf needs both tools, since its python script starts qpdf itself. Tests that compare saved
// files skip when either is absent instead of failing.
bool HaveOracles() { return HaveTool("qpdf") && HaveTool("python3"); }

}  // namespace

// Show is the core of the fixture: one call selects a field, opens the dialog, edits it, closes it
// and returns what changed. Since the view controller applies the change too, a test can look at
// the returned map, the undo stack, the page's field or a saved file after the same call.
class FormPropertiesDialogTest : public FormFieldViewTest {
 protected:
  // Show goes on reading the dialog after the modal run has ended, so this pointer must stay valid
  // beyond ShowPropertiesDialog.
  FormPropertiesEditingDialog* Dialog() const { return main_->GetPropertiesDialog(); }

  // Makes field `index` the current one, runs the dialog on it through the view controller,
  // lets `edit` work on the open dialog and closes it. The changed properties it then gives.
  Map Show(quint32 index, const Edit& edit = {}, Closing closing = Closing::Button) {
    // The press that follows carries the Ctrl modifier. Starting from no selection makes its
    // outcome independent of the field an earlier Show left selected, which matters in tests that
    // call Show many times in a row.
    fields_->ClearSelection();
    fields_->HandleFramePress(
        {Qt::RightButton, Qt::ControlModifier, false, false, fields_->GetFrame(index), {}, {}});
    FormPropertiesEditingDialog* dialog = Dialog();
    // The answer has to be in place before ShowPropertiesDialog, because that call blocks until
    // the dialog is closed. The lambda runs while the dialog is open: first the caller's edit,
    // then the closing, so an edit must not close the dialog itself.
    AnswerModal answer(IsA<FormPropertiesEditingDialog>, [&](QWidget*) {
      // The default Edit is an empty std::function, and calling an empty one throws, so a Show
      // without an edit just opens and closes.
      if (edit) edit(dialog);
      switch (closing) {
        case Closing::Button:
          QTest::mouseClick(dialog->GetCloseButton(), Qt::LeftButton);
          break;
        case Closing::TitleBar:
          // Closing the QWindow rather than calling the widget's own slot takes the route of the
          // window system, so the dialog gets a close event as it does from its title bar.
          dialog->windowHandle()->close();
          break;
        case Closing::Escape:
          // A key goes to the widget that has the focus and reaches the dialog only if that widget
          // ignores it. Sending Escape there tests this route too; the dialog is the target only
          // when nothing has the focus.
          QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
          break;
      }
    });
    main_->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(dialog->isVisible());
    Map changed;
    // The dialog is read after it has closed, so its tabs must still hold the edited values and
    // the values they are compared with. The kind selects which option tab is asked besides the
    // general and appearance ones.
    dialog->GetChangedProperties(changed, dialog->GetCurrentType());
    return changed;
  }
};

// ---- the frame and the general tab ----

TEST_F(FormPropertiesDialogTest, TabsTitlesAndUntouchedClosingPerKind) {
  Open(KaxOpenFixture("forms.pdf"));
  struct Case {
    quint32 index;
    int kind;
    QStringList tabs;
    const char* title;
  };
  const QStringList common{"General", "Appearance", "Options"};
  // The push button does not share `common`: its third tab is titled "Option", without the s, and
  // it alone has a fourth one.
  const Case cases[] = {
      {kText, AcroFormField::FormFieldText, common, "Text Fields Properties"},
      {kCheckBox, AcroFormField::FormFieldCheckBox, common, "Check Box Properties"},
      {kRadio, AcroFormField::FormFieldRadioButton, common, "Radio Button Properties"},
      {kButton,
       AcroFormField::FormFieldPushButton,
       {"General", "Appearance", "Option", "Actions"},
       "Button Properties"},
      {kCombo, AcroFormField::FormFieldComboBox, common, "Combo Box Properties"},
      {kListBox, AcroFormField::FormFieldListBox, common, "List Box Properties"},
  };
  // Six kinds closed in three ways make 18 runs. None of them may report a change, so the way of
  // closing must not count as an edit.
  for (const Case& c : cases) {
    for (const Closing closing : {Closing::Button, Closing::TitleBar, Closing::Escape}) {
      SCOPED_TRACE(std::string(c.title) + " closed by " + std::to_string(int(closing)));
      QStringList tabs;
      QString title;
      const Map changed = Show(
          c.index,
          [&](FormPropertiesEditingDialog* dialog) {
            // The tab texts are collected while the dialog is open, but compared after Show has
            // returned.
            for (int i = 0; i < dialog->GetTabWidget()->count(); ++i)
              tabs << dialog->GetTabWidget()->tabText(i);
            title = dialog->windowTitle();
            EXPECT_EQ(dialog->GetCurrentType(), c.kind);
            // Text, drop-down and list box fields of a look of their own cannot be edited.
            const bool custom =
                Page()->GetFormField(int(c.index))->GetGraphicsTemplate() == AcroFormField::Custom;
            const bool drawnByLibrary = c.kind == AcroFormField::FormFieldText ||
                                        c.kind == AcroFormField::FormFieldComboBox ||
                                        c.kind == AcroFormField::FormFieldListBox;
            // Worked through: a Custom combo box gives !(true && true), so its tab is off. A check
            // box is not drawn by the library in this sense, so its tab is on whatever its
            // template. For a push button GetTypeTab gives a tab that is off in either case.
            EXPECT_EQ(dialog->GetTypeTab(c.kind)->isEnabled(),
                      !(custom && drawnByLibrary) && c.kind != AcroFormField::FormFieldPushButton);
          },
          closing);
      EXPECT_EQ(tabs, c.tabs);
      EXPECT_EQ(title, c.title);
      EXPECT_TRUE(changed.isEmpty()) << changed.keys().join(',').toStdString();
    }
  }
  // Closing without a change must not push an empty command, or the user would have an undo step
  // that does nothing.
  EXPECT_EQ(Stack()->GetCount(), 0);
  // These numbers belong to no kind with tabs. The tab widget must then end up empty, and with no
  // current page its size hint is Qt's invalid size (-1, -1) rather than something computed from a
  // null page.
  for (const int kind : {-1, 6, 7}) {
    Dialog()->SetupTabs(kind);
    EXPECT_EQ(Dialog()->GetTabWidget()->count(), 0) << kind;
    EXPECT_EQ(Dialog()->GetTabWidget()->sizeHint(), QSize(-1, -1));
  }
}

TEST_F(FormPropertiesDialogTest, DoubleClickOnAFrameOpensTheDialog) {
  Open(KaxOpenFixture("forms.pdf"));
  QGraphicsView* view = window_->View()->GetGraphicsView();
  FormFieldsPrediction* frame = fields_->GetFrame(kCombo);
  // The frame's centre goes from item to scene to viewport coordinates. The last step takes in the
  // scroll position and the zoom, which is why the events below go to the viewport and not to the
  // view.
  const QPoint at = view->mapFromScene(frame->mapToScene(frame->rect().center()));
  QString title;
  AnswerModal answer(IsA<FormPropertiesEditingDialog>, [&](QWidget* dialog) {
    title = dialog->windowTitle();
    ClickButton(dialog, "Close");
  });
  // The click before the double click gives the view the sequence a real mouse produces, with the
  // frame already clicked once when the double click comes.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  // Wait, unlike Answered, allows for a dialog that opens only after the mouse calls have
  // returned.
  EXPECT_TRUE(answer.Wait());
  EXPECT_EQ(title, "Combo Box Properties");
  EXPECT_EQ(Stack()->GetCount(), 0);
}

TEST_F(FormPropertiesDialogTest, NameVisibilityLockAndTabHeight) {
  Open(KaxOpenFixture("forms.pdf"));
  for (const quint32 index : {kText, kCheckBox, kRadio, kButton, kCombo, kListBox}) {
    SCOPED_TRACE(index);
    const Map renamed = Show(index, [](FormPropertiesEditingDialog* dialog) {
      QLineEdit* name = dialog->GetGeneralTab()->GetNameEdit();
      // Any text other than the loaded one counts as a change of name; adding a letter ensures
      // that for each field, whatever it is called.
      name->setText(name->text() + "X");
      // Locking disables the tabs that edit; unlocking gives them back.
      const int kind = dialog->GetCurrentType();
      QWidget* typeTab = dialog->GetTypeTab(kind);
      dialog->GetLockedBox()->setChecked(true);
      EXPECT_FALSE(dialog->GetGeneralTab()->isEnabled());
      EXPECT_FALSE(dialog->GetAppearanceTab()->isEnabled());
      EXPECT_FALSE(typeTab->isEnabled());
      dialog->GetLockedBox()->setChecked(false);
      EXPECT_TRUE(dialog->GetGeneralTab()->isEnabled());
      EXPECT_TRUE(dialog->GetAppearanceTab()->isEnabled());
      // The actions of a push button are never edited.
      EXPECT_EQ(typeTab->isEnabled(), kind != AcroFormField::FormFieldPushButton);
      // The tab widget is as high as the page it shows, plus the tab bar.
      FormPropertyTabWidget* tabs = dialog->GetTabWidget();
      // Each page is made current in turn, and the height must follow it at once. Going down from
      // the last index leaves the first page current at the end.
      for (int i = tabs->count() - 1; i >= 0; --i) {
        tabs->setCurrentIndex(i);
        // The expected height comes from the current page itself, so pages of different heights
        // each give a different value and a widget sized once for its tallest page would fail.
        EXPECT_EQ(tabs->height(), tabs->currentWidget()->height() + tabs->TabBarRoom())
            << i;
      }
      EXPECT_EQ(dialog->GetGeneralTab()->GetPropertiesBox()->GetOrientation()->currentText(), "0");
      EXPECT_FALSE(dialog->GetGeneralTab()->GetPropertiesBox()->GetOrientation()->isEnabled());
    });
    // The lock was set and released within the same run, so it ends where it began. Only "Name"
    // may be in the map, which also shows that enabling and disabling tabs does not count as
    // editing them.
    EXPECT_EQ(renamed.keys(), QStringList{"Name"});
  }
  // Each of the six renames is one command.
  EXPECT_EQ(Stack()->GetCount(), 6);

  // A hidden field opens on "Hidden"; "Visible" is reported as false.
  const Map hidden = Show(kCheckBox, [](FormPropertiesEditingDialog* dialog) {
    dialog->GetGeneralTab()->GetPropertiesBox()->GetVisibility()->setCurrentIndex(1);
  });
  // Entry 1 of the box is "Hidden", and the map says true for a hidden field, the opposite of what
  // the key "Visibility" suggests.
  EXPECT_EQ(hidden, (Map{{"Visibility", true}}));
  // The map is what the dialog reports; the flag on the page's field shows that the resulting
  // command has also been carried out.
  EXPECT_TRUE(Page()->GetFormField(int(kCheckBox))->GetFlag(AcroFormField::FlagHidden));
  const Map shown = Show(kCheckBox, [](FormPropertiesEditingDialog* dialog) {
    QComboBox* visibility = dialog->GetGeneralTab()->GetPropertiesBox()->GetVisibility();
    EXPECT_EQ(visibility->currentText(), "Hidden");
    visibility->setCurrentIndex(0);
  });
  EXPECT_EQ(shown, (Map{{"Visibility", false}}));
  EXPECT_FALSE(Page()->GetFormField(int(kCheckBox))->GetFlag(AcroFormField::FlagHidden));
  // Six renames, one hiding and one showing. Had the showing been merged with the hiding before
  // it, the count would be 7.
  EXPECT_EQ(Stack()->GetCount(), 8);
}

// The orientation is shown when it is one of the four and never reported; a map whose colour is
// no colour leaves the appearance tab as the previous field left it, and compared with it.
TEST(FormPropertiesDialogAlone, OrientationAndUnreadAppearance) {
  // The dialog is used without a document or a controller: it is filled from a map by hand and
  // never shown, so the two maps below can hold values that differ from each other in chosen
  // places.
  FormPropertiesEditingDialog dialog;
  QComboBox* orientation = dialog.GetGeneralTab()->GetPropertiesBox()->GetOrientation();
  QComboBox* templates = dialog.GetAppearanceTab()->GetTemplatesBox()->GetTemplates();
  // Template 1 is the entry "Gray". The colour here is a valid one, so this first map is taken
  // over in full and becomes the state the second one is measured against.
  Map field{
      {"GraphicsTemplates", 1u}, {"TextSize", "Auto"}, {"TextColor", QColor(Qt::red)}, {"Orientation", "90"}};
  dialog.SetProperties(field, AcroFormField::FormFieldCheckBox);
  dialog.SetupTabs(AcroFormField::FormFieldCheckBox);
  EXPECT_EQ(orientation->currentText(), "90");
  EXPECT_EQ(templates->currentText(), "Gray");
  field["Orientation"] = "45";
  field["TextColor"] = QColor();
  field["GraphicsTemplates"] = 3u;
  // The second map differs in three places: "45" is not among the four angles, the colour is
  // invalid and the template is 3. The invalid colour makes the appearance tab ignore the whole
  // map, so template 3 is dropped as well and "Gray" stays.
  dialog.SetProperties(field, AcroFormField::FormFieldCheckBox);
  EXPECT_EQ(orientation->currentText(), "90");
  EXPECT_EQ(templates->currentText(), "Gray");
  Map changed;
  dialog.GetChangedProperties(changed, AcroFormField::FormFieldCheckBox);
  // The ignored map must not become the base of the comparison either. If it did, "Gray" against
  // template 3 would be reported as a change nobody made.
  EXPECT_TRUE(changed.isEmpty()) << changed.keys().join(',').toStdString();
}

// ---- appearance ----

TEST_F(FormPropertiesDialogTest, TemplateSizeAndColour) {
  Open(KaxOpenFixture("forms.pdf"));
  // These two take the dialog as an argument because it is known only inside the edit that Show
  // runs.
  const auto text = [](FormPropertiesEditingDialog* dialog) {
    return dialog->GetAppearanceTab()->GetTextBox();
  };
  const auto templates = [](FormPropertiesEditingDialog* dialog) {
    return dialog->GetAppearanceTab()->GetTemplatesBox()->GetTemplates();
  };
  // A template of its own: size, colour and the option tab are off until a library one is chosen.
  ASSERT_EQ(Page()->GetFormField(int(kCombo))->GetGraphicsTemplate(), AcroFormField::Custom);
  EXPECT_EQ(Show(kCombo,
                 [&](FormPropertiesEditingDialog* dialog) {
                   EXPECT_EQ(templates(dialog)->currentText(), "Custom");
                   EXPECT_FALSE(text(dialog)->GetTextSize()->isEnabled());
                   EXPECT_FALSE(text(dialog)->GetColorButton()->isEnabled());
                   EXPECT_FALSE(dialog->GetDropDownTab()->isEnabled());
                   // The index in the box is also the number reported: entry 1 gives 1u and,
                   // further down, entry 3 gives 3u. Reordering the entries would change what is
                   // reported.
                   templates(dialog)->setCurrentIndex(1);
                   EXPECT_TRUE(text(dialog)->GetTextSize()->isEnabled());
                   EXPECT_TRUE(text(dialog)->GetColorButton()->isEnabled());
                   EXPECT_TRUE(dialog->GetDropDownTab()->isEnabled());
                 }),
            (Map{{"GraphicsTemplates", 1u}}));
  EXPECT_EQ(Page()->GetFormField(int(kCombo))->GetGraphicsTemplate(), AcroFormField::Gray);
  EXPECT_EQ(Show(kCombo,
                 [&](FormPropertiesEditingDialog* dialog) {
                   // The second run opens on the template the first one set, so the dialog is
                   // filled from the field as it is now and not from its own earlier state.
                   EXPECT_EQ(templates(dialog)->currentText(), "Gray");
                   // Entry 3 turns the size and the option tab off again within the open dialog,
                   // without closing it in between.
                   templates(dialog)->setCurrentIndex(3);
                   EXPECT_FALSE(text(dialog)->GetTextSize()->isEnabled());
                   EXPECT_FALSE(dialog->GetDropDownTab()->isEnabled());
                 }),
            (Map{{"GraphicsTemplates", 3u}}));
  // Two runs with a change, two commands. The check box run below edits nothing and serves only to
  // read the size shown.
  EXPECT_EQ(Stack()->GetCount(), 2);
  // The check box's automatic size.
  Show(kCheckBox, [&](FormPropertiesEditingDialog* dialog) {
    EXPECT_EQ(text(dialog)->GetTextSize()->currentText(), "Auto");
  });

  // Sizes: a listed one is picked, another is typed; an unlisted size shows as typed.
  const auto typeSize = [&](const QString& size) {
    // The size is copied into the returned function, which therefore does not depend on the life
    // of the argument. The rest is referred to, since it lives in the test body for the whole
    // test.
    return [&, size](FormPropertiesEditingDialog* dialog) {
      QLineEdit* edit = text(dialog)->GetTextSize()->lineEdit();
      // Without clearing first, the typed digits would be added to the size already shown: "11"
      // followed by "13" would read "1113".
      edit->clear();
      QTest::keyClicks(edit, size);
    };
  };
  EXPECT_EQ(Show(kCombo, typeSize("11")), (Map{{"TextSize", "11"}}));
  EXPECT_TRUE(Show(kCombo, [&](FormPropertiesEditingDialog* dialog) {
                QComboBox* size = text(dialog)->GetTextSize();
                EXPECT_EQ(size->currentText(), "11");
                // The size 11 is no entry of the list, yet it is the current text. A look-up by
                // entry alone would lose it and report another size on closing.
                EXPECT_EQ(size->findText("11"), -1);
              }).isEmpty());
  EXPECT_EQ(Show(kCombo, typeSize("13")), (Map{{"TextSize", "13"}}));
  // The map carries the size as the typed string; the field holds it as a number, so "13" must
  // arrive as 13.0.
  EXPECT_EQ(Page()->GetFormField(int(kCombo))->GetTextSize(), 13.0f);

  // The colour dialog: the same colour, another one, and a cancelled dialog.
  const QColor before = Page()->GetFormField(int(kCombo))->GetTextColor();
  const QColor other(200, 30, 90);
  struct ColourCase {
    const char* name;
    QColor pick;  // invalid: cancel
    Map expected;
    int emits;
  };
  // The order matters: the first two cases rely on the field still having the colour `before`,
  // while "other" changes the field for good and so comes last.
  const ColourCase colours[] = {
      {"same", before, {}, 0},
      {"cancelled", QColor(), {}, 0},
      {"other", other, {{"TextColor", other}}, 1},
  };
  for (const ColourCase& c : colours) {
    SCOPED_TRACE(c.name);
    // The value -1 tells an edit that never ran from one that ran and saw no signal, which gives
    // 0.
    int emitted = -1;
    const Map changed = Show(kCombo, [&](FormPropertiesEditingDialog* dialog) {
      ColorButton* button = text(dialog)->GetColorButton();
      QSignalSpy spy(button, &ColorButton::ColorHasToBeChanged);
      // This answer is nested in the one Show has set up, because the colour dialog opens on top
      // of the properties dialog. The type it asks for keeps the two apart.
      AnswerModal answer(IsA<QColorDialog>, [&](QWidget* widget) {
        auto* colourDialog = static_cast<QColorDialog*>(widget);
        // An invalid colour in the table means cancelling, so both outcomes go through the same
        // loop without a further field in the struct.
        if (!c.pick.isValid()) {
          colourDialog->reject();
          return;
        }
        colourDialog->setCurrentColor(c.pick);
        colourDialog->accept();
      });
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_TRUE(answer.Answered());
      // The spy is gone when the edit returns, so its count is taken out here. One picked colour
      // must give exactly one signal, and picking the old colour none.
      emitted = int(spy.count());
    });
    EXPECT_EQ(changed, c.expected);
    EXPECT_EQ(emitted, c.emits);
  }
  EXPECT_EQ(Page()->GetFormField(int(kCombo))->GetTextColor(), other);
}

// Painting is checked by grabbing the button into an image and reading single pixels. The
// positions hold only for a button of 22 by 22, so the size is checked before any of them.
TEST(FormPropertiesColourButton, HoverAndFocusArePainted) {
  QWidget window;
  // The window is the parent of both widgets and deletes them, so they are created with new and
  // never deleted here. The line edit is there to take the focus away from the button.
  auto* button = new ColorButton(&window);
  auto* other = new QLineEdit(&window);
  button->move(10, 10);
  other->move(10, 50);
  window.resize(200, 100);
  window.show();
  // Exposure is required, since nothing would be painted without it. Becoming active is only
  // waited for and its result dropped, because a platform may refuse it; the focus events below
  // are therefore sent by hand.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  (void)QTest::qWaitForWindowActive(&window, 2000);
  EXPECT_EQ(button->size(), QSize(22, 22));
  // A pixel of the frame beside the colour square, and one on the focus rectangle's top edge.
  const auto frame = [button] { return button->grab().toImage().pixelColor(2, 11); };
  // Row 3 is searched from x = 4 to x = 17, which is 14 pixels. Counting them lets the test ask
  // for more than two blue ones, so the line need not be unbroken.
  const auto focusLine = [button] {
    const QImage image = button->grab().toImage();
    int blue = 0;
    for (int x = 4; x < 18; ++x) blue += image.pixelColor(x, 3) == QColor(Qt::blue);
    return blue;
  };
  EXPECT_EQ(frame(), QColor(Qt::white));
  // The event is sent directly instead of moving the pointer, so the result does not depend on
  // where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
  QApplication::sendEvent(button, &enter);
  EXPECT_EQ(frame(), QColor(255, 175, 56));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(frame(), QColor(Qt::white));

  // Pressed, the button shows its focus; released, it runs the colour dialog.
  other->setFocus();
  // setFocus gives the button a FocusOut only if it had the focus in an active window. Sending one
  // as well makes sure the mark is off before the press.
  QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(button, &away);
  EXPECT_EQ(focusLine(), 0);
  // Press and release are sent separately, because the focus mark must be seen in between: the
  // release opens the colour dialog and blocks until it is closed.
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_TRUE(button->HasFocusMark());
  EXPECT_GT(focusLine(), 2);
  // Set up after the press and before the release, which is the call that opens the dialog.
  // Cancelled, it must leave the button's white as it was.
  AnswerModal cancel(IsA<QColorDialog>, [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_TRUE(cancel.Answered());
  EXPECT_EQ(button->GetColor(), QColor(Qt::white));
  other->setFocus();
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(button, &out);
  EXPECT_FALSE(button->HasFocusMark());
  EXPECT_EQ(focusLine(), 0);
}

// ---- check box, push button and actions ----

TEST_F(FormPropertiesDialogTest, CheckBoxAndPushButtonTabs) {
  Open(KaxOpenFixture("forms.pdf"));
  EXPECT_TRUE(Show(kCheckBox, [](FormPropertiesEditingDialog* dialog) {
                CheckFormFieldOptionTab* tab = dialog->GetCheckBoxTab();
                EXPECT_TRUE(tab->GetCheckedBox()->isChecked());
                // The export value is shown, not taken.
                QLineEdit* exported = tab->GetExportedValueEdit();
                const QString shown = exported->text();
                EXPECT_FALSE(shown.isEmpty());
                // The keys reach the edit, but its text must stay the same, and the surrounding
                // check asks that the map stays empty too.
                QTest::keyClicks(exported, "zz");
                EXPECT_EQ(exported->text(), shown);
              }).isEmpty());
  EXPECT_EQ(Show(kCheckBox,
                 [](FormPropertiesEditingDialog* dialog) {
                   dialog->GetCheckBoxTab()->GetCheckedBox()->setChecked(false);
                 }),
            (Map{{"CheckBoxChecked", false}}));
  // There have been two runs by now, but only the second changed anything, so there is one
  // command.
  EXPECT_EQ(Stack()->GetCount(), 1);
  EXPECT_EQ(Show(kButton,
                 [](FormPropertiesEditingDialog* dialog) {
                   // Only the caption for the pressed state is touched. The map must hold that
                   // single key, so the other captions are compared one by one and not reported as
                   // a group.
                   dialog->GetButtonTab()->GetCaptionBox()->GetDownCaption()->setText("Pressed");
                 }),
            (Map{{"ButtonDownCaption", "Pressed"}}));
}

TEST_F(FormPropertiesDialogTest, ActionsTree) {
  // The dialog's actions tab is never enabled: its slots are driven on a tab of its own.
  ButtonFormFieldActionsTab tab;
  ActionsGroupBox* box = tab.GetActionsBox();
  QTreeWidget* tree = box->GetTree();
  box->AddNewActionToTree("Mouse Up", "Go to page", 1);
  box->AddNewActionToTree("Mouse Up", "Reset Form Fields", 0);
  // Both calls named the same trigger, so the second one joined the existing top-level item
  // instead of making another: one trigger with two actions below it.
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* trigger = tree->topLevelItem(0);
  ASSERT_EQ(trigger->childCount(), 2);
  EXPECT_TRUE(trigger->isExpanded());
  EXPECT_EQ(trigger->child(0)->text(0), "Go to page");
  EXPECT_FALSE(trigger->child(0)->isSelected());
  // The action added last is the selected and current one, and the selection of the one before it
  // is cleared. The move slots act on this current item.
  EXPECT_TRUE(trigger->child(1)->isSelected());
  EXPECT_EQ(box->GetCurrentItem(), trigger->child(1));

  // "Open a file": the chosen file under the action and its folder remembered; cancelled, the
  // action alone.
  const QString previous = OptionsFrontend::Instance().GetLastFileOpenedDir();
  const fs::path chosen = folder_ / "target.pdf";
  // The file must exist for the file dialog to accept it when opening. The temporary QFile creates
  // it empty and closes it at the end of the statement.
  QFile(QString::fromStdString(chosen.string())).open(QIODevice::WriteOnly);
  {
    // Each answer has a block of its own, so the one that picks a file is gone before the one that
    // cancels is set up. Both wait for the same type of dialog and would otherwise compete.
    AnswerModal answer(IsA<QFileDialog>, [&](QWidget* dialog) {
      // The user goes to the file's folder and picks it there.
      static_cast<QFileDialog*>(dialog)->setDirectory(QString::fromStdString(folder_.Path().string()));
      TypeFileName(dialog, "target.pdf");
      ClickButton(dialog, "Open");
    });
    box->AddNewActionToTree("Mouse Down", "Open a file", 2);
    EXPECT_TRUE(answer.Answered());
  }
  {
    AnswerModal answer(IsA<QFileDialog>, [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    box->AddNewActionToTree("Mouse Down", "Open a file", 2);
    EXPECT_TRUE(answer.Answered());
  }
  // The cancelled dialog came last, so this also shows that cancelling does not overwrite the
  // remembered folder. The paths are cleaned on both sides, as the same folder can be spelled in
  // different ways.
  EXPECT_EQ(QDir::cleanPath(OptionsFrontend::Instance().GetLastFileOpenedDir()),
            QDir::cleanPath(QString::fromStdString(folder_.Path().string())));
  OptionsFrontend::Instance().SetLastFileOpenedDir(previous);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* down = tree->topLevelItem(1);
  ASSERT_EQ(down->childCount(), 2);
  // The depth is trigger, action, file: the chosen path is a child of the first "Open a file"
  // action, while the second, cancelled one is kept but has no child.
  ASSERT_EQ(down->child(0)->childCount(), 1);
  EXPECT_EQ(QDir::cleanPath(down->child(0)->child(0)->text(0)),
            QDir::cleanPath(QString::fromStdString(chosen.string())));
  EXPECT_EQ(down->child(1)->childCount(), 0);

  // A "Reset Form Fields" entry runs the reset dialog; another entry only becomes current.
  {
    AnswerModal answer(IsA<ResetFormsDialog>, [](QWidget* dialog) { ClickButton(dialog, "OK"); });
    // The click is passed to the slot as an item and a column; the entry is the second action,
    // "Reset Form Fields". The slot blocks while the reset dialog is open.
    box->ItemClicked(trigger->child(1), 0);
    EXPECT_TRUE(answer.Answered());
  }
  // This sets the starting point for the moves: "Go to page", at place 0, becomes the current
  // item, and no dialog opens.
  box->ItemClicked(trigger->child(0), 0);
  EXPECT_EQ(box->GetCurrentItem(), trigger->child(0));
  // "Up" on the first action and "Down" on the last change nothing; otherwise they move it.
  box->MoveUpThroughThree();
  EXPECT_EQ(trigger->child(0)->text(0), "Go to page");
  // The action goes from place 0 to place 1, which is the last one. It stays selected and current
  // after the move, so the next call acts on the same action and finds it at the end.
  box->MoveDownThroughThree();
  EXPECT_EQ(trigger->child(1)->text(0), "Go to page");
  EXPECT_TRUE(trigger->child(1)->isSelected());
  box->MoveDownThroughThree();
  EXPECT_EQ(trigger->child(1)->text(0), "Go to page");
  EXPECT_EQ(trigger->child(0)->text(0), "Reset Form Fields");

  // The dialog shows the tab disabled, and it reports nothing.
  Open(KaxOpenFixture("forms.pdf"));
  EXPECT_TRUE(Show(kButton, [](FormPropertiesEditingDialog* dialog) {
                EXPECT_FALSE(dialog->GetActionsTab()->isEnabled());
                // Index 3 is the fourth tab, after General, Appearance and Option. The tab is
                // present although it cannot be used.
                EXPECT_EQ(dialog->GetTabWidget()->indexOf(dialog->GetActionsTab()), 3);
              }).isEmpty());
}

// ---- the drop-down tab ----

TEST(FormPropertiesDropDownTab, Cases) {
  // The two lists belong together by index: row 1 is "Blue" with the export value "b". Each step
  // below that moves, adds or sorts rows must keep these pairs intact.
  const QStringList items{"Green", "Blue", "Red"}, exports{"g", "b", "r"};
  struct Case {
    const char* name;
    QString selection;
    std::function<void(DropDownFormFieldOptionTab&)> act;
    Map expected;
  };
  // In these cases the tab is never shown, so no widget gets or loses the focus by itself. The
  // event is sent by hand to make the export edit hand over its text.
  const auto focusOut = [](QWidget* widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &out);
  };
  const Case cases[] = {
      {"no selection",
       "",
       [](DropDownFormFieldOptionTab& tab) {
         // With nothing chosen and nothing typed there is no row to delete or move and no text to
         // add, so all four buttons start off.
         for (QPushButton* button :
              {tab.GetAddButton(), tab.GetDeleteButton(), tab.GetUpButton(), tab.GetDownButton()})
           EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
       },
       {}},
      {"a new item",
       "b",
       [](DropDownFormFieldOptionTab& tab) {
         // Typing is simulated by key events and not by setText, because QLineEdit emits
         // textEdited only for edits by the user.
         tab.GetItemEdit()->clear();
         QTest::keyClicks(tab.GetItemEdit(), "Purple");
         EXPECT_EQ(tab.GetExportedEdit()->text(), "Purple");
         EXPECT_TRUE(tab.GetAddButton()->isEnabled());
         EXPECT_FALSE(tab.GetDeleteButton()->isEnabled());
         // This has to come after the typing, which copies the item's text into the export edit:
         // "Purple" is put there first and then replaced by "p".
         tab.GetExportedEdit()->setText("p");
         tab.AddNewItem();
         // Rows 0 to 2 were there, so the new row is 3. It becomes the current one, which is why
         // the expected map has "p" as the selection although nobody chose it separately.
         EXPECT_EQ(tab.GetList()->currentRow(), 3);
         EXPECT_FALSE(tab.GetAddButton()->isEnabled());
       },
       {{"ComboBoxItems", QStringList{"Green", "Blue", "Red", "Purple"}},
        {"ComboBoxExportedValues", QStringList{"g", "b", "r", "p"}},
        {"ComboBoxSelection", "p"}}},
      {"an existing item's text",
       "b",
       [](DropDownFormFieldOptionTab& tab) {
         tab.GetItemEdit()->clear();
         QTest::keyClicks(tab.GetItemEdit(), "Red");
         // The text matches an existing row, so adding it would make a duplicate and Add stays
         // off, while Delete becomes possible. Typing alone changes no row, hence the empty map.
         EXPECT_FALSE(tab.GetAddButton()->isEnabled());
         EXPECT_TRUE(tab.GetDeleteButton()->isEnabled());
       },
       {}},
      {"an export value edited",
       "b",
       [&](DropDownFormFieldOptionTab& tab) {
         EXPECT_EQ(tab.GetExportedEdit()->text(), "b");
         tab.GetExportedEdit()->setText("blue");
         // The new export value is taken into the row when the edit loses the focus; setText alone
         // only changes what the edit shows.
         focusOut(tab.GetExportedEdit());
       },
       // The chosen row's export value changed, so the choice is reported with it.
       {{"ComboBoxItems", items},
        {"ComboBoxExportedValues", QStringList{"g", "blue", "r"}},
        {"ComboBoxSelection", "blue"}}},
      {"sorted",
       "b",
       [](DropDownFormFieldOptionTab& tab) {
         // Sorting moves the export values along with the texts: Green/g goes from row 0 to row 1
         // and Blue/b from row 1 to row 0. The choice is compared by export value, so it is still
         // "b" and is not reported although its row has changed.
         tab.GetSortBox()->setChecked(true);
         EXPECT_EQ(tab.GetItems(), (QStringList{"Blue", "Green", "Red"}));
         EXPECT_FALSE(tab.GetUpButton()->isEnabled());
         EXPECT_FALSE(tab.GetDownButton()->isEnabled());
       },
       {{"SortComboBox", true},
        {"ComboBoxItems", QStringList{"Blue", "Green", "Red"}},
        {"ComboBoxExportedValues", QStringList{"b", "g", "r"}}}},
      {"another row selected",
       "b",
       [](DropDownFormFieldOptionTab& tab) {
         // The choice is given as an export value and its row shown selected.
         EXPECT_EQ(tab.GetList()->currentRow(), 1);
         EXPECT_TRUE(tab.GetList()->item(1)->isSelected());
         EXPECT_EQ(tab.GetItemEdit()->text(), "Blue");
         // Row 2 is "Red", whose export value "r" is reported. The lists themselves are unchanged
         // and stay out of the map.
         tab.GetList()->setCurrentRow(2);
       },
       {{"ComboBoxSelection", "r"}}},
      {"moved past the ends",
       "g",
       [](DropDownFormFieldOptionTab& tab) {
         // The choice "g" is on row 0, where Up has nowhere to go, and row 2 is the last for Down.
         // Going back to row 0 at the end restores the choice, so anything in the map would come
         // from a move that should not have happened.
         tab.MoveUpThroughList();
         tab.GetList()->setCurrentRow(2);
         tab.MoveDownThroughList();
         tab.GetList()->setCurrentRow(0);
       },
       {}},
      {"delete without a current row",
       "",
       [](DropDownFormFieldOptionTab& tab) {
         tab.GetList()->setCurrentRow(-1);
         tab.GetItemEdit()->clear();
         QTest::keyClicks(tab.GetItemEdit(), "Red");
         // Delete is enabled by the typed text, which matches a row, but the deletion works on the
         // current row. There is none here, so the call must return with all three rows still in
         // place.
         EXPECT_TRUE(tab.GetDeleteButton()->isEnabled());
         tab.DeleteItem();
         EXPECT_EQ(tab.GetList()->count(), 3);
       },
       {}},
  };
  // One tab serves all cases, so SetValues must undo whatever the case before it left: added rows,
  // edited export values, a checked sort box and texts in the edits.
  DropDownFormFieldOptionTab tab;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The export values come before the item texts. Both are string lists, so swapping them would
    // compile and quietly exchange the two.
    tab.SetValues(false, false, c.selection, exports, items);
    c.act(tab);
    Map changed;
    tab.GetChangedProperties(changed);
    EXPECT_EQ(changed, c.expected);
  }
  // Rows of equal text keep their own export values.
  tab.SetValues(false, false, "", {"x", "y"}, {"Same", "Same"});
  Map changed;
  tab.GetChangedProperties(changed);
  EXPECT_TRUE(changed.isEmpty());
  // A look-up from text to export value would return the same value for both rows. The values must
  // be held per row for this to give "x" and "y".
  EXPECT_EQ(tab.GetExportedValues(), (QStringList{"x", "y"}));
}

namespace {

// The points are in the coordinates of the list's viewport, where the mouse events of the tests
// are sent.
struct ShownRows {
  PropertyListWidget* list;
  QPoint first;  // the centre of the first row
  QPoint empty;  // a point below the rows
};

// Shows `tab`, whose list holds two rows.
ShownRows ShowRows(ItemListOptionTab& tab) {
  // The rows have a place only once the list has been laid out, so the tab is shown before any
  // position is asked for. This also sets it apart from the table-driven tests, which never show
  // it.
  tab.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&tab));
  PropertyListWidget* list = tab.GetList();
  // The second point lies 5 pixels above the lower edge of the viewport. It is beside the rows
  // only while they do not fill the list, hence the two rows asked for above.
  return {list, list->visualItemRect(list->item(0)).center(),
          QPoint(list->viewport()->width() / 2, list->viewport()->height() - 5)};
}

}  // namespace

// A click on the list's empty part clears the selection and the current row, which reports no
// selection; a press dragged across the rows selects the row under the pointer and keeps it.
TEST(FormPropertiesDropDownTab, ClickBesideTheRows) {
  DropDownFormFieldOptionTab tab;
  tab.SetValues(false, false, "b", {"g", "b"}, {"Green", "Blue"});
  const auto [list, first, empty] = ShowRows(tab);
  // The field's choice is "b" on row 1. Clicking row 0 first makes sure that there is a freshly
  // made selection for the next click to clear.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(list->item(0)->isSelected());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
  EXPECT_EQ(list->currentRow(), -1);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_FALSE(tab.GetDeleteButton()->isEnabled());
  Map changed;
  tab.GetChangedProperties(changed);
  // The tab opened with "b" and now has no current row, yet nothing is reported: a drop-down
  // without a current row says nothing about its choice. The list box tab below behaves
  // differently and reports an empty list.
  EXPECT_TRUE(changed.isEmpty());
  const QPoint second = list->visualItemRect(list->item(1)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first);
  // The button is down on the first row while the pointer goes to the second. The selection must
  // follow to exactly one row and outlast the release, which is not a click on the empty part.
  QTest::mouseMove(list->viewport(), second);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, second);
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->selectedItems().first()->text(), "Blue");
}

// ---- end to end ----

TEST_F(FormPropertiesDialogTest, EqualTextsKeepTheirExportValues) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  const fs::path same = folder_ / "same.pdf";
  // The script replaces the options of "City" by two pairs of export value and text, x/Same and
  // y/Same, and saves the result as a new file, so the fixture file stays as it is.
  const std::string script =
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "c=[f for f in pdf.Root.AcroForm.Fields if str(f.get('/T',''))=='City'][0]\n"
      "c.Opt=pikepdf.Array([pikepdf.Array([pikepdf.String(e),pikepdf.String('Same')]) for e in ('x','y')])\n"
      "pdf.save(sys.argv[2])\n";
  RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(KaxOpenFixture("forms.pdf")) +
             " " + ShellQuote(same));
  Open(same);
  EXPECT_TRUE(Show(kCombo).isEmpty());
  EXPECT_EQ(Stack()->GetCount(), 0);
  const fs::path saved = SaveAs("saved.pdf");
  // The file as made and the file saved after an untouched run are read in one call, which gives
  // two lines that must be identical, pairs and order included.
  const std::string opts = OptOf("City", {same, saved});
  EXPECT_EQ(opts, "[[['u:x', 'u:Same'], ['u:y', 'u:Same']]]\n[[['u:x', 'u:Same'], ['u:y', 'u:Same']]]\n");
}

TEST_F(FormPropertiesDialogTest, AddedItemAndRenameBecomeCommands) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  const fs::path forms = KaxOpenFixture("forms.pdf");
  Open(forms);
  // The edit is kept in a variable because it runs twice, once to be undone and once to be saved.
  // An ASSERT inside it leaves only this lambda, so Show still closes the dialog after a failure.
  const Edit addPurple = [](FormPropertiesEditingDialog* dialog) {
    DropDownFormFieldOptionTab* tab = dialog->GetDropDownTab();
    // The field's own look leaves the tab off until a library template is chosen.
    dialog->GetAppearanceTab()->GetTemplatesBox()->GetTemplates()->setCurrentIndex(1);
    ASSERT_TRUE(tab->isEnabled());
    tab->GetItemEdit()->clear();
    QTest::keyClicks(tab->GetItemEdit(), "Purple");
    tab->GetExportedEdit()->setText("p");
    tab->AddNewItem();
  };
  const Map changed = Show(kCombo, addPurple);
  // Choosing the library template is a change as well, so the map holds more than the options.
  // Only the item list is compared here; it keeps the order of the file and has the new item last.
  EXPECT_EQ(changed.value("ComboBoxItems").toStringList(), (QStringList{"Red", "Green", "Blue", "Purple"}));
  ASSERT_EQ(Stack()->GetCount(), 1);
  // The widget on the page is checked besides the map: it must offer the new entry after the
  // command and no longer offer it after the undo, where findText gives -1.
  auto* combo = qobject_cast<ComboBoxFormFieldItem*>(fields_->GetItem(kCombo));
  ASSERT_NE(combo, nullptr);
  EXPECT_GE(combo->GetWidget()->findText("Purple"), 0);
  // Undone, the options are those of before; a save ends the undo history, so the added item is
  // saved from a second run of the dialog.
  ASSERT_TRUE(Stack()->CanUndo());
  Stack()->Undo();
  EXPECT_LT(combo->GetWidget()->findText("Purple"), 0);
  const fs::path undone = SaveAs("undone.pdf");
  EXPECT_FALSE(Show(kCombo, addPurple).isEmpty());
  const fs::path added = SaveAs("added.pdf");
  // The text stops before the closing brackets, so that it can be continued with the fourth pair
  // or closed as it is. The expected lines follow the order of the files: added first, then
  // undone.
  const std::string before = "[['u:r', 'u:Red'], ['u:g', 'u:Green'], ['u:b', 'u:Blue']";
  EXPECT_EQ(OptOf("City", {added, undone}), "[" + before + ", ['u:p', 'u:Purple']]]\n[" + before + "]]\n");

  // The check box child "a.b" is renamed by its partial name.
  const Map renamed = Show(kChild, [](FormPropertiesEditingDialog* dialog) {
    QLineEdit* name = dialog->GetGeneralTab()->GetNameEdit();
    EXPECT_EQ(name->text(), "b");
    name->setText("c");
  });
  EXPECT_EQ(renamed, (Map{{"Name", "c"}}));
  // Only the last part of the name is edited. The parent's "a" stays in front, so "a.b" becomes
  // "a.c".
  EXPECT_EQ(Page()->GetFormField(int(kChild))->GetFullName(), "a.c");
}

// ---- the list box, radio button and text tabs ----

TEST(FormPropertiesListBoxTab, Cases) {
  const QStringList items{"Small", "Medium", "Large"}, exports{"s", "m", "l"};
  struct Case {
    const char* name;
    // This is the sort flag the field arrives with, not one switched during the case. It separates
    // a field that was already sorted from one whose box is checked by the user.
    bool sort;
    QStringList selection;
    std::function<void(ListBoxFormFieldOptionTab&)> act;
    Map expected;
  };
  const Case cases[] = {
      {"untouched", false, {"m"},
       [](ListBoxFormFieldOptionTab& tab) {
         // The choice is given as export values; its row is selected, the current row left alone.
         ASSERT_EQ(tab.GetList()->selectedItems().size(), 1);
         EXPECT_EQ(tab.GetList()->selectedItems().first()->text(), "Medium");
         EXPECT_EQ(tab.GetExportedEdit()->text(), "m");
       },
       {}},
      {"an existing item's text, then Delete", false, {"m"},
       [](ListBoxFormFieldOptionTab& tab) {
         // Row 2, "Large", is current while the typed text is "Small". Deletion goes by the
         // current row, so "Large" disappears and "Small" stays.
         tab.GetList()->setCurrentRow(2);
         tab.GetItemEdit()->clear();
         QTest::keyClicks(tab.GetItemEdit(), "Small");
         EXPECT_FALSE(tab.GetAddButton()->isEnabled());
         EXPECT_TRUE(tab.GetDeleteButton()->isEnabled());
         QTest::mouseClick(tab.GetDeleteButton(), Qt::LeftButton);
         EXPECT_EQ(tab.GetItems(), (QStringList{"Small", "Medium"}));
         // The row after the deleted one's place becomes current and selected.
         EXPECT_EQ(tab.GetList()->selectedItems().size(), 1);
       },
       {{"ListBoxItems", QStringList{"Small", "Medium"}}, {"ListBoxExportedValues", QStringList{"s", "m"}}}},
      {"added with sorting on", false, {},
       [](ListBoxFormFieldOptionTab& tab) {
         // The three rows are sorted at once and the new one is then put in its sorted place,
         // "Big" before "Large". Its export value "b" must arrive at the same place in the other
         // list.
         tab.GetSortBox()->setChecked(true);
         QTest::keyClicks(tab.GetItemEdit(), "Big");
         EXPECT_EQ(tab.GetExportedEdit()->text(), "Big");
         tab.GetExportedEdit()->setText("b");
         tab.AddNewItem();
         EXPECT_EQ(tab.GetItems(), (QStringList{"Big", "Large", "Medium", "Small"}));
         // Row 3 of the sorted list is "Small". It is the current row, and its export value "s" is
         // the selection the map is expected to give.
         EXPECT_EQ(tab.GetList()->currentRow(), 3);
         // Selecting a row with sorting on enables Up and Down again.
         EXPECT_TRUE(tab.GetUpButton()->isEnabled());
         EXPECT_TRUE(tab.GetDownButton()->isEnabled());
       },
       {{"SortListBox", true},
        {"ListBoxItems", QStringList{"Big", "Large", "Medium", "Small"}},
        {"ListBoxExportedValues", QStringList{"b", "l", "m", "s"}},
        {"ListBoxSelection", QStringList{"s"}}}},
      {"a sorted field whose options are not", true, {},
       [](ListBoxFormFieldOptionTab& tab) {
         // Loading alone has put the rows in order, so the item lists count as changed without any
         // edit. The sort flag is the one the field came with and is therefore not reported.
         EXPECT_EQ(tab.GetItems(), (QStringList{"Large", "Medium", "Small"}));
         EXPECT_FALSE(tab.GetUpButton()->isEnabled());
       },
       {{"ListBoxItems", QStringList{"Large", "Medium", "Small"}},
        {"ListBoxExportedValues", QStringList{"l", "m", "s"}}}},
      {"one export value edited", false, {"m"},
       [](ListBoxFormFieldOptionTab& tab) {
         // NoUpdate makes row 0 current without touching the selection, so the choice stays "m"
         // and the edited export value is the only change.
         tab.GetList()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
         tab.GetExportedEdit()->setText("tiny");
         QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
         QApplication::sendEvent(tab.GetExportedEdit(), &out);
       },
       {{"ListBoxItems", items}, {"ListBoxExportedValues", QStringList{"tiny", "m", "l"}}}},
      {"multiple selection", false, {"m"},
       [](ListBoxFormFieldOptionTab& tab) {
         tab.GetMultipleSelectionBox()->setChecked(true);
         EXPECT_EQ(tab.GetList()->selectionMode(), QAbstractItemView::ExtendedSelection);
         // Row 1 is selected from the start and row 2 joins it. The choice is given in the order
         // of the rows, "m" and then "l".
         tab.GetList()->item(2)->setSelected(true);
       },
       {{"Multiselection", true}, {"ListBoxSelection", QStringList{"m", "l"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Here each case has a new tab, so nothing from the case before can be left over, whatever
    // SetValues does.
    ListBoxFormFieldOptionTab tab;
    tab.SetValues(false, c.sort, c.selection, exports, items);
    c.act(tab);
    Map changed;
    tab.GetChangedProperties(changed);
    EXPECT_EQ(changed, c.expected);
  }
}

// A click on the list's empty part clears the selection and the current row; a press, a move
// and a release clear nothing.
TEST(FormPropertiesListBoxTab, ClickBesideTheRows) {
  ListBoxFormFieldOptionTab tab;
  tab.SetValues(false, false, {"b"}, {"g", "b"}, {"Green", "Blue"});
  const auto [list, first, empty] = ShowRows(tab);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
  // Press and release are two pixels apart, both on the empty part. With a move in between this is
  // not a click, so row 0 must stay current.
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, empty);
  QTest::mouseMove(list->viewport(), empty + QPoint(0, -2));
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, empty + QPoint(0, -2));
  EXPECT_EQ(list->currentRow(), 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
  EXPECT_EQ(list->currentRow(), -1);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  Map changed;
  tab.GetChangedProperties(changed);
  // The field came with "b" selected and now has none. An empty selection is a valid state for a
  // list box, so it is reported as an empty list.
  EXPECT_EQ(changed, (Map{{"ListBoxSelection", QStringList{}}}));
}

TEST(FormPropertiesRadioTab, ReportsOnlyChangedBoxes) {
  RadioFormFieldOptionTab fresh;
  Map changed;
  // Nothing has been loaded into this tab. Of the three boxes only the no-toggle one then counts
  // as changed, so callers have to use SetValues before they ask for changes.
  fresh.GetChangedProperties(changed);
  EXPECT_EQ(changed, (Map{{"RadioNoToggleOff", false}}));
  RadioFormFieldOptionTab tab;
  tab.SetValues(true, false, false);
  for (QCheckBox* box : {tab.GetCheckedBox(), tab.GetUnisonBox(), tab.GetNoToggleBox()}) {
    // The click goes near the left edge at half height, onto the box itself, as the middle of a
    // wide check box may lie beside its label. Two clicks bring each box back to its loaded state,
    // so the comparison must be with that state and not a record of clicks.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  }
  // The map still holds the entry of the first tab, which would make the check for an empty map
  // fail.
  changed.clear();
  tab.GetChangedProperties(changed);
  EXPECT_TRUE(changed.isEmpty());
  tab.GetUnisonBox()->setChecked(true);
  tab.GetChangedProperties(changed);
  EXPECT_EQ(changed, (Map{{"RadioUnison", true}}));
}

TEST(FormPropertiesTextTab, Cases) {
  struct Case {
    const char* name;
    bool multiline, password;
    QString text;
    std::function<void(TextFormFieldOptionsTab&)> act;
    Map expected;
  };
  const Case cases[] = {
      {"multi-line switched on and off", false, false, "v",
       [](TextFormFieldOptionsTab& tab) {
         EXPECT_FALSE(tab.GetScrollBox()->isEnabled());
         // Password is switched on first, so that there is something for multi-line to clear: the
         // two exclude each other here, and multi-line wins.
         tab.GetPasswordBox()->setChecked(true);
         tab.GetMultilineBox()->setChecked(true);
         EXPECT_FALSE(tab.GetPasswordBox()->isChecked());
         EXPECT_FALSE(tab.GetPasswordBox()->isEnabled());
         EXPECT_TRUE(tab.GetScrollBox()->isEnabled());
         tab.GetScrollBox()->setChecked(true);
         // Scrolling depends on multi-line, so its box is cleared and disabled along with it. All
         // boxes are then back in their first state, and the map is expected to be empty in spite
         // of the switching in between.
         tab.GetMultilineBox()->setChecked(false);
         EXPECT_FALSE(tab.GetScrollBox()->isChecked());
         EXPECT_FALSE(tab.GetScrollBox()->isEnabled());
         EXPECT_TRUE(tab.GetPasswordBox()->isEnabled());
         EXPECT_FALSE(tab.GetLimitBox()->isEnabled());
         EXPECT_FALSE(tab.GetAlignmentBox()->isEnabled());
       },
       {}},
      {"a multi-line password field", true, true, "",
       [](TextFormFieldOptionsTab& tab) {
         // Loaded with both flags, the tab keeps Password checked and only disables it. If loading
         // cleared it, as switching on multi-line by hand does, an untouched dialog would report a
         // change.
         EXPECT_TRUE(tab.GetPasswordBox()->isChecked());
         EXPECT_FALSE(tab.GetPasswordBox()->isEnabled());
       },
       {}},
      {"Password unchecked", false, true, "", [](TextFormFieldOptionsTab& tab) { tab.GetPasswordBox()->setChecked(false); },
       {{"Password", false}}},
      {"value cleared", false, false, "Ada", [](TextFormFieldOptionsTab& tab) { tab.GetEditor()->clear(); },
       {{"Text", ""}}},
      {"Return adds no line, keypad Enter does", false, false, "",
       [](TextFormFieldOptionsTab& tab) {
         QTest::keyClicks(tab.GetEditor(), "a");
         QTest::keyClick(tab.GetEditor(), Qt::Key_Return);
         QTest::keyClicks(tab.GetEditor(), "b");
         // The keypad modifier belongs to the keypad's Enter key. Step by step the text is "a",
         // still "a" after Return, then "ab", a line break and "c", which gives "ab\nc".
         QTest::keyClick(tab.GetEditor(), Qt::Key_Enter, Qt::KeypadModifier);
         QTest::keyClicks(tab.GetEditor(), "c");
       },
       {{"Text", "ab\nc"}}},
      {"a value that looks like markup", false, false, "a<br>b <b>x</b>",
       [](TextFormFieldOptionsTab& tab) { EXPECT_EQ(tab.GetEditor()->toPlainText(), "a<br>b <b>x</b>"); }, {}},
      {"a password field's value", false, true, "secret",
       [](TextFormFieldOptionsTab& tab) { EXPECT_TRUE(tab.GetEditor()->toPlainText().isEmpty()); }, {}},
      {"a password typed", false, true, "secret",
       [](TextFormFieldOptionsTab& tab) { QTest::keyClicks(tab.GetEditor(), "new"); }, {{"Text", "new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFormFieldOptionsTab tab;
    // Multi-line is the first argument and password the fourth, with the text last. The two flags
    // between them and the number are the same for all cases.
    tab.SetValues(c.multiline, false, false, c.password, 0, c.text);
    c.act(tab);
    Map changed;
    // For a password field the editor stays empty though the value is "secret". That empty text
    // must not be taken for a cleared value, so it is reported only after something was typed:
    // "new" gives {"Text", "new"}.
    tab.GetChangedProperties(changed);
    EXPECT_EQ(changed, c.expected);
  }
}

// ---- the rename panel and the reset dialog ----

TEST_F(FormPropertiesDialogTest, RenamePanel) {
  Open(KaxOpenFixture("forms.pdf"));
  RenameDialogProxyWidget* proxy = main_->GetRenameProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_FALSE(proxy->isVisible());
  RenameFormFieldDialog panel;
  // Eighty wide letters do not fit into the panel. The size check below shows that a long name
  // does not stretch it.
  panel.GetNameEdit()->setText(QString(80, 'w'));
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  EXPECT_EQ(panel.size(), QSize(220, 90));
  const QImage image = panel.grab().toImage();
  // The pixel is near the right end of the second row from the top, away from the edit and the
  // link, so it shows the panel's own painting.
  EXPECT_EQ(image.pixelColor(image.width() - 2, 1), QColor(Qt::yellow));
  panel.GetNameEdit()->selectAll();
  // Setting or selecting text in code does not emit textEdited, so the signal is emitted by hand
  // with the text unchanged. What is tested is the panel's reaction, which drops the selection.
  emit panel.GetNameEdit()->textEdited(panel.GetNameEdit()->text());
  EXPECT_FALSE(panel.GetNameEdit()->hasSelectedText());
  LinkLabel* link = panel.GetLinkLabel();
  EXPECT_EQ(link->text(), "<U>All Properties</U>");
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FormPropertiesDialogTest, ResetDialogChangesNothing) {
  Open(KaxOpenFixture("forms.pdf"));
  // The dialog's actions tab is disabled, and with it the reset dialog's buttons: the slot is
  // driven on a tab of its own.
  ButtonFormFieldActionsTab tab;
  ActionsGroupBox* box = tab.GetActionsBox();
  box->AddNewActionToTree("Mouse Up", "Reset Form Fields", 0);
  QTreeWidgetItem* entry = box->GetTree()->topLevelItem(0)->child(0);
  // The box owns one reset dialog that is run again for each click, so the same pointer serves
  // both rounds of the loop.
  ResetFormsDialog* reset = box->GetResetDialog();
  for (const char* button : {"OK", "Cancel"}) {
    SCOPED_TRACE(button);
    AnswerModal answer(IsA<ResetFormsDialog>, [&](QWidget*) {
      ResetFormsGroupBox* fields = reset->GetFieldsBox();
      EXPECT_EQ(fields->title(), "Select fields to reset");
      EXPECT_EQ(fields->GetList()->size(), QSize(200, 300));
      EXPECT_EQ(fields->GetList()->count(), 0);
      const QRect list = fields->GetList()->geometry();
      EXPECT_GT(fields->GetDeselectAllButton()->x(), list.right());
      EXPECT_LT(fields->GetDeselectAllButton()->y(), fields->GetSelectAllButton()->y());
      // The search covers direct children only, which leaves out the buttons inside the group box.
      // The one found must lie below that box and reach into the right half of the dialog.
      auto* ok = reset->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
      ASSERT_NE(ok, nullptr);
      EXPECT_GT(ok->y(), fields->geometry().bottom());
      EXPECT_GT(ok->geometry().right(), reset->width() / 2);
      ClickButton(reset, button);
    });
    box->ItemClicked(entry, 0);
    EXPECT_TRUE(answer.Answered());
    // The result is the same for both buttons: even OK ends as Rejected, so a caller that goes by
    // the result has nothing to carry out.
    EXPECT_EQ(reset->result(), QDialog::Rejected);
  }
  EXPECT_EQ(Stack()->GetCount(), 0);
}

// ---- the option tabs end to end ----

namespace {

// forms.pdf with the list box "Size" holding two entries of equal text (and the radio field
// "Colour" free to toggle off), the text field
// "FullName" holding a value that looks like markup, and the same with "FullName" a password
// field; made once by one python run.
struct OptionVariants {
  // All three are made from forms.pdf, and each test opens them and saves under another name, so
  // the files can be shared.
  fs::path equalTexts, markup, password;
};

const OptionVariants& Variants() {
  // The folder is static so that the files last as long as the process. The tests that use them
  // get the same paths, and python runs only for the first one.
  static ScratchFolder folder;
  static OptionVariants made;
  static bool done = false;
  if (done) return made;
  made = {folder / "equal.pdf", folder / "markup.pdf", folder / "password.pdf"};
  // Assigning Ff replaces all flags of a field. 32768 is the Radio flag alone, which leaves
  // NoToggleToOff clear, and 8192 is the Password flag. The password file is made from the same
  // open document as the markup file, so the markup file has to be saved before the flag and the
  // value are changed.
  const std::string script =
      "import pikepdf,sys\n"
      "def field(pdf,name):\n"
      "  return [f for f in pdf.Root.AcroForm.Fields if str(f.get('/T',''))==name][0]\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "s=field(pdf,'Size')\n"
      "s.Opt=pikepdf.Array([pikepdf.Array([pikepdf.String(e),pikepdf.String('Same')]) for e in ('x','y')])\n"
      "s.V=pikepdf.String('y'); s.DV=pikepdf.String('y')\n"
      "field(pdf,'Colour').Ff=32768\n"
      "pdf.save(sys.argv[2])\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "t=field(pdf,'FullName'); t.V=pikepdf.String('a<br>b'); t.DV=pikepdf.String('a<br>b')\n"
      "pdf.save(sys.argv[3])\n"
      "t.Ff=8192; t.V=pikepdf.String('secret'); t.DV=pikepdf.String('secret')\n"
      "pdf.save(sys.argv[4])\n";
  // In the script argv[1] is forms.pdf, followed by the paths for the equal texts, the markup and
  // the password. The order here must match the save calls.
  RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(KaxOpenFixture("forms.pdf")) + " " +
             ShellQuote(made.equalTexts) + " " + ShellQuote(made.markup) + " " + ShellQuote(made.password));
  done = true;
  return made;
}

// The /V of the field named `name` in `file`, as pikepdf reads it.
std::string ValueOf(const std::string& name, const fs::path& file) {
  // Only the fields at the top of the form are searched, by partial name. The value is turned into
  // a string, so a PDF name such as the state of a radio group keeps its slash, as in '/Off'.
  const std::string script =
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "print([str(f.get('/V')) for f in pdf.Root.AcroForm.Fields if str(f.get('/T',''))==sys.argv[2]])\n";
  return RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file) + " " + ShellQuote(name));
}

}  // namespace

TEST_F(FormPropertiesDialogTest, ListBoxExportValuesOnTheFile) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  const fs::path equal = Variants().equalTexts;
  Open(equal);
  EXPECT_TRUE(Show(kListBox, [](FormPropertiesEditingDialog* dialog) {
                ListBoxFormFieldOptionTab* tab = dialog->GetListBoxTab();
                ASSERT_EQ(tab->GetList()->selectedItems().size(), 1);
                // The file's value is "y", and both rows read "Same". Selecting row 1 is possible
                // only by comparing export values; by text, row 0 would match as well.
                EXPECT_EQ(tab->GetList()->row(tab->GetList()->selectedItems().first()), 1);
              }).isEmpty());
  EXPECT_EQ(Stack()->GetCount(), 0);
  const fs::path untouched = SaveAs("untouched.pdf");
  // The same edit runs twice, once to be undone and once to be saved. It clicks the Add button
  // instead of calling the slot, so the button must have been enabled by the typing.
  const Edit addD = [](FormPropertiesEditingDialog* dialog) {
    dialog->GetAppearanceTab()->GetTemplatesBox()->GetTemplates()->setCurrentIndex(1);
    ListBoxFormFieldOptionTab* tab = dialog->GetListBoxTab();
    ASSERT_TRUE(tab->isEnabled());
    tab->GetItemEdit()->clear();
    QTest::keyClicks(tab->GetItemEdit(), "D");
    tab->GetExportedEdit()->setText("d");
    QTest::mouseClick(tab->GetAddButton(), Qt::LeftButton);
  };
  // Three files come from here on: one saved untouched above, one after the undo and one with the
  // new entry. The undo has to come before its save.
  const Map changed = Show(kListBox, addD);
  EXPECT_EQ(changed.value("ListBoxExportedValues").toStringList(), (QStringList{"x", "y", "d"}));
  ASSERT_EQ(Stack()->GetCount(), 1);
  Stack()->Undo();
  const fs::path undone = SaveAs("undone.pdf");
  Show(kListBox, addD);
  const fs::path added = SaveAs("added.pdf");
  const std::string before = "['u:x', 'u:Same'], ['u:y', 'u:Same']";
  // Four files, four lines. The first three must be equal, since neither an untouched run nor an
  // undone one may alter the pairs; the last has d/D added behind them.
  EXPECT_EQ(OptOf("Size", {equal, untouched, undone, added}),
            "[[" + before + "]]\n[[" + before + "]]\n[[" + before + "]]\n[[" + before + ", ['u:d', 'u:D']]]\n");
}

TEST_F(FormPropertiesDialogTest, RadioAndTextTabsOnTheFile) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  const OptionVariants& files = Variants();
  // The button that is on, unchecked by default: the group is off in the saved file.
  Open(files.equalTexts);
  // The fields of page 1 are numbered in order, so this is index 4, the button right after kRadio.
  // The assertions below check that it is the one switched on.
  constexpr quint32 kGreen = kRadio + 1;
  EXPECT_EQ(Show(kGreen,
                 [](FormPropertiesEditingDialog* dialog) {
                   RadioFormFieldOptionTab* tab = dialog->GetRadioTab();
                   ASSERT_TRUE(tab->GetCheckedBox()->isChecked());
                   tab->GetCheckedBox()->setChecked(false);
                 }),
            (Map{{"RadioChecked", false}}));
  // The group's value is read from the file: with the only checked button switched off it must be
  // the name /Off, not the former button's state.
  EXPECT_EQ(ValueOf("Colour", SaveAs("radio.pdf")), "['/Off']\n");

  // The same with "No toggle to off" set in the file and cleared in the same dialog.
  Open(KaxOpenFixture("forms.pdf"));
  EXPECT_EQ(Show(kGreen,
                 [](FormPropertiesEditingDialog* dialog) {
                   RadioFormFieldOptionTab* tab = dialog->GetRadioTab();
                   ASSERT_TRUE(tab->GetCheckedBox()->isChecked());
                   ASSERT_TRUE(tab->GetNoToggleBox()->isChecked());
                   // Both boxes are changed before the dialog closes, so they arrive as one set of
                   // changes. The button must end up off although the group did not allow that
                   // when the dialog was opened.
                   tab->GetCheckedBox()->setChecked(false);
                   tab->GetNoToggleBox()->setChecked(false);
                 }),
            (Map{{"RadioChecked", false}, {"RadioNoToggleOff", false}}));
  EXPECT_EQ(ValueOf("Colour", SaveAs("radioflag.pdf")), "['/Off']\n");

  // A value that looks like markup is shown and left as it is.
  Open(files.markup);
  EXPECT_TRUE(Show(kText, [](FormPropertiesEditingDialog* dialog) {
                EXPECT_EQ(dialog->GetTextTab()->GetEditor()->toPlainText(), "a<br>b");
              }).isEmpty());
  // The value passes through the dialog and a save. Had the editor taken it as rich text, the tag
  // would have become a line break and been lost from the file.
  EXPECT_EQ(ValueOf("FullName", SaveAs("markup.pdf")), "['a<br>b']\n");

  // A password field shows no value; one typed is reported but not written into the file.
  Open(files.password);
  EXPECT_TRUE(Show(kText, [](FormPropertiesEditingDialog* dialog) {
                EXPECT_TRUE(dialog->GetTextTab()->GetEditor()->toPlainText().isEmpty());
              }).isEmpty());
  EXPECT_EQ(Show(kText,
                 [](FormPropertiesEditingDialog* dialog) {
                   // The text is set in code instead of typed, and it counts as a change all the
                   // same: the tab compares the editor's contents when it is asked.
                   dialog->GetTextTab()->GetEditor()->setPlainText("hunter2");
                 }),
            (Map{{"Text", "hunter2"}}));
  const std::string value = ValueOf("FullName", SaveAs("password.pdf"));
  // Only the absence of the typed text is checked, so the test does not settle what the saved
  // value is; the value is printed if the check fails.
  EXPECT_EQ(value.find("hunter2"), std::string::npos) << value;
}

}  // namespace Velmora::Kax::Testing::formpropertiesdialog_test
