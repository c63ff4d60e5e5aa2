// Field values and the widgets of one field as undo steps: radio button groups kept across pages
// (removing buttons, a tool tip from the properties dialog, a rename), the property commands of
// every kind, the value commands pushed directly, value changes from the dialog undone and
// redone against the V, AS and I pikepdf reads from saved copies, refused changes, and saving.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/borderrectangle.h"
#include "Kax/AcroForms/formpropertieseditingdialog.h"
#include "Kax/AcroForms/generalformeditingtab.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/multichoicechangecurrentselectioncommand.h"
#include "Kax/AcroForms/pushbuttonacroform.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/radiobuttonchangestatecommand.h"
#include "Kax/AcroForms/radiobuttonformfielditem.h"
#include "Kax/AcroForms/radiobuttongroupcontroler.h"
#include "Kax/AcroForms/singlechoicechangecurrentselectioncommand.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/textchangecontentcommand.h"
#include "Kax/AcroForms/textformfieldpropertyeditingcommand.h"
#include "Kax/conversions.h"
#include "tests/Kax/formfieldkit.h"
#include "tests/Kax/guikit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldvalues_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

using Map = QMap<QString, QVariant>;

// Page 1 of fieldkinds.pdf, by index.
constexpr quint32 kName = 0, kColours = 2, kGo = 4, kChoiceA = 5, kChoiceB = 6;

// Per file, one line per terminal field of the form: its name, V, I and its widgets' AS.
const char* kFieldDump =
    "import pikepdf,sys\n"
    "def show(v):\n"
    "  if v is None: return '-'\n"
    "  if isinstance(v,pikepdf.Array): return '['+','.join(show(x) for x in v)+']'\n"
    "  return str(v)\n"
    "def walk(f,prefix):\n"
    "  name=prefix+str(f.get('/T',''))\n"
    "  kids=f.get('/Kids')\n"
    "  if kids is not None and any('/T' in k for k in kids):\n"
    "    for k in kids: walk(k,name+'.')\n"
    "    return\n"
    "  widgets=kids if kids is not None else [f]\n"
    "  print(name,'V='+show(f.get('/V')),'I='+show(f.get('/I')),\n"
    "        'AS='+','.join(show(w.get('/AS')) for w in widgets))\n"
    "for path in sys.argv[1:]:\n"
    "  print('@',path)\n"
    "  with pikepdf.open(path) as pdf:\n"
    "    for f in pdf.Root.AcroForm.Fields: walk(f,'')\n";

// file -> field name -> "V=… I=… AS=…"
std::map<std::string, std::map<std::string, std::string>> DumpFields(const std::vector<fs::path>& files) {
  // One Python process reads all the files, with the script passed by -c and both script and paths
  // quoted for the shell. The paths come back in the output and become the keys, so callers look a
  // file up by the same string they passed.
  std::string command = "/usr/bin/python3 -c " + ShellQuote(kFieldDump);
  for (const fs::path& file : files) command += " " + ShellQuote(file);
  std::map<std::string, std::map<std::string, std::string>> out;
  std::istringstream lines(RunCommand(command));
  std::string line, current;
  while (std::getline(lines, line)) {
    // A line starting with "@ " opens the section of a file, and the field lines after it go under
    // that path.
    if (line.rfind("@ ", 0) == 0) {
      current = line.substr(2);
      continue;
    }
    // The name ends at the first space: "choice V=/A I=- AS=/A,/Off,/Off" is stored under "choice"
    // with the rest as its value. This needs field names without spaces.
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) out[current][line.substr(0, space)] = line.substr(space + 1);
  }
  return out;
}

bool HavePikepdf() { return PythonImports("import pikepdf"); }

// The image the item shows at this moment. The tests compare copies of it to see whether a command
// redrew the item.
QImage Shown(ProxyFormFieldItem* item) { return item->GetBackground()->GetShownImage(); }

}  // namespace

