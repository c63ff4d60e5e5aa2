#pragma once
// The graphics-state dependency walks of the content tokens, over a bare operator list.
//
// Sets of graphics-state parameters are 64-bit masks (the kParam constants below). Walking
// backwards, FindParamChangingOp finds the operator that last set one parameter at the
// level of the start (a saved-state block that closes before the start cannot reach it);
// walking forwards, IsParamSafeToChange tells whether changing some parameters at the start
// would disturb an operator that uses them, other than the token's own.
//
// A gs operator needs the resources of the content: they are asked for only when a walk
// meets one, and a walk that meets a gs without resources fails with ERR_PDF_STRUCTURE.
// The tokens (Velmora::Mosk::DAL::Token) forward to these walks and report their errors
// under their own operation names.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class Dictionary_GraphicsStateParameter;
class Dictionary_Resource;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::DAL {

namespace GraphicsStateWalk {

using OperatorList = Sarn::Content::Operators::OperatorList;
using Position = OperatorList::iterator;
using ResourceHandle = Sarn::SwapablePtr<Sarn::Dictionary_Resource>;
using ExtGStateHandle = Sarn::SwapablePtr<Sarn::Dictionary_GraphicsStateParameter>;
// The resources in force, asked for when a walk meets a gs; a null handle when there are none.
using ResourceGetter = std::function<ResourceHandle()>;
// Fetches the graphics-state parameter dictionary of a name and fails when the resources
// lack it (the document model's MapGSNameToGS).
using ExtGStateMapper = ExtGStateHandle (*)(const std::string& name, ResourceHandle resources);

// Graphics-state parameters.
constexpr std::uint64_t kParamCTM = 0x2;
constexpr std::uint64_t kParamStrokeColorSpace = 0x8;
constexpr std::uint64_t kParamStrokeColor = 0x10;
constexpr std::uint64_t kParamFillColorSpace = 0x20;
constexpr std::uint64_t kParamFillColor = 0x40;
constexpr std::uint64_t kParamLineWidth = 0x80;
constexpr std::uint64_t kParamLineCap = 0x100;
constexpr std::uint64_t kParamLineJoin = 0x200;
constexpr std::uint64_t kParamMiterLimit = 0x400;
constexpr std::uint64_t kParamDash = 0x800;
constexpr std::uint64_t kParamRenderingIntent = 0x1000;
constexpr std::uint64_t kParamStrokeAdjustment = 0x2000;
constexpr std::uint64_t kParamBlendMode = 0x4000;
constexpr std::uint64_t kParamSoftMask = 0x8000;
constexpr std::uint64_t kParamStrokeAlpha = 0x10000;
constexpr std::uint64_t kParamFillAlpha = 0x20000;
constexpr std::uint64_t kParamAlphaIsShape = 0x40000;
constexpr std::uint64_t kParamTextPosition = 0x80000;
constexpr std::uint64_t kParamCharSpacing = 0x100000;
constexpr std::uint64_t kParamWordSpacing = 0x200000;
constexpr std::uint64_t kParamHorizontalScaling = 0x400000;
constexpr std::uint64_t kParamLeading = 0x800000;
constexpr std::uint64_t kParamFont = 0x1000000;
constexpr std::uint64_t kParamTextRenderingMode = 0x2000000;
constexpr std::uint64_t kParamTextRise = 0x4000000;
constexpr std::uint64_t kParamTextKnockout = 0x8000000;
constexpr std::uint64_t kParamStrokeOverprint = 0x10000000;
constexpr std::uint64_t kParamFillOverprint = 0x20000000;
constexpr std::uint64_t kParamOverprintMode = 0x40000000;
constexpr std::uint64_t kParamBlackGeneration = 0x80000000;
constexpr std::uint64_t kParamUndercolorRemoval = std::uint64_t{1} << 32;
constexpr std::uint64_t kParamTransfer = std::uint64_t{1} << 33;
constexpr std::uint64_t kParamHalftone = std::uint64_t{1} << 34;
constexpr std::uint64_t kParamFlatness = std::uint64_t{1} << 35;
constexpr std::uint64_t kParamSmoothness = std::uint64_t{1} << 36;

// The parameters an operator reads when it runs (a pending one makes the operator depend on
// a change): 0 for operators that paint nothing.
std::uint64_t UseMask(std::int32_t id);
// The parameters an operator sets outright (gs excepted: that depends on its dictionary).
std::uint64_t SetMask(std::int32_t id);
// The parameters a graphics-state parameter dictionary sets: one bit for every entry it holds.
std::uint64_t ExtGStateMask(const Sarn::Dictionary_GraphicsStateParameter& state);

// The position of the nearest operator at or before `start` (the last operator when `start`
// is the end) that changes `parameter` at the level of `start`, or the end of the list.
// `parameter` must be one single bit among those that operators set directly (the CTM,
// colours and colour spaces, the line parameters and the text state); any other value is
// ERR_WRONG_PARAM with the value as the extra value. Every gs met at that level is looked
// up with `mapper`, whichever the parameter; it changes the line parameters and the font
// when its dictionary holds LW, LC, LJ, ML, D or Font.
Position FindParamChangingOp(OperatorList& list, Position start, std::uint64_t parameter,
                             const ResourceGetter& resources, ExtGStateMapper mapper);

// What FindParamChangingOp answers for every operator of `list` as `start`, in list order,
// from one forward pass: a saved-state block hands back at its Q the setter in force at its
// q, and a Q without its q leaves no setter. Every gs of the list is looked up, so a gs the
// walks would not all reach makes this fail (with its error) where they need not: callers
// then walk for each position. `parameter` is checked as FindParamChangingOp checks it.
std::vector<Position> FindParamChangingOps(OperatorList& list, std::uint64_t parameter,
                                           const ResourceGetter& resources, ExtGStateMapper mapper);

// True when changing the parameters of `mask` right before `start` disturbs no operator but
// the token's (at `token`; the end of the list for none): walking forwards from `start`
// (included), operators that set a parameter clear its bit, saved-state blocks restore the
// mask at their end, and the first operator that uses a pending parameter makes the answer
// false. The walk ends true at the end of the list, at the end of the block that holds
// `start`, when the mask is empty at the start's level, or at the token when `stopAtToken`
// is set. A gs whose name the ExtGState map lacks changes nothing.
bool IsParamSafeToChange(OperatorList& list, Position start, Position token, std::uint64_t mask, bool stopAtToken,
                         const ResourceGetter& resources);

}  // namespace GraphicsStateWalk

}  // namespace Velmora::Mosk::DAL
