/*
 * Ties the one modelled key, Base, to its string member.
 */
#include "pdf/typed/navigation/dictionaryuri.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_URI, Key<&Self::Base>("Base"))

}  // namespace Velmora::Mosk::Sarn
