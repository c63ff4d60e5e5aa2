#include "pdf/dal/page.h"

#include <optional>
#include <unordered_set>

#include "pdf/cos/object.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"

namespace Velmora::Mosk::DAL {

namespace {

// The first of the page's own entry and those of its ancestors that is set, following Parent
// upwards; an empty handle when none is. A Parent loop or a chain longer than the tree-depth
// limit is ERR_PDF_STRUCTURE naming `function`.
template <class T>
Sarn::SwapablePtr<T> Inherited(const PagePtr& page, Sarn::SwapablePtr<T> Sarn::Dictionary_Page::*own,
                               Sarn::SwapablePtr<T> Sarn::Dictionary_PageTreeNode::*inherited,
                               const char* function) {
  Sarn::SwapablePtr<T> value = (*page).*own;
  if (value.IsNotNull()) return value;
  std::unordered_set<const Sarn::Memory::ObjRep*> visited;
  Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode> node = page->Parent;
  for (int depth = 1; node.IsNotNull(); ++depth) {
    if (depth > Limits::kMaxTreeDepth)
      throw Error(ERR_PDF_STRUCTURE, function, __LINE__, 0, "Parent chain longer than Limits::kMaxTreeDepth");
    if (!visited.insert(node.GetRep()).second)
      throw Error(ERR_PDF_STRUCTURE, function, __LINE__, 0, "Parent chain comes back to a node it passed");
    value = (*node).*inherited;
    if (value.IsNotNull()) return value;
    Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode> parent = node->Parent;
    node = std::move(parent);
  }
  return value;
}

Rect ToRect(const Sarn::Rectangle& box) {
  return Rect{box.LLx.ToDouble(), box.LLy.ToDouble(), box.URx.ToDouble(), box.URy.ToDouble()};
}

constexpr Rect kLetter{0, 0, 612, 792};

// The effective rotation reduced to 0..359 in 64 bits; ERR_PDF_SYNTAX (the reduced angle as
// secondary code) when it is no multiple of 90.
std::uint16_t EffectiveRotation(const PagePtr& page, const char* function) {
  const Sarn::SwapablePtr<Sarn::Integer> rotate =
      Inherited(page, &Sarn::Dictionary_Page::Rotate, &Sarn::Dictionary_PageTreeNode::Rotate, function);
  if (rotate.IsNull()) return 0;
  const std::int64_t angle = ((rotate->Value % 360) + 360) % 360;
  if (angle % 90 != 0) throw Error(ERR_PDF_SYNTAX, function, __LINE__, angle);
  return static_cast<std::uint16_t>(angle);
}

// The effective rotation read from the untyped dictionaries of the page and its ancestors,
// without building the typed page: a page dictionary can hold a long Annots array, and a
// page changed by an undo step would be rebuilt from the swap file only to answer this.
// Nothing when the answer is not plain: a Rotate or Parent that is not a direct number or a
// reference, an object that cannot be read or that the typed page or node would not take, a
// Parent chain that loops or goes past the depth limit. The typed walk then answers, and
// reports any damage.
std::optional<std::uint16_t> PlainRotation(Sarn::Document& document, const PagePtr& page) {
  if (!page.IsIndirect()) return std::nullopt;
  COS::ObjectPtr reference = COS::Object::NewReference(page.GetObjNum(), page.GetGenNum());
  std::unordered_set<std::int64_t> visited;
  for (int depth = 0; depth <= Limits::kMaxTreeDepth; ++depth) {
    if (!visited.insert(reference->GetObjectNumber()).second) return std::nullopt;
    COS::ObjectPtr value;
    if (document.GetCOSObject(reference, value).GetCode() != 0) return std::nullopt;
    // Each dictionary only as the typed walk would take it: the page, then page-tree nodes.
    const bool accepted = depth == 0 ? Sarn::Dictionary_Page::Accepts(&document, value)
                                     : Sarn::Dictionary_PageTreeNode::Accepts(&document, value);
    if (!accepted) return std::nullopt;
    const COS::Dictionary& entries = value->GetDictionary();
    if (const COS::ObjectPtr rotate = entries.Get("Rotate"); rotate && !rotate->IsNull()) {
      if (!rotate->IsNumber()) return std::nullopt;
      std::int64_t angle = 0;
      try {
        angle = rotate->ToInt();
      } catch (const Error&) {
        return std::nullopt;
      }
      angle = ((angle % 360) + 360) % 360;
      if (angle % 90 != 0) return std::nullopt;
      return static_cast<std::uint16_t>(angle);
    }
    const COS::ObjectPtr parent = entries.Get("Parent");
    if (!parent || parent->IsNull()) return std::uint16_t{0};
    if (!parent->IsReference()) return std::nullopt;
    reference = parent;
  }
  return std::nullopt;
}

}  // namespace

Page::Page(CorePtr core, PagePtr page) : core_(std::move(core)), page_(std::move(page)) {
  if (!core_ || page_.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Page::Page", __LINE__);
}

bool Page::operator==(const Page& other) const {
  if (page_.IsNull() || other.page_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::Page::operator ==", __LINE__);
  return page_.GetRep() == other.page_.GetRep();
}

bool Page::operator!=(const Page& other) const {
  if (page_.IsNull() || other.page_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::Page::operator !=", __LINE__);
  return page_.GetRep() != other.page_.GetRep();
}

std::int32_t Page::GetPageNo() const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetPageNo";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const auto catalog = core_->GetCatalog();
  if (catalog.IsNull() || catalog->Pages.IsNull()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  const std::int32_t number = core_->LookUpPageNo(page_);
  if (number == 0) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  return number;
}

double Page::GetUserUnit() const {
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::Page::GetUserUnit", __LINE__);
  if (core_->GetDocument().GetFormat().version < 6) return 1.0;
  return page_->UserUnit;
}

Rect Page::GetMediaBox() const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetMediaBox";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const auto box = Inherited(page_, &Sarn::Dictionary_Page::MediaBox, &Sarn::Dictionary_PageTreeNode::MediaBox,
                             kFunction);
  return box.IsNull() ? kLetter : ToRect(*box);
}

Rect Page::GetCropBox() const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetCropBox";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const auto box =
      Inherited(page_, &Sarn::Dictionary_Page::CropBox, &Sarn::Dictionary_PageTreeNode::CropBox, kFunction);
  return box.IsNull() ? GetMediaBox() : ToRect(*box);
}

std::uint16_t Page::GetRotation() const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetRotation";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (!page_.IsLoaded())
    if (const std::optional<std::uint16_t> plain = PlainRotation(core_->GetDocument(), page_)) return *plain;
  return EffectiveRotation(page_, kFunction);
}

void Page::SetRotation(std::uint16_t angle) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::SetRotation";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const std::int64_t reduced = static_cast<std::int64_t>(angle) % 360;
  if (reduced % 90 != 0) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, reduced);
  if (reduced == EffectiveRotation(page_, kFunction)) return;
  page_.MakeWritable();
  page_->Rotate = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(reduced));
}

std::shared_ptr<ContentEditor> Page::GetContentEditor() {
  return std::make_shared<ContentEditor>(core_, core_->GetContent(page_));
}

}  // namespace Velmora::Mosk::DAL
