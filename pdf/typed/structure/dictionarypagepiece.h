#pragma once
// A page-piece dictionary (/PieceInfo of the catalog, pages and forms): application names
// mapped to each application's data. Entries are written in ascending byte order of their
// names, whatever their order in the file; a value that is not a dictionary is dropped.
#include "pdf/typed/dictionary.h"
#include "pdf/typed/structure/dictionaryapplicationdata.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_PagePiece : public Dictionary<SwapablePtr<Dictionary_ApplicationData>> {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Dictionary_PagePiece"; }

  // An untyped dictionary (otherwise ERR_PDF_SYNTAX); of a repeated key the last wins.
  Dictionary_PagePiece(ObjectStore* document, const COS::ObjectPtr& value);
};

}  // namespace Velmora::Mosk::Sarn
