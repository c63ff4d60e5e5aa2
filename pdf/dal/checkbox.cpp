/*
 * Creates, reads, switches and draws check box fields. The on-state name from GetOnStateName ties
 * the parts together: AllocateAP keys the stored forms by it, SetState writes it to AS and V, and
 * RegenerateAP and Render look the forms up by it. A new field runs AllocateAP before
 * RegenerateAP, since the second only fills forms that are already there. Widgets of other
 * programs take a path of their own in WriteMissingLook and Render, which build content from MK
 * where the file stores no look.
 */
#include "pdf/dal/checkbox.h"

#include <memory>

#include "pdf/core/handles.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/document.h"
#include "pdf/typed/name.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;
using Appearance = Sarn::Dictionary_Appearance;
using ButtonState::kOff;
using ButtonState::NewName;
using ButtonState::SameObject;
using ButtonState::StateForm;

constexpr const char* kCheckboxConstructor = "Velmora::Mosk::DAL::CheckBox::CheckBox";
constexpr const char* kCheckboxRegenerateAP = "Velmora::Mosk::DAL::CheckBox::RegenerateAP";
constexpr const char* kCheckboxRender = "Velmora::Mosk::DAL::CheckBox::Render";
constexpr const char* kCheckboxWriteMissingLook = "Velmora::Mosk::DAL::CheckBox::WriteMissingLook";

// Numbers of the generated streams: three decimals.
Mosk::String FixedNumber(double value) { return Util::FormatFixed(value, 3); }

}  // namespace

CheckBox::CheckBox(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
                   PagePtr page)
    : FormField(FIELD_CHECK_BOX, std::move(core), std::move(page)) {
  CheckNewField(partialName, x1, y1, x2, y2, kCheckboxConstructor, true);
  FieldPtr widget = NewWidgetDictionary(x1, y1, x2, y2);
  widget->AS = NewName(kOff);
  FieldPtr field(new FieldDictionary());
  field->FT = FieldDictionary::kButton;
  field->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(0));
  field->T = NewTextString(partialName);
  field->V_Name = NewName(kOff);
  field->DV_Name = NewName(kOff);
  // Kids and Parent link the two dictionaries both ways. SetState and GetWidgetIndex work down
  // from the field to its widgets, while GetOnStateName climbs from a widget without T to its
  // parent to count the Kids.
  field->Kids.push_back(widget);
  widget->Parent = field;
  Sarn::Document& document = core_->GetDocument();
  document.AddNewObject(widget);
  document.AddNewObject(field);
  // The base constructor was given no dictionaries, so this has to come before the steps below,
  // which work on widgetDict_.
  AdoptNewField(field, widget);
  SetDA();
  // The mark is a glyph of the symbol font, so the font name is replaced after SetDA and DA is
  // then rebuilt with it.
  fontName_ = core_->GetFormSymbolFontName().c_str();
  RebuildDA();
  widgetDict_.MakeWritable();
  widgetDict_->H = NewName("N");
  // At this point the widget has no AP, and AS and V are both "Off", so GetOnStateName falls
  // through to "Yes" and the two new forms are stored under "Yes" and "Off".
  AllocateAP();
  RegenerateAP();
}