class FormFieldValues : public FormFieldViewTest {
 protected:
  FormFieldsControler* Controler(quint32 pageNo) const { return PageFieldItems(window_->View(), pageNo); }
  // Selects field `index` of the page's controller, which becomes the active one.
  void Select(FormFieldsControler* controler, quint32 index) {
    // The actions of main_ that take no page, such as deleting or opening the dialog, work on the
    // active controller, so it has to be set before the field is selected. The Ctrl press below
    // adds to the selection, and clearing first makes the field the sole one.
    main_->ManageActiveFormFieldControler(controler);
    controler->ClearSelection();
    controler->HandleFramePress(
        {Qt::RightButton, Qt::ControlModifier, false, false, controler->GetFrame(index), {}, {}});
  }
  std::shared_ptr<TextAcroForm> Text(quint32 index) const {
    // The field is read from the page at each call, so the tests see the present value. The result
    // is null if the field at this index is of another kind, as with List and Radio below.
    return std::dynamic_pointer_cast<TextAcroForm>(Page()->GetFormField(int(index)));
  }
  std::shared_ptr<ListBoxAcroForm> List(quint32 index) const {
    return std::dynamic_pointer_cast<ListBoxAcroForm>(Page()->GetFormField(int(index)));
  }
  std::shared_ptr<RadioButtonAcroForm> Radio(quint32 index) const {
    return std::dynamic_pointer_cast<RadioButtonAcroForm>(Page()->GetFormField(int(index)));
  }
  // False means that the command was refused and did not enter the history. The raw pointer is
  // handed over, and the tests do not delete it or use it afterwards.
  bool Push(UndoCommand* command) { return Document()->PushUndoCommand(command); }
};

// ---- radio button groups ----

TEST_F(FormFieldValues, RadioGroupOverPagesOneAndThreeGoesWithItsLastButton) {
  // The group belongs to the document and not to a page: buttons on pages 1 and 3 are in one
  // group, which has to last until the last of them is deleted.
  Open(KaxOpenFixture("radiopages.pdf"));
  FormFieldsControler* third = Controler(3);
  ASSERT_NE(third, nullptr);
  auto* first = qobject_cast<RadioButtonFormFieldItem*>(fields_->GetItem(0));
  auto* last = qobject_cast<RadioButtonFormFieldItem*>(third->GetItem(0));
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->GetGroupName(), "pick");
  RadioButtonGroupControler* group = main_->GetRadioButtonGroupControler("pick");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetName(), "pick");
  // The buttons are listed in page order, the one on page 1 first.
  EXPECT_EQ(group->GetButtons(), (QList<RadioButtonFormFieldItem*>{first, last}));

  Select(fields_, 0);
  main_->FormFieldsHaveToBeDeleted();
  ASSERT_EQ(Stack()->GetCount(), 1);
  // After the first deletion the same group object is still registered, now with the page 3 button
  // alone.
  ASSERT_EQ(main_->GetRadioButtonGroupControler("pick"), group);
  EXPECT_EQ(group->GetButtons(), QList<RadioButtonFormFieldItem*>{last});
  Select(third, 0);
  main_->FormFieldsHaveToBeDeleted();
  ASSERT_EQ(Stack()->GetCount(), 2);
  // With the last button gone the name must no longer find a group, and asking for its buttons
  // gives an empty list instead of failing.
  EXPECT_EQ(main_->GetRadioButtonGroupControler("pick"), nullptr);
  EXPECT_TRUE(main_->GetRadioButtonGroup("pick").isEmpty());

  Stack()->Undo();
  Stack()->Undo();
  // The group had left the controller, so it is looked up again instead of using the old pointer.
  // Both undo steps are needed to have two buttons back.
  group = main_->GetRadioButtonGroupControler("pick");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetButtons().size(), 2);
}

