// Filling form fields on the page outside the editing sub-mode: check boxes flipped by a click
// (one undoable step) with every widget of the field in step, drop-downs picked and typed into, the
// background's states and the groups, library failures reported, and the document's fill permission.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QGraphicsSceneWheelEvent>
#include <cmath>
#include <filesystem>

#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/checkboxformfielditem.h"
#include "Kax/AcroForms/checkboxgroupcontroler.h"
#include "Kax/AcroForms/comboboxacroform.h"
#include "Kax/AcroForms/comboboxformfielditem.h"
#include "Kax/AcroForms/comboboxformfieldwidget.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/lineeditcombobox.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/undostack.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldfilling_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Field indexes of forms.pdf's page 1.
constexpr quint32 kText = 0, kAgree = 1, kAgreeSecond = 2, kCombo = 7;

// The value of `key` in the field or widget dictionary of widget `index` of page 1, as qpdf
// reads the saved file ("" when absent).
std::string QpdfValue(const fs::path& file, int index, const std::string& key) {
  // Python drops the "-c", so argv[1] is the file, argv[2] the widget index and argv[3] the key.
  // References are resolved through qpdf's "obj:" table. A key missing from the widget is looked
  // up one level higher, in its /Parent, because widgets that share a field keep the value there.
  // qpdf marks text strings with "u:", which is cut off ("u:b" gives "b"), while names keep their
  // slash ("/Yes").
  const std::string script =
      "import json,subprocess,sys\n"
      "d=json.loads(subprocess.run(['qpdf','--json=2',sys.argv[1]],capture_output=True,text=True).stdout)\n"
      "objs=d['qpdf'][1]\n"
      "def o(r): return objs.get('obj:'+r,{}).get('value',{})\n"
      "a=o(d['pages'][0]['object'])['/Annots'][int(sys.argv[2])]\n"
      "w=o(a); v=w.get(sys.argv[3])\n"
      "if v is None and '/Parent' in w: v=o(w['/Parent']).get(sys.argv[3])\n"
      "print(str(v or '')[2:] if str(v or '').startswith('u:') else (v or ''),end='')\n";
  // Each argument is quoted separately because the script itself holds quotes and newlines. The
  // script prints without a final newline, so results can be compared exactly.
  return RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file) + " " +
                    std::to_string(index) + " " + ShellQuote(key));
}

bool HaveOracles() { return HaveTool("qpdf") && HaveTool("python3"); }

}  // namespace

// Needs no document or window: the background and the group are exercised on their own, including
// a state chosen before any image exists.
TEST(FormFieldBackground, StatesAndGroups) {
  BackgroundWidgetItem background;
  background.SetRect(QRectF(0, 0, 4, 4));
  background.ShowState(1);
  EXPECT_TRUE(background.GetShownImage().isNull());
  QVector<QImage> images;
  for (const QColor colour : {Qt::red, Qt::green, Qt::blue}) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(colour);
    images.append(image);
  }
  background.SetImages(images);
  background.ShowState(1);
  EXPECT_EQ(background.GetShownImage(), images[1]);
  // With three images, 7 is out of range, and the image shown before must stay rather than be
  // cleared.
  background.ShowState(7);
  EXPECT_EQ(background.GetShownImage(), images[1]);

  CheckBoxGroupControler group(nullptr);
  EXPECT_TRUE(group.IsEmpty());
  EXPECT_FALSE(group.RemoveItem(nullptr));
  EXPECT_TRUE(group.GetItems().isEmpty());
}

