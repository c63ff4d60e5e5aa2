#pragma once
// The scene item of an ink annotation: the file's appearance where it has one (its curves as
// drawn), else its strokes drawn as open polylines. In the edit state
// it shows the eight handles of its border rectangle; dragging a handle scales every stroke
// about the opposite handle, dragging a stroke moves them all. A drag changes only the
// preview; the release reports the change and waits for the model.
#include <QPainterPath>
#include <QVector>

#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotation.h"
#include "Kax/Annotations/GeometricalShapeAnnotations/geometricalshapeannotationviewitem.h"

namespace Velmora::Kax {

// The values the ink options dialog edits.
struct InDialogInkAnnotationProperties {
  QColor color;
  qreal lineWidth = 0;
  qreal opacity = 0;
  DashPattern dashPattern;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogInkAnnotationProperties& other) const {
    return color == other.color && lineWidth == other.lineWidth && opacity == other.opacity &&
           dashPattern == other.dashPattern && title == other.title && subject == other.subject;
  }
};

// The drag preview: the strokes in blue inside its rectangle. Scaling maps every point about
// the anchor, the opposite handle of the one grabbed.
class InkAnnotationPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  InkAnnotationPrediction(InkAnnotation* model, QGraphicsItem* parent);

  // Scales the strokes about the anchor to the new size; an axis whose size is 0 keeps its
  // factor 1.
  void SetRectSize(qreal width, qreal height) override;
  // Takes `rect` as its rectangle, so that a gesture starts from the item's geometry again.
  void SetBoundingRect(const QRectF& rect) override;
  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  // Moves the preview by (dx, dy) while its strokes and anchor stay where they are on the page.
  void Translate(qreal dx, qreal dy);
  void SetLines(const QVector<Line>& lines);
  QVector<Line> GetLines() const { return lines_; }
  QRectF GetRect() const { return rect_; }
  QPointF GetAnchor() const { return anchor_; }
  void SetAnchor(const QPointF& anchor) { anchor_ = anchor; }
  DashPattern GetDashPattern() const { return dashPattern_; }

 public slots:
  void SetDashPattern(Velmora::Kax::DashPattern pattern) { dashPattern_ = pattern; }

 private:
  QVector<Line> lines_;
  DashPattern dashPattern_;
  QRectF rect_;
  InkAnnotation* model_;
  QPointF anchor_;
  qreal scaleX_ = 1;
  qreal scaleY_ = 1;
};

class InkAnnotationViewItem : public GeometricalShapeAnnotationViewItem {
  Q_OBJECT

 public:
  InkAnnotationViewItem(InkAnnotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  // The strokes in item coordinates.
  QVector<Line> GetLines() const { return lines_; }
  // The bands around the strokes, 3 units each side and 5 beyond their ends.
  QPainterPath GetStrokeOutline() const { return strokeOutline_; }
  // The handle bits (1 left, 2 right, 4 top, 8 bottom) at `point`; the anchor of the last
  // handle hit becomes the preview's.
  int HitTest(const QPointF& point);

  void SetEditState(bool editState) override;
  QPainterPath shape() const override { return currentShape_; }
  // The border rectangle's, and the strokes' wherever they leave it (a Rect that does not
  // hold the InkList): they are drawn whole.
  QRectF boundingRect() const override {
    return GeometricalShapeAnnotationViewItem::boundingRect() | strokeOutline_.boundingRect();
  }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;
  // Takes the model's strokes.
  void SetLines(QVector<Velmora::Kax::Line> lines);
  void SetBorderRect(QRectF pageRect) override;

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::InkAnnotationViewItem* item,
                                 Velmora::Kax::InDialogInkAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogInkAnnotationProperties newProperties);
  void BorderRectScaled(Velmora::Kax::InkAnnotationViewItem* item, QRectF oldRect,
                        QVector<Velmora::Kax::Line> oldLines, QRectF newRect,
                        QVector<Velmora::Kax::Line> newLines);

 protected:
  InDialogClosedShapeProperties ReadModelProperties() override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void UpdateShapePaths();
  // The preview's rectangle and strokes back on the item's.
  void ResetPreview();
  // Moves the preview's grabbed edges by the event's step, within the page and 5 units apart.
  void ScalePreview(QGraphicsSceneMouseEvent* event);

  InkAnnotation* model_;
  QVector<Line> lines_;
  QPainterPath currentShape_;
  QPainterPath strokeOutline_;
  QPainterPath editOutline_;
  int grabFlags_ = 0;
  QPointF pressPosition_;
  InkAnnotationPrediction* preview_ = nullptr;
  // While the options dialog previews its choices on the item, the file's appearance does
  // not stand for what it shows.
  bool previewing_ = false;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogInkAnnotationProperties)
