// Annotations in the program's window on pages whose crop box lies inside a larger media box,
// upright and turned, as other producers write them (stamps and inks with hand-written
// appearance streams): a locked stamp refuses the Delete key, its menu's Delete entry and a
// drag; an unlocked stamp the file put partly beyond the crop box follows the pointer; inks
// drawn over each other all show, as pdftoppm draws them. The lock also keeps the properties a
// dialog would change; a crop box written with indirect numbers is kept.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Kax/Annotations/markupannotation.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/bubblehintcontroller.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/ipage.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/menukit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::annotationediting_pagebox_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

std::string Stream(const std::string& dictionary, const std::string& content) {
  return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream";
}

// A page of media box [0 0 400 460] and crop box [50 60 350 400], turned by `rotate`, with a
// grey content square and two stamps whose appearances are drawn by hand: a locked one
// (F 644: Print, Locked, LockedContents) at [230 80 340 150] and an unlocked one at `rect`.
void WriteStampPage(const fs::path& file, int rotate, const std::string& rect) {
  KaxOpenWritePdf(
      file,
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 460] /CropBox [50 60 350 400] /Rotate " +
           std::to_string(rotate) + " /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
       Stream("", "0.85 g 60 70 280 320 re f"),
       "<< /Type /Annot /Subtype /Stamp /Rect [230 80 340 150] /F 644 /Name /Approved /T (Office) "
       "/AP << /N 7 0 R >> >>",
       "<< /Type /Annot /Subtype /Stamp /Rect [" + rect + "] /F 4 /Name /Draft /AP << /N 8 0 R >> >>",
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 120 80]",
              "0.8 0 0 rg 0 0 120 80 re f 1 1 1 rg 6 6 108 68 re f 0.8 0 0 rg 20 30 80 20 re f"),
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 160 155]",
              "0 0.5 0 rg 0 0 160 155 re f 1 1 1 rg 8 8 144 139 re f 0 0.5 0 rg 20 60 120 30 re f")});
}

// Page 1's annotations, one line each: F, the Rect's numbers and the appearance's bytes.
const char* kStampDump =
    "import pikepdf,sys\n"
    "p=pikepdf.open(sys.argv[1])\n"
    "for a in p.pages[0].Annots:\n"
    "  print(int(a.get('/F',0)),' '.join('%.3f'%float(v) for v in a.Rect),a.AP.N.read_bytes().hex(),sep='|')\n";

struct StampLine {
  int flags = 0;
  std::vector<double> rect;
  std::string appearance;
};

std::vector<StampLine> StampDump(const fs::path& file) {
  std::vector<StampLine> lines;
  std::istringstream out(RunCommand("/usr/bin/python3 -c " + ShellQuote(kStampDump) + " " + ShellQuote(file)));
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    StampLine entry;
    std::string flags, rect;
    std::getline(fields, flags, '|');
    std::getline(fields, rect, '|');
    std::getline(fields, entry.appearance, '|');
    entry.flags = std::stoi(flags);
    std::istringstream numbers(rect);
    for (double v; numbers >> v;) entry.rect.push_back(v);
    lines.push_back(entry);
  }
  return lines;
}

}  // namespace

class AnnotationPageBoxTest : public AnnotationKitEditing {
 protected:
  // A test that stopped before saving leaves nothing for closing the window to ask about.
  void TearDown() override {
    MainTabWidget* tabs = window_ ? window_->GetMainTabWidget() : nullptr;
    if (tabs && tabs->count() > 0 && tabs->GetDocView(0))
      while (Stack()->CanUndo()) Act(12)->trigger();
    AnnotationKitEditing::TearDown();
  }
};

