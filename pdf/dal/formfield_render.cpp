// FormField: the frame the kinds' Render share: the stored appearance a foreign field draws,
// the form's resources, the colours of MK and the drawing of a content text.
#include <algorithm>
#include <memory>

#include "pdf/content/operators.h"
#include "pdf/core/handles.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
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
  for (const auto& entry : *states)
    if (entry.second.IsNotNull()) return entry.second;
  return {};
}

}  // namespace

Sarn::SwapablePtr<Sarn::Dictionary_Resource> FormField::FormResources() {
  return core_->GetCatalog()->AcroForm->DR;
}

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
  if (resources && stream->Resources.IsNotNull()) *resources = stream->Resources;
  return stream->Data;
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

Mosk::String FormField::InnerFramePath(double width, double height,
                                       const std::function<Mosk::String(double)>& number) {
  // Half the line's width in from each edge; a box narrower than the line gets a line along
  // its middle.
  const double w = std::max(0.0, width - 1);
  const double h = std::max(0.0, height - 1);
  return number(std::min(0.5, width / 2)) + " " + number(std::min(0.5, height / 2)) + " " + number(w) + " " +
         number(h) + " re \n";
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

bool FormField::HasPendingValue() {
  for (const Core::PendingFieldValue& record : core_->GetPendingFieldValues())
    if (SameObject(record.Field, fieldDict_)) return true;
  return false;
}

void FormField::WidgetBoxSize(float& width, float& height, const char* function) {
  const Sarn::SwapablePtr<Sarn::Rectangle> rect = widgetDict_->Rect;
  if (rect.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, "widget without Rect");
  width = static_cast<float>(rect->URx.ToDouble() - rect->LLx.ToDouble());
  height = static_cast<float>(rect->URy.ToDouble() - rect->LLy.ToDouble());
}

void FormField::RenderContent(const Mosk::String& content,
                              const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& resources,
                              const Rendering::PixArray& target, double x1, double x2, double y1, double y2,
                              std::int32_t rotation, const Rendering::RenderOptions& options) {
  // The inline-image settings every content parse of the library uses.
  const COS::EncodingSettings encoding{1, 100, 0, 0, 0};
  Sarn::Content::Operators operators(encoding, core_->GetDocument().GetFormat().version);
  operators.Load(std::make_shared<IO::ConstStringBuffer>(&content));
  Rendering::Renderer renderer(&operators, options, core_, resources);
  const double box[4] = {x1, x2, y1, y2};
  renderer.Render(target, box, box, rotation, 0, nullptr, 1000);
}

}  // namespace Velmora::Mosk::DAL
