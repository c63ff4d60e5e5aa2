/*
 * Maps the keys of an output intent to members: two names, three plain strings, a text string for
 * /Info and a stream for the profile.
 */
#include "pdf/typed/structure/dictionarypdfxoutputintent.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_PDF_X_OutputIntent, Key<&Self::Type>("Type"), Key<&Self::S>("S"),
                  Key<&Self::OutputCondition>("OutputCondition"),
                  Key<&Self::OutputConditionIdentifier>("OutputConditionIdentifier"),
                  Key<&Self::RegistryName>("RegistryName"), Key<&Self::Info>("Info"),
                  Key<&Self::DestOutputProfile>("DestOutputProfile"))

}  // namespace Velmora::Mosk::Sarn
