#pragma once
// A cancellation flag shared (by shared pointer) between a renderer's caller and the
// renderer: the owner sets it from any thread, the renderer reads it under the mutex at its
// cancellation points.
#include <memory>
#include <mutex>

namespace Velmora::Mosk {

class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
  }

 private:
  mutable std::mutex mutex_;
  bool set_ = false;
};

using EventPtr = std::shared_ptr<Event>;

}  // namespace Velmora::Mosk
