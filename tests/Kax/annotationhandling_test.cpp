// Handling other producers' annotations in the program's window with the mouse, in Edit
// Annotations: a click selects the annotation whose rectangle holds the pointer (the topmost
// first), also among links smaller than the handles' margin; a right click on an annotation
// that is not selected selects it and shows its menu; a selected stamp shows the handles its
// corners are dragged by; the hover tooltip goes when the pointer leaves; a note without
// appearance looks as the appearance its first edit writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/Views/maindocview.h"
#include "tests/Kax/annotationkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationhandling_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Eight rows of eight links of 3.6 by 2.4 units, touching, each naming its index in its URI
// (written as other producers write them: no colour, a zero border); a filled square without
// appearance with a text; a stamp whose appearance box lies off the origin; a yellow note
// without appearance.
constexpr const char* kPickingFixture = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.new()
p = pdf.add_blank_page(page_size=(200, 200))
annots = pdf.make_indirect(Array())
p.obj.Annots = annots
for row in range(8):
    for col in range(8):
        x, y = 60 + 3.6 * col, 120 + 2.4 * row
        annots.append(pdf.make_indirect(Dictionary(
            Type=Name.Annot, Subtype=Name.Link, Rect=[x, y, x + 3.6, y + 2.4], Border=[0, 0, 0],
            A=Dictionary(S=Name.URI, URI=String("http://example.invalid/%d" % (row * 8 + col))))))
annots.append(pdf.make_indirect(Dictionary(
    Type=Name.Annot, Subtype=Name.Square, Rect=[120, 20, 180, 60], F=4, C=[0, 0, 1], IC=[0.8, 0.8, 1],
    Contents=String("Square words"), M=String("D:20240102030405Z"))))
ap = pdf.make_stream(b"q 0 0.5 0 rg 53 13 54 24 re f Q\n")
ap.Type = Name.XObject; ap.Subtype = Name.Form; ap.BBox = [50, 10, 110, 40]
annots.append(pdf.make_indirect(Dictionary(
    Type=Name.Annot, Subtype=Name.Stamp, Rect=[20, 20, 80, 50], F=4, Name=Name.Approved, AP=Dictionary(N=ap))))
annots.append(pdf.make_indirect(Dictionary(
    Type=Name.Annot, Subtype=Name.Text, Rect=[100, 150, 124, 174], F=28, Name=Name.Comment, C=[1, 1, 0],
    Contents=String("A note"))))
pdf.save(sys.argv[1])
)PY";

// The URIs of page 1's links, one number each.
std::vector<std::string> LinkNumbers(const fs::path& file) {
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[0].Annots:\n"
      "  if a.Subtype=='/Link': print(str(a.A.URI).rsplit('/',1)[1])\n";
  std::vector<std::string> numbers;
  std::istringstream out(RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(file)));
  for (std::string line; std::getline(out, line);) numbers.push_back(line);
  return numbers;
}

constexpr int kSquare = 64;
constexpr int kStamp = 65;
constexpr int kNote = 66;

}  // namespace

class AnnotationHandlingTest : public AnnotationKitEditing {
 protected:
  // The fixture open in Edit Annotations.
  MainDocView* OpenEditing() {
    file_ = scratch_ / "picking.pdf";
    RunCommand("/usr/bin/python3 -c " + ShellQuote(kPickingFixture) + " " + ShellQuote(file_));
    MainDocView* view = Open(file_);
    if (!view) return nullptr;
    Act(67)->trigger();
    Act(190)->trigger();
    return Mode() == std::make_pair(4, 64) ? view : nullptr;
  }
  QVector<int> Selected(MainDocView* view) const {
    QVector<int> indices;
    for (AnnotationViewItem* item : view->GetAnnotationController()->GetSelection())
      indices.append(item->GetAnnotation()->GetAnnotationIndex());
    return indices;
  }

  fs::path file_;
};

// A click at the centre of one tiny link selects that one, also when its neighbour is
// selected and that neighbour's handles reach over it; Delete removes the link clicked.
TEST_F(AnnotationHandlingTest, AClickPicksTheTinyLinkUnderThePointer) {
  MainDocView* view = OpenEditing();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(LinkNumbers(file_).size(), 64u);
  for (const int index : {36, 37, 45, 44, 27}) {
    SCOPED_TRACE(index);
    AnnotationViewItem* link = Item(index);
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(link));
    EXPECT_EQ(Selected(view), QVector<int>{index});
  }
  // Row 4, column 5 (its neighbour on the left was picked just before).
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(36)));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(37)));
  ASSERT_EQ(Selected(view), QVector<int>{37});
  QTest::keyClick(Viewport(), Qt::Key_Delete);
  EXPECT_EQ(Stack()->GetCount(), 1);
  Act(2)->trigger();
  const std::vector<std::string> kept = LinkNumbers(file_);
  EXPECT_EQ(kept.size(), 63u);
  for (const std::string& number : kept) EXPECT_NE(number, "37");
}

