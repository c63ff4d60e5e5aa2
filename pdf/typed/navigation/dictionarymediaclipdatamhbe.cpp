/*
 * Ties the key BU to the base URL string.
 */
#include "pdf/typed/navigation/dictionarymediaclipdatamhbe.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_ClipData_MH_BE, Key<&Self::BU>("BU"))

}  // namespace Velmora::Mosk::Sarn
