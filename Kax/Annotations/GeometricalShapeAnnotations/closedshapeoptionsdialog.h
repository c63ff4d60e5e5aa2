#pragma once
// The options dialog of the circle, square and polygon annotations.
#include "Kax/Annotations/GeometricalShapeAnnotations/shapeoptionsform.h"

namespace Velmora::Kax {

class ClosedShapeOptionsDialog : public ShapeOptionsForm {
  Q_OBJECT

 public:
  explicit ClosedShapeOptionsDialog(QWidget* parent = nullptr);
};

}  // namespace Velmora::Kax
