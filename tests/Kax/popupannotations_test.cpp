// Pop-up note items: the grip band and cursors at a scaled and turned parent, the preview's
// resize limits, releases just at and just past the click distance, saving the editor's texts,
// and a note without parent. Files: annots.pdf and pikepdf copies of it.
#include <gtest/gtest.h>

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>

#include "Kax/Annotations/PopUp/popupannotation.h"
#include "Kax/Annotations/PopUp/popupannotationviewitem.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationcontenteditorwidget.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/popup.h"
#include "tests/Kax/annotationkit.h"
#include "tests/common/scratchfolder.h"

namespace Velmora::Kax::Testing::popupannotations_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf whose note's pop-up (1) lost its Parent.
const char* const kOrphanPopUp = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
del pdf.pages[0].Annots[1].Parent
pdf.save(sys.argv[2])
)PY";

// The copy is made on the first call and reused for the rest of the process. The folder is
// declared first because the lambda writes into it. The path comes back whether or not the copy
// was written, so a caller has to check that the file exists.
const fs::path& OrphanFile() {
  static ScratchFolder folder;
  static const fs::path file = [] {
    const fs::path made = folder.Path() / "orphan.pdf";
    AnnotationKitVariant(kOrphanPopUp, {made});
    return made;
  }();
  return file;
}

// A new model of the pop-up of the page's note (index 0).
PopUpAnnotation* PopUpOfNote(IPage* page) {
  auto* note = AnnotationKitModel<StickyNoteAnnotation>(page, 0);
  // The guard stays until the return, so the look-up of the library annotation and the building of
  // the pop-up model both run with the document locked. The note must be a markup annotation,
  // since the cast pointer is used at once.
  LockableGuard hold(page->GetDocument());
  auto markup = std::dynamic_pointer_cast<Mosk::DAL::MarkupAnnotation>(note->GetLibraryAnnotation());
  return new PopUpAnnotation(markup->GetPopup(), page);
}

// A window on `file` whose view has a controller with page 1 loaded, and the pop-up item of the
// note on page 1's annotation layer.
struct PopUpWindow {
  AnnotationKitWindow window;
  PopUpAnnotationViewItem* item = nullptr;

  explicit PopUpWindow(const fs::path& file) : window(file) {}
  // Assert on the result before touching the item, which is still null after a false return. The
  // item is built last, when the controller is set and page 1's annotations are loaded.
  bool Ready() {
    if (!window.Ready()) return false;
    auto* controller = new AnnotationController(window.kit.View());
    window.kit.View()->SetAnnotationController(controller);
    controller->LoadPageAnnotations(1);
    item = new PopUpAnnotationViewItem(PopUpOfNote(window.Page()), window.page, window.Layer());
    return true;
  }
};

}  // namespace

