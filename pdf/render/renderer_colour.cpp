// Colour spaces and colour operators of the renderer.
//
// Colours are converted at once into the output format's components through the document's
// colour management and kept so in the graphics state; conversions of colours of named
// spaces are cached. Operands are made finite first (a NaN or infinite component counts as
// 0), and converted components are limited to 0..1, so that no later conversion to an 8-bit
// channel sees a value out of range.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/content/operator.h"
#include "pdf/content/operator_colour.h"
#include "pdf/render/paintcolour.h"
#include "pdf/render/renderer.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streampatterntype1.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using namespace Sarn::Content;
using SpacePtr = Sarn::SwapablePtr<Sarn::ColorSpace>;

// The four names below are the function names passed to Error. The SC and sc pair also serves SCN,
// scn and the device operators G, RG and K with their fill forms, because all of these end in
// SetColor.
constexpr const char* kOperatorCS = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_CS";
constexpr const char* kOperatorcs = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_cs";
constexpr const char* kOperatorSC = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_SC";
constexpr const char* kOperatorsc = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_sc";

// Most entries the colour cache holds before it is emptied whole.
constexpr std::size_t kMaxColorCacheEntries = 10000;

SpacePtr NewSpace(std::uint32_t family) { return SpacePtr(new Sarn::ColorSpace(family)); }

// The device family and its name for a component count; false for another count.
bool DeviceFamilyOf(std::size_t count, std::uint32_t& family, const char*& name) {
  switch (count) {
    case 1:
      family = Sarn::ColorSpace::kDeviceGray;
      name = "DeviceGray";
      return true;
    case 3:
      family = Sarn::ColorSpace::kDeviceRGB;
      name = "DeviceRGB";
      return true;
    case 4:
      family = Sarn::ColorSpace::kDeviceCMYK;
      name = "DeviceCMYK";
      return true;
    // Family and name stay untouched here, so a caller may read them only after a true result; two
    // components, for instance, match no device space.
    default:
      return false;
  }
}

// Works on a copy, so the caller's operands keep their values. Finite values outside 0..1 pass
// through, because the range of a component depends on its colour space; only converted colours
// are limited.
std::vector<double> Finite(std::vector<double> values) {
  for (double& v : values)
    if (!std::isfinite(v)) v = 0;
  return values;
}

void LimitToUnit(std::vector<double>& values) {
  // std::clamp hands a NaN back unchanged, since both its comparisons fail, so NaN is tested
  // first. Infinities need no test: they clamp to 0 or 1.
  for (double& v : values) v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

template <class List>
std::vector<double> ToVector(const List& list) {
  return std::vector<double>(list.begin(), list.end());
}

// Copies by length rather than up to a terminator, so a name containing a zero byte stays whole.
std::string ToStd(const String& text) { return std::string(text.data(), text.size()); }

// Device gray and device RGB meet without the colour profiles: a gray output takes an RGB
// colour's luma (0.299 r + 0.587 g + 0.114 b, rounded to a channel), an RGB output puts a
// gray on all three channels. False for every other pair, which the colour management
// converts.
bool ConvertGrayAndRgb(std::uint32_t family, const std::vector<double>& components, std::int32_t format,
                       std::vector<double>& converted) {
  // The size test guards the three reads below; an RGB colour with another number of components is
  // left to the colour management.
  if (family == Sarn::ColorSpace::kDeviceRGB && components.size() == 3 && format == kFormatGray) {
    // The channel is rounded here; the gray painter truncates, so the real names the
    // middle of the channel's step.
    const int channel = MakeGray8FromRgb(components[0], components[1], components[2]).v;
    // Pure red gives 0.299 * 255 = 76.2, so channel 76 and the real 76.5 / 255 = 0.3, which
    // truncates back to 76. A bare 76 / 255 could land a hair low after the multiplication and
    // become 75. Channel 255 would give a value above 1, hence the minimum.
    converted.assign(1, std::min(1.0, (channel + 0.5) / 255.0));
    return true;
  }
  if (family == Sarn::ColorSpace::kDeviceGray && components.size() == 1 && format == kFormatRgb) {
    converted.assign(3, components[0]);
    LimitToUnit(converted);
    return true;
  }
  return false;
}

}  // namespace

// Converts one colour to the output format for SetColor, both for plain colours and for the
// underlying colour of a tiling pattern. The space must not be null, as its family is read at
// once. The profile choice and the two black functions matter only to the colour management; the
// gray and RGB shortcut does not use them.
std::vector<double> ConvertPaintColor(const Colors& colors, const Colors::SpacePtr& space,
                                      const std::vector<double>& components, std::int32_t format, std::int32_t choice,
                                      const Colors::FunctionPtr& blackGeneration,
                                      const Colors::FunctionPtr& undercolorRemoval) {
  std::vector<double> converted;
  if (!ConvertGrayAndRgb(space->FamilyCode, components, format, converted))
    colors.ConvertColor(space, components, format, choice, converted, blackGeneration, undercolorRemoval);
  LimitToUnit(converted);
  return converted;
}

