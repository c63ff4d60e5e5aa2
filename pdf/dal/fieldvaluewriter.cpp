#include "pdf/dal/fieldvaluewriter.h"

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "pdf/core/pagetree.h"
#include "pdf/cos/document.h"
#include "pdf/dal/buttonstate.h"
#include "pdf/dal/checkbox.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/listbox.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/dal/radiobutton.h"
#include "pdf/dal/text.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/rectangle.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using Outcome = Core::FieldValueOutcome;
using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;

constexpr const char* kFieldvaluewriterFunction = "Velmora::Mosk::DAL::WriteFieldValue";
// Password of Ff.
constexpr std::uint32_t kPasswordBit = 0x2000;
// MultiSelect of a choice field's Ff.
constexpr std::uint32_t kMultiSelectBit = 0x200000;

bool WriterIsDocumentObject(Core& core, const FieldPtr& field) {
  if (!field.IsIndirect()) return false;
  const auto& structure = core.GetDocument().GetFileStructure();
  return structure &&
         structure->HasIndirectObject(static_cast<std::uint64_t>(field.GetObjNum()), field.GetGenNum());
}

bool WriterSameIndirect(const Sarn::Memory::SwapablePtrBase& a, const Sarn::Memory::SwapablePtrBase& b) {
  if (a.IsNull() || b.IsNull()) return false;
  if (a.GetRep() == b.GetRep()) return true;
  return a.IsIndirect() && b.IsIndirect() && a.GetObjNum() == b.GetObjNum() && a.GetGenNum() == b.GetGenNum();
}

// The page of a widget: its P, else the page whose Annots lists it (the pages collected
// once per record, on first need); empty when neither.
class WriterPageFinder {
 public:
  explicit WriterPageFinder(Core& core) : core_(core) {}

  PagePtr Find(const FieldPtr& widget) {
    if (widget->P.IsNotNull()) return widget->P;
    if (!collected_) {
      collected_ = true;
      const auto catalog = core_.GetCatalog();
      if (catalog.IsNotNull() && catalog->Pages.IsNotNull()) CollectPageObjs(catalog->Pages, pages_);
    }
    for (const PagePtr& page : pages_) {
      const AnnotationArrayPtr annots = page->Annots;
      if (annots.IsNull()) continue;
      const Sarn::Memory::AutoLockPtr pin(annots);
      for (const auto& [asField, asAnnotation] : *annots)
        if (WriterSameIndirect(asField, widget) || WriterSameIndirect(asAnnotation, widget)) return page;
    }
    return {};
  }

 private:
  Core& core_;
  bool collected_ = false;
  std::vector<PagePtr> pages_;
};

// Whether readers show `widget`: not hidden (flag Hidden or NoView), with a box of some area.
bool WriterWidgetIsSeen(const FieldPtr& widget) {
  constexpr std::uint32_t kUnseen = 2 | 32;
  if ((widget->F & kUnseen) != 0) return false;
  const Sarn::SwapablePtr<Sarn::Rectangle> rect = widget->Rect;
  return rect.IsNotNull() && std::abs(rect->URx.ToDouble() - rect->LLx.ToDouble()) > 0 &&
         std::abs(rect->URy.ToDouble() - rect->LLy.ToDouble()) > 0;
}

// Rebuilds the appearance of every widget of `field` through a `Kind` wrapper; the count of
// widgets readers show that kept their old one (one on no page is shown by none).
template <class Kind>
std::uint32_t WriterRebuildWidgets(const CorePtr& core, const FieldPtr& field) {
  ButtonState::WidgetList widgets;
  ButtonState::AllWidgets(field, widgets);
  WriterPageFinder pages(*core);
  std::uint32_t kept = 0;
  for (const FieldPtr& widget : widgets) {
    bool rebuilt = false;
    bool seen = true;
    try {
      const PagePtr page = pages.Find(widget);
      seen = page.IsNotNull() && WriterWidgetIsSeen(widget);
      if (page.IsNotNull()) {
        const auto wrapper = std::allocate_shared<Kind>(Memory::Allocator<Kind>(), core, page, field, widget);
        rebuilt = wrapper->RebuildStoredAppearance();
      }
    } catch (const Error&) {
      rebuilt = false;
    }
    if (!rebuilt && seen) ++kept;
  }
  return kept;
}

// The full name of `field` in UTF-8; empty when it cannot be read.
std::string WriterFieldName(const FieldPtr& field) {
  try {
    const WString name = FormField::FullName(field);
    const Mosk::String utf8 = Util::U16ToU8(std::u16string_view(name.data(), name.size()));
    return std::string(utf8.data(), utf8.size());
  } catch (const Error&) {
    return {};
  }
}

