#pragma once
// The key handler of a page item in form-field editing. It takes no keys itself: the focused
// field widget and the view's form-field actions do the keyboard work in that mode.
#include "Kax/Views/pageitemmousehandler.h"

namespace Velmora::Kax {

class AcroFormPageItemKeyHandler : public AbstractPageItemKeyHandler {
  Q_OBJECT

 public:
  explicit AcroFormPageItemKeyHandler(MainDocViewPageItem* pageItem);

  void OnKeyPress(MainDocViewPageItem*, QKeyEvent*) override {}
  void OnKeyRelease(MainDocViewPageItem*, QKeyEvent*) override {}
};

}  // namespace Velmora::Kax
