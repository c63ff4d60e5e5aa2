/*
 * Ties the change date and the private data to their keys; only the date uses TolerantKey.
 */
#include "pdf/typed/structure/dictionaryapplicationdata.h"

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_ApplicationData, TolerantKey<&Self::LastModified>("LastModified"),
                  Key<&Self::Private>("Private"))

}  // namespace Velmora::Mosk::Sarn
