/*
 * Binds the Panose member to the key of that name.
 */
#include "pdf/typed/resources/dictionaryfontdescriptorcidfontsstyle.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_FontDescriptor_CIDFonts_Style, Key<&Self::Panose>("Panose"))

}  // namespace Velmora::Mosk::Sarn
