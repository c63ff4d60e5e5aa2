/*
 * Creates push buttons, keeps their two captions and writes and draws their faces. The creating
 * constructor and the caption setters both run AllocateAP and then RegenerateAP; the order
 * matters, because RegenerateAP throws when AP, N or D is missing. Render replays stored streams
 * where it can and otherwise takes the icon of MK or content that MKContent builds. Dictionaries
 * are pinned while they are read, and the object that owns a value is made writable before the
 * value changes.
 */
#include "pdf/dal/pushbutton.h"

#include "pdf/core/handles.h"
#include "pdf/dal/buttonstate.h"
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
using Characteristics = Sarn::Dictionary_AppearanceCharacteristics;

constexpr const char* kPushbuttonConstructor = "Velmora::Mosk::DAL::PushButton::PushButton";
constexpr const char* kPushbuttonRegenerateAP = "Velmora::Mosk::DAL::PushButton::RegenerateAP";
constexpr const char* kPushbuttonRender = "Velmora::Mosk::DAL::PushButton::Render";

constexpr std::uint32_t kPushbuttonPushButtonBit = 0x10000;

// The generated face is written with three decimals; MKContent uses six significant digits
// instead.
Mosk::String Fixed(double value) { return Util::FormatFixed(value, 3); }

// The colour operator of the pressed face of a button drawn from MK: the fill inverted, the
// stroke as it is, no line feed. Another count than 0, 1, 3 or 4 is ERR_UNKNOWN.
Mosk::String PressedColor(std::span<const double> components, bool stroke, const char* function) {
  // The first entry of each table brings its own operand, so an empty colour gives white; the
  // others follow the components. As a fill, 0.2 0.5 1 is inverted to 0.8 0.5 0 and ends in rg; as
  // a stroke the numbers stay and RG follows. The caller here skips empty colours before it calls.
  static const char* const fill[] = {"1 g ", " g ", " rg ", " k "};
  static const char* const line[] = {"1 G ", " G ", " RG ", " K "};
  std::size_t form = 0;
  switch (components.size()) {
    case 0:
      form = 0;
      break;
    case 1:
      form = 1;
      break;
    case 3:
      form = 2;
      break;
    case 4:
      form = 3;
      break;
    default:
      throw Error(ERR_UNKNOWN, function, __LINE__, static_cast<std::int32_t>(components.size()),
                  "appearance colour that is neither gray, RGB nor CMYK");
  }
  Mosk::String out;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += " ";
    out += Util::FormatSignificant(stroke ? components[i] : 1 - components[i], 6);
  }
  out += (stroke ? line : fill)[form];
  return out;
}

}  // namespace

PushButton::PushButton(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
                       PagePtr page)
    : FormField(FIELD_PUSH_BUTTON, std::move(core), std::move(page)) {
  CheckNewField(partialName, x1, y1, x2, y2, kPushbuttonConstructor, true);
  Sarn::Document& document = core_->GetDocument();
  // One dictionary is both field and widget, which is why AdoptNewField gets it twice. What is
  // written through fieldDict_ below is then what AllocateAP and RegenerateAP read through
  // widgetDict_.
  FieldPtr field = NewWidgetDictionary(x1, y1, x2, y2);
  field->FT = FieldDictionary::kButton;
  field->Ff = Sarn::SwapablePtr<Sarn::Integer>(new Sarn::Integer(kPushbuttonPushButtonBit));
  field->T = NewTextString(partialName);
  field->AP->N_Form = FormPtr(new Sarn::Stream_XObject_Form());
  field->AP->D_Form = FormPtr(new Sarn::Stream_XObject_Form());
  // The two streams are registered as objects of their own, since PDF requires every stream to be
  // an indirect object.
  document.AddNewObject(field->AP->N_Form);
  document.AddNewObject(field->AP->D_Form);
  document.AddNewObject(field);
  AdoptNewField(field, field);
  fieldDict_.MakeWritable();
  fieldDict_->H = Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name("P"));
  if (fieldDict_->MK.IsNull()) fieldDict_->MK = Sarn::SwapablePtr<Characteristics>(new Characteristics());
  fieldDict_->MK->TP = Characteristics::kIconOnly;
  // Both captions must exist, even if empty: RegenerateAP throws without either, and the setters
  // replace only a caption that is already there.
  if (fieldDict_->MK->CA.IsNull()) fieldDict_->MK->CA = NewTextString(WString());
  if (fieldDict_->MK->AC.IsNull()) fieldDict_->MK->AC = NewTextString(WString());
  AllocateAP();
  RegenerateAP();
}