WString WriterFirstValue(const Core::PendingFieldValue& record) {
  return record.Values.empty() ? WString() : Util::U8ToU16(record.Values.front());
}

void WriterSetText(FieldPtr field, const WString& value) {
  if (field->V_TextString.IsNotNull() && field->V_TextString->Value == value) return;
  field.MakeWritable();
  field->V_TextString = Sarn::SwapablePtr<Sarn::TextString>(
      new Sarn::TextString(std::u16string_view(value.data(), value.size())));
}

void WriterSetList(FieldPtr field, const Core::PendingFieldValue& record) {
  FormField::WStringList values;
  values.reserve(record.Values.size());
  for (const std::string& value : record.Values)
    if (!value.empty()) values.push_back(Util::U8ToU16(value));
  FormField::WStringList exportValues;
  FormField::WStringList displayTexts;
  FormField::ReadOptions(field->Opt, exportValues, displayTexts);
  const std::vector<std::int64_t> indices = ListBox::SelectedIndices(exportValues, values);
  field.MakeWritable();
  // One value of a list that takes one is a text string, as readers expect; several an array.
  if (values.size() == 1 && (FormField::GetInheritedFlags(field) & kMultiSelectBit) == 0) {
    field->V_Array = nullptr;
    field->V_TextString = Sarn::SwapablePtr<Sarn::TextString>(
        new Sarn::TextString(std::u16string_view(values.front().data(), values.front().size())));
  } else {
    field->V_Array = ListBox::StdArrayToSarnArray(values);
    field->V_TextString = nullptr;
  }
  FormField::WriteSelectedIndices(field, indices);
}

// A drop-down's I follows its value: the index of the option it names, else no I.
void WriterSetComboIndex(const FieldPtr& field, const WString& value) {
  FormField::WStringList exportValues;
  FormField::WStringList displayTexts;
  FormField::ReadOptions(field->Opt, exportValues, displayTexts);
  std::vector<std::int64_t> index = ListBox::SelectedIndices(exportValues, {value});
  if (index.size() > 1) index.resize(1);
  FormField::WriteSelectedIndices(field, index);
}

// A widget of another program that has no looks of its states (drawn from MK) gets them,
// before AS changes, so that the saved state shows in every reader.
template <class Kind>
void WriterGiveMissingLooks(const CorePtr& core, const FieldPtr& field, const ButtonState::WidgetList& widgets) {
  WriterPageFinder pages(*core);
  for (const FieldPtr& widget : widgets) {
    if (!ButtonState::LacksStateLooks(widget)) continue;
    const PagePtr page = pages.Find(widget);
    if (page.IsNull()) continue;
    try {
      std::allocate_shared<Kind>(Memory::Allocator<Kind>(), core, page, field, widget)->WriteMissingLook();
    } catch (const Error&) {
      // A widget whose look cannot be drawn (no Rect, a damaged MK) keeps none; the value is
      // written all the same.
    }
  }
}

// Whether every widget of `field` that readers show has a look of its own.
bool WriterWidgetsHaveLooks(const CorePtr& core, const FieldPtr& field) {
  ButtonState::WidgetList widgets;
  ButtonState::AllWidgets(field, widgets);
  WriterPageFinder pages(*core);
  for (const FieldPtr& widget : widgets)
    if (ButtonState::LacksStateLooks(widget) && WriterWidgetIsSeen(widget) && pages.Find(widget).IsNotNull())
      return false;
  return true;
}

// V as a name, and AS on every widget: the value where it is the widget's on-state name.
void WriterSetButtonState(const CorePtr& core, const FieldPtr& field, const Mosk::String& value, bool radio) {
  ButtonState::WidgetList widgets;
  ButtonState::AllWidgets(field, widgets);
  if (radio)
    WriterGiveMissingLooks<RadioButton>(core, field, widgets);
  else
    WriterGiveMissingLooks<CheckBox>(core, field, widgets);
  // Every name first, so that a widget that cannot be read leaves the field as it was.
  std::vector<Mosk::String> states;
  states.reserve(widgets.size());
  for (const FieldPtr& widget : widgets) {
    const Mosk::String on = radio ? RadioButton::GetOnStateName(widget) : CheckBox::GetOnStateName(widget);
    states.push_back(!value.empty() && on == value ? value : Mosk::String(ButtonState::kOff));
  }
  for (std::size_t i = 0; i < widgets.size(); ++i)
    if (ButtonState::AppearanceState(widgets[i]) != states[i])
      ButtonState::SetAppearanceState(widgets[i], states[i]);
  const Mosk::String name = value.empty() ? Mosk::String(ButtonState::kOff) : value;
  if (field->V_Name.IsNull() || field->V_Name->Value != name) ButtonState::SetValue(field, name);
}

