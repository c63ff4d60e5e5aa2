/*
 * Creates radio buttons, switches them within their group and writes and draws their looks. A
 * group is one field with its widgets as Kids; the on state's name, found by GetOnStateName, links
 * a widget's N states and AS with the field's V. SetState and SetFlag keep those entries in step
 * through the ButtonState helpers. Painter supplies the drawing operators that RegenerateAP stores
 * and that Render uses when no look of another program applies. AllocateAP has to run before
 * RegenerateAP, which throws when a state has no stream. State 0 is on and state 1 is off.
 */
#include "pdf/dal/radiobutton.h"

#include <memory>

#include "pdf/core/handles.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/dictionaryappearance.h"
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

constexpr const char* kRadiobuttonConstructor = "Velmora::Mosk::DAL::RadioButton::RadioButton";
constexpr const char* kSetState = "Velmora::Mosk::DAL::RadioButton::SetState";
constexpr const char* kRadiobuttonRegenerateAP = "Velmora::Mosk::DAL::RadioButton::RegenerateAP";
constexpr const char* kRadiobuttonRender = "Velmora::Mosk::DAL::RadioButton::Render";
constexpr const char* kRadiobuttonMKContent = "Velmora::Mosk::DAL::RadioButton::MKContent";

constexpr std::uint32_t kRadiobuttonRadioBit = 0x8000;
constexpr std::uint32_t kPrintFlag = 4;

// Two decimals, so coordinates and colour components are rounded to hundredths.
Mosk::String Number(float value) { return Util::FormatFixed(value, 2); }

}  // namespace

// ---- the painter ----

RadioButton::Painter::Painter(float width, float height, float red, float green, float blue)
    : side_(height < width ? height : width),
      width_(width),
      height_(height),
      red_(red),
      green_(green),
      blue_(blue) {
  outer_.reserve(12);
  inner_.reserve(12);
  // The ring follows the shorter side. In a box of 20 by 30 its radius is 9.5, and a line of the
  // default width 1 reaches 10, just the edge of the box. The dot has half that radius, 4.75.
  const float radius = side_ * 0.475f;
  const Point centre{width_ * 0.5f, height_ * 0.5f};
  AddCircle(outer_, centre, radius);
  AddCircle(inner_, centre, radius * 0.5f);
}

void RadioButton::Painter::AddCircle(PointList& points, Point centre, float radius) {
  // The control points' distance that makes four cubic curves a close circle.
  const float k = radius * 0.552f;
  const float cx = centre.x;
  const float cy = centre.y;
  // Twelve points, starting at the left and passing the top, right and bottom. Entries 0, 3, 6 and
  // 9 lie on the circle and the pairs between them are control points. With radius 10 around the
  // origin the first curve is (-10,0), (-10,5.52), (-5.52,10), (0,10). Circle relies on this
  // order.
  const Point circle[12] = {{cx - radius, cy}, {cx - radius, cy + k}, {cx - k, cy + radius},
                            {cx, cy + radius}, {cx + k, cy + radius}, {cx + radius, cy + k},
                            {cx + radius, cy}, {cx + radius, cy - k}, {cx + k, cy - radius},
                            {cx, cy - radius}, {cx - k, cy - radius}, {cx - radius, cy - k}};
  // The points are appended, so a caller that wants a single circle must pass an empty list.
  points.insert(points.end(), std::begin(circle), std::end(circle));
}

Mosk::String RadioButton::Painter::Circle(const PointList& points) {
  // A list too short for a whole circle yields no path. Points after the twelfth are ignored.
  if (points.size() < 12) return {};
  Mosk::String out = Number(points[0].x) + " " + Number(points[0].y) + " m ";
  for (std::size_t curve = 0; curve < 4; ++curve) {
    for (std::size_t i = 1; i <= 3; ++i) {
      // Each curve starts where the last one ended, so only three points are written for it. The
      // last curve asks for index 12, which wraps to 0: the path ends on its starting point and
      // needs no closing operator.
      const Point& p = points[(curve * 3 + i) % 12];
      out += Number(p.x) + " " + Number(p.y) + " ";
    }
    out += " c ";
  }
  return out;
}

