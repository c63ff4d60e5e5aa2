// Editing annotations in the program's window: every PDF view shows its annotations as items,
// "Edit Annotations" in the Edit menu enters the annotation sub-mode, clicks select, the
// Delete key deletes, every request is one command whose undo and redo reload the page, and
// the saved file holds what was done (read back by pikepdf).
#include <gtest/gtest.h>

#include <QDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/PopUp/popupannotationviewitem.h"
#include "Kax/Annotations/annotationcontenteditorwidget.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Annotations/annotationtypecontrollers.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/maincontroller.h"
#include "Kax/undostack.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationediting_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Page 1's annotations of a file, one line each: index, subtype and Rect.
const char* kAnnotEditDump =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "for i,a in enumerate(p.pages[0].get('/Annots',[])):\n"
    "  r=' '.join('%g'%float(v) for v in a.get('/Rect',[]))\n"
    "  print(i,str(a.get('/Subtype')),r,str(a.get('/State','')),sep='|')\n";

std::vector<std::string> AnnotEditDump(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream out(
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kAnnotEditDump) + " " + ShellQuote(file)));
  for (std::string line; std::getline(out, line);) lines.push_back(line.substr(line.find('|') + 1));
  return lines;
}

bool AnnotEditHas(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& entry : lines)
    if (entry == line) return true;
  return false;
}

// Page 1's markup annotations of a file, one line each: subtype, Contents, T, the index its
// IRT names (-1 without), and its pop-up's Rect size and whether that Rect lies on the page.
const char* kAnnotEditThreads =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "pg=p.pages[0]\n"
    "a=list(pg.get('/Annots',[]))\n"
    "ids=[x.objgen for x in a]\n"
    "mb=[float(v) for v in pg.MediaBox]\n"
    "for x in a:\n"
    "  if x.get('/Subtype')=='/Popup': continue\n"
    "  irt=ids.index(x.IRT.objgen) if '/IRT' in x else -1\n"
    "  pop=''\n"
    "  if '/Popup' in x:\n"
    "    r=[float(v) for v in x.Popup.Rect]\n"
    "    on=r[0]>=mb[0] and r[1]>=mb[1] and r[2]<=mb[2] and r[3]<=mb[3]\n"
    "    pop='%gx%g %s'%(r[2]-r[0],r[3]-r[1],on)\n"
    "  print(str(x.Subtype),str(x.get('/Contents','')),str(x.get('/T','')),irt,pop,sep='|')\n";

// Page 1's annotations of a file, one line each: subtype, Name, C, CA, T and the border width.
const char* kAnnotEditFields =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "g=lambda v:' '.join('%g'%float(x) for x in v) if isinstance(v,pikepdf.Array) else ('%g'%float(v) if v "
    "is not None else '')\n"
    "for x in p.pages[0].get('/Annots',[]):\n"
    "  w=x.BS.get('/W') if '/BS' in x else None\n"
    "  "
    "print(str(x.Subtype),str(x.get('/Name','')),g(x.get('/C')),g(x.get('/CA')),str(x.get('/"
    "T','')),g(w),sep='|')\n";

std::vector<std::string> AnnotEditRun(const char* script, const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream out(RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file)));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

// The objects of a one-page file whose page (`mediaBox`) lists `annotations`, numbered from 4.
std::vector<std::string> OnePageBodies(const std::string& mediaBox, const std::vector<std::string>& annotations) {
  std::string annots;
  for (std::size_t i = 0; i < annotations.size(); ++i) annots += std::to_string(4 + i) + " 0 R ";
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Annots [" + annots + "] >>"};
  bodies.insert(bodies.end(), annotations.begin(), annotations.end());
  return bodies;
}

// Whether every item of page 1 is made, `count` of them, within 30 s.
bool PageItemsComplete(AnnotationController* annotations, int count) {
  return QTest::qWaitFor(
      [&] { return !annotations->HasPendingItems(1) && annotations->GetItems().size() == count; }, 30000);
}

}  // namespace

using AnnotationEditingTest = AnnotationKitEditing;

