#include "pdf/core/pagetree.h"

#include <memory>
#include <utility>

#include "pdf/core/handles.h"
#include "pdf/core/walkguard.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::AutoLockPtr;
using Sarn::Memory::ObjRep;

// One level of a depth-first page-tree walk: the node, pinned so that loading its kids
// cannot swap it out under the loop that reads its Kids, and the next kid to look at.
struct Level {
  explicit Level(PageTreeNodePtr n) : node(std::move(n)), pin(std::make_unique<AutoLockPtr>(node)) {}
  PageTreeNodePtr node;
  std::unique_ptr<AutoLockPtr> pin;
  std::size_t index = 0;
};

// Walks the tree below `node` depth-first in Kids order, without recursion: each level keeps
// its node and the next kid. `enter(child)` sees every subtree before it is entered;
// `leaf(page)` sees every page and returns true to end the walk, which then returns true.
// Damage costs only what it touches: a subtree reached a second time (a loop, or a node
// shared by two parents) is cut there, and a kid that is neither a subtree nor a page (a
// number, a null, a reference to nothing) is passed over. A page listed twice is a page
// twice, as viewers show it. The walk enters every node at most once and never goes deeper
// than the tree-depth limit, so it is bounded by the file's own objects. `leaf` is also
// given the nodes from `node` down to the page's parent.
template <class Enter, class Leaf>
bool WalkPageTree(PageTreeNodePtr node, const char* function, Enter&& enter, Leaf&& leaf) {
  WalkGuard guard(function);
  std::vector<Level> stack;
  std::vector<PageTreeNodePtr> path;
  guard.Enter(node, 1, __LINE__);
  path.push_back(node);
  stack.emplace_back(std::move(node));
  while (!stack.empty()) {
    Level& level = stack.back();
    const Sarn::Dictionary_PageTreeNode::KidsArray& kids = level.node->Kids;
    if (level.index >= kids.size()) {
      stack.pop_back();
      path.pop_back();
      continue;
    }
    const auto& [subtree, page] = kids[level.index++];
    if (subtree.IsNotNull()) {
      PageTreeNodePtr child = subtree;
      if (!guard.EnterOnce(child, stack.size() + 1, __LINE__)) continue;
      enter(child);
      path.push_back(child);
      stack.emplace_back(std::move(child));  // invalidates `level` and `kids`
    } else if (page.IsNotNull()) {
      if (leaf(page, path)) return true;
    }
  }
  return false;
}

template <class Map>
auto LookUpResource(const Map& map, const Sarn::CarriedElements& carried, const std::string& name,
                    const char* function, std::int32_t line) -> typename Map::mapped_type {
  const auto found = map.find(std::string_view(name));
  if (found == map.end()) {
    // An entry that is present but could not be read is carried as read: it is there, and
    // unusable.
    if (carried.Get(std::string_view(name))) throw Error(ERR_PDF_SYNTAX, function, line);
    throw Error(ERR_PDF_STREAM_CORRUPTED, function, line);
  }
  if (found->second.IsNull()) throw Error(ERR_PDF_SYNTAX, function, line);
  return found->second;
}

}  // namespace

Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter> MapGSNameToGS(const std::string& name,
                                                                          ResourcePtr resources) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MapGSNameToGS";
  if (resources.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  return LookUpResource(resources->ExtGState, resources->ExtGState.GetCarried(), name, kFunction, __LINE__);
}

Sarn::SwapablePtr<Sarn::Dictionary_Font> MapFontNameToFont(const std::string& name, ResourcePtr resources) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::MapFontNameToFont";
  if (resources.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  return LookUpResource(resources->Font, resources->Font.GetCarried(), name, kFunction, __LINE__);
}

bool IsAnnotationNameUnique(const WString& name, AnnotationArrayPtr annots) {
  if (annots.IsNull()) return true;
  const AutoLockPtr pin(annots);
  for (const auto& [field, annotation] : *annots) {
    if (annotation.IsNull()) continue;
    const Sarn::SwapablePtr<Sarn::TextString>& nm = annotation->NM;
    if (nm.IsNull()) continue;
    if (nm->Value == name) return false;
  }
  return true;
}

