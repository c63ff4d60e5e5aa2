#pragma once
// The presentation order of optional-content groups in a configuration (/Order): an array
// whose elements are each a label, a group or a nested array of the same kind, to any
// depth the file's own nesting allows. A direct nested array is built with its parent; a
// referenced one is bound unread. An element of another kind stays as an empty element in
// its place and is written back as null, so the order and length of the source are kept.
#include <vector>

#include "pdf/memory.h"
#include "pdf/typed/arraybase.h"
#include "pdf/typed/containersupport.h"
#include "pdf/typed/structure/dictionaryocgroup.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Array_OC_Order;

// One element: at most one of the three is set.
struct OC_OrderItem {
  SwapablePtr<TextString> Label;
  SwapablePtr<Dictionary_OC_Group> Group;
  SwapablePtr<Array_OC_Order> Nested;

  bool IsEmpty() const noexcept { return Label.IsNull() && Group.IsNull() && Nested.IsNull(); }
};

class Array_OC_Order : public ArrayBase,
                       public std::vector<OC_OrderItem, ::Velmora::Mosk::Memory::Allocator<OC_OrderItem>> {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Array_OC_Order"; }

  // An untyped array (otherwise ERR_WRONG_PARAM), filled strictly.
  Array_OC_Order(ObjectStore* document, const COS::ObjectPtr& value);

  // Appends one item per element of `value` (an array, or a reference to one). Each
  // element is offered to the three kinds with the check flag set, so a referenced
  // element is fetched once to tell a label, a group and a nested array apart. Not an
  // array: false, or ERR_PDF_SYNTAX when strict.
  bool Fill(ObjectStore* document, bool strict, const COS::ObjectPtr& value);

  COS::ObjectPtr SaveSerialize() const override;

  bool IsEmpty() const noexcept { return this->empty(); }
  const CarriedElements& GetCarried() const noexcept { return carried_; }

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value) {
    return ArrayBase::Accepts(document, value);
  }

 private:
  CarriedElements carried_;
};

}  // namespace Velmora::Mosk::Sarn
