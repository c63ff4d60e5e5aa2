#pragma once
// What the tests of the annotation items share: the model of a page's annotation by its
// index, and a window on a PDF at zoom 1 in the annotation editing mode, its page 1 drawn,
// on whose annotation layer the tests put their items.
#include <QCoreApplication>
#include <QGraphicsView>
#include <QImage>
#include <filesystem>

#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/documentinteraction.h"
#include "Kax/maindocviewpageitem.h"
#include "tests/Kax/viewkit.h"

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

  // In the annotation editing mode, whose pages take the mouse on their annotation layer.
  bool Ready() {
    if (!kit.Exposed()) return false;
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

}  // namespace Velmora::Kax::Testing
