// Unloading typed objects when the counted memory is high.
#include <algorithm>
#include <utility>

#include "pdf/typed/commonproperties.h"
#include "pdf/typed/document.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kSwapOptimal = "Velmora::Mosk::Sarn::Document::SwapOptimal";
constexpr const char* kSwap = "Velmora::Mosk::Sarn::Document::Swap";

bool SwapsEarly(const Memory::Swapable* object) {
  const auto* common = dynamic_cast<const CommonProperties*>(object);
  return common != nullptr && common->GetSwapPriority() != CommonProperties::kSwapNormal;
}

}  // namespace

void Document::SortForSwapping() {
  // ObjRepPtr::Compare breaks ties by the entries' addresses. Sorting the entries
  // themselves would move them while they are compared, so the order is found on
  // pointers to the entries, whose addresses stay put; ties then keep table order.
  std::vector<Memory::ObjRepPtr*> order;
  order.reserve(table_.size());
  for (Memory::ObjRepPtr& entry : table_) order.push_back(&entry);
  std::sort(order.begin(), order.end(), [](const Memory::ObjRepPtr* a, const Memory::ObjRepPtr* b) {
    return a != b && Memory::ObjRepPtr::Compare(*a, *b);
  });
  std::vector<Memory::ObjRepPtr> sorted;
  sorted.reserve(table_.size());
  for (Memory::ObjRepPtr* entry : order) sorted.push_back(std::move(*entry));
  table_.swap(sorted);
}

void Document::SwapOptimal() {
  std::uint32_t loaded = 0;
  std::uint32_t locked = 0;
  for (const Memory::ObjRepPtr& entry : table_) {
    const Memory::ObjRep* rep = entry.GetRep();
    if (rep == nullptr) throw Error(ERR_MM_INCONSISTENCY, kSwapOptimal, __LINE__);
    if (rep->object == nullptr) continue;
    ++loaded;
    if (rep->lockCount != 0) ++locked;
  }
  const std::uint32_t kept = std::min(loaded, std::max(locked, kMinKeptObjects));
  const std::uint32_t count = (loaded - kept) / 2;
  if (count == 0) return;

  SortForSwapping();

  // The window is the `count` least recently used loaded, unpinned objects. Three passes
  // over it: the swap-early kinds (large and cheap to rebuild), then unchanged objects
  // (which cost nothing to drop), then whatever is left. An entry an earlier pass has
  // unloaded is passed over.
  std::uint32_t remaining = count;
  const auto pass = [&](auto&& wanted) {
    for (std::size_t i = 0; i < count && remaining != 0; ++i) {
      const Memory::ObjRep* rep = table_[i].GetRep();
      if (rep == nullptr) throw Error(ERR_MM_INCONSISTENCY, kSwapOptimal, __LINE__);
      if (rep->object == nullptr || rep->lockCount != 0 || !wanted(*rep)) continue;
      Swap(i);
      --remaining;
    }
  };
  pass([](const Memory::ObjRep& rep) { return SwapsEarly(rep.object); });
  if (remaining != 0) pass([](const Memory::ObjRep& rep) { return !rep.modified; });
  if (remaining != 0) pass([](const Memory::ObjRep&) { return true; });
}

void Document::Swap(std::size_t index) {
  Memory::ObjRep* rep = index < table_.size() ? table_[index].GetRep() : nullptr;
  if (rep == nullptr || rep->object == nullptr) throw Error(ERR_INCONSISTENCY, kSwap, __LINE__);
  if (rep->modified) {
    try {
      swap_.WriteIndirectObject(static_cast<std::uint64_t>(rep->objNum), rep->genNum,
                                rep->object->SaveSerialize());
    } catch (...) {
      // The object stays loaded: its state is still in memory.
      RethrowAsError(kSwap, __LINE__);
    }
  }
  rep->Unload();
}

}  // namespace Velmora::Mosk::Sarn
