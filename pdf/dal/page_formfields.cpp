// Page: the form fields whose widgets lie on the page, wrapped in their kinds; new fields of
// the six kinds; and the removal of a widget with what it leaves empty in the field tree.
#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/core/handles.h"
#include "pdf/core/pagetree.h"
#include "pdf/core/walkguard.h"
#include "pdf/dal/checkbox.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/listbox.h"
#include "pdf/dal/page.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/dal/radiobutton.h"
#include "pdf/dal/text.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypage.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::AutoLockPtr;
using InteractiveFormPtr = Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm>;
using ObjRepSet = std::unordered_set<const Sarn::Memory::ObjRep*>;

constexpr const char* kRemoveFunction = "Velmora::Mosk::DAL::Page::RemoveFormField";
constexpr const char* kNameExistsFunction = "Velmora::Mosk::DAL::Page::FormFieldNameExists";

// How many entries of `list` hold `object`.
template <class List>
std::size_t CountSame(const List& list, const Sarn::Memory::SwapablePtrBase& object) {
  std::size_t count = 0;
  for (const auto& entry : list)
    if (SameObject(entry, object)) ++count;
  return count;
}

// The handle an entry holds: itself, or the form-field side of an Annots slot.
const Sarn::Memory::SwapablePtrBase& FieldSide(const Sarn::Memory::SwapablePtrBase& entry) { return entry; }
template <class Second>
const Sarn::Memory::SwapablePtrBase& FieldSide(const std::pair<FieldPtr, Second>& slot) {
  return slot.first;
}

// Erases every entry of `array` that holds `object`, with the values carried for its slots.
template <class ArrayT>
void EraseSame(ArrayT& array, const Sarn::Memory::SwapablePtrBase& object) {
  for (std::size_t i = array.size(); i-- > 0;) {
    if (!SameObject(FieldSide(array[i]), object)) continue;
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(i));
    array.GetCarried().EraseSlot(i);
  }
}

// Whether `field`, or a field reached from it only through fields without T, has T `name`.
bool NameBelow(const FieldPtr& field, const WString& name, std::size_t depth, WalkGuard& guard) {
  guard.Enter(field, depth, __LINE__);
  const AutoLockPtr pin(field);
  if (field->T.IsNotNull()) {
    const auto& text = field->T->Value;
    return text.size() == name.size() && std::equal(text.begin(), text.end(), name.begin());
  }
  const std::vector<FieldPtr> kids(field->Kids.begin(), field->Kids.end());
  for (const FieldPtr& kid : kids)
    if (IsField(kid) && NameBelow(kid, name, depth + 1, guard)) return true;
  return false;
}

// One step of a removal: `child` leaves `parent`'s Kids.
struct RemovalStep {
  FieldPtr parent;
  FieldPtr child;
};

}  // namespace

// ---- the page's field list ----

Page::WidgetList Page::CollectPageWidgets() {
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::Page::CollectPageWidgets", __LINE__);
  WidgetList widgets;
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) return widgets;
  const AutoLockPtr annotsPin(annots);
  for (const auto& slot : *annots)
    if (slot.first.IsNotNull()) widgets.push_back(slot.first);
  return widgets;
}

Page::FieldWidgetList Page::GetPageFormFields() {
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::Page::GetPageFormFields", __LINE__);
  FieldWidgetList list;
  if (core_->GetCatalog()->AcroForm.IsNull()) return list;
  if (formFields_ && formFieldsStamp_ == core_->GetDocument().GetChangeStamp()) return *formFields_;
  formFields_.reset();
  const std::shared_ptr<const TerminalFieldList> terminals = core_->GetTerminalFormFields();
  const WidgetList widgets = CollectPageWidgets();
  if (widgets.empty()) return list;
  list.reserve(widgets.size());
  ObjRepSet onPage;
  for (const FieldPtr& widget : widgets) onPage.insert(widget.GetRep());
  for (const auto& [field, merged] : *terminals) {
    if (merged) {
      if (onPage.count(field.GetRep()) != 0) list.emplace_back(field, field);
      continue;
    }
    std::vector<FieldPtr> kids;
    CollectFieldWidgets(field, kids);
    for (const FieldPtr& kid : kids)
      if (kid.IsNotNull() && onPage.count(kid.GetRep()) != 0) list.emplace_back(field, kid);
  }
  formFields_ = list;
  formFieldsStamp_ = core_->GetDocument().GetChangeStamp();
  return list;
}

