/*
 * Reads and changes outline items through a shared typed dictionary handle, so each call sees the
 * current document state and nothing is cached between calls. Readers follow First and Next, the
 * three Dest forms, A, or the structure tree behind SE. Setters check their input first, then call
 * MakeWritable on the object they are about to alter, and only then assign. AddKid and
 * CreateOutline also register the dictionaries they make with the document. GetOutline and
 * CreateOutline supply the root handle from which GetKids and AddKid lead to further handles.
 */
#include "pdf/dal/outline.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/core/pagetree.h"
#include "pdf/dal/action.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"

namespace Velmora::Mosk::DAL {
namespace {

// Function names handed to Error as the place of failure. CreateOutline is a free function here
// but reports itself as a method of the document.
constexpr const char* kOutlineConstructor = "Velmora::Mosk::DAL::Outline::Outline";
constexpr const char* kGetKids = "Velmora::Mosk::DAL::Outline::GetKids";
constexpr const char* kGetTitle = "Velmora::Mosk::DAL::Outline::GetTitle";
constexpr const char* kGetDestination = "Velmora::Mosk::DAL::Outline::GetDestination";
constexpr const char* kSetDestination = "Velmora::Mosk::DAL::Outline::SetDestination";
constexpr const char* kGetAction = "Velmora::Mosk::DAL::Outline::GetAction";
constexpr const char* kAddKid = "Velmora::Mosk::DAL::Outline::AddKid";
constexpr const char* kGetStructureElementPageNo = "Velmora::Mosk::DAL::Outline::GetStructureElementPageNo";
constexpr const char* kCreateOutline = "Velmora::Mosk::DAL::Document::CreateOutline";

// Replaces the item's Count by a new direct integer (an indirect Count object would
// otherwise need its own backup); the caller has made the item writable.
void SetCount(Sarn::Dictionary_Outline& item, std::int64_t value) {
  item.Count = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(value));
}

}  // namespace

Outline::Outline(OutlineItemPtr item, CorePtr core) : item_(std::move(item)), core_(std::move(core)) {
  // The members are tested, not the parameters, because both parameters have already been moved
  // from.
  if (item_.IsNull() || !core_) throw Error(ERR_WRONG_PARAM, kOutlineConstructor, __LINE__);
}

void Outline::GetKids(OutlineList& list) const {
  const Sarn::Dictionary_Outline& item = *item_;
  const bool hasCount = item.Count.IsNotNull();
  if (item.First.IsNull()) {
    if (!hasCount) return;
    // Thrown before the list is cleared, so a caller keeps its old contents on this failure. A
    // Count of 0 without First is a valid empty item and does clear the list.
    if (item.Count->Value != 0) throw Error(ERR_PDF_OBJECT_DAMAGED, kGetKids, __LINE__);
    list.clear();
    return;
  }
  list.clear();
  std::unordered_set<const void*> visited;
  OutlineItemPtr kid = item.First;
  while (kid.IsNotNull()) {
    // Identity is the object behind the handle. A chain A, B, C whose Next leads back to B yields
    // A, B, C and ends without an error.
    if (!visited.insert(kid.GetRep()).second) break;
    list.push_back(OutlinePtr(new Outline(kid, core_)));
    // Next is held in its own handle before kid is overwritten, because it is a field of the very
    // object that kid refers to.
    const OutlineItemPtr next = kid->Next;
    kid = next;
  }
}

WString Outline::GetTitle() const {
  const Sarn::Dictionary_Outline& item = *item_;
  if (item.Title.IsNull()) throw Error(ERR_PDF_OBJECT_DAMAGED, kGetTitle, __LINE__);
  return item.Title->Value;
}

void Outline::SetTitle(const WString& text) {
  Sarn::SwapablePtr<Sarn::TextString> title = item_->Title;
  // The typed pointer's own failure when there is no title.
  (void)title->Value;
  // An indirect title is an object of its own, so it is the one marked as changed; a direct title
  // is part of the item, which is then marked instead.
  if (title.IsIndirect()) {
    title.MakeWritable();
  } else {
    item_.MakeWritable();
  }
  title->Value = text;
}

