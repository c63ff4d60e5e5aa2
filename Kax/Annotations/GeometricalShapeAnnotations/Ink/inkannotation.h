#pragma once
// The model of an ink annotation: free-hand strokes, each a run of points in scene space (the
// library's points with y negated), drawn with the annotation's line width and dash pattern.
#include <QPointF>
#include <QVector>
#include <functional>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Ink;
}

namespace Velmora::Kax {

// One stroke.
using Line = QVector<QPointF>;

class InkAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  InkAnnotation(std::shared_ptr<Mosk::DAL::Ink> annotation, IPage* page);
  ~InkAnnotation() override;

  int GetType() const override { return AnnotationInk; }
  // Moves the rectangle and every point, keeping the file's appearance as it is; a zero
  // offset re-announces both.
  void MoveBy(const QPointF& offset) override;

  // Empty on failure, also for a stroke with an odd count of numbers.
  QVector<Line> GetLines();
  // 1 on failure.
  qreal GetLineWidth();
  // A dashed border's dashes and phase; any other style draws solid (1, 0). Empty on failure.
  DashPattern GetLineDashPattern();
  // Writes changed strokes and announces them; equal strokes are only announced with `notify`.
  // With `keepAppearance` the file's appearance stays (a move: readers place it on the moved
  // rectangle); otherwise the strokes replace it.
  void SetLines(const QVector<Line>& lines, bool notify = true, bool keepAppearance = false);
  // Writes the strokes' width (W of BS) and tells LineWidthChanged.
  void SetLineWidth(qreal width);
  // D and S of BS, written and announced: a solid pattern draws unbroken, any other dashed.
  void SetLineDashPattern(const DashPattern& pattern);

 signals:
  void LinesPositionChanged(QVector<Velmora::Kax::Line> lines);
  void LineWidthChanged(qreal width);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);

 private:
  std::function<bool(const char*, const std::function<void()>&)> LibraryCall();

  std::shared_ptr<Mosk::DAL::Ink> ink_;
};

}  // namespace Velmora::Kax
