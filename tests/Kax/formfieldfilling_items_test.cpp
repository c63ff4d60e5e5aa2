// Filling text, list box, push button and radio button fields on the page: typing and clicking
// through the view, what reaches the saved file, the editing looks, password masking, read-only
// fields and the items' answers to property edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/lineeditformfieldwidget.h"
#include "Kax/AcroForms/listboxacroform.h"
#include "Kax/AcroForms/listboxformfieldpropertyeditingcommand.h"
#include "Kax/AcroForms/listformfielditem.h"
#include "Kax/AcroForms/listformfieldwidget.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/pendingfieldvalues.h"
#include "Kax/AcroForms/pushbuttonacroform.h"
#include "Kax/AcroForms/pushbuttonformfielditem.h"
#include "Kax/AcroForms/pushbuttonformfieldpropertyeditingcommand.h"
#include "Kax/AcroForms/pushbuttonformfieldwidget.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/radiobuttonformfielditem.h"
#include "Kax/AcroForms/textacroform.h"
#include "Kax/AcroForms/texteditformfielditem.h"
#include "Kax/AcroForms/texteditformfieldwidget.h"
#include "Kax/AcroForms/textformfieldpropertyeditingcommand.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/undostack.h"
#include "pdf/core/core.h"
#include "pdf/dal/document.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldfilling_items_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

using Map = QMap<QString, QVariant>;

// Page 1 of fieldkinds.pdf, by index; the radio group's third widget is page 2's first field.
constexpr quint32 kName = 0, kSecret = 1, kColours = 2, kTwins = 3, kGo = 4, kChoiceA = 5, kChoiceB = 6,
                  kChild = 7, kReadOnlyText = 8, kReadOnlyList = 9;

// Field `name`'s key as pikepdf reads the saved file: arrays as "[a b]", strings bare.
std::string SavedValue(const fs::path& file, const std::string& name, const std::string& key) {
  // Walks the field tree and joins the /T names with dots, so "a.c" is found as kid "c" of field
  // "a". Kids without /T are skipped. The first match ends the script; an absent field, an absent
  // key and an empty value all give the same empty output. PDF names keep their slash, as in "/C".
  const std::string script =
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "def show(v):\n"
      "  if isinstance(v,pikepdf.Array): return '['+' '.join(show(x) for x in v)+']'\n"
      "  return str(v)\n"
      "def walk(f,prefix):\n"
      "  full=prefix+str(f.get('/T',''))\n"
      "  if full==sys.argv[2]:\n"
      "    v=f.get(sys.argv[3])\n"
      "    print('' if v is None else show(v),end='')\n"
      "    raise SystemExit\n"
      "  for k in f.get('/Kids',[]):\n"
      "    if '/T' in k: walk(k,full+'.')\n"
      "for f in pdf.Root.AcroForm.Fields: walk(f,'')\n";
  // The script goes through the shell as a single word, quotes and line breaks included, so it
  // must stay inside ShellQuote. File, name and key then arrive as sys.argv[1] to sys.argv[3].
  return RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file) + " " +
                    ShellQuote(name) + " " + ShellQuote(key));
}

// Asks for all three tools together, whichever of them the calling test uses. Callers skip the
// test on false, and do so before they edit a fixture or read a saved file.
bool HaveOracles() {
  return HaveTool("qpdf") && HaveTool("pdftotext") && PythonImports("import pikepdf");
}

// Runs a pikepdf edit of fieldkinds.pdf (`pdf` open, `fields` by name) and saves it as `out`.
void EditFixture(const std::string& edit, const fs::path& out) {
  // `edit` is Python source pasted between the open and the save, so it must end with a line break
  // or the save would join its last line. `fields` holds top-level fields by their /T; a nested
  // field has to be reached through its parent.
  const std::string script =
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "fields={str(f.get('/T','')):f for f in pdf.Root.AcroForm.Fields}\n" +
      edit + "pdf.save(sys.argv[2])\n";
  RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " +
             ShellQuote(KaxOpenFixture("fieldkinds.pdf")) + " " + ShellQuote(out));
}

// Number of entries waiting in the library core to be written. Tests hold it against 0 or against
// an earlier count to show that a step wrote nothing to a field.
std::size_t PendingCount(PdfDocument* document) {
  return document->GetLibraryDocument()->GetCore()->GetPendingFieldValues().size();
}

}  // namespace

