#pragma once
// The bound of one walk along the reply or group links of annotations: each annotation of
// the file is entered once, no deeper than Limits::kMaxAnnotationThreadDepth levels below the
// start and no more than Limits::kMaxAnnotationThreadSize in all. A walk that had to leave
// something out says so in one log line when it ends.
#include <QSet>
#include <QVector>

namespace Velmora::Kax {

class Annotation;
class MarkupAnnotation;

// The replies of `model`, or with `group` its group members; none when the library cannot
// list them, which is logged under `function`.
QVector<MarkupAnnotation*> RelatedAnnotationsOrNone(Annotation* model, bool group, const char* function);

class AnnotationThreadWalk {
 public:
  // `function` names the walk in its log line.
  explicit AnnotationThreadWalk(const char* function) : function_(function) {}
  ~AnnotationThreadWalk();
  AnnotationThreadWalk(const AnnotationThreadWalk&) = delete;
  AnnotationThreadWalk& operator=(const AnnotationThreadWalk&) = delete;

  // Whether `model`, `depth` levels below the start (the start itself is 0), is to be
  // visited; false for an annotation already entered, or past a limit.
  bool Enter(const Annotation* model, int depth);
  bool WasCut() const { return cut_; }

 private:
  const char* function_;
  QSet<const void*> visited_;
  int count_ = 0;
  bool cut_ = false;
};

}  // namespace Velmora::Kax
