/*
 * Binds ten keys to the members of the same names. Type has an ordinary row and not a Fixed one,
 * so its value decides nothing.
 */
#include "pdf/typed/resources/dictionaryopi13.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OPI_1_3, Key<&Self::Type>("Type"), Key<&Self::Version>("Version"),
                  Key<&Self::F>("F"), Key<&Self::ID>("ID"), Key<&Self::Comments>("Comments"),
                  Key<&Self::CropRect>("CropRect"), Key<&Self::ColorType>("ColorType"),
                  Key<&Self::Tint>("Tint"), Key<&Self::Overprint>("Overprint"),
                  Key<&Self::Transparency>("Transparency"))

}  // namespace Velmora::Mosk::Sarn