// Each case turns the page and drags the unlocked stamp towards the sides of the crop box it
// overhangs, by (dx, dy) pixels of the screen; the Rect moves by `moved` page units per pixel.
TEST_F(AnnotationPageBoxTest, LockedStampStaysAndAnUnlockedOneFollowsThePointer) {
  struct Case {
    int rotate;
    const char* rect;
    std::vector<double> original;
    QPoint drag;
    // Page units of x and y per screen pixel of x and y.
    double xPerDx, xPerDy, yPerDx, yPerDy;
  };
  const Case cases[] = {
      // Upright: beyond the crop box's right and top sides, dragged right and up.
      {0, "200 250 360 405", {200, 250, 360, 405}, QPoint(40, -40), 1, 0, 0, -1},
      // Turned a quarter clockwise: the page's left side is on top and its bottom on the left.
      {90, "40 55 200 210", {40, 55, 200, 210}, QPoint(-40, -40), 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    const fs::path file = scratch_ / ("stamps" + std::to_string(c.rotate) + ".pdf");
    WriteStampPage(file, c.rotate, c.rect);
    const std::vector<StampLine> before = StampDump(file);
    ASSERT_EQ(before.size(), 2u);
    // Ctrl+O opens the file: the window takes the keyboard again after the last case.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    MainDocView* view = Open(file);
    ASSERT_NE(view, nullptr);
    Act(67)->trigger();
    Act(190)->trigger();
    ASSERT_EQ(Mode(), std::make_pair(4, 64));
    AnnotationController* annotations = view->GetAnnotationController();

    // The locked stamp: selected by a click, the Delete key tells why it stays.
    AnnotationViewItem* locked = Item(0);
    ASSERT_NE(locked, nullptr);
    const QRectF lockedRect = locked->GetAnnotation()->GetBoundingRect();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(locked));
    ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{locked});
    {
      QString told;
      AnswerModal message(IsA<QMessageBox>, [&told](QWidget* box) {
        told = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
      });
      QTest::keyClick(Viewport(), Qt::Key_Delete);
      EXPECT_TRUE(message.Wait());
      EXPECT_TRUE(told.contains("locked")) << told.toStdString();
    }
    EXPECT_EQ(Stack()->GetCount(), 0);
    ASSERT_EQ(Item(0), locked);
    EXPECT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{locked});

    // Its menu offers Delete disabled.
    {
      bool deleteEnabled = true;
      MenuAnswerer answer([&deleteEnabled](QMenu* menu) {
        if (QAction* entry = MenuKitEntry(menu, "Delete")) deleteEnabled = entry->isEnabled();
        menu->close();
      });
      const QPoint at = Centre(locked);
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, Viewport()->mapToGlobal(at));
      QApplication::sendEvent(Viewport(), &event);
      EXPECT_EQ(answer.Count(), 1);
      EXPECT_FALSE(deleteEnabled);
    }

    // A drag over it, from its middle and from a corner handle, moves and resizes nothing.
    const QRect lockedBox =
        view->GetGraphicsView()->mapFromScene(locked->mapToScene(locked->GetBorderRect())).boundingRect();
    for (const QPoint& from : {Centre(locked), lockedBox.bottomRight()}) {
      QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
      QTest::mouseMove(Viewport(), from + QPoint(20, 20));
      QTest::mouseMove(Viewport(), from + QPoint(40, 40));
      QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, from + QPoint(40, 40));
    }
    EXPECT_EQ(Stack()->GetCount(), 0);
    ASSERT_NE(Item(0), nullptr);
    EXPECT_EQ(Item(0)->GetAnnotation()->GetBoundingRect(), lockedRect);

    // The unlocked stamp: its corner on the sides it overhangs, dragged outwards, grows it
    // there; then the whole stamp follows the pointer further that way.
    AnnotationViewItem* stamp = Item(1);
    ASSERT_NE(stamp, nullptr);
    const MainDocViewPageItem* page = stamp->GetPageItem();
    const double pixelsPerUnit = page->GetScaleX() * page->scale();
    const double dx = (c.xPerDx * c.drag.x() + c.xPerDy * c.drag.y()) / pixelsPerUnit;
    const double dy = (c.yPerDx * c.drag.x() + c.yPerDy * c.drag.y()) / pixelsPerUnit;
    // The Rect's numbers whose edges the drags take outwards: x2 or x1, y2 or y1.
    const int xEdge = dx > 0 ? 2 : 0, yEdge = dy > 0 ? 3 : 1;
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, Centre(stamp));
    ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{stamp});
    const QRect box =
        view->GetGraphicsView()->mapFromScene(stamp->mapToScene(stamp->GetBorderRect())).boundingRect();
    const QPoint corner(c.drag.x() > 0 ? box.right() : box.left(), c.drag.y() > 0 ? box.bottom() : box.top());
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(Viewport(), corner + c.drag / 10);
    QTest::mouseMove(Viewport(), corner + c.drag / 5);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, corner + c.drag / 5);
    EXPECT_EQ(Stack()->GetCount(), 1);
    stamp = Item(1);
    ASSERT_NE(stamp, nullptr);
    const QRectF grown = stamp->GetAnnotation()->GetBoundingRect();
    const std::vector<double> resized = {grown.left(), -grown.bottom(), grown.right(), -grown.top()};
    for (int i = 0; i < 4; ++i) {
      const double outwards = i < 2 ? c.original[i] - resized[i] : resized[i] - c.original[i];
      if (i == xEdge || i == yEdge)
        EXPECT_GT(outwards, 2.0) << i;
      else
        EXPECT_NEAR(outwards, 0.0, 1.0) << i;
    }

    const QPoint from = Centre(stamp);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, from);
    ASSERT_EQ(annotations->GetSelection(), QVector<AnnotationViewItem*>{stamp});
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Viewport(), from + c.drag / 2);
    QTest::mouseMove(Viewport(), from + c.drag);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, from + c.drag);
    EXPECT_EQ(Stack()->GetCount(), 2);
    Act(2)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Label().endsWith(" *"); }, 10000));

    const std::vector<StampLine> after = StampDump(file);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].flags, 644);
    EXPECT_EQ(after[0].rect, before[0].rect);
    EXPECT_EQ(after[0].appearance, before[0].appearance);
    ASSERT_EQ(after[1].rect.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(after[1].rect[i], resized[i] + (i % 2 == 0 ? dx : dy), 1.0) << i;
    EXPECT_EQ(after[1].appearance, before[1].appearance);
    // The saved file's tab goes for the next case.
    window_->GetMainTabWidget()->CloseTab(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->GetMainTabWidget()->count() == 0; }, 10000));
  }
}

