/*
 * Ties the two halves of the screen parameters to their keys, one class serving both halves.
 */
#include "pdf/typed/navigation/dictionarymediascreenparameters.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_ScreenParameters,
                  Fixed("Type", "MediaScreenParams", kStrict),
                  Key<&Self::MH>("MH"),
                  Key<&Self::BE>("BE"))

}  // namespace Velmora::Mosk::Sarn
