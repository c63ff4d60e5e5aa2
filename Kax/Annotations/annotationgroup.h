#pragma once
// The annotations of one group move as one: a group member names the annotation it belongs
// to with IRT and a relation type of Group, and members may have members of their own. The
// members' items are drawn with their annotation's item and take no requests of their own.
#include <QPointF>

namespace Velmora::Kax {

class Annotation;

// Moves `model` and every annotation grouped below it by `offset` (page space), depth first
// in the page's order, each once and within the limits of a walk along the group links.
// Library failures reach the caller.
void MoveAnnotationGroup(Annotation* model, const QPointF& offset);

}  // namespace Velmora::Kax
