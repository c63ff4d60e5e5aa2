/*
 * Ties four keys to members; L, H and OS have no row here and so no member.
 */
#include "pdf/typed/navigation/dictionarysoftwareidentifier.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_SoftwareIdentifier,
                  Key<&Self::Type>("Type"),
                  Key<&Self::U>("U"),
                  Key<&Self::LI>("LI"),
                  Key<&Self::HI>("HI"))

}  // namespace Velmora::Mosk::Sarn
