#pragma once
// The scene item of a link: draws the link's border, shows its highlighting mode while it is
// pressed and runs its action on a click through the view's action executer. While it is
// editable and in its edit state it is moved, or resized by eight handles, through a preview;
// a finished gesture is reported with ItemMoved or BoundingRectChanged, and an accepted
// options dialog with InDialogPropertiesChanged. It never changes its model. A page may hold
// tens of thousands of links: an item connects to its model on its first use (a scene event,
// its edit state, a deletion or its dialog); until then its model changes only through a
// command, which makes the page's items anew.
#include <QPainterPath>
#include <QPointF>
#include <QVector>

#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"
#include "Kax/Annotations/Link/linkannotation.h"
#include "Kax/Annotations/Link/linkannotationoptionsdialog.h"
#include "Kax/Annotations/annotationviewitem.h"

class QGraphicsSceneHoverEvent;

namespace Velmora::Kax {

// The blue outline that follows a link's move or resize.
class LinkAnnotationPrediction : public RectShapePrediction {
  Q_OBJECT

 public:
  LinkAnnotationPrediction(LinkAnnotation* model, QGraphicsItem* parent);

  QRectF boundingRect() const override { return rect_; }

 private:
  LinkAnnotation* model_;
};

class LinkAnnotationViewItem : public AnnotationViewItem {
  Q_OBJECT

 public:
  LinkAnnotationViewItem(LinkAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  int GetHighlightMode() const { return highlightMode_; }
  int GetBorderStyle() const { return borderStyle_; }
  bool IsPressed() const { return pressed_; }
  // The handle bits (1 left, 2 right, 4 top, 8 bottom) of the first of the eight handles, in
  // the order right, left, top, bottom, top-left, top-right, bottom-left, bottom-right, that
  // lies closer than the handle size to (x, y) (item coordinates); 0 for none.
  int HitTestHandles(qreal x, qreal y) const;

  // Not editable: follows the link. Editable: Clicked.
  void EmitClicked(QGraphicsSceneMouseEvent* event) override;
  // The preview, made the first time a gesture or a caller needs it: a page may hold tens of
  // thousands of links, few of which are ever dragged.
  AnnotationViewPrediciton* GetPrediction() override { return Preview(); }
  // Runs the link's action, or goes to its Dest, through the view's executer.
  void Follow();
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  // Outside the edit state, a link with QuadPoints takes the pointer only on its
  // quadrilaterals; without them, or with one reaching out of the Rect (which readers then
  // ignore), on the border rectangle.
  QPainterPath shape() const override;

 public slots:
  void ShowPropertiesDialog() override;
  void SetBorderRect(QRectF pageRect) override;
  void SetHighlightMode(Velmora::Kax::LINK_HIGHLIGHT_MODE mode);
  void SetBorderStyle(Velmora::Kax::BORDER_LINE_STYLE style);

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::LinkAnnotationViewItem* item,
                                 Velmora::Kax::InDialogLinkAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogLinkAnnotationProperties newProperties);

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void ConnectOwnModel() override;

 private:
  LinkAnnotationPrediction* Preview();
  void PaintBorder(QPainter* painter) const;
  void PaintHighlight(QPainter* painter) const;

  int handleFlags_ = 0;
  QPointF pressScenePosition_;
  int highlightMode_ = LinkHighlightNone;
  int borderStyle_ = BorderStyleSolid;
  bool pressed_ = false;
  // The file gives the colour as an empty array: no border is drawn.
  bool colorTransparent_ = false;
  LinkAnnotation* model_;
  LinkAnnotationPrediction* preview_ = nullptr;
  // The QuadPoints' corners in page space, four a quadrilateral, each four in order round it.
  QVector<QPointF> quadCorners_;
};

}  // namespace Velmora::Kax