// Open comes first in each test, since the other helpers reach through window_, item_ and fields_,
// which it sets. It can run again within a test, and then looks the raw pointers up anew in the
// new window. folder_ is declared before window_, so it is destroyed after it and the files
// outlive the window showing them.
class FormFieldFilling : public ::testing::Test {
 protected:
  void Open(const fs::path& file) {
    window_ = std::make_unique<ViewKitWindow>(file, QSize(900, 700));
    ASSERT_TRUE(window_->Exposed());
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    SetSubMode(false);
    item_ = window_->View()->GetPageItem(1);
    fields_ = item_->GetFormFieldsControler();
    ASSERT_NE(fields_, nullptr);
    // The field's images arrive some time after the page's own, so waiting for visible images
    // alone is not enough. The drop-down's background is the one polled, for up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Background(kCombo)->HasImages(); }, 30000));
  }
  // Filling (conversion mode) or the form-field editing sub-mode.
  void SetSubMode(bool editing) {
    if (editing)
      window_->Document()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModeFormFields);
    else
      window_->Document()->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
  }
  QGraphicsView* Graphics() const { return window_->View()->GetGraphicsView(); }
  QWidget* Viewport() const { return Graphics()->viewport(); }
  // The result is in viewport coordinates, which is what the mouse events sent to Viewport()
  // expect.
  QPoint Centre(quint32 index) const {
    return Graphics()->mapFromScene(fields_->GetItem(index)->sceneBoundingRect().center());
  }
  BackgroundWidgetItem* Background(quint32 index) const { return fields_->GetItem(index)->GetBackground(); }
  PdfPage* Page() const { return static_cast<PdfPage*>(window_->Document()->GetPage(1)); }
  // Gives null when the field at this index is not a check box.
  CheckBoxFormFieldItem* CheckBox(quint32 index) const {
    return qobject_cast<CheckBoxFormFieldItem*>(fields_->GetItem(index));
  }
  ComboBoxFormFieldItem* Combo() const { return qobject_cast<ComboBoxFormFieldItem*>(fields_->GetItem(kCombo)); }
  fs::path Save(const char* name) {
    const fs::path saved = folder_ / name;
    Error err;
    window_->Document()->SaveTo(KaxOpenQPath(saved), &err);
    // ASSERT_ macros work only in functions returning void, so a failed save is recorded here and
    // the path is still returned.
    EXPECT_EQ(err.GetCode(), 0);
    return saved;
  }
  bool Agreed() const { return CheckBox(kAgree)->GetCheckBox()->GetState(); }

  ScratchFolder folder_;
  std::unique_ptr<ViewKitWindow> window_;
  MainDocViewPageItem* item_ = nullptr;
  FormFieldsControler* fields_ = nullptr;
};

// Only the first widget is clicked. The second one, grouped with it by field name, must follow in
// its state, in its picture on screen and in the saved file.
TEST_F(FormFieldFilling, CheckBoxClickFlipsTheFieldAndBothWidgetsShowIt) {
  Open(KaxOpenFixture("forms.pdf"));
  ASSERT_NE(CheckBox(kAgree), nullptr);
  ASSERT_NE(CheckBox(kAgreeSecond), nullptr);
  MainFormFieldsControler* main = window_->View()->GetMainFormFieldsControler();
  ASSERT_EQ(main->GetCheckBoxGroup(CheckBox(kAgree)->GetName())->GetItems().size(), 2);
  // Start from off, shown as such.
  CheckBox(kAgree)->GetCheckBox()->SetState(false);
  main->UpdateCheckBoxGroup(CheckBox(kAgree)->GetName());
  // Counted after the set-up above, so only the click can add to it.
  const int commands = window_->Document()->GetUndoStack()->GetCount();

  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(kAgree));
  EXPECT_TRUE(Agreed());
  EXPECT_TRUE(CheckBox(kAgreeSecond)->GetCheckBox()->GetState());
  // The click is one step of Undo.
  EXPECT_EQ(window_->Document()->GetUndoStack()->GetCount(), commands + 1);
  // Runs the event loop so that the new state is painted before the screen is grabbed.
  QTest::qWait(50);
  for (const quint32 index : {kAgree, kAgreeSecond}) {
    SCOPED_TRACE(index);
    QVector<QImage> own(3);
    // Renders the field afresh at the page item's own scale, so that the picture can be compared
    // pixel for pixel with what the background holds; own[0] is the one expected after the click.
    Page()->GetFormField(int(index))->Render(item_->scale(), item_->GetScaleX(), item_->GetScaleY(), &own);
    EXPECT_EQ(ViewKitMaxDifference(Background(index)->GetShownImage(), own[0]), 0);
    const QRectF scene = Background(index)->sceneBoundingRect();
    const QPoint topLeft = Graphics()->mapFromScene(QPointF(std::round(scene.left()), std::round(scene.top())));
    // Grabbed from the screen in global coordinates, so the test sees the final composition of
    // page, background and widget and not just the stored image.
    const QImage shown = Graphics()
                             ->screen()
                             ->grabWindow(0, Viewport()->mapToGlobal(topLeft).x(), Viewport()->mapToGlobal(topLeft).y(),
                                          own[0].width(), own[0].height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB888);
    // What the box leaves unpainted shows the page.
    EXPECT_LE(ViewKitMaxDifferenceWherePainted(shown, own[0]), 2);
  }
  // Placed after the checks inside the program, so those still run where the tools are missing.
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  const fs::path saved = Save("agreed.pdf");
  EXPECT_EQ(QpdfValue(saved, kAgree, "/V"), "/Yes");
  EXPECT_EQ(QpdfValue(saved, kAgree, "/AS"), "/Yes");
  // /AS belongs to each widget, unlike the shared /V, so this proves that the unclicked widget was
  // written too.
  EXPECT_EQ(QpdfValue(saved, kAgreeSecond, "/AS"), "/Yes");
}

