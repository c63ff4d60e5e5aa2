#include "Kax/Annotations/Link/linkannotation.h"

#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/ipage.h"
#include "Kax/ireadonlydoc.h"
#include "pdf/dal/link.h"

namespace Velmora::Kax {

LinkAnnotation::LinkAnnotation(std::shared_ptr<Mosk::DAL::Link> annotation, IPage* page)
    : Annotation(annotation, page), link_(std::move(annotation)) {
  static const bool registered = [] {
    qRegisterMetaType<LINK_HIGHLIGHT_MODE>("Velmora::Kax::LINK_HIGHLIGHT_MODE");
    qRegisterMetaType<BORDER_LINE_STYLE>("Velmora::Kax::BORDER_LINE_STYLE");
    return true;
  }();
  (void)registered;
}

LinkAnnotation::~LinkAnnotation() { link_.reset(); }

LINK_HIGHLIGHT_MODE LinkAnnotation::GetHighlightMode() {
  std::int32_t mode = LinkHighlightNone;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::GetHighlightMode",
                   [&] { mode = link_->GetHighlightMode(); }))
    return LinkHighlightNone;
  return mode >= LinkHighlightInvert && mode <= LinkHighlightPush ? LINK_HIGHLIGHT_MODE(mode)
                                                                  : LinkHighlightNone;
}

BORDER_LINE_STYLE LinkAnnotation::GetBorderStyle() {
  std::int32_t style = BorderStyleSolid;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::GetBorderStyle",
                   [&] { style = link_->GetBorderStyle(); }))
    return BorderStyleSolid;
  return style >= BorderStyleDashed && style <= BorderStyleUnderline ? BORDER_LINE_STYLE(style)
                                                                     : BorderStyleSolid;
}

PDFAction* LinkAnnotation::GetAction() {
  std::shared_ptr<Mosk::DAL::Action> action;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::GetAction",
                   [&] { action = link_->GetAction(); }))
    return nullptr;
  if (!action) return nullptr;
  QObject* document = GetPage() ? static_cast<QObject*>(GetPage()->GetDocument()) : nullptr;
  // The wrappers take the document lock themselves.
  return PDFAction::Create(action, document);
}

}  // namespace Velmora::Kax
