#pragma once
// The colour a colour operator sets, as the renderer puts it into its output. The renderer
// and the readers of what an appearance drew (a free text's words, for one) convert through
// this one function, so that a colour read back is the colour the page showed.
#include <cstdint>
#include <vector>

#include "pdf/colour/colors.h"

namespace Velmora::Mosk::DAL::Rendering {

// `components` of `space` (finite values, as many as the space takes) in `format` (20 gray,
// 30 RGB, 40 CMYK) under profile choice `choice`: DeviceGray and DeviceRGB meet without the
// profiles (a gray output takes an RGB colour's luma, an RGB output puts a gray on all three
// channels), every other pair goes through the colour management; the result is limited to
// 0..1. Errors of the colour management pass through.
std::vector<double> ConvertPaintColor(const Colors& colors, const Colors::SpacePtr& space,
                                      const std::vector<double>& components, std::int32_t format, std::int32_t choice,
                                      const Colors::FunctionPtr& blackGeneration,
                                      const Colors::FunctionPtr& undercolorRemoval);

}  // namespace Velmora::Mosk::DAL::Rendering
