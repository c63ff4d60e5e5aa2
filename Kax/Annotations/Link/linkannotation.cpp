/*
 * Reads and writes a link's highlight mode, border style, quadrilaterals and action through the
 * library's link object. Library access runs inside CallLibrary, and when that reports failure a
 * getter returns its neutral value and a setter emits nothing. The setters compare with the
 * current state first, so an equal value causes no write. For actions the comparison goes through
 * LinkActionTarget, a plain value taken from the action wrapper, from which SetAction also builds
 * the new library action.
 */
#include "Kax/Annotations/Link/linkannotation.h"

#include <QByteArray>

#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/Actions/pdfgotoaction.h"
#include "Kax/Wrappers/Actions/pdflaunchaction.h"
#include "Kax/Wrappers/Actions/pdfremotegotoaction.h"
#include "Kax/Wrappers/Actions/pdfuriaction.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/error.h"
#include "pdf/dal/action.h"
#include "pdf/dal/destination.h"
#include "pdf/dal/link.h"
#include "pdf/error.h"

namespace Velmora::Kax {

// Tries the wrapped kinds in turn. A null action fails each cast and leaves through the last
// branch with type 0, so callers need no null check. The type is filled in only after a match, and
// its codes are the ones SetAction switches on: 1, 2, 4 and 6.
LinkActionTarget LinkActionTarget::Of(PDFAction* action) {
  LinkActionTarget target;
  if (auto* goTo = dynamic_cast<PDFGoToAction*>(action)) {
    Error err;
    target.pageNo = goTo->GetDestinationPageNo(&err);
  } else if (auto* remote = dynamic_cast<PDFRemoteGoToAction*>(action)) {
    target.target = remote->GetFileName();
  } else if (auto* launch = dynamic_cast<PDFLaunchAction*>(action)) {
    target.target = launch->GetFileName();
  } else if (auto* uri = dynamic_cast<PDFURIAction*>(action)) {
    target.target = uri->GetURI();
  } else {
    return target;
  }
  target.type = action->GetType();
  return target;
}

// The base class is initialised before link_, so it gets its copy of the pointer before the move
// empties the parameter.
LinkAnnotation::LinkAnnotation(std::shared_ptr<Mosk::DAL::Link> annotation, IPage* page)
    : Annotation(annotation, page), link_(std::move(annotation)) {
  // A static initialiser runs once per process, however many links are created. Qt needs the
  // registered names to carry these enums through queued signals.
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
  // The number stays a plain integer until it is checked, so callers only ever see the four named
  // modes: 3 gives Push, 7 gives None.
  return mode >= LinkHighlightInvert && mode <= LinkHighlightPush ? LINK_HIGHLIGHT_MODE(mode)
                                                                  : LinkHighlightNone;
}

QVector<QPointF> LinkAnnotation::GetQuadPoints() {
  std::vector<double> numbers;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::GetQuadPoints",
                   [&] { numbers = link_->GetQuadPoints(); }))
    return {};
  QVector<QPointF> points;
  points.reserve(qsizetype(numbers.size() / 2));
  // Takes the numbers in pairs, so (10, 20) becomes the point (10, -20). The bound i + 1 drops an
  // unpaired last number: five numbers give two points.
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.append(QPointF(numbers[i], -numbers[i + 1]));
  return points;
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
  // Without a page there is no document, and the wrapper is then created without a parent.
  QObject* document = GetPage() ? static_cast<QObject*>(GetPage()->GetDocument()) : nullptr;
  // The wrappers take the document lock themselves.
  return PDFAction::Create(action, document);
}

PDFAction* LinkAnnotation::GetFollowAction() {
  std::shared_ptr<Mosk::DAL::Action> action;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::GetFollowAction", [&] {
        // The link's own action wins, and Dest is looked at only when there is none. The go-to
        // action made from it is temporary and is not stored in the link.
        action = link_->GetAction();
        if (action) return;
        // A link with only a Dest goes there as a go-to action would.
        if (Mosk::DAL::DestinationPtr destination = link_->GetDestination())
          action = std::make_shared<Mosk::DAL::GoToAction>(std::move(destination));
      }))
    return nullptr;
  if (!action) return nullptr;
  QObject* document = GetPage() ? static_cast<QObject*>(GetPage()->GetDocument()) : nullptr;
  // Created after CallLibrary has returned, for the same locking reason as in GetAction.
  return PDFAction::Create(action, document);
}

void LinkAnnotation::SetHighlightMode(LINK_HIGHLIGHT_MODE mode, bool force) {
  // This compares the mode as GetHighlightMode reports it, so a stored number outside the table
  // counts as None.
  if (GetHighlightMode() == mode) {
    if (force) emit HighlightModeChanged(mode);
    return;
  }
  if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::SetHighlightMode",
                  [&] { link_->SetHighlightMode(mode); }))
    emit HighlightModeChanged(mode);
}

void LinkAnnotation::SetBorderStyle(BORDER_LINE_STYLE style, bool force) {
  bool written = false;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::SetBorderStyle", [&] {
        // A link without a border style dictionary is solid: the library's error for the
        // missing dictionary is no failure of this write.
        std::int32_t current = BorderStyleSolid;
        // After the catch, current is still Solid. Asking for Solid then writes nothing, while
        // asking for Dashed goes on to the write.
        try {
          current = link_->GetBorderStyle();
        } catch (const Mosk::Error&) {
        }
        if (current == style) return;
        link_->SetBorderStyle(style);
        written = true;
      }))
    return;
  // A failed call has already returned, so even force sends no signal for it.
  if (written || force) emit BorderStyleChanged(style);
}

namespace {

Mosk::String LinkTargetBytes(const QByteArray& bytes) {
  return Mosk::String(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

void LinkAnnotation::SetAction(const LinkActionTarget& target) {
  {
    // The wrapper belongs to this block and is deleted before the write starts.
    const std::unique_ptr<PDFAction> current(GetAction());
    if (LinkActionTarget::Of(current.get()) == target) return;
  }
  CallLibrary(__FILE__, __LINE__, "Velmora::Kax::LinkAnnotation::SetAction", [&] {
    Mosk::DAL::ActionPtr action;
    switch (target.type) {
      case 1:
        // Built over this document, so that D names the page's object.
        action = std::make_shared<Mosk::DAL::GoToAction>(
            std::make_shared<Mosk::DAL::Destination>(target.pageNo, false), link_->GetCore());
        break;
      case 2:
        // The target carries just a file name for this kind, so the destination is always page 1
        // of that file.
        action = std::make_shared<Mosk::DAL::RemoteGoToAction>(
            LinkTargetBytes(target.target.toUtf8()), std::make_shared<Mosk::DAL::Destination>(1, false), 0);
        break;
      case 4:
        action = std::make_shared<Mosk::DAL::LaunchAction>(LinkTargetBytes(target.target.toUtf8()), 0,
                                                           Mosk::String(), 0, Mosk::String());
        break;
      case 6:
        action = std::make_shared<Mosk::DAL::URIAction>(LinkTargetBytes(target.target.toLatin1()), false);
        break;
      // The action stays null for type 0 and for codes not listed, and passing null below removes
      // the link's action.
      default:
        break;
    }
    // No signal follows, unlike the other setters, so a caller that shows the action has to
    // refresh it itself.
    link_->SetAction(action);
  });
}

}  // namespace Velmora::Kax
