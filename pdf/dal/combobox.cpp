/*
 * Builds, changes and draws the drop-down choice field of a form. A value takes one of two paths:
 * with the core's WriteFieldValues on, it goes into V and the appearance stream is rebuilt at
 * once; with it off, it waits in the core's pending record, and Render makes content for it on the
 * fly. GetValue hides that difference from its callers. The stored look and the fresh one both
 * come from GeneratedContent, which lays out its text through LayoutSettings, so they agree.
 * AllocateAP has to run before RegenerateAP, which fills an existing stream and throws when there
 * is none.
 */
#include "pdf/dal/combobox.h"

#include <memory>
#include <vector>

#include "pdf/core/handles.h"
#include "pdf/dal/listbox.h"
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

// Function names handed to Error and to the shared helpers, so that a failure raised deeper down
// still names the combo box method it came from.
constexpr const char* kComboboxConstructor = "Velmora::Mosk::DAL::ComboBox::ComboBox";
constexpr const char* kComboboxRegenerateAP = "Velmora::Mosk::DAL::ComboBox::RegenerateAP";
constexpr const char* kComboboxRender = "Velmora::Mosk::DAL::ComboBox::Render";

// Combo of Ff.
constexpr std::int64_t kComboFlags = 0x20000;
// Edit of Ff: the drop-down takes typed text.
constexpr std::uint32_t kComboEditBit = 0x40000;

// Reads V or DV from the dictionary FindInherited returned, which may be an ancestor of the field.
// That search accepts only a dictionary where the wanted entry is set, so the flag here must match
// the entry its predicate tested. No holder at all means an empty text.
WString StoredText(const FieldPtr& holder, bool defaultValue) {
  if (holder.IsNull()) return {};
  return WString(defaultValue ? holder->DV_TextString->Value : holder->V_TextString->Value);
}

}  // namespace

// The arguments are checked before any object is made, so a refused name or box leaves the
// document as it was. core and page have been moved into the base by then; the body must not use
// these parameters.
ComboBox::ComboBox(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
                   PagePtr page)
    : FormField(FIELD_COMBO_BOX, std::move(core), std::move(page)) {
  CheckNewField(partialName, x1, y1, x2, y2, kComboboxConstructor, true);
  FieldPtr field = NewWidgetDictionary(x1, y1, x2, y2);
  field->FT = FieldDictionary::kChoice;
  field->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(kComboFlags));
  field->T = NewTextString(partialName);
  // Up to here the dictionary is private to this constructor and is filled directly. Once adopted
  // it belongs to the form, which is why the later write of Q asks for MakeWritable first.
  AdoptNewFieldWithEmptyLook(field);
  AllocateAP();
  RegenerateAP();
  SetDA();
  field.MakeWritable();
  // Q 0 is left-justified in PDF. LayoutSettings sets left alignment itself without reading Q, so
  // the two have to be changed together.
  field->Q = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(0));
  // The look is made a second time because the first one was laid out before SetDA had run.
  AllocateAP();
  RegenerateAP();
}

