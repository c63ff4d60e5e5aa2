#pragma once
// The handle of a Squiggly annotation: the text markup base, nothing of its own.
#include "pdf/dal/textmarkup.h"

namespace Velmora::Mosk::DAL {

class Squiggly : public TextMarkup {
 public:
  Squiggly(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : TextMarkup(std::move(annotation), std::move(page), std::move(core)) {}
  ~Squiggly() override = default;
};

}  // namespace Velmora::Mosk::DAL