TEST_F(AnnotationEditingTest, ShownEverywhereEditedUndoneAndRedoneThroughTheEditMenu) {
  const fs::path file = scratch_ / "annots.pdf";
  fs::copy_file(KaxOpenFixture("annots.pdf"), file);
  const std::vector<std::string> original = AnnotEditDump(file);
  ASSERT_EQ(original.size(), 26u);
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationController* annotations = view->GetAnnotationController();
  ASSERT_NE(annotations, nullptr);

  // Shown while converting: an item per listed annotation of page 1, none editable, and a drag
  // over the square changes nothing.
  ASSERT_EQ(Mode(), std::make_pair(2, 2));
  EXPECT_FALSE(Act(190)->isEnabled());
  AnnotationViewItem* square = Item(4);
  ASSERT_NE(square, nullptr);
  for (int index : {0, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 17, 20, 21}) {
    AnnotationViewItem* item = Item(index);
    ASSERT_NE(item, nullptr) << index;
    EXPECT_FALSE(item->IsEditable()) << index;
    // Drawn inside its rectangle, which lies on the page.
    const QRectF onPage = item->mapRectToItem(item->GetPageItem(), item->GetBorderRect());
    EXPECT_TRUE(item->GetPageItem()->boundingRect().adjusted(-1, -1, 1, 1).contains(onPage)) << index;
  }
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, Centre(square));
  QTest::mouseMove(Viewport(), Centre(square) + QPoint(40, 30));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Centre(square) + QPoint(40, 30));
  EXPECT_EQ(Stack()->GetCount(), 0);
  EXPECT_FALSE(Label().endsWith(" *"));

  // "Edit Annotations" after the edit toggle and the form toggle.
  QMenu* editMenu = nullptr;
  for (QAction* entry : window_->menuBar()->actions())
    if (entry->menu() && entry->menu()->actions().contains(Act(67))) editMenu = entry->menu();
  ASSERT_NE(editMenu, nullptr);
  const QList<QAction*> entries = editMenu->actions();
  EXPECT_EQ(entries.indexOf(Act(190)), entries.indexOf(Act(191)) + 1);
  EXPECT_EQ(Act(190)->text(), "Edit &Annotations");
  Act(67)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_TRUE(Act(190)->isEnabled());
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));
  EXPECT_TRUE(Act(190)->isChecked());
  square = Item(4);
  ASSERT_NE(square, nullptr);
  EXPECT_TRUE(square->IsEditable());
  const auto before = Items();

  // A click selects, Ctrl+click adds, a press beside the items clears.
  AnnotationViewItem* circle = Item(5);
  ASSERT_NE(circle, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(square));
  EXPECT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{square});
  EXPECT_TRUE(square->IsInEditState());
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(circle));
  EXPECT_EQ(annotations->GetSelection().size(), 2);
  // 12 units below the square: no annotation lies there.
  const QRectF squareBox = square->GetBorderRect();
  const QPointF beside(squareBox.center().x(), squareBox.bottom() + 0.15 * squareBox.height());
  QTest::mouseClick(Viewport(), Qt::LeftButton, {},
                    view->GetGraphicsView()->mapFromScene(square->mapToScene(beside)));
  EXPECT_TRUE(annotations->GetSelection().isEmpty());
  EXPECT_FALSE(square->IsInEditState());

  // Requests that change nothing push nothing.
  emit square->ItemMoved(square, QPointF(0, 0));
  emit square->BoundingRectChanged(square, QRectF(1, 2, 3, 4), QRectF(1, 2, 3, 4));
  AnnotationViewItem* note = Item(0);
  ASSERT_NE(note, nullptr);
  emit note->StateChanged(note, note->GetAnnotation()->GetAnnotationState());
  EXPECT_EQ(Stack()->GetCount(), 0);
  EXPECT_FALSE(Label().endsWith(" *"));

  // Three commands: the square moved, the circle's rectangle widened, the highlight deleted by
  // the Delete key.
  emit square->ItemMoved(square, QPointF(30, 20));
  EXPECT_EQ(Stack()->GetCount(), 1);
  EXPECT_TRUE(Label().endsWith(" *"));
  circle = Item(5);
  ASSERT_NE(circle, nullptr);
  const QRectF circleRect = circle->GetAnnotation()->GetBoundingRect();
  emit circle->BoundingRectChanged(circle, circleRect, circleRect.adjusted(0, 0, 40, 0));
  AnnotationViewItem* highlight = Item(8);
  ASSERT_NE(highlight, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(highlight));
  ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{highlight});
  QTest::keyClick(Viewport(), Qt::Key_Delete);
  EXPECT_EQ(Stack()->GetCount(), 3);
  // The retired item of the highlight asks once more: the library refuses (its annotation is
  // no longer on the page), the error dialog tells it in the user's words and nothing is
  // pushed.
  {
    QString told;
    AnswerModal error(IsA<QDialog>, [&told](QWidget* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) told = box->text();
      static_cast<QDialog*>(dialog)->reject();
    });
    emit highlight->DeleteRequested(highlight);
    EXPECT_TRUE(error.Wait());
    EXPECT_TRUE(told.contains("could not be changed")) << told.toStdString();
    EXPECT_TRUE(told.contains("no longer in the document")) << told.toStdString();
    for (const char* raw : {"Velmora::", "Function", "Line:", "ERR_"})
      EXPECT_FALSE(told.contains(raw)) << told.toStdString();
  }
  EXPECT_EQ(Stack()->GetCount(), 3);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto edited = Items();
  EXPECT_EQ(edited.size() + 1, before.size()) << "the highlight's item went";

  // Undo one step at a time: the items equal a fresh load after each step.
  Act(12)->trigger();
  EXPECT_EQ(Items().size(), edited.size() + 1);
  Act(12)->trigger();
  Act(12)->trigger();
  EXPECT_FALSE(Stack()->CanUndo());
  EXPECT_FALSE(Label().endsWith(" *"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto undone = Items();
  annotations->ReloadPage(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Items(), undone);
  EXPECT_EQ(undone, before);

  for (int i = 0; i < 3; ++i) Act(13)->trigger();
  EXPECT_FALSE(Stack()->CanRedo());
  EXPECT_TRUE(Label().endsWith(" *"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Items(), edited);

  // Saved and read back.
  Act(2)->trigger();
  EXPECT_FALSE(Label().endsWith(" *"));
  const std::vector<std::string> saved = AnnotEditDump(file);
  EXPECT_EQ(saved.size(), original.size() - 1);
  EXPECT_TRUE(AnnotEditHas(saved, "/Square|110 272 230 352|")) << "moved by (30, -20)";
  EXPECT_TRUE(AnnotEditHas(saved, "/Circle|220 292 360 372|")) << "40 wider";
  for (const std::string& line : saved) EXPECT_EQ(line.find("/Highlight"), std::string::npos);

  // A double click on the note shows its pop-up note, made once.
  AnnotationViewItem* noteItem = Item(0);
  ASSERT_NE(noteItem, nullptr);
  const auto popUps = [&] {
    int shown = 0;
    for (AnnotationViewItem* item : annotations->GetItems())
      if (item->GetAnnotation()->GetType() == AnnotationPopUp && item->isVisible()) ++shown;
    return shown;
  };
  EXPECT_EQ(popUps(), 0);
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, Centre(noteItem));
  EXPECT_EQ(popUps(), 1);
  annotations->ShowPopUp(noteItem);
  EXPECT_EQ(popUps(), 1);

  // Leaving the sub-mode takes the check away and the items' editing with it.
  Act(190)->trigger();
  EXPECT_EQ(Mode(), std::make_pair(4, 128));
  EXPECT_FALSE(Act(190)->isChecked());
  ASSERT_NE(Item(4), nullptr);
  EXPECT_FALSE(Item(4)->IsEditable());
}

// A pop-up note made for the square, which has none; a reply added from the note's pop-up
// and one of its replies deleted there; each one command, undone and redone, then saved.
TEST_F(AnnotationEditingTest, PopUpsAndRepliesAreCommands) {
  const fs::path file = scratch_ / "annots.pdf";
  fs::copy_file(KaxOpenFixture("annots.pdf"), file);
  const std::vector<std::string> original = AnnotEditRun(kAnnotEditThreads, file);
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationController* annotations = view->GetAnnotationController();
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));
  const auto shownPopUps = [&] {
    QVector<PopUpAnnotationViewItem*> shown;
    for (AnnotationViewItem* item : annotations->GetItems())
      if (auto* popUp = qobject_cast<PopUpAnnotationViewItem*>(item); popUp && popUp->isVisible())
        shown.append(popUp);
    return shown;
  };

  // The square has no pop-up note: asking for it makes one in a command and shows it.
  ASSERT_NE(Item(4), nullptr);
  annotations->ShowPopUp(Item(4));
  EXPECT_EQ(Stack()->GetCount(), 1);
  EXPECT_EQ(shownPopUps().size(), 1);

  // A reply to the note from its pop-up, then the first of its old replies deleted there.
  AnnotationViewItem* note = Item(0);
  ASSERT_NE(note, nullptr);
  annotations->ShowPopUp(note);
  PopUpAnnotationViewItem* notePopUp = nullptr;
  for (PopUpAnnotationViewItem* popUp : shownPopUps())
    if (popUp->GetEditor()->GetReplayWidgets().size() >= 1) notePopUp = popUp;
  ASSERT_NE(notePopUp, nullptr);
  emit notePopUp->RequestAddReplay(notePopUp, note->GetAnnotation());
  EXPECT_EQ(Stack()->GetCount(), 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  note = Item(0);
  ASSERT_NE(note, nullptr);
  annotations->ShowPopUp(note);
  notePopUp = nullptr;
  for (PopUpAnnotationViewItem* popUp : shownPopUps())
    if (popUp->GetEditor()->GetReplayWidgets().size() >= 1) notePopUp = popUp;
  ASSERT_NE(notePopUp, nullptr);
  AnnotationReplayWidget* first = nullptr;
  for (AnnotationReplayWidget* widget : notePopUp->GetEditor()->GetReplayWidgets())
    if (widget->GetContentText() == "First reply") first = widget;
  ASSERT_NE(first, nullptr);
  emit notePopUp->DeleteReplay(notePopUp, first);
  EXPECT_EQ(Stack()->GetCount(), 3);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Three undos step back to the file as opened, three redos to the edits. The note's pop-up
  // stays open across them; the square's, made by the first command, goes with it.
  for (int i = 0; i < 3; ++i) Act(12)->trigger();
  EXPECT_FALSE(Label().endsWith(" *"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shownPopUps().size(), 1);
  for (int i = 0; i < 3; ++i) Act(13)->trigger();
  Act(2)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const std::vector<std::string> saved = AnnotEditRun(kAnnotEditThreads, file);
  const std::string login = qEnvironmentVariable("USER").toStdString();
  std::string square;
  for (const std::string& line : saved)
    if (line.rfind("/Square|", 0) == 0) square = line;
  EXPECT_TRUE(square.ends_with("|-1|180x120 True")) << "the square's new pop-up, on the page: " << square;
  EXPECT_TRUE(AnnotEditHas(saved, "/Text||" + login + "|0|")) << "the reply to the note";
  for (const std::string& line : saved) {
    EXPECT_EQ(line.find("First reply"), std::string::npos) << "the deleted reply";
    EXPECT_EQ(line.find("Reply to the reply"), std::string::npos) << "a reply of the deleted reply";
  }
  EXPECT_EQ(saved.size() + 1, original.size()) << "one reply added, two gone with the deleted one";
}

// The options dialogs' requests: only the fields whose old and new values differ are written,
// each accepted dialog one command; an unchanged one pushes nothing.
TEST_F(AnnotationEditingTest, DialogsWriteTheFieldsTheyChanged) {
  const fs::path file = scratch_ / "annots.pdf";
  fs::copy_file(KaxOpenFixture("annots.pdf"), file);
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));

  // Each command reloads the page: every request comes from the item shown now.
  const auto shown = [this]<class T>(int index, T*) { return qobject_cast<T*>(Item(index)); };
  const InDialogTextMarkupAnnotationProperties markup{QColor(Qt::yellow), 1, "A", "S"};
  auto* highlight = shown(8, static_cast<HighlightAnnotationViewItem*>(nullptr));
  ASSERT_NE(highlight, nullptr);
  emit highlight->InDialogPropertiesChanged(highlight, markup, markup);
  EXPECT_EQ(Stack()->GetCount(), 0);

  InDialogFileAttachAnnotationProperties attachmentNew;
  attachmentNew.iconType = Annotations::FileAttachmentIconTag;
  auto* attachment = shown(15, static_cast<FileAttachmentAnnotationViewItem*>(nullptr));
  ASSERT_NE(attachment, nullptr);
  emit attachment->InDialogPropertiesChanged(attachment, {}, attachmentNew);
  InDialogStickyNoteAnnotationProperties noteNew;
  noteNew.iconType = Annotations::StickyNoteIconKey;
  noteNew.title = "Reviewer";
  auto* note = shown(0, static_cast<StickyNoteAnnotationViewItem*>(nullptr));
  ASSERT_NE(note, nullptr);
  emit note->InDialogPropertiesChanged(note, {}, noteNew);
  InDialogTextMarkupAnnotationProperties markupNew = markup;
  markupNew.color = QColor(Qt::blue);
  markupNew.opacity = 0.5;
  highlight = shown(8, highlight);
  ASSERT_NE(highlight, nullptr);
  emit highlight->InDialogPropertiesChanged(highlight, markup, markupNew);
  InDialogInkAnnotationProperties inkNew;
  inkNew.lineWidth = 3;
  auto* ink = shown(13, static_cast<InkAnnotationViewItem*>(nullptr));
  ASSERT_NE(ink, nullptr);
  emit ink->InDialogPropertiesChanged(ink, {}, inkNew);
  InDialogSoundAnnotationProperties soundNew;
  soundNew.iconType = Annotations::SoundIconMic;
  auto* sound = shown(21, static_cast<SoundAnnotationViewItem*>(nullptr));
  ASSERT_NE(sound, nullptr);
  emit sound->InDialogPropertiesChanged(sound, {}, soundNew);
  EXPECT_EQ(Stack()->GetCount(), 5);
  Act(2)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const std::vector<std::string> saved = AnnotEditRun(kAnnotEditFields, file);
  ASSERT_GT(saved.size(), 21u);
  EXPECT_TRUE(saved[15].starts_with("/FileAttachment|/Tag|")) << saved[15];
  EXPECT_TRUE(saved[0].starts_with("/Text|/Key|")) << saved[0];
  EXPECT_NE(saved[0].find("|Reviewer|"), std::string::npos) << saved[0];
  EXPECT_TRUE(saved[8].starts_with("/Highlight||0 0 1|0.5|")) << saved[8];
  EXPECT_TRUE(saved[13].ends_with("|3")) << saved[13];
  EXPECT_TRUE(saved[21].starts_with("/Sound|/Mic|")) << saved[21];
}