CheckBox::CheckBox(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : FormField(FIELD_CHECK_BOX, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

CheckBox::~CheckBox() = default;

// ---- states ----

Mosk::String CheckBox::GetOnStateName(const FieldPtr& widget) {
  if (widget.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::CheckBox::GetOnStateName", __LINE__);
  // The sources are asked in a fixed order: the state names of N, then AS, then the inherited V,
  // then the default "Yes". The first one that gives a name other than "Off" wins.
  const Sarn::SwapablePtr<Appearance> ap = widget->AP;
  const Sarn::SwapablePtr<Appearance::StateMap> states = ap.IsNull() ? nullptr : ap->N_States;
  if (states.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr pin(states);
    for (const auto& entry : *states) {
      if (entry.first == kOff) continue;
      return entry.first.empty() ? Mosk::String("Yes") : entry.first;
    }
  }
  // A box whose states have no looks (other programs leave AP out and draw from MK) names its
  // on state only in AS or V, when it is on.
  // V speaks for the widget only when it is the field's one widget: boxes of one field may each
  // have a name of their own.
  const Mosk::String shown = ButtonState::AppearanceState(widget);
  if (!shown.empty() && shown != kOff) return shown;
  // A widget with a T of its own is itself the field, so it counts as the only widget and V may
  // name its state. With two boxes in Kids, V "A" and this widget's AS "Off", V is passed over and
  // the result is "Yes", because "A" may belong to the other box.
  const FieldPtr parent = widget->T.IsNull() ? FieldPtr(widget->Parent) : FieldPtr();
  if (parent.IsNull() || parent->Kids.size() == 1) {
    const Mosk::String value =
        ButtonState::InheritedValue(widget, false, "Velmora::Mosk::DAL::CheckBox::GetOnStateName");
    if (!value.empty() && value != kOff) return value;
  }
  return "Yes";
}

void CheckBox::GetAllWidgets(const FieldPtr& field, WidgetList& widgets) {
  if (field.IsNull()) throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::CheckBox::GetAllWidgets", __LINE__);
  ButtonState::AllWidgets(field, widgets);
}

std::int32_t CheckBox::GetState() {
  Validate();
  return ButtonState::StateOf(*core_, fieldDict_, widgetDict_, GetOnStateName(widgetDict_),
                              "Velmora::Mosk::DAL::CheckBox::GetState");
}

void CheckBox::SetState(std::int32_t state) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::CheckBox::SetState";
  Validate();
  // An unchanged state returns before anything is written, so neither V, AS nor the pending record
  // is touched.
  if (state == GetState()) return;
  // The name is read before any AS is written. On a box without looks it may come from AS itself,
  // which the loop below overwrites.
  const Mosk::String on = GetOnStateName(widgetDict_);
  if (!core_->WriteFieldValues()) {
    // The choice yields a temporary string; binding it to a const reference keeps it alive until
    // the end of the block, past the assign that copies its bytes.
    const Mosk::String& name = state == 0 ? on : Mosk::String(kOff);
    core_->GetPendingFieldValue(fieldDict_).Value.assign(name.data(), name.size());
    return;
  }
  if (state != 0 && state != 1) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, state);
  const Mosk::String name = state == 0 ? on : Mosk::String(kOff);
  WidgetList widgets;
  ButtonState::AllWidgets(fieldDict_, widgets);
  for (const FieldPtr& widget : widgets) ButtonState::SetAppearanceState(widget, name);
  ButtonState::SetValue(fieldDict_, name);
}

std::int32_t CheckBox::GetDefaultState() {
  Validate();
  const Mosk::String value =
      ButtonState::InheritedValue(fieldDict_, true, "Velmora::Mosk::DAL::CheckBox::GetDefaultState");
  // A missing DV, a DV of "Off" and a DV that names some other state all give 1. With the on state
  // "Yes", only a DV of "Yes" gives 0.
  return !value.empty() && value == GetOnStateName(widgetDict_) ? 0 : 1;
}

// Going through SetState makes a reset follow WriteFieldValues too: with it off, the default state
// lands in the pending record and the document keeps its values.
void CheckBox::Reset() { SetState(GetDefaultState()); }

WString CheckBox::GetExportedValue() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::CheckBox::GetExportedValue";
  Validate();
  // A merged field is its own single widget. GetWidgetIndex throws for that case, so the index is
  // fixed at 0 here and the count below at 1.
  const bool merged = SameObject(fieldDict_, widgetDict_);
  const std::uint32_t index = merged ? 0 : GetWidgetIndex();
  const FieldPtr holder =
      FindInherited(fieldDict_, kFunction, [](const FieldDictionary& f) { return f.Opt.IsNotNull(); });
  if (holder.IsNull()) {
    const Mosk::String on = GetOnStateName(widgetDict_);
    return Util::StrToWStr(std::string_view(on.data(), on.size()));
  }
  const OptionArrayPtr opt = holder->Opt;
  const Sarn::Memory::AutoLockPtr pin(opt);
  WidgetList all;
  if (!merged) ButtonState::AllWidgets(fieldDict_, all);
  const std::size_t widgets = merged ? 1 : all.size();
  // This check guards the indexing below. The index was found in the same list of widgets, so
  // equal counts keep it in range: with three widgets Opt must hold three entries, and the second
  // widget reads entry 1.
  if (opt->size() != widgets)
    throw Error(ERR_PDF_STRUCTURE, kFunction, __LINE__, 0, "Opt and the widgets differ in count");
  const auto& [text, pair] = (*opt)[index];
  // An entry is either a plain text or a pair, and the first element of a pair is the export
  // value. An entry with neither gives an empty string rather than an error.
  if (text.IsNotNull()) return text->Value;
  if (pair.IsNotNull() && !pair->empty() && (*pair)[0].IsNotNull()) return (*pair)[0]->Value;
  return {};
}

