#include "pdf/typed/navigation/dictionaryname.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Name, Key<&Self::Dests>("Dests"), Key<&Self::AP>("AP"),
                  Key<&Self::JavaScript>("JavaScript"), Key<&Self::Pages>("Pages"),
                  Key<&Self::Templates>("Templates"), Key<&Self::IDS>("IDS"), Key<&Self::URLS>("URLS"),
                  Key<&Self::EmbeddedFiles>("EmbeddedFiles"),
                  Key<&Self::AlternatePresentations>("AlternatePresentations"),
                  Key<&Self::Renditions>("Renditions"))

}  // namespace Velmora::Mosk::Sarn
