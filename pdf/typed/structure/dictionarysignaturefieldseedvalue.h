#pragma once
// A signature field's /SV: the values a signer is offered or held to. The sub-filters,
// digest methods, reasons, MDP, time stamp and legal attestation entries are kept as
// unmodelled keys. /Ff, the flags that make seed values required, is written last.
#include "pdf/typed/boolean.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/structure/dictionarycertificateseedvalue.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_SignatureFieldSeedValue : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_SignatureFieldSeedValue, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> Filter;
  SwapablePtr<Number> V;
  SwapablePtr<Dictionary_CertificateSeedValue> Cert;
  SwapablePtr<Boolean> AddRevInfo;
  SwapablePtr<Integer> Ff;
};

}  // namespace Velmora::Mosk::Sarn
