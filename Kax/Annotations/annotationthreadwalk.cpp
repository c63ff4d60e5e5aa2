#include "Kax/Annotations/annotationthreadwalk.h"

#include "Kax/Annotations/annotation.h"
#include "Kax/limits.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

AnnotationThreadWalk::~AnnotationThreadWalk() {
  if (!cut_) return;
  LogLine(BeginLogLine(__FILE__, __LINE__, function_))
      << QStringLiteral("the replies or group members of an annotation loop back or pass the limits (%1 levels, %2 "
                        "annotations): the rest is left out")
             .arg(Limits::kMaxAnnotationThreadDepth)
             .arg(Limits::kMaxAnnotationThreadSize);
}

bool AnnotationThreadWalk::Enter(const Annotation* model, int depth) {
  if (!model) return false;
  if (depth > Limits::kMaxAnnotationThreadDepth || count_ >= Limits::kMaxAnnotationThreadSize ||
      visited_.contains(model->GetLibraryIdentity())) {
    cut_ = true;
    return false;
  }
  visited_.insert(model->GetLibraryIdentity());
  ++count_;
  return true;
}

}  // namespace Velmora::Kax
