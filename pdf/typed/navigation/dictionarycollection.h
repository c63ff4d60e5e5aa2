#pragma once
// A portable collection (the catalog's /Collection): the schema of the columns shown for
// the embedded files, the file shown first, the view and the sort order. Type is held as
// read, unchecked, in this class and in its schema, field and sort.
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/navigation/dictionarycollectionschema.h"
#include "pdf/typed/navigation/dictionarycollectionsort.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Collection : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Collection, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Dictionary_CollectionSchema> Schema;
  // The name of the first file shown, in the EmbeddedFiles name tree.
  SwapablePtr<ByteString> D;
  // Details, tiles or hidden; not checked.
  SwapablePtr<Name> View;
  SwapablePtr<Dictionary_CollectionSort> Sort;
};

}  // namespace Velmora::Mosk::Sarn
