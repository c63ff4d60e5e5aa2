#pragma once
// The model of a polygon annotation: a closed run through its vertices with an intent, a plain
// polygon, a cloud or a dimension. Vertices are scene points (y downwards); the library's
// closing repetition of the first point is not kept.
#include <QPolygonF>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Polygon;
}

namespace Velmora::Kax {

class PolygonAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  // What GetIntention answers.
  enum Intention : int { IntentionNone = 0, IntentionCloud = 1, IntentionDimension = 2 };

  PolygonAnnotation(std::shared_ptr<Mosk::DAL::Polygon> annotation, IPage* page);
  ~PolygonAnnotation() override;

  int GetType() const override { return AnnotationPolygon; }
  // Moves the rectangle and every vertex; a zero offset re-announces both.
  void MoveBy(const QPointF& offset) override;

  // 1 on failure.
  qreal GetLineWidth();
  // 0 on failure, also for an intent the library does not know.
  int GetIntention();
  // Empty on failure.
  QPolygonF GetPolygon();
  // Empty on failure; solid (1, 0) unless the border style is dashed.
  DashPattern GetLineDashPattern();
  // Transparent without a three-component interior colour.
  QColor GetInnerColor();
  // Each writes a changed value and emits its signal; equal values emit only when `force` is set.
  void SetLineWidth(qreal width, bool force = false);
  // D and S of BS, written and announced: a solid pattern draws unbroken, any other dashed.
  void SetLineDashPattern(const DashPattern& pattern);
  // A transparent colour writes an empty IC: no fill.
  void SetInnerColor(const QColor& color, bool force = false);
  // Writes changed vertices, closing the stored list, and announces them; equal vertices are
  // only announced with `force`.
  void SetPolygon(const QPolygonF& vertices, bool force = false);

 signals:
  void LineWidthChanged(qreal width);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void InnerColorChanged(QColor color);
  void PolygonPositionChanged(QPolygonF vertices);

 private:
  // The locked, logging library call the shared reads take.
  std::function<bool(const char*, const std::function<void()>&)> LibraryCall();

  std::shared_ptr<Mosk::DAL::Polygon> polygon_;
};

}  // namespace Velmora::Kax