PushButton::PushButton(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget)
    : FormField(FIELD_PUSH_BUTTON, std::move(core), std::move(page), std::move(field), std::move(widget)) {}

PushButton::~PushButton() = default;

void PushButton::Reset() { Validate(); }

// ---- flags ----

bool PushButton::GetFlag(std::int32_t id) {
  Validate();
  if (id < FLAG_READ_ONLY || id > FLAG_LOCKED)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::PushButton::GetFlag", __LINE__, id);
  return GetCommonFlag(id);
}

void PushButton::SetFlag(std::int32_t id, bool value) {
  Validate();
  if (id < FLAG_READ_ONLY || id > FLAG_LOCKED)
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::PushButton::SetFlag", __LINE__, id);
  SetCommonFlag(id, value);
}

// ---- captions ----

WString PushButton::Caption(bool down, const char* function) {
  Validate();
  // Both captions are read from the widget's MK, not from the field. A missing MK and a missing
  // caption give the same error code with different texts, while a caption that is present but
  // empty is returned as an empty string.
  const Sarn::SwapablePtr<Characteristics> mk = widgetDict_->MK;
  if (mk.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, "widget without MK");
  const Sarn::SwapablePtr<Sarn::TextString> caption = down ? mk->AC : mk->CA;
  if (caption.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, "MK without the caption");
  return caption->Value;
}

void PushButton::SetCaption(bool down, const WString& caption, const char* function) {
  // Caption also validates the handle and throws when MK or the caption is missing, so nothing has
  // been written when a setter fails here. An equal text returns before the streams are touched.
  if (Caption(down, function) == caption) return;
  Sarn::SwapablePtr<Characteristics> mk = widgetDict_->MK;
  // An indirect MK is an object of its own; a direct one is stored inside the widget dictionary,
  // so there the widget is what changes. The right owner has to be writable before the new string
  // goes in.
  if (mk.IsIndirect())
    mk.MakeWritable();
  else
    widgetDict_.MakeWritable();
  (down ? mk->AC : mk->CA) = NewTextString(caption);
  AllocateAP();
  RegenerateAP();
}

WString PushButton::GetNormalCaption() {
  return Caption(false, "Velmora::Mosk::DAL::PushButton::GetNormalCaption");
}
WString PushButton::GetDownCaption() {
  return Caption(true, "Velmora::Mosk::DAL::PushButton::GetDownCaption");
}

void PushButton::SetNormalCaption(const WString& caption) {
  SetCaption(false, caption, "Velmora::Mosk::DAL::PushButton::SetNormalCaption");
}

void PushButton::SetDownCaption(const WString& caption) {
  SetCaption(true, caption, "Velmora::Mosk::DAL::PushButton::SetDownCaption");
}

// ---- appearance ----

void PushButton::AllocateAP() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::PushButton::AllocateAP";
  if (fieldDict_.IsNull() || widgetDict_.IsNull() || !core_)
    throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  // A new AP is held directly by the widget and is not registered as an object, so later changes
  // to it go through the widget's dictionary.
  if (widgetDict_->AP.IsNull()) {
    widgetDict_.MakeWritable();
    widgetDict_->AP = Sarn::SwapablePtr<Appearance>(new Appearance());
  }
  Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  const Sarn::Memory::AutoLockPtr apPin(ap);
  // Makes the owner of AP writable, by the same rule as for MK. It is called only when a stream is
  // missing, so a complete AP causes no change at all.
  auto apWritable = [&] {
    if (ap.IsIndirect())
      ap.MakeWritable();
    else
      widgetDict_.MakeWritable();
  };
  // A state dictionary would shadow the new stream when saved: it goes.
  if (ap->N_Form.IsNull()) {
    apWritable();
    ap->N_Form = NewAppearanceStream();
    ap->N_States = nullptr;
  }
  // D is handled apart from N: a button that has only one of them keeps it and gains the other.
  if (ap->D_Form.IsNull()) {
    apWritable();
    ap->D_Form = NewAppearanceStream();
    ap->D_States = nullptr;
  }
}

