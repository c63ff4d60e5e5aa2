// The form fields of a page as the PDF page drawer takes them after an analysis drawing: every
// widget becomes a control token in form mode 2.
#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <new>
#include <set>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/controltoken.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/tokenizer.h"
#include "engine/limits.h"
#include "pdf/content/content.h"
#include "pdf/dal/buttonstate.h"
#include "pdf/dal/combobox.h"
#include "pdf/dal/listbox.h"
#include "pdf/dal/text.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/render/renderoptions.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"

namespace Velmora::Tolk::PDF {

namespace {

using Field = Mosk::Sarn::Dictionary_InteractiveForm_Field;
using FieldPtr = Mosk::Sarn::SwapablePtr<Field>;

// Places the widgets of a page and turns each into a picture or a control token, depending on
// formMode. DrawFormFields collects the widgets, computes their boxes on the page and branches:
// mode 3 goes to DrawFieldAppearance, which renders the normal appearance or hands over to
// DrawLooklessField, and both end in AddFieldPicture. Mode 2 resolves the inherited type, flags
// and options through Inherit and builds a ControlToken. Pictures and tokens draw their place in
// the order from the shared operatorCount, so each must advance it once.
constexpr std::uint32_t kMultiline = 0x1000, kNoToggleToOff = 0x4000, kRadio = 0x8000, kPushbutton = 0x10000;
constexpr std::uint32_t kCombo = 0x20000, kEdit = 0x40000, kSort = 0x80000;

std::u16string Wide(const Mosk::WString& text) { return std::u16string(text.data(), text.size()); }

// Widens byte by byte without decoding. The cast to unsigned char matters where char is signed:
// byte 0xE9 must become 0x00E9 and not 0xFFE9.
std::u16string WideBytes(const Mosk::String& bytes) {
  std::u16string wide(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return wide;
}

// What a widget inherits from its field and the fields above it: the nearest type, flags and
// options. The walk up keeps a visited set and the library's depth limit.
struct Inherited {
  std::int32_t type = Field::kNoType;
  std::uint32_t flags = 0;
  // Tells flags of 0 that are present from flags that are absent. Without it a widget with Ff 0
  // would wrongly take the flags of its parent.
  bool hasFlags = false;
  Mosk::Sarn::SwapablePtr<Field::OptionArray> options;
};

// Walks from the widget up through Parent and fills each value from the first level that has it.
// If the widget has only Ff and its parent has FT and another Ff, the type comes from the parent
// and the flags from the widget. The three values are settled independently of each other.
Inherited Inherit(const FieldPtr& widget) {
  Inherited found;
  std::set<const void*> seen;
  FieldPtr field = widget;
  for (int depth = 0; field.IsNotNull() && depth < Mosk::Limits::kMaxTreeDepth; ++depth) {
    // A Parent chain that leads back to a field already visited ends here, with whatever has been
    // found so far.
    if (!seen.insert(field.GetRep()).second) break;
    Mosk::Sarn::Memory::AutoLockPtr pin(field);
    const Field& f = *field;
    if (found.type == Field::kNoType && f.FT != Field::kNoType) found.type = f.FT;
    if (!found.hasFlags && f.Ff.IsNotNull()) {
      found.flags = static_cast<std::uint32_t>(f.Ff->Value);
      found.hasFlags = true;
    }
    if (found.options.IsNull() && f.Opt.IsNotNull()) found.options = f.Opt;
    field = f.Parent;
  }
  return found;
}

// The normal appearance of a widget: N itself, or the entry of its appearance state.
Mosk::DAL::FormPtr NormalAppearance(const Field& widget) {
  // The result is empty when there is no AP, when the states come without an AS, or when AS names
  // a state that is not listed. The caller takes an empty result as the sign to try the look built
  // from the value.
  if (widget.AP.IsNull()) return {};
  const Mosk::Sarn::Dictionary_Appearance& appearance = *widget.AP;
  if (appearance.N_Form.IsNotNull()) return appearance.N_Form;
  if (appearance.N_States.IsNull() || widget.AS.IsNull()) return {};
  const auto& states = *appearance.N_States;
  const auto found = states.find(std::string_view(widget.AS->Value.data(), widget.AS->Value.size()));
  return found == states.end() ? Mosk::DAL::FormPtr() : found->second;
}

// The text, combo or list box of a widget without a look of its own, wrapped as its kind, so
// that it draws the look readers build from its value; empty for a widget of another kind or
// one that has a look. The field is the widget itself, or its Parent when it has no name.
std::shared_ptr<Mosk::DAL::FormField> LooklessField(const Mosk::DAL::CorePtr& core, const Mosk::DAL::PagePtr& page,
                                                    const FieldPtr& widget) {
  using Mosk::DAL::FormField;
  // These tests come before the type is asked for, so a null core, a null page or a widget with
  // its own look yields an empty pointer, which DrawLooklessField treats as nothing to draw.
  if (!core || page.IsNull() || !Mosk::DAL::ButtonState::LacksStateLooks(widget)) return {};
  const FieldPtr field = widget->T.IsNull() && widget->Parent.IsNotNull() ? FieldPtr(widget->Parent) : widget;
  switch (FormField::GetFieldType(field)) {
    case FormField::FIELD_TEXT:
      return std::allocate_shared<Mosk::DAL::Text>(Mosk::Memory::Allocator<Mosk::DAL::Text>(), core, page, field,
                                                   widget);
    case FormField::FIELD_COMBO_BOX:
      return std::allocate_shared<Mosk::DAL::ComboBox>(Mosk::Memory::Allocator<Mosk::DAL::ComboBox>(), core, page,
                                                       field, widget);
    case FormField::FIELD_LIST_BOX:
      return std::allocate_shared<Mosk::DAL::ListBox>(Mosk::Memory::Allocator<Mosk::DAL::ListBox>(), core, page,
                                                      field, widget);
    default:
      return {};
  }
}

}  // namespace

// Renders the normal appearance into an RGB buffer of the widget's size and adds it as a picture.
// The box is in page coordinates with top smaller than bottom, as DrawFormFields prepares it. Each
// early return leaves the page without a picture for this widget and operatorCount unchanged.
void Draw::DrawFieldAppearance(const Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_InteractiveForm_Field>& widget,
                               float left, float top, float right, float bottom) {
  using namespace Mosk::DAL::Rendering;
  const Mosk::DAL::FormPtr form = NormalAppearance(*widget);
  // The box is scaled by the SPI option over 72 and rounded up. With a value of 150, a box of 100
  // by 20 gives 208.3 by 41.7 and so 209 by 42 pixels.
  const double scale = pdfDocument->GetOptions().GetBackgroundImageSPI() / 72.0;
  const double wide = std::ceil((right - left) * scale), high = std::ceil((bottom - top) * scale);
  // Both tests are written negated so that a NaN is refused too. They must precede the casts to 32
  // bits and the allocation of the buffer, since the limit on the product bounds both.
  if (!(wide >= 1 && high >= 1) || !(wide * high <= static_cast<double>(Limits::kMaxPixels))) return;
  if (form.IsNull()) {
    DrawLooklessField(widget, left, top, right, bottom, static_cast<std::uint32_t>(wide),
                      static_cast<std::uint32_t>(high));
    return;
  }
  std::array<double, 4> box{};
  std::array<double, 6> matrix{};
  Mosk::DAL::ResourcePtr resources;
  {
    // What is needed later is copied out while the form is pinned, so the rendering below works
    // from local values and holds no reference into the form.
    Mosk::Sarn::Memory::AutoLockPtr pin(form);
    if (form->BBox.IsNull()) return;
    box = {form->BBox->LLx.ToDouble(), form->BBox->LLy.ToDouble(), form->BBox->URx.ToDouble(),
           form->BBox->URy.ToDouble()};
    matrix = form->Matrix;
    resources = form->Resources;
  }
  // The BBox corners may come in either order. The area is stored as low x, high x, low y, high y,
  // which is also the order of the array given to the renderer.
  const double area[4] = {std::fmin(box[0], box[2]), std::fmax(box[0], box[2]), std::fmin(box[1], box[3]),
                          std::fmax(box[1], box[3])};
  if (!(area[1] > area[0]) || !(area[3] > area[2])) return;
  // The renderer turns by right angles only: the appearance's angle is snapped to the nearest.
  const double degrees = std::atan2(matrix[1], matrix[0]) * 180.0 / M_PI;
  // The angle is that of the matrix's x axis: (0, 1) for its first two values gives 90 degrees,
  // and 100 degrees is snapped to 90.
  const std::int32_t snapped = static_cast<std::int32_t>(std::lround(degrees / 90.0)) * 90;
  // The remainder of a negative number is negative in C++, so 360 is added before the second
  // remainder. A snapped angle of -90 on an unrotated page becomes 270, and on a page turned by 90
  // it becomes 0.
  const std::int32_t turn = ((snapped + static_cast<std::int32_t>(page->GetPageRotation())) % 360 + 360) % 360;
  const auto width = static_cast<std::uint32_t>(wide), height = static_cast<std::uint32_t>(high);
  const std::uint64_t stride = std::uint64_t{width} * 3;
  // The buffer starts white, so parts the appearance does not paint come out as white in the
  // picture.
  std::vector<std::uint8_t> pixels(stride * height, 0xff);
  const std::shared_ptr<Mosk::DAL::Content> content = pdfDocument->GetCore()->GetContent(form);
  if (!content) return;
  RenderOptions options;
  options.CallerFlag = true;
  options.ImagePreReduction = false;
  {
    // A form without Resources of its own gets an empty dictionary, so the renderer is handed an
    // object and not a null pointer.
    if (resources.IsNull()) resources = Mosk::DAL::ResourcePtr(new Mosk::Sarn::Dictionary_Resource());
    Renderer renderer(&content->GetOperators(), options, pdfDocument->GetCore(), resources);
    PixArray target(pixels.data(), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), kFormatRgb,
                    3, {1.0, 1.0, 1.0}, nullptr, nullptr, -static_cast<std::int32_t>(stride));
    double drawn[4] = {area[0], area[1], area[2], area[3]};
    renderer.RenderWithMonitor(target, drawn, drawn, turn, 2, nullptr, 1000);
  }
  AddFieldPicture(pixels, width, height, left, top, right, bottom);
}

// Shared end of both rendering paths. The pixels must be tightly packed RGB of width times 3 bytes
// a row, since no stride is passed on.
void Draw::AddFieldPicture(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                           float left, float top, float right, float bottom) {
  // With the negative stride the top row of the picture comes first in memory.
  auto picture = std::make_shared<Image>(pixels.data(), pixels.size(), width, height);
  // A negative pictureCount stands for no count yet, so the first picture sets it to 1 and does
  // not add to the negative value.
  if (countPictures) pdfPage->pictureCount = pdfPage->pictureCount < 0 ? 1 : pdfPage->pictureCount + 1;
  page->tokenizer->CreateTokens(u'P', left, bottom, right - left, bottom - top, 0xff000000u, nullptr, 1, picture,
                                0xff000000u, 0xff000000u, 0, 0, 0, 0, operatorCount, nullptr, -1, 0, 0, 0);
  // The token above took the present count as its order; moving on afterwards gives the next
  // picture or control a later place.
  ++operatorCount;
}

// Draws the look that the library builds from the field's value, for text, combo and list boxes.
// The pixel size has already been bounded by DrawFieldAppearance, and this method relies on it
// when it allocates.
void Draw::DrawLooklessField(const FieldPtr& widget, float left, float top, float right, float bottom,
                             std::uint32_t width, std::uint32_t height) {
  using namespace Mosk::DAL::Rendering;
  const std::uint64_t stride = std::uint64_t{width} * 3;
  std::vector<std::uint8_t> pixels(stride * height, 0xff);
  // Wrapping, measuring and rendering the field can each raise a library error. Catching it here
  // limits the loss to this one widget, and the loop over the remaining widgets goes on.
  try {
    const std::shared_ptr<Mosk::DAL::FormField> field =
        LooklessField(pdfPage->GetCore(), pdfPage->GetPageDictionary(), widget);
    if (!field) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    field->GetCoordinates(x1, y1, x2, y2);
    // An empty or reversed box is refused, and a NaN with it, because Render below is given the
    // width and height as the area from 0 to x2 - x1 and 0 to y2 - y1.
    if (!(x2 > x1) || !(y2 > y1)) return;
    RenderOptions options;
    options.CallerFlag = true;
    options.ImagePreReduction = false;
    PixArray target(pixels.data(), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), kFormatRgb,
                    3, {1.0, 1.0, 1.0}, nullptr, nullptr, -static_cast<std::int32_t>(stride));
    // The look is drawn in the widget's box, turned with the page.
    field->Render(Mosk::DAL::FormField::AP_NORMAL, target, 0, x2 - x1, 0, y2 - y1,
                  static_cast<std::int32_t>(page->GetPageRotation() % 360), options);
  } catch (const Mosk::Error&) {
    // A field whose look cannot be built shows nothing, as before.
    return;
  }
  // An empty field without a frame draws nothing: no picture for it.
  if (std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t sample) { return sample == 0xff; })) return;
  AddFieldPicture(pixels, width, height, left, top, right, bottom);
}

