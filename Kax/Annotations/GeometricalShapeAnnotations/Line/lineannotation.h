#pragma once
// The model of a line annotation: a segment between two points with an ending shape at each
// end, optional leader lines across its end points, a width, a dash pattern and the fill
// colour of closed endings. Points are scene points (y downwards).
#include <QColor>
#include <QPointF>
#include <QVector>
#include <functional>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Line;
}

namespace Velmora::Kax {

// Where a line's caption stands: inside the line or above it.
enum CAPTION_POSITIONING : int { CaptionInline = 0, CaptionTop = 1 };

class LineAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  // `annotation` is expected to be a library line; any other kind fails every line read.
  LineAnnotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page);
  ~LineAnnotation() override;

  int GetType() const override { return AnnotationLine; }
  // Moves the rectangle and both points; a zero offset re-announces both.
  void MoveBy(const QPointF& offset) override;

  // The start and the end point; empty on failure.
  QVector<QPointF> GetLineCoordinates();
  // LL and LLE; 0 when the entry is absent (both are optional, 0 by default), without a log
  // line or a failure; 0 on failure.
  qreal GetLeaderLineLength();
  qreal GetLeaderLineExtensionLength();
  // 1 on failure.
  qreal GetLineWidth();
  // Empty on failure; solid (1, 0) unless the border style is dashed.
  DashPattern GetLineDashPattern();
  // 5 (none) for both on failure.
  void GetLineEnding(Annotations::LINE_ENDING_STYLE& start, Annotations::LINE_ENDING_STYLE& end);
  // IC as RGB; transparent without a three-component IC.
  QColor GetEndingFillColor();
  // Writes changed points and announces them; equal points are only announced with `force`.
  void SetLineCoordinates(const QPointF& start, const QPointF& end, bool force = false);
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
  void LineCoordinatesChanged(QPointF start, QPointF end);
  void LeaderLineLengthChanged(qreal length);
  void LeaderLineExtensionLengthChanged(qreal length);
  void LeaderLineOffsetLengthChanged(qreal length);
  void LineWidthChanged(qreal width);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void DisplayCaptionChanged(bool display);
  void CaptionPositioningChanged(Velmora::Kax::CAPTION_POSITIONING positioning);
  void CaptionOffsetChanged(qreal offset, bool horizontal);
  void EndingStyleChanged(Velmora::Kax::Annotations::LINE_ENDING_STYLE start,
                          Velmora::Kax::Annotations::LINE_ENDING_STYLE end);
  void EndingFillColorChanged(QColor color);

 private:
  // The locked, logging library call; a model over another kind of annotation fails it.
  std::function<bool(const char*, const std::function<void()>&)> LibraryCall();

  std::shared_ptr<Mosk::DAL::Line> line_;
};

}  // namespace Velmora::Kax
