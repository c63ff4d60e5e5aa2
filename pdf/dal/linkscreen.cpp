/*
 * Reads and writes the entries of link and screen annotations: action, destination, border width,
 * style and dashes, highlighting mode and line colour. Getters validate the object first and pin
 * the annotation dictionary while they follow its pointers. Setters that write here check their
 * arguments, then make the annotation or its border style writable before the first write. Border
 * data can sit in two places, the BS dictionary and the annotation's own Border entry, so the
 * width and dash methods begin by deciding which of the two counts.
 */
#include "pdf/colour/colors.h"
#include "pdf/content/operator_colour.h"
#include "pdf/content/operators.h"
#include "pdf/dal/destination.h"
#include "pdf/dal/link.h"
#include "pdf/dal/screen.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"
#include "pdf/typed/resources/streamxobjectform.h"

namespace Velmora::Mosk::DAL {

namespace {

using BorderStylePtr = Sarn::SwapablePtr<Sarn::Dictionary_BorderStyle>;

// A missing action dictionary gives an empty pointer, not an error, so callers of both GetAction
// methods must test the result.
ActionPtr ActionOf(const Sarn::SwapablePtr<Sarn::Dictionary_Action>& action, const CorePtr& core) {
  if (action.IsNull()) return {};
  return Action::Create(action, core);
}

// Makes `bs` writable where it lives: as its own object, or as part of the annotation.
void MakeBorderStyleWritable(AnnotationDictPtr& annotation, BorderStylePtr& bs) {
  if (bs.IsIndirect()) {
    bs.MakeWritable();
  } else {
    annotation.MakeWritable();
  }
}

}  // namespace

// ---- link ----

ActionPtr Link::GetAction() {
  Validate("Velmora::Mosk::DAL::Link::GetAction");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ActionOf(annotation_->LinkPart().A, core_);
}

// The destination can be stored in three forms, and the first one present wins: an explicit
// destination, then a name, then a byte string. An empty pointer means that none is stored; the
// link may still have an action, which GetAction returns.
DestinationPtr Link::GetDestination() {
  Validate("Velmora::Mosk::DAL::Link::GetDestination");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& link = annotation_->LinkPart();
  if (link.Dest_Destination.IsNotNull()) return DestinationPtr(new Destination(core_, link.Dest_Destination));
  if (link.Dest_Name.IsNotNull()) return DestinationPtr(new Destination(link.Dest_Name, core_));
  if (link.Dest_ByteString.IsNotNull()) return DestinationPtr(new Destination(link.Dest_ByteString, core_));
  return {};
}

std::int32_t Link::GetHighlightMode() {
  Validate("Velmora::Mosk::DAL::Link::GetHighlightMode");
  return static_cast<std::int32_t>(annotation_->LinkPart().H);
}

// Eight numbers describe one quadrilateral, so a trailing incomplete group is dropped: 19 stored
// numbers give 16, and 7 give an empty vector.
std::vector<double> Link::GetQuadPoints() {
  Validate("Velmora::Mosk::DAL::Link::GetQuadPoints");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& numbers = annotation_->LinkPart().QuadPoints;
  const std::size_t count = numbers.size() - numbers.size() % 8;
  return std::vector<double>(numbers.begin(), numbers.begin() + std::ptrdiff_t(count));
}

// Without a BS dictionary this throws, where Screen::GetBorderStyle returns 0. Callers that want a
// default must handle ERR_NOT_INITIALIZED.
std::int32_t Link::GetBorderStyle() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Link::GetBorderStyle";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& bs = annotation_->LinkPart().BS;
  if (bs.IsNull()) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__, 0, "no border style");
  return bs->S;
}

// The width in BS takes precedence; Border is consulted when there is no BS. SetBorderLineWidth
// writes to the same place, so a width that was set is the width read back.
double Link::GetBorderLineWidth() {
  Validate("Velmora::Mosk::DAL::Link::GetBorderLineWidth");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& bs = annotation_->LinkPart().BS;
  return bs.IsNotNull() ? bs->W : annotation_->Border.Width;
}

