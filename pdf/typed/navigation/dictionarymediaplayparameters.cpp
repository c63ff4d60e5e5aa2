/*
 * Ties a rendition's play parameters to their keys; MH and BE share one class, so both model the
 * same entries.
 */
#include "pdf/typed/navigation/dictionarymediaplayparameters.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_PlayParameters,
                  Fixed("Type", "MediaPlayParams", kStrict),
                  Key<&Self::PL>("PL"),
                  Key<&Self::MH>("MH"),
                  Key<&Self::BE>("BE"))

}  // namespace Velmora::Mosk::Sarn