Mosk::String RadioButton::Painter::Begin() const {
  // Shared start of both looks: a clip to the box, then a saved graphics state and the ring in
  // black. The q opened here stays open, so each caller must end its stream with Q. The clip is
  // set before the q and therefore outlasts the Q.
  return "0 0 " + Number(width_) + " " + Number(height_) + " re W n q 0 G " + Circle(outer_) + "S ";
}

Mosk::String RadioButton::Painter::GetOnStream() const {
  // Only the dot takes the text colour; the ring stays black because Begin has already stroked it.
  return Begin() + Number(red_) + " " + Number(green_) + " " + Number(blue_) + " rg " + Circle(inner_) +
         "f Q";
}

Mosk::String RadioButton::Painter::GetOffStream() const { return Begin() + "Q"; }

// ---- construction ----

RadioButton::RadioButton(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
                         PagePtr page)
    : FormField(FIELD_RADIO_BUTTON, std::move(core), std::move(page)) {
  CheckNewField(partialName, x1, y1, x2, y2, kRadiobuttonConstructor, false);
  Sarn::Document& document = core_->GetDocument();
  // Unlike a push button, field and widget are two dictionaries here, so that the field can hold
  // several buttons as Kids.
  FieldPtr widget = NewWidgetDictionary(x1, y1, x2, y2);
  widget->AP->N_States = Sarn::SwapablePtr<Appearance::StateMap>(new Appearance::StateMap());
  // The on state is called 0, which is also the name GetOnStateName would give the first button of
  // a group by its place.
  for (const char* name : {"0", kOff}) {
    FormPtr form(new Sarn::Stream_XObject_Form());
    document.AddNewObject(form);
    widget->AP->N_States->insert_or_assign(Mosk::String(name), form);
  }
  // AS, V and DV all start as Off, so the new button is off, and a reset brings it back to off.
  widget->AS = NewName(kOff);
  FieldPtr field(new FieldDictionary());
  field->FT = FieldDictionary::kButton;
  field->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(kRadiobuttonRadioBit));
  field->T = NewTextString(partialName);
  field->V_Name = NewName(kOff);
  field->DV_Name = NewName(kOff);
  // The link goes both ways: the field finds its buttons through Kids, and a button without states
  // is named by searching its Parent's Kids.
  field->Kids.push_back(widget);
  widget->Parent = field;
  document.AddNewObject(widget);
  document.AddNewObject(field);
  AdoptNewField(field, widget);
  widgetDict_.MakeWritable();
  // In PDF an annotation without the print flag is shown on screen but left out of printed pages.
  widgetDict_->F = kPrintFlag;
  SetDA();
  // The font name changes between SetDA and RebuildDA, so the rebuilt DA names the form's symbol
  // font.
  fontName_ = core_->GetFormSymbolFontName().c_str();
  RebuildDA();
  AllocateAP();
  RegenerateAP();
}