void Link::SetBorderLineWidth(double width) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Link::SetBorderLineWidth";
  Validate(kFunction);
  // Written as a negated comparison so that NaN is refused too; `width < 0` would let it through.
  // The check comes before RemoveAppearance, so a refused width leaves the look in place.
  if (!(width >= 0)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative width");
  RemoveAppearance();
  BeginChange();
  BorderStylePtr bs = annotation_->LinkPart().BS;
  if (bs.IsNotNull()) {
    MakeBorderStyleWritable(annotation_, bs);
    bs->W = width;
  } else {
    annotation_->Border.Width = width;
  }
}

// BS answers here if its style is dashed and Border holds no dashes of its own; in the other cases
// the base class answers from the annotation.
Link::RealList Link::GetBorderDashPattern() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Link::GetBorderDashPattern";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& bs = annotation_->LinkPart().BS;
  if (bs.IsNull() || bs->S != Sarn::Dictionary_BorderStyle::kDashed || !annotation_->Border.Dash.empty())
    return Annotation::GetBorderDashPattern();
  // A dashed style without D uses the PDF default, dashes and gaps of 3 units.
  if (bs->D.empty()) return {3};
  if (bs->D.size() > 3)
    throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, static_cast<std::int64_t>(bs->D.size()),
                "dash pattern of more than three entries");
  return RealList(bs->D.begin(), bs->D.end());
}

void Link::SetBorderDashPattern(const RealList& dashes) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Link::SetBorderDashPattern";
  // Both an empty list and {1, 0}, a dash of 1 with no gap, mean a solid line. That is also the
  // pattern Screen::GetLineDashPattern reports when no dashes are stored.
  const bool solid = dashes.empty() || (dashes.size() == 2 && dashes[0] == 1 && dashes[1] == 0);
  if (!solid) {
    Annotation::SetBorderDashPattern(dashes);
    return;
  }
  Validate(kFunction);
  // Returning before BeginChange keeps a call that alters nothing from marking the annotation as
  // changed.
  if (annotation_->Border.Dash.empty()) return;
  BeginChange();
  annotation_->Border.Dash.clear();
}

void Link::SetHighlightMode(std::int32_t mode) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Link::SetHighlightMode";
  Validate(kFunction);
  using Mode = Sarn::Dictionary_Annotation::HighlightingMode;
  // The number comes from the caller and is cast to the enum below, so it is held to the range N
  // to P first.
  if (mode < static_cast<std::int32_t>(Mode::N) || mode > static_cast<std::int32_t>(Mode::P))
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, mode, "highlighting mode");
  BeginChange();
  annotation_->LinkPart().H = static_cast<Mode>(mode);
}

void Link::SetBorderStyle(std::int32_t style) { StoreBorderStyle(style, "Velmora::Mosk::DAL::Link::SetBorderStyle"); }

// An empty pointer removes the action and leaves the destination entries as they are. A given
// action replaces them, because a link may not carry both A and Dest.
void Link::SetAction(const ActionPtr& action) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Link::SetAction";
  Validate(kFunction);
  ActionDictionaryPtr dictionary;
  if (action) {
    dictionary = action->MakeSarnObject();
    if (dictionary.IsNull()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "action without dictionary");
  }
  // A dictionary that is not yet an object of the document is added as one first, so that A can
  // refer to it.
  if (dictionary.IsNotNull() && !dictionary.IsIndirect()) core_->GetDocument().AddNewObject(dictionary);
  BeginChange();
  auto& part = annotation_->LinkPart();
  part.A = dictionary;
  if (dictionary.IsNotNull()) {
    part.Dest_Destination = {};
    part.Dest_Name = {};
    part.Dest_ByteString = {};
  }
}

// ---- screen ----

ActionPtr Screen::GetAction() {
  Validate("Velmora::Mosk::DAL::Screen::GetAction");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  return ActionOf(annotation_->ScreenPart().A, core_);
}