// The two widgets belong to one field, so a change made through the button on page 1 has to show
// on page 3 as well.
TEST_F(FormFieldValues, DialogToolTipAndRenameReachEveryWidgetOfTheGroup) {
  Open(KaxOpenFixture("radiopages.pdf"));
  FormFieldsControler* third = Controler(3);
  ASSERT_NE(third, nullptr);
  ProxyFormFieldItem* buttons[] = {fields_->GetItem(0), third->GetItem(0)};
  // A lambda instead of stored strings, so that each check reads the tips as they are after the
  // latest change.
  const auto tips = [&] {
    return QStringList{buttons[0]->GetBorderRect()->toolTip(), buttons[1]->GetBorderRect()->toolTip()};
  };
  ASSERT_TRUE(tips()[1].contains("Pick one"));

  Select(fields_, 0);
  // The answer has to be set up before ShowPropertiesDialog(), which does not return until the
  // dialog is closed. The lambda runs while it is open, fills in the tip and closes it.
  AnswerModal answer(IsA<FormPropertiesEditingDialog>, [&](QWidget*) {
    FormPropertiesEditingDialog* dialog = main_->GetPropertiesDialog();
    dialog->GetGeneralTab()->GetToolTipEdit()->setText("Choose a letter");
    QTest::mouseClick(dialog->GetCloseButton(), Qt::LeftButton);
  });
  main_->ShowPropertiesDialog();
  // If no such dialog had appeared, the checks below would blame the tool tip, so this is settled
  // first.
  ASSERT_TRUE(answer.Answered());
  ASSERT_EQ(Stack()->GetCount(), 1);
  for (const QString& tip : tips()) EXPECT_TRUE(tip.contains("Choose a letter")) << tip.toStdString();
  Stack()->Undo();
  for (const QString& tip : tips()) EXPECT_TRUE(tip.contains("Pick one")) << tip.toStdString();

  // The rename takes the whole field: the group, both buttons and the saved /T follow it, and
  // undo and redo move the group back and forth.
  RadioButtonGroupControler* group = main_->GetRadioButtonGroupControler("pick");
  main_->ChangeFormProperties(1, 0, AcroFormField::FormFieldRadioButton, {{"Name", "letter"}});
  // The tool tip command was undone before, and pushing the rename discards it, so the count is 1
  // and not 2.
  ASSERT_EQ(Stack()->GetCount(), 1);
  EXPECT_EQ(main_->GetRadioButtonGroupControler("pick"), nullptr);
  // The group object is the same as before and is only registered under the new name, so code that
  // holds the pointer stays connected to its buttons.
  ASSERT_EQ(main_->GetRadioButtonGroupControler("letter"), group);
  EXPECT_EQ(group->GetName(), "letter");
  for (ProxyFormFieldItem* button : buttons) {
    // The name is kept in the group and in each item, and both have to change together, also for
    // the button on the page that was not addressed.
    EXPECT_EQ(qobject_cast<RadioButtonFormFieldItem*>(button)->GetGroupName(), "letter");
    EXPECT_EQ(button->GetName(), "letter");
  }
  Stack()->Undo();
  EXPECT_EQ(main_->GetRadioButtonGroupControler("letter"), nullptr);
  EXPECT_EQ(main_->GetRadioButtonGroup("pick").size(), 2);
  EXPECT_EQ(buttons[1]->GetName(), "pick");
  Stack()->Redo();
  EXPECT_EQ(main_->GetRadioButtonGroup("letter").size(), 2);
  // A click on the page 3 button now reaches the renamed group.
  ASSERT_TRUE(Push(new RadioButtonChangeStateCommand(true, 3, 0, 0, Document(), main_, "letter")));
  // The skip comes this late so that the checks in memory run without pikepdf too.
  if (!HavePikepdf()) GTEST_SKIP() << "needs pikepdf";
  const fs::path saved = SaveAs("renamed.pdf");
  const auto fields = DumpFields({saved});
  // The name is checked first because at() throws when the key is not there.
  ASSERT_EQ(fields.at(saved.string()).count("letter"), 1u);
  EXPECT_EQ(fields.at(saved.string()).at("letter"), "V=/C I=- AS=/Off,/C");
}

// Switching on the button of page 3 must also redraw the one on page 1, which goes off without
// being addressed by the command.
TEST_F(FormFieldValues, RadioStateCommandRedrawsTheGroupOnEveryPage) {
  Open(KaxOpenFixture("radiopages.pdf"));
  ProxyFormFieldItem* buttons[] = {fields_->GetItem(0), Controler(3)->GetItem(0)};
  // Draws both buttons in their present state first, so that the images below come from the same
  // kind of drawing as those after the command.
  main_->UpdateRadioButtonGroup("pick");
  const QImage before[] = {Shown(buttons[0]), Shown(buttons[1])};
  ASSERT_FALSE(before[0].isNull());
  ASSERT_NE(before[0], before[1]);  // on and off
  ASSERT_TRUE(Push(new RadioButtonChangeStateCommand(true, 3, 0, 0, Document(), main_, "pick")));
  // The two buttons look alike apart from their state, so after the change each has to show
  // exactly the image the other had before.
  EXPECT_EQ(Shown(buttons[0]), before[1]);
  EXPECT_EQ(Shown(buttons[1]), before[0]);
  Stack()->Undo();
  EXPECT_EQ(Shown(buttons[0]), before[0]);
  EXPECT_EQ(Shown(buttons[1]), before[1]);
  Stack()->Redo();
  EXPECT_EQ(Shown(buttons[1]), before[0]);
}

