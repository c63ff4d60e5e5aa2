/*
 * Ties a bead's members to their keys; kWriteAlways on R has the rectangle written even when all
 * four numbers are 0.
 */
#include "pdf/typed/navigation/dictionarybead.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Bead,
                  Fixed("Type", "Bead", kStrict),
                  Key<&Self::T>("T"),
                  Key<&Self::N>("N"),
                  Key<&Self::V>("V"),
                  Key<&Self::P>("P"),
                  Key<&Self::R>("R", kWriteAlways))

}  // namespace Velmora::Mosk::Sarn
