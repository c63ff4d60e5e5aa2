#pragma once
// Counted references to object representations.
//
// Every typed object is owned by one representation: a small record naming the object
// (store, object number, generation) and carrying what the store needs for lazy loading,
// swapping and undo. Any number of handles share a representation; for an indirect object
// the store's object table holds one more reference for the store's whole life, so the
// identity outlives every handle while the typed object inside comes and goes.
//
// Handles hold exactly one pointer and no virtual table: nothing deletes a handle through
// a base-class pointer, and copying one costs one increment. One store and its handles are
// used by one thread at a time; the count alone is atomic, so that a handle copied or let go
// on another thread than the one using the store can neither leak its representation nor
// free it early.
#include <atomic>
#include <cstdint>

#include "pdf/typed/swapable.h"

namespace Velmora::Mosk::Sarn {

class ObjectStore;

namespace Memory {

struct ObjRep {
  std::atomic<std::int32_t> refCount = 1;
  Swapable* object = nullptr;  // owned; null while not loaded
  std::uint64_t useStamp = 0;  // the store's use counter at the last access
  std::int64_t objNum = 0;     // 0 for a direct object
  std::uint16_t genNum = 0;
  ObjectStore* document = nullptr;  // not owned; null for a direct object
  std::uint16_t lockCount = 0;      // live pins; a pinned object is never swapped out
  bool modified = false;            // current state lives in memory or the swap store, not the file

  // Deletes the loaded typed object, if any.
  void Unload() noexcept;
};

class RefPtr {
 public:
  RefPtr() noexcept = default;
  // Takes ownership of a new direct object: a fresh representation with count 1 and no
  // store. Null gives an empty handle.
  explicit RefPtr(Swapable* directObject);
  // A fresh, unloaded representation of an indirect object, stamped with the store's next
  // use count. A null store, an object number below 1 or generation 65535 is
  // ERR_WRONG_PARAM.
  RefPtr(ObjectStore* document, std::int64_t objNum, std::uint16_t genNum);
  RefPtr(const RefPtr& other) noexcept;
  RefPtr(RefPtr&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  RefPtr& operator=(const RefPtr& other);
  RefPtr& operator=(RefPtr&& other);
  // Shares `rep` (null empties the handle); nothing happens when it is already held.
  RefPtr& operator=(ObjRep* rep);
  ~RefPtr();

  // Releases the current representation, then acts as RefPtr(directObject).
  void Reset(Swapable* directObject);
  // Drops this handle's reference; at 0 the typed object and the representation go.
  // A count already at 0 is ERR_INCONSISTENCY and leaves the handle as it was.
  void ReleaseRef();
  // Copies the store's next use count into the representation (direct objects are not
  // stamped). An indirect representation without a store is ERR_MM_INCONSISTENCY.
  void IncTimeStamp();

  ObjRep* GetRep() const noexcept { return rep_; }
  // The number of references to the representation, 0 for an empty handle.
  std::int32_t GetRefCount() const noexcept { return rep_ ? rep_->refCount.load() : 0; }

 protected:
  // Mutable because guarded access through a constant handle empties the handle when the
  // object turns out to be of another class.
  mutable ObjRep* rep_ = nullptr;
};

}  // namespace Memory
}  // namespace Velmora::Mosk::Sarn
