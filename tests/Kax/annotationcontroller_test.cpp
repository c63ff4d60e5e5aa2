// The annotation controller and what it builds on: the model factory with replies and groups,
// the content editor of a note with its reply widgets, lookup by identity, page loading with
// the connection tables, and the bounded walks along hostile reply and group links. Files:
// annots.pdf and pikepdf copies of it, shown in a view or put on a page item without one.
#include "Kax/Annotations/annotationcontroller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kax/Annotations/Caret/caretannotation.h"
#include "Kax/Annotations/Link/linkannotation.h"
#include "Kax/Annotations/PopUp/popupannotation.h"
#include "Kax/Annotations/PopUp/popupannotationviewitem.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationcontenteditorwidget.h"
#include "Kax/Annotations/annotationfactory.h"
#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Annotations/markupannotationviewitem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/limits.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/page.h"
#include "pdf/dal/popup.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationcontroller_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Copies of annots.pdf, argv[2] to argv[4]:
// - thread: Text 0 gets a modification date, a second reply (26) and a link answering it (27);
// - mixed: a new file whose one page holds a link, a pop-up and a text field's widget;
// - hostile: Text 26 answers itself, 27 and 28 answer each other, 29 and 30 are each other's
//   group member, and 31 (listed) heads a chain of 10,000 replies, each answering the one before.
const char* const kControllerVariants = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
def text(pdf, page, contents, **extra):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=Array([140, 150, 160, 170]),
                                        Contents=String(contents), T=String('Dee'), P=page.obj, **extra))
pdf = pikepdf.open(sys.argv[1]); page = pdf.pages[0]; annots = page.Annots
annots[0].M = String('D:20240102030405')
annots.append(text(pdf, page, 'Second reply', IRT=annots[0]))
annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([10, 10, 30, 30]),
                                           IRT=annots[0], P=page.obj)))
pdf.save(sys.argv[2])

mixed = pikepdf.new(); mixed.add_blank_page(page_size=(612, 792)); page = mixed.pages[0]
link = mixed.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([72, 700, 200, 720])))
popup = mixed.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Popup, Rect=Array([300, 600, 500, 700])))
widget = mixed.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String('f'),
                                        Rect=Array([72, 500, 200, 520])))
page.Annots = mixed.make_indirect(Array([link, popup, widget]))
mixed.Root.AcroForm = Dictionary(Fields=Array([widget]))
mixed.save(sys.argv[3])

pdf = pikepdf.open(sys.argv[1]); page = pdf.pages[0]; annots = page.Annots
def add(contents, **extra):
    made = text(pdf, page, contents, **extra); annots.append(made); return made
itself = add('answers itself'); itself.IRT = itself
one = add('one'); two = add('two'); one.IRT = two; two.IRT = one
first = add('first'); second = add('second')
first.IRT = second; first.RT = Name.Group; second.IRT = first; second.RT = Name.Group
previous = add('chain root')
for i in range(10000):
    previous = add('reply %d' % i, IRT=previous)
pdf.save(sys.argv[4])
)PY";

// Paths of the three copies that the script writes; what each one holds is described above the
// script.
struct ControllerFiles {
  fs::path thread, mixed, hostile;
};

// The copies are made once, on the first call, and shared by all tests. The folder is a static
// declared before the files, so it exists when they are written and lasts until the program ends.
const ControllerFiles& ControllerVariants() {
  static ScratchFolder folder;
  static const ControllerFiles files = [] {
    ControllerFiles made{folder.Path() / "thread.pdf", folder.Path() / "mixed.pdf",
                         folder.Path() / "hostile.pdf"};
    // The order of the paths is the script's argument order: thread is argv[2], mixed argv[3] and
    // hostile argv[4].
    AnnotationKitVariant(kControllerVariants, {made.thread, made.mixed, made.hostile});
    return made;
  }();
  return files;
}

// Also triggers the making of the files. When the script could not run they are missing, and the
// tests use this to skip instead of failing.
bool ControllerVariantsPresent() {
  const ControllerFiles& files = ControllerVariants();
  return fs::exists(files.thread) && fs::exists(files.mixed) && fs::exists(files.hostile);
}