// Lays the caption out as a single line centred both ways in the box. The font has to be chosen
// here first, because the stream names it by the key GetLayoutFont returns, and the callers ask
// TextResources for the matching resources only after this layout has been made.
Helpers::TypeSetter::Settings PushButton::CaptionSettings(float width, float height, const WString& caption) {
  Helpers::TypeSetter::Settings settings;
  settings.width = width;
  settings.height = height;
  SetLayoutMargins(settings);
  // The stream sets the font under its DR key, which the stream's resources hold.
  Mosk::String key;
  settings.SetFont(GetLayoutFont(key));
  // An empty key falls back to F1, so that the stream still has a font name to set.
  settings.fontName = key.empty() ? Mosk::String("F1") : key;
  const float size = GetFontSize();
  // In PDF a font size of 0 asks for automatic sizing; here it becomes 8, which gives a leading of
  // 9.6. A size of 10 stays and gives a leading of 12.
  settings.fontSize = size == 0 ? 8.0 : size;
  settings.leading = 1.2 * settings.fontSize;
  const ColorRGB color = GetTextColor();
  settings.color[0] = color.GetRed();
  settings.color[1] = color.GetGreen();
  settings.color[2] = color.GetBlue();
  SetLayoutText(settings, caption);
  settings.SetMultiline(false);
  settings.SetHorizontalAlignment(1);
  settings.SetVerticalAlignment(1);
  return settings;
}

// Builds the stream in paint order, each part covering what lies under it: a clip to the box, the
// face, the frame, the two bevels and the caption last. The pressed face differs from the raised
// one only in the bevel colours and in the caption passed in.
Mosk::String PushButton::GeneratedStream(float width, float height, bool down, const WString& caption) {
  const double w = width;
  const double h = height;
  const double g = BackgroundGray(widgetDict_->VelmAPTemplate);
  // The dark bevel is two thirds of the face's gray: a face of 0.75 gives 0.500.
  const Mosk::String dark = Fixed(g * 0.6667) + " g \n";
  const Mosk::String box = "0 0 " + Fixed(w) + " " + Fixed(h) + " re \n";
  Mosk::String out = box + "W n \n" + Fixed(g) + " g \n" + box + "f \n" + Fixed(g) + " G \n1 w \n";
  out += InnerFramePath(w, h, Fixed) + "S \n";
  // The upper-left bevel, white on a raised button.
  out += down ? dark : Mosk::String("1 g \n");
  // An L-shaped band one unit wide, between insets 1 and 2 from the edge. In a box of 100 by 20 it
  // runs through (1,1), (1,19), (99,19), (98,18), (2,18) and (2,2), and the fill closes it.
  out += "1 1 m \n1 " + Fixed(h - 1) + " l \n" + Fixed(w - 1) + " " + Fixed(h - 1) + " l \n";
  out += Fixed(w - 2) + " " + Fixed(h - 2) + " l \n2 " + Fixed(h - 2) + " l \n2 2 l \nf \n";
  // The lower-right bevel, dark on a raised button.
  out += down ? Mosk::String("1 g \n") : dark;
  // The matching band for the right and lower sides: (99,19), (99,1), (1,1), (2,2), (98,2) and
  // (98,18) in the same box. The two bands meet along the diagonals at the lower left and upper
  // right corners, so neither covers the other.
  out += Fixed(w - 1) + " " + Fixed(h - 1) + " m \n" + Fixed(w - 1) + " 1 l \n1 1 l \n2 2 l \n";
  out += Fixed(w - 2) + " 2 l \n" + Fixed(w - 2) + " " + Fixed(h - 2) + " l \nf \n";
  // The caption stands in marked content tagged Tx, the PDF convention for the variable text of a
  // field, by which other software can find and replace it.
  out += "/Tx BMC \n";
  Helpers::TypeSetter setter(CaptionSettings(width, height, caption));
  out += setter.Generate_FormXObjectString();
  out += " EMC \n";
  return out;
}

