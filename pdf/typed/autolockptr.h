#pragma once
// A pin: while it lives, the indirect object it holds is never swapped out, so code can
// keep working on the object across calls that load others. Direct objects are never
// swapped, so a pin on one holds nothing.
#include <cstdint>

#include "pdf/typed/refptr.h"

namespace Velmora::Mosk::Sarn::Memory {

class SwapablePtrBase;

class AutoLockPtr : public RefPtr {
 public:
  // Pins `pointer`'s object; the object is neither loaded nor required to be loaded. An
  // object already pinned 65535 times is ERR_NOT_ENOUGH_RESOURCES.
  explicit AutoLockPtr(const SwapablePtrBase& pointer);
  AutoLockPtr(const AutoLockPtr&) = delete;
  AutoLockPtr& operator=(const AutoLockPtr&) = delete;
  // Unpins. Never throws: a lock count already at 0 (an unbalanced unlock, which only a
  // bug can cause) is counted in GetUnbalancedUnlockCount instead.
  ~AutoLockPtr();
};

// How many pins found their object's lock count already at 0 since the process started.
std::uint64_t GetUnbalancedUnlockCount() noexcept;

}  // namespace Velmora::Mosk::Sarn::Memory
