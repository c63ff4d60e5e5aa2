#pragma once
// Implemented by what follows the document of the current tab: on a change of tab it moves its
// connections from the previous view (or its document) to the new one.
namespace Velmora::Kax {

class MainDocView;

class DocumentSwap {
 public:
  // Either view may be null.
  virtual void SwapDocument(MainDocView* previous, MainDocView* current) = 0;

 protected:
  ~DocumentSwap() = default;
};

}  // namespace Velmora::Kax
