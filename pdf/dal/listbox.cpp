#include "pdf/dal/listbox.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>

#include "pdf/core/handles.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/document.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;
using IndexArray = Sarn::Array<Sarn::SwapablePtr<Sarn::Integer>>;

constexpr const char* kListboxConstructor = "Velmora::Mosk::DAL::ListBox::ListBox";
constexpr const char* kSetSelection = "Velmora::Mosk::DAL::ListBox::SetSelection";
constexpr const char* kSetDefaultSelection = "Velmora::Mosk::DAL::ListBox::SetDefaultSelection";
constexpr const char* kListboxRegenerateAP = "Velmora::Mosk::DAL::ListBox::RegenerateAP";
constexpr const char* kListboxRender = "Velmora::Mosk::DAL::ListBox::Render";

// MultiSelect of Ff.
constexpr std::uint32_t kMultiSelectBit = 0x200000;
// The highlight of selected rows, and how far it reaches below the baseline (x font size).
constexpr const char* kHighlightColor = "0.6 0.85 0.91 rg \n";
constexpr double kDescender = 0.16667;

struct ListWStringHash {
  std::size_t operator()(const WString& text) const noexcept {
    return std::hash<std::u16string_view>()(std::u16string_view(text.data(), text.size()));
  }
};

// Removes from `values` those that are no export value; true when any went.
bool ListPrune(FormField::WStringList& values, const FormField::WStringList& exportValues) {
  const std::unordered_set<WString, ListWStringHash> options(exportValues.begin(), exportValues.end());
  const auto end = std::remove_if(values.begin(), values.end(),
                                  [&](const WString& value) { return options.count(value) == 0; });
  const bool removed = end != values.end();
  values.erase(end, values.end());
  return removed;
}

}  // namespace

ListBox::ListBox(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
                 PagePtr page)
    : FormField(FIELD_LIST_BOX, std::move(core), std::move(page)) {
  CheckNewField(partialName, x1, y1, x2, y2, kListboxConstructor, true);
  FieldPtr field = NewWidgetDictionary(x1, y1, x2, y2);
  field->FT = FieldDictionary::kChoice;
  field->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(kMultiSelectBit));
  field->T = NewTextString(partialName);
  AdoptNewFieldWithEmptyLook(field);
  AllocateAP();
  RegenerateAP();
  SetDA();
  field.MakeWritable();
  field->Q = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(0));
  AllocateAP();
  RegenerateAP();
  UpdateSelectedIndices();
}

