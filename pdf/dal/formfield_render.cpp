// FormField: the frame the kinds' Render share: the stored appearance a foreign field draws,
// the form's resources, the colours of MK and the drawing of a content text.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "pdf/content/operators.h"
#include "pdf/core/handles.h"
#include "pdf/dal/buttonstate.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "pdf/geometry/matrix.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryappearancecharacteristics.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/document.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using Appearance = Sarn::Dictionary_Appearance;

// The stream of an entry of AP: the single stream, else the first state in byte order that
// has one.
FormPtr StreamOf(const FormPtr& single, const Sarn::SwapablePtr<Appearance::StateMap>& states) {
  if (single.IsNotNull()) return single;
  if (states.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(states);
  // A state listed without a stream is passed over, so a null first entry still lets the second
  // one answer.
  for (const auto& entry : *states)
    if (entry.second.IsNotNull()) return entry.second;
  return {};
}

}  // namespace

Sarn::SwapablePtr<Sarn::Dictionary_Resource> FormField::FormResources() {
  return core_->GetCatalog()->AcroForm->DR;
}

// Tells whether `content` was built from the field's value. An Error from `make` reaches the
// caller when a value is pending; in the other case it becomes false and `content` keeps what it
// held.
bool FormField::DrawnFromValue(const std::function<Mosk::String()>& make, Mosk::String& content) {
  if (HasPendingValue()) {
    content = make();
    return true;
  }
  // A widget without a look of its own is drawn as readers build one, from its value, as
  // is every widget of a form that asks readers to build its looks.
  if (!FormNeedsAppearances() && !ButtonState::LacksStateLooks(widgetDict_)) return false;
  try {
    content = make();
  } catch (const Error&) {
    return false;
  }
  return true;
}