// The lock forbids changing the properties as well: the locked stamp's dialog accepted with a new
// opacity and author changes nothing and says why, while the unlocked stamp's takes them.
TEST_F(AnnotationPageBoxTest, ALockedAnnotationsPropertiesStayAsTheyAre) {
  const fs::path file = scratch_ / "locked-properties.pdf";
  WriteStampPage(file, 0, "200 250 360 405");
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  Act(67)->trigger();
  Act(190)->trigger();
  ASSERT_EQ(Mode(), std::make_pair(4, 64));
  struct Row {
    int index;
    bool locked;
  };
  for (const Row& row : {Row{0, true}, Row{1, false}}) {
    SCOPED_TRACE(row.index);
    AnnotationViewItem* item = Item(row.index);
    ASSERT_NE(item, nullptr);
    auto* model = qobject_cast<MarkupAnnotation*>(item->GetAnnotation());
    ASSERT_NE(model, nullptr);
    const QString title = model->GetTitle();
    const int commands = Stack()->GetCount();
    AnnotationKitOnDialog<MarkupAnnotationOptionsDialog>([](MarkupAnnotationOptionsDialog* dialog) {
      dialog->findChild<QSlider*>(QStringLiteral("m_opacitySlider"))->setValue(40);
      dialog->findChild<QLineEdit*>(QStringLiteral("m_titleLineEdit"))->setText(QStringLiteral("Someone else"));
      dialog->accept();
    });
    QString told;
    AnswerModal message(IsA<KaxInfoMessageDialog>, [&told](QWidget* dialog) {
      told = MessageText(dialog);
      ClickButton(dialog, QStringLiteral("m_okButton"));
    });
    item->ShowPropertiesDialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    item = Item(row.index);
    ASSERT_NE(item, nullptr);
    model = qobject_cast<MarkupAnnotation*>(item->GetAnnotation());
    if (row.locked) {
      EXPECT_TRUE(message.Wait());
      EXPECT_TRUE(told.contains(QLatin1String("locked"))) << told.toStdString();
      EXPECT_EQ(Stack()->GetCount(), commands);
      EXPECT_DOUBLE_EQ(model->GetOpacity(), 1.0);
      EXPECT_EQ(model->GetTitle(), title);
    } else {
      EXPECT_FALSE(message.Answered());
      EXPECT_EQ(Stack()->GetCount(), commands + 1);
      EXPECT_NEAR(model->GetOpacity(), 0.4, 0.01);
      EXPECT_EQ(model->GetTitle(), QStringLiteral("Someone else"));
    }
  }
}

// A crop box whose numbers are indirect objects, as some producers write every number: the page
// is shown at its crop box, not at its media box.
TEST_F(AnnotationPageBoxTest, ACropBoxOfIndirectNumbersIsKept) {
  const fs::path file = scratch_ / "indirect-cropbox.pdf";
  KaxOpenWritePdf(file, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 460] /CropBox [5 0 R 6 0 R 7 0 R 8 0 R] "
                         "/Contents 4 0 R >>",
                         Stream("", "0.85 g 60 70 280 320 re f"), "50", "60", "350.5", "400"});
  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  MainDocViewPageItem* page = view->GetPageItem(1);
  ASSERT_NE(page, nullptr);
  const QRectF crop = page->GetPage()->GetCropBox();
  EXPECT_NEAR(crop.width(), 300.5, 1e-6);
  EXPECT_NEAR(crop.height(), 340, 1e-6);
  const QRectF shown = page->boundingRect();
  EXPECT_NEAR(shown.width() / shown.height(), 300.5 / 340, 0.01);
}

