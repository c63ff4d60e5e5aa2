#pragma once
// A go-to action: a page of this document.
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Mosk::DAL {
class GoToAction;
}

namespace Velmora::Kax {

class Error;

class PDFGoToAction : public PDFAction {
 public:
  PDFGoToAction(std::shared_ptr<Mosk::DAL::GoToAction> action, QObject* document, QObject* parent);
  // A new action to page `pageNo` (from 1); page 0 builds no library action (logged).
  PDFGoToAction(int pageNo, QObject* parent);

  // The destination's page, counted from 1; 0 when it cannot be found (a library failure is
  // logged and copied into `err`).
  int GetDestinationPageNo(Error* err);
  // Goes to the destination's page when the view has it (true); else changes nothing (false).
  bool Execute(BasicDocView* view) override;

 private:
  int pageNo_ = 0;
  std::shared_ptr<Mosk::DAL::GoToAction> goTo_;
};

}  // namespace Velmora::Kax
