/*
 * Maps the encoding's keys to members, with Type an ordinary member, not a fixed name.
 */
#include "pdf/typed/resources/dictionaryencoding.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_Encoding, Key<&Self::Type>("Type"), Key<&Self::BaseEncoding>("BaseEncoding"),
                  Key<&Self::Differences>("Differences"))

}  // namespace Velmora::Mosk::Sarn
