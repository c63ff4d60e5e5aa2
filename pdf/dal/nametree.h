#pragma once
// Reading and changing the document's name tree of attachments (the name dictionary's
// EmbeddedFiles): five depth-first walks over the typed tree nodes, and the wrappers that
// start them from the root.
//
// Keys are byte strings compared byte by byte as unsigned values, a proper prefix first. A
// node with a non-empty Kids list is an intermediate node (its Names are ignored); any
// other node is a leaf. Nodes are never split, merged or balanced. Insertion puts a new
// direct leaf into the Kids of an intermediate node when no kid's Limits enclose the key;
// the Limits of every node below the root are then recomputed by the refresh walk, which
// never touches the root's own Limits.
//
// A change is recorded for saving and undo on the nearest enclosing indirect object: the
// walks carry that object in a change anchor.
//
// The trees come from the file, so every walk is bounded: a node met again on the path
// from the root (a Kids cycle) and a tree deeper than Limits::kMaxTreeDepth are
// ERR_PDF_STRUCTURE; a node met again elsewhere (a subtree two parents share) is walked
// only once. A walk entering more than Limits::kMaxTreeNodes nodes is ERR_PDF_STRUCTURE too.
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "pdf/string.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Document;
}

namespace Velmora::Mosk::DAL {

using NameTreeNode = Sarn::Dictionary_Name::FilespecTree;
using NameTreeNodePtr = Sarn::SwapablePtr<NameTreeNode>;
using NameTreeValue = Sarn::SwapablePtr<Sarn::Dictionary_Filespec>;
using NameTreeKeys = std::vector<String>;
using NameTreeValues = std::vector<NameTreeValue>;

// The object a change inside the tree marks modified: the catalog, else the name
// dictionary, else a tree node (at most one is set).
struct TreeChangeAnchor {
  Sarn::SwapablePtr<Sarn::Dictionary_Catalog> catalog;
  Sarn::SwapablePtr<Sarn::Dictionary_Name> names;
  NameTreeNodePtr node;

  void MakeWritable();
  // An indirect node becomes the anchor.
  void Enter(const NameTreeNodePtr& entered);
};

// The guards of one walk through a tree from the file, by node identity (GetRep): the nodes
// on the path from the root and every node entered so far.
class TreeWalkGuard {
 public:
  // Enters a node at `depth` below the root. False when the node was walked before off the
  // current path (a shared subtree: the caller skips it); a cycle, a tree deeper than
  // Limits::kMaxTreeDepth or a walk past Limits::kMaxTreeNodes nodes is ERR_PDF_STRUCTURE
  // naming `function`.
  bool Enter(const void* rep, int depth, const char* function, int line);
  void Leave(const void* rep) { onPath_.erase(rep); }

 private:
  std::unordered_set<const void*> onPath_;
  std::unordered_set<const void*> seen_;
};

// Takes a node entered through a guard off the current path when the walk leaves it.
class TreePathScope {
 public:
  TreePathScope(TreeWalkGuard& guard, const void* rep) : guard_(guard), rep_(rep) {}
  ~TreePathScope() { guard_.Leave(rep_); }
  TreePathScope(const TreePathScope&) = delete;
  TreePathScope& operator=(const TreePathScope&) = delete;

 private:
  TreeWalkGuard& guard_;
  const void* rep_;
};

// -1, 0 or 1 as `a` sorts before, equal to or after `b`.
int CompareTreeKeys(const String& a, const String& b);

// Appends every entry below `node` in tree order. ERR_WRONG_PARAM for an empty node,
// ERR_PDF_OBJECT_DAMAGED for an entry without value.
void TreeGatherRecursive(NameTreeKeys& keys, NameTreeValues& values, const NameTreeNodePtr& node);
// The value under `key`, or an empty pointer. ERR_WRONG_PARAM for an empty node,
// ERR_PDF_OBJECT_DAMAGED for a kid whose Limits do not hold two keys.
NameTreeValue TreeGetRecursive(const String& key, const NameTreeNodePtr& node);
// Inserts `value` under `key` (isRoot true on the root). ERR_WRONG_PARAM for an empty node
// or value, ERR_PDF_OBJECT_DAMAGED for a kid without two Limits, ERR_OBJECT_ALREADY_EXISTS
// for a key already in the leaf it reaches.
void TreeAddRecursive(const String& key, TreeChangeAnchor& anchor, const NameTreeNodePtr& node,
                      const NameTreeValue& value, bool isRoot);
// True when an entry under `key` was found and removed.
bool TreeRemoveRecursive(const String& key, TreeChangeAnchor& anchor, const NameTreeNodePtr& node);
// Sets the Limits of every node below the root from the keys it holds. A leaf below the
// root left without entries is dropped from its parent's Kids; an intermediate node whose
// kids all went keeps no Limits and is dropped the same way.
void TreeRefreshRecursive(bool isRoot, TreeChangeAnchor anchor, const NameTreeNodePtr& node);

// The wrappers over the catalog's Names / EmbeddedFiles tree of `document`. Each fails with
// ERR_WRONG_PARAM when the catalog has no Names or the name dictionary no EmbeddedFiles.
void TreeGatherEmbeddedFiles(Sarn::Document& document, NameTreeKeys& keys, NameTreeValues& values);
NameTreeValue TreeGetEmbeddedFile(Sarn::Document& document, const String& key);
// Adds, then refreshes the limits.
void TreeAddEmbeddedFile(const String& key, Sarn::Document& document, const NameTreeValue& value);
// Removes, and after a removal refreshes the limits.
bool TreeRemoveEmbeddedFile(const String& key, Sarn::Document& document);
void TreeRefreshEmbeddedFiles(Sarn::Document& document);

}  // namespace Velmora::Mosk::DAL