// Base for the tests below, each of which calls Open() before it uses the other helpers. `fields_`
// and `main_` are plain pointers fetched from the window's view: every Open() replaces them, and
// they must not be used after `window_` is reset.
class FormFieldFillingItems : public ::testing::Test {
 protected:
  // Must return void, because the ASSERT macros return without a value. It may be called several
  // times in a test, and pointers to items or widgets from the earlier window are then no longer
  // valid.
  void Open(const fs::path& file) {
    // The old window goes first; without this the new one would be built while the old one still
    // exists, since the assignment drops the old window last.
    window_.reset();
    window_ = std::make_unique<ViewKitWindow>(file, QSize(900, 700));
    ASSERT_TRUE(window_->Exposed());
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    window_->Document()->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
    fields_ = window_->View()->GetPageItem(1)->GetFormFieldsControler();
    main_ = window_->View()->GetMainFormFieldsControler();
    ASSERT_NE(fields_, nullptr);
    // The tests compare the shown background with this item's images, so the field pictures must
    // have arrived first. The list box stands in for the whole page here, with up to 30 seconds
    // allowed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Background(kColours)->HasImages(); }, 30000));
    // A graphics item reports the focus only while its scene is active, and that takes an active
    // window. Without this wait the hasFocus() check in Focus() could fail.
    window_->View()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_->View()));
  }
  QGraphicsView* Graphics() const { return window_->View()->GetGraphicsView(); }
  QWidget* Viewport() const { return Graphics()->viewport(); }
  PdfDocument* Document() const { return window_->Document(); }
  ProxyFormFieldItem* Item(quint32 index) const { return fields_->GetItem(index); }
  BackgroundWidgetItem* Background(quint32 index) const { return Item(index)->GetBackground(); }
  // Scrolls first and maps second: mapping before the scroll would give the item's old place. The
  // point is in viewport coordinates and holds until the view scrolls again.
  QPoint Centre(ProxyFormFieldItem* item) const {
    Graphics()->ensureVisible(item, 0, 0);
    return Graphics()->mapFromScene(item->sceneBoundingRect().center());
  }
  QPoint Centre(quint32 index) const { return Centre(Item(index)); }
  // Null when the item at `index` is of another kind, so the index has to be that of a text field.
  TextEditFormFieldItem* Text(quint32 index) const {
    return qobject_cast<TextEditFormFieldItem*>(Item(index));
  }
  ListFormFieldItem* List(quint32 index) const { return qobject_cast<ListFormFieldItem*>(Item(index)); }
  // Gives field `index` the focus as a click does.
  void Focus(quint32 index) {
    // Sets the focus without sending a mouse event, so no press reaches the widget and moves its
    // cursor or selection.
    Item(index)->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(Item(index)->hasFocus());
  }
  // Clears the scene's focus without a key event and without another item taking it, unlike a Tab
  // sent to the viewport. The field still sees a focus loss with the Tab reason.
  void Leave() { Graphics()->scene()->setFocusItem(nullptr, Qt::TabFocusReason); }
  // A left press and release sent to `item` through the scene.
  void SceneClick(QGraphicsItem* item) {
    for (const QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
      QGraphicsSceneMouseEvent event(type);
      event.setButton(Qt::LeftButton);
      event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
      event.setScenePos(item->sceneBoundingRect().center());
      event.setPos(item->mapFromScene(event.scenePos()));
      Graphics()->scene()->sendEvent(item, &event);
    }
  }
  bool Push(UndoCommand* command) { return Document()->PushUndoCommand(command); }
  // Saves into the scratch folder and returns the path. A failed save is reported as a test
  // failure, but the path comes back all the same and the test goes on.
  fs::path Save(const char* name) {
    const fs::path saved = folder_ / name;
    Error err;
    Document()->SaveTo(KaxOpenQPath(saved), &err);
    EXPECT_EQ(err.GetCode(), 0);
    return saved;
  }

  // Declared before `window_` on purpose of order: members are destroyed in reverse, so the window
  // and its document go before the folder that holds the opened file.
  ScratchFolder folder_;
  std::unique_ptr<ViewKitWindow> window_;
  FormFieldsControler* fields_ = nullptr;
  MainFormFieldsControler* main_ = nullptr;
};

// ---- text fields ----

