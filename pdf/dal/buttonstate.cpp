/*
 * Works out which state a check box or radio button is in and builds the appearance streams that
 * draw its states. StateOf decides between the pending value, the inherited V and the widget's AS,
 * while SetValue and SetAppearanceState write the last two. For drawing, FindSymbolFont supplies
 * the font, MarkSettings and SymbolMark turn a mark into content, and WriteStateLooks wraps
 * finished content in forms and installs them as the widget's AP. Maps are pinned while iterators
 * into them are in use, and fields are made writable before they change.
 */
#include "pdf/dal/buttonstate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf/core/handles.h"
#include "pdf/core/pagetree.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/document.h"
#include "pdf/typed/name.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::DAL::ButtonState {

namespace {

using FieldDictionary = Sarn::Dictionary_InteractiveForm_Field;

}  // namespace

Sarn::SwapablePtr<Sarn::Name> NewName(std::string_view name) {
  return Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name(name));
}

FormPtr StateForm(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance::StateMap>& states,
                  const Mosk::String& name) {
  if (states.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(states);
  const auto found = states->find(name);
  // A state listed with a null form gives the same empty result as a state that is not listed.
  return found == states->end() ? FormPtr() : found->second;
}

FormPtr ShownStateForm(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& ap, std::int32_t kind,
                       const Mosk::String& name) {
  if (ap.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(ap);
  FormPtr form;
  if (kind == FormField::AP_ROLLOVER) form = StateForm(ap->R_States, name);
  if (kind == FormField::AP_DOWN) form = StateForm(ap->D_States, name);
  // N also steps in when the R or D map exists but lacks the state or holds no form for it.
  if (form.IsNull()) form = StateForm(ap->N_States, name);
  return form;
}

void AllWidgets(const FieldPtr& field, WidgetList& widgets) { CollectFieldWidgets(field, widgets); }

Mosk::String InheritedValue(const FieldPtr& field, bool defaultValue, const char* function) {
  const FieldPtr holder = FormField::FindInherited(field, function, [defaultValue](const FieldDictionary& f) {
    const Sarn::SwapablePtr<Sarn::Name>& value = defaultValue ? f.DV_Name : f.V_Name;
    // An empty name does not end the search: with an empty V on the field and "Yes" on its parent,
    // the result is "Yes". The test also guarantees that the holder's name can be dereferenced
    // below.
    return value.IsNotNull() && !value->Value.empty();
  });
  if (holder.IsNull()) return {};
  return defaultValue ? holder->DV_Name->Value : holder->V_Name->Value;
}

Mosk::String AppearanceState(const FieldPtr& widget) {
  const Sarn::SwapablePtr<Sarn::Name> as = widget->AS;
  return as.IsNull() ? Mosk::String() : as->Value;
}

void SetAppearanceState(FieldPtr widget, const Mosk::String& name) {
  widget.MakeWritable();
  // A new name object replaces the old one instead of being edited in place, so another holder of
  // the old name keeps its value.
  widget->AS = NewName(std::string_view(name.data(), name.size()));
}

void SetValue(FieldPtr field, const Mosk::String& name) {
  // V is set on this field even when its value so far came from a parent. InheritedValue then
  // finds it here first, unless `name` is empty, which it passes over.
  field.MakeWritable();
  field->V_Name = NewName(std::string_view(name.data(), name.size()));
}

const Core::PendingFieldValue* FindPending(Core& core, const FieldPtr& field) {
  for (const Core::PendingFieldValue& record : core.GetPendingFieldValues())
    if (SameObject(record.Field, field)) return &record;
  return nullptr;
}

std::int32_t StateOf(Core& core, const FieldPtr& field, const FieldPtr& widget, const Mosk::String& on,
                     const char* function) {
  if (!core.WriteFieldValues()) {
    const Core::PendingFieldValue* pending = FindPending(core, field);
    // A pending record settles the matter, even with an empty value: that differs from a non-empty
    // `on` and gives 1 without a look at V.
    if (pending != nullptr) return std::string_view(pending->Value) == std::string_view(on) ? 0 : 1;
  }
  const Mosk::String value = InheritedValue(field, false, function);
  // A value outranks the widget's own AS. With V "2", the widget whose on state is "1" gives 1
  // even if its AS still says "1".
  if (!value.empty()) return value == on ? 0 : 1;
  const Sarn::SwapablePtr<Sarn::Name> as = widget->AS;
  return as.IsNotNull() && as->Value == on ? 0 : 1;
}

Sarn::SwapablePtr<Sarn::Dictionary_Appearance> StateSkeleton(
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old) {
  using Appearance = Sarn::Dictionary_Appearance;
  if (old.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(old);
  Sarn::SwapablePtr<Appearance> skeleton(new Appearance());
  skeleton->R_Form = old->R_Form;
  skeleton->R_States = old->R_States;
  skeleton->D_Form = old->D_Form;
  skeleton->D_States = old->D_States;
  const Sarn::SwapablePtr<Appearance::StateMap> states = old->N_States;
  if (states.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr statesPin(states);
    skeleton->N_States = Sarn::SwapablePtr<Appearance::StateMap>(new Appearance::StateMap());
    // The null forms are placeholders. An old N with "Yes" and "Off" yields both keys without a
    // look, and LacksStateLooks still returns true for such a map.
    for (const auto& entry : *states) skeleton->N_States->emplace(entry.first, FormPtr());
  }
  return skeleton;
}

Helpers::TypeSetter::Settings MarkSettings(float width, float height, float size, Helpers::BasicFontPtr font,
                                           const Mosk::String& fontName, const ColorRGB& color) {
  Helpers::TypeSetter::Settings settings;
  settings.width = width;
  settings.height = height;
  // A margin of 2, or a quarter of the side in a box too small for that.
  settings.leftMargin = settings.rightMargin = width > 8 ? 2.0 : std::max(0.0, width / 4.0);
  // The two rules meet at 8, where a quarter is also 2; a side of 6 gets 1.5.
  settings.topMargin = settings.bottomMargin = height > 8 ? 2.0 : std::max(0.0, height / 4.0);
  settings.SetFont(std::move(font));
  settings.fontName = fontName;
  const float side = width > height ? height : width;
  // A box of 20 x 10 has a smaller side of 10, so the automatic size is 10 * 0.9 * 0.9 = 8.1 and
  // the leading 9.72.
  const float automatic = static_cast<float>(side * 0.9f) * 0.9f;
  settings.fontSize = size == 0 ? automatic : size;
  settings.leading = 1.2 * settings.fontSize;
  settings.color[0] = color.GetRed();
  settings.color[1] = color.GetGreen();
  settings.color[2] = color.GetBlue();
  settings.SetMultiline(false);
  settings.SetHorizontalAlignment(1);
  settings.SetVerticalAlignment(1);
  return settings;
}

Mosk::String SymbolMark(Helpers::TypeSetter::Settings settings, const Mosk::String& text) {
  // `settings` is the function's own copy, so a caller can lay out several marks from the same
  // settings.
  settings.SetText(text);
  Helpers::TypeSetter setter(settings);
  return "/Tx BMC \n" + setter.Generate_FormXObjectString() + " EMC \n";
}

ColorRGB MarkColor(FormField& field) {
  try {
    return field.GetTextColor();
  } catch (const Error& e) {
    // Only a missing colour turns into black; other errors reach the caller.
    if (e.GetCode() != ERR_OBJECT_NOT_FOUND) throw;
  }
  return ColorRGB(0, 0, 0);
}

SymbolFont FindSymbolFont(const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& formResources) {
  if (formResources.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr pin(formResources);
    for (const auto& [key, font] : formResources->Font) {
      if (font.IsNull()) continue;
      try {
        // ZapfDingbats is one of the standard 14 fonts, which may come without a descriptor
        // because readers supply them. An entry with a descriptor is passed over, as it may embed
        // glyphs of its own. The key found here can be any name, so mark content has to select the
        // font by the returned key.
        if (font->FontType == Sarn::Dictionary_Font::kType1 && font->BaseFont == "ZapfDingbats" &&
            font->FontDescriptor.IsNull())
          return {key, font};
      } catch (const Error&) {
        // An entry that cannot be read is passed over.
      }
    }
  }
  auto* font = new Sarn::Dictionary_Font();
  font->FontType = Sarn::Dictionary_Font::kType1;
  font->BaseFont = "ZapfDingbats";
  font->ResourceName = "ZaDb";
  return {Mosk::String("ZaDb"), Sarn::SwapablePtr<Sarn::Dictionary_Font>(font)};
}

Sarn::SwapablePtr<Sarn::Dictionary_Resource> SymbolResources(const SymbolFont& symbol) {
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources(new Sarn::Dictionary_Resource());
  resources->Font.insert_or_assign(symbol.key, symbol.font);
  return resources;
}

bool LacksStateLooks(const FieldPtr& widget) {
  using Appearance = Sarn::Dictionary_Appearance;
  const Sarn::SwapablePtr<Appearance> ap = widget->AP;
  if (ap.IsNull()) return true;
  const Sarn::Memory::AutoLockPtr pin(ap);
  // A single N form counts as a look, although it does not tell the states apart.
  if (ap->N_Form.IsNotNull()) return false;
  const Sarn::SwapablePtr<Appearance::StateMap> states = ap->N_States;
  if (states.IsNull()) return true;
  const Sarn::Memory::AutoLockPtr statesPin(states);
  // One drawn state is enough: a map with a form for "Yes" and none for "Off" is not lacking.
  for (const auto& entry : *states)
    if (entry.second.IsNotNull()) return false;
  return true;
}

void WriteStateLooks(Sarn::Document& document, FieldPtr widget, const Mosk::String& on,
                     const Mosk::String& onContent, const Mosk::String& offContent, SymbolFont symbol) {
  using Appearance = Sarn::Dictionary_Appearance;
  const Sarn::SwapablePtr<Sarn::Rectangle> rect = widget->Rect;
  // Rect is checked before anything is added, so this error leaves the document and the widget
  // unchanged.
  if (rect.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, "Velmora::Mosk::DAL::ButtonState::WriteStateLooks", __LINE__, 0,
                "widget without Rect");
  // A rectangle may name its corners in either order: LLx 100 and URx 80 still give a width of 20.
  const double width = std::abs(rect->URx.ToDouble() - rect->LLx.ToDouble());
  const double height = std::abs(rect->URy.ToDouble() - rect->LLy.ToDouble());
  // As a document object the font can be referred to by both forms instead of being repeated in
  // them.
  if (!symbol.font.IsIndirect()) document.AddNewObject(symbol.font);
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = SymbolResources(symbol);
  Sarn::SwapablePtr<Appearance::StateMap> states(new Appearance::StateMap());
  for (const auto& [name, content] : {std::pair<Mosk::String, const Mosk::String*>(on, &onContent),
                                      std::pair<Mosk::String, const Mosk::String*>(kOff, &offContent)}) {
    FormPtr form(new Sarn::Stream_XObject_Form());
    // The box starts at the origin, not at the widget's place on the page; a reader maps it onto
    // Rect when drawing.
    form->BBox = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(0, 0, width, height));
    form->Resources = resources;
    form->Data = *content;
    document.AddNewObject(form);
    // If `on` is itself "Off", the second pass overwrites the first and the map ends with one
    // entry, drawn from `offContent`.
    states->insert_or_assign(name, form);
  }
  Sarn::SwapablePtr<Appearance> ap(new Appearance());
  ap->N_States = states;
  // The widget is touched last, once its AP is complete, so an exception while the forms are built
  // leaves its old AP in place.
  widget.MakeWritable();
  widget->AP = ap;
}

}  // namespace Velmora::Mosk::DAL::ButtonState
