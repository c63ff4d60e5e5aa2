/*
 * Turns a go-to destination into a page, edges and a zoom, and moves a view there. An action
 * either wraps one read from a document or builds a library action from a page number. Execute
 * asks GetDestinationPlace, which reads the destination afresh under the document's lock, so no
 * resolved target is cached. Library exceptions are caught in this class and come out as an Error
 * or a log entry, while PlaceOfDestination itself lets them through.
 */
#include "Kax/Wrappers/Actions/pdfgotoaction.h"

#include <cmath>

#include "Kax/Views/basicdocview.h"
#include "Kax/Wrappers/Actions/actiontarget.h"
#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/action.h"
#include "pdf/dal/destination.h"

namespace Velmora::Kax {

// The base is initialised before goTo_, so it gets its copy of `action` while the pointer is still
// full; moving it in the base's argument instead would leave goTo_ null.
PDFGoToAction::PDFGoToAction(std::shared_ptr<Mosk::DAL::GoToAction> action, QObject* document,
                             QObject* parent)
    : PDFAction(action, document, parent), goTo_(std::move(action)) {
  type_ = 1;
}

PDFGoToAction::PDFGoToAction(int pageNo, QObject* parent) : PDFAction(parent), pageNo_(pageNo) {
  type_ = 1;
  try {
    // When this throws, goTo_ stays null and GetDestinationPlace later answers with page 0.
    goTo_ = std::make_shared<Mosk::DAL::GoToAction>(std::make_shared<Mosk::DAL::Destination>(pageNo, false));
    action_ = goTo_;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFGoToAction::PDFGoToAction"}, nullptr,
                        EngineCallForm::Wrapper);
  }
}

PagePlace PlaceOfDestination(const Mosk::DAL::Destination& destination) {
  PagePlace place;
  std::int32_t pageNo = destination.GetPageNo();
  // A destination can name its page by object instead of by number; only then is the page itself
  // asked.
  if (pageNo == 0) {
    if (const Mosk::DAL::PageHandle page = destination.GetPage()) pageNo = page->GetPageNo();
  }
  // A negative number must not reach the unsigned cast: -1 would become page 4294967295, so it
  // turns into 0, "no page".
  place.page = pageNo > 0 ? static_cast<quint32>(pageNo) : 0;
  using View = Mosk::Sarn::Destination;
  switch (destination.GetView()) {
    case View::kXYZ:
      place.left = destination.GetLeft();
      place.top = destination.GetTop();
      place.zoom = destination.GetZoom();
      break;
    case View::kFitH:
    case View::kFitBH:
      place.top = destination.GetTop();
      break;
    case View::kFitV:
    case View::kFitBV:
      place.left = destination.GetLeft();
      break;
    case View::kFitR:
      place.left = destination.GetLeft();
      place.top = destination.GetTop();
      break;
    default:
      break;
  }
  // The finite test is needed besides the sign test, because NaN < 0 is false and would let a NaN
  // zoom through.
  if (!std::isfinite(place.zoom) || place.zoom < 0) place.zoom = 0;
  return place;
}

PagePlace PDFGoToAction::GetDestinationPlace(Error* err) {
  try {
    // The guard lives until the return, so PlaceOfDestination also runs under the lock, as it
    // requires.
    LockableGuard guard(GetDocumentLock(document_));
    const Mosk::DAL::DestinationPtr destination = goTo_ ? goTo_->GetDestination() : nullptr;
    if (!destination) return PagePlace();
    return PlaceOfDestination(*destination);
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFGoToAction::GetDestinationPlace"}, err,
                        EngineCallForm::Wrapper);
  }
  return PagePlace();
}

int PDFGoToAction::GetDestinationPageNo(Error* err) {
  return static_cast<int>(GetDestinationPlace(err).page);
}

bool PDFGoToAction::Execute(BasicDocView* view) {
  Error err;
  const PagePlace place = GetDestinationPlace(&err);
  // A failure and a destination without a page both give page 0; only `err` tells them apart, and
  // only the failure is signalled to the view.
  if (!err.IsEmpty()) {
    // A destination the document cannot resolve (a name it does not hold) is reported, so that
    // the click that asked for it is not simply lost.
    if (auto* target = dynamic_cast<ActionTarget*>(view)) target->SignalError(err);
    return false;
  }
  // In a view of 10 pages, places 1 to 10 go on; 0 and 11 return false before the view is touched.
  if (!view || place.page < 1 || place.page > view->GetPageCount()) return false;
  view->GoToPlace(place, false);
  return true;
}

}  // namespace Velmora::Kax