TEST_F(FormFieldFillingItems, TypedTextReachesTheFieldOnLeavingAndMultiLineSwitchesTheWidget) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  // "name" made tall enough for two lines, without its length limit.
  const fs::path file = folder_ / "tall.pdf";
  // The new rectangle is 250 - 50 = 200 wide and 790 - 730 = 60 tall. The length limit goes
  // because the text typed later has 21 characters, line break included.
  EditFixture("fields['name'].Rect=[50,730,250,790]\ndel fields['name'].MaxLen\n", file);
  Open(file);
  TextEditFormFieldItem* name = Text(kName);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(name->GetLineEdit(), nullptr);
  EXPECT_EQ(name->GetLineEdit()->text(), "Hello");
  EXPECT_EQ(name->GetLineEdit()->echoMode(), QLineEdit::Normal);
  // Opening may already have put commands on the stack, so the later check is against this count
  // plus one and not against a fixed number.
  const int commands = Document()->GetUndoStack()->GetCount();

  // A single-line field keeps what is typed; nothing is written before the focus leaves.
  Focus(kName);
  // Image 2 is the look while the field is edited, image 0 the look at rest. The check after the
  // Tab expects image 0 again.
  EXPECT_EQ(Background(kName)->GetShownImage(), Background(kName)->GetImages()[2]);
  name->GetLineEdit()->selectAll();
  // The keys go to the viewport and not to the line edit, so they take the whole way through view,
  // scene and focused item to the embedded widget.
  QTest::keyClicks(Viewport(), "Typed");
  EXPECT_EQ(name->GetTextField()->GetValue(), "Hello");
  QTest::keyClick(Viewport(), Qt::Key_Tab);
  EXPECT_FALSE(name->hasFocus());
  EXPECT_EQ(name->GetTextField()->GetValue(), "Typed");
  EXPECT_EQ(Background(kName)->GetShownImage(), Background(kName)->GetImages()[0]);
  // Leaving with a changed text is one step of Undo.
  EXPECT_EQ(Document()->GetUndoStack()->GetCount(), commands + 1);

  // Multi-line on: a text edit with the same text and geometry takes the line edit's place.
  const QRectF geometry = name->geometry();
  ASSERT_TRUE(
      Push(new TextFormFieldPropertyEditingCommand(1, kName, {{"MultilineText", true}}, Document(), main_)));
  // The item stays the same object while its editor is replaced, so `name` remains usable but the
  // editor has to be fetched again after the switch. The two getters exclude each other: one gives
  // the widget, the other null.
  ASSERT_NE(name->GetTextEdit(), nullptr);
  EXPECT_EQ(name->GetLineEdit(), nullptr);
  EXPECT_EQ(name->widget(), name->GetTextEdit());
  EXPECT_EQ(name->GetTextEdit()->toPlainText(), "Typed");
  EXPECT_EQ(name->geometry(), geometry);

  // Markup and a line break typed into it are kept as they are typed.
  Focus(kName);
  name->GetTextEdit()->selectAll();
  QTest::keyClicks(Viewport(), "Hello <b>x</b>");
  // In a text edit Return adds a line break and does not end the editing; the Tab further down is
  // what leaves the field and writes the value.
  QTest::keyClick(Viewport(), Qt::Key_Return);
  QTest::keyClicks(Viewport(), "second");
  EXPECT_EQ(name->GetText(), "Hello <b>x</b>\nsecond");
  QTest::keyClick(Viewport(), Qt::Key_Tab);
  EXPECT_EQ(name->GetTextField()->GetValue(), "Hello <b>x</b>\nsecond");
  const fs::path saved = Save("typed.pdf");
  EXPECT_EQ(SavedValue(saved, "name", "/V"), "Hello <b>x</b>\nsecond");
  const fs::path flat = folder_ / "flat.pdf";
  // Flattening turns the field's appearance into page content, so pdftotext reads what is drawn
  // and not the stored /V. The two typed lines are looked for separately, which leaves the tool's
  // spacing between them out of the check.
  RunCommand("qpdf --flatten-annotations=all " + ShellQuote(saved) + " " + ShellQuote(flat));
  const std::string shown = RunCommand("pdftotext " + ShellQuote(flat) + " -");
  EXPECT_NE(shown.find("Hello <b>x</b>"), std::string::npos) << shown;
  EXPECT_NE(shown.find("second"), std::string::npos) << shown;

  // And back to a line edit.
  ASSERT_TRUE(
      Push(new TextFormFieldPropertyEditingCommand(1, kName, {{"MultilineText", false}}, Document(), main_)));
  ASSERT_NE(name->GetLineEdit(), nullptr);
  EXPECT_EQ(name->GetTextEdit(), nullptr);
  EXPECT_EQ(name->geometry(), geometry);
  EXPECT_EQ(name->GetText(), name->GetTextField()->GetValue());
}

// The file is opened twice from the same fixture. The first opening is saved before a field is
// touched, the second after five fields have had and lost the focus; the two saves must match byte
// for byte. The property edit in the first opening changes the document, hence the fresh start.
TEST_F(FormFieldFillingItems, FieldsPassedThroughLeaveTheFileAsItWas) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  Open(KaxOpenFixture("fieldkinds.pdf"));
  const fs::path before = Save("before.pdf");
  for (const quint32 index : {kName, kSecret, kColours, kTwins, kChild}) {
    SCOPED_TRACE(index);
    Focus(index);
    QTest::keyClick(Viewport(), Qt::Key_Tab);
  }
  // A multi-line field holding markup is focused and left without typing: its text stays.
  ASSERT_TRUE(Push(new TextFormFieldPropertyEditingCommand(
      1, kChild, {{"MultilineText", true}, {"Text", "<b>child</b>\nx"}}, Document(), main_)));
  EXPECT_EQ(Text(kChild)->GetText(), "<b>child</b>\nx");
  // Taken after the property edit, so it already includes what that edit left waiting. An equal
  // count later shows that the focus round added nothing.
  const std::size_t pending = PendingCount(Document());
  Focus(kChild);
  Leave();
  EXPECT_EQ(PendingCount(Document()), pending);
  EXPECT_EQ(Text(kChild)->GetTextField()->GetValue(), "<b>child</b>\nx");
  window_.reset();

  Open(KaxOpenFixture("fieldkinds.pdf"));
  for (const quint32 index : {kName, kSecret, kColours, kTwins, kChild}) {
    Focus(index);
    Leave();
  }
  // This opening had no property edit, so the expected count is plain 0 and not a count noted
  // earlier.
  EXPECT_EQ(PendingCount(Document()), 0u);
  EXPECT_EQ(ReadFile(Save("after.pdf")), ReadFile(before));
}

