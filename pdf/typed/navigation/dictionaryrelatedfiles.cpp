/*
 * Ties the arrays of related files to their keys, one array type serving every key in the table.
 */
#include "pdf/typed/navigation/dictionaryrelatedfiles.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_RelatedFiles,
                  Key<&Self::F>("F"),
                  Key<&Self::UF>("UF"),
                  Key<&Self::DOS>("DOS"),
                  Key<&Self::Mac>("Mac"),
                  Key<&Self::Unix>("Unix"))

}  // namespace Velmora::Mosk::Sarn
