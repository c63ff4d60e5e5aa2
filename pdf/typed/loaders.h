#pragma once
// Loaders: how a typed member is read from its untyped value.
//
//  - No value: an empty pointer.
//  - A reference: bound lazily to the store's representation, nothing read. With the
//    check flag set (or for a class with kAlwaysCheck) the target is fetched first and
//    bound only when it passes the class's acceptance test; a failed fetch gives an empty
//    pointer, never an error.
//  - A direct value that passes the acceptance test: a new typed object built from it.
//  - Anything else: an empty pointer.
//
// The acceptance test is T::Accepts(store, value); it never throws. T's constructor may.
#include "pdf/typed/objrepptr.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

using AcceptTest = bool (*)(ObjectStore* document, const COS::ObjectPtr& value);

// The common body of every loader. With `buildFailed` given, a library error thrown while
// building a direct object gives an empty pointer and sets *buildFailed (container fills,
// which then carry the element's untyped value); without it the error passes through.
// A checked reference is tested on the target's header only (FetchHeader): a stream's
// data is never decoded to decide what it is.
Memory::RefPtr LoadTypedPointer(ObjectStore* document, const COS::ObjectPtr& value, bool check,
                                AcceptTest accepts, Factory factory, bool* buildFailed = nullptr);

// Plain (or, for a class with kAlwaysCheck, always-checking) form.
template <class T>
SwapablePtr<T> GetSwapablePtr(ObjectStore* document, const COS::ObjectPtr& value) {
  return SwapablePtr<T>(LoadTypedPointer(document, value, T::kAlwaysCheck, &T::Accepts, &CreateObject<T>));
}

// Checking form.
template <class T>
SwapablePtr<T> GetSwapablePtr(ObjectStore* document, const COS::ObjectPtr& value, bool check) {
  return SwapablePtr<T>(
      LoadTypedPointer(document, value, check || T::kAlwaysCheck, &T::Accepts, &CreateObject<T>));
}

// The loaders of scalar values and generic streams: the same forms under their own name.
template <class T>
SwapablePtr<T> GetObject(ObjectStore* document, const COS::ObjectPtr& value, bool check) {
  return GetSwapablePtr<T>(document, value, check);
}
template <class T>
SwapablePtr<T> GetObject(ObjectStore* document, const COS::ObjectPtr& value) {
  return GetSwapablePtr<T>(document, value);
}

// What a container element of pointer type P (a SwapablePtr<X>) is read with. A direct
// element whose constructor throws gives an empty pointer and sets `buildFailed`; the
// container then keeps the element's untyped value in its place (CarriedElements).
template <class P>
P LoadElement(ObjectStore* document, const COS::ObjectPtr& value, bool check, bool& buildFailed) {
  using T = typename P::element_type;
  return P(LoadTypedPointer(document, value, check || T::kAlwaysCheck, &T::Accepts, &CreateObject<T>,
                            &buildFailed));
}

// A referenced element whose target, fetched once by the caller for several tests, is
// `target`: the store's representation when the target passes `accepts`, else empty.
Memory::RefPtr LoadCheckedReference(ObjectStore* document, const COS::ObjectPtr& reference,
                                    const COS::ObjectPtr& target, AcceptTest accepts);
// The header of the object `reference` names, for LoadCheckedReference; empty when the
// fetch fails or there is no store.
COS::ObjectPtr FetchCheckedTarget(ObjectStore* document, const COS::ObjectPtr& reference);

}  // namespace Velmora::Mosk::Sarn
