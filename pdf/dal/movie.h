#pragma once
// The handle of a movie annotation: the bytes of the movie file that the Movie
// dictionary's Filespec (F) embeds, and their export. Nothing here plays or opens
// the movie.
#include "pdf/dal/annotation.h"

namespace Velmora::Mosk::DAL {

class Movie : public Annotation {
 public:
  Movie(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : Annotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Movie() override = default;

  // The decoded bytes of EF's F stream when it holds any, else of UF when it holds any,
  // else of DOS (possibly empty). ERR_INCONSISTENCY without Movie, without its
  // Filespec dictionary or without EF (a plain file name has none).
  Mosk::String GetMovieStreamContent();
  // Writes those bytes to `path` (UTF-8) as FileAttachment::Export writes its file, with
  // the same errors.
  void ExportMovie(const Mosk::String& path);
};

}  // namespace Velmora::Mosk::DAL
