#pragma once
// The model of a rectangle annotation: the rectangle drawn is the inner rectangle, the
// annotation rectangle less the rectangle differences (RD).
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Square;
}

namespace Velmora::Kax {

class SquareAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  SquareAnnotation(std::shared_ptr<Mosk::DAL::Square> annotation, IPage* page);
  ~SquareAnnotation() override;

  int GetType() const override { return AnnotationSquare; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // 1 on failure.
  qreal GetLineWidth();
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
  // Scene space; the bounding rectangle itself without RD, a null rectangle on failure.
  QRectF GetInnerRect();

 signals:
  void LineWidthChanged(qreal width);
  void LineDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void InnerColorChanged(QColor color);
  void InnerRectChanged(QRectF rect);

 private:
  // The locked, logging library call the shared reads take.
  std::function<bool(const char*, const std::function<void()>&)> LibraryCall();

  std::shared_ptr<Mosk::DAL::Square> square_;
};

}  // namespace Velmora::Kax
