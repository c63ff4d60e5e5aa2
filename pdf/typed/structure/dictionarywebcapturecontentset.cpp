/*
 * Ties the content set's members to their keys. SI and R are each listed twice, once per member
 * type, and only these four entries carry kCheck.
 */
#include "pdf/typed/structure/dictionarywebcapturecontentset.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_WebCapture_ContentSet, Key<&Self::Type>("Type"), Key<&Self::S>("S"),
                  Key<&Self::ID>("ID"), Key<&Self::O>("O"), Key<&Self::SI_Dictionary>("SI", kCheck),
                  Key<&Self::SI_Array>("SI", kCheck), Key<&Self::CT>("CT"), Key<&Self::TS>("TS"),
                  Key<&Self::T>("T"), Key<&Self::TID>("TID"), Key<&Self::R_Integer>("R", kCheck),
                  Key<&Self::R_Array>("R", kCheck))

}  // namespace Velmora::Mosk::Sarn
