#pragma once
// The model of a movie annotation: a page rectangle that carries a movie file.
#include "Kax/Annotations/annotation.h"

namespace Velmora::Mosk::DAL {
class Movie;
}

namespace Velmora::Kax {

class Error;

class MovieAnnotation : public Annotation {
  Q_OBJECT

 public:
  MovieAnnotation(std::shared_ptr<Mosk::DAL::Movie> annotation, IPage* page);
  ~MovieAnnotation() override;

  int GetType() const override { return AnnotationMovie; }
  void MoveBy(const QPointF& offset) override { TranslateBoundingRect(offset); }

  // Writes the movie's embedded bytes to `path` under the document lock; false when the
  // library fails (logged, and copied into `error` when given), and the file may then be
  // missing or partly written. Safe to call from a worker thread.
  bool Export(const QString& path, Error* error = nullptr);

 private:
  std::shared_ptr<Mosk::DAL::Movie> movie_;
};

}  // namespace Velmora::Kax
