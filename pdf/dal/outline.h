#pragma once
// A handle on one item of the document's outline (bookmark) tree, or on its root: children
// in order, title, destination, action and open state, and the changes a bookmark panel
// makes (rename, new destination, open, close, new child). Every change is made on the
// typed outline dictionaries and recorded for saving and undo; the handle holds no outline
// data of its own.
//
// The children are the chain First, Next, Next... whenever First is there; Count gives only
// the open state (its sign: positive open, negative closed). The chain comes from the file,
// so the walk stops at the first item met twice (the items before it are kept).
//
// Titles and destinations are data from the file: nothing here opens or runs anything.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/dal/destination.h"
#include "pdf/memory.h"
#include "pdf/string.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::DAL {

class Action;
class Outline;
using OutlinePtr = std::shared_ptr<Outline>;
using OutlineList = std::vector<OutlinePtr>;
using OutlineItemPtr = Sarn::SwapablePtr<Sarn::Dictionary_Outline>;

class Outline : public Memory::MemCountable {
 public:
  // ERR_WRONG_PARAM for an empty item or core.
  Outline(OutlineItemPtr item, CorePtr core);
  virtual ~Outline() = default;

  // Empties `list` and fills it with the item's children in order; leaves it untouched
  // when the item has neither First nor Count. ERR_PDF_OBJECT_DAMAGED when Count is not 0
  // and First is absent.
  void GetKids(OutlineList& list) const;
  // ERR_PDF_OBJECT_DAMAGED without Title.
  WString GetTitle() const;
  // Replaces the text of the existing Title (the typed pointer's ERR_MM_GENERAL_FAILURE
  // without one).
  void SetTitle(const WString& text);
  // A new destination from Dest (A is not consulted); empty without Dest.
  DestinationPtr GetDestination() const;
  // Replaces Dest; a non-empty destination also removes A. A destination made from a page
  // number is stored referring to that page's dictionary.
  void SetDestination(const DestinationPtr& destination);
  // The action of A; empty without A.
  std::shared_ptr<Action> GetAction() const;
  // The page (from 1) of the structure element SE names, for an item that leads to a part of
  // a tagged document: the element's Pg, else the Pg of the first of its kids, depth first,
  // that has one. 0 without SE or when no page is found. The walk follows K only, visits each
  // indirect object once and stops after Limits::kMaxTreeNodes objects.
  std::int32_t GetStructureElementPageNo() const;
  bool IsExpanded() const;
  // Negate a negative (Expand) or positive (Collapse) Count of this item alone.
  void Expand();
  void Collapse();
  // Adds a new child in front of the others, titled `title`, whose destination is the
  // whole page `pageNo` (from 1) by reference. ERR_WRONG_PARAM for page 0 or a page
  // beyond the page count; the document is then unchanged. Only this item's Count changes.
  OutlinePtr AddKid(const WString& title, std::int32_t pageNo);

  const OutlineItemPtr& GetItem() const { return item_; }

 private:
  OutlineItemPtr item_;
  CorePtr core_;
};

// The document operations on the outline root (members of the document for the
// application; here over the core). GetOutline: a handle on the catalog's Outlines, empty
// when there is none. CreateOutline: the same, first adding a new empty indirect outline
// dictionary when there is none.
OutlinePtr GetOutline(const CorePtr& core);
OutlinePtr CreateOutline(const CorePtr& core);

}  // namespace Velmora::Mosk::DAL