PagePtr FindPage(PageTreeNodePtr node, std::uint32_t pageNo) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FindPage";
  if (node.IsNull() || pageNo == 0 || pageNo > node->Count) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  WalkGuard guard(kFunction);
  std::size_t depth = 1;
  guard.Enter(node, depth, __LINE__);
  std::uint32_t n = pageNo;
  for (;;) {
    PageTreeNodePtr next;
    const AutoLockPtr pin(node);
    const Sarn::Dictionary_PageTreeNode::KidsArray& kids = node->Kids;
    for (const auto& [subtree, page] : kids) {
      if (subtree.IsNotNull()) {
        const std::uint32_t count = subtree->Count;
        if (count == 0) throw Error(ERR_PDF_OBJECT_DAMAGED, kFunction, __LINE__);
        if (count >= n) {
          next = subtree;
          break;
        }
        n -= count;
      } else if (page.IsNotNull()) {
        if (n == 1) return page;
        --n;
      }
      // A kid that is neither is no page, as the collecting walk counts them.
    }
    if (next.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
    guard.Enter(next, ++depth, __LINE__);
    node = std::move(next);
  }
}

void CollectPageObjs(PageTreeNodePtr node, std::vector<PagePtr>& pages) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::CollectPageObjs";
  if (node.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  WalkPageTree(std::move(node), kFunction, [](const PageTreeNodePtr&) {},
               [&](const PagePtr& page, const std::vector<PageTreeNodePtr>&) {
                 pages.push_back(page);
                 return false;
               });
}

void WalkPages(PageTreeNodePtr node, const char* function, const PageVisitor& visit) {
  if (node.IsNull()) throw Error(ERR_WRONG_PARAM, function, __LINE__);
  WalkPageTree(std::move(node), function, [](const PageTreeNodePtr&) {},
               [&](const PagePtr& page, const std::vector<PageTreeNodePtr>& path) {
                 visit(page, path);
                 return false;
               });
}

