#pragma once
// What the tests of the annotation items share: the model of a page's annotation by its
// index, the item the view's own controller shows for it, and a window on a PDF at zoom 1 in
// the annotation editing mode, its page 1 drawn, on whose annotation layer the tests put their
// items; a page item in a scene without a view;
// a mouse drag sent to an item, and a hook on the modal dialog that opens next; an item
// painted alone; a copy of annots.pdf changed by a pikepdf script; the fixture of the tests
// that edit annotations in the program's window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/maintabbar.h"
#include "Kax/Widgets/maintabwidget.h"
#include "Kax/Widgets/mainwindow.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/maincontroller.h"
#include "Kax/undostack.h"
#include "tests/Kax/documentkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/openingkit.h"
#include "tests/Kax/viewkit.h"
#include "tests/Kax/windowkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing {

// The model of the page's annotation at `index`, or null.
template <class Model>
Model* AnnotationKitModel(IPage* page, int index) {
  const auto models = static_cast<PdfPage*>(page)->GetAnnotations();
  for (Annotation* model : *models)
    if (model->GetAnnotationIndex() == index) return dynamic_cast<Model*>(model);
  return nullptr;
}

struct AnnotationKitWindow {
  ViewKitWindow kit;
  MainDocViewPageItem* page = nullptr;

  explicit AnnotationKitWindow(const std::filesystem::path& file) : kit(file) {}

  // In the annotation editing mode, whose pages take the mouse on their annotation layer. The
  // view's own annotation controller goes with the items it made: the tests put their own.
  bool Ready() {
    if (!kit.Exposed()) return false;
    if (AnnotationController* own = kit.View()->GetAnnotationController()) {
      kit.View()->SetAnnotationController(nullptr);
      const QVector<AnnotationViewItem*> made = own->GetItems();
      for (AnnotationViewItem* item : made) delete item;
      delete own;
    }
    kit.Document()->SetDocumentInteractionMode(DocumentModePdfEditing, DocumentSubModeAnnotations);
    if (!ViewKitWaitForVisibleImages(kit.View())) return false;
    page = kit.View()->GetPageItem(1);
    return page != nullptr;
  }
  IPage* Page() { return kit.Document()->GetPage(1); }
  QGraphicsView* Graphics() { return kit.View()->GetGraphicsView(); }
  QGraphicsItem* Layer() { return page->GetLayerItem(MainDocViewPageItem::AnnotationLayer); }
  // A new item of the annotation at `index` on the layer; null when there is no such model.
  template <class Item, class Model>
  Item* Make(int index) {
    Model* model = AnnotationKitModel<Model>(Page(), index);
    return model ? new Item(model, page, Layer()) : nullptr;
  }
  QImage Grab() {
    QCoreApplication::processEvents();
    return Graphics()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
  }
};

// The shown item of the annotation at `index` of page `pageNo` that `view`'s own controller
// made; null when there is none. Every command reloads its page, so ask again after each.
inline AnnotationViewItem* AnnotationKitShownItem(MainDocView* view, int index, quint32 pageNo = 1) {
  AnnotationController* controller = view ? view->GetAnnotationController() : nullptr;
  if (!controller) return nullptr;
  for (AnnotationViewItem* item : controller->GetItems())
    if (item->isVisible() && item->GetPageItem()->GetPageNo() == pageNo &&
        item->GetAnnotation()->GetAnnotationIndex() == index)
      return item;
  return nullptr;
}

// A page item of `file`'s page 1 in a scene without a view.
struct AnnotationKitScene {
  PdfDocument document;
  QGraphicsScene scene;
  MainDocViewPageItem* page = nullptr;