RadioButton::RadioButton(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : FormField(FIELD_RADIO_BUTTON, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

RadioButton::~RadioButton() = default;

// ---- states ----

Mosk::String RadioButton::GetOnStateName(const FieldPtr& widget) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::RadioButton::GetOnStateName";
  if (widget.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  const Sarn::SwapablePtr<Appearance> ap = widget->AP;
  // The name is sought in three steps: the first key of N other than Off, then what AS shows, then
  // the place among the Parent's Kids. So a button without states that is off and is the third kid
  // is called 2.
  const Sarn::SwapablePtr<Appearance::StateMap> states = ap.IsNull() ? nullptr : ap->N_States;
  if (states.IsNull() || states->empty()) {
    // A button without states that is on names its state in AS; another is named by its
    // place in the group; a missing Parent is the typed pointer's ERR_MM_GENERAL_FAILURE.
    const Mosk::String shown = ButtonState::AppearanceState(widget);
    if (!shown.empty() && shown != kOff) return shown;
    const FieldPtr parent = widget->Parent;
    const Sarn::Memory::AutoLockPtr pin(parent);
    const auto& kids = parent->Kids;
    for (std::size_t i = 0; i < kids.size(); ++i)
      if (SameObject(kids[i], widget)) return Mosk::String(std::to_string(i).c_str());
    // Without states and outside its Parent's Kids a button has no name at all. This is an error,
    // since an invented name could match another button's.
    throw Error(ERR_PDF_STRUCTURE, kFunction, __LINE__, 0,
                "button without states not among its Parent's Kids");
  }
  const Sarn::Memory::AutoLockPtr pin(states);
  for (const auto& entry : *states)
    if (entry.first != kOff) return entry.first;
  // A button whose states hold nothing but Off has nothing to switch on, so no fallback to its
  // place is tried here.
  throw Error(ERR_PDF_STRUCTURE, kFunction, __LINE__, 0, "button whose only state is Off");
}

void RadioButton::GetAllWidgets(const FieldPtr& field, WidgetList& widgets) {
  if (field.IsNull())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::RadioButton::GetAllWidgets", __LINE__);
  ButtonState::AllWidgets(field, widgets);
}

std::int32_t RadioButton::GetState() {
  Validate();
  // The state depends on this widget's own on name, so two buttons of one group can answer
  // differently for the same field.
  return ButtonState::StateOf(*core_, fieldDict_, widgetDict_, GetOnStateName(widgetDict_),
                              "Velmora::Mosk::DAL::RadioButton::GetState");
}

void RadioButton::SetState(std::int32_t state) {
  Validate();
  // Setting the present state is no change. It returns before the flag is tested, so switching off
  // a button that is already off succeeds even under NoToggleToOff.
  if (state == GetState()) return;
  const bool noToggleToOff = GetCommonFlag(FLAG_NO_TOGGLE_TO_OFF);
  const bool inUnison = GetCommonFlag(FLAG_RADIOS_IN_UNISON);
  // Refused before either way of storing the value is taken, so neither a pending value nor the
  // dictionaries change.
  if (state == 1 && noToggleToOff)
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kSetState, __LINE__, 0, "NoToggleToOff");
  const Mosk::String on = GetOnStateName(widgetDict_);
  // When the core does not write field values, only the pending value of the field is set: AS, V
  // and the sibling buttons stay as they are.
  if (!core_->WriteFieldValues()) {
    const Mosk::String name = state == 0 ? on : Mosk::String(kOff);
    core_->GetPendingFieldValue(fieldDict_).Value.assign(name.data(), name.size());
    return;
  }
  if (state != 0 && state != 1) throw Error(ERR_WRONG_PARAM, kSetState, __LINE__, state);
  WidgetList widgets;
  ButtonState::AllWidgets(fieldDict_, widgets);
  const Mosk::String off(kOff);
  if (state == 1) {
    // Switching off concerns the whole group: each widget that shows something other than Off is
    // reset, and V follows. Widgets already off are not written.
    for (const FieldPtr& widget : widgets)
      if (ButtonState::AppearanceState(widget) != off) ButtonState::SetAppearanceState(widget, off);
    ButtonState::SetValue(fieldDict_, off);
    return;
  }
  // This button goes on first, and the loop then skips it and settles the others.
  ButtonState::SetAppearanceState(widgetDict_, on);
  for (const FieldPtr& widget : widgets) {
    if (SameObject(widget, widgetDict_)) continue;
    // With on names 1, 1 and 2, switching on the first button also switches on the second when the
    // group is in unison, and the third goes off. Without the flag both others go off.
    const Mosk::String& shown = inUnison && GetOnStateName(widget) == on ? on : off;
    // A missing AS is written out even when the shown state already fits, so each of the other
    // widgets ends with an explicit entry.
    if (ButtonState::AppearanceState(widget) != shown || widget->AS.IsNull())
      ButtonState::SetAppearanceState(widget, shown);
  }
  ButtonState::SetValue(fieldDict_, on);
}

std::int32_t RadioButton::GetDefaultState() {
  Validate();
  const Mosk::String value =
      ButtonState::InheritedValue(fieldDict_, true, "Velmora::Mosk::DAL::RadioButton::GetDefaultState");
  // An empty default counts as off, and so does a default that names another button of the group.
  return !value.empty() && value == GetOnStateName(widgetDict_) ? 0 : 1;
}

// Going through SetState means that its early return, the NoToggleToOff rule and the pending value
// apply to a reset as well.
void RadioButton::Reset() { SetState(GetDefaultState()); }

void RadioButton::GetSiblings(std::vector<std::shared_ptr<RadioButton>>& siblings) {
  Validate();
  siblings.clear();
  WidgetList widgets;
  ButtonState::AllWidgets(fieldDict_, widgets);
  // The size is unsigned, so taking 1 from an empty list would wrap to a huge number; hence the
  // test.
  if (!widgets.empty()) siblings.reserve(widgets.size() - 1);
  for (const FieldPtr& widget : widgets) {
    // Compared as objects, because another button may well share this one's on name.
    if (SameObject(widget, widgetDict_)) continue;
    // Each new handle shares the field dictionary and has a widget of its own, so a value set
    // through one of them concerns the whole group.
    siblings.push_back(std::allocate_shared<RadioButton>(Memory::Allocator<RadioButton>(), core_, page_,
                                                         fieldDict_, widget));
  }
}

// ---- flags ----

bool RadioButton::GetFlag(std::int32_t id) {
  Validate();
  if (!AcceptsFlag(FIELD_RADIO_BUTTON, id))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::RadioButton::GetFlag", __LINE__, id);
  return GetCommonFlag(id);
}

void RadioButton::SetFlag(std::int32_t id, bool value) {
  Validate();
  if (!AcceptsFlag(FIELD_RADIO_BUTTON, id))
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::RadioButton::SetFlag", __LINE__, id);
  // An unchanged flag returns here, so setting it again does not bring the buttons back into line.
  if (GetCommonFlag(id) == value) return;
  SetCommonFlag(id, value);
  if (id != FLAG_RADIOS_IN_UNISON) return;
  // The buttons that share this one's name follow it: all on when the flag is set, the
  // others off when it is cleared. V and pending values stay.
  const Mosk::String on = GetOnStateName(widgetDict_);
  const Mosk::String off(kOff);
  WidgetList widgets;
  ButtonState::AllWidgets(fieldDict_, widgets);
  for (const FieldPtr& widget : widgets) {
    // Buttons with another on name belong to other choices and are left alone, whichever way the
    // flag goes.
    if (GetOnStateName(widget) != on) continue;
    const Mosk::String shown = ButtonState::AppearanceState(widget);
    if (value && (widget->AS.IsNull() || shown != on)) {
      ButtonState::SetAppearanceState(widget, on);
    } else if (!value && !SameObject(widget, widgetDict_) && (widget->AS.IsNull() || shown != off)) {
      ButtonState::SetAppearanceState(widget, off);
    }
  }
}

// ---- appearance ----

void RadioButton::CheckAppearanceRebuild(double, double) {}

Sarn::SwapablePtr<Sarn::Dictionary_Appearance> RadioButton::AppearanceSkeleton(
    const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old) {
  return ButtonState::StateSkeleton(old);
}

void RadioButton::AllocateAP() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::RadioButton::AllocateAP";
  if (widgetDict_.IsNull() || !core_) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  Sarn::Document& document = core_->GetDocument();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  // Here a new AP is registered as an object of its own, while a push button's is held by the
  // widget. The code below therefore handles both kinds.
  if (widgetDict_->AP.IsNull()) {
    Sarn::SwapablePtr<Appearance> made(new Appearance());
    document.AddNewObject(made);
    widgetDict_.MakeWritable();
    widgetDict_->AP = made;
  }
  Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  const Sarn::Memory::AutoLockPtr apPin(ap);
  // Taken before any state is added. For a button without states the name comes from AS or its
  // place among the Kids, and the stream made below is stored under it.
  const Mosk::String on = GetOnStateName(widgetDict_);
  auto apWritable = [&] {
    if (ap.IsIndirect())
      ap.MakeWritable();
    else
      widgetDict_.MakeWritable();
  };
  if (ap->N_States.IsNull()) {
    apWritable();
    ap->N_States = Sarn::SwapablePtr<Appearance::StateMap>(new Appearance::StateMap());
  }
  Sarn::SwapablePtr<Appearance::StateMap> states = ap->N_States;
  const Sarn::Memory::AutoLockPtr statesPin(states);
  // Each state is checked by itself, so an existing stream is kept. A new one is empty until
  // RegenerateAP writes it.
  for (const Mosk::String& name : {on, Mosk::String(kOff)}) {
    if (StateForm(states, name).IsNotNull()) continue;
    FormPtr form(new Sarn::Stream_XObject_Form());
    document.AddNewObject(form);
    // The state map may be an object of its own, or lie inside AP, which in turn may lie inside
    // the widget. The nearest one that is an object is what has to be writable before the entry is
    // added.
    if (states.IsIndirect())
      states.MakeWritable();
    else
      apWritable();
    states->insert_or_assign(name, form);
  }
}

