/*
 * Ties the transition's keys to members; Di has two rows, marked kCheck, one for a number and one
 * for a name.
 */
#include "pdf/typed/navigation/dictionarytransition.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Transition, Key<&Self::Type>("Type"), Key<&Self::S>("S"), Key<&Self::D>("D"),
                  Key<&Self::Dm>("Dm"), Key<&Self::M>("M"), Key<&Self::Di_Number>("Di", kCheck),
                  Key<&Self::Di_Name>("Di", kCheck), Key<&Self::SS>("SS"), Key<&Self::B>("B"))

}  // namespace Velmora::Mosk::Sarn
