#pragma once
// What the two-state buttons (check boxes and radio buttons) share: the widgets of a field,
// the state names inherited through Parent, the AS of a widget, the core's pending record
// of a field, and the AP skeleton that keeps a widget's state names through a rebuild.
#include <string_view>
#include <vector>

#include "pdf/core/core.h"
#include "pdf/core/handles.h"
#include "pdf/string.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/name.h"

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

}  // namespace Velmora::Mosk::DAL::ButtonState