std::uint32_t Page::GetNumberOfFormFields() {
  if (page_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::Page::GetNumberOfFormFields", __LINE__);
  return static_cast<std::uint32_t>(GetPageFormFields().size());
}

Page::FormFieldHandle Page::GetFormField(std::uint32_t index) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetFormField";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (core_->GetCatalog()->AcroForm.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no interactive form");
  // Without Annots the typed pointer fails, as ERR_MM_GENERAL_FAILURE.
  const std::size_t slots = page_->Annots->size();
  if (index >= slots) throw Error(ERR_OUT_OF_RANGE, kFunction, __LINE__, index);
  const FieldWidgetList list = GetPageFormFields();
  if (index >= list.size()) throw Error(ERR_OUT_OF_RANGE, kFunction, __LINE__, index);
  return CreateConcreteFormField(list[index].first, list[index].second);
}

WString Page::GetFormFieldName(std::uint32_t index) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetFormFieldName";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (core_->GetCatalog()->AcroForm.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no interactive form");
  const FieldWidgetList list = GetPageFormFields();
  if (index >= list.size()) throw Error(ERR_OUT_OF_RANGE, kFunction, __LINE__, index);
  return FieldFullName(list[index].first, kFunction);
}

Page::FormFieldHandle Page::CreateConcreteFormField(const FieldPtr& field, const FieldPtr& widget) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::CreateConcreteFormField";
  if (field.IsNull() || widget.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  switch (FormField::GetFieldType(field)) {
    case FormField::FIELD_PUSH_BUTTON:
      return std::allocate_shared<PushButton>(Memory::Allocator<PushButton>(), core_, page_, field, widget);
    case FormField::FIELD_RADIO_BUTTON:
      return std::allocate_shared<RadioButton>(Memory::Allocator<RadioButton>(), core_, page_, field, widget);
    case FormField::FIELD_CHECK_BOX:
      return std::allocate_shared<CheckBox>(Memory::Allocator<CheckBox>(), core_, page_, field, widget);
    case FormField::FIELD_TEXT:
      return std::allocate_shared<Text>(Memory::Allocator<Text>(), core_, page_, field, widget);
    case FormField::FIELD_COMBO_BOX:
      return std::allocate_shared<ComboBox>(Memory::Allocator<ComboBox>(), core_, page_, field, widget);
    case FormField::FIELD_LIST_BOX:
      return std::allocate_shared<ListBox>(Memory::Allocator<ListBox>(), core_, page_, field, widget);
  }
  throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "field kind without a class");
}

bool Page::FormFieldNameExists(const WString& name) {
  const InteractiveFormPtr form = core_->GetCatalog()->AcroForm;
  if (form.IsNull()) return false;
  std::vector<FieldPtr> fields;
  {
    const AutoLockPtr pin(form);
    fields.assign(form->Fields.begin(), form->Fields.end());
  }
  for (const FieldPtr& field : fields) {
    if (!IsField(field)) continue;
    WalkGuard guard(kNameExistsFunction);
    if (NameBelow(field, name, 1, guard)) return true;
  }
  return false;
}

// ---- new fields ----

template <class Kind>
std::shared_ptr<Kind> Page::AddField(const WString& name, const Rect& rect, const char* function) {
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__);
  if (FormFieldNameExists(name)) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "field name already used");
  return std::allocate_shared<Kind>(Memory::Allocator<Kind>(), name, rect.x1, rect.y1, rect.x2, rect.y2, core_,
                                    page_);
}

std::shared_ptr<PushButton> Page::AddPushButton(const WString& name, const Rect& rect) {
  return AddField<PushButton>(name, rect, "Velmora::Mosk::DAL::Page::AddPushButton");
}

std::shared_ptr<CheckBox> Page::AddCheckBox(const WString& name, const Rect& rect) {
  return AddField<CheckBox>(name, rect, "Velmora::Mosk::DAL::Page::AddCheckBox");
}

std::shared_ptr<RadioButton> Page::AddRadioButton(const WString& name, const Rect& rect) {
  return AddField<RadioButton>(name, rect, "Velmora::Mosk::DAL::Page::AddRadioButton");
}

std::shared_ptr<Text> Page::AddText(const WString& name, const Rect& rect) {
  return AddField<Text>(name, rect, "Velmora::Mosk::DAL::Page::AddText");
}

std::shared_ptr<ComboBox> Page::AddComboBox(const WString& name, const Rect& rect) {
  return AddField<ComboBox>(name, rect, "Velmora::Mosk::DAL::Page::AddComboBox");
}