// A page of 1,200 links in a grid, each with its own Rect and URI action as generators of
// indexes write them, more than a page gets at once: the items of the others come in turns
// of the event loop. The Delete key on one of those takes that one alone, Undo puts it back
// where it was, Redo takes it again, and the other links keep their places and order on the
// page and in the saved file; a selection of two links survives a reload of the page's items.
TEST_F(AnnotationEditingTest, OneLinkAmongManyIsDeletedUndoneAndRedone) {
  constexpr int kLinks = 1200;
  constexpr int kGone = 1100;
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"};
  std::string annots;
  for (int i = 0; i < kLinks; ++i) annots += std::to_string(4 + i) + " 0 R ";
  bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  for (int i = 0; i < kLinks; ++i) {
    const int x = 10 + (i % 30) * 20, y = 20 + (i / 30) * 19;
    bodies.push_back("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " " + std::to_string(y) +
                     " " + std::to_string(x + 16) + " " + std::to_string(y + 12) +
                     "] /A << /S /URI /URI (https://example.org/entry-" + std::to_string(i) + ") >> >>");
  }
  const fs::path file = scratch_ / "links.pdf";
  KaxOpenWritePdf(file, bodies);
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationController* annotations = view->GetAnnotationController();
  const auto complete = [annotations](int count) { return PageItemsComplete(annotations, count); };
  ASSERT_TRUE(complete(kLinks));
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));
  const auto before = Items();
  ASSERT_EQ(before.size(), size_t(kLinks));
  // The items once link kGone is deleted: those after it one place earlier.
  std::map<int, std::pair<int, QRectF>> without;
  for (const auto& [index, entry] : before)
    if (index != kGone) without[index < kGone ? index : index - 1] = entry;

  AnnotationViewItem* link = Item(kGone);
  ASSERT_NE(link, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(link));
  ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{link});
  QTest::keyClick(Viewport(), Qt::Key_Delete);
  EXPECT_EQ(Stack()->GetCount(), 1);
  ASSERT_TRUE(complete(kLinks - 1));
  EXPECT_EQ(Items(), without);
  Act(12)->trigger();
  ASSERT_TRUE(complete(kLinks));
  EXPECT_EQ(Items(), before);
  Act(13)->trigger();
  ASSERT_TRUE(complete(kLinks - 1));
  EXPECT_EQ(Items(), without);
  Act(2)->trigger();
  const std::string uris =
      RunCommand("/usr/bin/python3 -c " +
                 ShellQuote("import pikepdf,sys\n"
                            "p=pikepdf.open(sys.argv[1])\n"
                            "for a in p.pages[0].Annots: print(str(a.A.URI).split('-')[1])\n") +
                 " " + ShellQuote(file));
  std::string expected;
  for (int i = 0; i < kLinks; ++i)
    if (i != kGone) expected += std::to_string(i) + "\n";
  EXPECT_EQ(uris, expected);

  // Two selected links near the page's top, in view, one of the first thousand and one after
  // them, are selected again after their page's items are made anew.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(960)));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(Item(1150)));
  ASSERT_EQ(annotations->GetSelection().size(), 2);
  annotations->ReloadPage(1);
  ASSERT_TRUE(complete(kLinks - 1));
  EXPECT_EQ(Items(), without);
  const QVector<AnnotationViewItem*> selected = annotations->GetSelection();
  ASSERT_EQ(selected.size(), 2);
  EXPECT_EQ(selected[0], Item(960));
  EXPECT_EQ(selected[1], Item(1150));
  for (AnnotationViewItem* item : selected) EXPECT_TRUE(item->IsInEditState());
}