// A right click on the square that is not selected selects it and shows its menu; on a
// selected stamp, its four corners show handles.
TEST_F(AnnotationHandlingTest, RightClickSelectsAndShowsTheMenuAndAStampShowsItsHandles) {
  MainDocView* view = OpenEditing();
  ASSERT_NE(view, nullptr);
  AnnotationViewItem* square = Item(kSquare);
  ASSERT_NE(square, nullptr);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(Item(3)));
  ASSERT_EQ(Selected(view), QVector<int>{3});

  QStringList entries;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator()) entries << action->text();
      menu->close();
    }
  });
  closer.start(20);
  // Through the window, which turns the right button's press into a context menu event.
  QTest::mouseClick(Viewport()->window()->windowHandle(), Qt::RightButton, {},
                    Viewport()->mapTo(Viewport()->window(), Centre(square)));
  (void)QTest::qWaitFor([&] { return !entries.isEmpty(); }, 5000);
  closer.stop();
  EXPECT_EQ(Selected(view), QVector<int>{kSquare});
  EXPECT_TRUE(entries.contains("Delete")) << entries.join('|').toStdString();

  // The stamp: a handle is a block of blue pixels on each corner.
  AnnotationViewItem* stamp = Item(kStamp);
  ASSERT_NE(stamp, nullptr);
  const auto corners = [&] {
    QGraphicsView* graphics = view->GetGraphicsView();
    const QRectF r = stamp->GetBorderRect();
    QVector<QPoint> points;
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
      points.append(graphics->mapFromScene(stamp->mapToScene(corner)));
    return points;
  };
  const auto blueAround = [](const QImage& image, QPoint at) {
    int blue = 0;
    for (int y = at.y() - 2; y <= at.y() + 2; ++y)
      for (int x = at.x() - 2; x <= at.x() + 2; ++x) {
        const QColor c = image.pixelColor(x, y);
        blue += c.blue() > 200 && c.red() < 60 && c.green() < 60 ? 1 : 0;
      }
    return blue;
  };
  const auto grab = [&] {
    QCoreApplication::processEvents();
    return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
  };
  QImage shown = grab();
  for (const QPoint& corner : corners()) EXPECT_LT(blueAround(shown, corner), 20);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(stamp));
  ASSERT_EQ(Selected(view), QVector<int>{kStamp});
  shown = grab();
  for (const QPoint& corner : corners()) EXPECT_EQ(blueAround(shown, corner), 25);
}

// The square's tooltip shows while the pointer is over it and goes when it leaves, to the
// page or out of the pages' view, also while another window is the active one.
TEST_F(AnnotationHandlingTest, TheTooltipGoesWhenThePointerLeaves) {
  MainDocView* view = OpenEditing();
  ASSERT_NE(view, nullptr);
  AnnotationViewItem* square = Item(kSquare);
  ASSERT_NE(square, nullptr);
  QWindow* handle = Viewport()->window()->windowHandle();
  const auto move = [&](QPoint at) {
    QTest::mouseEvent(QTest::MouseMove, handle, Qt::NoButton, {}, Viewport()->mapTo(Viewport()->window(), at));
    QCoreApplication::processEvents();
  };
  const QRect box = view->GetGraphicsView()->mapFromScene(square->mapToScene(square->GetBorderRect())).boundingRect();
  const auto hoverAndLeave = [&](QPoint away) {
    move(box.center() + QPoint(0, box.height()));
    move(box.center());
    EXPECT_NE(square->GetTooltip(), nullptr);
    move(away);
    EXPECT_TRUE(QTest::qWaitFor([&] { return square->GetTooltip() == nullptr; }, 2000));
  };
  for (const QPoint away : {box.bottomRight() + QPoint(60, 60), QPoint(-20, box.center().y())}) {
    SCOPED_TRACE(away.x());
    hoverAndLeave(away);
  }
  QWidget other;
  other.setGeometry(Viewport()->window()->geometry().right() + 10, 0, 100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  SCOPED_TRACE("another window active");
  hoverAndLeave(QPoint(-20, box.center().y()));
}

// The note without appearance is drawn as the appearance its first edit writes: after a move
// (which writes one) the item, drawn from the file, looks as it did before.
TEST_F(AnnotationHandlingTest, ANoteLooksAsItsWrittenAppearance) {
  MainDocView* view = OpenEditing();
  ASSERT_NE(view, nullptr);
  AnnotationViewItem* note = Item(kNote);
  ASSERT_NE(note, nullptr);
  const QImage before = AnnotationKitPaint(note);
  // The sheet in the note's yellow, its outline and lines dark; no black frame around it.
  int yellow = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      const QColor c = before.pixelColor(x, y);
      yellow += c.red() > 240 && c.green() > 240 && c.blue() < 30 ? 1 : 0;
    }
  EXPECT_GT(yellow, note->GetBorderRect().width() * note->GetBorderRect().height() / 3);
  emit note->ItemMoved(note, QPointF(12, 0));
  ASSERT_EQ(Stack()->GetCount(), 1);
  note = Item(kNote);
  ASSERT_NE(note, nullptr);
  const QImage after = AnnotationKitPaint(note);
  // The two drawings differ by their antialiased edges only.
  EXPECT_GE(ViewKitPsnr(before, after), 20.0);
  Act(2)->trigger();
  EXPECT_EQ(RunCommand("/usr/bin/python3 -c " +
                       ShellQuote("import pikepdf,sys\n"
                                  "p=pikepdf.open(sys.argv[1])\n"
                                  "a=p.pages[0].Annots[66]\n"
                                  "print('/N' in a.AP)") +
                       " " + ShellQuote(file_)),
            "True\n");
}

}  // namespace Velmora::Kax::Testing::annotationhandling_test