// Looks for the stream of `state`, falls back from rollover or down to the normal look, and
// returns its content fitted to the widget. An empty string comes back when no stream is found.
Mosk::String FormField::StoredAppearanceContent(std::int32_t state,
                                                Sarn::SwapablePtr<Sarn::Dictionary_Resource>* resources) {
  const Sarn::SwapablePtr<Appearance> ap = widgetDict_->AP;
  if (ap.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(ap);
  FormPtr stream;
  if (state == AP_ROLLOVER) stream = StreamOf(ap->R_Form, ap->R_States);
  if (state == AP_DOWN) stream = StreamOf(ap->D_Form, ap->D_States);
  if (stream.IsNull()) stream = StreamOf(ap->N_Form, ap->N_States);
  if (stream.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr streamPin(stream);
  // Written only when the stream has resources of its own, so whatever the caller put there
  // beforehand stays as the fallback.
  if (resources && stream->Resources.IsNotNull()) *resources = stream->Resources;
  return PlacedFormContent(stream);
}

// Fits the form's content to a box whose lower left corner is 0 0, so the Rect's place on the page
// does not enter. With an identity matrix, BBox 0 0 50 20 and a widget of 100 by 40, sx and sy are
// 2 and the prefix is `q 2 0 0 2 0 0 cm 0 0 50 20 re W n`. Where a box is missing or empty, or the
// content already fits, the data comes back as it is.
Mosk::String FormField::PlacedFormContent(const FormPtr& form) {
  const Sarn::Memory::AutoLockPtr pin(form);
  const Mosk::String& data = form->Data;
  const Sarn::SwapablePtr<Sarn::Rectangle> box = form->BBox;
  if (box.IsNull() || widgetDict_.IsNull() || widgetDict_->Rect.IsNull()) return data;
  const double bbox[4] = {box->LLx.ToDouble(), box->LLy.ToDouble(), box->URx.ToDouble(), box->URy.ToDouble()};
  const Matrix matrix(form->Matrix[0], form->Matrix[1], form->Matrix[2], form->Matrix[3], form->Matrix[4],
                      form->Matrix[5]);
  // The BBox through the matrix, and the smallest upright box around it.
  double left = 0, bottom = 0, right = 0, top = 0;
  // All four corners are needed because a turning matrix can make any of them the extreme one.
  // Corner 0 seeds the limits, so the zeros above do not count.
  for (int corner = 0; corner < 4; ++corner) {
    double x = 0, y = 0;
    matrix.Apply(bbox[corner % 2 == 0 ? 0 : 2], bbox[corner < 2 ? 1 : 3], x, y);
    left = corner == 0 ? x : std::min(left, x);
    right = corner == 0 ? x : std::max(right, x);
    bottom = corner == 0 ? y : std::min(bottom, y);
    top = corner == 0 ? y : std::max(top, y);
  }
  float w = 0, h = 0;
  WidgetBoxSize(w, h, "Velmora::Mosk::DAL::FormField::PlacedFormContent");
  // Guards the divisions below. The negated tests also catch NaN and a Rect with swapped corners,
  // whose size is negative.
  if (!(right - left > 0) || !(top - bottom > 0) || !(w > 0) || !(h > 0)) return data;
  const double sx = w / (right - left);
  const double sy = h / (top - bottom);
  const Matrix place = matrix * Matrix(sx, 0, 0, sy, -left * sx, -bottom * sy);
  if (!place.IsFinite()) return data;
  const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
  if (near(place.a, 1) && near(place.b, 0) && near(place.c, 0) && near(place.d, 1) && near(place.e, 0) &&
      near(place.f, 0))
    return data;
  const auto number = [](double value) { return Util::FormatSignificant(value, 9); };
  // The clip follows cm, so it can use the BBox's own numbers, and q with Q keeps matrix and clip
  // from reaching what is drawn next. The line feed before Q parts it from the data's last token.
  return "q " + number(place.a) + " " + number(place.b) + " " + number(place.c) + " " + number(place.d) + " " +
         number(place.e) + " " + number(place.f) + " cm " + number(bbox[0]) + " " + number(bbox[1]) + " " +
         number(bbox[2] - bbox[0]) + " " + number(bbox[3] - bbox[1]) + " re W n\n" + data + "\nQ\n";
}

Mosk::String FormField::MKColorOperator(std::span<const double> components, bool stroke,
                                        const char* function) {
  const char* const fill[] = {"1 g \n", " g \n", "  rg \n", " k \n"};
  const char* const line[] = {"1 G \n", " G \n", "  RG \n", " K \n"};
  std::size_t form;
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
    out += Util::FormatSignificant(components[i], 6);
  }
  out += (stroke ? line : fill)[form];
  return out;
}

// A box of 100 by 20 gives `0.5 0.5 99 19 re`. The half-unit inset belongs to the `1 w` that
// MKFrame and LookFrame write first; with another width the stroke would not end at the box's
// edge.
Mosk::String FormField::InnerFramePath(double width, double height,
                                       const std::function<Mosk::String(double)>& number) {
  // Half the line's width in from each edge; a box narrower than the line gets a line along
  // its middle.
  const double w = std::max(0.0, width - 1);
  const double h = std::max(0.0, height - 1);
  return number(std::min(0.5, width / 2)) + " " + number(std::min(0.5, height / 2)) + " " + number(w) + " " +
         number(h) + " re \n";
}

// A margin is 2 units but at most a quarter of the side, so at least half stays for the text: a
// width of 6 gives 1.5 left and right. A zero or negative size gives 0.
void FormField::SetLayoutMargins(Helpers::TypeSetter::Settings& settings) {
  const double across = std::min(2.0, settings.width / 4);
  const double up = std::min(2.0, settings.height / 4);
  settings.leftMargin = settings.rightMargin = across > 0 ? across : 0;
  settings.topMargin = settings.bottomMargin = up > 0 ? up : 0;
}

Mosk::String FormField::MKFrame(std::span<const double> background, std::span<const double> border,
                                double width, double height, const char* function) {
  // A colour MK leaves out is no colour: nothing is filled or stroked for it.
  const auto number = [](double value) { return Util::FormatSignificant(value, 6); };
  Mosk::String out;
  if (!background.empty())
    out += MKColorOperator(background, false, function) + "0 0 " + number(width) + " " + number(height) +
           " re \n f \n";
  if (!border.empty())
    out +=
        MKColorOperator(border, true, function) + "1 w \n" + InnerFramePath(width, height, number) + "S \n";
  return out;
}

// A widget that passes IsMadeWithMosk gets a fixed look, its template's grey under a black frame;
// others take the colours of MK, or nothing without MK.
Mosk::String FormField::LookFrame(float width, float height,
                                  const std::function<Mosk::String(double)>& number, const char* function) {
  if (IsMadeWithMosk()) {
    const Mosk::String box = "0 0 " + number(width) + " " + number(height) + " re \n";
    // The box is written twice because `W n` ends the first path. No q precedes the clip, so it
    // also bounds what is appended later.
    return box + "W n \n" + number(BackgroundGray(widgetDict_->VelmAPTemplate)) + " g \n" + box +
           "f \n0 G \n1 w \n" + InnerFramePath(width, height, number) + "S \n";
  }
  const Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics> mk = widgetDict_->MK;
  if (mk.IsNull()) return {};
  const Sarn::Memory::AutoLockPtr pin(mk);
  return MKFrame(mk->BG, mk->BC, width, height, function);
}

bool FormField::HasPendingValue() {
  for (const Core::PendingFieldValue& record : core_->GetPendingFieldValues())
    if (SameObject(record.Field, fieldDict_)) return true;
  return false;
}

// The size is upper right minus lower left as stored, so swapped corners give negative numbers.
void FormField::WidgetBoxSize(float& width, float& height, const char* function) {
  const Sarn::SwapablePtr<Sarn::Rectangle> rect = widgetDict_->Rect;
  if (rect.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, "widget without Rect");
  width = static_cast<float>(rect->URx.ToDouble() - rect->LLx.ToDouble());
  height = static_cast<float>(rect->URy.ToDouble() - rect->LLy.ToDouble());
}

// R is read as a count of quarter turns and brought to 0..3. C++ keeps the sign in %, so the added
// 4 is what turns -1 into 3.
std::int32_t FormField::WidgetTurns() {
  const Sarn::SwapablePtr<Sarn::Dictionary_AppearanceCharacteristics> mk = widgetDict_->MK;
  if (mk.IsNull()) return 0;
  const Sarn::Memory::AutoLockPtr pin(mk);
  return ((mk->R % 4) + 4) % 4;
}

void FormField::TurnedBoxSize(float& width, float& height, const char* function) {
  WidgetBoxSize(width, height, function);
  if (WidgetTurns() % 2 != 0) std::swap(width, height);
}

// `width` and `height` are those of the upright layout, before the turn. With 20 by 100 and one
// turn, (x, y) goes to (100 - y, x), so the corner (20, 100) lands on (0, 20) and the content
// fills 100 by 20 from the origin.
std::array<double, 6> FormField::TurnMatrix(std::int32_t turns, double width, double height) {
  switch (((turns % 4) + 4) % 4) {
    case 1:
      return {0, 1, -1, 0, height, 0};
    case 2:
      return {-1, 0, 0, -1, width, height};
    case 3:
      return {0, -1, 1, 0, 0, width};
    default:
      return {1, 0, 0, 1, 0, 0};
  }
}

// `content` must be laid out for the size TurnedBoxSize gives, since that same size supplies the
// shift that brings it back into the box.
Mosk::String FormField::PlacedTurnedContent(const Mosk::String& content, const char* function) {
  const std::int32_t turns = WidgetTurns();
  if (turns == 0) return content;
  float width = 0;
  float height = 0;
  TurnedBoxSize(width, height, function);
  const std::array<double, 6> m = TurnMatrix(turns, width, height);
  Mosk::String out = "q ";
  for (const double value : m) out += Util::FormatSignificant(value, 9) + " ";
  return out + "cm\n" + content + "\nQ\n";
}

void FormField::RenderContent(const Mosk::String& content,
                              const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& resources,
                              const Rendering::PixArray& target, double x1, double x2, double y1, double y2,
                              std::int32_t rotation, const Rendering::RenderOptions& options) {
  // The inline-image settings every content parse of the library uses.
  const COS::EncodingSettings encoding{1, 100, 0, 0, 0};
  Sarn::Content::Operators operators(encoding, core_->GetDocument().GetFormat().version);
  // The buffer gets the address of `content`, so the string has to stay unchanged until the render
  // below is done.
  operators.Load(std::make_shared<IO::ConstStringBuffer>(&content));
  Rendering::Renderer renderer(&operators, options, core_, resources);
  // The order is x1, x2, y1, y2, not corner by corner.
  const double box[4] = {x1, x2, y1, y2};
  renderer.Render(target, box, box, rotation, 0, nullptr, 1000);
}

}  // namespace Velmora::Mosk::DAL
