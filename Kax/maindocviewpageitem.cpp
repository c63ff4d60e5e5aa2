#include "Kax/maindocviewpageitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "Kax/formfieldscontroler.h"
#include "Kax/ipage.h"
#include "Kax/pageitemmousehandler.h"

namespace Velmora::Kax {

MainDocViewPageItem::MainDocViewPageItem(IPage* page, BasicDocView* view, QGraphicsItem* parent)
    : BasicPageItem(page, view, parent),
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
}

void MainDocViewPageItem::SetSnapshotSelection(const QRectF& rect) {
  snapshotSelection_ = rect;
  update();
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
}

void MainDocViewPageItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverEnterEvent(event);
  mouseHandler_->OnHoverEnter(event);
}

void MainDocViewPageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverMoveEvent(event);
  mouseHandler_->OnHoverMove(event);
}

void MainDocViewPageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverLeaveEvent(event);
  mouseHandler_->OnHoverLeave(event);
}

void MainDocViewPageItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mousePressEvent(event);
  mouseHandler_->OnMousePress(event);
}

void MainDocViewPageItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseMoveEvent(event);
  mouseHandler_->OnMouseMove(event);
}

void MainDocViewPageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseReleaseEvent(event);
  mouseHandler_->OnMouseRelease(event);
}

void MainDocViewPageItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseDoubleClickEvent(event);
  mouseHandler_->OnMouseDoubleClick(event);
}

void MainDocViewPageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  mouseHandler_->OnContextMenu(event);
  BasicPageItem::contextMenuEvent(event);
}

void MainDocViewPageItem::keyPressEvent(QKeyEvent* event) {
  keyHandler_->OnKeyPress(this, event);
  BasicPageItem::keyPressEvent(event);
}

void MainDocViewPageItem::keyReleaseEvent(QKeyEvent* event) {
  keyHandler_->OnKeyRelease(this, event);
  BasicPageItem::keyReleaseEvent(event);
}

void MainDocViewPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  BasicPageItem::paint(painter, option, widget);
  if (snapshotSelection_.width() > 0 && snapshotSelection_.height() > 0) {
    painter->save();
    painter->setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(snapshotSelection_);
    painter->restore();
  }
}

}  // namespace Velmora::Kax
