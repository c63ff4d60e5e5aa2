/*
 * Reads and changes the colour a path or text operator paints with. The public stroke and fill
 * methods differ only in the Side they hand to shared code, which names the operators and
 * parameter bits to look for. GetColor finds the operators that set the space and the colour; the
 * converting getter and SetColor both start from its result. SetColor then either rewrites the
 * colour operator found or inserts a new one before the token, after all its checks and
 * conversions have passed.
 */
#include "pdf/edit/pathtoken.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "pdf/content/graphicsstatewalk.h"
#include "pdf/content/operator_colour.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/cos/classify.h"
#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {

namespace Ops = Sarn::Content;
namespace Walk = GraphicsStateWalk;

namespace {

constexpr const char* kGetStrokeColor = "Velmora::Mosk::DAL::PathToken::GetStrokeColor";
constexpr const char* kGetFillColor = "Velmora::Mosk::DAL::PathToken::GetFillColor";
constexpr const char* kSetStrokeColor = "Velmora::Mosk::DAL::PathToken::SetStrokeColor";
constexpr const char* kSetFillColor = "Velmora::Mosk::DAL::PathToken::SetFillColor";
constexpr const char* kPathtokenResetPropertiesToDefaults =
    "Velmora::Mosk::DAL::PathToken::ResetPropertiesToDefaults";

using SpacePtr = PathToken::SpacePtr;

// The returned pointer takes over the new object, so callers have nothing to delete.
SpacePtr NewSpace(std::uint32_t family) { return SpacePtr(new Sarn::ColorSpace(family)); }

// The space a colour-space operator names: the device names directly, any other through
// the colour-space map of the resources in force.
SpacePtr SpaceOfName(const std::string& name, const Content& content, const char* function) {
  // The device names are settled before the resources are touched, so content without any
  // resources can still use them.
  if (name == "DeviceGray") return NewSpace(Sarn::ColorSpace::kDeviceGray);
  if (name == "DeviceRGB") return NewSpace(Sarn::ColorSpace::kDeviceRGB);
  if (COS::IsDeviceCMYK(name)) return NewSpace(Sarn::ColorSpace::kDeviceCMYK);
  if (name == "Pattern") {
    throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function, __LINE__, 0, "the colour is a pattern");
  }
  // From here on the name means nothing without the resource dictionary, so null resources and a
  // missing or null entry are both errors rather than a fall back to a device space.
  const auto resources = content.GetResources();
  if (resources.IsNull()) {
    throw Error(ERR_PDF_STRUCTURE, function, __LINE__, 0, "a named colour space without resources");
  }
  const Sarn::Memory::AutoLockPtr pin(resources);
  const auto& spaces = resources->ColorSpace;
  const auto found = spaces.find(std::string_view(name));
  if (found == spaces.end() || found->second.IsNull()) {
    throw Error(ERR_PDF_STREAM_CORRUPTED, function, __LINE__, 0,
                "the colour space is missing from the resources");
  }
  // A Pattern space under another name is a pattern all the same.
  if (found->second->FamilyCode == Sarn::ColorSpace::kPattern) {
    throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function, __LINE__, 0, "the colour is a pattern");
  }
  return found->second;
}

