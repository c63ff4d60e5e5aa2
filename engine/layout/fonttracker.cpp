#include "engine/layout/fonttracker.h"

namespace Velmora::Tolk {

// No font records are kept yet: layout analysis fills them.
void FontTracker::Clear() {}

}  // namespace Velmora::Tolk
