/*
 * Binds the command's members to their dictionary keys; P is listed twice, once per member type,
 * both with kCheck.
 */
#include "pdf/typed/structure/dictionarywebcapturecommand.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_WebCapture_Command, Key<&Self::URL>("URL"), Key<&Self::L>("L"),
                  Key<&Self::F>("F"), Key<&Self::P_String>("P", kCheck), Key<&Self::P_Stream>("P", kCheck),
                  Key<&Self::CT>("CT"), Key<&Self::H>("H"), Key<&Self::S>("S"))

}  // namespace Velmora::Mosk::Sarn