void PushButton::RegenerateAP() {
  if (fieldDict_.IsNull() || widgetDict_.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kPushbuttonRegenerateAP, __LINE__);
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  const Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  if (ap.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kPushbuttonRegenerateAP, __LINE__, 0, "widget without AP");
  const Sarn::Memory::AutoLockPtr apPin(ap);
  const FormPtr normal = ap->N_Form;
  const FormPtr down = ap->D_Form;
  if (normal.IsNull() || down.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kPushbuttonRegenerateAP, __LINE__, 0, "AP without N or D");
  const Sarn::Memory::AutoLockPtr normalPin(normal);
  const Sarn::Memory::AutoLockPtr downPin(down);
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, kPushbuttonRegenerateAP);
  Sarn::SwapablePtr<Characteristics> mk = widgetDict_->MK;
  if (mk.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kPushbuttonRegenerateAP, __LINE__, 0, "widget without MK");
  // This test and those above it run before either stream is written, so a widget that lacks a
  // part keeps both of its old faces.
  if (mk->CA.IsNull() || mk->AC.IsNull())
    throw Error(ERR_OBJECT_NOT_FOUND, kPushbuttonRegenerateAP, __LINE__, 0, "MK without CA or AC");
  const WString normalCaption = mk->CA->Value;
  const WString downCaption = mk->AC->Value;
  // Each face names the caption's font, DR's own or, with letters it lacks, its own resources
  // holding the fallback fonts as well: without Resources a viewer that does not fall back on
  // DR, and every flattened copy, would show no caption.
  for (const bool pressed : {true, false}) {
    FormPtr stream = pressed ? down : normal;
    WriteAppearanceStream(stream, GeneratedStream(w, h, pressed, pressed ? downCaption : normalCaption));
    // TextResources answers for the layout made last, so it has to follow GeneratedStream of the
    // same face; asked earlier, it could describe the fonts of the other caption.
    const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = TextResources(true);
    // The comparison is by object and not by content. When the stream already names these
    // resources it is not made writable a second time.
    if (stream->Resources.GetRep() == resources.GetRep()) continue;
    stream.MakeWritable();
    stream->Resources = resources;
  }
  if (mk->I.GetRep() == normal.GetRep() && mk->IX.GetRep() == down.GetRep()) return;
  if (mk.IsIndirect())
    mk.MakeWritable();
  else
    widgetDict_.MakeWritable();
  mk->IX = down;
  mk->I = normal;
}

// Needs a widget with MK, which both callers check before they call. The size comes from
// WidgetBoxSize, so the content is drawn from the origin and not at the widget's place on the
// page.
Mosk::String PushButton::MKContent(std::int32_t state, const char* function) {
  float w = 0;
  float h = 0;
  WidgetBoxSize(w, h, function);
  const Sarn::SwapablePtr<Characteristics> mk = widgetDict_->MK;
  const Sarn::Memory::AutoLockPtr pin(mk);
  // Normal and rollover count as raised and take CA; every other state is drawn pressed and takes
  // AC.
  const bool raised = state == AP_NORMAL || state == AP_ROLLOVER;
  const Sarn::SwapablePtr<Sarn::TextString> text = raised ? mk->CA : mk->AC;
  // A caption that is missing is drawn as none.
  const WString caption = text.IsNull() ? WString() : WString(text->Value);
  const auto number = [](double value) { return Util::FormatSignificant(value, 6); };
  const Mosk::String box = "0 0 " + number(w) + " " + number(h) + " re ";
  // The border's line lies inside the box: on its edge the BBox would cut off half of it.
  const Mosk::String frame = "1 w \n" + InnerFramePath(w, h, number);
  Mosk::String out;
  // A colour MK leaves out is no colour: the page shows through where BG is missing, and there
  // is no border without BC, as other readers draw such buttons.
  if (raised) {
    out += MKFrame(mk->BG, mk->BC, w, h, function);
  } else {
    // The pressed face fills with the inverted BG, so a gray of 0.75 becomes 0.25, and strokes
    // with BC unchanged. The fill comes first, because it would otherwise cover the border.
    if (!mk->BG.empty()) out += PressedColor(mk->BG, false, function) + box + " f ";
    if (!mk->BC.empty()) out += PressedColor(mk->BC, true, function) + frame + "S ";
  }
  out += "/Tx BMC \n";
  Helpers::TypeSetter setter(CaptionSettings(w, h, caption));
  out += setter.Generate_FormXObjectString();
  out += "EMC\n";
  return out;
}

