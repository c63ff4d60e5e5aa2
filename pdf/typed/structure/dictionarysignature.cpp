/*
 * Maps the signature keys to members so that a signature survives reading and saving.
 */
#include "pdf/typed/structure/dictionarysignature.h"

#include "pdf/typed/customkey.h"

namespace Velmora::Mosk::Sarn {

// /M goes through TolerantKey, not Key. /Cert has kCheck because the key may hold an array, which
// its byte-string member does not take.
SARN_DEFINE_TYPED(Dictionary_Signature, Key<&Self::Type>("Type"), Key<&Self::Filter>("Filter"),
                  Key<&Self::SubFilter>("SubFilter"), Key<&Self::Contents>("Contents"),
                  Key<&Self::Cert>("Cert", kCheck), Key<&Self::Name>("Name"), TolerantKey<&Self::M>("M"),
                  Key<&Self::Location>("Location"), Key<&Self::Reason>("Reason"),
                  Key<&Self::ContactInfo>("ContactInfo"), Key<&Self::R>("R"), Key<&Self::V>("V"),
                  Key<&Self::Prop_AuthTime>("Prop_AuthTime"), Key<&Self::Prop_AuthType>("Prop_AuthType"))

}  // namespace Velmora::Mosk::Sarn