TEST_F(FormFieldFilling, DropDownPicksAndTyping) {
  Open(KaxOpenFixture("forms.pdf"));
  ComboBoxFormFieldItem* combo = Combo();
  ASSERT_NE(combo, nullptr);
  ComboBoxFormFieldWidget* widget = combo->GetWidget();
  ASSERT_EQ(widget->count(), 3);
  EXPECT_EQ(widget->itemText(0), "Red");
  EXPECT_EQ(widget->itemText(1), "Green");
  EXPECT_EQ(widget->itemText(2), "Blue");
  // The list shows labels while the model holds export values: index 1 reads "Green" here and "g"
  // in the model, and index 2 reads "Blue" and "b".
  EXPECT_EQ(widget->currentIndex(), 1);
  auto model = std::dynamic_pointer_cast<ComboBoxAcroForm>(combo->GetModel());
  QSignalSpy rendered(model.get(), &AcroFormField::PictureRendered);
  const int commands = window_->Document()->GetUndoStack()->GetCount();

  // In the editing sub-mode a pick stays in the widget.
  SetSubMode(true);
  widget->setCurrentIndex(0);
  EXPECT_EQ(model->GetSelection(), "g");
  EXPECT_EQ(rendered.count(), 0);
  // Ten switches, then one pick: one write, one render.
  for (int i = 0; i < 10; ++i) SetSubMode(i % 2 == 0);
  // The loop ends with i = 9, which is odd, so the filling mode is on again. Were the widget
  // connected anew at each switch, this one pick would be written and rendered several times.
  widget->setCurrentIndex(2);
  EXPECT_EQ(model->GetSelection(), "b");
  EXPECT_EQ(rendered.count(), 1);
  EXPECT_EQ(window_->Document()->GetUndoStack()->GetCount(), commands + 1);

  // The open list lies above its neighbours, then the field returns to its place.
  const qreal z = combo->zValue();
  widget->showPopup();
  EXPECT_EQ(combo->zValue(), ComboBoxFormFieldItem::kPopUpZValue);
  // The background is a separate item, so it has to rise and return together with the field.
  EXPECT_EQ(Background(kCombo)->zValue(), ComboBoxFormFieldItem::kPopUpZValue);
  widget->hidePopup();
  EXPECT_EQ(combo->zValue(), z);
  EXPECT_EQ(Background(kCombo)->zValue(), z);

  // A wheel turn over the inactive field is left to the view, and the choice stays.
  QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
  wheel.setDelta(-120);
  wheel.setOrientation(Qt::Vertical);
  wheel.setScenePos(combo->sceneBoundingRect().center());
  wheel.setPos(combo->mapFromScene(wheel.scenePos()));
  // Set to accepted beforehand, so that the check below can only pass if the field itself ignores
  // the event.
  wheel.setAccepted(true);
  Graphics()->scene()->sendEvent(combo, &wheel);
  EXPECT_FALSE(wheel.isAccepted());
  EXPECT_EQ(widget->currentIndex(), 2);

  // Keys: nothing while the field's text is not editable; typed text is written on leaving.
  window_->View()->activateWindow();
  // Key events reach the scene's focus item only while the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_->View()));
  combo->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(combo->hasFocus());
  widget->SetTextEditable(false);
  // With all text selected, any key that got through would replace "Blue" and be noticed.
  widget->lineEdit()->selectAll();
  QTest::keyClicks(Viewport(), "xyz");
  EXPECT_EQ(widget->currentText(), "Blue");
  widget->SetTextEditable(true);
  widget->lineEdit()->selectAll();
  QTest::keyClicks(Viewport(), "Purple");
  EXPECT_EQ(widget->currentText(), "Purple");
  // Taking the focus away is what commits the typed text; until then it is only in the widget.
  Graphics()->scene()->setFocusItem(nullptr, Qt::TabFocusReason);
  EXPECT_EQ(model->GetSelection(), "Purple");
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  // "Purple" is none of the three choices, so it is saved as typed, with no export value in its
  // place.
  EXPECT_EQ(QpdfValue(Save("picked.pdf"), kCombo, "/V"), "Purple");
}