// A new model over Annots entry `index` of the page, listed by the page or not.
Annotation* ControllerEntryModel(IPage* page, std::size_t index) {
  // Assumes a page of a PDF document; the cast is not checked.
  auto* pdfPage = static_cast<PdfPage*>(page);
  // Holds the document while the library's objects are read, until the function returns.
  LockableGuard hold(page->GetDocument());
  const auto& library = pdfPage->GetLibraryPage();
  // Reads the raw Annots array instead of the page's list of models, because replies and group
  // members are not listed there. The index is not checked, so it has to exist in the file.
  const auto annots = library->GetDictionary()->Annots;
  // The result is a new object on each call, not the model the page may already hold for the same
  // entry; the caller takes care of deleting it.
  return CreateAnnotationModel(library->CreateAnnotation((*annots)[index].second), page,
                               AnnotationModelKinds::All);
}

// A new model of the pop-up of the markup model's annotation.
PopUpAnnotation* ControllerPopUpOf(Annotation* owner) {
  LockableGuard hold(owner->GetPage()->GetDocument());
  // The owner must be a markup annotation with a pop-up, since the result of the cast is used
  // without a check.
  auto markup = std::dynamic_pointer_cast<Mosk::DAL::MarkupAnnotation>(owner->GetLibraryAnnotation());
  return new PopUpAnnotation(markup->GetPopup(), owner->GetPage());
}

