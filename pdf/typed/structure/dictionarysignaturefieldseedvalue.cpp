/*
 * Maps the modelled seed-value keys; /Ff stands last in the table, matching its place in the
 * written dictionary.
 */
#include "pdf/typed/structure/dictionarysignaturefieldseedvalue.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_SignatureFieldSeedValue, Key<&Self::Type>("Type"), Key<&Self::Filter>("Filter"),
                  Key<&Self::V>("V"), Key<&Self::Cert>("Cert"), Key<&Self::AddRevInfo>("AddRevInfo"),
                  Key<&Self::Ff>("Ff"))

}  // namespace Velmora::Mosk::Sarn