// An "A" drawn by two inks, the crossbar's rectangle inside the legs', in both orders: on the
// screen every pixel pdftoppm draws in ink is ink, also where one ink's rectangle lies over the
// other's strokes.
TEST_F(AnnotationPageBoxTest, OverlappingInksAllShowAsPdftoppmDrawsThem) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is needed";
  // One ink: its Rect, its strokes in page units, its appearance drawn in dark blue, 8 wide,
  // with round ends, relative to the Rect's corner.
  struct Ink {
    std::vector<double> rect;
    std::vector<std::vector<double>> strokes;
  };
  const Ink inks[] = {
      {{90, 290, 230, 490}, {{100, 300, 160, 480, 220, 300}}},   // legs, then
      {{115, 370, 205, 400}, {{125, 385, 195, 385}}},            // the crossbar over them;
      {{315, 370, 405, 400}, {{325, 385, 395, 385}}},            // a crossbar, then
      {{290, 290, 430, 490}, {{300, 300, 360, 480, 420, 300}}},  // the legs over it.
  };
  const auto number = [](double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 560] "
                                     "/Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>"};
  std::vector<std::string> appearances;
  for (std::size_t i = 0; i < std::size(inks); ++i) {
    const Ink& ink = inks[i];
    std::string list, drawing = "0 0 0.6 RG 8 w 1 J 1 j\n";
    for (const auto& stroke : ink.strokes) {
      list += "[";
      for (std::size_t k = 0; k < stroke.size(); k += 2) {
        list += number(stroke[k]) + " " + number(stroke[k + 1]) + " ";
        drawing += number(stroke[k] - ink.rect[0]) + " " + number(stroke[k + 1] - ink.rect[1]) +
                   (k == 0 ? " m\n" : " l\n");
      }
      list += "]";
      drawing += "S\n";
    }
    const std::string rect =
        number(ink.rect[0]) + " " + number(ink.rect[1]) + " " + number(ink.rect[2]) + " " + number(ink.rect[3]);
    bodies.push_back("<< /Type /Annot /Subtype /Ink /Rect [" + rect + "] /F 4 /C [0 0 0.6] /BS << /W 8 >> /InkList [" +
                     list + "] /AP << /N " + std::to_string(8 + i) + " 0 R >> >>");
    appearances.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 " + number(ink.rect[2] - ink.rect[0]) +
                                     " " + number(ink.rect[3] - ink.rect[1]) + "]",
                                 drawing));
  }
  bodies.insert(bodies.end(), appearances.begin(), appearances.end());
  const fs::path file = scratch_ / "inks.pdf";
  KaxOpenWritePdf(file, bodies);
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -singlefile -png " + ShellQuote(file) + " " +
             ShellQuote(scratch_ / "reference"));
  const QImage reference =
      QImage(QString::fromStdString((scratch_ / "reference.png").string())).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(reference.isNull());

  MainDocView* view = Open(file);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        AnnotationController* annotations = view->GetAnnotationController();
        return annotations && !annotations->HasPendingItems(1) && annotations->GetItems().size() == 4;
      },
      30000));
  MainDocViewPageItem* page = view->GetPageItem(1);
  ASSERT_NE(page, nullptr);
  // The hint balloon would cover part of the page.
  window_->GetBubbleHintController()->SetBubblesEnabled(false);
  window_->GetBubbleHintController()->HideBubble();
  ASSERT_EQ(page->GetImage().size(), reference.size()) << "the page at 96 dpi";
  const auto dark = [](QColor c) { return c.blue() > 80 && c.red() < 80 && c.green() < 80; };
  // Pixels pdftoppm draws fully in ink, away from the strokes' anti-aliased edges.
  const auto solid = [&](int x, int y) {
    for (int v = -1; v <= 1; ++v)
      for (int u = -1; u <= 1; ++u)
        if (!dark(reference.pixelColor(x + u, y + v))) return false;
    return true;
  };
  int inked = 0, missing = 0, underRects = 0;
  std::string firstMissing;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QRect part;
        const QImage shown = ViewKitGrabItem(view, page, &part);
        if (shown.isNull()) return false;
        inked = missing = underRects = 0;
        for (int y = 1; y + 1 < reference.height(); ++y)
          for (int x = 1; x + 1 < reference.width(); ++x) {
            if (!solid(x, y) || !part.contains(x, y)) continue;
            ++inked;
            // Where a later ink's rectangle lies over an earlier one's strokes.
            const double ux = x * 72.0 / 96, uy = 560 - y * 72.0 / 96;
            const bool covered = (ux > 115 && ux < 205 && uy > 370 && uy < 400 && (ux < 140 || ux > 180)) ||
                                 (ux > 315 && ux < 405 && uy > 370 && uy < 400);
            underRects += covered ? 1 : 0;
            if (!dark(shown.pixelColor(x - part.left(), y - part.top()))) {
              if (missing++ == 0) firstMissing = std::to_string(x) + "," + std::to_string(y);
            }
          }
        return inked > 0 && missing == 0;
      },
      10000))
      << missing << " of " << inked << " ink pixels missing on the screen, the first at " << firstMissing;
  EXPECT_GT(underRects, 100) << "ink pixels under a later ink's rectangle";
}

}  // namespace Velmora::Kax::Testing::annotationediting_pagebox_test