std::shared_ptr<ListBox> Page::AddListBox(const WString& name, const Rect& rect) {
  return AddField<ListBox>(name, rect, "Velmora::Mosk::DAL::Page::AddListBox");
}

// ---- removal ----

void Page::RemoveFormField(std::uint32_t index) {
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kRemoveFunction, __LINE__);
  // Without Annots the typed pointer fails, as ERR_MM_GENERAL_FAILURE.
  const std::size_t slots = page_->Annots->size();
  if (index >= slots) throw Error(ERR_OUT_OF_RANGE, kRemoveFunction, __LINE__, index);
  const FieldWidgetList list = GetPageFormFields();
  if (index >= list.size()) throw Error(ERR_OUT_OF_RANGE, kRemoveFunction, __LINE__, index);
  RemoveFormField(list[index].first, list[index].second);
}

void Page::RemoveFormField(const FieldPtr& field, const FieldPtr& widget) {
  if (field.IsNull() || widget.IsNull()) throw Error(ERR_WRONG_PARAM, kRemoveFunction, __LINE__);
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kRemoveFunction, __LINE__);
  Sarn::Document& document = core_->GetDocument();
  const AutoLockPtr pagePin(page_);

  // Everything is checked before anything changes. The page: the widget must be in Annots.
  auto annots = page_->Annots;
  if (annots.IsNull()) throw Error(ERR_INCONSISTENCY, kRemoveFunction, __LINE__, 0, "page without Annots");
  const AutoLockPtr annotsPin(annots);
  std::size_t onPage = 0;
  for (const auto& slot : *annots)
    if (SameObject(slot.first, widget)) ++onPage;
  if (onPage == 0) throw Error(ERR_INCONSISTENCY, kRemoveFunction, __LINE__, 0, "widget not in the page's Annots");

  // The field tree: each node leaves its parent's Kids, and a parent left without kids
  // follows it, up to the first that keeps some or past the top.
  std::vector<RemovalStep> steps;
  FieldPtr child = SameObject(field, widget) ? field : widget;
  // A widget under a nameless holder of its field's widgets leaves the holder first.
  FieldPtr parent = field->Parent;
  if (!SameObject(field, widget)) {
    parent = FindWidgetHolder(field, widget);
    if (parent.IsNull()) parent = field;
  }
  WalkGuard guard(kRemoveFunction);
  std::size_t depth = 1;
  guard.Enter(child, depth, __LINE__);
  bool pastTop = true;
  while (parent.IsNotNull()) {
    guard.Enter(parent, ++depth, __LINE__);
    const AutoLockPtr pin(parent);
    const std::size_t found = CountSame(parent->Kids, child);
    if (found == 0) throw Error(ERR_INCONSISTENCY, kRemoveFunction, __LINE__, 0, "field not among its parent's Kids");
    steps.push_back(RemovalStep{parent, child});
    if (parent->Kids.size() > found) {
      pastTop = false;
      break;
    }
    child = parent;
    FieldPtr next = parent->Parent;
    parent = std::move(next);
  }

  // Read before the changes: a document without a catalog fails here, in the typed pointer.
  auto catalog = core_->GetCatalog();
  InteractiveFormPtr form = catalog->AcroForm;

  // The page.
  if (annots.IsIndirect()) {
    annots.MakeWritable();
  } else {
    page_.MakeWritable();
  }
  EraseSame(*annots, widget);
  if (annots->empty()) {
    page_.MakeWritable();
    page_->Annots = {};
  }

  // The tree: the first step takes the widget, or the field merged with it, from its parent.
  for (RemovalStep& step : steps) {
    step.parent.MakeWritable();
    EraseSame(step.parent->Kids, step.child);
    if (step.child.IsIndirect()) document.DeleteObject(step.child);
  }

  // The form: a node removed past the top leaves Fields, and the form goes with its last
  // field. A form held directly in the catalog changes with the catalog.
  if (pastTop) {
    if (form.IsNotNull() && CountSame(form->Fields, child) != 0) {
      if (form.IsIndirect()) {
        form.MakeWritable();
      } else {
        catalog.MakeWritable();
      }
      EraseSame(form->Fields, child);
    }
    if (child.IsIndirect()) document.DeleteObject(child);
  }
  if (form.IsNotNull() && form->Fields.empty()) {
    catalog.MakeWritable();
    catalog->AcroForm = {};
    if (form.IsIndirect()) document.DeleteObject(form);
  }
}

}  // namespace Velmora::Mosk::DAL
