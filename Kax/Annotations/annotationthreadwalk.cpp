/*
 * Reads an annotation's reply or group links and decides which annotations a walk may enter. The
 * visited set, count and cut flag are never reset, so each walk needs its own object.
 */
#include "Kax/Annotations/annotationthreadwalk.h"

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/limits.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

QVector<MarkupAnnotation*> RelatedAnnotationsOrNone(Annotation* model, bool group, const char* function) {
  try {
    return group ? *model->GetGroup() : *model->GetReplays();
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "Some unknown exception is caught";
  }
  // Reached only after a caught exception: to the caller, a failed listing looks like no links.
  return {};
}

AnnotationThreadWalk::~AnnotationThreadWalk() {
  if (!cut_) return;
  LogLine(BeginLogLine(__FILE__, __LINE__, function_))
      << QStringLiteral(
             "the replies or group members of an annotation loop back or pass the limits (%1 levels, %2 "
             "annotations): the rest is left out")
             .arg(Limits::kMaxAnnotationThreadDepth)
             .arg(Limits::kMaxAnnotationThreadSize);
}

bool AnnotationThreadWalk::Enter(const Annotation* model, int depth) {
  if (!model) return false;
  // Depth may equal its limit; the count is tested before it grows, so it stops exactly at its
  // own.
  if (depth > Limits::kMaxAnnotationThreadDepth || count_ >= Limits::kMaxAnnotationThreadSize ||
      visited_.contains(model->GetLibraryIdentity())) {
    // A repeated annotation also marks the walk as cut, while a null one does not.
    cut_ = true;
    return false;
  }
  visited_.insert(model->GetLibraryIdentity());
  ++count_;
  return true;
}

}  // namespace Velmora::Kax