// In a PDF default appearance a size of 0, as in "/Helv 0 Tf", means automatic size. The editor
// needs a real point size, so both the line edit and the text edit that replaces it must start
// with kDefaultPointSize.
TEST_F(FormFieldFillingItems, AutomaticSizeGivesElevenPointsAndWheelScrollsTheView) {
  const fs::path file = folder_ / "autosize.pdf";
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  EditFixture("fields['name'].DA=pikepdf.String('/Helv 0 Tf 0 g')\n", file);
  Open(file);
  TextEditFormFieldItem* name = Text(kName);
  EXPECT_EQ(name->GetLineEdit()->font().pointSizeF(), TextEditFormFieldItem::kDefaultPointSize);
  ASSERT_TRUE(
      Push(new TextFormFieldPropertyEditingCommand(1, kName, {{"MultilineText", true}}, Document(), main_)));
  EXPECT_EQ(name->GetTextEdit()->font().pointSizeF(), TextEditFormFieldItem::kDefaultPointSize);
  // A size set later to 0 leaves the widget's.
  ASSERT_TRUE(
      Push(new TextFormFieldPropertyEditingCommand(1, kName, {{"TextSize", "20"}}, Document(), main_)));
  EXPECT_EQ(name->GetTextEdit()->font().pointSizeF(), 20);
  ASSERT_TRUE(
      Push(new TextFormFieldPropertyEditingCommand(1, kName, {{"TextSize", "Auto"}}, Document(), main_)));
  EXPECT_EQ(name->GetTextEdit()->font().pointSizeF(), 20);

  // A wheel turn over a field not being edited is left to the view.
  for (const quint32 index : {kName, kColours}) {
    SCOPED_TRACE(index);
    // A delta of -120 is one wheel notch towards the user. The event starts as accepted, so
    // finding it not accepted afterwards shows that the item refused it. By now "name" is a text
    // edit, so both items hold widgets that could scroll by themselves.
    QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
    wheel.setDelta(-120);
    wheel.setOrientation(Qt::Vertical);
    wheel.setScenePos(Item(index)->sceneBoundingRect().center());
    wheel.setPos(Item(index)->mapFromScene(wheel.scenePos()));
    wheel.setAccepted(true);
    Graphics()->scene()->sendEvent(Item(index), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
  }
}

// Password wins over multi-line whichever comes first. "secret" has both flag bits from the start,
// 8192 + 4096 = 12288, while "name" has the password bit alone and gets multi-line through a
// property edit. A text edit has no masking, so both must keep the line edit.
TEST_F(FormFieldFillingItems, PasswordIsMaskedFromTheStartAndNeverSaved) {
  const fs::path file = folder_ / "password.pdf";
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  // "secret" is also multi-line; "name" becomes a plain password field.
  EditFixture("fields['secret'].Ff=8192|4096\nfields['name'].Ff=8192\n", file);
  Open(file);
  for (const quint32 index : {kName, kSecret}) {
    SCOPED_TRACE(index);
    ASSERT_NE(Text(index)->GetLineEdit(), nullptr);
    EXPECT_EQ(Text(index)->GetTextEdit(), nullptr);
    EXPECT_EQ(Text(index)->GetLineEdit()->echoMode(), QLineEdit::Password);
  }
  // Switching the multi-line property on keeps the masked line edit.
  ASSERT_TRUE(
      Push(new TextFormFieldPropertyEditingCommand(1, kName, {{"MultilineText", true}}, Document(), main_)));
  ASSERT_NE(Text(kName)->GetLineEdit(), nullptr);
  EXPECT_EQ(Text(kName)->GetLineEdit()->echoMode(), QLineEdit::Password);

  // An unusual string, so that finding it in the saved bytes could hardly be chance.
  const QString marker = "Zq7Marker";
  Focus(kSecret);
  Text(kSecret)->GetLineEdit()->selectAll();
  QTest::keyClicks(Viewport(), marker);
  // displayText() gives the mask characters, whereas text() would give the real input.
  EXPECT_EQ(Text(kSecret)->GetLineEdit()->displayText().indexOf(marker), -1);
  QTest::keyClick(Viewport(), Qt::Key_Tab);
  // The field's image shows no text of the marker: it is drawn like any other masked text.
  auto secret = Text(kSecret)->GetTextField();
  QVector<QImage> typed(3), other(3);
  secret->RenderAndNotify(1, 1, 1, &typed);
  // Nine characters, the same as the marker. A mask draws one sign for each character, so texts of
  // unequal length would differ in the picture even when neither is readable.
  secret->SetValue("Ab9Other1");
  secret->RenderAndNotify(1, 1, 1, &other);
  EXPECT_EQ(ViewKitMaxDifference(typed[0], other[0]), 0);
  // The comparison put another value in the field. The marker has to be back before the save, or
  // the search through the file would look for a text the field no longer holds.
  secret->SetValue(marker);
  const fs::path qdf = folder_ / "qdf.pdf";
  // QDF form leaves streams uncompressed, and disabling object streams writes each object in plain
  // form. A search through the saved file as it is could miss text inside compressed data.
  RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(Save("secret.pdf")) + " " + ShellQuote(qdf));
  EXPECT_EQ(ReadFile(qdf).find(marker.toStdString()), std::string::npos);
}

