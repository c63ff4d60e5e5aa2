/*
 * Binds eight keys to the members of the same names. Inks alone is read with kCheck, as its value
 * may also be an array.
 */
#include "pdf/typed/resources/dictionaryopi20.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OPI_2_0, Key<&Self::Type>("Type"), Key<&Self::Version>("Version"),
                  Key<&Self::F>("F"), Key<&Self::MainImage>("MainImage"), Key<&Self::CropRect>("CropRect"),
                  Key<&Self::Overprint>("Overprint"), Key<&Self::Inks>("Inks", kCheck),
                  Key<&Self::IncludedImageQuality>("IncludedImageQuality"))

}  // namespace Velmora::Mosk::Sarn
