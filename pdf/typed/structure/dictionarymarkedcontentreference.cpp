/*
 * Maps a marked-content reference's entries to members; Pg and Stm lead to a typed page and
 * stream.
 */
#include "pdf/typed/structure/dictionarymarkedcontentreference.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_MarkedContentReference, Key<&Self::Type>("Type"), Key<&Self::Pg>("Pg"),
                  Key<&Self::Stm>("Stm"), Key<&Self::MCID>("MCID"))

}  // namespace Velmora::Mosk::Sarn
