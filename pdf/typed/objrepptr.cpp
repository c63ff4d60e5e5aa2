/*
 * Binds an existing representation to an object number in a store, and ranks entries for swapping
 * out. The constructor shares the source's representation through RefPtr and then rewrites its
 * identity in place; Compare only reads the two representations.
 */
#include "pdf/typed/objrepptr.h"

#include <functional>

#include "pdf/error.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn::Memory {

ObjRepPtr::ObjRepPtr(const SwapablePtrBase& source, ObjectStore* document, std::int64_t objNum,
                     std::uint16_t genNum)
    : RefPtr(static_cast<const RefPtr&>(source)) {
  if (document == nullptr || rep_ == nullptr || objNum < 1 || genNum == 65535) {
    ReleaseRef();
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Sarn::Memory::ObjRepPtr::ObjRepPtr", __LINE__);
  }
  rep_->modified = true;
  rep_->document = document;
  rep_->objNum = objNum;
  rep_->genNum = genNum;
}

bool ObjRepPtr::Compare(const ObjRepPtr& a, const ObjRepPtr& b) {
  static constexpr const char* kFunction = "Velmora::Mosk::Sarn::Memory::ObjRepPtr::Compare";
  if (&a == &b) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  const ObjRep* ra = a.GetRep();
  const ObjRep* rb = b.GetRep();
  if (ra == nullptr || rb == nullptr) throw Error(ERR_MM_INCONSISTENCY, kFunction, __LINE__);
  const bool loadedA = ra->object != nullptr;
  const bool loadedB = rb->object != nullptr;
  // std::less orders pointers into different allocations too, where a bare < is unspecified. It
  // ranks the handles' own addresses, not those of their representations.
  const std::less<const ObjRepPtr*> byAddress;
  if (loadedA != loadedB) return loadedA;
  if (!loadedA) return byAddress(&a, &b);
  const bool lockedA = ra->lockCount != 0;
  const bool lockedB = rb->lockCount != 0;
  if (lockedA != lockedB) return !lockedA;
  if (lockedA) return byAddress(&a, &b);
  // Stamps 5 and 9 put the entry with 5 first; equal stamps give false both ways.
  return ra->useStamp < rb->useStamp;
}

}  // namespace Velmora::Mosk::Sarn::Memory
