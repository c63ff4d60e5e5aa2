#pragma once
// The root of every typed PDF object. A typed object can be deleted at any time by its
// store (swapping, undo) and rebuilt from the untyped value that SaveSerialize gives, so
// these two operations are all that the handles and the store need to know about it.
#include "pdf/cos/object.h"

namespace Velmora::Mosk::Sarn::Memory {

class Swapable {
 public:
  Swapable() = default;
  Swapable(const Swapable&) = default;
  Swapable& operator=(const Swapable&) = default;
  virtual ~Swapable() = default;

  // A new untyped value holding the object's current state; the object is not changed.
  virtual COS::ObjectPtr SaveSerialize() const = 0;
};

}  // namespace Velmora::Mosk::Sarn::Memory
