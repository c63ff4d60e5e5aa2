#pragma once
// Walks a typed name tree the way a reader of the whole tree must: without recursion, each
// indirect node visited once, and no deeper than the nesting limit. The nodes themselves
// never walk.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "pdf/limits.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn::Testing {

// Calls visit(pair) for every pair under `root`, in order: a node's own Names, then its
// Kids left to right. Returns false when the walk stopped at the depth limit.
template <class Node, class Visit>
bool WalkNameTree(const SwapablePtr<Node>& root, Visit&& visit) {
  std::set<std::pair<std::int64_t, std::uint16_t>> visited;
  std::vector<std::pair<SwapablePtr<Node>, int>> pending{{root, 0}};
  bool complete = true;
  while (!pending.empty()) {
    auto [node, depth] = std::move(pending.back());
    pending.pop_back();
    if (node.IsNull()) continue;
    if (depth > Limits::kMaxNestingDepth) {
      complete = false;
      continue;
    }
    if (node.IsIndirect() && !visited.emplace(node.GetObjNum(), node.GetGenNum()).second) continue;
    for (const auto& pair : node->Names) visit(pair);
    for (auto kid = node->Kids.rbegin(); kid != node->Kids.rend(); ++kid)
      pending.emplace_back(*kid, depth + 1);
  }
  return complete;
}

}  // namespace Velmora::Mosk::Sarn::Testing