DestinationPtr Outline::GetDestination() const {
  if (item_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kGetDestination, __LINE__);
  const Sarn::Dictionary_Outline& item = *item_;
  // The first form that is set wins, in the order explicit, name, byte string. SetDestination
  // keeps at most one of them set.
  if (item.Dest_Destination.IsNotNull()) return DestinationPtr(new Destination(core_, item.Dest_Destination));
  if (item.Dest_Name.IsNotNull()) return DestinationPtr(new Destination(item.Dest_Name, core_));
  if (item.Dest_ByteString.IsNotNull()) return DestinationPtr(new Destination(item.Dest_ByteString, core_));
  return nullptr;
}

void Outline::SetDestination(const DestinationPtr& destination) {
  if (item_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kSetDestination, __LINE__);
  if (!destination) {
    const Sarn::Dictionary_Outline& item = *item_;
    // With nothing to remove, the call ends before MakeWritable, so no change is recorded.
    if (item.Dest_Destination.IsNull() && item.Dest_Name.IsNull() && item.Dest_ByteString.IsNull()) return;
  }
  // The new object is made first, so that a destination that cannot be stored changes
  // nothing.
  Sarn::SwapablePtr<Sarn::Destination> explicitForm;
  Sarn::SwapablePtr<Sarn::Name> nameForm;
  Sarn::SwapablePtr<Sarn::ByteString> stringForm;
  if (destination) {
    if (!destination->IsNamed()) {
      explicitForm = destination->MakeLocalSarnObjectD(core_);
    } else if (!destination->GetName().empty()) {
      nameForm = destination->MakeSarnObjectN();
    } else {
      stringForm = destination->MakeSarnObjectS();
    }
  }
  item_.MakeWritable();
  Sarn::Dictionary_Outline& item = *item_;
  // All three forms are cleared first: an explicit destination left behind would hide a newly set
  // name from GetDestination.
  item.Dest_Destination = nullptr;
  item.Dest_Name = nullptr;
  item.Dest_ByteString = nullptr;
  // Removing the destination ends here and leaves A in place.
  if (!destination) return;
  item.A = nullptr;
  item.Dest_Destination = std::move(explicitForm);
  item.Dest_Name = std::move(nameForm);
  item.Dest_ByteString = std::move(stringForm);
}

std::shared_ptr<Action> Outline::GetAction() const {
  if (item_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kGetAction, __LINE__);
  const Sarn::SwapablePtr<Sarn::Dictionary_Action> action = item_->A;
  if (action.IsNull()) return nullptr;
  return Action::Create(action, core_);
}

std::int32_t Outline::GetStructureElementPageNo() const {
  if (item_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kGetStructureElementPageNo, __LINE__);
  // SE has no typed field on the item, so it is read from the keys the typed dictionary does not
  // model, and the walk below stays on untyped objects.
  const COS::ObjectPtr start = item_->GetUnmodelledKeys().GetEntries().Get("SE");
  if (!start) return 0;
  Sarn::Document& document = core_->GetDocument();
  // Depth first in the order of the kids: the stack holds the values still to visit, the last
  // one next.
  std::vector<COS::ObjectPtr> stack{start};
  std::unordered_set<std::int64_t> visited;
  std::size_t walked = 0;
  // Every popped value counts towards the limit, arrays, nulls and repeated references included,
  // which also bounds deeply nested direct objects.
  while (!stack.empty() && walked < Limits::kMaxTreeNodes) {
    COS::ObjectPtr value = std::move(stack.back());
    stack.pop_back();
    ++walked;
    if (!value) continue;
    if (value->IsReference()) {
      // A structure element reached again, through a loop or a second parent, is skipped by its
      // object number.
      if (!visited.insert(value->GetObjectNumber()).second) continue;
      COS::ObjectPtr target;
      // An object that cannot be read is passed over, and the search goes on with the rest of the
      // stack.
      if (document.GetCOSObject(value, target).GetCode() != 0 || !target) continue;
      value = std::move(target);
    }
    if (value->IsArray()) {
      const COS::Array& kids = value->GetArray();
      // Pushed last to first, so that for the kids A, B, C the next value popped is A.
      for (std::uint32_t i = kids.GetCount(); i > 0; --i) stack.push_back(kids.Get(i - 1));
      continue;
    }
    if (!value->IsDictionary()) continue;
    const COS::Dictionary& element = value->GetDictionary();
    if (const COS::ObjectPtr pg = element.Get("Pg"); pg && pg->IsReference()) {
      const PagePtr page = Sarn::GetSwapablePtr<Sarn::Dictionary_Page>(&document, pg, true);
      if (page.IsNotNull()) {
        const std::int32_t number = core_->LookUpPageNo(page);
        // A Pg whose page has no number in the page tree does not end the search; the element's
        // kids are tried next.
        if (number > 0) return number;
      }
    }
    if (COS::ObjectPtr kids = element.Get("K")) stack.push_back(std::move(kids));
  }
  return 0;
}

