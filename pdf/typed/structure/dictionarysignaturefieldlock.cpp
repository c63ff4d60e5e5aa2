/*
 * Binds /Type and /Action; /Fields has no row, so stays unmodelled.
 */
#include "pdf/typed/structure/dictionarysignaturefieldlock.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_SignatureFieldLock, Key<&Self::Type>("Type"), Key<&Self::Action>("Action"))

}  // namespace Velmora::Mosk::Sarn