ListBox::ListBox(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : FormField(FIELD_LIST_BOX, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

ListBox::~ListBox() = default;

// ---- conversions ----

ListBox::TextArrayPtr ListBox::StdArrayToSarnArray(const WStringList& values) {
  for (const WString& value : values)
    if (value.empty())
      throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::ListBox::StdArrayToSarnArray", __LINE__);
  TextArrayPtr array(new FieldDictionary::TextArray());
  array->reserve(values.size());
  for (const WString& value : values)
    array->push_back(Sarn::SwapablePtr<Sarn::TextString>(
        new Sarn::TextString(std::u16string_view(value.data(), value.size()))));
  return array;
}

void ListBox::SarnArrayToStdArray(const TextArrayPtr& array, WStringList& values) {
  values.clear();
  if (array.IsNull()) return;
  const Sarn::Memory::AutoLockPtr pin(array);
  values.reserve(array->size());
  for (const Sarn::SwapablePtr<Sarn::TextString>& text : *array)
    if (text.IsNotNull()) values.push_back(WString(text->Value));
}

std::vector<std::int64_t> ListBox::SelectedIndices(const WStringList& exportValues,
                                                   const WStringList& selected) {
  // One pass over each list: repeated export or selected values cost nothing extra, and each
  // index appears once, in ascending order.
  const std::unordered_set<WString, ListWStringHash> wanted(selected.begin(), selected.end());
  std::vector<std::int64_t> indices;
  for (std::size_t i = 0; i < exportValues.size(); ++i)
    if (wanted.count(exportValues[i]) != 0) indices.push_back(static_cast<std::int64_t>(i));
  return indices;
}

// ---- options ----

void ListBox::SetOptions(const WStringList& exportValues, const WStringList& displayTexts) {
  Validate();
  WStringList currentValues;
  WStringList currentTexts;
  ReadOptions(fieldDict_->Opt, currentValues, currentTexts);
  WStringList newValues = exportValues;
  WStringList newTexts = displayTexts;
  NormalizeOptions(newValues, newTexts);
  if (newValues == currentValues && newTexts == currentTexts) return;
  const OptionArrayPtr opt = ConvertToOptVector(newValues, newTexts);
  fieldDict_.MakeWritable();
  fieldDict_->Opt = opt;
  WStringList values;
  if (fieldDict_->DV_Array.IsNotNull()) {
    GetDefaultSelection(values);
    if (ListPrune(values, newValues)) SetDefaultSelection(values);
  }
  if (fieldDict_->V_Array.IsNotNull()) {
    GetSelection(values);
    if (ListPrune(values, newValues)) SetSelection(values);
  }
  UpdateSelectedIndices();
  RebuildAppearance([] {}, [] {});
}

// ---- selections ----

void ListBox::SelectionInternal(WStringList& values, bool defaultValue, const char* function) {
  values.clear();
  const FieldPtr arrayHolder = FindInherited(fieldDict_, function, [defaultValue](const FieldDictionary& f) {
    return (defaultValue ? f.DV_Array : f.V_Array).IsNotNull();
  });
  if (arrayHolder.IsNotNull())
    SarnArrayToStdArray(defaultValue ? arrayHolder->DV_Array : arrayHolder->V_Array, values);
  if (!values.empty()) return;
  const FieldPtr textHolder = FindInherited(fieldDict_, function, [defaultValue](const FieldDictionary& f) {
    return (defaultValue ? f.DV_TextString : f.V_TextString).IsNotNull();
  });
  if (textHolder.IsNull()) return;
  WString text(defaultValue ? textHolder->DV_TextString->Value : textHolder->V_TextString->Value);
  if (!text.empty()) values.push_back(std::move(text));
}

void ListBox::GetSelection(WStringList& values) {
  Validate();
  if (!core_->WriteFieldValues()) {
    for (const Core::PendingFieldValue& record : core_->GetPendingFieldValues()) {
      if (!SameObject(record.Field, fieldDict_)) continue;
      values.clear();
      values.reserve(record.Values.size());
      for (const std::string& value : record.Values) values.push_back(Util::U8ToU16(value));
      return;
    }
  }
  SelectionInternal(values, false, "Velmora::Mosk::DAL::ListBox::GetSelection");
}

void ListBox::GetDefaultSelection(WStringList& values) {
  Validate();
  SelectionInternal(values, true, "Velmora::Mosk::DAL::ListBox::GetDefaultSelection");
}

void ListBox::CheckSelection(const WStringList& values, bool againstOptions, const char* function) {
  if (values.size() >= 2 && (GetInheritedFlags(fieldDict_) & kMultiSelectBit) == 0)
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, __LINE__, 0, "several values without MultiSelect");
  for (const WString& value : values)
    if (value.empty()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "empty value");
  if (!againstOptions || values.empty()) return;
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  WStringList rest = values;
  if (ListPrune(rest, exportValues))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "value that is no export value");
}

void ListBox::SetSelection(const WStringList& values) {
  Validate();
  CheckSelection(values, false, kSetSelection);
  WStringList current;
  GetSelection(current);
  if (current == values) return;
  // A value that is none of the options is refused whether it is written now or held for the save.
  CheckSelection(values, true, kSetSelection);
  if (!core_->WriteFieldValues()) {
    Core::PendingFieldValue& record = core_->GetPendingFieldValue(fieldDict_);
    record.Values.clear();
    record.Values.reserve(values.size());
    for (const WString& value : values) {
      const String utf8 = Util::U16ToU8(std::u16string_view(value.data(), value.size()));
      record.Values.emplace_back(utf8.data(), utf8.size());
    }
    return;
  }
  // One value of a list that takes one is a text string, as readers expect; several an array.
  const bool single = values.size() == 1 && (GetInheritedFlags(fieldDict_) & kMultiSelectBit) == 0;
  const TextArrayPtr array = single ? TextArrayPtr() : StdArrayToSarnArray(values);
  const Sarn::SwapablePtr<Sarn::TextString> text =
      single ? NewTextString(values.front()) : Sarn::SwapablePtr<Sarn::TextString>();
  const TextArrayPtr oldArray = fieldDict_->V_Array;
  const Sarn::SwapablePtr<Sarn::TextString> oldText = fieldDict_->V_TextString;
  const Sarn::SwapablePtr<IndexArray> oldIndices = fieldDict_->I;
  RebuildAppearance(
      [&] {
        fieldDict_.MakeWritable();
        fieldDict_->V_Array = array;
        fieldDict_->V_TextString = text;
        UpdateSelectedIndices();
      },
      [&] {
        fieldDict_.MakeWritable();
        fieldDict_->V_Array = oldArray;
        fieldDict_->V_TextString = oldText;
        fieldDict_->I = oldIndices;
      });
}

