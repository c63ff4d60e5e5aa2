#pragma once
// A signature dictionary. Nothing in the library creates, computes or verifies a
// signature: it is read and written back. /Type is held as read, untested. A /Cert given
// as an array of certificates, and the byte range, references, changes and build
// properties, are kept as read (the array as a carried value, the others as unmodelled
// keys written after the modelled ones).
#include "pdf/typed/bytestring.h"
#include "pdf/typed/date.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Signature : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Signature, DictionaryBase)
 public:
  SwapablePtr<Sarn::Name> Type;
  SwapablePtr<Sarn::Name> Filter;  // the signature handler
  SwapablePtr<Sarn::Name> SubFilter;
  SwapablePtr<ByteString> Contents;  // the signature value
  SwapablePtr<ByteString> Cert;      // a single certificate
  SwapablePtr<String> Name;
  SwapablePtr<Date> M;  // the signing time
  SwapablePtr<String> Location;
  SwapablePtr<String> Reason;
  SwapablePtr<String> ContactInfo;
  SwapablePtr<Integer> R;
  SwapablePtr<Integer> V;
  SwapablePtr<Integer> Prop_AuthTime;
  SwapablePtr<Sarn::Name> Prop_AuthType;
};

}  // namespace Velmora::Mosk::Sarn