// ---- property commands ----

TEST_F(FormFieldValues, PropertyEditsOfEveryKindBecomeOneCommand) {
  // Each kind is edited through the same call with its own type value, and each edit has to pass
  // through one command to the field, to the item's tip and back again on undo.
  Open(KaxOpenFixture("fieldkinds.pdf"));
  const struct {
    quint32 index;
    AcroFormField::FormFieldsTypes kind;
  } cases[] = {{kName, AcroFormField::FormFieldText},
               {kColours, AcroFormField::FormFieldListBox},
               {kGo, AcroFormField::FormFieldPushButton},
               {kChoiceB, AcroFormField::FormFieldRadioButton}};
  // Every case ends with a redo, so its command stays in the history and the expected count grows
  // by one per case.
  int count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString old = Page()->GetFormField(int(c.index))->GetToolTip();
    main_->ChangeFormProperties(1, c.index, c.kind, {{"ToolTip", "edited"}});
    ASSERT_EQ(Stack()->GetCount(), ++count);
    EXPECT_EQ(Page()->GetFormField(int(c.index))->GetToolTip(), "edited");
    EXPECT_TRUE(fields_->GetItem(c.index)->GetBorderRect()->toolTip().contains("edited"));
    Stack()->Undo();
    EXPECT_EQ(Page()->GetFormField(int(c.index))->GetToolTip(), old);
    Stack()->Redo();
  }
  // A caption reaches the push button; the page shows it drawn anew.
  fields_->GetItem(kGo)->UpdateAppearance();
  // The image is taken after a redraw, so a difference later comes from the caption and not from
  // an older drawing.
  const QImage before = Shown(fields_->GetItem(kGo));
  main_->ChangeFormProperties(1, kGo, AcroFormField::FormFieldPushButton, {{"ButtonNormalCaption", "Stop"}});
  // The pointer is kept across the change and the undo, and the same field object shows both
  // captions.
  auto button = std::dynamic_pointer_cast<PushButtonAcroForm>(Page()->GetFormField(int(kGo)));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->GetNormalCaption(), "Stop");
  EXPECT_NE(Shown(fields_->GetItem(kGo)), before);
  Stack()->Undo();
  EXPECT_EQ(button->GetNormalCaption(), "Go");
}

// ---- values ----

