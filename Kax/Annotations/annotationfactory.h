#pragma once
// Turns a library annotation into the model of its subtype. The library's annotation classes
// are unrelated leaves, so at most one model class fits.
#include <memory>

namespace Velmora::Mosk::DAL {
class Annotation;
}

namespace Velmora::Kax {

class Annotation;
class IPage;

// Which library annotations get a model.
enum class AnnotationModelKinds {
  // Every subtype with a model: the page's own annotations.
  All,
  // The markup subtypes only: replies and group members.
  Markup,
  // Every subtype with a model but the screen: the owners of pop-up notes.
  PopUpOwner,
};

// A new model over `annotation` with `page` as its page and Qt parent; null for a subtype
// without a model among `kinds` (pop-ups, widgets and the like).
Annotation* CreateAnnotationModel(const std::shared_ptr<Mosk::DAL::Annotation>& annotation, IPage* page,
                                  AnnotationModelKinds kinds);

}  // namespace Velmora::Kax
