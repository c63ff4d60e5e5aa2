/*
 * Lists the keys of an embedded file stream; Type is fixed and has no member.
 */
#include "pdf/typed/streamfile.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Stream_File,
                  Fixed("Type", "EmbeddedFile", kStrict),
                  Key<&Self::Subtype>("Subtype"),
                  Key<&Self::Params>("Params"))

}  // namespace Velmora::Mosk::Sarn
