#pragma once
// A document's interactive form (the catalog's /AcroForm): the root fields, the
// calculation order, the form-wide appearance defaults, the signature flags and the XFA
// data (one stream, or name and stream pairs).
#include <cstdint>

#include "pdf/typed/array.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/fixedarray2.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_InteractiveForm : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_InteractiveForm, DictionaryBase)
 public:
  using FieldArray = Array<SwapablePtr<Dictionary_InteractiveForm_Field>>;
  using XFAPackets = FixedArray2<SwapablePtr<TextString>, SwapablePtr<Stream>>;

  // A form with no fields, for a document that gets its first one.
  Dictionary_InteractiveForm() = default;

  FieldArray Fields;
  bool NeedAppearances = false;
  std::uint32_t SigFlags = 0;
  SwapablePtr<FieldArray> CO;
  SwapablePtr<Dictionary_Resource> DR;
  SwapablePtr<String> DA;
  SwapablePtr<Integer> Q;
  SwapablePtr<Stream> XFA_Stream;
  SwapablePtr<XFAPackets> XFA_Packets;
};

}  // namespace Velmora::Mosk::Sarn
