#pragma once
// The models of markup annotations (those with an author, a text, replies and a pop-up note)
// and, below them, of the text-markup kinds.
#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class MarkupAnnotation;
class TextMarkup;
}  // namespace Velmora::Mosk::DAL

namespace Velmora::Kax {

class MarkupAnnotation : public Annotation {
  Q_OBJECT

 public:
  MarkupAnnotation(std::shared_ptr<Mosk::DAL::MarkupAnnotation> annotation, IPage* page);

  int GetType() const override { return AnnotationMarkupBase; }
};

class TextMarkupAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  TextMarkupAnnotation(std::shared_ptr<Mosk::DAL::TextMarkup> annotation, IPage* page);

  int GetType() const override { return AnnotationTextMarkupBase; }
};

}  // namespace Velmora::Kax
