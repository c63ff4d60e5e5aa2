#pragma once
// The guard every walk of a reference chain or tree of the document model keeps: the nodes
// it has entered, by object identity, and how deep it has gone. Entering a node twice or
// going deeper than the tree-depth limit is ERR_PDF_STRUCTURE naming the walking operation,
// so a damaged file can neither hang a walk nor overflow the stack. The page tree, the
// form-field hierarchy and every inherited look-up up a field's Parent chain share it.
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

class WalkGuard {
 public:
  explicit WalkGuard(const char* function) : function_(function) {}

  void Enter(const Sarn::Memory::SwapablePtrBase& node, std::size_t depth, std::int32_t line) {
    if (!EnterOnce(node, depth, line))
      throw Error(ERR_PDF_STRUCTURE, function_, line, 0, "tree node reached twice (Kids or Parent loop)");
  }

  // As Enter, but a node entered before gives false instead of an error.
  bool EnterOnce(const Sarn::Memory::SwapablePtrBase& node, std::size_t depth, std::int32_t line) {
    if (depth > static_cast<std::size_t>(Limits::kMaxTreeDepth))
      throw Error(ERR_PDF_STRUCTURE, function_, line, 0, "tree deeper than Limits::kMaxTreeDepth");
    return visited_.insert(node.GetRep()).second;
  }

 private:
  const char* function_;
  std::unordered_set<const Sarn::Memory::ObjRep*> visited_;
};

}  // namespace Velmora::Mosk::DAL
