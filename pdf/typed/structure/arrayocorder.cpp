/*
 * Reads an order array into items that each hold a label, a group or a nested array, and writes
 * them back in the same sequence. Fill tries the three kinds in turn until one loads; nested
 * arrays are of the same class, so reading and saving can recurse.
 */
#include "pdf/typed/structure/arrayocorder.h"

#include "pdf/typed/loaders.h"
#include "pdf/typed/writers.h"

namespace Velmora::Mosk::Sarn {

namespace {

const char* FillName() { return "Velmora::Mosk::Sarn::Array_OC_Order::Fill"; }

}  // namespace

Array_OC_Order::Array_OC_Order(ObjectStore* document, const COS::ObjectPtr& value) : ArrayBase(document, value) {
  Fill(document, true, value);
}

bool Array_OC_Order::Fill(ObjectStore* document, bool strict, const COS::ObjectPtr& value) {
  COS::ObjectPtr array = ResolveForFill(document, strict, value, COS::ObjectKind::Array, &FillName);
  if (!array) return false;
  const COS::Array& elements = array->GetArray();
  // Fill appends, so items already present count too: 2 present and 3 read reserve room for 5.
  reserve(size() + elements.GetCount());
  for (const COS::ObjectPtr& element : elements) {
    bool failed = false;
    OC_OrderItem item;
    item.Label = LoadElement<SwapablePtr<TextString>>(document, element, true, failed);
    if (item.Label.IsNull()) item.Group = LoadElement<SwapablePtr<Dictionary_OC_Group>>(document, element, true, failed);
    if (item.Label.IsNull() && item.Group.IsNull())
      item.Nested = LoadElement<SwapablePtr<Array_OC_Order>>(document, element, true, failed);
    // A direct element that one kind took but could not build is written back as read.
    if (failed && item.IsEmpty()) carried_.Keep(size(), element);
    // Pushed even when empty, so that item i matches slot i in carried_, which was keyed by size()
    // before the push.
    push_back(std::move(item));
  }
  return true;
}

COS::ObjectPtr Array_OC_Order::SaveSerialize() const {
  COS::ObjectPtr out = COS::Object::NewArray();
  out->GetArray().Reserve(static_cast<std::uint32_t>(size()));
  for (std::size_t i = 0; i < size(); ++i) {
    const OC_OrderItem& item = (*this)[i];
    if (item.Label.IsNotNull()) {
      out->GetArray().PushBack(MakeObject(item.Label));
    } else if (item.Group.IsNotNull()) {
      out->GetArray().PushBack(MakeObject(item.Group));
    } else {
      // Covers nested arrays and empty items alike; the index finds an element kept by Fill.
      out->GetArray().PushBack(carried_.WriteSlot(i, item.Nested));
    }
  }
  return out;
}

}  // namespace Velmora::Mosk::Sarn