RadioButton::Painter RadioButton::MakePainter(const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  // A group without DA anywhere (common in files of other makers) gets a black dot.
  ColorRGB color = textColor_;
  try {
    color = GetTextColor();
  } catch (const Error& e) {
    // Only a missing entry is forgiven, and textColor_ stays in use; any other error goes on to
    // the caller.
    if (e.GetCode() != ERR_OBJECT_NOT_FOUND) throw;
  }
  return Painter(w, h, color.GetRed(), color.GetGreen(), color.GetBlue());
}

void RadioButton::RegenerateAP() {
  if (widgetDict_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kRadiobuttonRegenerateAP, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  if (ap.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kRadiobuttonRegenerateAP, __LINE__, 0, "widget without AP");
  const Sarn::Memory::AutoLockPtr apPin(ap);
  // Made before the first write, so a missing box or an unreadable colour leaves both streams
  // unchanged.
  const Painter painter = MakePainter(kRadiobuttonRegenerateAP);
  const Sarn::SwapablePtr<Appearance::StateMap> states = ap->N_States;
  if (states.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kRadiobuttonRegenerateAP, __LINE__, 0, "AP without N states");
  const Sarn::Memory::AutoLockPtr statesPin(states);
  const FormPtr onForm = StateForm(states, GetOnStateName(widgetDict_));
  if (onForm.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kRadiobuttonRegenerateAP, __LINE__, 0, "N without the on state");
  // The looks consist of path and colour operators only, so no Resources are set as a push button
  // needs them for its caption.
  WriteAppearanceStream(onForm, painter.GetOnStream());
  const FormPtr offForm = StateForm(states, kOff);
  if (offForm.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kRadiobuttonRegenerateAP, __LINE__, 0, "N without Off");
  WriteAppearanceStream(offForm, painter.GetOffStream());
}

// Needs a widget with MK, which both callers check first. The symbol font matters only for the on
// look, and there only when CA names something other than the usual dot.
Mosk::String RadioButton::MKContent(bool on, const ButtonState::SymbolFont& symbol) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, kRadiobuttonMKContent);
  const Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics> mk = widgetDict_->MK;
  const Sarn::Memory::AutoLockPtr pin(mk);
  const float side = w < h ? w : h;
  const Painter::Point centre{w * 0.5f, h * 0.5f};
  // Uses the Painter's two static helpers on a fresh list each time, so circles of different
  // radius do not run together.
  const auto circle = [&centre](float radius) {
    Painter::PointList points;
    Painter::AddCircle(points, centre, radius);
    return Painter::Circle(points);
  };
  Mosk::String out = "0 0 " + Number(w) + " " + Number(h) + " re W n \n";
  // A disc in BG, a ring of 1 in BC inside its edge, and when on the CA character in the symbol
  // font; the usual CA, "l", and none are a dot of half the radius in the text colour.
  if (!mk->BG.empty()) out += MKColorOperator(mk->BG, false, kRadiobuttonMKContent) + circle(side * 0.5f) + "f \n";
  // In a box of 20 by 20 the disc has radius 10 and the ring is stroked at 9.5. With a width of 1
  // the ring covers 9 to 10 and stays inside the disc's edge.
  if (!mk->BC.empty())
    out += MKColorOperator(mk->BC, true, kRadiobuttonMKContent) + "1 w \n" + circle(side * 0.5f - 0.5f) + "S \n";
  // The off look ends here, with the disc and the ring alone; what follows is the mark.
  if (!on) return out;
  const ColorRGB color = ButtonState::MarkColor(*this);
  Mosk::String mark;
  // The caption is turned into UTF-8 before it is compared and typeset.
  if (mk->CA.IsNotNull() && !mk->CA->Value.empty())
    mark = Util::U16ToU8(std::u16string_view(mk->CA->Value.data(), mk->CA->Value.size())).c_str();
  if (mark.empty() || mark == "l")
    return out + Number(color.GetRed()) + " " + Number(color.GetGreen()) + " " + Number(color.GetBlue()) +
           " rg " + circle(side * 0.25f) + "f \n";
  return out + ButtonState::SymbolMark(ButtonState::MarkSettings(w, h, GetFontSize(),
                                                                 core_->GetFonts().CacheFont(symbol.font),
                                                                 symbol.key, color),
                                       mark);
}

