/*
 * Links the group list, the default configuration and the further ones to members.
 */
#include "pdf/typed/structure/dictionaryocproperty.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OC_Property, Key<&Self::OCGs>("OCGs"), Key<&Self::D>("D"),
                  Key<&Self::Configs>("Configs"))

}  // namespace Velmora::Mosk::Sarn
