/*
 * Pins a typed object for a scope by raising its lock count and lowering it on destruction;
 * objects numbered 0 get no lock.
 */
#include "pdf/typed/autolockptr.h"

#include <atomic>

#include "pdf/error.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn::Memory {

namespace {

std::atomic<std::uint64_t> unbalancedUnlocks{0};

}  // namespace

AutoLockPtr::AutoLockPtr(const SwapablePtrBase& pointer) : RefPtr(static_cast<const RefPtr&>(pointer)) {
  if (rep_ == nullptr) return;
  if (rep_->objNum == 0) {
    ReleaseRef();
    return;
  }
  // The 65535th lock is still granted; the next one throws with the count unchanged.
  if (rep_->lockCount == 65535) {
    ReleaseRef();
    throw Error(ERR_NOT_ENOUGH_RESOURCES, "Velmora::Mosk::Sarn::Memory::AutoLockPtr::AutoLockPtr", __LINE__);
  }
  ++rep_->lockCount;
}

AutoLockPtr::~AutoLockPtr() {
  if (rep_ == nullptr) return;
  // A count already at zero is tallied, not decremented, so it cannot pass below zero.
  if (rep_->lockCount == 0) {
    unbalancedUnlocks.fetch_add(1, std::memory_order_relaxed);
  } else {
    --rep_->lockCount;
  }
  // RefPtr's destructor drops the reference without throwing.
}

std::uint64_t GetUnbalancedUnlockCount() noexcept {
  return unbalancedUnlocks.load(std::memory_order_relaxed);
}

}  // namespace Velmora::Mosk::Sarn::Memory
