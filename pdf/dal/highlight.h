#pragma once
// The handle of a Highlight annotation: the text markup base, nothing of its own.
#include "pdf/dal/textmarkup.h"

namespace Velmora::Mosk::DAL {

class Highlight : public TextMarkup {
 public:
  Highlight(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : TextMarkup(std::move(annotation), std::move(page), std::move(core)) {}
  ~Highlight() override = default;
};

}  // namespace Velmora::Mosk::DAL
