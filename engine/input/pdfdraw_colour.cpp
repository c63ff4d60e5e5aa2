// The colour operators of the PDF page drawer: the stroking and filling colour spaces and
// colours of the drawing state, every colour kept as ARGB through the document's colour
// management; a pattern stands as grey.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/input/pdfresource.h"
#include "pdf/colour/colors.h"
#include "pdf/content/operator_colour.h"
#include "pdf/typed/resources/colorspace.h"

namespace Velmora::Tolk::PDF {

namespace {

namespace Ops = Mosk::Sarn::Content;
using Mosk::Sarn::ColorSpace;

// Turns the PDF colour operators into the ARGB stroke and fill colours of the current graphics
// state. SetColour sorts the operators, and the colour space of the chosen side must be in the
// state before SetColourFromValues runs, because that method reads it from there to check and
// convert the components. SetColourSpace and SetDeviceColour store the space first for this
// reason. A pattern space takes a short cut: it stores a fixed grey and raises patternColourInUse,
// which the path painting reads.
constexpr std::uint32_t kPatternGrey = 0xff808080;

bool ColourIsPattern(const GraphicsState::ColorSpacePtr& space) {
  return space.IsNotNull() && space->FamilyCode == ColorSpace::kPattern;
}

// Scales by 255 and cuts off the fraction, so 0.5 gives 127 and not 128. The negated comparison
// also sends a NaN to 0, which keeps it away from the integer cast.
std::uint32_t ColourByte(double value) {
  // Values outside 0 to 1 cannot come from the conversion; held to a byte all the same.
  if (!(value > 0)) return 0;
  if (value >= 1) return 255;
  return static_cast<std::uint32_t>(value * 255.0);
}

}  // namespace

void Draw::SetColourFromValues(bool stroke, const std::vector<double>& values) {
  static constexpr const char* kFunction = "Velmora::Tolk::PDF::Draw::SetColour";
  GraphicsState& gs = *state;
  const GraphicsState::ColorSpacePtr& space = stroke ? gs.strokeColourSpace : gs.fillColourSpace;
  // The number of values must match the component count of the space exactly, three for an RGB
  // space for example. A pattern space has no plain components, so it is refused here and callers
  // must turn it away beforehand.
  if (space.IsNull() || ColourIsPattern(space) || values.empty() ||
      values.size() != gs.colours->GetNumberOfComponents(space)) {
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  }
  std::vector<double> rgb;
  if (!gs.colours->ConvertColor(space, values, 30, 3, rgb, {}, {}) || rgb.size() < 3) {
    throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  }
  // Packs opaque ARGB with red in bits 16 to 23: the result (1, 0.5, 0) becomes 0xffff7f00. The
  // alpha of the side being set is put in afterwards by WithAlpha.
  const std::uint32_t colour = 0xff000000u | ColourByte(rgb[0]) << 16 | ColourByte(rgb[1]) << 8 | ColourByte(rgb[2]);
  if (stroke) {
    gs.strokeColour = GraphicsState::WithAlpha(colour, gs.strokeAlpha);
  } else {
    gs.fillColour = GraphicsState::WithAlpha(colour, gs.fillAlpha);
  }
}

// Selects a named space for one side and resets that side's colour to the default of the space. An
// unknown name falls back to device grey instead of failing.
void Draw::SetColourSpace(bool stroke, const std::string& name) {
  GraphicsState& gs = *state;
  GraphicsState::ColorSpacePtr space = resourceTable ? resourceTable->GetObjectNamedColorSpace(name) : nullptr;
  // Without resources a name means what an unknown name means.
  if (space.IsNull()) space = GraphicsState::ColorSpacePtr(new ColorSpace(ColorSpace::kDeviceGray));
  (stroke ? gs.strokeColourSpace : gs.fillColourSpace) = space;
  // A pattern has no default colour to convert, so this branch must return before GetDefaultColor
  // and SetColourFromValues, which would throw for it.
  if (space->FamilyCode == ColorSpace::kPattern) {
    patternColourInUse = true;
    if (pdfDocument->GetOptions().GetShadingTilingOn()) {
      pdfPage->hasBackgroundGraphics = true;
      pdfPage->hasShading = true;
    }
    if (stroke) {
      gs.strokeColour = GraphicsState::WithAlpha(kPatternGrey, gs.strokeAlpha);
    } else {
      gs.fillColour = GraphicsState::WithAlpha(kPatternGrey, gs.fillAlpha);
    }
    return;
  }
  std::vector<double> values;
  gs.colours->GetDefaultColor(space, values);
  SetColourFromValues(stroke, values);
  // One flag serves both sides. It is cleared only if the other side holds no pattern; otherwise
  // choosing a plain stroke space would make a pattern fill look like a plain one.
  if (!ColourIsPattern(stroke ? gs.fillColourSpace : gs.strokeColourSpace)) patternColourInUse = false;
}

// Serves the operators that name space and colour at once. The present space object is kept when
// its family already matches, which saves an allocation for each repeated operator.
void Draw::SetDeviceColour(bool stroke, std::uint32_t family, std::vector<double> values) {
  GraphicsState& gs = *state;
  GraphicsState::ColorSpacePtr& space = stroke ? gs.strokeColourSpace : gs.fillColourSpace;
  if (space.IsNull() || space->FamilyCode != family) space = GraphicsState::ColorSpacePtr(new ColorSpace(family));
  SetColourFromValues(stroke, values);
}

void Draw::SetColour(const Operator& op) {
  GraphicsState& gs = *state;
  switch (op.GetId()) {
    case Ops::kOperator_CS: {
      const Mosk::String& name = static_cast<const Ops::Operator_CS&>(op).name;
      SetColourSpace(true, std::string(name.data(), name.size()));
      break;
    }
    case Ops::kOperator_cs: {
      const Mosk::String& name = static_cast<const Ops::Operator_cs&>(op).name;
      SetColourSpace(false, std::string(name.data(), name.size()));
      break;
    }
    case Ops::kOperator_SC: {
      const auto& sc = static_cast<const Ops::Operator_SC&>(op);
      // No more than four values are copied, so a space with more components fails the count test
      // in SetColourFromValues.
      SetColourFromValues(true, std::vector<double>(sc.values, sc.values + std::min<std::uint8_t>(sc.count, 4)));
      break;
    }
    case Ops::kOperator_sc: {
      const auto& sc = static_cast<const Ops::Operator_sc&>(op);
      SetColourFromValues(false, std::vector<double>(sc.values, sc.values + std::min<std::uint8_t>(sc.count, 4)));
      break;
    }
    case Ops::kOperator_SCN: {
      // With a pattern current the grey stored by SetColourSpace stays; passing the components on
      // would throw.
      if (ColourIsPattern(gs.strokeColourSpace)) break;
      const auto& scn = static_cast<const Ops::Operator_SCN&>(op);
      SetColourFromValues(true, std::vector<double>(scn.components.begin(), scn.components.end()));
      break;
    }
    case Ops::kOperator_scn: {
      if (ColourIsPattern(gs.fillColourSpace)) break;
      const auto& scn = static_cast<const Ops::Operator_scn&>(op);
      SetColourFromValues(false, std::vector<double>(scn.components.begin(), scn.components.end()));
      break;
    }
    case Ops::kOperator_G:
      SetDeviceColour(true, ColorSpace::kDeviceGray, {static_cast<const Ops::Operator_G&>(op).gray});
      break;
    case Ops::kOperator_g:
      SetDeviceColour(false, ColorSpace::kDeviceGray, {static_cast<const Ops::Operator_g&>(op).gray});
      break;
    case Ops::kOperator_RG: {
      const auto& c = static_cast<const Ops::Operator_RG&>(op);
      SetDeviceColour(true, ColorSpace::kDeviceRGB, {c.red, c.green, c.blue});
      break;
    }
    case Ops::kOperator_rg: {
      const auto& c = static_cast<const Ops::Operator_rg&>(op);
      SetDeviceColour(false, ColorSpace::kDeviceRGB, {c.red, c.green, c.blue});
      break;
    }
    case Ops::kOperator_K: {
      const auto& c = static_cast<const Ops::Operator_K&>(op);
      SetDeviceColour(true, ColorSpace::kDeviceCMYK, {c.cyan, c.magenta, c.yellow, c.black});
      break;
    }
    case Ops::kOperator_k: {
      const auto& c = static_cast<const Ops::Operator_k&>(op);
      SetDeviceColour(false, ColorSpace::kDeviceCMYK, {c.cyan, c.magenta, c.yellow, c.black});
      break;
    }
    default:
      break;
  }
}

}  // namespace Velmora::Tolk::PDF
