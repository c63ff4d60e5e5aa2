#pragma once
// What the typed layer needs from the typed-object store of one open file. The store
// (Sarn::Document) implements it; handles, loaders, readers and containers know the store
// only through this interface.
#include <cstdint>

#include "pdf/cos/object.h"
#include "pdf/error.h"

namespace Velmora::Mosk::Sarn {

namespace Memory {
struct ObjRep;
class ObjRepPtr;
}  // namespace Memory

// What BackupObject records in the current undo step.
enum class BackupAction : std::int32_t { Added = 0, Modified = 1, Deleted = 2 };

class ObjectStore {
 public:
  ObjectStore() = default;
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;
  virtual ~ObjectStore();

  // The use counter: every access to an indirect object takes the next value as its use
  // stamp, so that swapping can pick the least recently used objects.
  std::uint64_t GetUseCounter() const noexcept { return useCounter_; }
  std::uint64_t NextUseStamp() noexcept { return ++useCounter_; }

  // The untyped value from which the object is to be built: from the swap store when
  // `fromSwapStore` (the representation's modified flag), else from the file with stream
  // data decoded. Called by SwapablePtrBase::LoadObject only; may swap other objects out.
  virtual COS::ObjectPtr LoadCOSObject(std::int64_t objNum, std::uint16_t genNum, bool fromSwapStore) = 0;

  // The one representation of the object `reference` names, created unloaded and
  // registered when the store does not know it yet. A value that is not a reference gives
  // an empty pointer.
  virtual Memory::ObjRepPtr GetObjectPtr(const COS::ObjectPtr& reference) = 0;

  // The current untyped value of the object `reference` names, whatever state it is in.
  // Failures come back as the returned record (ERR_WRONG_PARAM for a value that is not a
  // reference, the file layer's error for a read that fails); `value` is then not to be
  // used. Nothing is registered.
  virtual Error GetCOSObject(const COS::ObjectPtr& reference, COS::ObjectPtr& value) = 0;

  // As GetCOSObject, for deciding what an object is: a stream read from the file comes
  // with its dictionary and its data as stored, not decoded, so that testing a referenced
  // image or form never runs its filters. Stores that hold no encoded data answer with
  // GetCOSObject.
  virtual Error FetchHeader(const COS::ObjectPtr& reference, COS::ObjectPtr& value) {
    return GetCOSObject(reference, value);
  }

  // Records the object's current state in the current undo step before it changes. The
  // store decides itself whether the object is already part of that step.
  virtual void BackupObject(Memory::ObjRep& rep, BackupAction action) = 0;

 protected:
  std::uint64_t useCounter_ = 0;
};

}  // namespace Velmora::Mosk::Sarn
