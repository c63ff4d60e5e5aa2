#pragma once
// The library's private list of system fonts, kept in the catalog under "VelmSysFonts":
// entries [(name) flag font-reference], carried from file to file unchanged.
#include <vector>

#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/arraybase.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Font;

class Array_VelmSysFonts : public ArrayBase {
 public:
  struct Entry {
    Mosk::String FontName;  // never empty in a list read from a file
    bool Flag = false;      // carried without meaning
    SwapablePtr<Dictionary_Font> Font;
  };

  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Array_VelmSysFonts"; }

  // Not an array is ERR_WRONG_PARAM. Elements that are not a direct [string boolean
  // reference] array whose reference names a font dictionary, or whose string is empty,
  // are skipped.
  Array_VelmSysFonts(ObjectStore* document, const COS::ObjectPtr& value);
  // Entries with a name and a font, each as [(name) flag font].
  COS::ObjectPtr SaveSerialize() const override;
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  std::vector<Entry, ::Velmora::Mosk::Memory::Allocator<Entry>> Entries;
};

}  // namespace Velmora::Mosk::Sarn