std::uint32_t CheckBox::GetWidgetIndex() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::CheckBox::GetWidgetIndex";
  if (fieldDict_.IsNull() || widgetDict_.IsNull() || SameObject(fieldDict_, widgetDict_))
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  WidgetList kids;
  ButtonState::AllWidgets(fieldDict_, kids);
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (SameObject(kids[i], widgetDict_)) return static_cast<std::uint32_t>(i);
  throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "widget not among the field's Kids");
}

void CheckBox::GetSiblings(std::vector<std::shared_ptr<CheckBox>>& siblings) {
  Validate();
  siblings.clear();
  WidgetList widgets;
  ButtonState::AllWidgets(fieldDict_, widgets);
  // The test keeps size() - 1 from wrapping round to a huge unsigned number when the field has no
  // widgets.
  if (!widgets.empty()) siblings.reserve(widgets.size() - 1);
  for (const FieldPtr& widget : widgets) {
    if (SameObject(widget, widgetDict_)) continue;
    // The new handles get the same core, page and field as this one and differ only in their
    // widget. allocate_shared places the object and its reference count in one block from the
    // library's allocator.
    siblings.push_back(
        std::allocate_shared<CheckBox>(Memory::Allocator<CheckBox>(), core_, page_, fieldDict_, widget));
  }
}

// ---- flags ----

bool CheckBox::GetFlag(std::int32_t id) {
  Validate();
  if (id < FLAG_READ_ONLY || id > FLAG_LOCKED)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::CheckBox::GetFlag", __LINE__, id);
  return GetCommonFlag(id);
}

void CheckBox::SetFlag(std::int32_t id, bool value) {
  Validate();
  if (id < FLAG_READ_ONLY || id > FLAG_LOCKED)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::CheckBox::SetFlag", __LINE__, id);
  SetCommonFlag(id, value);
}

// ---- appearance ----

Sarn::SwapablePtr<Sarn::Dictionary_Appearance> CheckBox::AppearanceSkeleton(
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old) {
  return ButtonState::StateSkeleton(old);
}

void CheckBox::AllocateAP() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::CheckBox::AllocateAP";
  if (widgetDict_.IsNull() || !core_) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  if (widgetDict_->AP.IsNull()) {
    widgetDict_.MakeWritable();
    widgetDict_->AP = Sarn::SwapablePtr<Appearance>(new Appearance());
  }
  Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  const Sarn::Memory::AutoLockPtr apPin(ap);
  // The name is taken while the old N is still in place, so the new dictionary keeps it: states
  // "On" and "Off" are replaced by empty forms under "On" and "Off" again, and AS and V still
  // match.
  const Mosk::String on = GetOnStateName(widgetDict_);
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
  Sarn::SwapablePtr<Appearance::StateMap> states(new Appearance::StateMap());
  for (const Mosk::String& name : {on, Mosk::String(kOff)}) {
    FormPtr form(new Sarn::Stream_XObject_Form());
    form->Resources = resources;
    // PDF streams have to be indirect objects, so each form is registered with the document before
    // the state map refers to it.
    core_->GetDocument().AddNewObject(form);
    states->insert_or_assign(name, form);
  }
  // An indirect AP is an object of its own and is the one made writable. A direct AP, such as the
  // one created above, is stored as part of the widget, so the widget has to be made writable
  // instead.
  if (ap.IsIndirect())
    ap.MakeWritable();
  else
    widgetDict_.MakeWritable();
  // N is either one form or a dictionary of states. The single form is cleared so that the two
  // kinds do not stand side by side.
  ap->N_Form = nullptr;
  ap->N_States = states;
}

