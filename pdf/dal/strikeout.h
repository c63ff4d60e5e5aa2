#pragma once
// The handle of a StrikeOut annotation: the text markup base, nothing of its own.
#include "pdf/dal/textmarkup.h"

namespace Velmora::Mosk::DAL {

class StrikeOut : public TextMarkup {
 public:
  StrikeOut(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : TextMarkup(std::move(annotation), std::move(page), std::move(core)) {}
  ~StrikeOut() override = default;
};

}  // namespace Velmora::Mosk::DAL
