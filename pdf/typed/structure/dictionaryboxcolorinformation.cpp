/*
 * Ties each box name to a box style member of its own; other entries stay unmodelled.
 */
#include "pdf/typed/structure/dictionaryboxcolorinformation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_BoxColorInformation, Key<&Self::CropBox>("CropBox"), Key<&Self::BleedBox>("BleedBox"),
                  Key<&Self::TrimBox>("TrimBox"), Key<&Self::ArtBox>("ArtBox"))

}  // namespace Velmora::Mosk::Sarn
