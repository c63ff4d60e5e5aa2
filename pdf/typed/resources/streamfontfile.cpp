/*
 * Binds five dictionary keys to members, none flagged strict or required; the macro supplies the
 * class's definitions.
 */
#include "pdf/typed/resources/streamfontfile.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Stream_FontFile, Key<&Self::Length1>("Length1"), Key<&Self::Length2>("Length2"),
                  Key<&Self::Length3>("Length3"), Key<&Self::Subtype>("Subtype"),
                  Key<&Self::Metadata>("Metadata"))

}  // namespace Velmora::Mosk::Sarn
