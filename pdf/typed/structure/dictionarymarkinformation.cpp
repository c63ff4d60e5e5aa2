/*
 * Maps the three mark information keys to members of the same names.
 */
#include "pdf/typed/structure/dictionarymarkinformation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_MarkInformation, Key<&Self::Marked>("Marked"),
                  Key<&Self::UserProperties>("UserProperties"), Key<&Self::Suspects>("Suspects"))

}  // namespace Velmora::Mosk::Sarn
