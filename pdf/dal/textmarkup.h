#pragma once
// The base of the text markup annotations (highlight, underline, squiggly, strike-out) and
// of the caret. Beside the markup base it reads the four text markup kinds' QuadPoints.
#include <vector>

#include "pdf/dal/markupannotation.h"

namespace Velmora::Mosk::DAL {

class TextMarkup : public MarkupAnnotation {
 public:
  TextMarkup(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~TextMarkup() override = default;

  // QuadPoints as stored, eight numbers a quadrilateral (x1 y1 x2 y2 x3 y3 x4 y4: the upper
  // edge from 1 to 2, the lower one from 3 to 4); a trailing incomplete group is left out.
  // ERR_OBJ_NOT_SUPPORTED_OPERATION for a caret, which has none (markupannotation.cpp).
  std::vector<double> GetQuadPoints();
};

}  // namespace Velmora::Mosk::DAL