  explicit AnnotationKitScene(const std::filesystem::path& file)
      : document(KaxOpenQPath(file), QString(), nullptr) {
    page = new MainDocViewPageItem(static_cast<PdfPage*>(document.GetPage(1)), nullptr);
    scene.addItem(page);
  }
  template <class Model>
  Model* ModelAt(int index) {
    return AnnotationKitModel<Model>(document.GetPage(1), index);
  }
  template <class Item, class Model>
  std::unique_ptr<Item> Make(int index) {
    Model* model = ModelAt<Model>(index);
    if (!model) return nullptr;
    return std::make_unique<Item>(model, page, page->GetLayerItem(MainDocViewPageItem::AnnotationLayer));
  }
  // Item units per page unit.
  double Unit() const {
    return page->MapPointFromPage(QPointF(100, 0)).x() / 100 - page->MapPointFromPage({}).x() / 100;
  }
};

// Sends one mouse event of `button` to `item` (item coordinates); a release holds no button.
inline void AnnotationKitSend(QGraphicsItem* item, QEvent::Type type, QPointF at, QPointF last,
                              Qt::MouseButton button = Qt::LeftButton) {
  QGraphicsSceneMouseEvent event(type);
  event.setPos(at);
  event.setLastPos(last);
  event.setScenePos(item->mapToScene(at));
  event.setLastScenePos(item->mapToScene(last));
  event.setButton(button);
  event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::MouseButtons(Qt::NoButton)
                                                             : Qt::MouseButtons(button));
  event.setAccepted(false);
  item->scene()->sendEvent(item, &event);
}

// Sends a press at `from`, moves to `to` with `button` and releases there (item
// coordinates). Without `release` the button stays held; equal points with `release` false
// then release only.
inline void AnnotationKitDrag(QGraphicsItem* item, QPointF from, QPointF to, bool release = true,
                              Qt::MouseButton button = Qt::LeftButton) {
  const bool releaseOnly = from == to && !release;
  if (!releaseOnly) AnnotationKitSend(item, QEvent::GraphicsSceneMousePress, from, from, button);
  if (from != to) AnnotationKitSend(item, QEvent::GraphicsSceneMouseMove, to, from, button);
  if (release || releaseOnly) AnnotationKitSend(item, QEvent::GraphicsSceneMouseRelease, to, to, button);
}

// Runs `act` on the modal dialog that opens next, once it shows.
template <class Dialog>
void AnnotationKitOnDialog(const std::function<void(Dialog*)>& act) {
  QTimer::singleShot(0, [act] {
    (void)QTest::qWaitFor([] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; },
                          10000);
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) act(dialog);
  });
}

// The item painted alone on white with a margin of 10, in item coordinates from `*origin`;
// with `children`, its visible children other than embedded widgets over it.
inline QImage AnnotationKitPaint(QGraphicsItem* item, QPointF* origin = nullptr, bool children = false) {
  const QRectF box = item->boundingRect().adjusted(-10, -10, 10, 10);
  QImage image(box.size().toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(-box.topLeft());
  item->paint(&painter, nullptr, nullptr);
  if (children)
    for (QGraphicsItem* child : item->childItems())
      if (child->isVisible() && !dynamic_cast<QGraphicsProxyWidget*>(child)) {
        painter.save();
        painter.setTransform(child->itemTransform(item), true);
        child->paint(&painter, nullptr, nullptr);
        painter.restore();
      }
  if (origin) *origin = box.topLeft();
  return image;
}

// Runs the pikepdf `script` with annots.pdf and then `outputs` as its arguments.
inline void AnnotationKitVariant(const char* script, const std::vector<std::filesystem::path>& outputs) {
  std::string command = "/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(script) + " " +
                        Velmora::Testing::ShellQuote(KaxOpenFixture("annots.pdf"));
  for (const auto& output : outputs) command += " " + Velmora::Testing::ShellQuote(output);
  Velmora::Testing::RunCommand(command);
}

// The copy of annots.pdf that a pikepdf script writes as its only output, `name` in a scratch
// folder of its own, where the script may leave more files.
struct AnnotationKitVariantFile {
  Velmora::Testing::ScratchFolder folder;
  std::filesystem::path file;

  AnnotationKitVariantFile(const char* script, const char* name) : file(folder.Path() / name) {
    AnnotationKitVariant(script, {file});
  }
};

// The opening of the scripts below: annots.pdf open as `pdf`, its page 1's annotations as
// `annots`, and `add(**entries)`, which appends an indirect annotation dictionary to them.
inline constexpr const char* kAnnotationKitAddingOpening = R"PY(
import sys, pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
def add(**entries):
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, **entries)))
)PY";

