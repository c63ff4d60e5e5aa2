#include "Kax/Annotations/annotationcontroller.h"

namespace Velmora::Kax {

AnnotationController::AnnotationController(QObject* parent) : QObject(parent) {}

bool AnnotationController::IsPageLoaded(MainDocViewPageItem* pageItem) const {
  return loaded_.contains(pageItem);
}

void AnnotationController::LoadPageAnnotations(MainDocViewPageItem* pageItem) { loaded_.insert(pageItem); }

}  // namespace Velmora::Kax
