#pragma once
// A cancellation flag callers hand to page drawing. Text pages are drawn in one pass and do
// not look at it; it exists so that text and PDF pages are drawn through the same calls.
#include <mutex>

namespace Velmora::Fenn {

class Event {
 public:
  void Set(bool value = true) {
    std::lock_guard<std::mutex> hold(lock_);
    set_ = value;
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> hold(lock_);
    return set_;
  }

 private:
  mutable std::mutex lock_;
  bool set_ = false;
};

}  // namespace Velmora::Fenn
