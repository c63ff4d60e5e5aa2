/*
 * Ties a movie's playback settings to their keys. Each setting is a handle, so an absent key can
 * be told from a stored zero or false.
 */
#include "pdf/typed/navigation/dictionarymovieactivation.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_MovieActivation,
                  Key<&Self::Rate>("Rate"),
                  Key<&Self::Volume>("Volume"),
                  Key<&Self::ShowControls>("ShowControls"),
                  Key<&Self::Mode>("Mode"),
                  Key<&Self::Synchronous>("Synchronous"))

}  // namespace Velmora::Mosk::Sarn
