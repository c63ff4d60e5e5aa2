// FormField: the appearance states of the field's AP, the editors over their streams, and
// the common frame of generated appearance streams.
#include <array>
#include <memory>
#include <optional>

#include "pdf/dal/formfield.h"
#include "pdf/edit/contenteditor.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::DAL {

namespace {

using Appearance = Sarn::Dictionary_Appearance;
using AppearancePtr = Sarn::SwapablePtr<Appearance>;
using StateMapPtr = Sarn::SwapablePtr<Appearance::StateMap>;

// The state-dictionary member of `kind`; ERR_WRONG_PARAM for a kind other than 0, 1, 2.
StateMapPtr& StatesOf(Appearance& ap, std::int32_t kind, const char* function) {
  // Returns a reference to the member itself, not a copy of the handle, so a caller can assign a
  // new state dictionary or nullptr through it and change `ap` directly.
  switch (kind) {
    case FormField::AP_NORMAL:
      return ap.N_States;
    case FormField::AP_ROLLOVER:
      return ap.R_States;
    case FormField::AP_DOWN:
      return ap.D_States;
    default:
      throw Error(ERR_WRONG_PARAM, function, __LINE__, kind);
  }
}

// A kind other than normal or rollover falls through to D_Form without an error. Callers therefore
// run StatesOf on the same kind first, which throws for an unknown one, or pass only the three
// constants.
const FormPtr& FormOf(const Appearance& ap, std::int32_t kind) {
  switch (kind) {
    case FormField::AP_NORMAL:
      return ap.N_Form;
    case FormField::AP_ROLLOVER:
      return ap.R_Form;
    default:
      return ap.D_Form;
  }
}

// A field without AP or without its page reference P has no appearance objects.
bool HasAppearanceObjects(const FieldPtr& field) { return field->AP.IsNotNull() && field->P.IsNotNull(); }

}  // namespace

// Lists the state names of one kind, first those that hold a form and then the carried ones. A
// field without AP or P gives an empty list before `kind` is looked at, so a wrong kind throws
// only once there is an AP to search.
FormField::StringList FormField::EnumerateAppearanceObjects(std::int32_t kind) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::EnumerateAppearanceObjects";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  StringList names;
  if (!HasAppearanceObjects(fieldDict_)) return names;
  const AppearancePtr ap = fieldDict_->AP;
  const StateMapPtr states = StatesOf(*ap, kind, kFunction);
  if (states.IsNull()) return names;
  // The dictionary is pinned for the whole walk, because the loops hold iterators and references
  // into it.
  const Sarn::Memory::AutoLockPtr pin(states);
  names.reserve(states->size());
  for (const auto& entry : *states) names.push_back(entry.first);
  // A state kept as read (its value no form) is a state all the same.
  for (const auto& entry : states->GetCarried().GetKeys()) names.push_back(entry.GetKey());
  return names;
}

// Finds the state's form and wraps its content in an editor. An empty pointer is an ordinary
// answer here: no AP or P, no state dictionary of this kind, no such state, or a state whose form
// is null. Only a missing field or a wrong kind throws.
std::shared_ptr<ContentEditor> FormField::GetAppearanceManipulationObject(const Mosk::String& state,
                                                                          std::int32_t kind) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::GetAppearanceManipulationObject";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (!HasAppearanceObjects(fieldDict_)) return {};
  const AppearancePtr ap = fieldDict_->AP;
  const StateMapPtr states = StatesOf(*ap, kind, kFunction);
  if (states.IsNull()) return {};
  FormPtr form;
  {
    // The lock covers just the lookup. The handle is copied out inside the block, so `form` stays
    // usable after the iterator and the pin are gone.
    const Sarn::Memory::AutoLockPtr pin(states);
    const auto found = states->find(state);
    if (found == states->end()) return {};
    form = found->second;
  }
  if (form.IsNull()) return {};
  return std::allocate_shared<ContentEditor>(Memory::Allocator<ContentEditor>(), core_,
                                             core_->GetContent(form));
}

std::shared_ptr<ContentEditor> FormField::AddAppearanceManipulationObject(const Mosk::String& state,
                                                                          std::int32_t kind) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::AddAppearanceManipulationObject";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  // Stricter than the getter, which answers a missing P with an empty pointer: here it is an
  // error, raised before anything has been modified.
  if (fieldDict_->P.IsNull()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "field without P");
  const Sarn::Memory::AutoLockPtr fieldPin(fieldDict_);
  AppearancePtr ap = fieldDict_->AP;
  // Marks the object that will really be written. An AP that is an object of its own is marked
  // itself; one held directly in the field, or newly made, is saved as part of the field, so the
  // field is marked.
  if (ap.IsNull()) {
    fieldDict_.MakeWritable();
    ap = AppearancePtr(new Appearance());
    fieldDict_->AP = ap;
  } else if (ap.IsIndirect()) {
    ap.MakeWritable();
  } else {
    fieldDict_.MakeWritable();
  }
  // Bound as a reference so that the assignment below stores the new state dictionary in AP. A
  // plain handle would change only the local copy.
  StateMapPtr& states = StatesOf(*ap, kind, kFunction);
  if (states.IsNull()) {
    // A single stream stays: a state dictionary beside it would replace it when saved.
    if (FormOf(*ap, kind).IsNotNull()) return {};
    states = StateMapPtr(new Appearance::StateMap());
  } else if (states.IsIndirect()) {
    // A state dictionary that is its own object needs its own mark, as marking AP does not cover
    // it. A direct one was covered above by marking its holder.
    states.MakeWritable();
  }
  return GetAppearanceManipulationObject(state, kind);
}