void ListBox::SetDefaultSelection(const WStringList& values) {
  Validate();
  CheckSelection(values, false, kSetDefaultSelection);
  WStringList current;
  GetDefaultSelection(current);
  if (current == values) return;
  CheckSelection(values, true, kSetDefaultSelection);
  const TextArrayPtr array = StdArrayToSarnArray(values);
  fieldDict_.MakeWritable();
  fieldDict_->DV_Array = array;
  fieldDict_->DV_TextString = nullptr;
}

std::size_t ListBox::GetTopIndex() {
  Validate();
  const FieldPtr holder = FindInherited(fieldDict_, "Velmora::Mosk::DAL::ListBox::GetTopIndex",
                                        [](const FieldDictionary& f) { return f.TI.IsNotNull(); });
  if (holder.IsNull() || holder->TI->Value <= 0) return 0;
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  if (exportValues.empty()) return 0;
  return static_cast<std::size_t>(std::min<std::int64_t>(holder->TI->Value, std::int64_t(exportValues.size()) - 1));
}

void ListBox::UpdateSelectedIndices() {
  WStringList selected;
  GetSelection(selected);
  WStringList exportValues;
  WStringList displayTexts;
  if (!selected.empty()) GetOptions(exportValues, displayTexts);
  WriteSelectedIndices(fieldDict_, SelectedIndices(exportValues, selected));
}

void ListBox::Reset() {
  WStringList values;
  GetDefaultSelection(values);
  // A stored default that names no option resets to what of it the options hold.
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  ListPrune(values, exportValues);
  SetSelection(values);
}

// ---- flags ----

bool ListBox::GetFlag(std::int32_t id) {
  Validate();
  if (!AcceptsFlag(FIELD_LIST_BOX, id))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::ListBox::GetFlag", __LINE__, id);
  return GetCommonFlag(id);
}

void ListBox::SetFlag(std::int32_t id, bool value) {
  if (GetFlag(id) == value) return;
  SetCommonFlag(id, value);
  if (id == FLAG_SORT && value) {
    WStringList exportValues;
    WStringList displayTexts;
    GetOptions(exportValues, displayTexts);
    SortOptions(exportValues, displayTexts);
    SetOptions(exportValues, displayTexts);
  } else if (id == FLAG_MULTI_SELECT && !value) {
    WStringList values;
    GetSelection(values);
    if (values.size() > 1) {
      SetSelection({});
      RebuildAppearance([] {}, [] {});
    }
    GetDefaultSelection(values);
    if (values.size() > 1) SetDefaultSelection({});
  }
}

// ---- appearance ----

void ListBox::AllocateAP() { AllocateNormalAppearanceStream("Velmora::Mosk::DAL::ListBox::AllocateAP"); }

Helpers::TypeSetter::Settings ListBox::LayoutSettings(float width, float height,
                                                      const char* defaultFontName) {
  Helpers::TypeSetter::Settings settings;
  settings.width = width;
  settings.height = height;
  settings.topMargin = settings.bottomMargin = settings.leftMargin = settings.rightMargin = 2;
  // The stream sets the font under its DR key, which the stream's resources hold.
  Mosk::String key;
  settings.SetFont(GetBasicFont(key));
  settings.fontName = key.empty() ? Mosk::String(defaultFontName) : key;
  const float size = GetFontSize();
  settings.fontSize = size == 0 ? 8.0 : size;
  settings.leading = 1.2 * settings.fontSize;
  const ColorRGB color = GetTextColor();
  settings.color[0] = color.GetRed();
  settings.color[1] = color.GetGreen();
  settings.color[2] = color.GetBlue();
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  // Each row shows its option's display text (the export value when it has none), the top
  // index's first.
  WString rows;
  for (std::size_t i = GetTopIndex(); i < exportValues.size(); ++i) {
    const WString& shown =
        i < displayTexts.size() && !displayTexts[i].empty() ? displayTexts[i] : exportValues[i];
    rows += shown;
    rows += u"\n";
  }
  SetLayoutText(settings, rows);
  settings.SetMultiline(false);
  return settings;
}