// The two copies of annots.pdf that a pikepdf script writes in a scratch folder of their own:
// the full copy `fullName` as its first output and "bare.pdf" as its second. The script is run
// after the opening above.
struct AnnotationKitFullAndBare {
  Velmora::Testing::ScratchFolder folder;
  std::filesystem::path full;
  std::filesystem::path bare;

  AnnotationKitFullAndBare(const char* script, const char* fullName)
      : full(folder.Path() / fullName), bare(folder.Path() / "bare.pdf") {
    AnnotationKitVariant((std::string(kAnnotationKitAddingOpening) + script).c_str(), {full, bare});
  }
};

// The program's window with its main controller, a PDF opened through the open dialog
// (Ctrl+O answered with the file): the mode, the registered actions, the tab's label, the undo
// stack and page 1's annotation items of the view shown. Skipped without pikepdf.
class AnnotationKitEditing : public ::testing::Test, protected KaxWindowKit {
 protected:
  void SetUp() override {
    KaxOpenStartLibraries();
    if (!Velmora::Testing::HaveTool("python3") ||
        !Velmora::Testing::PythonImports("import pikepdf"))
      GTEST_SKIP() << "pikepdf is needed";
    ASSERT_TRUE(StartWindow());
  }
  void TearDown() override { CloseWindow(); }
  MainDocView* Open(const std::filesystem::path& file) {
    OpenThroughDialog(file);
    MainDocView* view = window_->GetMainTabWidget()->GetDocView(0);
    if (view) (void)ViewKitWaitForVisibleImages(view);
    return view;
  }
  static Action* Act(int id) { return ActionManager::Instance()->GetAction(id); }
  QString Label() const {
    MainTabWidget* tabs = window_->GetMainTabWidget();
    QLabel* label = tabs->GetMainTabBar()->GetTabLabel(0);
    return label ? label->text() : QString();
  }
  // The item of page 1's annotation at `index`.
  AnnotationViewItem* Item(int index) const {
    AnnotationController* annotations = controller_->GetCurrentView()->GetAnnotationController();
    for (AnnotationViewItem* item : annotations->GetItems())
      if (item->isVisible() && item->GetPageItem()->GetPageNo() == 1 &&
          item->GetAnnotation()->GetAnnotationIndex() == index)
        return item;
    return nullptr;
  }
  // Where the centre of an item is in the pages' viewport.
  QPoint Centre(AnnotationViewItem* item) const {
    QGraphicsView* graphics = controller_->GetCurrentView()->GetGraphicsView();
    return graphics->mapFromScene(item->mapToScene(item->GetBorderRect().center()));
  }
  QWidget* Viewport() const { return controller_->GetCurrentView()->GetGraphicsView()->viewport(); }
  UndoStack* Stack() const {
    return qobject_cast<PdfDocument*>(controller_->GetCurrentView()->GetDocument())->GetUndoStack();
  }
  // Indices, types and rectangles of the items of page 1, as the controller holds them.
  std::map<int, std::pair<int, QRectF>> Items() const {
    std::map<int, std::pair<int, QRectF>> out;
    for (AnnotationViewItem* item : controller_->GetCurrentView()->GetAnnotationController()->GetItems())
      if (item->isVisible() && item->GetPageItem()->GetPageNo() == 1) {
        Annotation* model = item->GetAnnotation();
        out[model->GetAnnotationIndex()] = {model->GetType(), model->GetBoundingRect()};
      }
    return out;
  }

  Velmora::Testing::ScratchFolder scratch_;
};

}  // namespace Velmora::Kax::Testing
