/*
 * Binds N, R and D twice each, form member first and state map second, with kCheck on both because
 * either shape may occur.
 */
#include "pdf/typed/dictionaryappearance.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Appearance,
                  Key<&Self::N_Form>("N", kCheck),
                  Key<&Self::N_States>("N", kCheck),
                  Key<&Self::R_Form>("R", kCheck),
                  Key<&Self::R_States>("R", kCheck),
                  Key<&Self::D_Form>("D", kCheck),
                  Key<&Self::D_States>("D", kCheck))

}  // namespace Velmora::Mosk::Sarn
