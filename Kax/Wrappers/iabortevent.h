#pragma once
// The cancel token of one page render: set once, for good, and polled by the drawing.
namespace Velmora::Kax {

class IAbortEvent {
 public:
  virtual ~IAbortEvent() = default;
  virtual void Abort() = 0;
  virtual bool IsAborted() const = 0;
};

}  // namespace Velmora::Kax
