/*
 * Picks the cancel token that fits a page's library by the page's kind; callers must expect null,
 * for a null page or a kind other than 0 and 1.
 */
#include "Kax/Wrappers/abortevents.h"

#include "Kax/Wrappers/ipage.h"
#include "Kax/geometry.h"

namespace Velmora::Kax {

std::shared_ptr<IAbortEvent> CreateAbortEvent(const IPage* page) {
  if (!page) return nullptr;
  switch (page->GetPageKind()) {
    case 0:
      return std::make_shared<PdfAbortEvent>();
    case 1:
      return std::make_shared<TextAbortEvent>();
    default:
      return nullptr;
  }
}

}  // namespace Velmora::Kax