// Turns models into their Annots indexes in the same order, so that a whole list can be compared
// with a short literal.
std::vector<int> ControllerIndexes(const QVector<MarkupAnnotation*>& models) {
  std::vector<int> indexes;
  for (MarkupAnnotation* model : models) indexes.push_back(model->GetAnnotationIndex());
  return indexes;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int ControllerCount(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// QObject::receivers is protected: this reads it for the tests.
struct ControllerReceivers : QObject {
  // Takes the string made by SIGNAL(), which has to match the declared signature. Qt answers 0 for
  // a signal it does not know, so a wrong signature shows up wherever one connection is expected.
  static int Of(const QObject* sender, const char* signal) {
    return static_cast<const ControllerReceivers*>(sender)->receivers(signal);
  }
};

}  // namespace

// Compares the models a page makes with the expected type codes, then looks at what the listing
// leaves out: the pop-up, the replies and the group of the note, and a page whose other entries
// get no model.
TEST(AnnotationFactory, TypeCodesRepliesAndSkippedSubtypes) {
  KaxOpenStartLibraries();
  if (!ControllerVariantsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AnnotationKitScene scene(ControllerVariants().thread);
  IPage* page = scene.document.GetPage(1);
  // index on page 1 -> type code; the link answering the note (27) is no reply to the library,
  // so the page lists it.
  const std::map<int, int> expected = {{0, 0},   {2, 2},  {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
                                       {8, 8},   {9, 9},  {10, 10}, {11, 11}, {12, 13}, {13, 14}, {14, 12},
                                       {15, 16}, {17, 1}, {18, 1},  {19, 18}, {20, 20}, {21, 17}, {27, 1}};
  const auto models = static_cast<PdfPage*>(page)->GetAnnotations();
  std::map<int, int> found;
  for (Annotation* model : *models) {
    found[model->GetAnnotationIndex()] = model->GetType();
    // The qualified call goes past the override and reads the base class's own code, which a
    // subclass would otherwise hide. The two checks below do the same one and two levels down.
    EXPECT_EQ(model->Annotation::GetType(), AnnotationBase);
    if (auto* markup = qobject_cast<MarkupAnnotation*>(model)) {
      EXPECT_EQ(markup->MarkupAnnotation::GetType(), AnnotationMarkupBase);
    }
    if (auto* textMarkup = qobject_cast<TextMarkupAnnotation*>(model)) {
      EXPECT_EQ(textMarkup->TextMarkupAnnotation::GetType(), AnnotationTextMarkupBase);
      const int type = model->GetType();
      // The text markup class covers codes 8 to 11 and also 13, the caret.
      EXPECT_TRUE(type == 8 || type == 9 || type == 10 || type == 11 || type == 13) << type;
    }
  }
  // Comparing whole maps catches an extra model as well as a missing one. Indexes 1, 16 and 22 to
  // 26 are absent from the expectation, so a model for one of them fails here.
  EXPECT_EQ(found, expected);
  // No listed model has the pop-up's code, so its model is made directly from the note's
  // annotation.
  PopUpAnnotation* popUp = ControllerPopUpOf(AnnotationKitModel<StickyNoteAnnotation>(page, 0));
  EXPECT_EQ(popUp->GetType(), AnnotationPopUp);

  // The replies of the note: the link answering it is no markup and gets no model.
  auto* note = AnnotationKitModel<StickyNoteAnnotation>(page, 0);
  // These are the direct answers to the note. Index 23 answers 22 and so belongs one level further
  // down, and 25 is joined to the note as a group member, which keeps it out of the replies.
  EXPECT_EQ(ControllerIndexes(*note->GetReplays()), (std::vector<int>{22, 24, 26}));
  EXPECT_EQ(ControllerIndexes(*note->GetGroup()), (std::vector<int>{25}));
  const auto none = AnnotationKitModel<Annotation>(page, 2)->GetReplays();
  // An annotation without replies gives an empty list, not null, so callers can loop over it
  // without a check.
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isEmpty());

  AnnotationKitScene mixed(ControllerVariants().mixed);
  const auto only = static_cast<PdfPage*>(mixed.document.GetPage(1))->GetAnnotations();
  // The page has three entries, a link, a pop-up and a form widget, and the link alone becomes a
  // model.
  ASSERT_EQ(only->size(), 1);
  EXPECT_EQ(only->front()->GetType(), AnnotationLink);
}

// Follows one editor from what it shows, through the signals its menus send, to its fixed size.
// The handlers here only record what is asked for, so no widget disappears during the test and the
// same ones can be used again.
TEST(AnnotationContentEditor, HeaderThreadCommandsAndSize) {
  KaxOpenStartLibraries();
  if (!ControllerVariantsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AnnotationKitScene scene(ControllerVariants().thread);
  IPage* page = scene.document.GetPage(1);
  auto* note = AnnotationKitModel<StickyNoteAnnotation>(page, 0);
  ASSERT_NE(note, nullptr);
  // Made without a parent widget, so the unique_ptr is its sole owner.
  auto editor = std::make_unique<AnnotationContentEditorWidget>(300, 200, note, nullptr);
  ASSERT_NE(editor->GetTitleLabel(), nullptr);
  EXPECT_EQ(editor->GetTitleLabel()->text(), "Ann");
  // Checks the form of the date and not its value: two digits, two digits, a four-digit year and
  // the time. The raw PDF text D:20240102030405 would not match.
  EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                  .match(editor->GetDateLabel()->text())
                  .hasMatch())
      << editor->GetDateLabel()->text().toStdString();
  EXPECT_EQ(editor->GetContentText(), "A note");

  // The state reply (24) is left out; the reply to the first reply is nested in it.
  const QVector<AnnotationReplayWidget*> top = editor->GetReplayWidgets();
  // The note has three replies, 22, 24 and 26, but two widgets. The size is asserted because both
  // are reached by index from here on.
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->GetAnnotation()->GetAnnotationIndex(), 22);
  EXPECT_EQ(top[1]->GetAnnotation()->GetAnnotationIndex(), 26);
  ASSERT_EQ(top[0]->GetReplayWidgets().size(), 1);
  EXPECT_TRUE(top[1]->GetReplayWidgets().isEmpty());
  AnnotationReplayWidget* nested = top[0]->GetReplayWidgets().front();
  // The widget tree mirrors the reply links: 23 answers 22, so its widget sits inside top[0] and
  // not beside it.
  EXPECT_EQ(nested->GetAnnotation()->GetAnnotationIndex(), 23);
  EXPECT_EQ(nested->GetContentText(), "Reply to the reply");
  EXPECT_EQ(nested->GetTitleLabel()->text(), "Cy");

  // One recorder for each kind of request. DeleteReplay has two forms, one with the widget alone
  // and one with parent and child, and separate lists show which of them was sent.
  std::vector<Annotation*> added;
  std::vector<AnnotationReplayWidget*> removedTop;
  std::vector<std::pair<AnnotationReplayWidget*, AnnotationReplayWidget*>> removedNested;
  QObject::connect(editor.get(), qOverload<Annotation*>(&AnnotationContentEditorWidget::RequestAddReplay),
                   [&](Annotation* model) { added.push_back(model); });
  QObject::connect(editor.get(),
                   qOverload<AnnotationReplayWidget*>(&AnnotationContentEditorWidget::DeleteReplay),
                   [&](AnnotationReplayWidget* widget) { removedTop.push_back(widget); });
  QObject::connect(editor.get(),
                   qOverload<AnnotationReplayWidget*, AnnotationReplayWidget*>(
                       &AnnotationContentEditorWidget::DeleteReplay),
                   [&](AnnotationReplayWidget* parent, AnnotationReplayWidget* child) {
                     removedNested.emplace_back(parent, child);
                   });
  ASSERT_EQ(editor->GetContextMenu()->actions().size(), 1);
  EXPECT_EQ(editor->GetContextMenu()->actions()[0]->text(), "Replay");
  // The editor's own entry asks for a reply to the annotation the editor was opened for.
  editor->GetContextMenu()->actions()[0]->trigger();
  EXPECT_EQ(added, (std::vector<Annotation*>{note}));

  const QList<QAction*> actions = nested->GetContextMenu()->actions();
  // The menu of a reply has one entry more than the editor's, the removal, and the order matters
  // because the entries are triggered by position.
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Add replay");
  EXPECT_EQ(actions[1]->text(), "Remove this replay");
  actions[0]->trigger();
  // A request from a nested widget comes out of the editor's own signal, carrying the nested
  // reply's model, so a listener needs to connect to the editor alone.
  EXPECT_EQ(added, (std::vector<Annotation*>{note, nested->GetAnnotation()}));
  actions[1]->trigger();
  EXPECT_TRUE(removedTop.empty());
  ASSERT_EQ(removedNested.size(), 1u);
  // For a nested reply the widget that holds it comes first and the widget to remove second; the
  // form with one argument must stay silent.
  EXPECT_EQ(removedNested[0].first, top[0]);
  EXPECT_EQ(removedNested[0].second, nested);
  top[1]->GetContextMenu()->actions()[1]->trigger();
  // A reply directly under the editor has no parent widget to name, so the form with one argument
  // is sent.
  EXPECT_EQ(removedTop, (std::vector<AnnotationReplayWidget*>{top[1]}));

  editor->show();
  // adjustSize would normally fit the widget to its contents. The size given to the constructor
  // wins because minimum and maximum are both set to it.
  editor->adjustSize();
  QCoreApplication::processEvents();
  EXPECT_EQ(editor->size(), QSize(300, 200));
  EXPECT_EQ(editor->minimumSize(), QSize(300, 200));
  EXPECT_EQ(editor->maximumSize(), QSize(300, 200));

  // The editor deletes the reply models it made with itself.
  const int before = page->children().size();
  { AnnotationContentEditorWidget again(300, 200, note, nullptr); }
  // The page has as many child objects as before the editor was made, so none of the reply models
  // stay behind on it.
  EXPECT_EQ(page->children().size(), before);

  // A link is not a markup annotation, so its editor has no title label and no thread.
  AnnotationContentEditorWidget linkEditor(200, 100, AnnotationKitModel<LinkAnnotation>(page, 17), nullptr);
  EXPECT_EQ(linkEditor.GetTitleLabel(), nullptr);
  EXPECT_TRUE(linkEditor.GetReplayWidgets().isEmpty());
}

// The lookup searches what the controller holds: first nothing, then two items for the same
// annotation, then a reply that has no item of its own and is reached through the note.
TEST(AnnotationLookup, ItemsRepliesAndOwnership) {
  KaxOpenStartLibraries();
  if (!ControllerVariantsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AnnotationKitScene scene(ControllerVariants().thread);
  IPage* page = scene.document.GetPage(1);
  // Works without a view; the items go straight onto the scene's page item.
  AnnotationController controller(nullptr);
  auto* note = AnnotationKitModel<StickyNoteAnnotation>(page, 0);
  const AnnotationInfo noteInfo = note->GetAnnotationInfo();
  // The page already has this model, but the controller has no item yet, and the lookup goes by
  // its items.
  EXPECT_EQ(controller.FindAnnotation(noteInfo), nullptr);

  AnnotationViewItem* first = controller.CreateViewItem(note, scene.page);
  ASSERT_NE(first, nullptr);
  // A second model of the same annotation has the same identity. The lookup returns the one whose
  // item was made first.
  auto* twin = AnnotationKitModel<StickyNoteAnnotation>(page, 0);
  ASSERT_NE(controller.CreateViewItem(twin, scene.page), nullptr);
  EXPECT_EQ(controller.FindAnnotation(noteInfo), note);

  AnnotationInfo unknown = noteInfo;
  // The index is part of the identity: the copy differs from the note in nothing else and matches
  // nothing.
  unknown.index = 999;
  EXPECT_EQ(controller.FindAnnotation(unknown), nullptr);

  AnnotationInfo nestedInfo = noteInfo;
  // Index 23 is a reply to a reply, two links away from the note, so finding it takes a walk down
  // the thread.
  nestedInfo.index = 23;
  int afterFirst = 0;
  for (int i = 0; i < 10; ++i) {
    // Starts as false so that the check below proves the lookup set it. True means the model was
    // made for this call and the caller has to delete it.
    bool owned = false;
    Annotation* nested = controller.FindAnnotation(nestedInfo, &owned);
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_EQ(nested->GetAnnotationContent(), "Reply to the reply");
    // Counted while the first result still exists. After ten rounds of finding and deleting the
    // page may not have more children than that, so models made on the way to the result do not
    // pile up.
    if (i == 0) afterFirst = page->children().size();
    delete nested;
  }
  EXPECT_LE(page->children().size(), afterFirst);
}

// Loads one page and checks three things: the items with their classes and order, the number of
// connections on each signal, and what a second load adds. The connection counts are exact, so a
// missing link and a doubled one both fail.
TEST(AnnotationController, LoadsConnectsAndLoadsAgain) {
  KaxOpenStartLibraries();
  if (!ControllerVariantsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AnnotationKitWindow window(ControllerVariants().thread);
  ASSERT_TRUE(window.Ready());
  MainDocView* view = window.kit.View();
  // The view is the controller's parent and is also told to use it, which replaces whatever
  // controller it had for this test.
  auto* controller = new AnnotationController(view);
  view->SetAnnotationController(controller);
  controller->LoadPageAnnotations(1);
  EXPECT_TRUE(controller->IsPageLoaded(1));
  EXPECT_FALSE(controller->IsPageLoaded(2));
  // Asked twice on purpose: the question itself must not mark the page as loaded.
  EXPECT_FALSE(controller->IsPageLoaded(2));

  const auto listed = static_cast<PdfPage*>(window.Page())->GetAnnotations();
  // The listed annotations in order, then the group member of the note (25), not connected.
  const QVector<AnnotationViewItem*> items = controller->GetItems();
  // The extra item is the group member 25, which the page does not list.
  ASSERT_EQ(items.size(), listed->size() + 1);
  // Keyed by type code, not by index on the page. An item with a code that is not in the map makes
  // at() throw, which fails the test.
  const std::map<int, const char*> classes = {{0, "StickyNoteAnnotationViewItem"},
                                              {1, "LinkAnnotationViewItem"},
                                              {2, "FreeTextAnnotationViewItem"},
                                              {3, "LineAnnotationViewItem"},
                                              {4, "SquareAnnotationViewItem"},
                                              {5, "CircleAnnotationViewItem"},
                                              {6, "PolygonAnnotationViewItem"},
                                              {7, "PolyLineAnnotationViewItem"},
                                              {8, "HighlightAnnotationViewItem"},
                                              {9, "UnderlineAnnotationViewItem"},
                                              {10, "SquigglyAnnotationViewItem"},
                                              {11, "StrikeOutAnnotationViewItem"},
                                              {12, "StampAnnotationViewItem"},
                                              {13, "CaretAnnotationViewItem"},
                                              {14, "InkAnnotationViewItem"},
                                              {15, "PopUpAnnotationViewItem"},
                                              {16, "FileAttachmentAnnotationViewItem"},
                                              {17, "SoundAnnotationViewItem"},
                                              {18, "MovieAnnotationViewItem"},
                                              {20, "ScreenAnnotationViewItem"}};
  std::vector<int> order;
  for (AnnotationViewItem* item : items) {
    const int type = item->GetAnnotation()->GetType();
    order.push_back(item->GetAnnotation()->GetAnnotationIndex());
    EXPECT_EQ(QString(item->metaObject()->className()), "Velmora::Kax::" + QString(classes.at(type)));
    // All items sit on the page's annotation layer, the group member included.
    EXPECT_EQ(item->parentItem(), window.Layer());
  }
  // The group member comes directly behind the note that leads its group, so the order is 0, 25
  // and then the listed annotations from the second on.
  std::vector<int> expectedOrder{0, 25};
  for (int i = 1; i < listed->size(); ++i) expectedOrder.push_back(listed->at(i)->GetAnnotationIndex());
  EXPECT_EQ(order, expectedOrder);

  // A pop-up item made and connected by the controller, as for a pop-up model.
  PopUpAnnotation* popUpModel = ControllerPopUpOf(items[0]->GetAnnotation());
  AnnotationViewItem* popUp = controller->CreateViewItem(popUpModel, window.page);
  ASSERT_NE(popUp, nullptr);
  // Making an item and connecting it are two steps, and loading did neither for this pop-up, so
  // both are done by hand.
  controller->ConnectViewItem(popUp);

  // Signals that every kind of item has. The types are written with their full namespace because
  // Qt compares the signature as text.
  const std::vector<const char*> common = {
      SIGNAL(Clicked(Velmora::Kax::AnnotationViewItem*, QGraphicsSceneMouseEvent*)),
      SIGNAL(DoubleClicked(Velmora::Kax::AnnotationViewItem*, QGraphicsSceneMouseEvent*)),
      SIGNAL(KeyPresssed(Velmora::Kax::AnnotationViewItem*, QKeyEvent*)),
      SIGNAL(ItemMoved(Velmora::Kax::AnnotationViewItem*, QPointF)),
      SIGNAL(SaveContent(Velmora::Kax::AnnotationViewItem*,
                         QMap<Velmora::Kax::AnnotationInfo, QPair<QString, QString>>)),
      SIGNAL(BoundingRectChanged(Velmora::Kax::AnnotationViewItem*, QRectF, QRectF)),
      SIGNAL(ShowPopUp(Velmora::Kax::AnnotationViewItem*)),
      SIGNAL(DeleteRequested(Velmora::Kax::AnnotationViewItem*)),
      SIGNAL(OpenAllPopup()),
      SIGNAL(MinimizeAllPopup()),
      SIGNAL(StateChanged(Velmora::Kax::AnnotationViewItem*, Velmora::Kax::StickyNoteState))};
  // Signals that belong to one kind of item, by type code. Code 18 has an empty list but must be
  // present: the loop looks up each item's code with at(), and the size is compared with the codes
  // seen.
  const std::map<int, std::vector<const char*>> typed = {
      {0,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::StickyNoteAnnotationViewItem*,
                                         Velmora::Kax::InDialogStickyNoteAnnotationProperties,
                                         Velmora::Kax::InDialogStickyNoteAnnotationProperties))}},
      {1,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::LinkAnnotationViewItem*,
                                         Velmora::Kax::InDialogLinkAnnotationProperties,
                                         Velmora::Kax::InDialogLinkAnnotationProperties))}},
      {2,
       {SIGNAL(InDialogPropertiesChanged(
            Velmora::Kax::FreeTextAnnotationViewItem*, Velmora::Kax::InDialogFreeTextAnnotationProperties,
            QRectF, QPainterPath, Velmora::Kax::InDialogFreeTextAnnotationProperties, QRectF, QPainterPath)),
        SIGNAL(EditRectChanged(Velmora::Kax::FreeTextAnnotationViewItem*, QRectF, QRectF, QVector<QPointF>,
                               Velmora::Kax::FreeTextLines, QRectF, QRectF, QVector<QPointF>,
                               Velmora::Kax::FreeTextLines)),
        SIGNAL(CalloutPositionChanged(Velmora::Kax::FreeTextAnnotationViewItem*, QRectF, QVector<QPointF>,
                                      QPainterPath, QRectF, QVector<QPointF>, QPainterPath)),
        SIGNAL(ContentTextChanged(Velmora::Kax::FreeTextAnnotationViewItem*, QString,
                                  Velmora::Kax::FreeTextLines, QString, Velmora::Kax::FreeTextLines))}},
      {3,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::LineAnnotationViewItem*,
                                         Velmora::Kax::InDialogOpenShapeProperties, QRectF,
                                         Velmora::Kax::InDialogOpenShapeProperties, QRectF)),
        SIGNAL(
            LineCoordindatesChanged(Velmora::Kax::LineAnnotationViewItem*, QRectF, QLineF, QRectF, QLineF))}},
      {4,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::SquareAnnotationViewItem*,
                                         Velmora::Kax::InDialogClosedShapeProperties,
                                         Velmora::Kax::InDialogClosedShapeProperties))}},
      {5,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::CircleAnnotationViewItem*,
                                         Velmora::Kax::InDialogClosedShapeProperties,
                                         Velmora::Kax::InDialogClosedShapeProperties))}},
      {6,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::PolygonAnnotationViewItem*,
                                         Velmora::Kax::InDialogClosedShapeProperties,
                                         Velmora::Kax::InDialogClosedShapeProperties)),
        SIGNAL(PolygonPointsCoordindateChanged(Velmora::Kax::PolygonAnnotationViewItem*, QRectF, QPolygonF,
                                               QRectF, QPolygonF))}},
      {7,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::PolyLineAnnotationViewItem*,
                                         Velmora::Kax::InDialogOpenShapeProperties, QRectF,
                                         Velmora::Kax::InDialogOpenShapeProperties, QRectF)),
        SIGNAL(PolyLineCoordindatesChanged(Velmora::Kax::PolyLineAnnotationViewItem*, QRectF,
                                           QVector<QPointF>, QRectF, QVector<QPointF>))}},
      {8,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::HighlightAnnotationViewItem*,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties))}},
      {9,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::UnderlineAnnotationViewItem*,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties))}},
      {10,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::SquigglyAnnotationViewItem*,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties))}},
      {11,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::StrikeOutAnnotationViewItem*,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties,
                                         Velmora::Kax::InDialogTextMarkupAnnotationProperties))}},
      {12,
       {SIGNAL(ItemRotated(Velmora::Kax::StampAnnotationViewItem*, QTransform, QTransform, QRectF, QRectF))}},
      {13,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::CaretAnnotationViewItem*,
                                         Velmora::Kax::InDialogCaretAnnotationProperties,
                                         Velmora::Kax::InDialogCaretAnnotationProperties))}},
      {14,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::InkAnnotationViewItem*,
                                         Velmora::Kax::InDialogInkAnnotationProperties,
                                         Velmora::Kax::InDialogInkAnnotationProperties)),
        SIGNAL(BorderRectScaled(Velmora::Kax::InkAnnotationViewItem*, QRectF, QVector<Velmora::Kax::Line>,
                                QRectF, QVector<Velmora::Kax::Line>))}},
      {15,
       {SIGNAL(ClosePopUp(Velmora::Kax::AnnotationViewItem*)),
        SIGNAL(RequestAddReplay(Velmora::Kax::PopUpAnnotationViewItem*, Velmora::Kax::Annotation*)),
        SIGNAL(DeleteReplay(Velmora::Kax::AnnotationViewItem*, Velmora::Kax::AnnotationReplayWidget*)),
        SIGNAL(DeleteReplay(Velmora::Kax::AnnotationViewItem*, Velmora::Kax::AnnotationReplayWidget*,
                            Velmora::Kax::AnnotationReplayWidget*))}},
      {16,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::FileAttachmentAnnotationViewItem*,
                                         Velmora::Kax::InDialogFileAttachAnnotationProperties,
                                         Velmora::Kax::InDialogFileAttachAnnotationProperties))}},
      {17,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::SoundAnnotationViewItem*,
                                         Velmora::Kax::InDialogSoundAnnotationProperties,
                                         Velmora::Kax::InDialogSoundAnnotationProperties))}},
      {18, {}},
      {20,
       {SIGNAL(InDialogPropertiesChanged(Velmora::Kax::ScreenAnnotationViewItem*,
                                         Velmora::Kax::InDialogScreenAnnotationProperties,
                                         Velmora::Kax::InDialogScreenAnnotationProperties))}}};
  const char* const addReplay = SIGNAL(AddReplayRequested(Velmora::Kax::MarkupAnnotationViewItem*));
  // A copy, so that adding the pop-up leaves `items` at the size the last check counts with.
  QVector<AnnotationViewItem*> connected = items;
  connected.append(popUp);
  std::set<int> seen;
  for (AnnotationViewItem* item : connected) {
    // The group member is the note-type item with index 25. It was given an item but no
    // connections, so 0 is expected on all its signals, against exactly 1 on the others.
    const bool member =
        item->GetAnnotation()->GetAnnotationIndex() == 25 && item->GetAnnotation()->GetType() == 0;
    const int expect = member ? 0 : 1;
    const int type = item->GetAnnotation()->GetType();
    seen.insert(type);
    // A link is connected when first used, not when its item is made.
    if (type == AnnotationLink && !member) {
      // Shows that the connection is really put off: none on the first common signal before
      // ConnectForUse, then one on each signal in the loops below.
      EXPECT_EQ(ControllerReceivers::Of(item, common.front()), 0);
      item->ConnectForUse();
    }
    for (const char* signal : common)
      EXPECT_EQ(ControllerReceivers::Of(item, signal), expect) << type << signal;
    for (const char* signal : typed.at(type))
      EXPECT_EQ(ControllerReceivers::Of(item, signal), expect) << type << signal;
    // Only markup items have this signal, so the link and the other kinds are left out.
    if (qobject_cast<MarkupAnnotationViewItem*>(item)) {
      EXPECT_EQ(ControllerReceivers::Of(item, addReplay), expect);
    }
  }
  // The codes seen all come from `typed`, so equal sizes mean that each entry of the table was met
  // at least once and no list went unchecked.
  EXPECT_EQ(seen.size(), typed.size());

  // Straight from the controller a second time: a second set.
  controller->LoadPageAnnotations(1);
  // The controller itself does not refuse a page it has loaded. With the 22 items of the first
  // load the list now holds 22 + 22 and the pop-up, 45.
  EXPECT_EQ(controller->GetItems().size(), 2 * items.size() + 1);
}

