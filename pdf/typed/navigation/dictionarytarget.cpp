/*
 * Ties the keys of one path step to members; P and A each have two rows, marked kCheck, one for
 * each type the value may have.
 */
#include "pdf/typed/navigation/dictionarytarget.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Target,
                  Key<&Self::R>("R"),
                  Key<&Self::N>("N"),
                  Key<&Self::P_Integer>("P", kCheck),
                  Key<&Self::P_ByteString>("P", kCheck),
                  Key<&Self::A_Integer>("A", kCheck),
                  Key<&Self::A_String>("A", kCheck),
                  Key<&Self::T>("T"))

}  // namespace Velmora::Mosk::Sarn
