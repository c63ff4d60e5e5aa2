/*
 * Defines Stream with no modelled keys, leaving its dictionary entries unmodelled.
 */
#include "pdf/typed/stream.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Stream)

}  // namespace Velmora::Mosk::Sarn
