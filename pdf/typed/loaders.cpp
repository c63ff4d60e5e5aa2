/*
 * Turns untyped values into typed objects for the header's templates, which supply the acceptance
 * test and the factory. References are bound through the store, while direct values are built on
 * the spot.
 */
#include "pdf/typed/loaders.h"

#include "pdf/error.h"
#include "pdf/typed/objectstore.h"

namespace Velmora::Mosk::Sarn {

Memory::RefPtr LoadTypedPointer(ObjectStore* document, const COS::ObjectPtr& value, bool check,
                                AcceptTest accepts, Factory factory, bool* buildFailed) {
  if (!value) return {};
  if (value->IsReference()) {
    if (document == nullptr) return {};
    if (check) {
      COS::ObjectPtr target;
      Error status = document->FetchHeader(value, target);
      if (status.GetCode() != ERR_SUCCESS || !target || !accepts(document, target)) return {};
    }
    return document->GetObjectPtr(value);
  }
  // From here the value is direct, and it is tested whatever `check` says, because a constructor
  // may throw on the wrong kind.
  if (!accepts(document, value)) return {};
  if (buildFailed == nullptr) return Memory::RefPtr(factory(document, value));
  // Only a library Error becomes an empty pointer with the flag set; other exception types still
  // reach the caller.
  try {
    return Memory::RefPtr(factory(document, value));
  } catch (const Error&) {
    *buildFailed = true;
    return {};
  }
}

COS::ObjectPtr FetchCheckedTarget(ObjectStore* document, const COS::ObjectPtr& reference) {
  COS::ObjectPtr target;
  if (document == nullptr || document->FetchHeader(reference, target).GetCode() != ERR_SUCCESS) return {};
  return target;
}

Memory::RefPtr LoadCheckedReference(ObjectStore* document, const COS::ObjectPtr& reference,
                                    const COS::ObjectPtr& target, AcceptTest accepts) {
  if (document == nullptr || !target || !accepts(document, target)) return {};
  return document->GetObjectPtr(reference);
}

}  // namespace Velmora::Mosk::Sarn