// Nothing is validated or drawn here; the methods check the dictionaries when they are called.
ComboBox::ComboBox(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : FormField(FIELD_COMBO_BOX, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

ComboBox::~ComboBox() = default;

// ---- options ----

bool ComboBox::IsOption(const WString& value) {
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  // Only export values count. With the export value "de" shown as "Germany", "de" is an option and
  // "Germany" is not.
  for (const WString& option : exportValues)
    if (option == value) return true;
  return false;
}

void ComboBox::SetOptions(const WStringList& exportValues, const WStringList& displayTexts) {
  Validate();
  WStringList currentValues;
  WStringList currentTexts;
  ReadOptions(fieldDict_->Opt, currentValues, currentTexts);
  // Normalized copies are compared with the stored lists, so a call that brings no real change
  // returns before anything is made writable.
  WStringList newValues = exportValues;
  WStringList newTexts = displayTexts;
  NormalizeOptions(newValues, newTexts);
  if (newValues == currentValues && newTexts == currentTexts) return;
  // The conversion may refuse the lists, so it runs before the field is touched.
  const OptionArrayPtr opt = ConvertToOptVector(newValues, newTexts);
  fieldDict_.MakeWritable();
  fieldDict_->Opt = opt;
  // Opt is replaced first because IsOption has to judge by the new list. An empty value passes
  // through harmlessly: the setters return at once when the text equals the current one.
  if (!IsOption(GetDefaultValue())) SetDefaultSelection(WString());
  if (!IsOption(GetValue())) SetSelection(WString());
  // There is nothing left to apply or take back, hence the two empty steps; the redraw is still
  // needed, as an unchanged value may now have another display text.
  RebuildAppearance([] {}, [] {});
}

// ---- value ----

const Core::PendingFieldValue* ComboBox::FindPending() {
  // The result points at a record the core holds; GetValue reads it at once and does not keep it.
  for (const Core::PendingFieldValue& record : core_->GetPendingFieldValues())
    if (SameObject(record.Field, fieldDict_)) return &record;
  return nullptr;
}

WString ComboBox::GetValue() {
  Validate();
  // A pending value counts only while writing is off. A record without values falls through to V,
  // but one holding an empty text is an answer: with V "A" and a pending "", the result is empty.
  if (!core_->WriteFieldValues()) {
    const Core::PendingFieldValue* pending = FindPending();
    if (pending != nullptr && !pending->Values.empty()) return Util::U8ToU16(pending->Values.front());
  }
  return StoredText(FindInherited(fieldDict_, "Velmora::Mosk::DAL::ComboBox::GetValue",
                                  [](const FieldDictionary& f) { return f.V_TextString.IsNotNull(); }),
                    false);
}

WString ComboBox::GetDefaultValue() {
  Validate();
  return StoredText(FindInherited(fieldDict_, "Velmora::Mosk::DAL::ComboBox::GetDefaultValue",
                                  [](const FieldDictionary& f) { return f.DV_TextString.IsNotNull(); }),
                    true);
}

// Setting the value GetValue already reports does nothing, so picking the stored value again makes
// no pending record. The option check comes before the split into pending and written, and an
// empty value always passes it.
void ComboBox::SetSelection(const WString& value) {
  Validate();
  if (value == GetValue()) return;
  // Only an editable drop-down takes a text that is none of its options, held or written.
  if (!value.empty() && !IsOption(value) && (GetInheritedFlags(fieldDict_) & kComboEditBit) == 0)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::ComboBox::SetSelection", __LINE__, 0,
                "value that is no export value");
  if (!core_->WriteFieldValues()) {
    Core::PendingFieldValue& record = core_->GetPendingFieldValue(fieldDict_);
    const String utf8 = Util::U16ToU8(std::u16string_view(value.data(), value.size()));
    std::string text(utf8.data(), utf8.size());
    // Only the first element is the combo box's value; it is replaced in place, so repeated picks
    // do not lengthen the list.
    if (record.Values.empty())
      record.Values.push_back(std::move(text));
    else
      record.Values.front() = std::move(text);
    return;
  }
  // The field's own entries are kept, not the inherited value. If V was inherited, old is null,
  // and putting it back lets the ancestor's V show through again.
  const Sarn::SwapablePtr<Sarn::TextString> old = fieldDict_->V_TextString;
  using IndexArray = Sarn::Array<Sarn::SwapablePtr<Sarn::Integer>>;
  const Sarn::SwapablePtr<IndexArray> oldIndex = fieldDict_->I;
  auto write = [&](const Sarn::SwapablePtr<Sarn::TextString>& v) {
    fieldDict_.MakeWritable();
    fieldDict_->V_TextString = v;
  };
  RebuildAppearance(
      [&] {
        write(NewTextString(value));
        // I names the option of the value (a typed text has none), as other readers keep it.
        WStringList exportValues;
        WStringList displayTexts;
        GetOptions(exportValues, displayTexts);
        std::vector<std::int64_t> index = ListBox::SelectedIndices(exportValues, {value});
        // A combo box has one value, so one index at most is kept even if the export value is
        // listed twice. LayoutSettings also stops at the first match.
        if (index.size() > 1) index.resize(1);
        WriteSelectedIndices(fieldDict_, index);
      },
      [&] {
        write(old);
        fieldDict_.MakeWritable();
        fieldDict_->I = oldIndex;
      });
}

// Stricter than SetSelection: the Edit flag does not admit a text outside the options. DV is
// written directly whether or not values are held pending, and no redraw follows because the look
// shows V.
void ComboBox::SetDefaultSelection(const WString& value) {
  Validate();
  if (value == GetDefaultValue()) return;
  if (!value.empty() && !IsOption(value))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::ComboBox::SetDefaultSelection", __LINE__, 0,
                "value that is no export value");
  fieldDict_.MakeWritable();
  fieldDict_->DV_TextString = NewTextString(value);
}

