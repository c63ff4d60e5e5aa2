#pragma once
// The model of a polyline annotation: an open run through its vertices with an ending shape
// at the first and at the last vertex, a width, a dash pattern and the fill colour of closed
// endings. Vertices are scene points (y downwards).
#include <QColor>
#include <QPointF>
#include <QVector>
#include <functional>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class PolyLine;
}

namespace Velmora::Kax {

class PolyLineAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  // `annotation` is expected to be a library polyline; any other kind fails every read.
  PolyLineAnnotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page);
  ~PolyLineAnnotation() override;

  int GetType() const override { return AnnotationPolyLine; }
  // Moves the rectangle and every vertex; a zero offset re-announces both.
  void MoveBy(const QPointF& offset) override;

  // Empty on failure.
  QVector<QPointF> GetPolyLine();
  // 1 on failure.
  qreal GetLineWidth();
  // Empty on failure; solid (1, 0) unless the border style is dashed.
  DashPattern GetLineDashPattern();
  // 5 (none) for both on failure.
  void GetLineEnding(Annotations::LINE_ENDING_STYLE& start, Annotations::LINE_ENDING_STYLE& end);
  // IC as RGB; transparent without a three-component IC.
  QColor GetEndingFillColor();
  // Writes changed vertices and announces them; equal ones are only announced with `force`.
  void SetPolyLine(const QVector<QPointF>& points, bool force = false);
  // Each writes its entry and announces it; a failure writes nothing and announces nothing.
  // W of BS.
  void SetLineWidth(qreal width);
  // D and S of BS: a solid pattern draws unbroken, any other dashed.
  void SetLineDashPattern(const DashPattern& pattern);
  // LE.
  void SetLineEnding(Annotations::LINE_ENDING_STYLE start, Annotations::LINE_ENDING_STYLE end);
  // IC; transparent removes the fill of closed endings.
  void SetEndingFillColor(const QColor& color);

 signals:
  void PolyLinePositionChanged(QVector<QPointF> points);
  void LineWidthChanged(qreal width);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void LineEndingStyleChanged(Velmora::Kax::Annotations::LINE_ENDING_STYLE start,
                              Velmora::Kax::Annotations::LINE_ENDING_STYLE end);
  void EndingFillColorChanged(QColor color);

 private:
  std::function<bool(const char*, const std::function<void()>&)> LibraryCall();

  std::shared_ptr<Mosk::DAL::PolyLine> polyline_;
};

}  // namespace Velmora::Kax