bool GetPageRelativePos(std::int32_t& counter, PageTreeNodePtr node, PagePtr page) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::GetPageRelativePos";
  if (node.IsNull() || page.IsNull() || node->Count == 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  return WalkPageTree(
      std::move(node), kFunction,
      [](const PageTreeNodePtr& child) {
        if (child->Count == 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
      },
      [&](const PagePtr& leaf, const std::vector<PageTreeNodePtr>&) {
        ++counter;
        return SameObject(leaf, page);
      });
}

bool IsSpecialColorSpace(Sarn::SwapablePtr<Sarn::ColorSpace> space) {
  if (space.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::IsSpecialColorSpace", __LINE__);
  switch (space->FamilyCode) {
    case Sarn::ColorSpace::kIndexed:
    case Sarn::ColorSpace::kPattern:
    case Sarn::ColorSpace::kSeparation:
    case Sarn::ColorSpace::kDeviceN:
      return true;
    default:
      return false;
  }
}

bool FormFieldEntriesMissing(FieldPtr field) {
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::FormFieldEntriesMissing", __LINE__);
  const Sarn::Dictionary_InteractiveForm_Field& f = *field;
  // A widget under a parent without a name of its own is no field, whatever entries of its
  // field it repeats (some writers give each button of a radio group the group's FT and DA):
  // as a field it would have its parent's full name.
  if (f.HasWidget != 0 && f.Parent.IsNotNull() && f.T.IsNull() && f.Kids.empty()) return true;
  if (f.FT != Sarn::Dictionary_InteractiveForm_Field::kNoType) return false;
  if (f.Parent.IsNull()) return true;
  // AA is not a field entry here: widgets carry it too.
  return f.Kids.empty() && f.T.IsNull() && f.TU.IsNull() && f.TM.IsNull() && f.Ff.IsNull() &&
         f.V_Name.IsNull() && f.V_TextString.IsNull() && f.V_Array.IsNull() && f.V_Signature.IsNull() &&
         f.DV_Name.IsNull() && f.DV_TextString.IsNull() && f.DV_Array.IsNull() && f.DV_Signature.IsNull() &&
         f.DA.IsNull() && f.Q.IsNull() && f.DS.IsNull() && f.RV_TextString.IsNull() && f.RV_TextStream.IsNull() &&
         f.Opt.IsNull() && f.MaxLen.IsNull() && f.TI.IsNull() && f.I.IsNull() && f.Lock.IsNull() && f.SV.IsNull();
}

bool IsWidgetDictionary(const Sarn::Dictionary_InteractiveForm_Field& field) {
  return field.HasWidget != 0 && field.Kids.empty();
}

std::int32_t GetFieldWidgetKind(FieldPtr field) {
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::GetFieldWidgetKind", __LINE__);
  if (!IsWidgetDictionary(*field)) return 0;
  if (FormFieldEntriesMissing(field)) return 2;
  const FieldPtr parent = field->Parent;
  if (parent.IsNull()) return 1;
  const AutoLockPtr pin(parent);
  for (const FieldPtr& kid : parent->Kids) {
    if (kid.IsNull() || SameObject(kid, field)) continue;
    if (FormFieldEntriesMissing(kid)) return 2;
  }
  return 1;
}

namespace {

constexpr const char* kEnumFunction = "Velmora::Mosk::DAL::EnumTerminalFormChildFields";

}  // namespace

bool IsField(const FieldPtr& field) {
  if (field.IsNull()) return false;
  try {
    FieldPtr loaded = field;  // a failed access may empty the handle: keep the caller's
    (void)loaded.operator->();
    return true;
  } catch (const Error& e) {
    if (e.GetCode() == ERR_NOT_ENOUGH_MEMORY || e.GetCode() == ERR_NOT_ENOUGH_RESOURCES) throw;
    return false;
  }
}

namespace {

// The kind given to a Kids element that is no field (a number, a reference to nothing or to
// an object that is no dictionary).
constexpr std::int32_t kNoKind = -1;

// The widget kinds of the kids of `field`, each as GetFieldWidgetKind gives it. A kid whose
// Parent is `field` is judged against its siblings' entries, read once for all of them, so
// that a field with many widgets costs one pass instead of one per widget.
std::vector<std::int32_t> KidKinds(const FieldPtr& field) {
  const AutoLockPtr pin(field);
  const auto& kids = field->Kids;
  std::vector<char> missing(kids.size(), 0);
  std::size_t missingCount = 0;
  std::vector<char> usable(kids.size(), 0);
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (!IsField(kids[i])) continue;
    usable[i] = 1;
    missing[i] = FormFieldEntriesMissing(kids[i]) ? 1 : 0;
    missingCount += missing[i];
  }
  std::vector<std::int32_t> kinds(kids.size(), 0);
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const FieldPtr& kid = kids[i];
    if (!usable[i]) {
      kinds[i] = kNoKind;
      continue;
    }
    if (!SameObject(kid->Parent, field)) {
      kinds[i] = GetFieldWidgetKind(kid);
    } else if (!IsWidgetDictionary(*kid)) {
      kinds[i] = 0;
    } else if (missing[i]) {
      kinds[i] = 2;
    } else {
      // Entries of the same dictionary share its verdict, so every kid counted as missing
      // its field entries is another one.
      kinds[i] = missingCount > 0 ? 2 : 1;
    }
  }
  return kinds;
}

// True when `node` is a node without a name that holds kids of its own (kids make it no
// widget): some writers put a button of a group one level further down under such a node,
// whose widgets then belong to the field above it.
bool IsNamelessHolder(const FieldPtr& node) {
  const AutoLockPtr pin(node);
  return node->T.IsNull() && !node->Kids.empty();
}

// True when everything below the nameless holder `node` is a widget, or another such holder
// of widgets only; Kids elements that are no field are passed over.
bool HoldsOnlyWidgets(const FieldPtr& node, std::size_t depth, WalkGuard& guard) {
  guard.Enter(node, depth, __LINE__);
  const AutoLockPtr pin(node);
  const std::vector<FieldPtr> kids(node->Kids.begin(), node->Kids.end());
  for (const FieldPtr& kid : kids) {
    if (!IsField(kid)) continue;
    if (GetFieldWidgetKind(kid) == 2) continue;
    if (!IsNamelessHolder(kid) || !HoldsOnlyWidgets(kid, depth + 1, guard)) return false;
  }
  return true;
}

void EnumTerminal(TerminalFieldList& list, std::vector<FieldPtr>& skipped, const FieldPtr& field,
                  std::int32_t kind, std::size_t depth, WalkGuard& guard) {
  guard.Enter(field, depth, __LINE__);
  if (kind == 2) {
    // Only the top of the walk meets a widget here. One with a Parent is its field's, listed
    // again among the form's fields; one without cannot be placed in any field.
    if (field->Parent.IsNull()) skipped.push_back(field);
    return;
  }
  if (kind == 1) {
    list.emplace_back(field, true);
    return;
  }
  const AutoLockPtr pin(field);
  const auto& kids = field->Kids;
  // A field with neither kids nor a widget has nothing to list; the walk goes on past it,
  // as past a Kids element that is no field.
  if (kids.empty()) return;
  const std::vector<std::int32_t> kinds = KidKinds(field);
  const std::vector<FieldPtr> copy(kids.begin(), kids.end());
  std::vector<char> passed(copy.size(), 0);
  bool widgets = false;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    passed[i] = kinds[i] == kNoKind || (kinds[i] == 0 && copy[i]->Kids.empty());
    widgets = widgets || (!passed[i] && kinds[i] == 2);
  }
  if (!widgets) {
    for (std::size_t i = 0; i < copy.size(); ++i)
      if (!passed[i]) EnumTerminal(list, skipped, copy[i], kinds[i], depth + 1, guard);
    return;
  }
  // A field with widget kids: every other kid must be a nameless holder of more widgets. The
  // holders are looked into with a guard of their own, so that the walk below may enter them.
  bool placed = true;
  for (std::size_t i = 0; i < copy.size() && placed; ++i) {
    if (passed[i] || kinds[i] == 2) continue;
    WalkGuard holderGuard(kEnumFunction);
    placed = kinds[i] == 0 && IsNamelessHolder(copy[i]) && HoldsOnlyWidgets(copy[i], depth + 1, holderGuard);
  }
  if (placed) {
    list.emplace_back(field, false);
    return;
  }
  // Widgets beside fields of their own: the widgets cannot be told which field they show.
  // The field is left out and named; the fields among its kids are walked as usual.
  skipped.push_back(field);
  for (std::size_t i = 0; i < copy.size(); ++i)
    if (!passed[i] && kinds[i] != 2) EnumTerminal(list, skipped, copy[i], kinds[i], depth + 1, guard);
}