TEST_F(FormFieldFillingItems, ReadOnlyAndRestrictedFieldsTakeNoInput) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  const fs::path locked = folder_ / "locked.pdf";
  // The user password is empty, so the file opens without asking, but with form filling and
  // annotating forbidden. Fields that are editable in the plain fixture must then refuse input as
  // well.
  RunCommand("qpdf --encrypt \"\" owner 128 --use-aes=y --form=n --annotate=n -- " +
             ShellQuote(KaxOpenFixture("fieldkinds.pdf")) + " " + ShellQuote(locked));
  // A file with the indexes of its fields that must refuse input: those flagged read-only in the
  // plain fixture, and ordinary ones too in the locked copy.
  struct Case {
    fs::path file;
    std::vector<quint32> texts, lists;
  };
  const std::vector<Case> cases = {{KaxOpenFixture("fieldkinds.pdf"), {kReadOnlyText}, {kReadOnlyList}},
                                   {locked, {kName, kChild, kReadOnlyText}, {kColours, kReadOnlyList}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    Open(c.file);
    // The locked copy is not saved in this test. Its check rests on the unchanged fields and the
    // pending count, and the byte comparison is made for the plain fixture.
    const fs::path before = c.file == locked ? fs::path() : Save("before.pdf");
    // Gives Ctrl+V something to insert; with an empty clipboard the paste would change nothing
    // even in an editable field.
    QApplication::clipboard()->setText("pasted");
    for (const quint32 index : c.texts) {
      SCOPED_TRACE(index);
      const QString text = Text(index)->GetText();
      QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(index));
      // Follows the click so that the keys go to this item whatever the click did with the focus.
      Focus(index);
      QTest::keyClicks(Viewport(), "typed");
      QTest::keyClick(Viewport(), Qt::Key_V, Qt::ControlModifier);
      // Straight to the widget: it is read-only too.
      QTest::keyClicks(Text(index)->GetEditor(), "typed");
      Leave();
      EXPECT_EQ(Text(index)->GetText(), text);
    }
    for (const quint32 index : c.lists) {
      SCOPED_TRACE(index);
      const QStringList shown = List(index)->GetWidgetSelection();
      QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(index));
      Focus(index);
      // Asks for a new selection from code, past the mouse and key handling. Leaving must neither
      // write it nor let it stay in the widget.
      List(index)->GetWidget()->selectAll();
      Leave();
      EXPECT_EQ(List(index)->GetWidgetSelection(), shown);
    }
    EXPECT_EQ(PendingCount(Document()), 0u);
    if (c.file != locked) EXPECT_EQ(ReadFile(Save("after.pdf")), ReadFile(before));
  }
}

// ---- list boxes ----