bool RadioButton::WriteMissingLook() {
  Validate();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  // Returns false and changes nothing for the library's own buttons and for those that already
  // have their looks.
  if (IsMadeWithMosk() || !ButtonState::LacksStateLooks(widgetDict_)) return false;
  const ButtonState::SymbolFont symbol = ButtonState::FindSymbolFont(FormResources());
  const Mosk::String on = GetOnStateName(widgetDict_);
  Mosk::String onContent;
  Mosk::String offContent;
  // Both contents are complete before WriteStateLooks is called, so an error in drawing leaves the
  // widget as it was. Without MK the Painter's plain ring and dot stand in.
  if (widgetDict_->MK.IsNotNull()) {
    onContent = MKContent(true, symbol);
    offContent = MKContent(false, symbol);
  } else {
    const Painter painter = MakePainter(kRadiobuttonMKContent);
    onContent = painter.GetOnStream();
    offContent = painter.GetOffStream();
  }
  ButtonState::WriteStateLooks(core_->GetDocument(), widgetDict_, on, onContent, offContent, symbol);
  return true;
}

void RadioButton::Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1,
                         double y2, std::int32_t rotation, Rendering::RenderOptions options) {
  Validate();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  // On or off comes from GetState and not from the argument `state`, which selects the face of
  // that look, such as normal or down.
  const Mosk::String name = GetState() == 0 ? GetOnStateName(widgetDict_) : Mosk::String(kOff);
  // A button another program made shows its own look of the state, as other readers draw it.
  const bool foreign = !IsMadeWithMosk();
  const FormPtr form = foreign ? ButtonState::ShownStateForm(widgetDict_->AP, state, name) : FormPtr();
  if (form.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr formPin(form);
    // A form that brings no Resources is drawn with those of the document's form.
    const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources =
        form->Resources.IsNotNull() ? form->Resources : FormResources();
    RenderContent(PlacedFormContent(form), resources, target, x1, x2, y1, y2, rotation, options);
    return;
  }
  // Where the file has no look of the state, one drawn from MK, as readers draw it.
  if (foreign && widgetDict_->MK.IsNotNull()) {
    const ButtonState::SymbolFont symbol = ButtonState::FindSymbolFont(FormResources());
    RenderContent(MKContent(GetState() == 0, symbol), ButtonState::SymbolResources(symbol), target, x1, x2, y1,
                  y2, rotation, options);
    return;
  }
  // Reached by the library's own buttons and by foreign ones with neither a look nor MK. The
  // content is drawn afresh from the same box and colour RegenerateAP uses; the stored streams are
  // not read.
  const Painter painter = MakePainter(kRadiobuttonRender);
  const Mosk::String content = GetState() == 0 ? painter.GetOnStream() : painter.GetOffStream();
  RenderContent(content, FormResources(), target, x1, x2, y1, y2, rotation, options);
}

}  // namespace Velmora::Mosk::DAL
