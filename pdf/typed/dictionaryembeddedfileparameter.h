#pragma once
// The Params dictionary of an embedded file stream: the file's size, dates, checksum and
// Mac OS information, as the writer of the file recorded them. Nothing here is checked
// against the stream's data.
#include "pdf/typed/date.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/navigation/dictionarymacosfileinformation.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_EmbeddedFileParameter : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_EmbeddedFileParameter, DictionaryBase)
 public:
  Dictionary_EmbeddedFileParameter() = default;

  SwapablePtr<Integer> Size;
  SwapablePtr<Date> CreationDate;
  SwapablePtr<Date> ModDate;
  SwapablePtr<Dictionary_MacOS_FileInformation> Mac;
  SwapablePtr<String> CheckSum;
};

}  // namespace Velmora::Mosk::Sarn
