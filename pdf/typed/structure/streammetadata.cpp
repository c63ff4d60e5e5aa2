#include "pdf/typed/structure/streammetadata.h"

namespace Velmora::Mosk::Sarn {

// Both names are tested strictly by the constructor (absent: ERR_PDF_OBJECT_DAMAGED,
// another name: ERR_PDF_SYNTAX, /Type first) and leniently by the loader, which drops a
// direct stream that fails.
SARN_DEFINE_TYPED(Stream_Metadata, Fixed("Type", "Metadata", kStrict | kRequired),
                  Fixed("Subtype", "XML", kStrict | kRequired))

}  // namespace Velmora::Mosk::Sarn
