#include "pdf/typed/structure/dictionaryapplicationdata.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_ApplicationData, Key<&Self::LastModified>("LastModified"),
                  Key<&Self::Private>("Private"))

}  // namespace Velmora::Mosk::Sarn