// Works in three steps: removes the named state, drops the state dictionaries that are empty, and
// removes AP itself once no kind has anything left. An unknown state is no error, and the later
// steps still run for it.
void FormField::DeleteAppearanceManipulationObject(const Mosk::String& state, std::int32_t kind) {
  static constexpr const char* kFunction =
      "Velmora::Mosk::DAL::FormField::DeleteAppearanceManipulationObject";
  if (fieldDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (!HasAppearanceObjects(fieldDict_)) return;
  const Sarn::Memory::AutoLockPtr fieldPin(fieldDict_);
  const AppearancePtr ap = fieldDict_->AP;
  // `selected` and the references taken in the loops point into the AP object, so it must stay
  // pinned until the method ends.
  const Sarn::Memory::AutoLockPtr apPin(ap);
  StateMapPtr& selected = StatesOf(*ap, kind, kFunction);
  Sarn::Document& document = core_->GetDocument();
  // A change of AP's members is a change of AP, or of the field when AP is held in it.
  auto apWritable = [&] {
    if (ap.IsIndirect())
      AppearancePtr(ap).MakeWritable();
    else
      fieldDict_.MakeWritable();
  };

  if (selected.IsNotNull()) {
    StateMapPtr states = selected;
    const Sarn::Memory::AutoLockPtr statesPin(states);
    const auto found = states->find(state);
    if (found != states->end()) {
      if (states.IsIndirect())
        states.MakeWritable();
      else
        apWritable();
      // The handle is copied before the erase, which destroys the map entry; the stream is still
      // needed afterwards to drop its editor content and delete its object.
      const FormPtr form = found->second;
      states->erase(found);
      if (form.IsNotNull() && form.IsIndirect()) {
        // An editor's unsaved changes to the stream would make the next save fail.
        core_->DropContent(form);
        document.DeleteObject(form);
      }
    }
  }
  // Looks at all three kinds, not only the one asked for, so a state dictionary that was already
  // empty in the file goes too. If deleting "Off" from N leaves N empty and D was empty before,
  // both members are cleared.
  for (const std::int32_t each : {AP_NORMAL, AP_DOWN, AP_ROLLOVER}) {
    StateMapPtr& states = StatesOf(*ap, each, kFunction);
    if (states.IsNull() || !states->IsEmpty()) continue;
    apWritable();
    // The object is deleted while the member still holds its handle; the assignment after it then
    // clears the reference in AP.
    if (states.IsIndirect()) document.DeleteObject(states);
    states = nullptr;
  }
  // AP goes only when nothing of N, R and D is left: a single stream is an appearance in use.
  for (const std::int32_t each : {AP_NORMAL, AP_DOWN, AP_ROLLOVER})
    if (StatesOf(*ap, each, kFunction).IsNotNull() || FormOf(*ap, each).IsNotNull()) return;
  // AP is a member of the field, so removing it changes the field even when AP was an object of
  // its own.
  fieldDict_.MakeWritable();
  if (ap.IsIndirect()) document.DeleteObject(ap);
  fieldDict_->AP = nullptr;
}

// ---- the frame of generated streams ----

FormPtr FormField::NewAppearanceStream() {
  FormPtr stream(new Sarn::Stream_XObject_Form());
  core_->GetDocument().AddNewObject(stream);
  return stream;
}

// Gives the stream its content and a box of the widget's size with its origin at zero. A Rect of
// 100, 700, 250, 720 gives a BBox of 0, 0, 150, 20, so `content` must be drawn in coordinates that
// start at the widget's lower left corner.
void FormField::WriteAppearanceStream(FormPtr stream, const Mosk::String& content) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::WriteAppearanceStream";
  if (fieldDict_.IsNull() || widgetDict_.IsNull() || stream.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const Sarn::SwapablePtr<Sarn::Rectangle> rect = widgetDict_->Rect;
  if (rect.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const auto width = static_cast<float>(rect->URx.ToDouble() - rect->LLx.ToDouble());
  const auto height = static_cast<float>(rect->URy.ToDouble() - rect->LLy.ToDouble());
  const Sarn::Memory::AutoLockPtr pin(stream);
  stream.MakeWritable();
  stream->BBox = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(0, 0, width, height));
  stream->Data = content;
}

// The counterpart of WriteAppearanceStream for turned widgets. The box size comes from
// TurnedBoxSize instead of Rect, and the Matrix is computed from that same width and height, so
// `content` is drawn upright in the box and the Matrix does the turning.
void FormField::WriteTurnedAppearanceStream(FormPtr stream, const Mosk::String& content) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FormField::WriteTurnedAppearanceStream";
  if (fieldDict_.IsNull() || widgetDict_.IsNull() || stream.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  float width = 0;
  float height = 0;
  // Must run before the box and the Matrix are written, as it fills both sizes.
  TurnedBoxSize(width, height, kFunction);
  const Sarn::Memory::AutoLockPtr pin(stream);
  stream.MakeWritable();
  stream->BBox = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(0, 0, width, height));
  stream->Matrix = TurnMatrix(WidgetTurns(), width, height);
  stream->Data = content;
}

}  // namespace Velmora::Mosk::DAL