bool PushButton::WriteMissingLook() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::PushButton::WriteMissingLook";
  Validate();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  if (IsMadeWithMosk() || !ButtonState::LacksStateLooks(widgetDict_)) return false;
  const Sarn::SwapablePtr<Characteristics> mk = widgetDict_->MK;
  FormPtr normal = mk.IsNull() ? FormPtr() : FormPtr(mk->I);
  if (normal.IsNull()) {
    float w = 0;
    float h = 0;
    WidgetBoxSize(w, h, kFunction);
    normal = FormPtr(new Sarn::Stream_XObject_Form());
    // The box starts at the origin and has the widget's size, matching the coordinates MKContent
    // draws in. Content reaching beyond it would be clipped.
    normal->BBox = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(0, 0, w, h));
    if (mk.IsNotNull()) {
      normal->Data = MKContent(AP_NORMAL, kFunction);
      // Asked for after MKContent, whose caption layout decides which fonts the resources must
      // hold.
      normal->Resources = TextResources(true);
    }
    core_->GetDocument().AddNewObject(normal);
  }
  // The new AP is complete before the widget is made writable, so an error while the content is
  // built leaves the widget as it was.
  Sarn::SwapablePtr<Appearance> ap(new Appearance());
  ap->N_Form = normal;
  widgetDict_.MakeWritable();
  widgetDict_->AP = ap;
  return true;
}

void PushButton::Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1,
                        double y2, std::int32_t rotation, Rendering::RenderOptions options) {
  Validate();
  const Sarn::Memory::AutoLockPtr pin(widgetDict_);
  Mosk::String content;
  // The form's DR, or the stored look's own resources when it is drawn.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
  const Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  // The library's own button needs its AP and the stream of the state: a missing one is an error
  // here, whereas a foreign button moves on to its next source.
  if (IsMadeWithMosk()) {
    if (ap.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kPushbuttonRender, __LINE__, 0, "widget without AP");
    FormPtr form;
    if (state == AP_NORMAL || state == AP_ROLLOVER)
      form = ap->N_Form;
    else if (state == AP_DOWN)
      form = ap->D_Form;
    else
      return;
    if (form.IsNull())
      throw Error(ERR_OBJECT_NOT_FOUND, kPushbuttonRender, __LINE__, 0, "no stream for the state");
    const Sarn::Memory::AutoLockPtr formPin(form);
    content = form->Data;
  } else if (ap.IsNotNull()) {
    // Gets the address of `resources` so that it can put the look's own in place of the form's.
    content = StoredAppearanceContent(state, &resources);
  } else if (widgetDict_->MK.IsNotNull()) {
    const FormPtr icon = widgetDict_->MK->I;
    if (icon.IsNotNull()) {
      const Sarn::Memory::AutoLockPtr iconPin(icon);
      // The icon serves every state, pressed or not.
      content = icon->Data;
    } else {
      content = MKContent(state, kPushbuttonRender);
      // The fonts of the layout MKContent has just made, so the order of these two calls matters.
      resources = TextResources(false);
    }
  }
  // A foreign button with neither AP nor MK arrives here with empty content; only an unknown state
  // of a library button returns earlier.
  RenderContent(content, resources, target, x1, x2, y1, y2, rotation, options);
}

}  // namespace Velmora::Mosk::DAL