Mosk::String ListBox::GeneratedContent(const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  const String box = "0 0 " + Util::FormatFixed(w, 3) + " " + Util::FormatFixed(h, 3) + " re \n";
  String out = "0 G \n" + box + "W n \n";
  out += Util::FormatFixed(BackgroundGray(widgetDict_->VelmAPTemplate), 3);
  out += " g \n" + box + "f \n0 G \n1 w \n" +
         InnerFramePath(w, h, [](double value) { return Util::FormatFixed(value, 3); }) + "S \n";
  // The selected rows stay highlighted in the stored look, as they are drawn on the page.
  const Helpers::TypeSetter::Settings settings = LayoutSettings(w, h, "F1");
  Helpers::TypeSetter setter(settings);
  out += SelectionHighlights(setter, settings.fontSize,
                             [](double value) { return Util::FormatFixed(value, 3); });
  out += "/Tx BMC \n";
  out += setter.Generate_FormXObjectString();
  out += " EMC \n";
  return out;
}

Mosk::String ListBox::DrawnContent(bool fromMK, const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  auto number = [fromMK](double value) {
    return fromMK ? Util::FormatSignificant(value, 6) : Util::FormatFixed(value, 3);
  };
  const String box = "0 0 " + number(w) + " " + number(h) + " re \n";
  String out;
  if (fromMK) {
    const Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics> mk = widgetDict_->MK;
    const Sarn::Memory::AutoLockPtr pin(mk);
    out = MKFrame(mk->BG, mk->BC, w, h, function);
  } else {
    out = box + "W n \n";
    out += number(BackgroundGray(widgetDict_->VelmAPTemplate));
    out += " g \n" + box + "f \n0 G \n1 w \n" + InnerFramePath(w, h, number) + "S \n";
  }
  const Helpers::TypeSetter::Settings settings = LayoutSettings(w, h, "F1");
  Helpers::TypeSetter setter(settings);
  out += SelectionHighlights(setter, settings.fontSize, number);
  out += "/Tx BMC \n";
  out += setter.Generate_FormXObjectString();
  out += "EMC \n";
  return out;
}

Mosk::String ListBox::SelectionHighlights(Helpers::TypeSetter& setter, double fontSize,
                                          const std::function<Mosk::String(double)>& number) {
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  WStringList selected;
  GetSelection(selected);
  const std::unordered_set<WString, ListWStringHash> wanted(selected.begin(), selected.end());
  const Helpers::TypeSetter::BoxList lines = setter.GetLineBoxes();
  const double e = fontSize * kDescender;
  // Line 0 shows the top index's option.
  const std::size_t top = GetTopIndex();
  String out;
  for (std::size_t i = top; i < exportValues.size() && i - top < lines.size(); ++i) {
    if (wanted.count(exportValues[i]) == 0) continue;
    const Helpers::TypeSetter::Box& line = lines[i - top];
    out += kHighlightColor;
    out += number(line.x1) + " " + number(line.y1 - e) + " " + number(line.x2 - line.x1) + " " +
           number(line.y2 + e - line.y1) + " re \nf \n";
  }
  return out;
}

void ListBox::RegenerateAP() {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kListboxRegenerateAP, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::Memory::AutoLockPtr fieldPin(fieldDict_);
  const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
  if (ap.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kListboxRegenerateAP, __LINE__, 0, "widget without AP");
  const Sarn::Memory::AutoLockPtr apPin(ap);
  const FormPtr normal = ap->N_Form;
  if (normal.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kListboxRegenerateAP, __LINE__, 0, "AP without N");
  const Sarn::Memory::AutoLockPtr normalPin(normal);
  WriteAppearanceStream(normal, GeneratedContent(kListboxRegenerateAP));
  // The form's DR as the stream's resources, so that other readers find the DA font.
  FormPtr stream = normal;
  stream.MakeWritable();
  stream->Resources = TextResources(true);
}

void ListBox::Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1,
                     double y2, std::int32_t rotation, Rendering::RenderOptions options) {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kListboxRender, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  String content;
  // The form's DR, or the stored look's own resources when it is drawn.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
  if (IsMadeWithMosk()) {
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
    if (ap.IsNull() || ap->N_Form.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kListboxRender, __LINE__);
    content = DrawnContent(false, kListboxRender);
    resources = TextResources(false);
  } else if (const String stored = HasPendingValue() ? String() : StoredAppearanceContent(state, &resources);
             !stored.empty()) {
    // The file's own look, as other readers draw it, whatever MK or DA would make.
    content = stored;
  } else if (widgetDict_->MK.IsNotNull()) {
    content = DrawnContent(true, kListboxRender);
    resources = TextResources(false);
  } else if (HasPendingValue()) {
    // The stored look shows the old selection: a selection made is drawn as saving will write it.
    content = DrawnContent(false, kListboxRender);
    resources = TextResources(false);
  }
  RenderContent(content, resources, target, x1, x2, y1, y2, rotation, options);
}

}  // namespace Velmora::Mosk::DAL