void AppendWidgets(const FieldPtr& field, std::size_t depth, WalkGuard& guard,
                   std::vector<FieldPtr>& widgets) {
  if (!guard.EnterOnce(field, depth, __LINE__)) return;
  const AutoLockPtr pin(field);
  const std::vector<FieldPtr> kids(field->Kids.begin(), field->Kids.end());
  for (const FieldPtr& kid : kids) {
    if (IsField(kid) && IsNamelessHolder(kid))
      AppendWidgets(kid, depth + 1, guard, widgets);
    else
      widgets.push_back(kid);
  }
}

}  // namespace

void EnumTerminalFormChildFields(TerminalFieldList& list, FieldPtr field, std::vector<FieldPtr>& skipped) {
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, kEnumFunction, __LINE__);
  WalkGuard guard(kEnumFunction);
  EnumTerminal(list, skipped, field, GetFieldWidgetKind(field), 1, guard);
}

void CollectFieldWidgets(const FieldPtr& field, std::vector<FieldPtr>& widgets) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::CollectFieldWidgets";
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  widgets.clear();
  bool merged = false;
  {
    const AutoLockPtr pin(field);
    merged = field->Kids.empty();
  }
  if (merged) {
    widgets.push_back(field);
    return;
  }
  WalkGuard guard(kFunction);
  AppendWidgets(field, 1, guard, widgets);
}

WString FieldFullName(const FieldPtr& field, const char* function) {
  WString name;
  WalkGuard guard(function);
  std::size_t depth = 0;
  for (FieldPtr node = field; node.IsNotNull(); node = node->Parent) {
    if (!guard.EnterOnce(node, depth++, __LINE__)) break;
    const AutoLockPtr pin(node);
    if (node->T.IsNull() || node->T->Value.empty()) continue;
    const WString part(node->T->Value);
    name = name.empty() ? part : part + u'.' + name;
  }
  return name;
}

FieldPtr FindWidgetHolder(const FieldPtr& field, const FieldPtr& widget) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FindWidgetHolder";
  if (field.IsNull() || widget.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  WalkGuard guard(kFunction);
  std::vector<FieldPtr> nodes{field};
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    const FieldPtr node = nodes[at];
    if (!guard.EnterOnce(node, 1, __LINE__)) continue;
    const AutoLockPtr pin(node);
    const std::vector<FieldPtr> kids(node->Kids.begin(), node->Kids.end());
    for (const FieldPtr& kid : kids) {
      if (SameObject(kid, widget)) return node;
      if (IsField(kid) && IsNamelessHolder(kid)) nodes.push_back(kid);
    }
  }
  return {};
}

}  // namespace Velmora::Mosk::DAL
