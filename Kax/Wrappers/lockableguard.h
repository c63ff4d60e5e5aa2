#pragma once
// The scoped document lock: every call into a library for a document is made inside one.
#include "Kax/Wrappers/ireadonlydoc.h"

namespace Velmora::Kax {

class LockableGuard {
 public:
  // A null lock is allowed: the guard then does nothing.
  explicit LockableGuard(Lockable* lockable) : lockable_(lockable) {
    if (lockable_) lockable_->Lock();
  }
  ~LockableGuard() {
    if (lockable_) lockable_->Unlock();
  }
  LockableGuard(const LockableGuard&) = delete;
  LockableGuard& operator=(const LockableGuard&) = delete;

 private:
  Lockable* lockable_;
};

}  // namespace Velmora::Kax
