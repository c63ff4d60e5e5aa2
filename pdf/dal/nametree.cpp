/*
 * Walks a name tree, whose intermediate nodes hold Kids and whose leaves hold pairs in key order,
 * to gather, find, add, remove and re-limit entries. The public functions start a fresh
 * TreeWalkGuard for a recursive helper, which enters a node through it before reading kids or
 * pairs. Changes also carry a TreeChangeAnchor that follows the nearest indirect object and is
 * made writable before a node is altered. Add and Remove leave the enclosing Limits to a later
 * refresh of the whole tree, which the EmbeddedFiles functions run themselves.
 */
#include "pdf/dal/nametree.h"

#include <optional>
#include <utility>

#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/document.h"

namespace Velmora::Mosk::DAL {
namespace {

// The internal helpers report these public names, so an error raised deep in Gather still names
// TreeGatherRecursive.
constexpr const char* kGather = "Velmora::Mosk::DAL::TreeGatherRecursive";
constexpr const char* kGet = "Velmora::Mosk::DAL::TreeGetRecursive";
constexpr const char* kNametreeAdd = "Velmora::Mosk::DAL::TreeAddRecursive";
constexpr const char* kNametreeRemove = "Velmora::Mosk::DAL::TreeRemoveRecursive";
constexpr const char* kRefresh = "Velmora::Mosk::DAL::TreeRefreshRecursive";
constexpr const char* kGatherFiles = "Velmora::Mosk::DAL::TreeGatherEmbeddedFiles";
constexpr const char* kGetFile = "Velmora::Mosk::DAL::TreeGetEmbeddedFile";
constexpr const char* kAddFile = "Velmora::Mosk::DAL::TreeAddEmbeddedFile";
constexpr const char* kRemoveFile = "Velmora::Mosk::DAL::TreeRemoveEmbeddedFile";
constexpr const char* kRefreshFiles = "Velmora::Mosk::DAL::TreeRefreshEmbeddedFiles";

using Visits = TreeWalkGuard;

bool Enter(Visits& visits, const NameTreeNodePtr& node, int depth, const char* function, int line) {
  return visits.Enter(node.GetRep(), depth, function, line);
}

// Takes the node off the current path when the walk leaves it.
class PathScope : public TreePathScope {
 public:
  PathScope(Visits& visits, const NameTreeNodePtr& node) : TreePathScope(visits, node.GetRep()) {}
};

bool IsIntermediate(const NameTreeNode& node) { return !node.Kids.empty(); }

// The two limits of `kid`; ERR_PDF_OBJECT_DAMAGED when it does not hold two.
const Sarn::List<String>& KidLimits(const NameTreeNodePtr& kid, const char* function, int line) {
  if (kid.IsNull()) throw Error(ERR_PDF_OBJECT_DAMAGED, function, line);
  // The result refers into the kid, so callers keep the kid's pointer in a local for as long as
  // they read the limits.
  const Sarn::List<String>& limits = kid->Limits;
  if (limits.size() != 2) throw Error(ERR_PDF_OBJECT_DAMAGED, function, line);
  return limits;
}

// A leaf with one pair has that key as both limits: key m gives the range m..m, which the parent's
// look-ups need at once.
NameTreeNodePtr NewLeaf(const String& key, const NameTreeValue& value) {
  NameTreeNodePtr leaf(new NameTreeNode());
  NameTreeNode::Pair& pair = leaf->Names.emplace_back();
  pair.first = key;
  pair.second = value;
  leaf->Limits.push_back(key);
  leaf->Limits.push_back(key);
  return leaf;
}

void SetLimit(NameTreeNode& node, std::size_t index, const String& key) {
  // Anything but two limits starts over with both at key, so the index below is valid and the
  // untouched limit is not left blank.
  if (node.Limits.size() != 2) node.Limits.assign(2, key);
  node.Limits[index] = key;
}

void Gather(NameTreeKeys& keys, NameTreeValues& values, const NameTreeNodePtr& node, Visits& visits,
            int depth) {
  if (node.IsNull()) throw Error(ERR_WRONG_PARAM, kGather, __LINE__);
  // A node shared by two parents contributes its pairs once: the second visit gets false and
  // gathers nothing.
  if (!Enter(visits, node, depth, kGather, __LINE__)) return;
  PathScope scope(visits, node);
  Sarn::Memory::AutoLockPtr pin(node);
  NameTreeNode& n = *node;
  if (IsIntermediate(n)) {
    for (std::size_t i = 0; i < n.Kids.size(); ++i) {
      const NameTreeNodePtr kid = n.Kids[i];
      Gather(keys, values, kid, visits, depth + 1);
    }
    return;
  }
  for (const NameTreeNode::Pair& pair : n.Names) {
    if (pair.IsMalformed()) continue;
    // The throw does not roll back: keys and values keep the pairs gathered so far, still matched
    // index by index.
    if (pair.second.IsNull()) throw Error(ERR_PDF_OBJECT_DAMAGED, kGather, __LINE__);
    keys.push_back(pair.first);
    values.push_back(pair.second);
  }
}

NameTreeValue Get(const String& key, const NameTreeNodePtr& node, Visits& visits, int depth) {
  if (node.IsNull()) throw Error(ERR_WRONG_PARAM, kGet, __LINE__);
  if (!Enter(visits, node, depth, kGet, __LINE__)) return {};
  PathScope scope(visits, node);
  Sarn::Memory::AutoLockPtr pin(node);
  NameTreeNode& n = *node;
  if (IsIntermediate(n)) {
    for (std::size_t i = 0; i < n.Kids.size(); ++i) {
      const NameTreeNodePtr kid = n.Kids[i];
      const Sarn::List<String>& limits = KidLimits(kid, kGet, __LINE__);
      // Limits are inclusive. With kids a..f and m..z, f descends into the first, while h skips
      // both and yields a null value. The first enclosing kid decides; a miss inside it is not
      // retried in later kids.
      if (CompareTreeKeys(key, limits[0]) < 0 || CompareTreeKeys(key, limits[1]) > 0) continue;
      return Get(key, kid, visits, depth + 1);
    }
    return {};
  }
  for (const NameTreeNode::Pair& pair : n.Names)
    if (!pair.IsMalformed() && CompareTreeKeys(pair.first, key) == 0) return pair.second;
  return {};
}

void Add(const String& key, TreeChangeAnchor& anchor, const NameTreeNodePtr& node, const NameTreeValue& value,
         bool isRoot, Visits& visits, int depth) {
  if (node.IsNull() || value.IsNull()) throw Error(ERR_WRONG_PARAM, kNametreeAdd, __LINE__);
  if (!Enter(visits, node, depth, kNametreeAdd, __LINE__)) return;
  PathScope scope(visits, node);
  Sarn::Memory::AutoLockPtr pin(node);
  // The anchor moves before any change, so that MakeWritable acts on the indirect object that
  // holds this node.
  anchor.Enter(node);
  NameTreeNode& n = *node;
  if (IsIntermediate(n)) {
    for (std::size_t i = 0; i < n.Kids.size(); ++i) {
      const NameTreeNodePtr kid = n.Kids[i];
      const Sarn::List<String>& limits = KidLimits(kid, kNametreeAdd, __LINE__);
      // Kids a..f and m..z show the outcomes: h passes the first and lies below m, so a new leaf
      // h..h goes in at index 1; p descends into the second; zz passes both and becomes a new last
      // leaf.
      if (CompareTreeKeys(key, limits[0]) < 0) {
        anchor.MakeWritable();
        n.Kids.insert(n.Kids.begin() + static_cast<std::ptrdiff_t>(i), NewLeaf(key, value));
        if (!isRoot) SetLimit(n, 0, key);
        return;
      }
      if (CompareTreeKeys(key, limits[1]) <= 0) {
        Add(key, anchor, kid, value, false, visits, depth + 1);
        return;
      }
      if (i + 1 == n.Kids.size()) {
        anchor.MakeWritable();
        n.Kids.push_back(NewLeaf(key, value));
        if (!isRoot) SetLimit(n, 1, key);
        return;
      }
    }
    return;
  }
  anchor.MakeWritable();
  for (auto it = n.Names.begin(); it != n.Names.end(); ++it) {
    if (it->IsMalformed()) continue;
    const int order = CompareTreeKeys(it->first, key);
    if (order == 0) throw Error(ERR_OBJECT_ALREADY_EXISTS, kNametreeAdd, __LINE__);
    // The first greater key marks the place: adding b to a, c inserts before c. The insertion
    // invalidates the iterator, hence the immediate return.
    if (order > 0) {
      NameTreeNode::Pair pair;
      pair.first = key;
      pair.second = value;
      n.Names.insert(it, std::move(pair));
      return;
    }
  }
  // No key in the leaf is greater, or the leaf is empty, so the pair goes last.
  NameTreeNode::Pair& pair = n.Names.emplace_back();
  pair.first = key;
  pair.second = value;
}

bool Remove(const String& key, TreeChangeAnchor& anchor, const NameTreeNodePtr& node, Visits& visits, int depth) {
  if (node.IsNull()) throw Error(ERR_WRONG_PARAM, kNametreeRemove, __LINE__);
  if (!Enter(visits, node, depth, kNametreeRemove, __LINE__)) return false;
  PathScope scope(visits, node);
  Sarn::Memory::AutoLockPtr pin(node);
  anchor.Enter(node);
  NameTreeNode& n = *node;
  if (IsIntermediate(n)) {
    // An intermediate node's own limits can rule the key out before its kids are looked at;
    // without two of them the kids alone decide.
    if (n.Limits.size() == 2 &&
        (CompareTreeKeys(key, n.Limits[0]) < 0 || CompareTreeKeys(key, n.Limits[1]) > 0))
      return false;
    for (std::size_t i = 0; i < n.Kids.size(); ++i) {
      const NameTreeNodePtr kid = n.Kids[i];
      const Sarn::List<String>& limits = KidLimits(kid, kNametreeRemove, __LINE__);
      if (CompareTreeKeys(limits[0], key) <= 0 && CompareTreeKeys(limits[1], key) >= 0)
        return Remove(key, anchor, kid, visits, depth + 1);
    }
    return false;
  }
  for (auto it = n.Names.begin(); it != n.Names.end(); ++it) {
    if (!it->IsMalformed() && CompareTreeKeys(it->first, key) == 0) {
      // Only a found key makes the anchor writable, so a miss changes nothing. A leaf emptied here
      // stays in its parent until Refresh drops it.
      anchor.MakeWritable();
      n.Names.erase(it);
      return true;
    }
  }
  return false;
}

// Refreshes the limits below `node` and answers the node's first and last key after it,
// or nothing when the node holds no key (the parent then drops it).
std::optional<std::pair<String, String>> Refresh(bool isRoot, TreeChangeAnchor anchor, const NameTreeNodePtr& node,
                                                 Visits& visits, int depth) {
  // An empty Kids element is the typed pointer's own failure.
  NameTreeNode& n = *node;
  // A node reached again through another parent was refreshed earlier in this walk, so its Limits
  // already give its range; if it was keyless they were cleared, and this parent drops it too.
  if (!Enter(visits, node, depth, kRefresh, __LINE__)) {
    if (n.Limits.size() == 2) return std::make_pair(n.Limits[0], n.Limits[1]);
    return std::nullopt;
  }
  PathScope scope(visits, node);
  Sarn::Memory::AutoLockPtr pin(node);
  anchor.Enter(node);
  std::optional<std::pair<String, String>> range;
  if (IsIntermediate(n)) {
    std::optional<String> first;
    std::optional<String> last;
    for (std::size_t i = 0; i < n.Kids.size();) {
      const NameTreeNodePtr kid = n.Kids[i];
      // The anchor goes down by value: the kid's Enter moves only its own copy, and a MakeWritable
      // after the return still acts on the object holding this node.
      std::optional<std::pair<String, String>> kidRange = Refresh(false, anchor, kid, visits, depth + 1);
      if (!kidRange) {
        // A leaf emptied by a removal, or a subtree without a key: nothing to enclose.
        anchor.MakeWritable();
        // The index stays put because the next kid slides into the gap: erasing index 1 of three
        // leaves the old third kid at 1.
        n.Kids.erase(n.Kids.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      // The first kept kid supplies the low key and the last kept one the high key: a..c and m..z
      // give a..z. This relies on Kids being in key order.
      if (!first) first = kidRange->first;
      last = std::move(kidRange->second);
      ++i;
    }
    if (first) range.emplace(std::move(*first), std::move(*last));
  } else {
    // Pairs kept with a key that is not a string name nothing and bound nothing.
    const NameTreeNode::Pair* first = nullptr;
    const NameTreeNode::Pair* last = nullptr;
    for (const NameTreeNode::Pair& pair : n.Names) {
      if (pair.IsMalformed()) continue;
      if (first == nullptr) first = &pair;
      last = &pair;
    }
    if (first != nullptr) range.emplace(first->first, last->first);
  }
  // The root's Limits are neither read nor written; its range is only handed back.
  if (isRoot) return range;
  if (!range) {
    // Clearing matters for a shared node: stale limits would make a second visit report a range
    // for a subtree that holds no key.
    if (!n.Limits.empty()) {
      anchor.MakeWritable();
      n.Limits.clear();
    }
    return range;
  }
  if (n.Limits.size() != 2) {
    anchor.MakeWritable();
    n.Limits.assign({range->first, range->second});
    return range;
  }
  // Each limit is compared first, so a node whose limits are already right is not made writable.
  if (CompareTreeKeys(n.Limits[0], range->first) != 0) {
    anchor.MakeWritable();
    n.Limits[0] = range->first;
  }
  if (CompareTreeKeys(n.Limits[1], range->second) != 0) {
    anchor.MakeWritable();
    n.Limits[1] = range->second;
  }
  return range;
}

// The root of the EmbeddedFiles tree and the anchor a change starts from; ERR_WRONG_PARAM
// (naming `function`) without the name dictionary or the tree.
struct EmbeddedFilesRoot {
  // Kept beside the root so that callers can pin the name dictionary for the length of the walk.
  Sarn::SwapablePtr<Sarn::Dictionary_Name> names;
  NameTreeNodePtr root;
  TreeChangeAnchor anchor;
};

EmbeddedFilesRoot FindRoot(Sarn::Document& document, const char* function, int line) {
  EmbeddedFilesRoot found;
  const auto catalog = document.GetCatalogPtr().Cast<Sarn::Dictionary_Catalog>();
  if (catalog.IsNull()) throw Error(ERR_WRONG_PARAM, function, line);
  found.names = catalog->Names;
  if (found.names.IsNull()) throw Error(ERR_WRONG_PARAM, function, line);
  found.root = found.names->EmbeddedFiles;
  if (found.root.IsNull()) throw Error(ERR_WRONG_PARAM, function, line);
  // A direct name dictionary is stored inside the catalog, so a change to it has to be recorded on
  // the catalog instead.
  if (found.names.IsIndirect()) {
    found.anchor.names = found.names;
  } else {
    found.anchor.catalog = catalog;
  }
  return found;
}

}  // namespace

bool TreeWalkGuard::Enter(const void* rep, int depth, const char* function, int line) {
  // Depth counts from 0 at the root, so kMaxTreeDepth levels pass and the next one throws.
  if (depth >= Limits::kMaxTreeDepth)
    throw Error(ERR_PDF_STRUCTURE, function, line, 0, "name tree deeper than Limits::kMaxTreeDepth");
  // Tested before seen_, because an ancestor is in both sets: the other order would pass a cycle
  // off as a plain repeat visit.
  if (onPath_.count(rep) != 0)
    throw Error(ERR_PDF_STRUCTURE, function, line, 0, "name tree whose Kids lead back to an ancestor");
  // A repeat visit adds nothing to onPath_, so callers return before creating a PathScope for it.
  if (seen_.count(rep) != 0) return false;
  if (seen_.size() >= Limits::kMaxTreeNodes)
    throw Error(ERR_PDF_STRUCTURE, function, line, 0, "name tree walk past Limits::kMaxTreeNodes nodes");
  seen_.insert(rep);
  onPath_.insert(rep);
  return true;
}

void TreeChangeAnchor::MakeWritable() {
  // FindRoot sets either catalog or names, and Enter leaves only node set, so one holder is made
  // writable; with none set this does nothing.
  if (catalog.IsNotNull()) {
    catalog.MakeWritable();
  } else if (names.IsNotNull()) {
    names.MakeWritable();
  } else if (node.IsNotNull()) {
    node.MakeWritable();
  }
}

void TreeChangeAnchor::Enter(const NameTreeNodePtr& entered) {
  // A direct node has no object of its own, so the anchor stays on the nearest indirect holder:
  // under an indirect name dictionary, a direct root keeps names, and an indirect kid then takes
  // over as node.
  if (entered.IsNull() || !entered.IsIndirect()) return;
  catalog = nullptr;
  names = nullptr;
  node = entered;
}

int CompareTreeKeys(const String& a, const String& b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    // Bytes compare as unsigned: 0xE9 is 233 and sorts after a (97), where a signed char would
    // make it -23 and sort it before.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With the common part equal, the shorter key comes first: ab against abc gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void TreeGatherRecursive(NameTreeKeys& keys, NameTreeValues& values, const NameTreeNodePtr& node) {
  Visits visits;
  Gather(keys, values, node, visits, 0);
}

NameTreeValue TreeGetRecursive(const String& key, const NameTreeNodePtr& node) {
  Visits visits;
  return Get(key, node, visits, 0);
}

void TreeAddRecursive(const String& key, TreeChangeAnchor& anchor, const NameTreeNodePtr& node,
                      const NameTreeValue& value, bool isRoot) {
  Visits visits;
  Add(key, anchor, node, value, isRoot, visits, 0);
}

bool TreeRemoveRecursive(const String& key, TreeChangeAnchor& anchor, const NameTreeNodePtr& node) {
  Visits visits;
  return Remove(key, anchor, node, visits, 0);
}

void TreeRefreshRecursive(bool isRoot, TreeChangeAnchor anchor, const NameTreeNodePtr& node) {
  Visits visits;
  Refresh(isRoot, std::move(anchor), node, visits, 0);
}

void TreeGatherEmbeddedFiles(Sarn::Document& document, NameTreeKeys& keys, NameTreeValues& values) {
  EmbeddedFilesRoot found = FindRoot(document, kGatherFiles, __LINE__);
  Sarn::Memory::AutoLockPtr pin(found.names);
  TreeGatherRecursive(keys, values, found.root);
}

NameTreeValue TreeGetEmbeddedFile(Sarn::Document& document, const String& key) {
  EmbeddedFilesRoot found = FindRoot(document, kGetFile, __LINE__);
  Sarn::Memory::AutoLockPtr pin(found.names);
  return TreeGetRecursive(key, found.root);
}

void TreeAddEmbeddedFile(const String& key, Sarn::Document& document, const NameTreeValue& value) {
  EmbeddedFilesRoot found = FindRoot(document, kAddFile, __LINE__);
  Sarn::Memory::AutoLockPtr pin(found.names);
  // Passing true for isRoot keeps Add from giving the root Limits when a new leaf lands at its
  // edge.
  TreeAddRecursive(key, found.anchor, found.root, value, true);
  TreeRefreshEmbeddedFiles(document);
}

bool TreeRemoveEmbeddedFile(const String& key, Sarn::Document& document) {
  EmbeddedFilesRoot found = FindRoot(document, kRemoveFile, __LINE__);
  Sarn::Memory::AutoLockPtr pin(found.names);
  const bool removed = TreeRemoveRecursive(key, found.anchor, found.root);
  // A miss skips the refresh, so asking for an absent key does not rewrite Limits elsewhere in the
  // tree.
  if (removed) TreeRefreshEmbeddedFiles(document);
  return removed;
}

void TreeRefreshEmbeddedFiles(Sarn::Document& document) {
  // The root is looked up afresh to get an anchor at the top of the tree; the one used by Add or
  // Remove may have moved down with its walk.
  EmbeddedFilesRoot found = FindRoot(document, kRefreshFiles, __LINE__);
  Sarn::Memory::AutoLockPtr pin(found.names);
  TreeRefreshRecursive(true, found.anchor, found.root);
}

}  // namespace Velmora::Mosk::DAL
