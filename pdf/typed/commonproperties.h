#pragma once
// The common base of every typed object: it carries the swap priority, which tells the
// store's memory-saving pass to free large, cheaply rebuilt objects (arrays, streams,
// stubs) before the others.
#include <cstdint>

#include "pdf/cos/object.h"
#include "pdf/typed/swapable.h"

namespace Velmora::Mosk::Sarn {

class ObjectStore;

class CommonProperties : public Memory::Swapable {
 public:
  static constexpr std::int32_t kSwapNormal = 0;
  static constexpr std::int32_t kSwapEarly = 1;
  // Loaders of a class that sets this to true resolve and test every reference they bind
  // (the always-checking form); other classes bind references unread unless asked to check.
  static constexpr bool kAlwaysCheck = false;

  explicit CommonProperties(std::int32_t swapPriority) noexcept : swapPriority_(swapPriority) {}
  // For the constructors from an untyped value: an empty value is ERR_WRONG_PARAM.
  CommonProperties(std::int32_t swapPriority, const COS::ObjectPtr& value);

  std::int32_t GetSwapPriority() const noexcept { return swapPriority_; }

 private:
  std::int32_t swapPriority_;
};

}  // namespace Velmora::Mosk::Sarn