double Screen::GetBorderLineWidth() const {
  Validate("Velmora::Mosk::DAL::Screen::GetBorderLineWidth");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& bs = annotation_->ScreenPart().BS;
  return bs.IsNotNull() ? bs->W : annotation_->Border.Width;
}

// Stores the width in BS, creating the dictionary if needed, and then through the base class as
// well, so that both places agree. Link::SetBorderLineWidth in contrast writes to one of them.
void Screen::SetBorderLineWidth(double width) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Screen::SetBorderLineWidth";
  Validate(kFunction);
  // Checked before BS is created or written, so that a refused call changes nothing.
  if (!(width >= 0)) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "negative width");
  // A border of zero width is not drawn, so the look that may still show one is dropped.
  if (width == 0) RemoveAppearance();
  BorderStylePtr bs = annotation_->ScreenPart().BS;
  if (bs.IsNull()) {
    // A new BS becomes a direct part of the annotation, so the annotation itself has to be
    // writable before it is attached.
    annotation_.MakeWritable();
    bs = BorderStylePtr(new Sarn::Dictionary_BorderStyle());
    annotation_->ScreenPart().BS = bs;
  } else {
    MakeBorderStyleWritable(annotation_, bs);
  }
  bs->W = width;
  Annotation::SetBorderLineWidth(width);
}

std::int32_t Screen::GetBorderStyle() {
  Validate("Velmora::Mosk::DAL::Screen::GetBorderStyle");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& bs = annotation_->ScreenPart().BS;
  return bs.IsNotNull() ? bs->S : 0;
}

// An existing BS decides alone: its D is returned as stored, even when empty. Border is looked at
// when there is no BS, and {1, 0} stands for a solid line.
DashPattern Screen::GetLineDashPattern() {
  Validate("Velmora::Mosk::DAL::Screen::GetLineDashPattern");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& bs = annotation_->ScreenPart().BS;
  DashPattern pattern;
  if (bs.IsNotNull()) {
    pattern.dashes.assign(bs->D.begin(), bs->D.end());
  } else if (!annotation_->Border.Dash.empty()) {
    pattern.dashes.assign(annotation_->Border.Dash.begin(), annotation_->Border.Dash.end());
  } else {
    pattern.dashes = {1, 0};
  }
  return pattern;
}

// Takes the colour from what the normal appearance draws: the first G or RG operator in its stream
// sets it. Without a normal appearance the annotation's own colour is returned. A stream with
// neither operator, or one that yields no operators, ends in ERR_WRONG_PARAM.
std::vector<double> Screen::GetLineColor(std::int32_t format, std::int32_t profile) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Screen::GetLineColor";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto ap = annotation_->AP;
  if (ap.IsNull() || ap->N_Form.IsNull()) return GetColor(format, profile);
  const FormPtr form = ap->N_Form;
  const OperatorsPtr operators = LoadOperatorsFromApStream(form);
  std::vector<double> rgb;
  if (operators) {
    for (const Sarn::Content::Operator* op : operators->operators) {
      if (op->GetId() == Sarn::Content::kOperator_G) {
        const double gray = static_cast<const Sarn::Content::Operator_G*>(op)->gray;
        // Gray is spread over three equal components, so the conversion below has one input form:
        // 0.5 becomes {0.5, 0.5, 0.5}.
        rgb = {gray, gray, gray};
        break;
      }
      if (op->GetId() == Sarn::Content::kOperator_RG) {
        const auto* colour = static_cast<const Sarn::Content::Operator_RG*>(op);
        rgb = {colour->red, colour->green, colour->blue};
        break;
      }
    }
  }
  if (rgb.empty())
    throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "the appearance sets no stroke colour");
  std::vector<double> result;
  core_->GetColors().ConvertColor(Colors::SpacePtr(new Sarn::ColorSpace(1)), rgb, format, profile, result,
                                  Colors::FunctionPtr(), Colors::FunctionPtr());
  return result;
}

void Screen::SetLineDashPattern(const std::vector<double>& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::Screen::SetLineDashPattern");
}

}  // namespace Velmora::Mosk::DAL