// The three value keys of the dialog: undone and saved, the file holds the old values; redone
// and saved, the new ones.
TEST_F(FormFieldValues, DialogValueChangesUndoAndRedoIntoTheSavedFile) {
  // The test runs twice from a newly opened form: once undone, redone and saved, once undone and
  // saved. A second opening is needed because saving ends the history, after which the changes
  // could no longer be undone.
  if (!HavePikepdf()) GTEST_SKIP() << "needs pikepdf";
  const struct {
    quint32 index;
    AcroFormField::FormFieldsTypes kind;
    Map properties;
  } changes[] = {{kName, AcroFormField::FormFieldText, {{"Text", "Changed"}}},
                 {kChoiceB, AcroFormField::FormFieldRadioButton, {{"RadioChecked", true}}},
                 {kColours, AcroFormField::FormFieldListBox, {{"ListBoxSelection", QStringList{"b"}}}}};
  const auto pushAll = [&] {
    // Each change is a command of its own, so three undo steps are needed to take all of them
    // back.
    for (const auto& c : changes) main_->ChangeFormProperties(1, c.index, c.kind, c.properties);
    ASSERT_EQ(Stack()->GetCount(), 3);
  };
  Open(KaxOpenFixture("fieldkinds.pdf"));
  pushAll();
  EXPECT_EQ(Text(kName)->GetValue(), "Changed");
  // Checking one radio button has to uncheck the other, as they are widgets of one field.
  EXPECT_TRUE(Radio(kChoiceB)->IsChecked());
  EXPECT_FALSE(Radio(kChoiceA)->IsChecked());
  for (int i = 0; i < 3; ++i) Stack()->Undo();
  EXPECT_EQ(Text(kName)->GetValue(), "Hello");
  EXPECT_TRUE(Radio(kChoiceA)->IsChecked());
  EXPECT_EQ(List(kColours)->GetSelection(), QStringList{"g"});
  for (int i = 0; i < 3; ++i) Stack()->Redo();
  const fs::path redone = SaveAs("redone.pdf");
  // After the save nothing is left to undo, even though three commands had just been redone.
  EXPECT_FALSE(Stack()->CanUndo());

  Open(KaxOpenFixture("fieldkinds.pdf"));
  pushAll();
  for (int i = 0; i < 3; ++i) Stack()->Undo();
  const fs::path undone = SaveAs("undone.pdf");

  const fs::path original = KaxOpenFixture("fieldkinds.pdf");
  auto fields = DumpFields({original, undone, redone});
  // The operator [] gives an empty string for a field that was not found, so the comparison fails
  // with a readable message instead of an exception.
  auto& before = fields[original.string()];
  EXPECT_EQ(before["name"], "V=Hello I=- AS=-");
  // The field has three widgets, and exactly the one whose state equals V is on.
  EXPECT_EQ(before["choice"], "V=/A I=- AS=/A,/Off,/Off");
  EXPECT_EQ(before["colours"], "V=g I=- AS=-");
  auto& old = fields[undone.string()];
  EXPECT_EQ(old["name"], "V=Hello I=- AS=-");
  EXPECT_EQ(old["choice"], "V=/A I=- AS=/A,/Off,/Off");
  EXPECT_EQ(old["colours"].substr(0, 4), "V=g ");
  auto& now = fields[redone.string()];
  EXPECT_EQ(now["name"], "V=Changed I=- AS=-");
  // V and the widgets' states have to change together: the first widget goes to /Off as the second
  // goes to /B.
  EXPECT_EQ(now["choice"], "V=/B I=- AS=/Off,/B,/Off");
  // One value of a single-choice list is saved as a text string.
  EXPECT_EQ(now["colours"], "V=b I=[2] AS=-");
}

TEST_F(FormFieldValues, RefusedLaterKeyDropsTheWholeChange) {
  Open(KaxOpenFixture("fieldkinds.pdf"));
  // "Name" comes after "ListBoxSelection" and the library refuses a name with a period.
  main_->ChangeFormProperties(1, kColours, AcroFormField::FormFieldListBox,
                              {{"ListBoxSelection", QStringList{"b"}}, {"Name", "bad.name"}});
  // The whole edit is one command. When one of its keys is refused, the command does not enter the
  // history and the selection already set to "b" is put back to "g", so the user is not left with
  // half a change.
  EXPECT_EQ(Stack()->GetCount(), 0);
  EXPECT_EQ(List(kColours)->GetSelection(), QStringList{"g"});
  EXPECT_EQ(List(kColours)->GetPartialName(), "colours");
}

