/*
 * Gives each usage category its own row, so a category is read into its own map and does not mix
 * with others.
 */
#include "pdf/typed/structure/dictionaryocusage.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_OC_Usage, Key<&Self::CreatorInfo>("CreatorInfo"), Key<&Self::Language>("Language"),
                  Key<&Self::Export>("Export"), Key<&Self::Zoom>("Zoom"), Key<&Self::Print>("Print"),
                  Key<&Self::View>("View"), Key<&Self::User>("User"), Key<&Self::PageElement>("PageElement"))

}  // namespace Velmora::Mosk::Sarn
