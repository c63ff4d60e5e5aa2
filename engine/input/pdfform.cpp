/*
 * Collects what is needed to draw a form XObject: resource table, matrix and operator list. The
 * destructor gives the list back to the core's content cache.
 */
#include "engine/input/pdfform.h"

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfresource.h"
#include "pdf/content/content.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Tolk::PDF {

Form::Form(Document* document, Mosk::DAL::FormPtr xobject_) : xobject(std::move(xobject_)) {
  static constexpr const char* kFunction = "Velmora::Tolk::PDF::Form::Form";
  if (!document || xobject.IsNull()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  core = document->GetCore();
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(xobject);
    const Mosk::Sarn::Stream_XObject_Form& form = *xobject;
    if (form.Resources.IsNotNull()) resourceTable = std::make_shared<Resource>(document, form.Resources);
    // All three entries must be present to refuse the form; it happens before any content is
    // fetched.
    if (form.Ref.IsNotNull() && form.Metadata.IsNotNull() && form.PieceInfo.IsNotNull())
      throw Error(kFunction, ERR_UNKNOWN, __LINE__);
    matrix = form.Matrix;
  }
  content = core->GetContent(xobject);
}

Form::~Form() {
  // This form's reference goes first, so that it no longer holds the operator list when the cache
  // is trimmed.
  content.reset();
  try {
    if (core) core->TrimContentCache();
  } catch (...) {
    // Trimming only gives memory back; a destructor has no one to tell.
  }
  resourceTable.reset();
}

}  // namespace Velmora::Tolk::PDF