// Sends each malformed link structure through the three walks: the group walk of CreateViewItem,
// the reply walk of the lookup and the one of the editor. They must end, stay within the depth
// limit and leave one log line for each walk that was cut short.
TEST(AnnotationThreadLimits, HostileLinksEndWithOneLogLine) {
  KaxOpenStartLibraries();
  if (!ControllerVariantsPresent()) GTEST_SKIP() << "pikepdf is missing";
  AnnotationKitScene scene(ControllerVariants().hostile);
  IPage* page = scene.document.GetPage(1);
  struct Case {
    const char* name;
    // Position in the Annots array of the hostile file, where the script's additions start at 26.
    std::size_t index;
    int itemsMade;  // by CreateViewItem
  };
  // The group cycle makes two items because its other member, 30, gets one as well; the second
  // link leads back to 29 and adds nothing. Reply links make no items, so the other cases have
  // one.
  const Case cases[] = {
      {"answers itself", 26, 1}, {"cycle of two", 27, 1}, {"group cycle", 29, 2}, {"deep chain", 31, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the controller and the item, so it outlives both; the cleanup at the end
    // must therefore leave this model alone.
    std::unique_ptr<Annotation> model(ControllerEntryModel(page, c.index));
    ASSERT_NE(model, nullptr);
    // A new controller for each case, so the item counts start from zero.
    AnnotationController controller(nullptr);
    // Started before the first walk, so that the lines of all three fall into what it reports.
    KaxLogWatch log;
    AnnotationViewItem* item = controller.CreateViewItem(model.get(), scene.page);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(controller.GetItems().size(), c.itemsMade);
    AnnotationInfo unknown = model->GetAnnotationInfo();
    // An index that no annotation has, larger than the chain of 10,000 is long. The lookup cannot
    // stop early at a match and has to run until the links end or the limit stops it.
    unknown.index = 999999;
    EXPECT_EQ(controller.FindAnnotation(unknown), nullptr);
    {
      AnnotationContentEditorWidget editor(300, 200, model.get(), nullptr);
      int depth = 0;
      // Goes down through the first reply of each level and counts the levels. In these files a
      // thread does not branch, so this is its whole depth.
      for (QList<AnnotationReplayWidget*> level = editor.GetReplayWidgets(); !level.isEmpty();
           level = level.front()->GetReplayWidgets())
        ++depth;
      EXPECT_LE(depth, Limits::kMaxAnnotationThreadDepth);
      if (c.index == 31) {
        // The chain is far longer than the limit, so the editor must show exactly as many levels
        // as allowed, neither stopping early nor going on.
        EXPECT_EQ(depth, Limits::kMaxAnnotationThreadDepth);
      }
      if (c.index == 26) {
        // An annotation that answers itself is not shown as its own reply, so there is no level at
        // all.
        EXPECT_EQ(depth, 0);
      }
    }
    // Without a log to read, the counts are left out and the other checks still stand.
    if (log.Found()) {
      const std::string text = log.NewText();
      // One line for each walk that was cut short: the group walk of the group cycle, and the
      // reply walks of the lookup and of the editor for the others.
      const int cut = ControllerCount(text, "the rest is left out");
      // The method's name marks the line of the group walk, which is cut short in the group cycle
      // alone.
      EXPECT_EQ(ControllerCount(text, "CreateViewItem"), c.index == 29 ? 1 : 0) << text.substr(0, 2000);
      // Two lines for a broken reply thread, one from the lookup and one from the editor. The
      // group cycle has no line from these walks, as its members are not replies to each other,
      // and so has just the one from making the items.
      EXPECT_EQ(cut, c.index == 29 ? 1 : 2) << text.substr(0, 2000);
    }
    // A copy, because each deletion takes an item out of the controller's own list while the loop
    // is running.
    const QVector<AnnotationViewItem*> items = controller.GetItems();
    for (AnnotationViewItem* made : items) {
      // The item for the other group member has a model that was made for it and is deleted here;
      // the case's own model belongs to the unique_ptr and would otherwise be deleted twice.
      if (made->GetAnnotation() != model.get()) delete made->GetAnnotation();
      delete made;
    }
    // Deleted items leave the controller's list.
    EXPECT_TRUE(controller.GetItems().isEmpty());
  }
}

}  // namespace Velmora::Kax::Testing::annotationcontroller_test
