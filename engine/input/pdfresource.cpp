#include "engine/input/pdfresource.h"

#include "engine/base/error.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Tolk::PDF {

Resource::Resource(Document* document_, Mosk::DAL::ResourcePtr resources_)
    : document(document_), resources(std::move(resources_)) {
  if (!document || resources.IsNull())
    throw Error("Velmora::Tolk::PDF::Resource::Resource", ERR_WRONG_PARAM, __LINE__);
}

Resource::~Resource() = default;

}  // namespace Velmora::Tolk::PDF
