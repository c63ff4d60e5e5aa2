#include "engine/input/pdfannotations.h"

#include <algorithm>

#include "engine/base/error.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryaction.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionarypage.h"

namespace Velmora::Tolk::PDF {

namespace {

// The URI of an action, empty for an action of another kind.
std::string UriOf(const Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Action>& action) {
  if (action.IsNull()) return {};
  Mosk::Sarn::Memory::AutoLockPtr pin(action);
  if (action->S != Mosk::Sarn::Dictionary_Action::Kind::URI) return {};
  return std::string(action->URI.data(), action->URI.size());
}

// A point of user space in the page's top-down space as shown.
void ToPage(const PagePlacement& page, double x, double y, double& px, double& py) {
  const double ux = page.userUnit * x - page.originX;
  const double uy = page.height - (page.userUnit * y - page.originY);
  switch (page.rotation) {
    case 90:
      px = page.height - uy;
      py = ux;
      break;
    case 180:
      px = page.width - ux;
      py = page.height - uy;
      break;
    case 270:
      px = uy;
      py = page.width - ux;
      break;
    default:
      px = ux;
      py = uy;
  }
}

}  // namespace

AnnotationHyperLink::AnnotationHyperLink(Document* document, const AnnotationPtr& annotation,
                                         const PagePlacement& placement) {
  if (!document || annotation.IsNull())
    throw Error("Velmora::Tolk::PDF::AnnotationHyperLink::AnnotationHyperLink", ERR_WRONG_PARAM, __LINE__);
  Mosk::Sarn::Memory::AutoLockPtr pin(annotation);
  const Mosk::Sarn::Dictionary_Annotation& link = *annotation;
  address = link.LinkPart().PA.IsNotNull() ? UriOf(link.LinkPart().PA) : UriOf(link.LinkPart().A);
  double q[4] = {link.Rect[0], link.Rect[1], link.Rect[2], link.Rect[3]};
  if (link.LinkPart().QuadPoints.size() >= 4) std::copy_n(link.LinkPart().QuadPoints.begin(), 4, q);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ToPage(placement, q[0], q[1], x0, y0);
  ToPage(placement, q[2], q[3], x1, y1);
  left = std::min(x0, x1);
  right = std::max(x0, x1);
  top = std::min(y0, y1);
  bottom = std::max(y0, y1);
}

Annotations::Annotations(Document* document, const Mosk::DAL::AnnotationArrayPtr& annots,
                         const PagePlacement& placement) {
  if (annots.IsNull()) return;
  Mosk::Sarn::Memory::AutoLockPtr pin(annots);
  for (const auto& entry : *annots) {
    const auto& annotation = entry.second;
    if (annotation.IsNull()) continue;
    // An annotation of a kind the typed dictionary has no part for (RichMedia, ...) cannot be
    // built: it is no link, and the rest of the page is read all the same.
    bool isLink = false;
    try {
      isLink = annotation->Subtype == Mosk::Sarn::Dictionary_Annotation::Kind::Link;
    } catch (const Mosk::Error& error) {
      if (error.GetCode() == Mosk::ERR_NOT_ENOUGH_MEMORY) throw;
    }
    if (!isLink) continue;
    auto link = std::make_shared<AnnotationHyperLink>(document, annotation, placement);
    if (!link->address.empty()) hyperlinks.push_back(std::move(link));
  }
}

}  // namespace Velmora::Tolk::PDF