Helpers::TypeSetter::Settings CheckBox::MarkSettings(float width, float height) {
  Helpers::TypeSetter::Settings settings = ButtonState::MarkSettings(
      width, height, GetFontSize(), GetBasicFont(), core_->GetFormSymbolFontName().c_str(), GetTextColor());
  settings.SetText("3");  // the check mark of ZapfDingbats
  return settings;
}

Mosk::String CheckBox::OnStream(float width, float height) {
  const Mosk::String box =
      "0 0 " + Util::FormatFixed(width, 3) + " " + Util::FormatFixed(height, 3) + " re \n";
  // "W n" makes the box the clipping path and ends the path without painting it, so the box has to
  // be given again before the fill. Fill, frame and mark are all held inside the clip.
  Mosk::String out = box + "W n \n";
  out += Util::FormatFixed(BackgroundGray(widgetDict_->VelmAPTemplate), 3);
  // The frame's line lies inside the box: on its edge the BBox would cut off half of it.
  out += " g \n" + box + "f 0 G \n1 w \n" + InnerFramePath(width, height, FixedNumber) + "S \n/Tx BMC \n";
  Helpers::TypeSetter setter(MarkSettings(width, height));
  out += setter.Generate_FormXObjectString();
  // Closes the /Tx marked content opened before the mark; BMC and EMC have to balance within a
  // stream.
  out += " EMC \n";
  return out;
}

// Draws the same clip, fill and frame as the on stream but no mark and no marked content. The
// method is static and can't read the widget's template, so the caller passes the gray in.
Mosk::String CheckBox::OffStream(float width, float height, float gray) {
  const Mosk::String box = "0 0 " + FixedNumber(width) + " " + FixedNumber(height) + " re \n";
  Mosk::String out = "0 G \n" + box + "W n \n" + FixedNumber(gray) + " g \n" + box + "f \n0 G \n";
  out += "1 w \n" + InnerFramePath(width, height, FixedNumber) + "S \n";
  return out;
}

void CheckBox::RegenerateAP() {
  if (widgetDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kCheckboxRegenerateAP, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  if (ap.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kCheckboxRegenerateAP, __LINE__, 0, "widget without AP");
  const Sarn::Memory::AutoLockPtr apPin(ap);
  const Sarn::SwapablePtr<Appearance::StateMap> states = ap->N_States;
  if (states.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kCheckboxRegenerateAP, __LINE__, 0, "AP without N states");
  const Sarn::Memory::AutoLockPtr statesPin(states);
  // The lookup uses the name found in this same N, so it fails only when N holds nothing but
  // "Off". The name then falls back to AS, V or "Yes", no form is found under it, and the check
  // below throws.
  const FormPtr onForm = StateForm(states, GetOnStateName(widgetDict_));
  const FormPtr offForm = StateForm(states, kOff);
  if (onForm.IsNull() || offForm.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kCheckboxRegenerateAP, __LINE__, 0, "N without the on state or Off");
  const Sarn::Memory::AutoLockPtr onPin(onForm);
  const Sarn::Memory::AutoLockPtr offPin(offForm);
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, kCheckboxRegenerateAP);
  // Both texts are made before either stream is written.
  const Mosk::String on = OnStream(w, h);
  // If building either text throws, both stored streams are still as they were.
  const Mosk::String off = OffStream(w, h, BackgroundGray(widgetDict_->VelmAPTemplate));
  WriteAppearanceStream(onForm, on);
  WriteAppearanceStream(offForm, off);
}

Mosk::String CheckBox::MKContent(const char* function, bool on, const ButtonState::SymbolFont& symbol) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  const Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics> mk = widgetDict_->MK;
  const Mosk::String box =
      "0 0 " + Util::FormatSignificant(w, 6) + " " + Util::FormatSignificant(h, 6) + " re \n";
  Mosk::String out = "0 G \n" + box + "W n \n";
  Mosk::String mark = "4";  // the check mark of ZapfDingbats, what readers draw without CA
  if (mk.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr pin(mk);
    out += MKFrame(mk->BG, mk->BC, w, h, function);
    // An empty CA counts as absent and leaves the default mark, while a CA of "8" replaces it. CA
    // is held in UTF-16 and the mark is wanted in UTF-8, hence the conversion.
    if (mk->CA.IsNotNull() && !mk->CA->Value.empty())
      mark = Util::U16ToU8(std::u16string_view(mk->CA->Value.data(), mk->CA->Value.size())).c_str();
  }
  // Clip, background and border are the same for both states, so the on and off looks that
  // WriteMissingLook stores differ only by this mark.
  if (on) {
    out += ButtonState::SymbolMark(
        ButtonState::MarkSettings(w, h, GetFontSize(), core_->GetFonts().CacheFont(symbol.font), symbol.key,
                                  ButtonState::MarkColor(*this)),
        mark);
  }
  return out;
}

