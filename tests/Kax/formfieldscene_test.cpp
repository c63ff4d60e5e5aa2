// The form-field scene item in a shown view of fieldkinds.pdf: Tab through the page's fields,
// the events a read-only field or a document without the fill permission swallows (and a save
// that then equals the input), focus reasons, the text size in the property map, the
// companions kept in step, and tool tips shown as plain text.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <map>
#include <memory>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/borderrectangle.h"
#include "Kax/AcroForms/edithoverindicatorborder.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::formfieldscene_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// Counts by type the events a hosted widget (and the viewport of a scrolling one) gets.
class RecordingEdit : public QObject {
 public:
  explicit RecordingEdit(QWidget* widget) {
    widget->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->installEventFilter(this);
  }
  int Count(QEvent::Type type) const { return counts_.count(type) ? counts_.at(type) : 0; }
  int TabPresses() const { return tabs_; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    ++counts_[e->type()];
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) ++tabs_;
    return false;
  }

 private:
  std::map<QEvent::Type, int> counts_;
  int tabs_ = 0;
};

// The form fields of a saved file as qpdf reads them, without object numbers.
const char* kQpdfFieldValues =
    "import json,subprocess,sys\n"
    "d=json.loads(subprocess.run(['qpdf','--json=2','--json-key=acroform',sys.argv[1]],capture_output=True,"
    "text=True).stdout)\n"
    "for f in d['acroform']['fields']:\n"
    "  print(f['fullname'],f['fieldtype'],f['fieldflags'],f['value'],f['defaultvalue'],f['appearancestate'],"
    "f['choices'],sep='|')\n";

std::string QpdfFieldValues(const fs::path& file) {
  return RunCommand("/usr/bin/python3 -c " + ShellQuote(kQpdfFieldValues) + " " + ShellQuote(file));
}

bool HaveOracles() { return HaveTool("qpdf") && PythonImports("import pikepdf"); }

// Items of fieldkinds.pdf's page 1: the read-only fields are the last six.
constexpr int kName = 0, kFirstReadOnly = 8, kCount = 14;

