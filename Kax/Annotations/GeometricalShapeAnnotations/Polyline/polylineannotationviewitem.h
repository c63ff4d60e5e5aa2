#pragma once
// The scene item of a polyline annotation and its drag preview. The item draws the open run
// through its vertices and the endings at its first and last vertex; in the edit state the
// user drags the whole polyline or one vertex, always within the page, and edits the look in
// the open-shape options dialog. Each gesture ends as a request in page space.
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QVector>

#include "Kax/Annotations/GeometricalShapeAnnotations/Polyline/polylineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeendings.h"
#include "Kax/Annotations/annotationviewprediciton.h"

namespace Velmora::Kax {

// The outline of a polyline under the mouse: 1 unit wide and blue, with its endings.
class PolyLineAnnotationPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  PolyLineAnnotationPrediction(PolyLineAnnotation* model, QGraphicsItem* parent);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  // Only announces a geometry change: the rectangle follows the vertices.
  void SetBoundingRect(const QRectF& rect) override;
  QRectF GetRect() const { return rect_; }
  QVector<QPointF> GetPoints() const { return vertices_; }
  QPointF GetVertex(int index) const { return vertices_.value(index); }
  void SetVertex(int index, const QPointF& point);
  void SetPoints(const QVector<QPointF>& points);

 public slots:
  void SetDashPattern(Velmora::Kax::DashPattern pattern) { dashPattern_ = pattern; }
  void SetLineEndingStyle(Velmora::Kax::Annotations::LINE_ENDING_STYLE start,
                          Velmora::Kax::Annotations::LINE_ENDING_STYLE end);
  void SetLineWidth(qreal width) { lineWidth_ = width; }

 private:
  // The rectangle the preview is drawn in: the vertices and both endings.
  QRectF PreviewRect() const;
  void BuildStartOutline();
  void BuildEndOutline();

  QPolygonF vertices_;
  OpenShapeEndings::Outline startOutline_;
  OpenShapeEndings::Outline endOutline_;
  QRectF rect_;
  DashPattern dashPattern_;
  Annotations::LINE_ENDING_STYLE startStyle_ = Annotations::LineEndingNone;
  Annotations::LINE_ENDING_STYLE endStyle_ = Annotations::LineEndingNone;
  qreal lineWidth_ = 1;
  // The length of a page unit on the item's page, the endings' scale.
  qreal unit_ = 1;
  PolyLineAnnotation* model_;
  QPen pen_;
};

class PolyLineAnnotationViewItem : public GeometricalShapeAnnotationViewItem {
  Q_OBJECT

 public:
  PolyLineAnnotationViewItem(PolyLineAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);
  ~PolyLineAnnotationViewItem() override;

  QRectF boundingRect() const override;
  QPainterPath shape() const override { return hitPath_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  QPolygonF GetVertices() const { return vertices_; }
  Annotations::LINE_ENDING_STYLE GetStartStyle() const { return startStyle_; }
  Annotations::LINE_ENDING_STYLE GetEndStyle() const { return endStyle_; }
  // 3 closer than the handle size to a vertex, else 2.
  int HitVertex(const QPointF& pos) const;
  // The first vertex closer than the handle size, or the vertex count.
  int VertexIndexAt(const QPointF& pos) const;
  // The vertices and outlines grown by the pen thickness.
  QRectF ComputeShapeRect() const;
  // Takes the model's width, dash pattern, opacity, colours, endings and rectangle again.
  void RestoreFromModel() { OpenShapeEndings::Restore(this, model_); }

 public slots:
  void ShowPropertiesDialog() override;
  // `which` 0 is the start, 1 the end; others are ignored.
  void SetLineEnding(quint32 which, Velmora::Kax::Annotations::LINE_ENDING_STYLE style);
  void SetLineEndings(Velmora::Kax::Annotations::LINE_ENDING_STYLE start,
                      Velmora::Kax::Annotations::LINE_ENDING_STYLE end);
  void SetPenThickness(qreal thickness) override;
  // Page space, as the model announces it.
  void SetPolyLinePoints(QVector<QPointF> points);
  void SetBorderRect(QRectF pageRect) override;

 signals:
  void PolyLineCoordindatesChanged(Velmora::Kax::PolyLineAnnotationViewItem* item, QRectF oldRect,
                                   QVector<QPointF> oldPoints, QRectF newRect, QVector<QPointF> newPoints);
  void InDialogPropertiesChanged(Velmora::Kax::PolyLineAnnotationViewItem* item,
                                 Velmora::Kax::InDialogOpenShapeProperties oldProperties, QRectF oldRect,
                                 Velmora::Kax::InDialogOpenShapeProperties newProperties, QRectF newRect);

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  // Unused: the polyline has its own exchange.
  InDialogClosedShapeProperties ReadModelProperties() override { return {}; }

  friend struct OpenShapeEndings::ItemSteps;

 private:
  bool HasEndings() const;
  // Both outlines and fill paths, when there are endings to build.
  void BuildEndings();
  void BuildEnding(bool start);
  QPainterPath BuildShapePath() const;
  void UpdateShapeRect();
  QVector<QPointF> PreviewPointsOf(const QPolygonF& vertices) const;

  int hitCode_ = 0;
  int grabbedVertex_ = 0;
  QPolygonF vertices_;
  OpenShapeEndings::Outline startOutline_;
  OpenShapeEndings::Outline endOutline_;
  QPainterPath startFillPath_;
  QPainterPath endFillPath_;
  Annotations::LINE_ENDING_STYLE startStyle_ = Annotations::LineEndingNone;
  Annotations::LINE_ENDING_STYLE endStyle_ = Annotations::LineEndingNone;
  QPainterPath hitPath_;
  QPointF lastPressPosition_;
  PolyLineAnnotation* model_;
  QPen handlePen_;
  PolyLineAnnotationPrediction* preview_ = nullptr;
  // Where the preview's corner stood when the move began, in item coordinates.
  QPointF moveStartCorner_;
};

}  // namespace Velmora::Kax
