#pragma once
// A web-capture content set (a value of the name dictionary's IDS and URLS trees): a page
// set or an image set, the pages or images it holds, where they came from, and its
// identifiers. Type and S are held as read, whatever names they hold. SI is one source or
// an array of them, R one reference count or an array of them: one member of each pair is
// set.
#include "pdf/typed/array.h"
#include "pdf/typed/array2.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/date.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/string.h"
#include "pdf/typed/structure/dictionarysourceinformation.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_WebCapture_ContentSet : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_WebCapture_ContentSet, DictionaryBase)
 public:
  SwapablePtr<Name> Type;
  SwapablePtr<Name> S;
  SwapablePtr<ByteString> ID;  // digital identifier
  // The pages (a page set) or images (an image set) of the set, in order.
  SwapablePtr<Array2<SwapablePtr<Dictionary_Page>, SwapablePtr<Stream_XObject_Image>>> O;
  SwapablePtr<Dictionary_SourceInformation> SI_Dictionary;
  SwapablePtr<Array<SwapablePtr<Dictionary_SourceInformation>>> SI_Array;
  SwapablePtr<String> CT;       // content type
  SwapablePtr<Date> TS;         // time stamp
  SwapablePtr<TextString> T;    // title
  SwapablePtr<ByteString> TID;  // text identifier
  SwapablePtr<Integer> R_Integer;
  SwapablePtr<Array<SwapablePtr<Integer>>> R_Array;
};

}  // namespace Velmora::Mosk::Sarn