bool Outline::IsExpanded() const {
  const Sarn::Dictionary_Outline& item = *item_;
  return item.Count.IsNotNull() && item.Count->Value > 0;
}

void Outline::Expand() {
  const Sarn::Dictionary_Outline& item = *item_;
  if (item.Count.IsNull()) return;
  const std::int64_t count = item.Count->Value;
  // INT64_MIN has no positive counterpart, so negating it would overflow. A Count of -3 becomes 3.
  if (count >= 0 || count == INT64_MIN) return;
  item_.MakeWritable();
  SetCount(*item_, -count);
}

void Outline::Collapse() {
  const Sarn::Dictionary_Outline& item = *item_;
  if (item.Count.IsNull()) return;
  const std::int64_t count = item.Count->Value;
  // A positive value can always be negated, so no overflow check is needed here.
  if (count <= 0) return;
  item_.MakeWritable();
  SetCount(*item_, -count);
}

OutlinePtr Outline::AddKid(const WString& title, std::int32_t pageNo) {
  if (pageNo == 0) throw Error(ERR_WRONG_PARAM, kAddKid, __LINE__);
  const auto catalog = core_->GetCatalog();
  if (catalog.IsNull() || catalog->Pages.IsNull()) throw Error(ERR_WRONG_PARAM, kAddKid, __LINE__);
  const PagePtr page = FindPage(catalog->Pages, static_cast<std::uint32_t>(pageNo));
  if (item_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kAddKid, __LINE__);
  if (page.IsNull()) throw Error(ERR_WRONG_PARAM, kAddKid, __LINE__);

  Sarn::SwapablePtr<Sarn::Destination> destination(new Sarn::Destination());
  destination->Page = page;
  destination->Fit = Sarn::Destination::kFit;

  // Kept before any change, since First is replaced below and the old first kid must still get its
  // Prev.
  const OutlineItemPtr oldFirst = item_->First;
  OutlineItemPtr kid(new Sarn::Dictionary_Outline());
  kid->Title = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(std::u16string_view(title.data(), title.size())));
  kid->Parent = item_;
  kid->Next = oldFirst;
  kid->Dest_Destination = destination;
  core_->GetDocument().AddNewObject(kid);

  item_.MakeWritable();
  Sarn::Dictionary_Outline& item = *item_;
  std::int64_t count = item.Count.IsNotNull() ? item.Count->Value : 0;
  // The magnitude grows and the sign stays, so a closed item remains closed: -2 becomes -3, 2
  // becomes 3, and a missing Count becomes 1. At either end of the 64-bit range the value stays as
  // it is.
  if (count >= 0) {
    if (count < INT64_MAX) ++count;
  } else if (count > INT64_MIN) {
    --count;
  }
  SetCount(item, count);
  if (oldFirst.IsNotNull()) {
    OutlineItemPtr first = oldFirst;
    first.MakeWritable();
    first->Prev = kid;
  } else {
    // Last changes only when the item had no kids, because a kid added in front of others leaves
    // the end of the chain alone.
    item.Last = kid;
  }
  item.First = kid;
  return OutlinePtr(new Outline(kid, core_));
}

OutlinePtr GetOutline(const CorePtr& core) {
  // A missing core or catalog gives an empty result here, whereas CreateOutline throws for both.
  if (!core) return nullptr;
  const auto catalog = core->GetCatalog();
  if (catalog.IsNull()) return nullptr;
  const OutlineItemPtr root = catalog->Outlines;
  if (root.IsNull()) return nullptr;
  return OutlinePtr(new Outline(root, core));
}

OutlinePtr CreateOutline(const CorePtr& core) {
  if (!core) throw Error(ERR_WRONG_PARAM, kCreateOutline, __LINE__);
  auto catalog = core->GetCatalog();
  if (catalog.IsNull()) throw Error(ERR_INCONSISTENCY, kCreateOutline, __LINE__);
  if (catalog->Outlines.IsNull()) {
    catalog.MakeWritable();
    OutlineItemPtr root(new Sarn::Dictionary_Outline());
    catalog->Outlines = root;
    core->GetDocument().AddNewObject(root);
  }
  return OutlinePtr(new Outline(catalog->Outlines, core));
}

}  // namespace Velmora::Mosk::DAL