// Turns each colour operator into a call of SelectColorSpace, SetColor or SetDeviceColor. The
// capital form sets the stroke side and the small form the fill side. Each cast relies on the
// operator's id matching its type.
void Renderer::OnColorOperator(const Sarn::Content::Operator& op) {
  // Operators met in either state are dropped whole: neither the colour space nor the colour
  // changes, and their operands are not checked.
  if (ClipPending || ColorOperatorsIgnored) return;
  switch (op.GetId()) {
    case kOperator_CS:
      SelectColorSpace(true, ToStd(static_cast<const Operator_CS&>(op).name));
      return;
    case kOperator_cs:
      SelectColorSpace(false, ToStd(static_cast<const Operator_cs&>(op).name));
      return;
    case kOperator_SC: {
      const auto& sc = static_cast<const Operator_SC&>(op);
      // At most four values are read, whatever count says. No pattern name goes along, so this
      // operator fails with ERR_WRONG_PARAM while a Pattern space is selected.
      SetColor(true, std::vector<double>(sc.values, sc.values + std::min<std::size_t>(sc.count, 4)), {});
      return;
    }
    case kOperator_sc: {
      const auto& sc = static_cast<const Operator_sc&>(op);
      SetColor(false, std::vector<double>(sc.values, sc.values + std::min<std::size_t>(sc.count, 4)), {});
      return;
    }
    case kOperator_SCN: {
      const auto& scn = static_cast<const Operator_SCN&>(op);
      // The pattern name is looked at only when the current space is Pattern; in another space the
      // components alone decide.
      SetColor(true, ToVector(scn.components), ToStd(scn.patternName));
      return;
    }
    case kOperator_scn: {
      const auto& scn = static_cast<const Operator_scn&>(op);
      SetColor(false, ToVector(scn.components), ToStd(scn.patternName));
      return;
    }
    case kOperator_G:
      SetDeviceColor(true, {static_cast<const Operator_G&>(op).gray});
      return;
    case kOperator_g:
      SetDeviceColor(false, {static_cast<const Operator_g&>(op).gray});
      return;
    case kOperator_RG: {
      const auto& c = static_cast<const Operator_RG&>(op);
      SetDeviceColor(true, {c.red, c.green, c.blue});
      return;
    }
    case kOperator_rg: {
      const auto& c = static_cast<const Operator_rg&>(op);
      SetDeviceColor(false, {c.red, c.green, c.blue});
      return;
    }
    case kOperator_K: {
      const auto& c = static_cast<const Operator_K&>(op);
      SetDeviceColor(true, {c.cyan, c.magenta, c.yellow, c.black});
      return;
    }
    case kOperator_k: {
      const auto& c = static_cast<const Operator_k&>(op);
      SetDeviceColor(false, {c.cyan, c.magenta, c.yellow, c.black});
      return;
    }
    default:
      return;
  }
}

// Makes the named space current for one side, gives that side the space's initial colour and then
// drops its tiling and shading patterns. The device names and Pattern are recognised before the
// resources are searched, so a resource of the same name is not reached.
void Renderer::SelectColorSpace(bool stroke, const std::string& name) {
  const char* function = stroke ? kOperatorCS : kOperatorcs;
  SpacePtr& space = stroke ? State.StrokeColorSpace : State.FillColorSpace;
  std::string& spaceName = stroke ? StrokeColorSpaceName : FillColorSpaceName;
  // The old space goes first, so an unknown name leaves this side with no space, and the null test
  // after the lookup can tell that nothing was found.
  space = SpacePtr();
  spaceName.clear();
  if (name == "DeviceGray") {
    space = NewSpace(Sarn::ColorSpace::kDeviceGray);
    spaceName = "DeviceGray";
  } else if (name == "DeviceRGB") {
    space = NewSpace(Sarn::ColorSpace::kDeviceRGB);
    spaceName = "DeviceRGB";
  } else if (name == "DeviceCMYK" || name == "CalCMYK") {
    // CalCMYK is handled as DeviceCMYK and takes its name too, so both share the same cached
    // colours.
    space = NewSpace(Sarn::ColorSpace::kDeviceCMYK);
    spaceName = "DeviceCMYK";
  } else if (name == "Pattern") {
    space = NewSpace(Sarn::ColorSpace::kPattern);
    spaceName = "Pattern";
  } else {
    if (Resources.IsNull()) throw Error(ERR_PDF_STRUCTURE, function, __LINE__);
    const auto& spaces = Resources->ColorSpace;
    const auto found = spaces.find(std::string_view(name));
    // A resource entry that holds a null handle counts as missing and ends in the same error as an
    // absent name.
    if (found != spaces.end() && found->second.IsNotNull()) {
      space = found->second;
      spaceName = name;
    }
  }
  if (space.IsNull()) throw Error(ERR_PDF_STRUCTURE, function, __LINE__);
  // A Pattern space has no initial colour here: the side keeps its previous colour until an
  // operator names a pattern.
  if (space->FamilyCode != Sarn::ColorSpace::kPattern) {
    std::vector<double> initial;
    Colors->GetDefaultColor(space, initial);
    // Space and name must already be in place, because SetColor reads both from the renderer: the
    // first to convert, the second as part of the cache key.
    SetColor(stroke, initial, {});
  }
  (stroke ? State.StrokeTilingPattern : State.FillTilingPattern) = nullptr;
  (stroke ? State.StrokeShadingPattern : State.FillShadingPattern) = nullptr;
}