bool CheckBox::WriteMissingLook() {
  Validate();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  if (IsMadeWithMosk() || !ButtonState::LacksStateLooks(widgetDict_)) return false;
  const ButtonState::SymbolFont symbol = ButtonState::FindSymbolFont(FormResources());
  // The name and both contents are settled before WriteStateLooks changes the widget, because
  // without looks the name may rest on AS or V.
  const Mosk::String on = GetOnStateName(widgetDict_);
  const Mosk::String onContent = MKContent(kCheckboxWriteMissingLook, true, symbol);
  const Mosk::String offContent = MKContent(kCheckboxWriteMissingLook, false, symbol);
  ButtonState::WriteStateLooks(core_->GetDocument(), widgetDict_, on, onContent, offContent, symbol);
  return true;
}

// `state` only helps to choose among a foreign widget's stored looks; whether the box is on comes
// from GetState. The coordinates arrive as x1, x2, y1, y2, unlike the constructor's x1, y1, x2,
// y2.
void CheckBox::Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1,
                      double y2, std::int32_t rotation, Rendering::RenderOptions options) {
  Validate();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  Mosk::String content;
  // The form's DR, or the file's own look's resources when it is drawn.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
  if (IsMadeWithMosk()) {
    const Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
    if (ap.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kCheckboxRender, __LINE__, 0, "widget without AP");
    // GetState also reads pending values, so a box switched on with WriteFieldValues off is drawn
    // checked although AS still says "Off".
    const Mosk::String name = GetState() == 0 ? GetOnStateName(widgetDict_) : Mosk::String(kOff);
    FormPtr form;
    if (ap->N_States.IsNotNull())
      form = StateForm(ap->N_States, name);
    else if (ap->N_Form.IsNotNull())
      form = ap->N_Form;
    else
      throw Error(ERR_OBJECT_NOT_FOUND, kCheckboxRender, __LINE__, 0, "AP without N");
    // A state dictionary without the state's name draws an empty form.
    if (form.IsNotNull()) {
      const Sarn::Memory::AutoLockPtr formPin(form);
      content = form->Data;
      // AllocateAP leaves its forms empty, so RegenerateAP has to run before a library-made widget
      // can be drawn.
      if (content.empty()) throw Error(ERR_UNKNOWN, kCheckboxRender, __LINE__, 0, "empty appearance stream");
    }
  } else {
    // The file's own look of the state, as other readers draw it; MK only makes one where the
    // file has none.
    const Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
    const FormPtr form =
        ap.IsNull() ? FormPtr()
                    : ButtonState::ShownStateForm(ap, state, GetState() == 0 ? GetOnStateName(widgetDict_)
                                                                             : Mosk::String(kOff));
    if (form.IsNotNull()) {
      const Sarn::Memory::AutoLockPtr formPin(form);
      content = PlacedFormContent(form);
      // Names used in the content are looked up in the form's own Resources. A form without them
      // keeps the form field resources chosen above.
      if (form->Resources.IsNotNull()) resources = form->Resources;
    } else {
      // No look of the state in the file: drawn from MK as readers draw it.
      const ButtonState::SymbolFont symbol = ButtonState::FindSymbolFont(resources);
      content = MKContent(kCheckboxRender, GetState() == 0, symbol);
      // The mark names its font by the symbol's key, so the resources have to be built from the
      // same symbol that MKContent was given.
      resources = ButtonState::SymbolResources(symbol);
    }
  }
  RenderContent(content, resources, target, x1, x2, y1, y2, rotation, options);
}

}  // namespace Velmora::Mosk::DAL