TEST(PopUpItem, GripBandAndCursorsAtAScaledTurnedParent) {
  KaxOpenStartLibraries();
  AnnotationKitScene scene(KaxOpenFixture("annots.pdf"));
  auto* parent = new QGraphicsRectItem(0, 0, 1000, 1000);
  scene.scene.addItem(parent);
  // The grip margin depends on this scale: the 2.5 item units expected below are 5 units in the
  // scene.
  parent->setScale(2);
  // Without page item the note has no editor and its border is its page rectangle at (0, 0).
  auto* item = new PopUpAnnotationViewItem(PopUpOfNote(scene.document.GetPage(1)), nullptr, parent);
  EXPECT_EQ(item->GetEditor(), nullptr);
  EXPECT_EQ(item->GetProxy(), nullptr);
  EXPECT_EQ(item->GetBorderRect(), QRectF(0, 0, 200, 100));
  (void)AnnotationKitPaint(item);
  EXPECT_DOUBLE_EQ(item->GetGripMargin(), 2.5);
  // The 200 by 100 border grows by the margin on each side, which gives 205 by 105 starting at
  // (-2.5, -2.5).
  EXPECT_EQ(item->boundingRect(), QRectF(-2.5, -2.5, 205, 105));
  // The edges are bits: 1 left, 2 right, 4 top, 8 bottom. The point (1, 1) is near two edges and
  // gives 1 + 4 = 5, (199, 99) gives 2 + 8 = 10, and the middle gives 0.
  EXPECT_EQ(item->EdgesAt({1, 50}), 1);
  EXPECT_EQ(item->EdgesAt({1, 1}), 5);
  EXPECT_EQ(item->EdgesAt({100, 50}), 0);
  EXPECT_EQ(item->EdgesAt({199, 99}), 10);
  AnnotationKitSend(item, QEvent::GraphicsSceneMousePress, {1, 50}, {1, 50});
  EXPECT_EQ(item->GetGripEdges(), 1);
  AnnotationKitSend(item, QEvent::GraphicsSceneMouseRelease, {1, 50}, {1, 50});

  const struct {
    qreal rotation;
    Qt::CursorShape topLeft, top, left;
  } turns[] = {{0, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeHorCursor},
               {90, Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeVerCursor},
               {-90, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeHorCursor}};
  for (const auto& turn : turns) {
    parent->setRotation(turn.rotation);
    (void)AnnotationKitPaint(item);
    EXPECT_EQ(item->CursorAt({1, 1}), turn.topLeft) << turn.rotation;
    EXPECT_EQ(item->CursorAt({100, 1}), turn.top) << turn.rotation;
    EXPECT_EQ(item->CursorAt({1, 50}), turn.left) << turn.rotation;
    EXPECT_EQ(item->CursorAt({100, 50}), Qt::ArrowCursor);
  }

  // Without editor and preview a drag does nothing.
  QSignalSpy moved(item, &AnnotationViewItem::ItemMoved);
  QSignalSpy resized(item, &AnnotationViewItem::BoundingRectChanged);
  // The first drag starts inside the border and would be a move, the second starts on the right
  // edge and would be a resize. Adding both counts checks the two with one expectation.
  AnnotationKitDrag(item, {100, 50}, {150, 80});
  AnnotationKitDrag(item, {199, 50}, {-300, 50});
  EXPECT_EQ(moved.size() + resized.size(), 0);
  item->SetBorderRectSize(120, 60);
  EXPECT_EQ(item->GetBorderRect().size(), QSizeF(120, 60));
}

TEST(PopUpItem, PreviewLimitsReleasesAndSaving) {
  KaxOpenStartLibraries();
  PopUpWindow fixture(KaxOpenFixture("annots.pdf"));
  ASSERT_TRUE(fixture.Ready());
  PopUpAnnotationViewItem* item = fixture.item;
  AnnotationContentEditorWidget* editor = item->GetEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(item->GetProxy(), nullptr);
  // The editor works on the note itself, index 0, not on the pop-up that the item shows.
  EXPECT_EQ(editor->GetAnnotation()->GetAnnotationIndex(), 0);
  PopUpAnnotationViewItemPrediction* preview = item->GetPopUpPrediction();
  ASSERT_NE(preview, nullptr);
  const QRectF border = item->GetBorderRect();
  // The preview has its own coordinate system, so its rectangle is mapped into the item before the
  // two are compared.
  EXPECT_EQ(preview->mapRectToItem(item, preview->GetRect()), border);

  QSignalSpy moved(item, &AnnotationViewItem::ItemMoved);
  QSignalSpy resized(item, &AnnotationViewItem::BoundingRectChanged);
  const QPointF inside = border.center();
  // The click distance is 1 unit inclusive: a release 1.0 away still counts as a click and reports
  // nothing, one 1.01 away ends a drag and reports a single move.
  AnnotationKitDrag(item, inside, inside + QPointF(1.0, 0));
  EXPECT_EQ(moved.size(), 0);
  AnnotationKitDrag(item, inside, inside + QPointF(1.01, 0));
  ASSERT_EQ(moved.size(), 1);
  EXPECT_GT(moved[0][1].toPointF().x(), 0);
  EXPECT_FALSE(preview->isVisible());

  // The right edge dragged past the left one stops 5 units after it; past the page, at its edge.
  const QPointF rightEdge(border.right() - 1, border.center().y());
  // The target is 101 units left of the left edge: right - 1 - (width + 100) = left - 101. An
  // unlimited resize would turn the rectangle inside out.
  const QPointF leftwards = rightEdge - QPointF(border.width() + 100, 0);
  // The last argument leaves the button down, so the grip and the preview can be checked in the
  // middle of the drag. The release follows as an event of its own, and only then is the new
  // rectangle reported.
  AnnotationKitDrag(item, rightEdge, leftwards, false);
  EXPECT_EQ(item->GetGripEdges(), 2);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_DOUBLE_EQ(preview->GetRect().width(), 5);
  AnnotationKitSend(item, QEvent::GraphicsSceneMouseRelease, leftwards, leftwards);
  ASSERT_EQ(resized.size(), 1);
  // The signal carries the rectangle in PDF units, so the 5 item units are converted the same way
  // before the widths are compared.
  EXPECT_DOUBLE_EQ(resized[0][2].toRectF().width(), item->MapRectToPdf(QRectF(0, 0, 5, 5)).width());
  const QPointF rightwards = rightEdge + QPointF(100000, 0);
  AnnotationKitDrag(item, rightEdge, rightwards, false);
  const QRectF pageBounds = fixture.window.page->boundingRect();
  // Both right edges are compared in the page item's coordinates; the small tolerance allows for
  // rounding in the mapping.
  EXPECT_NEAR(preview->mapRectToItem(fixture.window.page, preview->GetRect()).right(), pageBounds.right(),
              1e-6);
  AnnotationKitSend(item, QEvent::GraphicsSceneMouseRelease, rightwards, rightwards);
  EXPECT_EQ(resized.size(), 2);

  // Accepting without a change reports an empty map and hides the note.
  QVector<QMap<AnnotationInfo, QPair<QString, QString>>> saved;
  QObject::connect(
      item, &AnnotationViewItem::SaveContent,
      [&](AnnotationViewItem*, QMap<AnnotationInfo, QPair<QString, QString>> map) { saved.append(map); });
  editor->GetAcceptButton()->click();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved[0].isEmpty());
  EXPECT_FALSE(item->isVisible());

  // A changed reply: one entry under the reply's identity, its stored text first; the editor
  // shows the stored text again.
  item->Show();
  // Accepting hid the note, so it was shown again before this second save; without a reply the
  // rest of the test has nothing to edit.
  ASSERT_FALSE(editor->GetReplayWidgets().isEmpty());
  AnnotationReplayWidget* reply = editor->GetReplayWidgets().front();
  reply->SetContentText("Changed");
  editor->GetAcceptButton()->click();
  ASSERT_EQ(saved.size(), 2);
  ASSERT_EQ(saved[1].size(), 1);
  EXPECT_EQ(saved[1].firstKey(), reply->GetAnnotation()->GetAnnotationInfo());
  EXPECT_EQ(saved[1].first(), qMakePair(QString("First reply"), QString("Changed")));
  // The lambda above just records the map and writes nothing to the document, so the stored text
  // is still the old one and the editor must go back to it.
  EXPECT_EQ(reply->GetContentText(), "First reply");

  QSignalSpy closed(item, &PopUpAnnotationViewItem::ClosePopUp);
  item->Show();
  editor->GetCancelButton()->click();
  EXPECT_EQ(closed.size(), 1);
  EXPECT_FALSE(item->isVisible());
}

