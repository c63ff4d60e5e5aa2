/*
 * Ties the three player lists to their keys, all sharing one list type, beside a fixed Type.
 */
#include "pdf/typed/navigation/dictionarymediaplayers.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_Players,
                  Fixed("Type", "MediaPlayers", kStrict),
                  Key<&Self::MU>("MU"),
                  Key<&Self::A>("A"),
                  Key<&Self::NU>("NU"))

}  // namespace Velmora::Mosk::Sarn
