/*
 * Ties three keys to members: two integers and a stream for the resource fork.
 */
#include "pdf/typed/navigation/dictionarymacosfileinformation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_MacOS_FileInformation,
                  Key<&Self::Subtype>("Subtype"),
                  Key<&Self::Creator>("Creator"),
                  Key<&Self::ResFork>("ResFork"))

}  // namespace Velmora::Mosk::Sarn
