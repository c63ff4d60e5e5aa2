#include "engine/input/pdfimage.h"

#include "engine/base/error.h"
#include "pdf/typed/resources/streamxobjectimage.h"

namespace Velmora::Tolk::PDF {

Image::Image(Document* document_, XObjectPtr xobject_) : document(document_), xobject(std::move(xobject_)) {
  if (!document || xobject.IsNull())
    throw Error("Velmora::Tolk::PDF::Image::Image", ERR_WRONG_PARAM, __LINE__);
}

Image::~Image() = default;

}  // namespace Velmora::Tolk::PDF
