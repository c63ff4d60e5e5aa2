#pragma once
// The model of a rubber stamp annotation: which standard stamp its name gives, and the box
// and matrix of its normal appearance, which fit the stamp into its rectangle, and the write
// of that matrix.
#include <QRectF>
#include <QString>
#include <QTransform>

#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Mosk::DAL {
class Stamp;
}

namespace Velmora::Kax {

class StampAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  // The code of a name outside the standard stamps, shown as a box without text.
  static constexpr int kOtherStamp = 99;

  StampAnnotation(std::shared_ptr<Mosk::DAL::Stamp> annotation, IPage* page);
  ~StampAnnotation() override;

  int GetType() const override { return AnnotationStamp; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // The stamp's code (0 to 35) from its name, compared exactly; 99 for any other name and on
  // failure.
  int GetStampType();
  // The code of a name as read by GetStampType.
  static int StampTypeOfName(const QString& name);
  // The normal appearance's box, spanning (x1, y2) and (x2, y1): only its size is used. The
  // annotation's rectangle on failure.
  QRectF GetAPBoundingBox();
  // The normal appearance's matrix for a y axis pointing down, without its translation; the
  // identity on failure.
  QTransform GetTransformationMatrix();
  // Writes a changed matrix (of the kind GetTransformationMatrix answers) as the appearance's
  // matrix, keeping the appearance, and emits RotationChanged; an equal one only emits, and
  // only with `force`. The stamp is drawn turned by it inside its rectangle.
  void SetTransformationMatrix(const QTransform& matrix, bool force = false);

 signals:
  void RotationChanged(QTransform matrix);

 private:
  std::shared_ptr<Mosk::DAL::Stamp> stamp_;
};

}  // namespace Velmora::Kax