TEST(PopUpItem, NoteWithoutParentHasNoEditor) {
  KaxOpenStartLibraries();
  // A missing copy is the sign that the Python step could not run, so the test is skipped rather
  // than failed.
  if (!fs::exists(OrphanFile())) GTEST_SKIP() << "pikepdf is missing";
  PopUpWindow fixture(OrphanFile());
  ASSERT_TRUE(fixture.Ready());
  PopUpAnnotationViewItem* item = fixture.item;
  EXPECT_EQ(item->GetEditor(), nullptr);
  EXPECT_EQ(item->GetProxy(), nullptr);
  QSignalSpy moved(item, &AnnotationViewItem::ItemMoved);
  const QRectF border = item->GetBorderRect();
  // These three events enter through the viewport, mapped from item to scene to view, so the scene
  // itself picks the receiver. The drag after them is sent straight to the item and starts on its
  // top left corner, where a resize would begin.
  QTest::mousePress(fixture.window.Graphics()->viewport(), Qt::LeftButton, {},
                    fixture.window.Graphics()->mapFromScene(item->mapToScene(border.center())));
  QTest::mouseMove(
      fixture.window.Graphics()->viewport(),
      fixture.window.Graphics()->mapFromScene(item->mapToScene(border.center() + QPointF(30, 20))));
  QTest::mouseRelease(
      fixture.window.Graphics()->viewport(), Qt::LeftButton, {},
      fixture.window.Graphics()->mapFromScene(item->mapToScene(border.center() + QPointF(30, 20))));
  AnnotationKitDrag(item, border.topLeft() + QPointF(1, 1), border.topLeft() - QPointF(50, 50));
  EXPECT_EQ(moved.size(), 0);
  // No expectation follows: the call just has to return when there is no editor to place.
  item->SetBorderRect(QRectF(10, -300, 80, 40));
}

}  // namespace Velmora::Kax::Testing::popupannotations_test
