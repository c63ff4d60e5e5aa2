#pragma once
// A go-to action: a page of this document.
#include "Kax/Views/pageplace.h"
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Mosk::DAL {
class Destination;
class GoToAction;
}

namespace Velmora::Kax {

class Error;

// The place a library destination names: its page (0 when it names none the document has) and
// the edges and zoom its view gives (/XYZ left top zoom, /FitH and /FitBH top, /FitV and /FitBV
// left, /FitR left and top; a null operand gives none). Call under the document's lock; the
// library's errors (a name the document lacks) pass through.
PagePlace PlaceOfDestination(const Mosk::DAL::Destination& destination);

class PDFGoToAction : public PDFAction {
 public:
  PDFGoToAction(std::shared_ptr<Mosk::DAL::GoToAction> action, QObject* document, QObject* parent);
  // A new action to page `pageNo` (from 1); page 0 builds no library action (logged).
  PDFGoToAction(int pageNo, QObject* parent);

  // The destination's page, counted from 1; 0 when it cannot be found (a library failure is
  // logged and copied into `err`).
  int GetDestinationPageNo(Error* err);
  // The destination's place; page 0 when it cannot be found (as above).
  PagePlace GetDestinationPlace(Error* err);
  // Goes to the destination's place when the view has its page (true); else changes nothing
  // (false).
  bool Execute(BasicDocView* view) override;

 private:
  int pageNo_ = 0;
  std::shared_ptr<Mosk::DAL::GoToAction> goTo_;
};

}  // namespace Velmora::Kax
