#pragma once
// A filespec dictionary: a file named by platform-independent and platform-specific
// names, which may carry the file itself (EF) and its related files (RF).
//
// The short form, a plain string naming the file, is taken by the loader as well (direct
// or by reference, checked or not): it gives a filespec dictionary marked ShortForm whose
// F holds the string. It writes back as that string alone while every other member stays
// at its default; once a caller sets another member (or clears ShortForm) it is written
// as a dictionary.
//
// The names are only carried: nothing here opens, runs or writes the files they name.
// Code that writes an embedded file to disk reduces the name to a plain base name first.
#include "pdf/typed/array.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"
#include "pdf/typed/navigation/dictionaryrelatedfiles.h"
#include "pdf/typed/string.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Filespec : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Filespec, DictionaryBase)
 public:
  Dictionary_Filespec() = default;

  // True when the file reference was read from a string and is still written as one.
  bool IsWrittenShort() const;

  SwapablePtr<Name> FS;
  SwapablePtr<String> F;
  SwapablePtr<TextString> UF;
  SwapablePtr<ByteString> DOS;
  SwapablePtr<ByteString> Mac;
  SwapablePtr<ByteString> Unix;
  SwapablePtr<Array<SwapablePtr<ByteString>>> ID;
  bool V = false;
  SwapablePtr<Dictionary_EmbeddedFileStreams> EF;
  SwapablePtr<Dictionary_RelatedFiles> RF;
  SwapablePtr<TextString> Desc;
  // Read from the short form (a string).
  bool ShortForm = false;
};

}  // namespace Velmora::Mosk::Sarn