// Handles the widgets in the order of the annotation array, which therefore decides their drawing
// order. Mode 3 makes pictures and mode 2 makes control tokens; with another value the widgets
// only set hasFormFields.
void Draw::DrawFormFields(std::int32_t formMode) {
  const Mosk::DAL::AnnotationArrayPtr& annots = pdfPage->GetAnnots();
  if (annots.IsNull() || !page->tokenizer) return;
  Tokenizer& tokens = *page->tokenizer;
  // A widget's Rect is in default user space: the page's own transformation places it,
  // whatever the content left in force.
  const agg::trans_affine pageTransform = InitialPageTransform(*pdfPage);
  const std::uint32_t pageRotation = page->GetPageRotation();
  std::vector<const void*> parents;

  // The pointers are copied while the array is pinned, and the pin ends with the block. The main
  // loop then holds its own references and pins one widget at a time.
  std::vector<FieldPtr> widgets;
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(annots);
    for (const auto& entry : *annots)
      if (entry.first.IsNotNull()) widgets.push_back(entry.first);
  }
  for (const FieldPtr& widget : widgets) {
    Mosk::Sarn::Memory::AutoLockPtr pin(widget);
    const Field& w = *widget;
    // A hidden widget is neither shown nor printed: nothing of it is on the page.
    constexpr std::uint32_t kHidden = 2;
    if (!w.HasWidget || w.Rect.IsNull() || (w.F & kHidden) != 0) continue;
    double x0 = w.Rect->LLx.ToDouble(), y0 = w.Rect->LLy.ToDouble();
    double x1 = w.Rect->URx.ToDouble(), y1 = w.Rect->URy.ToDouble();
    pageTransform.transform(&x0, &y0);
    pageTransform.transform(&x1, &y1);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
    // The transformation may flip or turn the page, so either corner can end up on either side.
    // Sorting after it, not before, is what makes left and top the smaller values.
    const float left = static_cast<float>(std::min(x0, x1)), right = static_cast<float>(std::max(x0, x1));
    const float top = static_cast<float>(std::min(y0, y1)), bottom = static_cast<float>(std::max(y0, y1));
    // Tested on the float values: two different doubles can become the same float, and such a box
    // has no extent left.
    if (right - left == 0 || bottom - top == 0) continue;
    std::uint32_t rotation = 0;
    if (w.MK.IsNotNull()) {
      // R is compared with 1, 2 and 3 as a number of quarter turns. Other values, 90 included,
      // count as no turn.
      const std::int32_t quarter = w.MK->R;
      rotation = quarter == 1 ? 90 : quarter == 2 ? 180 : quarter == 3 ? 270 : 0;
    }
    // The widget's turn and the page's are added: 270 on a page turned by 90 makes 360 and so 0,
    // which means upright in the final view.
    rotation = (rotation + pageRotation) % 360;
    // Set before the branch on the mode, so the flag tells of a placed widget even when no picture
    // or token follows.
    tokens.hasFormFields = true;
    if (formMode == 3) {
      DrawFieldAppearance(widget, left, top, right, bottom);
      continue;
    }
    // Control tokens are made for upright widgets only; with a total turn of 90, 180 or 270 the
    // widget is passed over.
    if (formMode != 2 || rotation != 0) continue;

    const Inherited field = Inherit(widget);
    std::int32_t type = 0;
    std::uint8_t style = 0;
    std::vector<std::u16string> texts;
    std::int32_t selection = 0;
    switch (field.type) {
      case Field::kButton:
        type = ControlToken::kButton;
        if (field.flags & kPushbutton) {
          style = ControlToken::kPushButton;
          const bool hasCharacteristics = w.MK.IsNotNull();
          // A push button gets exactly two texts, CA and then AC. A missing one is stored as an
          // empty string so that the position still tells which is which.
          texts.push_back(hasCharacteristics && w.MK->CA.IsNotNull() ? Wide(w.MK->CA->Value) : std::u16string());
          texts.push_back(hasCharacteristics && w.MK->AC.IsNotNull() ? Wide(w.MK->AC->Value) : std::u16string());
        } else {
          // Both flags are required for a radio button. One with kRadio but without kNoToggleToOff
          // is taken as a check box.
          style = (field.flags & kNoToggleToOff) && (field.flags & kRadio) ? ControlToken::kRadioButton
                                                                          : ControlToken::kCheckBox;
          texts.push_back(w.AS.IsNotNull() ? WideBytes(w.AS->Value) : std::u16string());
          // Buttons under the same parent share a group number. It is the parent's place in order
          // of first appearance, counted from 1: parents A, B, A give 1, 2, 1. A button without a
          // parent keeps 0.
          if (w.Parent.IsNotNull()) {
            const void* parent = w.Parent.GetRep();
            auto at = std::find(parents.begin(), parents.end(), parent);
            if (at == parents.end()) at = parents.insert(parents.end(), parent);
            selection = static_cast<std::int32_t>(at - parents.begin()) + 1;
          }
        }
        break;
      case Field::kText:
        type = ControlToken::kTextField;
        style = (field.flags & kMultiline) ? ControlToken::kMultiLine : 0;
        break;
      case Field::kChoice:
        type = ControlToken::kChoice;
        // The three properties are independent bits, so a sorted, editable combo carries all of
        // them. The field flags are wider than a byte and are therefore translated bit by bit, not
        // cast.
        style = static_cast<std::uint8_t>(((field.flags & kCombo) ? ControlToken::kCombo : 0) |
                                          ((field.flags & kEdit) ? ControlToken::kEditable : 0) |
                                          ((field.flags & kSort) ? ControlToken::kSorted : 0));
        if (field.options.IsNotNull()) {
          Mosk::Sarn::Memory::AutoLockPtr optionsPin(field.options);
          for (const auto& option : *field.options) {
            // An option is either a plain text or an array, from which the second element is
            // taken. An array that is too short or has a null there adds no text, so later options
            // move up.
            if (option.first.IsNotNull()) {
              texts.push_back(Wide(option.first->Value));
            } else if (option.second.IsNotNull() && option.second->size() >= 2 && (*option.second)[1].IsNotNull()) {
              texts.push_back(Wide((*option.second)[1]->Value));
            }
          }
        }
        break;
      default:
        // This continues the loop over the widgets. A widget with no type, or a type not handled
        // above, uses up no order number.
        continue;
    }
    ControlToken* token = nullptr;
    // The allocation failure is turned into the engine's own Error, so callers meet one kind of
    // exception.
    try {
      // The vertical edges are passed as bottom and then top, the reverse of DrawFieldAppearance.
      token = new ControlToken(type, style, left, bottom, right, top);
    } catch (const std::bad_alloc&) {
      throw Error("Velmora::Tolk::PDF::Draw::DrawThePage", ERR_NOT_ENOUGH_MEMORY, __LINE__);
    }
    token->texts = std::move(texts);
    token->selection = selection;
    token->drawOrder = operatorCount++;
    tokens.AddControlToken(token);
  }
}

}  // namespace Velmora::Tolk::PDF