TEST_F(FormFieldFillingItems, ListSelectionIsWrittenAsExportValuesOnLeaving) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  const fs::path file = folder_ / "multi.pdf";
  // 2097152 is 2 to the power 21, the multiple selection flag of a choice field. Assigning it
  // replaces the other flags.
  EditFixture("fields['colours'].Ff=2097152\n", file);
  Open(file);
  ListFormFieldItem* colours = List(kColours);
  ASSERT_NE(colours, nullptr);
  ListFormFieldWidget* widget = colours->GetWidget();
  ASSERT_EQ(widget->count(), 3);
  EXPECT_EQ(widget->item(0)->text(), "Red");
  EXPECT_EQ(widget->selectionMode(), QAbstractItemView::ExtendedSelection);
  // Selections are compared by export value, not by shown text: the row that reads "Red" counts as
  // "r".
  EXPECT_EQ(colours->GetWidgetSelection(), QStringList{"g"});
  // Rows as the look draws them: 1.2 times the text size apart, at the page's scale.
  const auto pitch = [&](double size) { return 1.2 * size * window_->View()->GetPageItem(1)->GetScaleY(); };
  // At size 12 the rows lie 1.2 * 12 = 14.4 page units apart, before scaling. The later change to
  // size 9 gives 10.8.
  EXPECT_DOUBLE_EQ(widget->GetRowPitch(), pitch(12));

  // The editing look: image 2 from an empty selection, the field's own selection untouched.
  const std::size_t pending = PendingCount(Document());
  Focus(kColours);
  EXPECT_TRUE(widget->IsContentVisible());
  EXPECT_EQ(PendingCount(Document()), pending);
  EXPECT_EQ(colours->GetListBox()->GetSelection(), QStringList{"g"});
  EXPECT_EQ(Background(kColours)->GetShownImage(), Background(kColours)->GetImages()[2]);
  {
    // Brackets a temporary change: the selection is emptied to render the reference picture, then
    // the values held from before are put back. RestoreBefore() must run inside this block, since
    // the save that follows expects "g" in the field.
    PendingFieldValues held;
    held.TakeBefore(Document());
    colours->GetListBox()->SetSelection({});
    QVector<QImage> empty(3);
    // Uses the page item's own scales, so the reference picture has the size of the one on screen
    // and the two can be compared pixel by pixel.
    colours->GetListBox()->Render(window_->View()->GetPageItem(1)->scale(),
                                  window_->View()->GetPageItem(1)->GetScaleX(),
                                  window_->View()->GetPageItem(1)->GetScaleY(), &empty);
    held.RestoreBefore(Document());
    EXPECT_EQ(ViewKitMaxDifference(Background(kColours)->GetImages()[2], empty[2]), 0);
  }
  // A save while the list has the focus keeps the file's selection.
  EXPECT_EQ(SavedValue(Save("focused.pdf"), "colours", "/V"), "g");

  // Red and Blue with Ctrl-clicks, then Tab.
  const QRect red = widget->visualItemRect(widget->item(0));
  const QRect blue = widget->visualItemRect(widget->item(2));
  // Goes from widget to scene to viewport. A widget's coordinates are also those of the item that
  // embeds it, so the row rectangles need no further offset.
  const auto onPage = [&](QPoint inWidget) {
    return Graphics()->mapFromScene(colours->mapToScene(QPointF(inWidget)));
  };
  // A plain click replaces the selection, which drops "g"; the Ctrl-click then adds "b" to "r".
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, onPage(red.center()));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, onPage(blue.center()));
  EXPECT_EQ(colours->GetWidgetSelection(), (QStringList{"r", "b"}));
  QTest::keyClick(Viewport(), Qt::Key_Tab);
  EXPECT_FALSE(widget->IsContentVisible());
  EXPECT_EQ(colours->GetListBox()->GetSelection(), (QStringList{"r", "b"}));
  const fs::path saved = Save("chosen.pdf");
  // Two chosen entries are stored as an array in /V, and /I holds their zero-based rows: Red is 0
  // and Blue is 2.
  EXPECT_EQ(SavedValue(saved, "colours", "/V"), "[r b]");
  EXPECT_EQ(SavedValue(saved, "colours", "/I"), "[0 2]");

  // Left, the list widget goes; asked for again, it is made from the field.
  QCoreApplication::processEvents();
  // `widget` must be fetched again, as the pointer from before the leave belongs to the widget
  // that has gone.
  widget = colours->GetWidget();
  // A size of 9: rows closer together.
  ASSERT_TRUE(
      Push(new ListBoxFormFieldPropertyEditingCommand(1, kColours, {{"TextSize", "9"}}, Document(), main_)));
  EXPECT_DOUBLE_EQ(widget->GetRowPitch(), pitch(9));
  // The sort flag sorts the live entries, either way.
  for (const bool sort : {true, false}) {
    ASSERT_TRUE(Push(
        new ListBoxFormFieldPropertyEditingCommand(1, kColours, {{"SortListBox", sort}}, Document(), main_)));
    // The file lists Red first and Blue last. Turning the flag on reverses those two, and turning
    // it off does not bring the file's order back, so both rounds expect the same rows.
    EXPECT_EQ(widget->item(0)->text(), "Blue");
    EXPECT_EQ(widget->item(2)->text(), "Red");
  }
  // A selection made in the dialog shows in the list, and leaving the list writes it unchanged.
  ASSERT_TRUE(Push(new ListBoxFormFieldPropertyEditingCommand(
      1, kColours, {{"ListBoxSelection", QStringList{"g"}}}, Document(), main_)));
  EXPECT_EQ(colours->GetWidgetSelection(), QStringList{"g"});
  Focus(kColours);
  Leave();
  EXPECT_EQ(colours->GetListBox()->GetSelection(), QStringList{"g"});
}

TEST_F(FormFieldFillingItems, SingleSelectionListStoresTheChosenRowsExportValue) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  Open(KaxOpenFixture("fieldkinds.pdf"));
  // Two entries show the same text: the row decides the value.
  ListFormFieldItem* twins = List(kTwins);
  ListFormFieldWidget* widget = twins->GetWidget();
  EXPECT_EQ(widget->selectionMode(), QAbstractItemView::SingleSelection);
  Focus(kTwins);
  // Row 0 comes first so that row 1 is a real change whatever the file had selected. With equal
  // texts on both rows, a lookup by text could return the wrong export value.
  widget->setCurrentRow(0);
  widget->setCurrentRow(1);
  QTest::keyClick(Viewport(), Qt::Key_Tab);
  EXPECT_EQ(twins->GetListBox()->GetSelection(), QStringList{"y"});
  const std::string saved = SavedValue(Save("twins.pdf"), "twins", "/V");
  // A choice field may store a single selection as a string or as an array with one element, so
  // both forms are accepted.
  EXPECT_TRUE(saved == "y" || saved == "[y]") << saved;
}

