#include "Kax/Annotations/annotation.h"

#include "Kax/geometry.h"
#include "Kax/ipage.h"
#include "Kax/ireadonlydoc.h"
#include "Kax/lockableguard.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/annotation.h"
#include "pdf/error.h"

namespace Velmora::Kax {

Annotation::Annotation(std::shared_ptr<Mosk::DAL::Annotation> annotation, IPage* page)
    : QObject(page), page_(page), annotation_(std::move(annotation)) {}

Annotation::~Annotation() = default;

bool Annotation::CallLibrary(const char* sourceFile, int line, const char* function,
                             const std::function<void()>& call) {
  try {
    LockableGuard guard(page_ ? page_->GetDocument() : nullptr);
    call();
    return true;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(sourceFile, line, function)) << error;
  } catch (...) {
    LogLine(BeginLogLine(sourceFile, line, function)) << "Some unknown exception is caught";
  }
  return false;
}

QRectF Annotation::GetBoundingRect() {
  Mosk::DAL::Annotation::Rectangle rect{};
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::Annotation::GetBoundingRect",
                   [&] { rect = annotation_->GetCoordinates(); }))
    return QRectF();
  return PdfRectToSceneRect(PdfRect{rect[0], rect[1], rect[2], rect[3]});
}

}  // namespace Velmora::Kax
