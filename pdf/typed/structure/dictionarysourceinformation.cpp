/*
 * Maps the source keys. The alias row of /AU has no kCheck, but its class sets kAlwaysCheck.
 */
#include "pdf/typed/structure/dictionarysourceinformation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_SourceInformation, Key<&Self::AU_String>("AU", kCheck),
                  Key<&Self::AU_Alias>("AU"), Key<&Self::TS>("TS"), Key<&Self::E>("E"), Key<&Self::S>("S"),
                  Key<&Self::C>("C"))

}  // namespace Velmora::Mosk::Sarn
