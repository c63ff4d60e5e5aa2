#include "Kax/Annotations/Movie/movieannotation.h"

#include "pdf/dal/movie.h"

namespace Velmora::Kax {

MovieAnnotation::MovieAnnotation(std::shared_ptr<Mosk::DAL::Movie> annotation, IPage* page)
    : Annotation(std::move(annotation), page) {}

}  // namespace Velmora::Kax
