#pragma once
// The reference the store's object table holds for each indirect object, and the order in
// which the store considers objects for swapping out.
#include <cstdint>

#include "pdf/typed/refptr.h"

namespace Velmora::Mosk::Sarn::Memory {

class SwapablePtrBase;

class ObjRepPtr : public RefPtr {
 public:
  ObjRepPtr() noexcept = default;
  // A fresh, unloaded representation of an indirect object (RefPtr's checks apply).
  ObjRepPtr(ObjectStore* document, std::int64_t objNum, std::uint16_t genNum)
      : RefPtr(document, objNum, genNum) {}
  // Binds `source`'s own representation to `document`, `objNum` and `genNum` and marks it
  // modified: every handle sharing it now refers to an indirect object. A null store, an
  // empty source or an object number below 1 is ERR_WRONG_PARAM.
  ObjRepPtr(const SwapablePtrBase& source, ObjectStore* document, std::int64_t objNum, std::uint16_t genNum);
  ObjRepPtr(const ObjRepPtr&) noexcept = default;
  ObjRepPtr(ObjRepPtr&&) noexcept = default;
  ObjRepPtr& operator=(const ObjRepPtr&) = default;
  ObjRepPtr& operator=(ObjRepPtr&&) = default;

  // True when `a` is to be considered for swapping before `b`: loaded before unloaded,
  // unlocked before locked, then least recently used first; two locked or two unloaded
  // entries by address. The same entry twice is ERR_INCONSISTENCY, an entry without a
  // representation ERR_MM_INCONSISTENCY.
  static bool Compare(const ObjRepPtr& a, const ObjRepPtr& b);
};

}  // namespace Velmora::Mosk::Sarn::Memory
