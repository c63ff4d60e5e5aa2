/*
 * Ties the keys of a floating window to members that can be null, so an absent key can be told
 * from a zero or false one; only Type has a fixed value.
 */
#include "pdf/typed/navigation/dictionaryfloatingwindowparameters.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_FloatingWindowParameters,
                  Fixed("Type", "FWParams", kStrict),
                  Key<&Self::D>("D"),
                  Key<&Self::RT>("RT"),
                  Key<&Self::P>("P"),
                  Key<&Self::O>("O"),
                  Key<&Self::T>("T"),
                  Key<&Self::UC>("UC"),
                  Key<&Self::R>("R"),
                  Key<&Self::TT>("TT"))

}  // namespace Velmora::Mosk::Sarn