void ComboBox::Reset() {
  Validate();
  // Going through SetSelection makes a reset follow the current mode, pending or written; without
  // a default the value becomes empty.
  SetSelection(GetDefaultValue());
}

// ---- flags ----

bool ComboBox::GetFlag(std::int32_t id) {
  Validate();
  if (!AcceptsFlag(FIELD_COMBO_BOX, id))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::ComboBox::GetFlag", __LINE__, id);
  return GetCommonFlag(id);
}

void ComboBox::SetFlag(std::int32_t id, bool value) {
  // GetFlag also validates the field and refuses flags a combo box does not have, so SetFlag needs
  // no checks of its own. A flag already at the wanted value ends here, so setting Sort twice does
  // not sort again.
  if (GetFlag(id) == value) return;
  SetCommonFlag(id, value);
  // Sorting goes through SetOptions, which writes Opt and redraws only if the order changed.
  // Clearing Sort leaves the options in their present order.
  if (id == FLAG_SORT && value) {
    WStringList exportValues;
    WStringList displayTexts;
    GetOptions(exportValues, displayTexts);
    SortOptions(exportValues, displayTexts);
    SetOptions(exportValues, displayTexts);
  }
}

// ---- appearance ----

void ComboBox::AllocateAP() { AllocateNormalAppearanceStream("Velmora::Mosk::DAL::ComboBox::AllocateAP"); }

Helpers::TypeSetter::Settings ComboBox::LayoutSettings(float width, float height, const WString& value,
                                                       const char* defaultFontName) {
  Helpers::TypeSetter::Settings settings;
  settings.width = width;
  settings.height = height;
  SetLayoutMargins(settings);
  // The stream sets the font under its DR key, which the stream's resources hold.
  Mosk::String key;
  settings.SetFont(GetLayoutFont(key));
  settings.fontName = key.empty() ? Mosk::String(defaultFontName) : key;
  const float size = GetFontSize();
  // A font size of 0 means automatic in a DA; it becomes a fixed 8 here, and the leading follows
  // it.
  settings.fontSize = size == 0 ? 8.0 : size;
  settings.leading = settings.fontSize;
  const ColorRGB color = GetTextColor();
  settings.color[0] = color.GetRed();
  settings.color[1] = color.GetGreen();
  settings.color[2] = color.GetBlue();
  // The option's display text is shown for its export value; a typed text as it is.
  WString shown = value;
  WStringList exportValues;
  WStringList displayTexts;
  GetOptions(exportValues, displayTexts);
  // The first matching export value decides. With values "de", "fr" and texts "Germany", "", the
  // value "de" is shown as "Germany", "fr" as "fr" since its text is empty, and an unlisted "xx"
  // as "xx".
  for (std::size_t i = 0; i < exportValues.size() && i < displayTexts.size(); ++i) {
    if (exportValues[i] != value) continue;
    if (!displayTexts[i].empty()) shown = displayTexts[i];
    break;
  }
  SetLayoutText(settings, shown);
  settings.SetMultiline(false);
  settings.SetHorizontalAlignment(0);
  settings.SetVerticalAlignment(1);
  return settings;
}

