#pragma once
// The handle of a Underline annotation: the text markup base, nothing of its own.
#include "pdf/dal/textmarkup.h"

namespace Velmora::Mosk::DAL {

class Underline : public TextMarkup {
 public:
  Underline(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : TextMarkup(std::move(annotation), std::move(page), std::move(core)) {}
  ~Underline() override = default;
};

}  // namespace Velmora::Mosk::DAL
