#pragma once
// The hyperlink and form-field annotations of one PDF page, as page input turns them into
// control tokens. The page makes a new list for every analysis.
#include "pdf/core/pagetree.h"

namespace Velmora::Tolk::PDF {

class Document;

class Annotations {
 public:
  // `height`, `userUnit` and the origin place the annotation rectangles on the page.
  Annotations(Document* document, Mosk::DAL::AnnotationArrayPtr annots, double height, double userUnit,
              double originX, double originY)
      : document(document),
        annots(std::move(annots)),
        height(height),
        userUnit(userUnit),
        originX(originX),
        originY(originY) {}
  virtual ~Annotations() = default;

 private:
  Document* document;
  Mosk::DAL::AnnotationArrayPtr annots;
  double height;
  double userUnit;
  double originX;
  double originY;
};

}  // namespace Velmora::Tolk::PDF
