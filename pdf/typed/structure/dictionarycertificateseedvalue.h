#pragma once
// The /Cert entry of a signature seed value: constraints on the signing certificate. The
// subject, issuer, key usage and policy entries are kept as unmodelled keys.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_CertificateSeedValue : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_CertificateSeedValue, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<String> URL;
  SwapablePtr<Name> URLType;
  SwapablePtr<Integer> Ff;
};

}  // namespace Velmora::Mosk::Sarn