// Gives a look to each widget on the pages that readers show and that still has none after the
// walk of the form: another program's buttons left out of Fields among them. Adds the names of
// those whose look could not be written to `failed`; a widget of no field kind is passed over,
// since no reader builds one for it either.
void WriterGiveLooksToOtherWidgets(const CorePtr& core, std::vector<std::string>& failed) {
  const auto catalog = core->GetCatalog();
  if (catalog.IsNull() || catalog->Pages.IsNull()) return;
  std::vector<PagePtr> pages;
  CollectPageObjs(catalog->Pages, pages);
  for (const PagePtr& page : pages) {
    const AnnotationArrayPtr annots = page->Annots;
    if (annots.IsNull()) continue;
    std::vector<FieldPtr> widgets;
    {
      const Sarn::Memory::AutoLockPtr pin(annots);
      for (const auto& [asField, asAnnotation] : *annots)
        if (asField.IsNotNull() && asField.IsIndirect()) widgets.push_back(asField);
    }
    for (const FieldPtr& widget : widgets) {
      if (!ButtonState::LacksStateLooks(widget) || !WriterWidgetIsSeen(widget)) continue;
      // Its field: the widget itself, or its Parent when it has no name of its own.
      const FieldPtr field = widget->T.IsNull() && widget->Parent.IsNotNull() ? FieldPtr(widget->Parent) : widget;
      std::int32_t kind = 0;
      try {
        kind = FormField::GetFieldType(field);
      } catch (const Error&) {
        continue;
      }
      bool looked = false;
      try {
        const auto make = [&](auto* tag) {
          using Kind = std::remove_pointer_t<decltype(tag)>;
          return std::allocate_shared<Kind>(Memory::Allocator<Kind>(), core, page, field, widget);
        };
        switch (kind) {
          case FormField::FIELD_TEXT:
            looked = make(static_cast<Text*>(nullptr))->RebuildStoredAppearance();
            break;
          case FormField::FIELD_COMBO_BOX:
            looked = make(static_cast<ComboBox*>(nullptr))->RebuildStoredAppearance();
            break;
          case FormField::FIELD_LIST_BOX:
            looked = make(static_cast<ListBox*>(nullptr))->RebuildStoredAppearance();
            break;
          case FormField::FIELD_CHECK_BOX:
            looked = make(static_cast<CheckBox*>(nullptr))->WriteMissingLook();
            break;
          case FormField::FIELD_RADIO_BUTTON:
            looked = make(static_cast<RadioButton*>(nullptr))->WriteMissingLook();
            break;
          case FormField::FIELD_PUSH_BUTTON:
            looked = make(static_cast<PushButton*>(nullptr))->WriteMissingLook();
            break;
          default:
            looked = true;
            break;
        }
      } catch (const Error&) {
        looked = false;
      }
      if (!looked) failed.push_back(WriterFieldName(field));
    }
  }
}

}  // namespace

Core::FieldValueResult WriteFieldValue(const CorePtr& core, const Core::PendingFieldValue& record) {
  Core::FieldValueResult result;
  const FieldPtr& field = record.Field;
  if (!core) throw Error(ERR_WRONG_PARAM, kFieldvaluewriterFunction, __LINE__);
  if (field.IsNull() || !WriterIsDocumentObject(*core, field)) {
    result.Outcome = Outcome::kDropped;
    return result;
  }
  try {
    const Sarn::Memory::AutoLockPtr pin(field);
    switch (FormField::GetFieldType(field)) {
      case FormField::FIELD_TEXT:
        if ((FormField::GetInheritedFlags(field) & kPasswordBit) != 0) {
          result.Outcome = Outcome::kKept;
          return result;
        }
        WriterSetText(field, WriterFirstValue(record));
        result.AppearancesNotRebuilt = WriterRebuildWidgets<Text>(core, field);
        break;
      case FormField::FIELD_COMBO_BOX:
        WriterSetText(field, WriterFirstValue(record));
        WriterSetComboIndex(field, WriterFirstValue(record));
        result.AppearancesNotRebuilt = WriterRebuildWidgets<ComboBox>(core, field);
        break;
      case FormField::FIELD_LIST_BOX:
        WriterSetList(field, record);
        result.AppearancesNotRebuilt = WriterRebuildWidgets<ListBox>(core, field);
        break;
      case FormField::FIELD_CHECK_BOX:
      case FormField::FIELD_RADIO_BUTTON:
        WriterSetButtonState(core, field, Mosk::String(record.Value.c_str(), record.Value.size()),
                             FormField::GetFieldType(field) == FormField::FIELD_RADIO_BUTTON);
        break;
      case FormField::FIELD_PUSH_BUTTON:
        // A push button holds no value.
        result.Outcome = Outcome::kDropped;
        break;
    }
  } catch (const Error&) {
    // The field cannot be read as the kind it claims: the value waits, and the save goes on.
    result.Outcome = Outcome::kKept;
    result.AppearancesNotRebuilt = 0;
  }
  if (result.AppearancesNotRebuilt > 0) result.FieldName = WriterFieldName(field);
  return result;
}

