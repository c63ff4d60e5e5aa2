/*
 * Exports the movie of an annotation to a file. Exceptions thrown on the way become a log line, an
 * optional Error for the caller and a false result.
 */
#include "Kax/Annotations/Movie/movieannotation.h"

#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/ireadonlydoc.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/conversions.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "pdf/dal/movie.h"
#include "pdf/error.h"

namespace Velmora::Kax {

// The base is built before movie_, so it must get the pointer unmoved: moving it there could leave
// movie_ null.
MovieAnnotation::MovieAnnotation(std::shared_ptr<Mosk::DAL::Movie> annotation, IPage* page)
    : Annotation(annotation, page), movie_(std::move(annotation)) {}

MovieAnnotation::~MovieAnnotation() { movie_.reset(); }

bool MovieAnnotation::Export(const QString& path, Error* error) {
  static constexpr const char* kFunction = "Velmora::Kax::MovieAnnotation::Export";
  try {
    // The guard lives to the end of the try block, so it spans the whole export and is gone before
    // a handler logs.
    LockableGuard guard(GetPage() ? GetPage()->GetDocument() : nullptr);
    movie_->ExportMovie(QStringToUtf8(path));
    return true;
  } catch (const Mosk::Error& failure) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << failure;
    if (error) *error = Error(failure);
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kFunction)) << "Some unknown exception is caught";
    if (error) *error = Error(ERR_UNKNOWN, kFunction, __LINE__);
  }
  return false;
}

}  // namespace Velmora::Kax
