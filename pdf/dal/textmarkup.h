#pragma once
// The base of the text markup annotations (highlight, underline, squiggly, strike-out) and
// of the caret. It adds nothing to the markup base; QuadPoints is kept and saved by the
// typed dictionary and read by no operation here.
#include "pdf/dal/markupannotation.h"

namespace Velmora::Mosk::DAL {

class TextMarkup : public MarkupAnnotation {
 public:
  TextMarkup(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~TextMarkup() override = default;
};

}  // namespace Velmora::Mosk::DAL
