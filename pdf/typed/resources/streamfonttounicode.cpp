#include "pdf/typed/resources/streamfonttounicode.h"

namespace Velmora::Mosk::Sarn {

// Type: absent or CMap when read, CMap when written.
SARN_DEFINE_TYPED(Stream_Font_ToUnicode, Fixed("Type", "CMap", kStrict),
                  Key<&Self::UseCMap>("UseCMap", kCheck))

}  // namespace Velmora::Mosk::Sarn