class FormFieldScene : public ::testing::Test {
 protected:
  void Open(const fs::path& file) {
    window_ = std::make_unique<ViewKitWindow>(file, QSize(900, 700));
    ASSERT_TRUE(window_->Exposed());
    ASSERT_TRUE(ViewKitWaitForVisibleImages(window_->View()));
    window_->Document()->SetDocumentInteractionMode(DocumentModeConversion, DocumentSubModeConversion);
    fields_ = window_->View()->GetPageItem(1)->GetFormFieldsControler();
    ASSERT_NE(fields_, nullptr);
    ASSERT_EQ(fields_->GetItemCount(), kCount);
    // Every item's own widget is watched (made now; hosted while its field is filled).
    for (int i = 0; i < kCount; ++i) {
      ProxyFormFieldItem* item = fields_->GetItem(i);
      if (QWidget* editor = item->GetEditor()) edits_[i] = std::make_unique<RecordingEdit>(editor);
    }
    window_->View()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_->View()));
  }
  QGraphicsView* Graphics() const { return window_->View()->GetGraphicsView(); }
  QGraphicsScene* Scene() const { return Graphics()->scene(); }
  fs::path Save(const char* name) {
    const fs::path saved = folder_ / name;
    Error err;
    window_->Document()->SaveTo(KaxOpenQPath(saved), &err);
    EXPECT_EQ(err.GetCode(), 0);
    return saved;
  }
  // Sends every editing event a user can make to the item, then a wheel turn and a move.
  void SendEditingEvents(ProxyFormFieldItem* item) {
    const QPointF centre = item->sceneBoundingRect().center();
    for (const QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease,
                                    QEvent::GraphicsSceneMouseDoubleClick}) {
      QGraphicsSceneMouseEvent mouse(type);
      mouse.setButton(Qt::LeftButton);
      mouse.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
      mouse.setScenePos(centre);
      mouse.setPos(item->mapFromScene(centre));
      Scene()->sendEvent(item, &mouse);
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    Scene()->sendEvent(item, &key);
    QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
    menu.setScenePos(centre);
    menu.setPos(item->mapFromScene(centre));
    Scene()->sendEvent(item, &menu);
    QMimeData mime;
    mime.setText("dropped");
    for (const QEvent::Type type :
         {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove, QEvent::GraphicsSceneDrop}) {
      QGraphicsSceneDragDropEvent drag(type);
      drag.setMimeData(&mime);
      drag.setScenePos(centre);
      drag.setPos(item->mapFromScene(centre));
      drag.setPossibleActions(Qt::CopyAction);
      drag.setProposedAction(Qt::CopyAction);
      Scene()->sendEvent(item, &drag);
    }
    QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
    wheel.setDelta(-120);
    wheel.setScenePos(centre);
    wheel.setPos(item->mapFromScene(centre));
    Scene()->sendEvent(item, &wheel);
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setScenePos(centre);
    move.setPos(item->mapFromScene(centre));
    Scene()->sendEvent(item, &move);
  }
  // The editing events reached none of the watched widgets in `indexes`.
  void ExpectSwallowed(std::initializer_list<int> indexes) {
    for (const int i : indexes) {
      SCOPED_TRACE(i);
      RecordingEdit* edit = edits_.at(i).get();
      for (const QEvent::Type type :
           {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
            QEvent::KeyPress, QEvent::ContextMenu, QEvent::DragEnter, QEvent::DragMove, QEvent::Drop})
        EXPECT_EQ(edit->Count(type), 0) << type;
      // Such a field hosts no widget at all: not even moves reach it.
      EXPECT_EQ(edit->Count(QEvent::MouseMove), 0);
    }
  }

  ScratchFolder folder_;
  std::unique_ptr<ViewKitWindow> window_;
  FormFieldsControler* fields_ = nullptr;
  std::map<int, std::unique_ptr<RecordingEdit>> edits_;
};

}  // namespace

TEST_F(FormFieldScene, TabCyclesThroughThePageInListOrder) {
  Open(KaxOpenFixture("fieldkinds.pdf"));
  fields_->GetItem(0)->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(Scene()->focusItem(), fields_->GetItem(0));
  const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier, Qt::AltModifier,
                                             Qt::ControlModifier | Qt::AltModifier};
  // Around the page and back to the first, read-only fields included.
  for (int step = 1; step <= kCount; ++step) {
    QTest::keyClick(Graphics(), Qt::Key_Tab, modifiers[step % 4]);
    EXPECT_EQ(Scene()->focusItem(), fields_->GetItem(step % kCount)) << step;
  }
  for (const auto& [index, edit] : edits_) EXPECT_EQ(edit->TabPresses(), 0) << index;
  // Backtab takes the proxy's usual way: it is no step forward.
  fields_->GetItem(3)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Graphics(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_NE(Scene()->focusItem(), fields_->GetItem(4));
}

TEST_F(FormFieldScene, ReadOnlyFieldsSwallowEditingEvents) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3-pikepdf";
  Open(KaxOpenFixture("fieldkinds.pdf"));
  for (int i = kFirstReadOnly; i < kCount; ++i) SendEditingEvents(fields_->GetItem(i));
  // Real clicks and keys on every read-only field, the check box and drop-down among them.
  for (int i = kFirstReadOnly; i < kCount; ++i) {
    const QPoint centre = Graphics()->mapFromScene(fields_->GetItem(i)->sceneBoundingRect().center());
    QTest::mouseClick(Graphics()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(Graphics()->viewport(), Qt::LeftButton, {}, centre);
    QTest::keyClicks(Graphics()->viewport(), "zz");
  }
  ExpectSwallowed({8, 9, 10, 11});
  // An editable field takes them.
  SendEditingEvents(fields_->GetItem(kName));
  EXPECT_GT(edits_.at(kName)->Count(QEvent::KeyPress), 0);
  EXPECT_EQ(QpdfFieldValues(Save("readonly.pdf")), QpdfFieldValues(KaxOpenFixture("fieldkinds.pdf")));
}

