/*
 * Gives the shared options form a pattern that accepts whole numbers up to 100.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/closedshapeoptionsdialog.h"

namespace Velmora::Kax {

ClosedShapeOptionsDialog::ClosedShapeOptionsDialog(QWidget* parent)
    : ShapeOptionsForm(QStringLiteral("[0-9]{1,2}|100"), 210, parent) {}

}  // namespace Velmora::Kax
