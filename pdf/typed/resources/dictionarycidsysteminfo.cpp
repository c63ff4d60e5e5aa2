/*
 * Ties registry, ordering and supplement to their keys, all strict and written even when they hold
 * defaults.
 */
#include "pdf/typed/resources/dictionarycidsysteminfo.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_CID_SystemInfo, Key<&Self::Registry>("Registry", kStrict | kWriteAlways),
                  Key<&Self::Ordering>("Ordering", kStrict | kWriteAlways),
                  Key<&Self::Supplement>("Supplement", kStrict | kWriteAlways))

}  // namespace Velmora::Mosk::Sarn