std::vector<std::string> WriteFormAppearances(const CorePtr& core) {
  if (!core) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::WriteFormAppearances", __LINE__);
  std::vector<std::string> failed;
  auto catalog = core->GetCatalog();
  if (catalog.IsNull()) return failed;
  Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm> form = catalog->AcroForm;
  // A signed form that must only be appended to keeps the looks its signatures cover.
  constexpr std::uint32_t kAppendOnly = 2;
  if (form.IsNull() || !form->NeedAppearances || (form->SigFlags & kAppendOnly) != 0) return failed;
  std::shared_ptr<const TerminalFieldList> fields;
  try {
    fields = core->GetTerminalFormFields();
  } catch (const Error&) {
    // The form cannot be walked: its looks stay for readers to build.
    failed.emplace_back();
    return failed;
  }
  for (const auto& entry : *fields) {
    const FieldPtr& field = entry.first;
    bool written = true;
    try {
      const Sarn::Memory::AutoLockPtr pin(field);
      switch (FormField::GetFieldType(field)) {
        case FormField::FIELD_TEXT:
          written = WriterRebuildWidgets<Text>(core, field) == 0;
          break;
        case FormField::FIELD_COMBO_BOX:
          written = WriterRebuildWidgets<ComboBox>(core, field) == 0;
          break;
        case FormField::FIELD_LIST_BOX:
          written = WriterRebuildWidgets<ListBox>(core, field) == 0;
          break;
        case FormField::FIELD_CHECK_BOX:
        case FormField::FIELD_RADIO_BUTTON: {
          // A button shows the state its value names; one without a value keeps its AS. Either
          // way every widget gets looks of its states where the file has none.
          const bool radio = FormField::GetFieldType(field) == FormField::FIELD_RADIO_BUTTON;
          const Mosk::String value = ButtonState::InheritedValue(field, false, kFieldvaluewriterFunction);
          if (!value.empty()) {
            WriterSetButtonState(core, field, value, radio);
          } else {
            ButtonState::WidgetList widgets;
            ButtonState::AllWidgets(field, widgets);
            if (radio)
              WriterGiveMissingLooks<RadioButton>(core, field, widgets);
            else
              WriterGiveMissingLooks<CheckBox>(core, field, widgets);
          }
          written = WriterWidgetsHaveLooks(core, field);
          break;
        }
        case FormField::FIELD_PUSH_BUTTON: {
          ButtonState::WidgetList widgets;
          ButtonState::AllWidgets(field, widgets);
          WriterGiveMissingLooks<PushButton>(core, field, widgets);
          written = WriterWidgetsHaveLooks(core, field);
          break;
        }
      }
    } catch (const Error& error) {
      // A signature field has no look to build; any other field that cannot be read keeps
      // the form asking readers.
      written = error.GetCode() == ERR_PDF_UNSUPPORTED_FEATURE;
    }
    if (!written) failed.push_back(WriterFieldName(field));
  }
  WriterGiveLooksToOtherWidgets(core, failed);
  if (failed.empty()) {
    // Every look is written: readers are told to draw them as they are.
    if (form.IsIndirect())
      form.MakeWritable();
    else
      catalog.MakeWritable();
    form->NeedAppearances = false;
  }
  return failed;
}

void RegisterFieldValueWriter(const CorePtr& core) {
  if (!core) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::RegisterFieldValueWriter", __LINE__);
  const std::weak_ptr<Core> weak = core;
  core->SetFieldValueWriter([weak](Core&, const Core::PendingFieldValue& record) {
    const CorePtr locked = weak.lock();
    Core::FieldValueResult result;
    if (!locked) {
      result.Outcome = Core::FieldValueOutcome::kKept;
      return result;
    }
    return WriteFieldValue(locked, record);
  });
  core->SetFormAppearanceWriter([weak](Core&) {
    const CorePtr locked = weak.lock();
    return locked ? WriteFormAppearances(locked) : std::vector<std::string>();
  });
}

}  // namespace Velmora::Mosk::DAL