// Selects the device space and sets the colour in one step, with the component count choosing the
// family: 1 gray, 3 RGB, 4 CMYK. The name changes together with the space, so that cached colours
// are filed under the right one.
void Renderer::SetDeviceColor(bool stroke, const std::vector<double>& components) {
  std::uint32_t family = 0;
  const char* name = nullptr;
  if (!DeviceFamilyOf(components.size(), family, name))
    throw Error(ERR_NOT_IMPLEMENTED, stroke ? kOperatorSC : kOperatorsc, __LINE__);
  (stroke ? StrokeColorSpaceName : FillColorSpaceName) = name;
  (stroke ? State.StrokeColorSpace : State.FillColorSpace) = NewSpace(family);
  SetColor(stroke, components, {});
}

// Sets the colour of one side in its current space. In a Pattern space it looks up the named
// pattern; in any other it converts the operands, or takes them from the cache, and applies the
// result.
void Renderer::SetColor(bool stroke, const std::vector<double>& operands, const std::string& patternName) {
  const char* function = stroke ? kOperatorSC : kOperatorsc;
  SpacePtr& space = stroke ? State.StrokeColorSpace : State.FillColorSpace;
  if (space.IsNull()) throw Error(ERR_MM_GENERAL_FAILURE, function, __LINE__);
  // Done before the cache key is built as well as before the conversion, so a key never holds a
  // NaN, which does not equal even itself.
  const std::vector<double> components = Finite(operands);

  if (space->FamilyCode == Sarn::ColorSpace::kPattern) {
    if (patternName.empty()) throw Error(ERR_WRONG_PARAM, function, __LINE__);
    if (Resources.IsNull()) throw Error(ERR_PDF_STRUCTURE, function, __LINE__);
    auto& tiling = stroke ? State.StrokeTilingPattern : State.FillTilingPattern;
    auto& shading = stroke ? State.StrokeShadingPattern : State.FillShadingPattern;
    const auto& patterns = Resources->Pattern;
    // Tiling patterns are searched first, so a name present in both maps gives the tiling pattern.
    if (const auto t = patterns.First.find(std::string_view(patternName)); t != patterns.First.end()) {
      tiling = t->second;
    } else if (const auto s = patterns.Second.find(std::string_view(patternName)); s != patterns.Second.end()) {
      shading = s->second;
    } else {
      throw Error(ERR_PDF_SYNTAX, function, __LINE__);
    }
    // The colour of an uncoloured tiling pattern, in the pattern space's underlying space;
    // the last one given serves both sides.
    if (!components.empty() && tiling.IsNotNull() && space->PatternBase.IsNotNull()) {
      std::vector<double> converted = ConvertPaintColor(*Colors, space->PatternBase, components, OutputFormat,
                                                        OutputProfile, State.BlackGeneration,
                                                        State.UndercolorRemoval);
      PatternStrokeColor = converted;
      PatternFillColor = std::move(converted);
    }
    // A pattern leaves the side's plain colour and the colour cache as they were, and
    // ApplyDeviceColor is not called.
    return;
  }

  if (components.empty()) throw Error(ERR_WRONG_PARAM, function, __LINE__);
  // When the operand count does not fit the space, the count wins: three operands in a
  // one-component space switch this side to DeviceRGB. As `space` is a reference, the graphics
  // state itself changes. Two operands in a three-component space match no device family and are
  // an error.
  if (components.size() != Colors->GetNumberOfComponents(space)) {
    std::uint32_t family = 0;
    const char* ignored = nullptr;
    if (!DeviceFamilyOf(components.size(), family, ignored)) throw Error(ERR_NOT_IMPLEMENTED, function, __LINE__);
    space = NewSpace(family);
  }
  const std::string& name = stroke ? StrokeColorSpaceName : FillColorSpaceName;
  std::vector<double>& color = stroke ? State.StrokeColor : State.FillColor;
  // The key pairs the finite but unconverted operands with the space's name, so equal numbers in
  // two differently named spaces stay apart.
  ColorCacheKey key(components, name);
  if (const auto cached = ColorCache.find(key); cached != ColorCache.end()) {
    color = cached->second;
  } else {
    std::vector<double> converted = ConvertPaintColor(*Colors, space, components, OutputFormat, OutputProfile,
                                                      State.BlackGeneration, State.UndercolorRemoval);
    // Copied, not moved, because the converted value may still go into the cache below.
    color = converted;
    // Without a name, colours of different spaces would share one key, so they are converted anew
    // each time.
    if (!name.empty()) {
      if (ColorCache.size() > kMaxColorCacheEntries) ColorCache.clear();
      ColorCache.emplace(std::move(key), std::move(converted));
    }
  }
  // Runs for cached and freshly converted colours alike, so a cache hit still reaches the output.
  ApplyDeviceColor(stroke, color, function);
}

}  // namespace Velmora::Mosk::DAL::Rendering
