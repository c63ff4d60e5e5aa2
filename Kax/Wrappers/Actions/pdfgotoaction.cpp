#include "Kax/Wrappers/Actions/pdfgotoaction.h"

#include "Kax/Views/basicdocview.h"
#include "Kax/Wrappers/Actions/actiontarget.h"
#include "Kax/Wrappers/documentlock.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "pdf/dal/action.h"

namespace Velmora::Kax {

PDFGoToAction::PDFGoToAction(std::shared_ptr<Mosk::DAL::GoToAction> action, QObject* document,
                             QObject* parent)
    : PDFAction(action, document, parent), goTo_(std::move(action)) {
  type_ = 1;
}

PDFGoToAction::PDFGoToAction(int pageNo, QObject* parent) : PDFAction(parent), pageNo_(pageNo) {
  type_ = 1;
  try {
    goTo_ = std::make_shared<Mosk::DAL::GoToAction>(std::make_shared<Mosk::DAL::Destination>(pageNo, false));
    action_ = goTo_;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFGoToAction::PDFGoToAction"}, nullptr,
                        EngineCallForm::Wrapper);
  }
}

int PDFGoToAction::GetDestinationPageNo(Error* err) {
  try {
    LockableGuard guard(GetDocumentLock(document_));
    const Mosk::DAL::DestinationPtr destination = goTo_ ? goTo_->GetDestination() : nullptr;
    if (!destination) return 0;
    int pageNo = destination->GetPageNo();
    if (pageNo == 0) {
      const Mosk::DAL::PageHandle page = destination->GetPage();
      if (page) pageNo = page->GetPageNo();
    }
    return pageNo;
  } catch (...) {
    ReportEngineFailure({__FILE__, __LINE__, "Velmora::Kax::PDFGoToAction::GetDestinationPageNo"}, err,
                        EngineCallForm::Wrapper);
  }
  return 0;
}

bool PDFGoToAction::Execute(BasicDocView* view) {
  Error err;
  const int pageNo = GetDestinationPageNo(&err);
  if (!err.IsEmpty()) {
    // A destination the document cannot resolve (a name it does not hold) is reported, so that
    // the click that asked for it is not simply lost.
    if (auto* target = dynamic_cast<ActionTarget*>(view)) target->SignalError(err);
    return false;
  }
  if (!view || pageNo < 1 || static_cast<quint32>(pageNo) > view->GetPageCount()) return false;
  view->GoToPage(static_cast<quint32>(pageNo), false);
  return true;
}

}  // namespace Velmora::Kax
