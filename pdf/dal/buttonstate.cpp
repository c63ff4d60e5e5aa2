#include "pdf/dal/buttonstate.h"

#include "pdf/core/handles.h"
#include "pdf/core/pagetree.h"
#include "pdf/dal/formfield.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/name.h"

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
  return found == states->end() ? FormPtr() : found->second;
}

FormPtr ShownStateForm(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& ap, std::int32_t kind,
                       const Mosk::String& name) {
  if (ap.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(ap);
  FormPtr form;
  if (kind == FormField::AP_ROLLOVER) form = StateForm(ap->R_States, name);
  if (kind == FormField::AP_DOWN) form = StateForm(ap->D_States, name);
  if (form.IsNull()) form = StateForm(ap->N_States, name);
  return form;
}

void AllWidgets(const FieldPtr& field, WidgetList& widgets) { CollectFieldWidgets(field, widgets); }

Mosk::String InheritedValue(const FieldPtr& field, bool defaultValue, const char* function) {
  const FieldPtr holder = FormField::FindInherited(field, function, [defaultValue](const FieldDictionary& f) {
    const Sarn::SwapablePtr<Sarn::Name>& value = defaultValue ? f.DV_Name : f.V_Name;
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
  widget->AS = NewName(std::string_view(name.data(), name.size()));
}

void SetValue(FieldPtr field, const Mosk::String& name) {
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
    if (pending != nullptr) return std::string_view(pending->Value) == std::string_view(on) ? 0 : 1;
  }
  const Mosk::String value = InheritedValue(field, false, function);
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
    for (const auto& entry : *states) skeleton->N_States->emplace(entry.first, FormPtr());
  }
  return skeleton;
}

}  // namespace Velmora::Mosk::DAL::ButtonState