// A pick from a freshly opened file, without the mode switches and typing of the test above:
// "Blue" must reach the file as its export value.
TEST_F(FormFieldFilling, PickIsSaved) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3";
  Open(KaxOpenFixture("forms.pdf"));
  Combo()->GetWidget()->setCurrentIndex(2);
  EXPECT_EQ(QpdfValue(Save("blue.pdf"), kCombo, "/V"), "b");
}

TEST_F(FormFieldFilling, LibraryFailuresAreReportedOnce) {
  Open(KaxOpenFixture("forms.pdf"));
  QSignalSpy errors(window_->View(), &MainDocView::FormFieldProblem);
  CheckBoxFormFieldItem* agree = CheckBox(kAgree);
  ComboBoxFormFieldItem* combo = Combo();
  // Removes the fields from the page while their items stay in the scene, so the click and the
  // pick below act on fields the library no longer has.
  Page()->RemoveFormFields({int(kAgree), int(kAgreeSecond), int(kCombo)});
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(kAgree));
  EXPECT_EQ(errors.count(), 1);
  combo->GetWidget()->setCurrentIndex(0);
  // The count runs on from the click: one report for it and one for the pick, with no repeats.
  EXPECT_EQ(errors.count(), 2);
  // The program goes on: the text field still answers.
  EXPECT_EQ(fields_->GetItem(kText)->GetName(), "FullName");
  (void)agree;
}

TEST_F(FormFieldFilling, ReadOnlyAndForbiddenFieldsTakeNoClick) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3-pikepdf";
  const fs::path readOnly = folder_ / "readonly.pdf";
  // Annots[1] is the kAgree widget. The flag has to go on the field dictionary, which is the one
  // holding /T: the widget itself or its parent. Bit 1 of /Ff means read-only.
  RunCommand("/usr/bin/python3 -c " +
             ShellQuote("import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n"
                        "w=pdf.pages[0].obj.Annots[1]\nf=w if '/T' in w else w.Parent\nf.Ff=1\npdf.save(sys.argv[2])\n") +
             " " + ShellQuote(KaxOpenFixture("forms.pdf")) + " " + ShellQuote(readOnly));
  Open(readOnly);
  bool before = Agreed();
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(kAgree));
  EXPECT_EQ(Agreed(), before);
  // Closes the first document before the second is opened; Open then sets item_ and fields_ again.
  window_.reset();

  const fs::path locked = folder_ / "locked.pdf";
  // Both permissions are denied because in PDF the right to annotate also covers filling in form
  // fields.
  RunCommand("qpdf --encrypt \"\" owner 128 --use-aes=y --form=n --annotate=n -- " + ShellQuote(KaxOpenFixture("forms.pdf")) +
             " " + ShellQuote(locked));
  Open(locked);
  before = Agreed();
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(kAgree));
  EXPECT_EQ(Agreed(), before);
  const QString chosen = Combo()->GetWidget()->currentText();
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(kCombo));
  // The keys would change the text if the click had given the drop-down the focus for typing.
  QTest::keyClicks(Viewport(), "zz");
  EXPECT_EQ(Combo()->GetWidget()->currentText(), chosen);
  // Owner rights lift the restriction on the open document, so the same click now flips the box
  // without reopening the file.
  ASSERT_TRUE(window_->Document()->AuthenticateOwner("owner"));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(kAgree));
  EXPECT_EQ(Agreed(), !before);
}

}  // namespace Velmora::Kax::Testing::formfieldfilling_test