TEST_F(FormFieldScene, FieldsOfAFileThatMayNotBeFilledSwallowEditingEvents) {
  if (!HaveOracles()) GTEST_SKIP() << "needs qpdf and python3-pikepdf";
  const fs::path locked = folder_ / "locked.pdf";
  ASSERT_TRUE(ExitsWith("qpdf --encrypt \"\" owner 128 --use-aes=y --form=n --annotate=n -- " +
                        ShellQuote(KaxOpenFixture("fieldkinds.pdf")) + " " + ShellQuote(locked)));
  Open(locked);
  for (int i = 0; i < kCount; ++i) SendEditingEvents(fields_->GetItem(i));
  ExpectSwallowed({0, 1, 2, 3, 4, 7});
  EXPECT_EQ(QpdfFieldValues(Save("locked-saved.pdf")), QpdfFieldValues(locked));
}

TEST_F(FormFieldScene, FocusSizesCompanionsAndToolTips) {
  Open(KaxOpenFixture("fieldkinds.pdf"));
  ProxyFormFieldItem* item = fields_->GetItem(kName);
  RecordingEdit* edit = edits_.at(kName).get();
  // No particular reason: the widget is not told.
  item->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(edit->Count(QEvent::FocusIn), 0);
  Scene()->setFocusItem(nullptr);
  item->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(edit->Count(QEvent::FocusIn), 1);

  const std::shared_ptr<AcroFormField> model = item->GetModel();
  for (const auto& [size, text] : {std::pair{0.0, "Auto"}, std::pair{12.0, "12"}, std::pair{10.5, "10.5"}}) {
    model->SetTextSize(size);
    QMap<QString, QVariant> map;
    item->GetProperties(map);
    EXPECT_EQ(map.value("TextSize").toString(), text);
  }

  // The frame, the hover border and the background follow every move.
  const auto expectInStep = [&](const QRectF& expected) {
    EXPECT_EQ(item->GetGeometry(), expected);
    EXPECT_EQ(item->pos(), expected.topLeft());
    EXPECT_EQ(item->GetFrame()->rect(), expected);
    EXPECT_EQ(item->GetHoverIndicator()->rect(), QRectF(expected.toRect()));
    EXPECT_EQ(item->GetBackground()->boundingRect(), expected);
  };
  const QRectF start = item->GetGeometry();
  item->SetTop(40);
  expectInStep(QRectF(start.left(), 40, start.width(), start.height()));
  item->MoveBy(15, -5);
  expectInStep(QRectF(start.left() + 15, 35, start.width(), start.height()));
  item->SetZValue(42);
  EXPECT_EQ(item->zValue(), 42);
  EXPECT_EQ(item->GetBackground()->zValue(), 42);
  EXPECT_EQ(item->GetStoredZValue(), 42);

  // The file's tool tip is shown as it is written, markup and all.
  const QString tip = "<img src=\"file:///etc/hostname\"><b>x</b>";
  model->SetToolTip(tip);
  bool repaint = false;
  QMap<QString, QVariant> changed{{"ToolTip", tip}};
  item->UpdateAfterPropertiesEditing(repaint, changed);
  for (const QString& shown :
       {item->GetBorderRect()->toolTip(),
        ProxyFormFieldItem(nullptr, nullptr, model, nullptr).GetBorderRect()->toolTip()}) {
    QTextDocument document;
    document.setHtml(shown);
    EXPECT_EQ(document.toPlainText(), tip);
    EXPECT_EQ(shown.indexOf("<img"), -1);
  }
}

}  // namespace Velmora::Kax::Testing::formfieldscene_test
