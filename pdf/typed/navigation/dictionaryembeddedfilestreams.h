#pragma once
// The EF dictionary of a filespec dictionary: the embedded file stream for each of the
// file dictionary's file names.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/streamfile.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_EmbeddedFileStreams : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_EmbeddedFileStreams, DictionaryBase)
 public:
  Dictionary_EmbeddedFileStreams() = default;

  SwapablePtr<Stream_File> F;
  SwapablePtr<Stream_File> UF;
  SwapablePtr<Stream_File> DOS;
  SwapablePtr<Stream_File> Mac;
  SwapablePtr<Stream_File> Unix;
};

}  // namespace Velmora::Mosk::Sarn