// On a page of links and a square, the deletion of a link and its undo and redo make only that
// link's item anew: the others stay the items they were. A move of the square, another kind,
// makes the page's items anew.
TEST_F(AnnotationEditingTest, ALinksDeletionLeavesTheOtherItemsAsTheyAre) {
  const std::vector<std::string> bodies = OnePageBodies(
      "[0 0 612 792]",
      {"<< /Type /Annot /Subtype /Link /Rect [60 700 160 720] /Border [0 0 1] /A << /S /URI /URI "
       "(https://example.org/a) >> >>",
       "<< /Type /Annot /Subtype /Square /Rect [60 600 160 650] /C [1 0 0] /IC [0 0 1] /Border [0 0 2] >>",
       "<< /Type /Annot /Subtype /Link /Rect [60 500 160 520] /Border [0 0 1] /A << /S /URI /URI "
       "(https://example.org/b) >> >>"});
  const fs::path file = scratch_ / "mixed.pdf";
  KaxOpenWritePdf(file, bodies);
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationController* annotations = view->GetAnnotationController();
  const auto complete = [annotations](int count) { return PageItemsComplete(annotations, count); };
  ASSERT_TRUE(complete(3));
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));
  const auto before = Items();
  const QPointer<AnnotationViewItem> square(Item(1)), second(Item(2));
  ASSERT_TRUE(square && second);

  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(0)));
  QTest::keyClick(Viewport(), Qt::Key_Delete);
  ASSERT_TRUE(complete(2));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Item(0), square.data());
  EXPECT_EQ(Item(1), second.data());
  Act(12)->trigger();
  ASSERT_TRUE(complete(3));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Items(), before);
  EXPECT_EQ(Item(1), square.data());
  EXPECT_EQ(Item(2), second.data());
  // The link back answers the pointer.
  AnnotationViewItem* restored = Item(0);
  ASSERT_NE(restored, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(restored));
  EXPECT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{restored});
  Act(13)->trigger();
  ASSERT_TRUE(complete(2));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Item(0), square.data());
  EXPECT_TRUE(annotations->GetSelection().isEmpty());
  Act(12)->trigger();
  ASSERT_TRUE(complete(3));

  // The square moved: every item is new, the square's where it was dragged.
  const QPoint from = Centre(square);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, from);
  ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{square.data()});
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(Viewport(), from + QPoint(20, 10));
  QTest::mouseMove(Viewport(), from + QPoint(40, 30));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, from + QPoint(40, 30));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !square; }, 10000));
  ASSERT_TRUE(complete(3));
  EXPECT_FALSE(second);
  const auto moved = Items();
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved.at(0), before.at(0));
  EXPECT_EQ(moved.at(2), before.at(2));
  EXPECT_NE(moved.at(1).second, before.at(1).second);
  Act(2)->trigger();
}

