#pragma once
// Looking up the document's named destinations: the explicit destination a name stands for.
//
// A name is looked for in the name dictionary's Dests tree first (byte-string keys), then in
// the catalog's Dests dictionary (name keys), the same bytes in both. The value found is an
// explicit destination array or a dictionary whose D holds one; a value that is itself a
// name (or a string) is looked up in turn, through at most Limits::kMaxDestinationChain
// names, and a chain that comes back to a name it passed is not found.
//
// The tree is read node by node as the look-up needs it: each intermediate node is searched
// by its kids' Limits and each leaf by the order of its keys, and a search that finds nothing
// there walks that node's kids or pairs one by one, since a wrong Limits or an unsorted leaf
// may hide a key. The walk carries the name-tree guards (TreeWalkGuard): a Kids cycle, a
// tree too deep or a walk through too many nodes is ERR_PDF_STRUCTURE.
//
// Answers, errors included, are cached in the core per name until the document changes
// (Sarn::Document::GetChangeStamp), so that resolving every bookmark and link reads the tree
// once. Nothing here changes the document.
#include "pdf/core/core.h"
#include "pdf/string.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

// The explicit destination `name` stands for in the document of `core`. A name in neither
// place, or a chain that loops or runs too long, is ERR_OBJECT_NOT_FOUND; a name whose value
// is no destination is ERR_PDF_OBJECT_DAMAGED; both give the name in the error's text.
Sarn::SwapablePtr<Sarn::Destination> LookUpNamedDestination(Core& core, const String& name);

}  // namespace Velmora::Mosk::DAL