// The value commands as a field item would push them: each run writes or restores the value
// and the item shows what the library holds; values the field cannot take drop the command.
TEST_F(FormFieldValues, ValueCommandsPushedDirectly) {
  Open(KaxOpenFixture("fieldkinds.pdf"));
  const auto selection = [this] { return List(kColours)->GetSelection(); };
  // The command is built by make() only when its case runs, so it is created against the field as
  // it is at that moment and not while the table is set up.
  struct Case {
    const char* what;
    std::function<UndoCommand*()> make;
    quint32 index;
    std::function<bool()> isNew, isOld;
  };
  const Case cases[] = {
      {"text",
       [&] { return new TextChangeContentCommand(1, kName, QStringToWString("Typed"), Document(), main_); },
       kName, [&] { return Text(kName)->GetValue() == "Typed"; },
       [&] { return Text(kName)->GetValue() == "Hello"; }},
      {"single",
       [&] { return new SingleChoiceChangeCurrentSelectionCommand(1, kColours, "r", Document(), main_); },
       kColours, [&] { return selection() == QStringList{"r"}; },
       [&] { return selection() == QStringList{"g"}; }},
      {"multi",
       [&] { return new MultiChoiceChangeCurrentSelectionCommand(1, kColours, {"b"}, Document(), main_); },
       kColours, [&] { return selection() == QStringList{"b"}; },
       [&] { return selection() == QStringList{"g"}; }},
      {"radio",
       [&] { return new RadioButtonChangeStateCommand(true, 1, kChoiceB, 0, Document(), main_, "choice"); },
       kChoiceA, [&] { return Radio(kChoiceB)->IsChecked() && !Radio(kChoiceA)->IsChecked(); },
       [&] { return Radio(kChoiceA)->IsChecked() && !Radio(kChoiceB)->IsChecked(); }},
  };
  // For the radio case the command switches on button B, but the image watched is that of button
  // A, so the case also proves that the button going off is redrawn.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProxyFormFieldItem* item = fields_->GetItem(c.index);
    // A redraw before the first image lets the later images be compared with it for equality.
    item->UpdateAppearance();
    const QImage oldLook = Shown(item);
    ASSERT_TRUE(Push(c.make()));
    EXPECT_TRUE(c.isNew());
    const QImage newLook = Shown(item);
    EXPECT_NE(newLook, oldLook);
    Stack()->Undo();
    EXPECT_TRUE(c.isOld());
    // Undo and redo have to bring back the exact image, not only the value. An item that kept its
    // last drawing would pass the value check and fail here.
    EXPECT_EQ(Shown(item), oldLook);
    Stack()->Redo();
    EXPECT_TRUE(c.isNew());
    EXPECT_EQ(Shown(item), newLook);
    // The last undo puts the old value back, which the two list box cases rely on: both work on
    // the same field and expect to start from "g".
    Stack()->Undo();
  }
  // The count is taken after the loop, whatever it is by then, since a refused push just has to
  // leave it unchanged.
  const int kept = Stack()->GetCount();
  // Refused: a choice in a text field, text into a list box.
  EXPECT_FALSE(Push(new SingleChoiceChangeCurrentSelectionCommand(1, kName, "r", Document(), main_)));
  // Both commands name a field that exists but is of the wrong kind. Push() returns false, and
  // neither the history nor the two values may change.
  EXPECT_FALSE(Push(new TextChangeContentCommand(1, kColours, QStringToWString("x"), Document(), main_)));
  EXPECT_EQ(Stack()->GetCount(), kept);
  EXPECT_EQ(selection(), QStringList{"g"});
  EXPECT_EQ(Text(kName)->GetValue(), "Hello");
}

// A save ends the history; a later command undone keeps the saved value. The text comes through
// the controller's slot, as a field item would send it.
TEST_F(FormFieldValues, SaveKeepsTheValueALaterUndoDoesNotTouch) {
  // Two saves with a command undone between them: the second file has to hold the same text as the
  // first.
  Open(KaxOpenFixture("fieldkinds.pdf"));
  main_->TextEditHasToChangeContent(1, kName, QStringToWString("Saved"));
  ASSERT_EQ(Stack()->GetCount(), 1);
  const fs::path first = SaveAs("first.pdf");
  // The text command can no longer be undone, so the single Undo() further down reaches the tool
  // tip command and nothing before it.
  EXPECT_FALSE(Stack()->CanUndo());
  ASSERT_TRUE(
      Push(new TextFormFieldPropertyEditingCommand(1, kName, {{"ToolTip", "later"}}, Document(), main_)));
  Stack()->Undo();
  // Undoing the tool tip must restore that property alone. If it put back the field's state from
  // before the first save, the text would be "Hello" again.
  EXPECT_EQ(Text(kName)->GetValue(), "Saved");
  const fs::path second = SaveAs("second.pdf");
  // The two files are read only at this point, so the history and the value in memory are checked
  // without pikepdf as well.
  if (!HavePikepdf()) GTEST_SKIP() << "needs pikepdf";
  auto fields = DumpFields({first, second});
  EXPECT_EQ(fields[first.string()]["name"], "V=Saved I=- AS=-");
  EXPECT_EQ(fields[second.string()]["name"], "V=Saved I=- AS=-");
}

}  // namespace Velmora::Kax::Testing::formfieldvalues_test
