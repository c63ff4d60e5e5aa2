#pragma once
// A scoped lock over a system-wide named mutex: building it waits until the calling thread holds
// the mutex of that name, destroying it gives the mutex back. Locks of one name exclude each
// other across threads and processes alike; a holder that dies frees the mutex.
//
// The mutex is an flock(2) on a file of that name in the per-user runtime folder. Each lock opens
// the file anew, so that two threads of one process exclude each other too.
#include <memory>
#include <string>

namespace Velmora::Tolk {

// Serialises the automation of the two office programs that cannot run twice at once.
inline constexpr const char* kPublisherAutomationMutexName = "Velmora.Tolk.PublisherAutomation";
inline constexpr const char* kPowerPointAutomationMutexName = "Velmora.Tolk.PowerPointAutomation";

class NamedMutexLock {
 public:
  // Returns once the mutex is held, or at once when it cannot be had at all (a name that is no
  // plain file name, no runtime folder, something other than a file in the way); the lock then
  // holds nothing and serialises nothing. Reports no failure.
  explicit NamedMutexLock(const std::string& name);
  ~NamedMutexLock();

  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;

  const std::string& GetName() const { return name_; }
  // Whether the mutex was obtained (false only when no handle could be had).
  bool IsHeld() const;

 private:
  struct Handle;
  std::string name_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace Velmora::Tolk
