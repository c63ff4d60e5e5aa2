/*
 * Moves an annotation and the members grouped below it, using an explicit stack in place of
 * recursion so that deep nesting costs no call stack. The walk decides which members are entered,
 * and the member models fetched on the way are deleted at the end.
 */
#include "Kax/Annotations/annotationgroup.h"

#include <QPointer>
#include <memory>
#include <vector>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationthreadwalk.h"
#include "Kax/Annotations/markupannotation.h"

namespace Velmora::Kax {

void MoveAnnotationGroup(Annotation* model, const QPointF& offset) {
  if (!model) return;
  // The member models made here go when the move is over, thrown or not.
  std::vector<QPointer<Annotation>> made;
  // Declared after `made`, so it is destroyed first, while the list still exists.
  struct GroupMadeModels {
    std::vector<QPointer<Annotation>>* made;
    ~GroupMadeModels() {
      for (const QPointer<Annotation>& owned : *made)
        if (owned) delete owned.data();
    }
  } cleanup{&made};

  struct GroupLevel {
    Annotation* model;
    int depth;
  };
  AnnotationThreadWalk walk("Velmora::Kax::MoveAnnotationGroup");
  walk.Enter(model, 0);
  std::vector<GroupLevel> pending{{model, 0}};
  while (!pending.empty()) {
    const GroupLevel level = pending.back();
    pending.pop_back();
    level.model->MoveBy(offset);
    const std::shared_ptr<QVector<MarkupAnnotation*>> members = level.model->GetGroup();
    std::vector<GroupLevel> next;
    for (MarkupAnnotation* member : *members) {
      // Recorded before the walk is asked, so a refused member is deleted too.
      made.emplace_back(member);
      if (walk.Enter(member, level.depth + 1)) next.push_back({member, level.depth + 1});
    }
    // Pushed in reverse: for members A and B, A is popped first and its own members move before B.
    for (auto it = next.rbegin(); it != next.rend(); ++it) pending.push_back(*it);
  }
}

}  // namespace Velmora::Kax
