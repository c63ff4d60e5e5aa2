#pragma once
// What the two-state buttons (check boxes and radio buttons) share: the widgets of a field,
// the state names inherited through Parent, the AS of a widget, the core's pending record
// of a field, and the AP skeleton that keeps a widget's state names through a rebuild.
#include <string_view>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/colorrgb.h"
#include "pdf/core/handles.h"
#include "pdf/dal/typesetter.h"
#include "pdf/string.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/name.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {
class FormField;
}  // namespace Velmora::Mosk::DAL

namespace Velmora::Mosk::DAL::ButtonState {

using WidgetList = std::vector<FieldPtr>;

// The name of the state that is off.
inline constexpr const char* kOff = "Off";

// A new name object.
Sarn::SwapablePtr<Sarn::Name> NewName(std::string_view name);

// The form of state `name` in a state dictionary; empty when there is none.
FormPtr StateForm(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance::StateMap>& states,
                  const Mosk::String& name);
// The file's own look of state `name` for appearance `kind` (FormField::AP_ROLLOVER or AP_DOWN
// take R or D when it holds the state, anything else N); empty when `ap` has none.
FormPtr ShownStateForm(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& ap, std::int32_t kind,
                       const Mosk::String& name);

using DAL::SameObject;

// The field's Kids in their order, or the field itself when it has none.
void AllWidgets(const FieldPtr& field, WidgetList& widgets);

// The first non-empty V (or DV) name on the field or up its Parent chain; empty when none.
Mosk::String InheritedValue(const FieldPtr& field, bool defaultValue, const char* function);

// The widget's AS; empty when it has none.
Mosk::String AppearanceState(const FieldPtr& widget);
// Makes the widget writable and gives it a new AS.
void SetAppearanceState(FieldPtr widget, const Mosk::String& name);
// Makes the field writable and gives it a new V.
void SetValue(FieldPtr field, const Mosk::String& name);

// The core's pending record of `field`, null when there is none.
const Core::PendingFieldValue* FindPending(Core& core, const FieldPtr& field);

// 0 when the state in force equals `on`, else 1: the pending value when the core keeps field
// values pending and has one for the field, else the inherited V, else the widget's AS.
std::int32_t StateOf(Core& core, const FieldPtr& field, const FieldPtr& widget, const Mosk::String& on,
                     const char* function);

// A new AP for a rebuild: R and D shared with `old`, N a new state dictionary with the state
// names of `old`'s N and no forms, so that the on-state name survives; empty without `old`.
Sarn::SwapablePtr<Sarn::Dictionary_Appearance> StateSkeleton(
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old);

// The ZapfDingbats font the marks of other programs' buttons are drawn in, whatever font their
// DA names: the form's DR's own Type 1 ZapfDingbats under its key when DR holds one, else a
// new dictionary (not in the document) under "ZaDb".
struct SymbolFont {
  Mosk::String key;
  Sarn::SwapablePtr<Sarn::Dictionary_Font> font;
};
SymbolFont FindSymbolFont(const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& formResources);
// Resources holding the symbol font alone.
Sarn::SwapablePtr<Sarn::Dictionary_Resource> SymbolResources(const SymbolFont& symbol);

// The layout of a button's mark in a box of `width` x `height`: one line centred both ways
// within a margin of 2, at `size`, or at 0.81 x the smaller side when `size` is 0, in `font`
// set as `fontName` and `color`. The text is left to the caller.
Helpers::TypeSetter::Settings MarkSettings(float width, float height, float size, Helpers::BasicFontPtr font,
                                           const Mosk::String& fontName, const ColorRGB& color);
// The mark `text` laid out by `settings`, in a marked-content section as readers expect.
Mosk::String SymbolMark(Helpers::TypeSetter::Settings settings, const Mosk::String& text);
// The colour of a button's mark: the DA colour of `field`, black when there is no DA anywhere
// (common in files of other makers).
ColorRGB MarkColor(FormField& field);

// Whether the widget's AP gives no look of its states: no AP, or an N that is neither a
// state dictionary holding a form nor a form.
bool LacksStateLooks(const FieldPtr& widget);

// Gives a widget that LacksStateLooks an AP whose N holds `on` and "Off", new forms of the
// document over the widget's box drawing `onContent` and `offContent` with `resources` (the
// symbol font made a document object when it is not one yet). R and D are left out.
void WriteStateLooks(Sarn::Document& document, FieldPtr widget, const Mosk::String& on,
                     const Mosk::String& onContent, const Mosk::String& offContent, SymbolFont symbol);

}  // namespace Velmora::Mosk::DAL::ButtonState