// ---- push buttons ----

TEST_F(FormFieldFillingItems, PushButtonShowsItsPressedLookOnlyWhileHeld) {
  Open(KaxOpenFixture("fieldkinds.pdf"));
  auto* go = qobject_cast<PushButtonFormFieldItem*>(Item(kGo));
  ASSERT_NE(go, nullptr);
  // Counts presses, releases and double-clicks that reach the embedded widget, and returns false
  // so that they pass on unchanged. A final count of 0 shows that the item deals with the mouse
  // itself and the QPushButton does not see it.
  struct Spy : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
          event->type() == QEvent::MouseButtonDblClick)
        ++presses;
      return false;
    }
  } spy;
  go->GetWidget()->installEventFilter(&spy);
  QSignalSpy clicked(go->GetWidget(), &QPushButton::clicked);
  const QVector<QImage> images = Background(kGo)->GetImages();
  ASSERT_EQ(images.size(), 3);
  // Precondition for the checks below: with equal pictures, showing the pressed look could not be
  // told from showing the normal one.
  ASSERT_NE(images[0], images[2]);

  QTest::mousePress(Viewport(), Qt::LeftButton, {}, Centre(kGo));
  EXPECT_EQ(Background(kGo)->GetShownImage(), images[2]);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Centre(kGo));
  EXPECT_EQ(Background(kGo)->GetShownImage(), images[0]);
  // A double-click gives the focus and shows the pressed look until the release.
  Leave();
  // The focus was cleared just before, so having it after the first event is the double-click's
  // doing. The events are made by hand: buttons() tells what is still down, hence none on the
  // release.
  for (const QEvent::Type type : {QEvent::GraphicsSceneMouseDoubleClick, QEvent::GraphicsSceneMouseRelease}) {
    QGraphicsSceneMouseEvent event(type);
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setScenePos(go->sceneBoundingRect().center());
    event.setPos(go->mapFromScene(event.scenePos()));
    Graphics()->scene()->sendEvent(go, &event);
    if (type == QEvent::GraphicsSceneMouseDoubleClick) {
      EXPECT_TRUE(go->hasFocus());
      EXPECT_EQ(Background(kGo)->GetShownImage(), images[2]);
    }
  }
  EXPECT_EQ(Background(kGo)->GetShownImage(), images[0]);
  EXPECT_EQ(spy.presses, 0);
  EXPECT_EQ(clicked.count(), 0);

  // A new name renders nothing; a new caption renders the button again.
  QSignalSpy rendered(go->GetModel().get(), &AcroFormField::PictureRendered);
  // Each entry holds a property, its new value and the number of renderings expected from the
  // update.
  for (const auto& [key, value, renders] :
       {std::tuple<QString, QString, int>{"Name", "went", 0}, {"ButtonNormalCaption", "Stop", 1}}) {
    SCOPED_TRACE(key.toStdString());
    Map map = {{key, value}};
    go->GetModel()->ApplyProperties(map);
    bool repaint = false;
    // Cleared between the two calls, so pictures rendered by ApplyProperties() are not counted and
    // the number belongs to UpdateAfterPropertiesEditing() alone.
    rendered.clear();
    go->UpdateAfterPropertiesEditing(repaint, map);
    EXPECT_EQ(repaint, renders == 1);
    EXPECT_EQ(rendered.count(), renders);
  }
  EXPECT_EQ(go->GetName(), "went");
}

// ---- radio buttons ----

TEST_F(FormFieldFillingItems, RadioClickSwitchesTheGroupOnBothPages) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  const fs::path toggles = folder_ / "toggles.pdf";
  // 32768 is the radio flag alone, which drops the "no toggle to off" flag, 16384. In this copy a
  // click on the button that is on may turn it off.
  EditFixture("fields['choice'].Ff=32768\n", toggles);
  for (const bool noToggleOff : {true, false}) {
    SCOPED_TRACE(noToggleOff);
    Open(noToggleOff ? KaxOpenFixture("fieldkinds.pdf") : toggles);
    FormFieldsControler* second = window_->View()->GetPageItem(2)->GetFormFieldsControler();
    ASSERT_NE(second, nullptr);
    // The group's third button sits on page 2, so its item comes from that page's controller and
    // not from `fields_`.
    auto* c = qobject_cast<RadioButtonFormFieldItem*>(second->GetItem(0));
    auto* a = qobject_cast<RadioButtonFormFieldItem*>(Item(kChoiceA));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->GetModel()->IsChecked());
    // Held through pointers because a QSignalSpy is a QObject and can be neither copied nor moved
    // into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> rendered;
    for (RadioButtonFormFieldItem* button : {a, qobject_cast<RadioButtonFormFieldItem*>(Item(kChoiceB)), c})
      rendered.push_back(
          std::make_unique<QSignalSpy>(button->GetModel().get(), &AcroFormField::PictureRendered));

    window_->View()->GoToPage(2, true);
    // The click goes through the viewport, so the button must be showing before its position is
    // worked out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->isVisible(); }, 10000));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(c));
    EXPECT_TRUE(c->GetModel()->IsChecked());
    EXPECT_FALSE(a->GetModel()->IsChecked());
    std::vector<qsizetype> counts;
    for (const auto& spy : rendered) {
      // All three buttons must be drawn again, including B, which is off both before and after the
      // click.
      EXPECT_GE(spy->count(), 1);
      counts.push_back(spy->count());
    }
    const fs::path saved = Save("c.pdf");
    EXPECT_EQ(SavedValue(saved, "choice", "/V"), "/C");

    // A click on the button that is on.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(c));
    EXPECT_EQ(c->GetModel()->IsChecked(), noToggleOff);
    if (noToggleOff) {
      // Nothing changes when the button that is on stays on, so no picture may be rendered beyond
      // the counts noted above.
      for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(rendered[i]->count(), counts[i]);
    }
  }
}