// An empty list passes, so this is no check on the number of values. SetColor uses it twice: on
// the caller's components and again on the converted ones, since a conversion can yield a
// non-finite result from finite input.
bool AllFinite(const std::vector<double>& values) {
  for (const double value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace

// The operators and parameter bits of one side.
struct PathToken::Side {
  // The space and the colour have separate bits because different operators may set them: cs
  // chooses a space and scn a colour in it, while rg does both at once.
  std::uint64_t spaceBit;
  std::uint64_t colorBit;
  std::int32_t spaceOp;  // CS / cs
  std::int32_t sc;       // SC / sc
  std::int32_t scn;      // SCN / scn
  std::int32_t gray;     // G / g
  std::int32_t rgb;      // RG / rg
  std::int32_t cmyk;     // K / k

  // The mask for a new device operator, which replaces the space as well as the colour.
  std::uint64_t Both() const { return spaceBit | colorBit; }
};

namespace {

// The initialisers follow the field order of Side. The six operator ids share one type, so two
// swapped entries would still compile and make reads and writes pick the wrong operator.
const PathToken::Side kStroke{
    Walk::kParamStrokeColorSpace, Walk::kParamStrokeColor, Ops::kOperator_CS, Ops::kOperator_SC,
    Ops::kOperator_SCN,           Ops::kOperator_G,        Ops::kOperator_RG, Ops::kOperator_K};
const PathToken::Side kPathtokenFill{Walk::kParamFillColorSpace, Walk::kParamFillColor, Ops::kOperator_cs,
                                     Ops::kOperator_sc,          Ops::kOperator_scn,    Ops::kOperator_g,
                                     Ops::kOperator_rg,          Ops::kOperator_k};

const PathToken::Side& StrokeSide() { return kStroke; }
const PathToken::Side& FillSide() { return kPathtokenFill; }

// Reading and writing the operands of the colour operators, one template per operand
// layout; the stroke and fill classes of each layout share it.
template <class Op>
std::vector<double> CountedValues(const Op& op) {
  // At most four values are read, whatever the count says; SetCountedValues keeps to the same
  // limit.
  return std::vector<double>(op.values, op.values + std::min<std::size_t>(op.count, 4));
}
template <class Op>
void SetCountedValues(Op& op, const std::vector<double>& values) {
  // The operator's count is left as it is, so values beyond the new ones keep their old contents:
  // writing three values into an operator that holds four leaves the fourth in place.
  for (std::size_t k = 0; k < values.size() && k < 4; ++k) op.values[k] = values[k];
}
template <class Op>
void SetComponents(Op& op, const std::vector<double>& values) {
  // The loop stops at the shorter of the two lists and never grows the operand list.
  for (std::size_t k = 0; k < values.size() && k < op.components.size(); ++k) op.components[k] = values[k];
}
template <class Op>
std::vector<double> Rgb(const Op& op) {
  return {op.red, op.green, op.blue};
}
template <class Op>
void SetRgb(Op& op, const std::vector<double>& v) {
  // The size of v is not checked here, so the caller must pass at least three values.
  op.red = v[0];
  op.green = v[1];
  op.blue = v[2];
}
template <class Op>
std::vector<double> Cmyk(const Op& op) {
  return {op.cyan, op.magenta, op.yellow, op.black};
}
template <class Op>
void SetCmyk(Op& op, const std::vector<double>& v) {
  // Needs at least four values, again without a check.
  op.cyan = v[0];
  op.magenta = v[1];
  op.yellow = v[2];
  op.black = v[3];
}

// The values of a colour operator of `side`, in order; false for another operator.
bool ValuesOf(const PathToken::Side& side, const Ops::Operator& op, std::vector<double>& values) {
  // Only ids of the given side get past this test. A fill operator met while looking for a stroke
  // colour is therefore refused, and so is the operator that merely sets the space.
  const std::int32_t id = op.GetId();
  if (id != side.sc && id != side.scn && id != side.gray && id != side.rgb && id != side.cmyk) {
    values.clear();
    return false;
  }
  switch (id) {
    case Ops::kOperator_SC:
      values = CountedValues(static_cast<const Ops::Operator_SC&>(op));
      break;
    case Ops::kOperator_sc:
      values = CountedValues(static_cast<const Ops::Operator_sc&>(op));
      break;
    case Ops::kOperator_SCN: {
      const auto& components = static_cast<const Ops::Operator_SCN&>(op).components;
      values.assign(components.begin(), components.end());
      break;
    }
    case Ops::kOperator_scn: {
      const auto& components = static_cast<const Ops::Operator_scn&>(op).components;
      values.assign(components.begin(), components.end());
      break;
    }
    case Ops::kOperator_G:
      values = {static_cast<const Ops::Operator_G&>(op).gray};
      break;
    case Ops::kOperator_g:
      values = {static_cast<const Ops::Operator_g&>(op).gray};
      break;
    case Ops::kOperator_RG:
      values = Rgb(static_cast<const Ops::Operator_RG&>(op));
      break;
    case Ops::kOperator_rg:
      values = Rgb(static_cast<const Ops::Operator_rg&>(op));
      break;
    case Ops::kOperator_K:
      values = Cmyk(static_cast<const Ops::Operator_K&>(op));
      break;
    default:
      // The id test above leaves k as the one id without its own case, which is what makes this
      // cast valid. A new id in that test needs a case here too.
      values = Cmyk(static_cast<const Ops::Operator_k&>(op));
      break;
  }
  return true;
}

// True when the colour operator `op` of `side` can take `count` new values of a colour in
// a space of `family` in place: a device family's own operator or an SC/SCN holding at
// least that many values; for the CIE and ICC families only an SC/SCN holding exactly as
// many.
bool CanWrite(const PathToken::Side& side, const Ops::Operator& op, std::uint32_t family, std::size_t count) {
  const std::int32_t id = op.GetId();
  std::vector<double> held;
  // This also refuses a CS or cs reported as the colour's setter: it has no values to overwrite,
  // so SetColor goes on to insert an operator.
  if (!ValuesOf(side, op, held)) return false;
  const bool component = id == side.sc || id == side.scn;
  switch (family) {
    case Sarn::ColorSpace::kDeviceGray:
      // A held count above the needed one is accepted because Write replaces the leading values
      // only. For one gray value, both a G and an SC holding one value qualify, while an RG does
      // not.
      return (id == side.gray || component) && held.size() >= count;
    case Sarn::ColorSpace::kDeviceRGB:
      return (id == side.rgb || component) && held.size() >= count;
    case Sarn::ColorSpace::kDeviceCMYK:
      return (id == side.cmyk || component) && held.size() >= count;
    case Sarn::ColorSpace::kCalGray:
    case Sarn::ColorSpace::kCalRGB:
    case Sarn::ColorSpace::kLab:
    case Sarn::ColorSpace::kICCBased:
      // Device operators are excluded here because writing into an rg, for instance, would paint
      // in DeviceRGB and not in the CIE or ICC space. The count must match exactly: three values
      // do not go into an SCN that holds four.
      return component && held.size() == count;
    default:
      // Any other family makes SetColor insert a new operator.
      return false;
  }
}

// Overwrites the first values of a colour operator with `values` (CanWrite said it fits).
void Write(Ops::Operator& op, const std::vector<double>& values) {
  // The operator keeps its kind and its number of operands; only the numbers change. The
  // fixed-layout cases index values directly, so they rely on CanWrite having compared the counts
  // first.
  switch (op.GetId()) {
    case Ops::kOperator_SC:
      SetCountedValues(static_cast<Ops::Operator_SC&>(op), values);
      break;
    case Ops::kOperator_sc:
      SetCountedValues(static_cast<Ops::Operator_sc&>(op), values);
      break;
    case Ops::kOperator_SCN:
      SetComponents(static_cast<Ops::Operator_SCN&>(op), values);
      break;
    case Ops::kOperator_scn:
      SetComponents(static_cast<Ops::Operator_scn&>(op), values);
      break;
    case Ops::kOperator_G:
      static_cast<Ops::Operator_G&>(op).gray = values[0];
      break;
    case Ops::kOperator_g:
      static_cast<Ops::Operator_g&>(op).gray = values[0];
      break;
    case Ops::kOperator_RG:
      SetRgb(static_cast<Ops::Operator_RG&>(op), values);
      break;
    case Ops::kOperator_rg:
      SetRgb(static_cast<Ops::Operator_rg&>(op), values);
      break;
    case Ops::kOperator_K:
      SetCmyk(static_cast<Ops::Operator_K&>(op), values);
      break;
    case Ops::kOperator_k:
      SetCmyk(static_cast<Ops::Operator_k&>(op), values);
      break;
    default:
      break;
  }
}

// A new device colour operator of `side` for the values of a gray, RGB or CMYK colour.
Ops::Operator* NewDeviceOperator(const PathToken::Side& side, const std::vector<double>& v) {
  // The gray operator's id tells the two sides apart, as each Side holds a different one.
  const bool stroke = side.gray == Ops::kOperator_G;
  // The number of values selects the operator: one gives G or g, three give RG or rg. Anything
  // else is taken as four, so a list of another length would be read past its end.
  switch (v.size()) {
    case 1:
      return stroke ? static_cast<Ops::Operator*>(new Ops::Operator_G(v[0])) : new Ops::Operator_g(v[0]);
    case 3:
      return stroke ? static_cast<Ops::Operator*>(new Ops::Operator_RG(v[0], v[1], v[2]))
                    : new Ops::Operator_rg(v[0], v[1], v[2]);
    default:
      return stroke ? static_cast<Ops::Operator*>(new Ops::Operator_K(v[0], v[1], v[2], v[3]))
                    : new Ops::Operator_k(v[0], v[1], v[2], v[3]);
  }
}

// Builds an SCN or scn, which in PDF takes colours in every kind of space, ICCBased included,
// where SC does not. It names no space, so the values count in whichever space is in force where
// it is inserted.
Ops::Operator* NewComponentOperator(const PathToken::Side& side, const std::vector<double>& v) {
  Ops::RealList components(v.begin(), v.end());
  if (side.scn == Ops::kOperator_SCN) return new Ops::Operator_SCN(std::move(components), String());
  return new Ops::Operator_scn(std::move(components), String());
}

}  // namespace

PathToken::PathToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position,
                     std::int32_t kind)
    : Token(std::move(core), std::move(content), position, kind) {}

void PathToken::GetStrokeColor(Position& spacePosition, Position& colorPosition, SpacePtr& space,
                               std::vector<double>& components) {
  // The function name travels along so that an error raised in the shared code carries the name of
  // the public method that was called.
  GetColor(StrokeSide(), spacePosition, colorPosition, space, components, kGetStrokeColor);
}

void PathToken::GetStrokeColor(std::int32_t format, std::int32_t choice, std::vector<double>& components) {
  GetConvertedColor(StrokeSide(), format, choice, components, kGetStrokeColor);
}

void PathToken::GetFillColor(Position& spacePosition, Position& colorPosition, SpacePtr& space,
                             std::vector<double>& components) {
  GetColor(FillSide(), spacePosition, colorPosition, space, components, kGetFillColor);
}

void PathToken::GetFillColor(std::int32_t format, std::int32_t choice, std::vector<double>& components) {
  GetConvertedColor(FillSide(), format, choice, components, kGetFillColor);
}

void PathToken::SetStrokeColor(std::int32_t format, std::int32_t choice,
                               const std::vector<double>& components) {
  SetColor(StrokeSide(), format, choice, components, kSetStrokeColor);
}

void PathToken::SetFillColor(std::int32_t format, std::int32_t choice,
                             const std::vector<double>& components) {
  SetColor(FillSide(), format, choice, components, kSetFillColor);
}

void PathToken::ResetPropertiesToDefaults() {
  CheckNotNull(kPathtokenResetPropertiesToDefaults);
  Token::ResetPropertiesToDefaults();
  // Reading and writing go through the same profile, so the comparison with black and the colour
  // set afterwards are in the same terms.
  const std::int32_t profile = GetDefaultRGBProfile();
  const std::vector<double> black{0, 0, 0};
  std::vector<double> current;
  GetStrokeColor(30, profile, current);
  // The comparison is exact: 0, 0, 0 leaves the content alone, while 0, 0, 0.001 causes an edit.
  // Skipping a colour that is already black avoids needless new operators.
  if (current != black) SetStrokeColor(30, profile, black);
  GetFillColor(30, profile, current);
  if (current != black) SetFillColor(30, profile, black);
}

// Finds the colour in force by two separate backward searches, one for the space and one for the
// colour. After "/Cs1 cs 0.5 scn" they end at different operators; after "1 0 0 rg" both end at
// the rg. The results are in the space's own components, unconverted.
void PathToken::GetColor(const Side& side, Position& spacePosition, Position& colorPosition, SpacePtr& space,
                         std::vector<double>& components, const char* function) {
  CheckNotNull(function);
  components.clear();
  space = SpacePtr();
  auto& list = GetContent()->GetOperators().operators;
  const Position own = GetPosition();
  // The end of the list stands for "never set" in both outputs, and the code below tests for it
  // before any dereference.
  spacePosition = list.end();
  colorPosition = list.end();
  // The search starts right before the token's operator; a token that opens the content has
  // nothing before it and paints in the initial colour.
  if (own != list.begin()) {
    const Position start = std::prev(own);
    spacePosition = GetParamChangingOp(start, side.spaceBit);
    colorPosition = GetParamChangingOp(start, side.colorBit);
  }

  // PDF starts each page in DeviceGray, so this is the space when no operator has chosen one.
  if (spacePosition == list.end()) {
    space = NewSpace(Sarn::ColorSpace::kDeviceGray);
  } else {
    const Ops::Operator& op = **spacePosition;
    const std::int32_t id = op.GetId();
    // The device operators imply their space by their id, so only CS and cs need a name looked up.
    if (id == side.gray) {
      space = NewSpace(Sarn::ColorSpace::kDeviceGray);
    } else if (id == side.rgb) {
      space = NewSpace(Sarn::ColorSpace::kDeviceRGB);
    } else if (id == side.cmyk) {
      space = NewSpace(Sarn::ColorSpace::kDeviceCMYK);
    } else if (id == side.spaceOp) {
      const String& name = id == Ops::kOperator_CS ? static_cast<const Ops::Operator_CS&>(op).name
                                                   : static_cast<const Ops::Operator_cs&>(op).name;
      space = SpaceOfName(ToStdString(name), *GetContent(), function);
    } else {
      throw Error(ERR_INCONSISTENCY, function, __LINE__, id, "an operator that sets no colour space");
    }
  }

  // Choosing a space resets the colour to that space's initial one. A CS or cs as the last setter
  // therefore means that no colour was given since, and its operand is a name that ValuesOf could
  // not read as numbers.
  if (colorPosition == list.end() || (*colorPosition)->GetId() == side.spaceOp) {
    GetCore()->GetColors().GetDefaultColor(space, components);
  } else {
    std::vector<double> values;
    // An operator that the search reports but ValuesOf does not know ends in an error instead of
    // an empty colour.
    if (!ValuesOf(side, **colorPosition, values)) {
      throw Error(ERR_INCONSISTENCY, function, __LINE__, (*colorPosition)->GetId(),
                  "an operator that sets no colour");
    }
    components = std::move(values);
  }
}

void PathToken::GetConvertedColor(const Side& side, std::int32_t format, std::int32_t choice,
                                  std::vector<double>& components, const char* function) {
  Position spacePosition;
  Position colorPosition;
  SpacePtr space;
  // The colour is first read in its own space into a separate list, so the caller's list receives
  // converted values only. The two positions are needed by SetColor, not here.
  std::vector<double> raw;
  GetColor(side, spacePosition, colorPosition, space, raw, function);
  components.clear();
  GetCore()->GetColors().ConvertColor(space, raw, format, choice, components, {}, {});
}

// Chooses between three edits: a new device operator when the space in force cannot serve, an
// in-place rewrite when nobody else depends on the colour, and otherwise a new component operator
// in the same space. Each route converts and checks its values before it touches the content.
void PathToken::SetColor(const Side& side, std::int32_t format, std::int32_t choice,
                         const std::vector<double>& components, const char* function) {
  CheckNotNull(function);
  if (!AllFinite(components))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a NaN or infinite component");
  // For example, format 30 needs exactly three components; two or four are refused here, before
  // the content is searched.
  if (components.size() != Colors::GetNumberOfComponents(format)) {
    throw Error(ERR_WRONG_PARAM, function, __LINE__, static_cast<std::int64_t>(components.size()),
                "the component count does not match the format");
  }
  Position spacePosition;
  Position colorPosition;
  SpacePtr space;
  std::vector<double> current;
  GetColor(side, spacePosition, colorPosition, space, current, function);
  const Colors& colors = GetCore()->GetColors();
  Content& content = *GetContent();
  const auto& list = content.GetOperators().operators;

  // A special space, or a one-component space given an RGB or CMYK colour: the token gets a
  // device colour of the format's own family.
  const bool special = IsSpecialColorSpace(space);
  // One component cannot carry a hue, so red in format 30 over a one-component space becomes a new
  // RG or rg and is not flattened to gray. Gray input in format 20 stays in that space unless the
  // space is special.
  if (special || (colors.GetNumberOfComponents(space) == 1 && (format == 30 || format == 40))) {
    // Formats 20 and 30 are named; what remains is treated as CMYK.
    const std::uint32_t family = format == 20   ? Sarn::ColorSpace::kDeviceGray
                                 : format == 30 ? Sarn::ColorSpace::kDeviceRGB
                                                : Sarn::ColorSpace::kDeviceCMYK;
    std::vector<double> converted;
    colors.ConvertColor(format, choice, components, NewSpace(family), converted, {}, {});
    if (!AllFinite(converted))
      throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the converted colour is not finite");
    // The pair has to exist before the operator is inserted. GetTokenFirstOp is asked only
    // afterwards, so the insertion point reflects the list as InsertQPair left it.
    if (!IsGSParmSafeToChange(GetPosition(), *this, side.Both(), false)) InsertQPair();
    content.InsertOperator(GetTokenFirstOp(), NewDeviceOperator(side, converted));
    return;
  }

  std::vector<double> values;
  colors.ConvertColor(format, choice, components, space, values, {}, {});
  if (!AllFinite(values))
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the converted colour is not finite");

  // In place: the colour operator in force is one of the family's and nobody else uses the
  // colour it sets.
  const std::uint32_t family = space->FamilyCode;
  if (colorPosition != list.end() && CanWrite(side, **colorPosition, family, values.size())) {
    const bool rgbOrCie = family != Sarn::ColorSpace::kDeviceGray && family != Sarn::ColorSpace::kDeviceCMYK;
    const std::uint64_t mask = rgbOrCie ? side.colorBit : side.Both();
    // The test starts after the colour operator, since what matters is who uses the colour from
    // there on. If another painting operator does, control falls through to the insertion below
    // and the old operator stays as it is.
    if (IsGSParmSafeToChange(std::next(colorPosition), *this, mask, false)) {
      // The backup comes before Write, while the operator still holds its old values.
      content.BackupOperator(colorPosition, Content::kChanged);
      Write(**colorPosition, values);
      return;
    }
  }

  // Otherwise a new colour in the space in force, right before the token.
  if (!IsGSParmSafeToChange(GetPosition(), *this, side.Both(), false)) InsertQPair();
  content.InsertOperator(GetTokenFirstOp(), NewComponentOperator(side, values));
}

}  // namespace Velmora::Mosk::DAL
