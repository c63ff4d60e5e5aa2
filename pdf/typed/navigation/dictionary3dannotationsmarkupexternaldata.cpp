/*
 * Ties the external data's members to their keys; 3DA and 3DV need other member names because
 * identifiers cannot start with a digit.
 */
#include "pdf/typed/navigation/dictionary3dannotationsmarkupexternaldata.h"

namespace Velmora::Mosk::Sarn {

SARN_DEFINE_TYPED(Dictionary_3D_AnnotationsMarkupExternalData,
                  Key<&Self::Type>("Type"),
                  Key<&Self::Subtype>("Subtype"),
                  Key<&Self::ThreeDA>("3DA"),
                  Key<&Self::ThreeDV>("3DV"),
                  Key<&Self::MD5>("MD5"))

}  // namespace Velmora::Mosk::Sarn