// A link's border shows in the program's window where its rectangle is, in its colour: the
// window's pages view is not at its window's corner.
TEST_F(AnnotationEditingTest, ALinksBorderShowsOnItsRectangleInTheWindow) {
  const std::vector<std::string> bodies = OnePageBodies(
      "[0 0 300 300]", {"<< /Type /Annot /Subtype /Link /Rect [100 200 200 240] /C [0 0.6 0] /Border [0 0 2] "
                        "/A << /S /URI /URI (https://example.org/a) >> >>"});
  const fs::path file = scratch_ / "border.pdf";
  KaxOpenWritePdf(file, bodies);
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PageItemsComplete(view->GetAnnotationController(), 1));
  AnnotationViewItem* link = Item(0);
  ASSERT_NE(link, nullptr);
  // The whole window is grabbed, as it is painted on the screen: the pages view is painted at
  // its place in it.
  QWidget* window = Viewport()->window();
  const QPoint offset = Viewport()->mapTo(window, QPoint(0, 0));
  ASSERT_GT(offset.manhattanLength(), 0);
  const QRect box =
      view->GetGraphicsView()->mapFromScene(link->mapToScene(link->GetBorderRect())).boundingRect().translated(offset);
  const auto green = [](QColor c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; };
  int onEdges = 0, elsewhere = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage shown = window->grab().toImage();
        onEdges = elsewhere = 0;
        for (int y = 0; y < shown.height(); ++y)
          for (int x = 0; x < shown.width(); ++x) {
            if (!green(shown.pixelColor(x, y))) continue;
            const QPoint at(x, y);
            const bool nearEdge = box.adjusted(-3, -3, 3, 3).contains(at) && !box.adjusted(4, 4, -4, -4).contains(at);
            ++(nearEdge ? onEdges : elsewhere);
          }
        return onEdges > box.width() + box.height();
      },
      10000))
      << onEdges << " green pixels on the rectangle's edges";
  EXPECT_EQ(elsewhere, 0);
}

