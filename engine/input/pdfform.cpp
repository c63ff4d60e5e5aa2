#include "engine/input/pdfform.h"

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Tolk::PDF {

Form::Form(Document* document, Mosk::DAL::FormPtr xobject_) : xobject(std::move(xobject_)) {
  if (!document || xobject.IsNull()) throw Error("Velmora::Tolk::PDF::Form::Form", ERR_WRONG_PARAM, __LINE__);
  core = document->GetCore();
}

Form::~Form() = default;

}  // namespace Velmora::Tolk::PDF
