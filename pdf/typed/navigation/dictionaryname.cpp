#include "pdf/typed/navigation/dictionaryname.h"

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

// A tree held directly that fails to build is carried as read, as a tree reached by
// reference fails only when it is used: the other trees of the dictionary still read.
SARN_DEFINE_TYPED(Dictionary_Name, TolerantKey<&Self::Dests>("Dests"), TolerantKey<&Self::AP>("AP"),
                  TolerantKey<&Self::JavaScript>("JavaScript"), TolerantKey<&Self::Pages>("Pages"),
                  TolerantKey<&Self::Templates>("Templates"), TolerantKey<&Self::IDS>("IDS"),
                  TolerantKey<&Self::URLS>("URLS"), TolerantKey<&Self::EmbeddedFiles>("EmbeddedFiles"),
                  TolerantKey<&Self::AlternatePresentations>("AlternatePresentations"),
                  TolerantKey<&Self::Renditions>("Renditions"))

}  // namespace Velmora::Mosk::Sarn
