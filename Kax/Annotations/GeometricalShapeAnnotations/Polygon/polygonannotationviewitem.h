#pragma once
// The scene item of a polygon annotation: the filled polygon with its border, drawn straight,
// as a chain of cloud arcs or (a dimension) not at all; moved by a drag or reshaped one
// vertex at a time through a preview. A cloud polygon keeps its blue preview shown.
#include <QMap>
#include <QPainterPath>
#include <QPolygonF>

#include "Kax/Annotations/GeometricalShapeAnnotations/Polygon/polygonannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"

namespace Velmora::Kax {

class PolygonAnnotationPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  PolygonAnnotationPrediction(PolygonAnnotation* model, QGraphicsItem* parent);

  QPolygonF GetPolygon() const { return vertices_; }
  QPointF GetVertex(int index) const { return vertices_.value(index); }
  void SetVertex(int index, const QPointF& point);
  // The vertices' rectangle.
  QRectF GetRect() const { return rect_; }
  QRectF boundingRect() const override { return rect_.adjusted(-5, -5, 5, 5); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  // The preview follows its vertices only.
  void SetBoundingRect(const QRectF&) override {}
  void SetPolygon(QPolygonF vertices);
  void SetDashPattern(Velmora::Kax::DashPattern pattern);

 private:
  QRectF rect_;
  QPolygonF vertices_;
  DashPattern dashPattern_;
  PolygonAnnotation* model_;
};

class PolygonAnnotationViewItem : public GeometricalShapeAnnotationViewItem {
  Q_OBJECT

 public:
  PolygonAnnotationViewItem(PolygonAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  QPolygonF GetVertices() const { return vertices_; }
  int GetIntention() const { return intent_; }
  // The arcs of each edge of a cloud polygon: start angles, spans (1/16 degree), rectangles.
  QMap<int, QVector<QRectF>> GetCloudRects() const { return cloudRects_; }
  // Whether a vertex lies closer than the handle size to `point`.
  bool IsNearVertex(const QPointF& point) const { return VertexIndexAt(point) < vertices_.size(); }
  // The first such vertex, or the vertex count.
  int VertexIndexAt(const QPointF& point) const;

  QPainterPath shape() const override { return hitPath_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void SetBorderRect(QRectF pageRect) override;
  void SetColor(QColor color) override;
  void SetFillColor(QColor color) override;
  void ShowPropertiesDialog() override;
  void SetPolygon(QPolygonF pageVertices);

 signals:
  void PolygonPointsCoordindateChanged(Velmora::Kax::PolygonAnnotationViewItem* item, QRectF oldRect,
                                       QPolygonF oldPolygon, QRectF newRect, QPolygonF newPolygon);
  void InDialogPropertiesChanged(Velmora::Kax::PolygonAnnotationViewItem* item,
                                 Velmora::Kax::InDialogClosedShapeProperties oldProperties,
                                 Velmora::Kax::InDialogClosedShapeProperties newProperties);

 protected:
  InDialogClosedShapeProperties ReadModelProperties() override { return ClosedShapeRecordOf(model_); }
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  // The border pen: cosmetic, the pen thickness, the dash pattern, the drawn colour.
  QPen OutlinePen() const;
  void UpdateCloudArcs();
  // The hit path: the filled polygon, or a band of twice the pen thickness along its border.
  void UpdateShapePaths();
  void TakeVertices(const QPolygonF& vertices);

  int grabFlag_ = 0;
  int grabbedVertex_ = 0;
  QPolygonF vertices_;
  QPainterPath outlinePath_;
  QMap<int, QVector<qreal>> cloudStartAngles_;
  QMap<int, QVector<qreal>> cloudSpanAngles_;
  QMap<int, QVector<QRectF>> cloudRects_;
  int intent_ = 0;
  PolygonAnnotation* model_;
  QPainterPath hitPath_;
  QPointF pressPosition_;
  PolygonAnnotationPrediction* preview_ = nullptr;
};

}  // namespace Velmora::Kax
