// Page: the form fields and annotations a printout draws over the page's content.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/cos/array.h"
#include "pdf/cos/dictionary.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/formfield.h"
#include "pdf/dal/page.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/render/renderoptions.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryinteractiveformfield.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/name.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/stub.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

using Sarn::Memory::AutoLockPtr;

constexpr const char* kPrintFunction = "Velmora::Mosk::DAL::Page::RenderPrintableAnnotations";
// Annotation flags F: Hidden and Print.
constexpr std::uint32_t kPrintFlagHidden = 2;
constexpr std::uint32_t kPrintFlagPrint = 4;

constexpr std::uint32_t kPrintFlagNoView = 32;

bool PrintFlagsAllow(std::uint32_t flags) { return (flags & kPrintFlagPrint) != 0 && (flags & kPrintFlagHidden) == 0; }
// Whether a screen shows an annotation with these flags.
bool ShownFlagsAllow(std::uint32_t flags) { return (flags & (kPrintFlagHidden | kPrintFlagNoView)) == 0; }

// A box as x1, x2, y1, y2 with the lower values first.
struct PrintBox {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

PrintBox PrintOrderedBox(double ax, double ay, double bx, double by) {
  return {std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
}

// A rectangle of the file as a box with the lower values first.
PrintBox PrintRectangleBox(const Sarn::Rectangle& r) {
  return PrintOrderedBox(r.LLx.ToDouble(), r.LLy.ToDouble(), r.URx.ToDouble(), r.URy.ToDouble());
}

// The part of `target` that `rect` (page units) covers, rounded out to whole pixels and cut to
// the array, as an array of its own over the same memory, and the page-unit box it shows.
// False when none of `rect` lies on the array.
bool PrintSubArray(const Rendering::PixArray& target, const double (&pageArea)[4], const PrintBox& rect,
                   std::unique_ptr<Rendering::PixArray>& part, double (&box)[4]) {
  const double sx = target.Width / (pageArea[1] - pageArea[0]);
  const double sy = target.Height / (pageArea[3] - pageArea[2]);
  const auto clamp = [](double v, std::int32_t high) {
    if (!(v > 0)) return std::int32_t(0);
    return v >= high ? high : static_cast<std::int32_t>(v);
  };
  const std::int32_t left = clamp(std::floor((rect.x1 - pageArea[0]) * sx), target.Width);
  const std::int32_t right = clamp(std::ceil((rect.x2 - pageArea[0]) * sx), target.Width);
  const std::int32_t bottom = clamp(std::floor((rect.y1 - pageArea[2]) * sy), target.Height);
  const std::int32_t top = clamp(std::ceil((rect.y2 - pageArea[2]) * sy), target.Height);
  if (right <= left || top <= bottom) return false;
  // Device rows count upwards; with a negative stride the top row comes first in memory.
  const std::int64_t step = std::llabs(std::int64_t(target.Stride));
  const std::int64_t firstRow = target.Stride < 0 ? target.Height - top : bottom;
  std::uint8_t* data = target.Data + firstRow * step + std::int64_t(left) * Rendering::BytesPerPixel(target.Format);
  part = std::make_unique<Rendering::PixArray>(data, right - left, top - bottom, target.Format, target.Profile,
                                               target.Background, nullptr, nullptr, target.Stride);
  box[0] = pageArea[0] + left / sx;
  box[1] = pageArea[0] + right / sx;
  box[2] = pageArea[2] + bottom / sy;
  box[3] = pageArea[2] + top / sy;
  return true;
}

// The normal appearance: the single stream, or the state AS names.
FormPtr PrintNormalAppearance(const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& ap,
                         const Sarn::SwapablePtr<Sarn::Name>& state) {
  if (ap.IsNull()) return {};
  const AutoLockPtr pin(ap);
  if (ap->N_Form.IsNotNull()) return ap->N_Form;
  if (ap->N_States.IsNull() || state.IsNull()) return {};
  const AutoLockPtr statesPin(ap->N_States);
  const auto found = ap->N_States->find(state->Value);
  return found == ap->N_States->end() ? FormPtr() : found->second;
}

// The matrix that takes the appearance's BBox, turned by its Matrix, onto `rect`, as
// "a b c d e f cm"; a side of no extent keeps scale 1.
Mosk::String PrintPlacement(const Sarn::Stream_XObject_Form& form, const PrintBox& rect) {
  const Sarn::Rectangle& b = *form.BBox;
  const double xs[2] = {b.LLx.ToDouble(), b.URx.ToDouble()};
  const double ys[2] = {b.LLy.ToDouble(), b.URy.ToDouble()};
  const auto& m = form.Matrix;
  PrintBox turned{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
  for (const double x : xs) {
    for (const double y : ys) {
      const double tx = m[0] * x + m[2] * y + m[4];
      const double ty = m[1] * x + m[3] * y + m[5];
      turned = {std::min(turned.x1, tx), std::max(turned.x2, tx), std::min(turned.y1, ty), std::max(turned.y2, ty)};
    }
  }
  const double w = turned.x2 - turned.x1;
  const double h = turned.y2 - turned.y1;
  const double sx = w > 0 ? (rect.x2 - rect.x1) / w : 1;
  const double sy = h > 0 ? (rect.y2 - rect.y1) / h : 1;
  const double numbers[6] = {sx, 0, 0, sy, rect.x1 - turned.x1 * sx, rect.y1 - turned.y1 * sy};
  Mosk::String out = "q ";
  for (const double n : numbers) out += Util::FormatSignificant(n, 12) + " ";
  out += "cm /Ap Do Q\n";
  return out;
}

// Draws `content` with `resources` (page space) into the part of `target` under `rect`, clipped
// to it; false for a rect off the array.
bool PrintDrawContent(const CorePtr& core, const Mosk::String& content,
                      const Sarn::SwapablePtr<Sarn::Dictionary_Resource>& resources, const PrintBox& rect,
                      const Rendering::PixArray& target, const double (&pageArea)[4],
                      const Rendering::RenderOptions& options) {
  std::unique_ptr<Rendering::PixArray> part;
  double box[4];
  if (!PrintSubArray(target, pageArea, rect, part, box)) return false;
  const COS::EncodingSettings encoding{1, 100, 0, 0, 0};
  Sarn::Content::Operators operators(encoding, core->GetDocument().GetFormat().version);
  operators.Load(std::make_shared<IO::ConstStringBuffer>(&content));
  Rendering::Renderer renderer(&operators, options, core, resources);
  renderer.Render(*part, box, box, 0, 0, nullptr, 1000);
  return true;
}

// Draws `form` placed on `rect` into the part of `target` under it; nothing for a form without
// BBox or a rect off the array.
bool PrintDrawAppearance(const CorePtr& core, const FormPtr& form, const PrintBox& rect,
                    const Rendering::PixArray& target, const double (&pageArea)[4],
                    const Rendering::RenderOptions& options) {
  if (form.IsNull()) return false;
  Mosk::String content;
  {
    const AutoLockPtr pin(form);
    if (form->BBox.IsNull()) return false;
    content = PrintPlacement(*form, rect);
  }
  // The appearance reached as a form XObject of resources of its own, so that the renderer
  // applies its Matrix, clips to its BBox and guards its nesting as for any form.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources(new Sarn::Dictionary_Resource());
  resources->XObject.Third.insert_or_assign(Mosk::String("Ap"), form);
  return PrintDrawContent(core, content, resources, rect, target, pageArea, options);
}

// Whether `field` is, or inherits the kind of, a signature field; a field without FT is not.
bool IsSignature(const FieldPtr& field) {
  const FieldPtr holder =
      FormField::FindInherited(field, "Velmora::Mosk::DAL::Page::IsSignatureField",
                               [](const Sarn::Dictionary_InteractiveForm_Field& f) {
                                 return f.FT != Sarn::Dictionary_InteractiveForm_Field::kNoType;
                               });
  return holder.IsNotNull() && holder->FT == Sarn::Dictionary_InteractiveForm_Field::kSignature;
}

// The field and widget at `index` of the page's form fields; an index past them throws.
Page::FieldWidget PrintFieldWidgetAt(Page& page, std::uint32_t index, const char* function) {
  const Page::FieldWidgetList list = page.GetPageFormFields();
  if (index >= list.size()) throw Error(ERR_OUT_OF_RANGE, function, __LINE__, index);
  return list[index];
}

// `value` itself, or the object it refers to; null when that cannot be read.
COS::ObjectPtr PrintResolved(Sarn::Document& document, const COS::ObjectPtr& value) {
  if (!value || !value->IsReference()) return value;
  COS::ObjectPtr target;
  if (document.GetCOSObject(value, target).GetCode() != 0) return {};
  return target;
}

// The four numbers of the untyped annotation's Rect; false unless it is an array of four
// finite numbers.
bool PrintReadRect(Sarn::Document& document, const COS::Dictionary& entries, double (&numbers)[4]) {
  const COS::ObjectPtr r = PrintResolved(document, entries.Get("Rect"));
  if (!r || !r->IsArray() || r->GetArray().GetCount() != 4) return false;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const COS::ObjectPtr n = PrintResolved(document, r->GetArray().Get(i));
    if (!n || !n->IsNumber()) return false;
    numbers[i] = n->ToDouble();
    if (!std::isfinite(numbers[i])) return false;
  }
  return true;
}

// Draws the stored normal appearance of the untyped annotation dictionary `value` (or the
// object it refers to), placed on its Rect, unless it is Hidden or NoView; false when it
// has no such appearance or no readable Rect.
bool PrintDrawUntypedAnnotation(const CorePtr& core, const COS::ObjectPtr& value,
                                const Rendering::PixArray& target, const double (&pageArea)[4],
                                const Rendering::RenderOptions& options) {
  constexpr std::int64_t kHidden = 2, kNoView = 32;
  Sarn::Document& document = core->GetDocument();
  const COS::ObjectPtr annotation = PrintResolved(document, value);
  if (!annotation || !annotation->IsDictionary()) return false;
  const COS::Dictionary& entries = annotation->GetDictionary();
  if (const COS::ObjectPtr flags = PrintResolved(document, entries.Get("F")); flags && flags->IsNumber())
    if ((flags->ToInt() & (kHidden | kNoView)) != 0) return false;
  double numbers[4];
  if (!PrintReadRect(document, entries, numbers)) return false;
  const auto ap = Sarn::GetSwapablePtr<Sarn::Dictionary_Appearance>(&document, entries.Get("AP"), true);
  const auto state = Sarn::GetSwapablePtr<Sarn::Name>(&document, entries.Get("AS"), true);
  return PrintDrawAppearance(core, PrintNormalAppearance(ap, state),
                             PrintOrderedBox(numbers[0], numbers[1], numbers[2], numbers[3]), target,
                             pageArea, options);
}

// `rect` grown to the points the annotation's look is drawn through (InkList, L, Vertices,
// QuadPoints) and a margin for the pen and the line endings round them: a Rect that does not
// hold them leaves none of the drawing out. A note's is the square of its icon.
PrintBox PrintGeometryBox(const Sarn::Dictionary_Annotation& a, PrintBox rect) {
  using Kind = Sarn::Dictionary_Annotation::Kind;
  constexpr double kMargin = 12;
  bool any = false;
  PrintBox points{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
  const auto add = [&](const double* xy, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; i += 2) {
      if (!std::isfinite(xy[i]) || !std::isfinite(xy[i + 1])) continue;
      points = {std::min(points.x1, xy[i]), std::max(points.x2, xy[i]), std::min(points.y1, xy[i + 1]),
                std::max(points.y2, xy[i + 1])};
      any = true;
    }
  };
  switch (a.Subtype) {
    case Kind::Ink:
      for (const auto& stroke : a.InkPart().InkList) add(stroke.data(), stroke.size());
      break;
    case Kind::Line:
      add(a.LinePart().L.data(), 4);
      break;
    case Kind::Polygon:
      add(a.PolygonPart().Vertices.data(), a.PolygonPart().Vertices.size());
      break;
    case Kind::PolyLine:
      add(a.PolyLinePart().Vertices.data(), a.PolyLinePart().Vertices.size());
      break;
    case Kind::Underline:
      add(a.UnderlinePart().QuadPoints.data(), a.UnderlinePart().QuadPoints.size());
      break;
    case Kind::Text: {
      // A note's icon, of its fixed size from the Rect's top-left corner.
      const auto icon = Annotation::NoteIconRect({rect.x1, rect.y1, rect.x2, rect.y2});
      return {icon[0], icon[2], icon[1], icon[3]};
    }
    default:
      break;
  }
  if (!any) return rect;
  return {std::min(rect.x1, points.x1 - kMargin), std::max(rect.x2, points.x2 + kMargin),
          std::min(rect.y1, points.y1 - kMargin), std::max(rect.y2, points.y2 + kMargin)};
}

// Whether a graphics state of the form's resources, or of the forms it draws (a few levels
// down, each form once), sets the Multiply blend mode, as a name or first in an array.
bool PrintFormMultiplies(const FormPtr& form, std::vector<const Sarn::Memory::ObjRep*>& seen) {
  constexpr std::size_t kMaxForms = 32;
  if (form.IsNull() || seen.size() >= kMaxForms) return false;
  if (std::find(seen.begin(), seen.end(), form.GetRep()) != seen.end()) return false;
  seen.push_back(form.GetRep());
  const AutoLockPtr formPin(form);
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = form->Resources;
  if (resources.IsNull()) return false;
  const AutoLockPtr resourcesPin(resources);
  for (const auto& [name, state] : resources->ExtGState) {
    if (state.IsNull()) continue;
    const AutoLockPtr statePin(state);
    if (state->BM.IsNotNull() &&
        std::string_view(state->BM->Value.data(), state->BM->Value.size()) == "Multiply")
      return true;
    if (state->BMValue.IsNotNull() && state->BMValue->Value && state->BMValue->Value->IsArray()) {
      const COS::Array& modes = state->BMValue->Value->GetArray();
      if (modes.GetCount() > 0 && modes.Get(0) && modes.Get(0)->IsName("Multiply")) return true;
    }
  }
  for (const auto& [name, inner] : resources->XObject.Third)
    if (PrintFormMultiplies(inner, seen)) return true;
  return false;
}

}  // namespace

std::uint32_t Page::RenderPrintableAnnotations(const Rendering::PixArray& target, const double (&pageArea)[4],
                                               const Rendering::RenderOptions& options,
                                               const std::function<void(const Error&)>& skipped) {
  return RenderOverlays(target, pageArea, options, skipped, true);
}

std::uint32_t Page::RenderShownFormFields(const Rendering::PixArray& target, const double (&pageArea)[4],
                                          const Rendering::RenderOptions& options,
                                          const std::function<void(const Error&)>& skipped) {
  return RenderOverlays(target, pageArea, options, skipped, false);
}

std::uint32_t Page::RenderOverlays(const Rendering::PixArray& target, const double (&pageArea)[4],
                                   const Rendering::RenderOptions& options,
                                   const std::function<void(const Error&)>& skipped, bool printing) {
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kPrintFunction, __LINE__);
  if (!(pageArea[1] > pageArea[0]) || !(pageArea[3] > pageArea[2]) || target.Width <= 0 || target.Height <= 0)
    return 0;
  Rendering::RenderOptions overlay = options;
  overlay.PaintBackground = false;