// A page whose note, highlight and ink are dictionaries inside Annots, as some producers write
// them, beside a square of its own object: each has its item, the highlight's where pdftoppm
// draws it; opening changes nothing; the note dragged and the highlight deleted with the mouse
// and the Delete key, undone and redone, are saved, and the saved file holds the others as
// they were.
TEST_F(AnnotationEditingTest, DirectDictionariesAreShownEditedAndSavedLikeTheOthers) {
  const fs::path file = scratch_ / "direct.pdf";
  KaxOpenWritePdf(
      file,
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [\n"
       "<< /Type /Annot /Subtype /Text /Rect [210 240 234 264] /F 4 /C [1 1 0] /Contents "
       "<FEFF041F04400438043204350442> >>\n"
       "<< /Type /Annot /Subtype /Highlight /Rect [171 171 30 141] /F 4 /C [1 1 0] "
       "/QuadPoints [30 171 171 171 30 141 171 141] >>\n"
       "<< /Type /Annot /Subtype /Ink /Rect [255 120 45 45] /F 4 /C [0 0 1] /BS << /W 3 >> "
       "/InkList [[45 75 150 120 255 45]] >>\n"
       "4 0 R ] >>",
       "<< /Type /Annot /Subtype /Square /Rect [30 200 120 270] /F 4 /C [1 0 0] /P 3 0 R /Contents "
       "<FEFF041F04400438043204350442> >>"});
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  AnnotationController* annotations = view->GetAnnotationController();
  ASSERT_TRUE(PageItemsComplete(annotations, 4));
  EXPECT_TRUE(Stack()->IsClean());
  EXPECT_FALSE(Label().endsWith(" *"));
  for (int index : {0, 1, 2, 3}) ASSERT_NE(Item(index), nullptr) << index;
  EXPECT_EQ(Item(0)->GetAnnotation()->GetType(), AnnotationStickyNote);
  EXPECT_EQ(Item(1)->GetAnnotation()->GetType(), AnnotationHighlight);
  EXPECT_EQ(Item(2)->GetAnnotation()->GetType(), AnnotationInk);
  EXPECT_EQ(Item(0)->GetAnnotation()->GetAnnotationContent(), QString::fromUtf8("Привет"));

  // The highlight's item covers the yellow pdftoppm draws (72 dpi: a pixel per unit, from the
  // top as the page item's units are), whose ends it rounds a fifth of its height further.
  if (HaveTool("pdftoppm")) {
    const fs::path root = scratch_ / "peer";
    RunCommand("pdftoppm -r 72 -png " + ShellQuote(file) + " " + ShellQuote(root));
    const QImage peer(QString::fromStdString(root.string() + "-1.png"));
    ASSERT_FALSE(peer.isNull());
    QRect yellow;
    for (int y = 0; y < peer.height(); ++y)
      for (int x = 0; x < peer.width(); ++x) {
        const QColor c = peer.pixelColor(x, y);
        if (c.red() > 200 && c.green() > 200 && c.blue() < 100 && x < 200) yellow |= QRect(x, y, 1, 1);
      }
    AnnotationViewItem* highlight = Item(1);
    MainDocViewPageItem* pageItem = highlight->GetPageItem();
    const QRectF shown = highlight->mapRectToItem(pageItem, highlight->GetBorderRect());
    // The page item's units are the scene's: the file's with y turned, from the page's top.
    const QRectF drawn = QRectF(pageItem->MapPointFromPage(QPointF(yellow.left(), yellow.top() - 300)),
                                pageItem->MapPointFromPage(QPointF(yellow.right() + 1, yellow.bottom() + 1 - 300)))
                             .normalized();
    const double unit = pageItem->MapPointFromPage(QPointF(1, 0)).x() - pageItem->MapPointFromPage({}).x();
    const double ends = yellow.height() / 5.0 + 2;
    EXPECT_LE(std::abs(shown.left() - drawn.left()), ends * unit);
    EXPECT_LE(std::abs(shown.right() - drawn.right()), ends * unit);
    EXPECT_LE(std::abs(shown.center().x() - drawn.center().x()), 2 * unit);
    EXPECT_LE(std::abs(shown.top() - drawn.top()), 2 * unit);
    EXPECT_LE(std::abs(shown.bottom() - drawn.bottom()), 2 * unit);
  }

  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));
  // The note dragged, the highlight picked and deleted.
  AnnotationViewItem* note = Item(0);
  const QPoint from = Centre(note);
  const QPoint to = from + QPoint(40, 30);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, from);
  ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{note});
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(Viewport(), from + QPoint(20, 10));
  QTest::mouseMove(Viewport(), to);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(Stack()->GetCount(), 1);
  ASSERT_TRUE(PageItemsComplete(annotations, 4));
  AnnotationViewItem* highlight = Item(1);
  ASSERT_NE(highlight, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(highlight));
  ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{highlight});
  QTest::keyClick(Viewport(), Qt::Key_Delete);
  ASSERT_TRUE(PageItemsComplete(annotations, 3));
  EXPECT_EQ(Stack()->GetCount(), 2);
  Act(12)->trigger();
  ASSERT_TRUE(PageItemsComplete(annotations, 4));
  Act(13)->trigger();
  ASSERT_TRUE(PageItemsComplete(annotations, 3));

  Act(2)->trigger();
  EXPECT_FALSE(Label().endsWith(" *"));
  EXPECT_TRUE(ExitsWith("qpdf --check " + ShellQuote(file) + " >/dev/null"));
  const char* dump =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "n=lambda v:' '.join('%g'%float(x) for x in v)\n"
      "for a in p.pages[0].Annots:\n"
      "  print(str(a.Subtype),n(a.Rect),n(a.get('/QuadPoints',[])),str(a.get('/Contents','')),sep='|')\n";
  std::vector<std::string> lines;
  std::istringstream out(RunCommand("/usr/bin/python3 -c " + ShellQuote(dump) + " " + ShellQuote(file)));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "/Ink|45 45 255 120||");
  EXPECT_EQ(lines[2], "/Square|30 200 120 270||Привет");
  // The note's Rect moved as far as the pointer went (the page item's units run down); its
  // look, written on the change, is the icon of fixed size the page showed, from the Rect's
  // top-left corner, and the Rect its square.
  MainDocViewPageItem* pageItem = Item(0)->GetPageItem();
  const auto toPage = [&](QPoint at) {
    return pageItem->MapPointToPage(pageItem->mapFromScene(view->GetGraphicsView()->mapToScene(at)));
  };
  const QPointF delta = toPage(to) - toPage(from);
  std::istringstream fields(lines[0]);
  std::string subtype, rect, quads, contents;
  std::getline(fields, subtype, '|');
  std::getline(fields, rect, '|');
  std::getline(fields, quads, '|');
  std::getline(fields, contents, '|');
  EXPECT_EQ(subtype, "/Text");
  EXPECT_EQ(contents, "Привет");
  std::vector<double> moved;
  std::istringstream numbers(rect);
  for (double v; numbers >> v;) moved.push_back(v);
  ASSERT_EQ(moved.size(), 4u);
  const double want[] = {210 + delta.x(), 244 - delta.y(), 230 + delta.x(), 264 - delta.y()};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(moved[i], want[i], 0.6) << i;
}

}  // namespace Velmora::Kax::Testing::annotationediting_test
