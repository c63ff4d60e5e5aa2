#include "pdf/content/pathtoken.h"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "pdf/content/graphicsstatewalk.h"
#include "pdf/content/operator_colour.h"
#include "pdf/cos/classify.h"
#include "pdf/dal/core.h"
#include "pdf/dal/pagetree.h"
#include "pdf/dal/startup.h"
#include "pdf/error.h"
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
constexpr const char* kResetPropertiesToDefaults = "Velmora::Mosk::DAL::PathToken::ResetPropertiesToDefaults";

using SpacePtr = PathToken::SpacePtr;

SpacePtr NewSpace(std::uint32_t family) { return SpacePtr(new Sarn::ColorSpace(family)); }

// The space a colour-space operator names: the device names directly, any other through
// the colour-space map of the resources in force.
SpacePtr SpaceOfName(const std::string& name, const Content& content, const char* function) {
  if (name == "DeviceGray") return NewSpace(Sarn::ColorSpace::kDeviceGray);
  if (name == "DeviceRGB") return NewSpace(Sarn::ColorSpace::kDeviceRGB);
  if (COS::IsDeviceCMYK(name)) return NewSpace(Sarn::ColorSpace::kDeviceCMYK);
  if (name == "Pattern") {
    throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function, __LINE__, 0, "the colour is a pattern");
  }
  const auto resources = content.GetResources();
  if (resources.IsNull()) {
    throw Error(ERR_PDF_STRUCTURE, function, __LINE__, 0, "a named colour space without resources");
  }
  const Sarn::Memory::AutoLockPtr pin(resources);
  const auto& spaces = resources->ColorSpace;
  const auto found = spaces.find(std::string_view(name));
  if (found == spaces.end() || found->second.IsNull()) {
    throw Error(ERR_PDF_STREAM_CORRUPTED, function, __LINE__, 0, "the colour space is missing from the resources");
  }
  // A Pattern space under another name is a pattern all the same.
  if (found->second->FamilyCode == Sarn::ColorSpace::kPattern) {
    throw Error(ERR_PDF_UNSUPPORTED_FEATURE, function, __LINE__, 0, "the colour is a pattern");
  }
  return found->second;
}

