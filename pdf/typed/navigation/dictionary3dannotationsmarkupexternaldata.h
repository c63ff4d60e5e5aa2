#pragma once
// The external data (/ExData) of a markup annotation that points at a 3D annotation, by
// name, and at one of its views; with the digest of the 3D stream.
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionary3dview.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_3D_AnnotationsMarkupExternalData : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_3D_AnnotationsMarkupExternalData, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Subtype;
  SwapablePtr<String> ThreeDA;
  SwapablePtr<Dictionary_3D_View> ThreeDV;
  SwapablePtr<ByteString> MD5;
};

}  // namespace Velmora::Mosk::Sarn
