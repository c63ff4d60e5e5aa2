#include "Kax/maindocviewpageitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <cmath>

#include "Kax/Conversion/customgraphicspathitem.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/formfieldscontroler.h"
#include "Kax/ipage.h"
#include "Kax/pageitemmousehandler.h"

namespace Velmora::Kax {

namespace {

int PageItemPixels(double length) { return std::max(1, static_cast<int>(std::ceil(length - 1e-6))); }

}  // namespace

MainDocViewPageItem::MainDocViewPageItem(IPage* page, double pixelsPerUnit, QGraphicsItem* parent)
    : QGraphicsObject(parent),
      page_(page),
      noOpHandler_(new NoOpPageItemMouseHandler(this)),
      acroFormHandler_(new AcroFormPageItemMouseHandler(this)),
      annotationHandler_(new AnnotationPageItemMouseHandler(this)),
      cecHandler_(new CECPageItemMouseHandler(this)),
      tokenEditHandler_(new TokenEditMouseHandler(this)),
      noOpKeyHandler_(new NoOpPageItemKeyHandler(this)),
      mouseHandler_(noOpHandler_),
      keyHandler_(noOpKeyHandler_),
      formFieldsControler_(new FormFieldsControler(this)) {
  // The tools of the editing modes follow the pointer.
  setAcceptHoverEvents(true);
  const QRectF crop = page->GetCropBox();
  imageSize_ =
      QSize(PageItemPixels(crop.width() * pixelsPerUnit), PageItemPixels(crop.height() * pixelsPerUnit));
  const int w = imageSize_.width();
  const int h = imageSize_.height();
  // The page's rotation turns clockwise; the item's axes are y downwards, as QPainter's.
  int rotation = ((page->GetRotation() % 360) + 360) % 360;
  rotation -= rotation % 90;
  switch (rotation) {
    case 90:
      imageToItem_ = QTransform(0, 1, -1, 0, h, 0);
      bounds_ = QRectF(0, 0, h, w);
      break;
    case 180:
      imageToItem_ = QTransform(-1, 0, 0, -1, w, h);
      bounds_ = QRectF(0, 0, w, h);
      break;
    case 270:
      imageToItem_ = QTransform(0, -1, 1, 0, 0, w);
      bounds_ = QRectF(0, 0, h, w);
      break;
    default:
      bounds_ = QRectF(0, 0, w, h);
      break;
  }
  pageToItem_ = QTransform::fromTranslate(-crop.left(), -crop.top()) *
                QTransform::fromScale(pixelsPerUnit, pixelsPerUnit) * imageToItem_;
  conversionOutline_ = CreateSelectionOutlineItem(this);
  snapshotOutline_ = CreateSelectionOutlineItem(this);
  if (auto* conversionPage = qobject_cast<BasicConversionPage*>(page)) {
    connect(conversionPage, &BasicConversionPage::ConversionSelectionChanged, this,
            &MainDocViewPageItem::OnPageConversionSelectionChanged);
  }
}

void MainDocViewPageItem::SetImage(const QImage& image) {
  image_ = image;
  update();
  // The page's kind and tokens are known once it is drawn: whether it goes through OCR, and a
  // whole-page selection drawn as its tokens.
  if (auto* conversionPage = qobject_cast<BasicConversionPage*>(page_)) {
    conversionPage->UpdateOCRSettings();
    if (conversionPage->IsWholePageSelected()) OnPageConversionSelectionChanged();
  }
}

QRectF MainDocViewPageItem::MapRectFromPage(const QRectF& rect) const { return pageToItem_.mapRect(rect); }

QPointF MainDocViewPageItem::MapPointToPage(const QPointF& point) const {
  return pageToItem_.inverted().map(point);
}

QRectF MainDocViewPageItem::MapRectToPage(const QRectF& rect) const {
  return pageToItem_.inverted().mapRect(rect);
}

QRectF MainDocViewPageItem::boundingRect() const { return bounds_; }

void MainDocViewPageItem::SetSnapshotSelection(const QRectF& rect) {
  QPainterPath path;
  if (rect.width() > 0 && rect.height() > 0) path.addRect(rect);
  snapshotOutline_->SetPath(path);
}

QRectF MainDocViewPageItem::GetSnapshotSelection() const { return snapshotOutline_->path().boundingRect(); }

void MainDocViewPageItem::SetInteractiveConversionSelection(const QRectF& rect) {
  auto* page = qobject_cast<BasicConversionPage*>(page_);
  QPainterPath path;
  if (!page || page->IsOCRPage()) {
    path.addRect(rect);
  } else {
    const QRectF onPage = MapRectToPage(rect);
    for (const QRectF& token : page->GetConversionTokenRects()) {
      if (token.intersects(onPage)) path.addRect(MapRectFromPage(token));
    }
  }
  interactiveConversionPath_ = path;
  conversionOutline_->SetPath(committedConversionPath_ + interactiveConversionPath_);
}

void MainDocViewPageItem::ClearInteractiveConversionSelection() {
  if (interactiveConversionPath_.isEmpty()) return;
  interactiveConversionPath_ = QPainterPath();
  conversionOutline_->SetPath(committedConversionPath_);
}

void MainDocViewPageItem::SetConversionSelectionVisible(bool visible) {
  conversionOutline_->SetPaintingEnabled(visible);
  conversionOutline_->update();
}

void MainDocViewPageItem::OnPageConversionSelectionChanged() {
  auto* page = qobject_cast<BasicConversionPage*>(page_);
  if (!page) return;
  const bool areaMode = page->IsOCRPage();
  QPainterPath path;
  if (page->IsWholePageSelected()) {
    if (areaMode) {
      path.addRect(bounds_);
    } else {
      for (const QRectF& token : page->GetConversionTokenRects()) path.addRect(MapRectFromPage(token));
    }
  } else {
    for (const QRectF& area : *page->GetConversionAreas()) {
      if (areaMode) {
        path.addRect(MapRectFromPage(area));
      } else {
        for (const QRectF& token : page->GetConversionTokenRectsIn(area))
          path.addRect(MapRectFromPage(token));
      }
    }
  }
  committedConversionPath_ = path;
  conversionOutline_->SetPath(committedConversionPath_ + interactiveConversionPath_);
}

void MainDocViewPageItem::SetInteractionMode(DocumentInteractionMode mode,
                                             DocumentInteractionSubMode subMode) {
  NoOpPageItemMouseHandler* handler = noOpHandler_;
  if (mode == DocumentModePdfEditing) {
    switch (subMode) {
      case DocumentSubModeFormFields:
        handler = acroFormHandler_;
        break;
      case DocumentSubModeAnnotations:
        handler = annotationHandler_;
        break;
      case DocumentSubModePageContent:
        handler = tokenEditHandler_;
        break;
      default:
        break;
    }
  } else if (mode == DocumentModeConversion && subMode == DocumentSubModeCustomSpreadsheet) {
    handler = cecHandler_;
  }
  mouseHandler_ = handler;
  // Form-field editing has a key handler of its own, which does nothing as well.
  keyHandler_ = noOpKeyHandler_;
  // The conversion selection shows in the conversion modes, the snapshot area in its own;
  // other modes that are not editing or read-only leave both as they are.
  if (mode == DocumentModeConversion || mode == DocumentModePdfEditing || mode == DocumentModeReadOnly) {
    conversionOutline_->setVisible(
        mode == DocumentModeConversion &&
        (subMode == DocumentSubModeConversion || subMode == DocumentSubModeCustomSpreadsheet));
    snapshotOutline_->setVisible(mode == DocumentModeConversion && subMode == DocumentSubModeSnapshot);
  }
}

void MainDocViewPageItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  QGraphicsObject::hoverEnterEvent(event);
  mouseHandler_->OnHoverEnter(event);
}

void MainDocViewPageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  QGraphicsObject::hoverMoveEvent(event);
  mouseHandler_->OnHoverMove(event);
}

void MainDocViewPageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
  QGraphicsObject::hoverLeaveEvent(event);
  mouseHandler_->OnHoverLeave(event);
}

void MainDocViewPageItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsObject::mousePressEvent(event);
  mouseHandler_->OnMousePress(event);
}

void MainDocViewPageItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsObject::mouseMoveEvent(event);
  mouseHandler_->OnMouseMove(event);
}

void MainDocViewPageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsObject::mouseReleaseEvent(event);
  mouseHandler_->OnMouseRelease(event);
}

void MainDocViewPageItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsObject::mouseDoubleClickEvent(event);
  mouseHandler_->OnMouseDoubleClick(event);
}

void MainDocViewPageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  mouseHandler_->OnContextMenu(event);
  QGraphicsObject::contextMenuEvent(event);
}

void MainDocViewPageItem::keyPressEvent(QKeyEvent* event) {
  keyHandler_->OnKeyPress(this, event);
  QGraphicsObject::keyPressEvent(event);
}

void MainDocViewPageItem::keyReleaseEvent(QKeyEvent* event) {
  keyHandler_->OnKeyRelease(this, event);
  QGraphicsObject::keyReleaseEvent(event);
}

void MainDocViewPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (image_.isNull()) {
    painter->fillRect(bounds_, Qt::white);
  } else {
    painter->save();
    painter->setTransform(imageToItem_, true);
    painter->drawImage(QRectF(QPointF(0, 0), QSizeF(imageSize_)), image_);
    painter->restore();
  }
  if (!searchHighlight_.isEmpty()) painter->fillRect(searchHighlight_, QColor(0, 120, 215, 90));
}

}  // namespace Velmora::Kax
