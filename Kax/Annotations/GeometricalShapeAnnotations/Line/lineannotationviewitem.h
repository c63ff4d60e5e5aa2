#pragma once
// The scene item of a line annotation and its drag preview. The item draws the segment, its
// leader lines and its two endings; in the edit state the user drags the whole line or one
// end point, always within the page, and edits the look in the open-shape options dialog.
// Each gesture ends as a request in page space; the item follows its model's signals.
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QVector>

#include "Kax/Annotations/GeometricalShapeAnnotations/Line/lineannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/openshapeendings.h"
#include "Kax/Annotations/annotationviewprediciton.h"

namespace Velmora::Kax {

// The outline of a line under the mouse: a 1 unit wide blue segment with its endings.
class LineAnnotationPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  LineAnnotationPrediction(LineAnnotation* model, QGraphicsItem* parent);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  QLineF GetLine() const { return line_; }
  QRectF GetRect() const { return rect_; }
  // The line and both outlines; a circle by its rectangle; not grown.
  QRectF ComputeBoundingRect() const;

 public slots:
  void SetBoundingRect(const QRectF& rect) override;
  void SetLine(QLineF line);
  void SetDashPattern(Velmora::Kax::DashPattern pattern);
  void SetLineEndingStyle(Velmora::Kax::Annotations::LINE_ENDING_STYLE start,
                          Velmora::Kax::Annotations::LINE_ENDING_STYLE end);

 private:
  QLineF line_;
  OpenShapeEndings::Outline startOutline_;
  OpenShapeEndings::Outline endOutline_;
  QRectF rect_;
  DashPattern dashPattern_;
  Annotations::LINE_ENDING_STYLE startStyle_ = Annotations::LineEndingNone;
  Annotations::LINE_ENDING_STYLE endStyle_ = Annotations::LineEndingNone;
  qreal lineWidth_ = 1;
  // The length of a page unit on the item's page, the endings' scale.
  qreal unit_ = 1;
  LineAnnotation* model_;
  QPen pen_;
};

class LineAnnotationViewItem : public GeometricalShapeAnnotationViewItem {
  Q_OBJECT

 public:
  LineAnnotationViewItem(LineAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);
  ~LineAnnotationViewItem() override;

  QRectF boundingRect() const override;
  QPainterPath shape() const override { return hitPath_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  QLineF GetLine() const { return line_; }
  QVector<QLineF> GetLeaderLines() const { return leaderLines_; }
  Annotations::LINE_ENDING_STYLE GetStartStyle() const { return startStyle_; }
  Annotations::LINE_ENDING_STYLE GetEndStyle() const { return endStyle_; }
  // Whether `pos` lies closer than the handle size to an end point.
  bool IsOverEndPoint(const QPointF& pos) const;
  // 0 near the start point, 1 near the end point, 2 elsewhere.
  int GetEndPointAt(const QPointF& pos) const;
  // The line and its outlines grown by the pen thickness.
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
  void SetLineCoordinates(QPointF start, QPointF end);
  void SetBorderRect(QRectF pageRect) override;

 signals:
  void LineCoordindatesChanged(Velmora::Kax::LineAnnotationViewItem* item, QRectF oldRect, QLineF oldLine,
                               QRectF newRect, QLineF newLine);
  void InDialogPropertiesChanged(Velmora::Kax::LineAnnotationViewItem* item,
                                 Velmora::Kax::InDialogOpenShapeProperties oldProperties, QRectF oldRect,
                                 Velmora::Kax::InDialogOpenShapeProperties newProperties, QRectF newRect);

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  // Unused: the line has its own exchange.
  InDialogClosedShapeProperties ReadModelProperties() override { return {}; }

  friend struct OpenShapeEndings::ItemSteps;

 private:
  QVector<QLineF> BuildLeaderLines() const;
  QPainterPath BuildShapePath() const;
  void BuildOutlines();
  // Shape rectangle and selection outline.
  void UpdateShapeRect();
  QLineF PreviewLineOf(const QLineF& line) const;

  int endPointGrabbed_ = 0;
  QPointF lastPressPosition_;
  OpenShapeEndings::Outline startOutline_;
  OpenShapeEndings::Outline endOutline_;
  QLineF line_;
  QVector<QLineF> leaderLines_;
  Annotations::LINE_ENDING_STYLE startStyle_ = Annotations::LineEndingNone;
  Annotations::LINE_ENDING_STYLE endStyle_ = Annotations::LineEndingNone;
  int grabbedEnd_ = 2;
  QPainterPath hitPath_;
  LineAnnotation* model_;
  QPen handlePen_;
  LineAnnotationPrediction* preview_ = nullptr;
  // Where the preview's corner stood when the move began, in item coordinates.
  QPointF moveStartCorner_;
};

}  // namespace Velmora::Kax
