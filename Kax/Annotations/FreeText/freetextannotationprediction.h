#pragma once
// The two drag previews of a free text annotation: the whole annotation (box, callout line and
// its ending), a child of the free text scene item, and the text box alone, a child of the box's
// edit area. Both draw thin blue outlines and hold only geometry.
#include <QGraphicsItem>
#include <QVector>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationviewprediciton.h"

namespace Velmora::Kax {

class FreeTextAnnotation;

class FreeTextAnnotationViewItemPrediction : public AnnotationViewPrediciton {
  Q_OBJECT

 public:
  // Reads the box and the callout when `parent` is a free text scene item; the pen and the
  // ending from the model in any case.
  FreeTextAnnotationViewItemPrediction(FreeTextAnnotation* annotation, QGraphicsItem* parent);

  // Sets both show flags: with both clear the preview paints nothing, though it stays shown.
  void SetVisible(bool visible) override;
  QVector<QPointF> GetCalloutLine() const { return callout_; }
  void SetCalloutLine(const QVector<QPointF>& points);
  void MoveCalloutPoint(int index, qreal dx, qreal dy);
  QRectF GetBox() const { return box_; }
  void SetBox(const QRectF& box);
  void SetShowBox(bool show) { showBox_ = show; }
  void SetShowCallout(bool show) { showCallout_ = show; }

  QRectF boundingRect() const override { return extent_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  void UpdateExtent();

  FreeTextAnnotation* annotation_;
  QRectF box_;
  QRectF extent_;
  QVector<QPointF> callout_;
  Annotations::LINE_ENDING_STYLE endingStyle_ = Annotations::LineEndingNone;
  DashPattern dashPattern_;
  qreal lineWidth_ = 1;
  bool showBox_ = true;
  bool showCallout_ = true;
};

class FreeTextAnnotationEditAreaPrediction : public QGraphicsItem {
 public:
  explicit FreeTextAnnotationEditAreaPrediction(QGraphicsItem* parent) : QGraphicsItem(parent) {}

  void SetBoundingRect(const QRectF& rect);
  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QRectF rect_{0, 0, 0, 0};
};

// The points whose bounding rectangle is a free text annotation's extent: the callout, the
// outline of its ending (a circle by the corners of its square), the box's two corners.
QVector<QPointF> FreeTextExtentPoints(const QVector<QPointF>& callout, Annotations::LINE_ENDING_STYLE style,
                                      qreal lineWidth, const QRectF& box);

}  // namespace Velmora::Kax