bool AllFinite(const std::vector<double>& values) {
  for (const double value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace

// The operators and parameter bits of one side.
struct PathToken::Side {
  std::uint64_t spaceBit;
  std::uint64_t colorBit;
  std::int32_t spaceOp;  // CS / cs
  std::int32_t sc;       // SC / sc
  std::int32_t scn;      // SCN / scn
  std::int32_t gray;     // G / g
  std::int32_t rgb;      // RG / rg
  std::int32_t cmyk;     // K / k

  std::uint64_t Both() const { return spaceBit | colorBit; }
};

namespace {

const PathToken::Side kStroke{Walk::kParamStrokeColorSpace, Walk::kParamStrokeColor, Ops::kOperator_CS,
                              Ops::kOperator_SC, Ops::kOperator_SCN, Ops::kOperator_G, Ops::kOperator_RG,
                              Ops::kOperator_K};
const PathToken::Side kFill{Walk::kParamFillColorSpace, Walk::kParamFillColor, Ops::kOperator_cs,
                            Ops::kOperator_sc, Ops::kOperator_scn, Ops::kOperator_g, Ops::kOperator_rg,
                            Ops::kOperator_k};

const PathToken::Side& StrokeSide() { return kStroke; }
const PathToken::Side& FillSide() { return kFill; }

// The values of a colour operator of `side`, in order; false for another operator.
bool ValuesOf(const PathToken::Side& side, const Ops::Operator& op, std::vector<double>& values) {
  const std::int32_t id = op.GetId();
  values.clear();
  if (id == side.sc) {
    const auto count = side.sc == Ops::kOperator_SC ? static_cast<const Ops::Operator_SC&>(op).count
                                                     : static_cast<const Ops::Operator_sc&>(op).count;
    const double* v = side.sc == Ops::kOperator_SC ? static_cast<const Ops::Operator_SC&>(op).values
                                                    : static_cast<const Ops::Operator_sc&>(op).values;
    values.assign(v, v + std::min<std::size_t>(count, 4));
  } else if (id == side.scn) {
    const auto& components = side.scn == Ops::kOperator_SCN ? static_cast<const Ops::Operator_SCN&>(op).components
                                                             : static_cast<const Ops::Operator_scn&>(op).components;
    values.assign(components.begin(), components.end());
  } else if (id == side.gray) {
    values = {side.gray == Ops::kOperator_G ? static_cast<const Ops::Operator_G&>(op).gray
                                            : static_cast<const Ops::Operator_g&>(op).gray};
  } else if (id == side.rgb) {
    if (side.rgb == Ops::kOperator_RG) {
      const auto& rgb = static_cast<const Ops::Operator_RG&>(op);
      values = {rgb.red, rgb.green, rgb.blue};
    } else {
      const auto& rgb = static_cast<const Ops::Operator_rg&>(op);
      values = {rgb.red, rgb.green, rgb.blue};
    }
  } else if (id == side.cmyk) {
    if (side.cmyk == Ops::kOperator_K) {
      const auto& k = static_cast<const Ops::Operator_K&>(op);
      values = {k.cyan, k.magenta, k.yellow, k.black};
    } else {
      const auto& k = static_cast<const Ops::Operator_k&>(op);
      values = {k.cyan, k.magenta, k.yellow, k.black};
    }
  } else {
    return false;
  }
  return true;
}

// Writes `values` into the colour operator `op` of `side` in place: the first
// `values.size()` values of an SC or SCN, or all of a device operator. False, and nothing
// written, when the operator cannot hold them (it is not one of the family's operators, or
// holds fewer values).
bool CanWrite(const PathToken::Side& side, const Ops::Operator& op, std::uint32_t family, std::size_t count) {
  const std::int32_t id = op.GetId();
  std::vector<double> held;
  if (!ValuesOf(side, op, held)) return false;
  const bool component = id == side.sc || id == side.scn;
  switch (family) {
    case Sarn::ColorSpace::kDeviceGray:
      return (id == side.gray || component) && held.size() >= count;
    case Sarn::ColorSpace::kDeviceRGB:
      return (id == side.rgb || component) && held.size() >= count;
    case Sarn::ColorSpace::kDeviceCMYK:
      return (id == side.cmyk || component) && held.size() >= count;
    case Sarn::ColorSpace::kCalGray:
    case Sarn::ColorSpace::kCalRGB:
    case Sarn::ColorSpace::kLab:
    case Sarn::ColorSpace::kICCBased:
      return component && held.size() == count;
    default:
      return false;
  }
}

void Write(const PathToken::Side& side, Ops::Operator& op, const std::vector<double>& values) {
  const std::int32_t id = op.GetId();
  if (id == side.sc) {
    double* v = side.sc == Ops::kOperator_SC ? static_cast<Ops::Operator_SC&>(op).values
                                              : static_cast<Ops::Operator_sc&>(op).values;
    for (std::size_t k = 0; k < values.size() && k < 4; ++k) v[k] = values[k];
  } else if (id == side.scn) {
    auto& components = side.scn == Ops::kOperator_SCN ? static_cast<Ops::Operator_SCN&>(op).components
                                                       : static_cast<Ops::Operator_scn&>(op).components;
    for (std::size_t k = 0; k < values.size() && k < components.size(); ++k) components[k] = values[k];
  } else if (id == Ops::kOperator_G) {
    static_cast<Ops::Operator_G&>(op).gray = values[0];
  } else if (id == Ops::kOperator_g) {
    static_cast<Ops::Operator_g&>(op).gray = values[0];
  } else if (id == Ops::kOperator_RG) {
    auto& rgb = static_cast<Ops::Operator_RG&>(op);
    rgb.red = values[0];
    rgb.green = values[1];
    rgb.blue = values[2];
  } else if (id == Ops::kOperator_rg) {
    auto& rgb = static_cast<Ops::Operator_rg&>(op);
    rgb.red = values[0];
    rgb.green = values[1];
    rgb.blue = values[2];
  } else if (id == Ops::kOperator_K) {
    auto& k = static_cast<Ops::Operator_K&>(op);
    k.cyan = values[0];
    k.magenta = values[1];
    k.yellow = values[2];
    k.black = values[3];
  } else if (id == Ops::kOperator_k) {
    auto& k = static_cast<Ops::Operator_k&>(op);
    k.cyan = values[0];
    k.magenta = values[1];
    k.yellow = values[2];
    k.black = values[3];
  }
}

// A new device colour operator of `side` for the values of a gray, RGB or CMYK colour.
Ops::Operator* NewDeviceOperator(const PathToken::Side& side, const std::vector<double>& v) {
  const bool stroke = side.gray == Ops::kOperator_G;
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

void PathToken::SetStrokeColor(std::int32_t format, std::int32_t choice, const std::vector<double>& components) {
  SetColor(StrokeSide(), format, choice, components, kSetStrokeColor);
}

void PathToken::SetFillColor(std::int32_t format, std::int32_t choice, const std::vector<double>& components) {
  SetColor(FillSide(), format, choice, components, kSetFillColor);
}

void PathToken::ResetPropertiesToDefaults() {
  CheckNotNull(kResetPropertiesToDefaults);
  Token::ResetPropertiesToDefaults();
  const std::int32_t profile = GetDefaultRGBProfile();
  const std::vector<double> black{0, 0, 0};
  std::vector<double> current;
  GetStrokeColor(30, profile, current);
  if (current != black) SetStrokeColor(30, profile, black);
  GetFillColor(30, profile, current);
  if (current != black) SetFillColor(30, profile, black);
}

void PathToken::GetColor(const Side& side, Position& spacePosition, Position& colorPosition, SpacePtr& space,
                         std::vector<double>& components, const char* function) {
  CheckNotNull(function);
  components.clear();
  space = SpacePtr();
  auto& list = GetContent()->GetOperators().operators;
  const Position own = GetPosition();
  spacePosition = list.end();
  colorPosition = list.end();
  // The search starts right before the token's operator; a token that opens the content has
  // nothing before it and paints in the initial colour.
  if (own != list.begin()) {
    const Position start = std::prev(own);
    spacePosition = GetParamChangingOp(start, side.spaceBit);
    colorPosition = GetParamChangingOp(start, side.colorBit);
  }

  if (spacePosition == list.end()) {
    space = NewSpace(Sarn::ColorSpace::kDeviceGray);
  } else {
    const Ops::Operator& op = **spacePosition;
    const std::int32_t id = op.GetId();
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

  if (colorPosition == list.end() || (*colorPosition)->GetId() == side.spaceOp) {
    GetCore()->GetColors().GetDefaultColor(space, components);
  } else {
    std::vector<double> values;
    if (!ValuesOf(side, **colorPosition, values)) {
      throw Error(ERR_INCONSISTENCY, function, __LINE__, (*colorPosition)->GetId(), "an operator that sets no colour");
    }
    components = std::move(values);
  }
}

void PathToken::GetConvertedColor(const Side& side, std::int32_t format, std::int32_t choice,
                                  std::vector<double>& components, const char* function) {
  Position spacePosition;
  Position colorPosition;
  SpacePtr space;
  std::vector<double> raw;
  GetColor(side, spacePosition, colorPosition, space, raw, function);
  components.clear();
  GetCore()->GetColors().ConvertColor(space, raw, format, choice, components, {}, {});
}

void PathToken::SetColor(const Side& side, std::int32_t format, std::int32_t choice,
                         const std::vector<double>& components, const char* function) {
  CheckNotNull(function);
  if (!AllFinite(components)) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a NaN or infinite component");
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
  if (special || (colors.GetNumberOfComponents(space) == 1 && (format == 30 || format == 40))) {
    const std::uint32_t family = format == 20   ? Sarn::ColorSpace::kDeviceGray
                                 : format == 30 ? Sarn::ColorSpace::kDeviceRGB
                                                : Sarn::ColorSpace::kDeviceCMYK;
    std::vector<double> converted;
    colors.ConvertColor(format, choice, components, NewSpace(family), converted, {}, {});
    if (!AllFinite(converted)) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the converted colour is not finite");
    if (!IsGSParmSafeToChange(GetPosition(), *this, side.Both(), false)) InsertQPair();
    content.InsertOperator(GetTokenFirstOp(), NewDeviceOperator(side, converted));
    return;
  }

  std::vector<double> values;
  colors.ConvertColor(format, choice, components, space, values, {}, {});
  if (!AllFinite(values)) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the converted colour is not finite");

  // In place: the colour operator in force is one of the family's and nobody else uses the
  // colour it sets.
  const std::uint32_t family = space->FamilyCode;
  if (colorPosition != list.end() && CanWrite(side, **colorPosition, family, values.size())) {
    const bool rgbOrCie = family != Sarn::ColorSpace::kDeviceGray && family != Sarn::ColorSpace::kDeviceCMYK;
    const std::uint64_t mask = rgbOrCie ? side.colorBit : side.Both();
    if (IsGSParmSafeToChange(std::next(colorPosition), *this, mask, false)) {
      content.BackupOperator(colorPosition, Content::kChanged);
      Write(side, **colorPosition, values);
      return;
    }
  }

  // Otherwise a new colour in the space in force, right before the token.
  if (!IsGSParmSafeToChange(GetPosition(), *this, side.Both(), false)) InsertQPair();
  content.InsertOperator(GetTokenFirstOp(), NewComponentOperator(side, values));
}

}  // namespace Velmora::Mosk::DAL