Mosk::String ComboBox::GeneratedContent(const WString& value, const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  // The frame comes first because later PDF operators paint over earlier ones. The lambda's value
  // is a number and hides the text parameter of the same name.
  String out = LookFrame(w, h, [](double value) { return Util::FormatFixed(value, 3); }, function);
  // /Tx BMC and EMC enclose the variable text, the PDF convention by which form software finds the
  // part to replace.
  out += "/Tx BMC \n";
  Helpers::TypeSetter setter(LayoutSettings(w, h, value, "F1"));
  out += setter.Generate_FormXObjectString();
  out += " EMC \n";
  return out;
}

// Every missing object is reported before the stream is written, and the content is complete
// before WriteAppearanceStream is called, so a failed layout leaves the old look in place.
void ComboBox::RegenerateAP() {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kComboboxRegenerateAP, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::Memory::AutoLockPtr fieldPin(fieldDict_);
  const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
  if (ap.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kComboboxRegenerateAP, __LINE__, 0, "widget without AP");
  const Sarn::Memory::AutoLockPtr apPin(ap);
  const FormPtr normal = ap->N_Form;
  if (normal.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kComboboxRegenerateAP, __LINE__, 0, "AP without N");
  const Sarn::Memory::AutoLockPtr normalPin(normal);
  // The stored value only: a pending one is drawn by Render and written by the save.
  const WString value =
      StoredText(FindInherited(fieldDict_, kComboboxRegenerateAP,
                               [](const FieldDictionary& f) { return f.V_TextString.IsNotNull(); }),
                 false);
  WriteAppearanceStream(normal, GeneratedContent(value, kComboboxRegenerateAP));
  // The form's DR as the stream's resources, so that other readers find the DA font.
  FormPtr stream = normal;
  stream.MakeWritable();
  stream->Resources = TextResources(true);
}

// Needs a widget with MK; both calls in Render test for it first. The value comes from GetValue,
// so a pending one is included, unlike in RegenerateAP.
Mosk::String ComboBox::MKContent(const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  const Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics> mk = widgetDict_->MK;
  const Sarn::Memory::AutoLockPtr pin(mk);
  String out = MKFrame(mk->BG, mk->BC, w, h, function);
  Helpers::TypeSetter setter(LayoutSettings(w, h, GetValue(), "F1"));
  out += setter.Generate_FormXObjectString();
  return out;
}

void ComboBox::Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1,
                      double y2, std::int32_t rotation, Rendering::RenderOptions options) {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kComboboxRender, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  String content;
  // The form's DR, or the stored look's own resources when it is drawn.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
  if (IsMadeWithMosk()) {
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap = widgetDict_->AP;
    if (ap.IsNull() || ap->N_Form.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kComboboxRender, __LINE__);
    // With writing on, RegenerateAP has kept the stored stream in step with V, so its data is
    // drawn as it is. With it off, the content is always generated, since the stream may lag
    // behind a pending value.
    if (core_->WriteFieldValues()) {
      const FormPtr normal = ap->N_Form;
      const Sarn::Memory::AutoLockPtr normalPin(normal);
      content = normal->Data;
      // A stream without Resources is drawn with those of the form set above.
      if (normal->Resources.IsNotNull()) resources = normal->Resources;
    } else {
      content = GeneratedContent(GetValue(), kComboboxRender);
      resources = TextResources(false);
    }
  } else if (DrawnFromValue(
                 [this] {
                   return widgetDict_->MK.IsNotNull() ? MKContent(kComboboxRender)
                                                      : GeneratedContent(GetValue(), kComboboxRender);
                 },
                 content)) {
    // The stored look shows the old value: a value picked is drawn as saving will write it;
    // so is every value of a form whose looks readers are to build.
    resources = TextResources(false);
  } else if (const String stored = StoredAppearanceContent(state, &resources); !stored.empty()) {
    // The file's own look, as other readers draw it, whatever MK or DA would make.
    content = stored;
  } else if (widgetDict_->MK.IsNotNull()) {
    // Last resort for a field with MK but no usable stored look. With neither, content stays
    // empty.
    content = MKContent(kComboboxRender);
    resources = TextResources(false);
  }
  RenderContent(content, resources, target, x1, x2, y1, y2, rotation, options);
}

}  // namespace Velmora::Mosk::DAL