  std::vector<std::pair<FieldPtr, Sarn::SwapablePtr<Sarn::Dictionary_Annotation>>> slots;
  {
    const AutoLockPtr pagePin(page_);
    const auto annots = page_->Annots;
    if (annots.IsNull()) return 0;
    const AutoLockPtr annotsPin(annots);
    for (const auto& slot : *annots) slots.emplace_back(slot.first, slot.second);
  }
  // The terminal field of each widget of the page, looked up by the widget's object.
  std::unordered_map<const Sarn::Memory::ObjRep*, FieldWidget> fields;
  bool anyWidget = false;
  for (const auto& slot : slots) anyWidget = anyWidget || slot.first.IsNotNull();
  if (anyWidget) {
    try {
      for (const FieldWidget& pair : GetPageFormFields()) fields.emplace(pair.second.GetRep(), pair);
    } catch (const Error& error) {
      // A form that cannot be walked leaves its widgets to their stored appearances.
      if (error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
      if (skipped) skipped(error);
    }
  }

  std::uint32_t drawn = 0;
  for (const auto& [widget, annotation] : slots) {
    try {
      if (widget.IsNotNull()) {
        PrintBox rect;
        std::uint32_t flags = 0;
        Sarn::SwapablePtr<Sarn::Dictionary_Appearance> ap;
        Sarn::SwapablePtr<Sarn::Name> state;
        bool hasMK = false;
        {
          const AutoLockPtr pin(widget);
          flags = widget->F;
          if (widget->Rect.IsNull() || !(printing ? PrintFlagsAllow(flags) : ShownFlagsAllow(flags))) continue;
          rect = PrintRectangleBox(*widget->Rect);
          ap = widget->AP;
          state = widget->AS;
          hasMK = widget->MK.IsNotNull();
        }
        const auto found = fields.find(widget.GetRep());
        // A widget no field of the form reaches is drawn with the page on the screen
        // (RenderForeignAnnotations), from its stored look.
        if (!printing && found == fields.end()) continue;
        // A signature field is no kind the library writes: its stored look is drawn.
        const bool signature = found != fields.end() && IsSignature(found->second.first);
        const FormFieldHandle field =
            found == fields.end() || signature
                ? nullptr
                : CreateConcreteFormField(found->second.first, found->second.second);
        // A look the library neither made nor builds from MK, showing no pending value, is the
        // stored one: drawn with its own resources, as any appearance.
        if (!field || (!field->IsMadeWithMosk() && !hasMK && !field->HasPendingValue())) {
          if (PrintDrawAppearance(core_, PrintNormalAppearance(ap, state), rect, target, pageArea, overlay)) ++drawn;
          continue;
        }
        std::unique_ptr<Rendering::PixArray> part;
        double box[4];
        if (!PrintSubArray(target, pageArea, rect, part, box)) continue;
        // The field draws its content in the space of its box, from 0, 0 to its width and height.
        field->Render(FormField::AP_NORMAL, *part, box[0] - rect.x1, box[1] - rect.x1, box[2] - rect.y1,
                      box[3] - rect.y1, 0, overlay);
        ++drawn;
      } else if (printing && annotation.IsNotNull()) {
        PrintBox rect;
        FormPtr form;
        {
          const AutoLockPtr pin(annotation);
          if (!PrintFlagsAllow(annotation->F)) continue;
          const auto& r = annotation->Rect;
          rect = PrintOrderedBox(r[0], r[1], r[2], r[3]);
          form = PrintNormalAppearance(annotation->AP, annotation->AS);
        }
        if (form.IsNull()) {
          // Without a stored look, the one the library writes for the kind, as the page view
          // and the thumbnails show it.
          const AnnotationHandle handle = CreateAnnotation(annotation);
          if (handle && handle->CanGenerateAppearance() &&
              RenderGeneratedAppearance(handle, target, pageArea, overlay))
            ++drawn;
          continue;
        }
        if (PrintDrawAppearance(core_, form, rect, target, pageArea, overlay)) ++drawn;
      }
    } catch (const Error& error) {
      if (error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
      if (skipped) skipped(error);
    }
  }
  return drawn;
}

std::uint32_t Page::RenderForeignAnnotations(const Rendering::PixArray& target, const double (&pageArea)[4],
                                             const Rendering::RenderOptions& options,
                                             const std::function<void(const Error&)>& skipped) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::RenderForeignAnnotations";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (!(pageArea[1] > pageArea[0]) || !(pageArea[3] > pageArea[2]) || target.Width <= 0 || target.Height <= 0)
    return 0;
  Rendering::RenderOptions overlay = options;
  overlay.PaintBackground = false;
  const std::vector<COS::ObjectPtr> foreign = CollectForeignAnnotations();
  std::uint32_t drawn = 0;
  for (const COS::ObjectPtr& value : foreign) {
    try {
      if (PrintDrawUntypedAnnotation(core_, value, target, pageArea, overlay)) ++drawn;
    } catch (const Error& error) {
      if (error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
      if (skipped) skipped(error);
    }
  }
  return drawn;
}

// Foreign here also means the page's widgets that no field of the form reaches (the
// document has no form, or its Fields lead to no field of theirs): no field handle stands for
// them, so they are drawn from their stored looks with the page (RenderForeignAnnotations)
// and listed by GetForeignAnnotations; the screen's field overlay (RenderShownFormFields)
// leaves them out, so that none is drawn twice, and a printout draws them with the fields.
std::vector<COS::ObjectPtr> Page::CollectForeignAnnotations() {
  std::vector<COS::ObjectPtr> foreign;
  // Dictionaries held directly in Annots get numbers first: the handles draw them.
  AdoptDirectAnnotations();
  // The widgets a field of the form reaches; the others (a page's widgets without a form,
  // or missing from its Fields) have no field handle and count among the foreign kinds.
  std::unordered_set<const Sarn::Memory::ObjRep*> held;
  bool anyWidget = false;
  {
    const AutoLockPtr pagePin(page_);
    const auto annots = page_->Annots;
    if (annots.IsNull()) return foreign;
    const AutoLockPtr annotsPin(annots);
    for (const auto& slot : *annots) anyWidget = anyWidget || slot.first.IsNotNull();
  }
  if (anyWidget) {
    try {
      for (const FieldWidget& pair : GetPageFormFields()) held.insert(pair.second.GetRep());
    } catch (const Error& error) {
      // A form that cannot be walked has no field for any widget.
      if (error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
      held.clear();
    }
  }
  const AutoLockPtr pagePin(page_);
  const auto annots = page_->Annots;
  if (annots.IsNull()) return foreign;
  const AutoLockPtr annotsPin(annots);
  for (std::size_t i = 0; i < annots->size(); ++i) {
    const auto& [widget, annotation] = (*annots)[i];
    if (widget.IsNotNull()) {
      if (held.count(widget.GetRep()) == 0 && widget.IsIndirect())
        foreign.push_back(COS::Object::NewReference(widget.GetObjNum(), widget.GetGenNum()));
      continue;
    }
    if (annotation.IsNull()) {
      if (const COS::ObjectPtr kept = annots->GetCarried().Get(i)) foreign.push_back(kept);
      continue;
    }
    if (!annotation.IsIndirect()) continue;
    bool handled = false;
    try {
      handled = CreateAnnotation(annotation) != nullptr;
    } catch (const Error& error) {
      if (error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
    }
    if (!handled)
      foreign.push_back(COS::Object::NewReference(annotation.GetObjNum(), annotation.GetGenNum()));
  }
  return foreign;
}

std::vector<ForeignAnnotation> Page::GetForeignAnnotations() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetForeignAnnotations";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  Sarn::Document& document = core_->GetDocument();
  std::vector<ForeignAnnotation> found;
  for (const COS::ObjectPtr& value : CollectForeignAnnotations()) {
    const COS::ObjectPtr annotation = PrintResolved(document, value);
    if (!annotation || !annotation->IsDictionary()) continue;
    const COS::Dictionary& entries = annotation->GetDictionary();
    double numbers[4];
    if (!PrintReadRect(document, entries, numbers)) continue;
    ForeignAnnotation entry;
    if (const COS::ObjectPtr subtype = PrintResolved(document, entries.Get("Subtype"));
        subtype && subtype->IsName())
      entry.subtype = std::string(subtype->GetName().data(), subtype->GetName().size());
    if (const COS::ObjectPtr flags = PrintResolved(document, entries.Get("F")); flags && flags->IsNumber())
      entry.flags = flags->ToInt();
    entry.rect = Rect{std::min(numbers[0], numbers[2]), std::min(numbers[1], numbers[3]),
                      std::max(numbers[0], numbers[2]), std::max(numbers[1], numbers[3])};
    found.push_back(std::move(entry));
  }
  return found;
}

bool Page::RenderAnnotationAppearance(const AnnotationHandle& annotation, const Rendering::PixArray& target,
                                      const double (&pageArea)[4], const Rendering::RenderOptions& options) {
  if (!annotation || annotation->GetDictionary().IsNull()) return false;
  if (!(pageArea[1] > pageArea[0]) || !(pageArea[3] > pageArea[2]) || target.Width <= 0 || target.Height <= 0)
    return false;
  Rendering::RenderOptions overlay = options;
  overlay.PaintBackground = false;
  const Sarn::SwapablePtr<Sarn::Dictionary_Annotation>& dictionary = annotation->GetDictionary();
  PrintBox rect;
  FormPtr form;
  {
    const AutoLockPtr pin(dictionary);
    const auto& r = dictionary->Rect;
    rect = PrintOrderedBox(r[0], r[1], r[2], r[3]);
    form = PrintNormalAppearance(dictionary->AP, dictionary->AS);
  }
  return PrintDrawAppearance(core_, form, rect, target, pageArea, overlay);
}

bool Page::IsSignatureField(std::uint32_t index) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::IsSignatureField";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  return IsSignature(PrintFieldWidgetAt(*this, index, kFunction).first);
}

bool Page::GetFormFieldRect(std::uint32_t index, Rect& rect) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::GetFormFieldRect";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  const FieldPtr widget = PrintFieldWidgetAt(*this, index, kFunction).second;
  const AutoLockPtr pin(widget);
  if (widget->Rect.IsNull()) return false;
  const PrintBox box = PrintRectangleBox(*widget->Rect);
  rect = Rect{box.x1, box.y1, box.x2, box.y2};
  return true;
}

bool Page::RenderStoredFieldAppearance(std::uint32_t index, const Rendering::PixArray& target,
                                       const double (&pageArea)[4], const Rendering::RenderOptions& options) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Page::RenderStoredFieldAppearance";
  if (page_.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (!(pageArea[1] > pageArea[0]) || !(pageArea[3] > pageArea[2]) || target.Width <= 0 || target.Height <= 0)
    return false;
  const FieldPtr widget = PrintFieldWidgetAt(*this, index, kFunction).second;
  PrintBox rect;
  FormPtr form;
  {
    const AutoLockPtr pin(widget);
    if (widget->Rect.IsNull()) return false;
    rect = PrintRectangleBox(*widget->Rect);
    form = PrintNormalAppearance(widget->AP, widget->AS);
  }
  Rendering::RenderOptions overlay = options;
  overlay.PaintBackground = false;
  return PrintDrawAppearance(core_, form, rect, target, pageArea, overlay);
}

bool Page::RenderGeneratedAppearance(const AnnotationHandle& annotation, const Rendering::PixArray& target,
                                     const double (&pageArea)[4], const Rendering::RenderOptions& options) {
  if (!annotation || annotation->GetDictionary().IsNull()) return false;
  if (!(pageArea[1] > pageArea[0]) || !(pageArea[3] > pageArea[2]) || target.Width <= 0 || target.Height <= 0)
    return false;
  const FormPtr form = annotation->BuildGeneratedAppearance();
  if (form.IsNull()) return false;
  Rendering::RenderOptions overlay = options;
  overlay.PaintBackground = false;
  PrintBox rect;
  {
    const Sarn::SwapablePtr<Sarn::Dictionary_Annotation>& dictionary = annotation->GetDictionary();
    const AutoLockPtr pin(dictionary);
    const auto& r = dictionary->Rect;
    rect = PrintGeometryBox(*dictionary, PrintOrderedBox(r[0], r[1], r[2], r[3]));
  }
  // The generated form draws in page space over its Rect: its content is drawn as it stands,
  // with its resources, and the form itself (no object of the document) is never handed to
  // the renderer as an XObject, whose drawings the document's core keeps.
  Mosk::String content;
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources;
  {
    const AutoLockPtr pin(form);
    content = "q " + form->Data + "\nQ\n";
    resources = form->Resources;
  }
  return PrintDrawContent(core_, content, resources, rect, target, pageArea, overlay);
}

bool Page::AppearanceMultiplies(const AnnotationHandle& annotation) {
  if (!annotation || annotation->GetDictionary().IsNull()) return false;
  FormPtr form;
  {
    const Sarn::SwapablePtr<Sarn::Dictionary_Annotation>& dictionary = annotation->GetDictionary();
    const AutoLockPtr pin(dictionary);
    form = PrintNormalAppearance(dictionary->AP, dictionary->AS);
  }
  std::vector<const Sarn::Memory::ObjRep*> seen;
  return PrintFormMultiplies(form, seen);
}

bool Page::HasNormalAppearance(const AnnotationHandle& annotation) {
  if (!annotation || annotation->GetDictionary().IsNull()) return false;
  const Sarn::SwapablePtr<Sarn::Dictionary_Annotation>& dictionary = annotation->GetDictionary();
  const AutoLockPtr pin(dictionary);
  const FormPtr form = PrintNormalAppearance(dictionary->AP, dictionary->AS);
  if (form.IsNull()) return false;
  const AutoLockPtr formPin(form);
  return form->BBox.IsNotNull();
}

}  // namespace Velmora::Mosk::DAL