TEST_F(FormFieldFillingItems, RadioReturnSwitchesKeypadEnterDoesNotAndEditedKeysAreTaken) {
  Open(KaxOpenFixture("fieldkinds.pdf"));
  auto* b = qobject_cast<RadioButtonFormFieldItem*>(Item(kChoiceB));
  ASSERT_NE(b, nullptr);
  ASSERT_FALSE(b->GetModel()->IsChecked());
  Focus(kChoiceB);
  // Qt has separate keys for Return and for Enter on the keypad. Enter is tried first, while B is
  // still off, so a switch caused by it would show.
  QTest::keyClick(Viewport(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(b->GetModel()->IsChecked());
  QTest::keyClick(Viewport(), Qt::Key_Return);
  EXPECT_TRUE(b->GetModel()->IsChecked());
  EXPECT_FALSE(qobject_cast<RadioButtonFormFieldItem*>(Item(kChoiceA))->GetModel()->IsChecked());

  Map properties;
  b->GetProperties(properties);
  EXPECT_EQ(properties.value("Name").toString(), "choice");
  EXPECT_TRUE(properties.value("RadioChecked").toBool());
  EXPECT_TRUE(properties.value("RadioNoToggleOff").toBool());
  EXPECT_FALSE(properties.value("RadioUnison").toBool());
  Map edited = {
      {"Orientation", 0}, {"GraphicsTemplates", 1u}, {"TextSize", "9"},  {"TextColor", QColor(Qt::red)},
      {"Name", "choice"}, {"ToolTip", "t"},          {"Required", true}, {"ReadOnly", false}};
  bool repaint = false;
  // The map goes in by reference and loses the keys the item deals with itself. Of the eight
  // entries, five are taken and ReadOnly, Required and ToolTip remain for the caller. QMap returns
  // its keys sorted, which fixes the order in the check.
  b->UpdateAfterPropertiesEditing(repaint, edited);
  EXPECT_TRUE(repaint);
  EXPECT_EQ(edited.keys(), (QStringList{"ReadOnly", "Required", "ToolTip"}));
}

// ---- names ----

TEST_F(FormFieldFillingItems, EveryMapHoldsThePartialNameAndARenameKeepsTheParent) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf, pdftotext and pikepdf";
  Open(KaxOpenFixture("fieldkinds.pdf"));
  for (const quint32 index : {kName, kColours, kGo, kChild}) {
    Map map;
    Item(index)->GetProperties(map);
    EXPECT_EQ(map.value("Name").toString(), Item(index)->GetModel()->GetPartialName()) << index;
  }
  Map child;
  Text(kChild)->GetProperties(child);
  EXPECT_EQ(child.value("Name").toString(), "b");
  EXPECT_EQ(child.value("Text").toString(), "child");
  // A field without a length limit reports the switch as off and the number as 0.
  EXPECT_FALSE(child.value("LimitCharacters").toBool());
  EXPECT_EQ(child.value("NumberOfLimitedCharacters").toInt(), 0);
  ASSERT_TRUE(Push(new TextFormFieldPropertyEditingCommand(1, kChild, {{"Name", "c"}}, Document(), main_)));
  EXPECT_EQ(Text(kChild)->GetName(), "c");
  // Just the last part of the full name changes: "a.b" becomes "a.c", and the parent "a" keeps its
  // own name.
  EXPECT_EQ(Text(kChild)->GetTextField()->GetFullName(), "a.c");
  const fs::path saved = Save("renamed.pdf");
  // The lookup goes by the full name, so a field that had lost its parent would not be found and
  // the result would be empty. /T itself holds the partial name.
  EXPECT_EQ(SavedValue(saved, "a.c", "/T"), "c");
  EXPECT_EQ(SavedValue(saved, "a.c", "/V"), "child");
}

}  // namespace Velmora::Kax::Testing::formfieldfilling_items_test
