/*
 * Shows the scene without a frame or scroll bars and leaves input events ignored, so that Qt
 * offers them to the parent widget. The release, move and double-click overrides run the base
 * class first, for the scene's items, and ignore the event afterwards, because the base may have
 * accepted it.
 */
#include "Kax/Views/graphicsview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "Kax/Views/graphicsscene.h"

namespace Velmora::Kax {

GraphicsView::GraphicsView(QWidget* parent) : QGraphicsView(parent), scene_(new GraphicsScene(this)) {
  setScene(scene_);
  setStyleSheet(QStringLiteral("background: transparent"));
  setWindowOpacity(0);
  setFrameStyle(0);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setObjectName(QStringLiteral("GraphicsView"));
}

void GraphicsView::mousePressEvent(QMouseEvent* event) {
  // QGraphicsView accepts the press only when a scene item takes it.
  event->ignore();
  QGraphicsView::mousePressEvent(event);
}

void GraphicsView::mouseReleaseEvent(QMouseEvent* event) {
  QGraphicsView::mouseReleaseEvent(event);
  event->ignore();
}

void GraphicsView::mouseMoveEvent(QMouseEvent* event) {
  QGraphicsView::mouseMoveEvent(event);
  event->ignore();
}

void GraphicsView::mouseDoubleClickEvent(QMouseEvent* event) {
  QGraphicsView::mouseDoubleClickEvent(event);
  event->ignore();
}

void GraphicsView::wheelEvent(QWheelEvent* event) { event->ignore(); }

void GraphicsView::keyPressEvent(QKeyEvent* event) {
  QGraphicsView::keyPressEvent(event);
  // While an item has the focus, the base class alone decides whether the key is used up.
  if (!scene_->focusItem()) event->ignore();
}

// Starting at 0, 0 with the view's own size makes scene and viewport coordinates coincide.
void GraphicsView::resizeEvent(QResizeEvent*) { scene_->setSceneRect(0, 0, width(), height()); }

}  // namespace Velmora::Kax
