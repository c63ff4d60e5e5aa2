/*
 * Implements the counting that decides how long a representation and its typed object live. Copies
 * raise the count, moves hand it over, and every release ends in ReleaseRef, which frees both at
 * zero. Use stamps come from the store that the representation names.
 */
#include "pdf/typed/refptr.h"

#include "pdf/error.h"
#include "pdf/typed/objectstore.h"

namespace Velmora::Mosk::Sarn::Memory {

void ObjRep::Unload() noexcept {
  delete object;
  object = nullptr;
}

RefPtr::RefPtr(Swapable* directObject) {
  if (directObject == nullptr) return;
  try {
    rep_ = new ObjRep;
  } catch (...) {
    // Ownership passed with the call, so the object must be deleted here if no representation can
    // be allocated to hold it.
    delete directObject;
    throw;
  }
  rep_->object = directObject;
}

RefPtr::RefPtr(ObjectStore* document, std::int64_t objNum, std::uint16_t genNum) {
  if (document == nullptr || objNum < 1 || genNum == 65535) {
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::Sarn::Memory::RefPtr::RefPtr", __LINE__);
  }
  rep_ = new ObjRep;
  rep_->objNum = objNum;
  rep_->genNum = genNum;
  rep_->document = document;
  // Comes last because IncTimeStamp reads objNum and document; with objNum still 0 it would return
  // without stamping.
  IncTimeStamp();
}

RefPtr::RefPtr(const RefPtr& other) noexcept : rep_(other.rep_) {
  if (rep_) ++rep_->refCount;
}

RefPtr& RefPtr::operator=(const RefPtr& other) { return *this = other.rep_; }

RefPtr& RefPtr::operator=(RefPtr&& other) {
  if (this != &other) {
    // Both handles hold a reference to the same representation, so dropping the other's leaves it
    // empty, as after any move, and this one's reference stays valid.
    if (rep_ == other.rep_) {
      other.ReleaseRef();
    } else {
      ReleaseRef();
      rep_ = other.rep_;
      other.rep_ = nullptr;
    }
  }
  return *this;
}

RefPtr& RefPtr::operator=(ObjRep* rep) {
  // Without this test, releasing the last reference would free rep before it is taken again.
  if (rep == rep_) return *this;
  ReleaseRef();
  rep_ = rep;
  if (rep_) ++rep_->refCount;
  return *this;
}

RefPtr::~RefPtr() {
  // A count already at 0 means the representation was freed behind our back; touching it
  // again could only make things worse, so the destructor just lets go.
  if (rep_ && rep_->refCount > 0) ReleaseRef();
}

void RefPtr::Reset(Swapable* directObject) {
  ReleaseRef();
  *this = RefPtr(directObject);
}

void RefPtr::ReleaseRef() {
  if (rep_ == nullptr) return;
  if (rep_->refCount == 0) {
    throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::Sarn::Memory::RefPtr::ReleaseRef", __LINE__);
  }
  ObjRep* rep = rep_;
  // The handle is emptied before the count falls, so it never points at a representation that is
  // being deleted.
  rep_ = nullptr;
  if (--rep->refCount == 0) {
    rep->Unload();
    delete rep;
  }
}

void RefPtr::IncTimeStamp() {
  if (rep_ == nullptr || rep_->objNum == 0) return;
  if (rep_->document == nullptr) {
    throw Error(ERR_MM_INCONSISTENCY, "Velmora::Mosk::Sarn::Memory::RefPtr::IncTimeStamp", __LINE__);
  }
  rep_->useStamp = rep_->document->NextUseStamp();
}

}  // namespace Velmora::Mosk::Sarn::Memory
