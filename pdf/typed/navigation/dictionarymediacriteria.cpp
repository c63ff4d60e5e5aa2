/*
 * Ties ten criteria to members that can be null, so an absent criterion differs from one that is
 * false or zero; Type is fixed, and V, P and L are arrays.
 */
#include "pdf/typed/navigation/dictionarymediacriteria.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Media_Criteria,
                  Fixed("Type", "MediaCriteria", kStrict),
                  Key<&Self::A>("A"),
                  Key<&Self::C>("C"),
                  Key<&Self::O>("O"),
                  Key<&Self::S>("S"),
                  Key<&Self::R>("R"),
                  Key<&Self::D>("D"),
                  Key<&Self::Z>("Z"),
                  Key<&Self::V>("V"),
                  Key<&Self::P>("P"),
                  Key<&Self::L>("L"))

}  // namespace Velmora::Mosk::Sarn
