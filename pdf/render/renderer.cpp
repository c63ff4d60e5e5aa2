/*
 * Draws a list of content operators into a caller's pixel array. Render checks its arguments,
 * RenderSteps resets the drawing state, builds the pipeline of the output format, sets up
 * transform and clip and paints background and grid, and IterateThroughOps then hands each
 * operator to Dispatch. An operator that fails is counted and left out, unless Ending or the
 * error's code says that the rendering must stop. Nested content runs through the same loop by way
 * of RunNestedOperators, which guards against cycles and excess depth. CleanUp drops the pipelines
 * and buffers whether RenderSteps returns or throws, so their lifetime is one Render call.
 */
#include "pdf/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "pdf/colour/colors.h"
#include "pdf/content/operator.h"
#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_image.h"
#include "pdf/content/operator_text.h"
#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/limits.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/streamxobjectpostscript.h"

namespace Velmora::Mosk::DAL::Rendering {

namespace {

constexpr const char* kRenderFunction = "Velmora::Mosk::DAL::Rendering::Renderer::Render";
constexpr const char* kIterateFunction = "Velmora::Mosk::DAL::Rendering::Renderer::IterateThroughOps";

using namespace Sarn::Content;

// The device rectangle of the draw area: X1, X2 across, Y1, Y2 up.
struct DeviceRect {
  double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
};

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double v) { return std::round(v); }

// The pixel array's own checks again: its members are public and may have been changed
// after construction.
void CheckPixArray(const PixArray& pixArray) {
  const std::int32_t bpp = BytesPerPixel(pixArray.Format);
  if (bpp == 0) throw Error(ERR_NOT_IMPLEMENTED, kRenderFunction, __LINE__);
  if (pixArray.Data == nullptr || pixArray.Width < 0 || pixArray.Height < 0) {
    throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__);
  }
  // The product is taken in 64 bits so that two large 32-bit sizes cannot wrap below the limit.
  // The casts rely on the test above having refused negative sizes; a width or height of 0 passes.
  if (std::uint64_t(pixArray.Width) * std::uint64_t(pixArray.Height) > Limits::kMaxPixels) {
    throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__, 0, "the array exceeds Limits::kMaxPixels");
  }
  // A stride may be negative, so its magnitude is compared: a row of 100 pixels at 3 bytes needs
  // at least 300 either way. Widening before llabs gives even the lowest 32-bit value a magnitude.
  if (std::llabs(std::int64_t(pixArray.Stride)) < std::int64_t(pixArray.Width) * bpp) {
    throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__, 0, "the stride is smaller than a row");
  }
}

// The order is x1, x2, y1, y2. Comparing the edges in Render would already refuse NaN, but not an
// infinite edge.
bool IsFiniteArea(const double (&area)[4]) {
  return std::isfinite(area[0]) && std::isfinite(area[1]) && std::isfinite(area[2]) && std::isfinite(area[3]);
}

// Hands every call on to the caller's monitor and notes when one of them raises, so that
// the operator loops, which leave out operators whose handlers fail, let an error of the
// monitor end the rendering wherever the call was made (also inside forms and glyphs).
class GuardedMonitor final : public Monitor {
 public:
  // Both arguments are kept as references and must outlive this object. RenderWithMonitor binds
  // `failed` to the renderer's Ending, which is how a raising monitor reaches SkipOperator.
  GuardedMonitor(Monitor& target, bool& failed) : target_(target), failed_(failed) {}

  // The answer true lets the operator paint; IterateThroughOps turns false into noPaint.
  bool ProcessOperator(const Sarn::Content::Operator& op) override {
    return Guard([&] { return target_.ProcessOperator(op); });
  }
  void EnteringXObjectForm(const std::string& name) override {
    Guard([&] { target_.EnteringXObjectForm(name); });
  }
  void ExitingXObjectForm(const std::string& name) override {
    Guard([&] { target_.ExitingXObjectForm(name); });
  }
  void EnteringType3Glyph() override {
    Guard([&] { target_.EnteringType3Glyph(); });
  }
  void ExitingType3Glyph() override {
    Guard([&] { target_.ExitingType3Glyph(); });
  }
  bool IsAborted() override {
    return Guard([&] { return target_.IsAborted(); });
  }
  void UsingTransparency(const std::string& kind) override {
    Guard([&] { target_.UsingTransparency(kind); });
  }

 private:
  // The return type is taken from the call, so one wrapper serves the methods that answer bool and
  // those that answer nothing.
  template <class F>
  auto Guard(F&& call) -> decltype(call()) {
    try {
      return call();
    } catch (...) {
      // The flag is set before the exception travels on, because a loop further out may catch it
      // as an ordinary Error and would otherwise skip it.
      failed_ = true;
      throw;
    }
  }

  Monitor& target_;
  bool& failed_;
};

// Whether any entry of `error` has `code`: intermediate handlers may have put entries of
// their own in front of the one raised first.
bool HasEntry(const Error& error, std::int32_t code) {
  for (std::uint8_t i = 0; i < error.GetCount(); ++i) {
    if (error.GetCode(i) == code) return true;
  }
  return false;
}

}  // namespace

// ---- construction ----

Renderer::Renderer(Sarn::Content::Operators* operators, const RenderOptions& options,
                   std::shared_ptr<DAL::Core> core, Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources)
    : Resources(std::move(resources)), OperatorList(operators), Options(options), Core(std::move(core)) {
  // Fonts, Functions and Colors point into objects reached through Core, so they are usable only
  // while Core is held.
  if (Core) {
    Fonts = &Core->GetFonts();
    Functions = &Core->GetFunctions();
    Colors = &Core->GetColors();
  }
}

Renderer::~Renderer() = default;

// ---- nested content ----

Renderer::NestedContent::NestedContent(Renderer& renderer, const void* identity)
    : renderer_(renderer), identity_(identity) {
  // The depth is tested before the identity is inserted, so a refusal for depth leaves nothing
  // behind in ContentInProgress. An identity already in the set means the content is reached from
  // inside itself, and entry is refused. A null identity skips that cycle test but still counts
  // towards the depth.
  if (renderer_.NestingDepth >= std::uint32_t(Limits::kMaxResourceDepth)) return;
  if (identity_ != nullptr && !renderer_.ContentInProgress.insert(identity_).second) return;
  ++renderer_.NestingDepth;
  entered_ = true;
}

Renderer::NestedContent::~NestedContent() {
  // A refused scope must undo nothing: erasing the identity here would remove the entry of the
  // outer run that still owns it, and the cycle test would stop working for that run.
  if (!entered_) return;
  --renderer_.NestingDepth;
  if (identity_ != nullptr) renderer_.ContentInProgress.erase(identity_);
}

// Returns false without running anything when the scope refuses entry. State itself is not put
// back here, only the stack and its two counters, so a caller that needs the current graphics
// state again has to keep it.
bool Renderer::RunNestedOperators(const void* identity, Sarn::Content::Operators& operators) {
  NestedContent scope(*this, identity);
  if (!scope.Entered()) return false;
  const std::uint32_t savedFloor = StackFloor;
  const std::uint64_t savedIgnored = IgnoredSaves;
  const std::size_t depth = StateStack.size();
  // The floor is raised to the present depth, which marks the entries below it as belonging to the
  // enclosing content.
  StackFloor = std::uint32_t(depth);
  IgnoredSaves = 0;
  auto restore = [&] {
    // Entries the nested content pushed and did not pop are dropped: with 2 on entry and 4 at the
    // end, the upper two go.
    if (StateStack.size() > depth) StateStack.resize(depth);
    StackFloor = savedFloor;
    IgnoredSaves = savedIgnored;
  };
  try {
    // The bookkeeping must be put back on failure too, because an enclosing loop may skip the
    // failed operator and go on with its own list.
    IterateThroughOps(operators);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return true;
}

// ---- constant alpha ----

void Renderer::NoteTransparency(std::uint32_t kind) {
  // Each kind is reported at most once in a rendering, as RenderSteps clears the bits. The bit is
  // set before the monitor is looked at, so the use is recorded without a monitor as well.
  if ((TransparencyUsed & kind) != 0) return;
  TransparencyUsed |= kind;
  if (RenderMonitor == nullptr) return;
  RenderMonitor->UsingTransparency(kind == kUsedConstantAlpha ? "constant-alpha"
                                   : kind == kUsedSoftMask    ? "soft-mask"
                                                              : "color-key-mask");
}

// At most one pipeline exists during a rendering, that of the output format; without one the call
// has no effect.
void Renderer::ApplyBlendMode(BlendMode mode) {
  if (GrayPipeline) GrayPipeline->Pixels.Mode = mode;
  if (RgbPipeline) RgbPipeline->Pixels.Mode = mode;
  if (CmykPipeline) CmykPipeline->Pixels.Mode = mode;
}

BlendMode Renderer::CurrentBlendMode() const {
  if (GrayPipeline) return GrayPipeline->Pixels.Mode;
  if (RgbPipeline) return RgbPipeline->Pixels.Mode;
  if (CmykPipeline) return CmykPipeline->Pixels.Mode;
  return BlendMode::Normal;
}

// The initialisers read the old opacity, alpha and blend mode before the body changes them. The
// new alpha is multiplied by OuterAlpha, so nested transparency accumulates: 0.5 inside 0.5 paints
// at 0.25.
Renderer::OpacityScope::OpacityScope(Renderer& renderer, double alpha)
    : renderer_(renderer),
      savedOpacity_(renderer.AlphaMask.mask_function().Opacity),
      savedAlpha_(renderer.PaintAlpha),
      savedMode_(renderer.CurrentBlendMode()) {
  // A blend mode set in the current state wins; Normal gives way to the mode of the enclosing
  // content.
  renderer.ApplyBlendMode(renderer.State.Blend != BlendMode::Normal ? renderer.State.Blend : renderer.OuterBlend);
  double a = alpha * renderer.OuterAlpha;
  if (!(a > 0)) a = 0;  // NaN too
  if (a > 1) a = 1;
  renderer.PaintAlpha = a;
  // The mask works on bytes, so the alpha is scaled and rounded: 0.25 becomes 64. The limits above
  // keep the result within 0..255.
  renderer.AlphaMask.mask_function().Opacity = unsigned(a * 255 + 0.5);
  if (a < 1) renderer.NoteTransparency(kUsedConstantAlpha);
}

// The values seen on entry come back, not fixed defaults, so scopes can nest as long as they end
// in reverse order.
Renderer::OpacityScope::~OpacityScope() {
  renderer_.ApplyBlendMode(savedMode_);
  renderer_.AlphaMask.mask_function().Opacity = savedOpacity_;
  renderer_.PaintAlpha = savedAlpha_;
}

// ---- colour on the solid renderers ----

void Renderer::ApplyDeviceColor(bool stroke, const std::vector<double>& color, const char* function) {
  // Missing components are filled so that an empty colour is black in each format: 0 for gray and
  // RGB, and 1 for the black ink of CMYK. Surplus components are ignored.
  auto component = [&color](std::size_t i, double otherwise) { return i < color.size() ? color[i] : otherwise; };
  switch (OutputFormat) {
    case kFormatGray: {
      // Gray is truncated where the other two formats round, so 0.5 becomes 127 here and 128
      // there.
      const agg::gray8 c = MakeGray8FromGray(component(0, 0));
      if (GrayPipeline) (stroke ? GrayPipeline->StrokeRenderer : GrayPipeline->FillRenderer).color(c);
      return;
    }
    case kFormatRgb: {
      const agg::rgba8 c = MakeRgba8(component(0, 0), component(1, 0), component(2, 0), 1.0);
      if (RgbPipeline) (stroke ? RgbPipeline->StrokeRenderer : RgbPipeline->FillRenderer).color(c);
      return;
    }
    case kFormatCmyk: {
      const agg::cmyka8 c = MakeCmyka8(component(0, 0), component(1, 0), component(2, 0), component(3, 1), 1.0);
      if (CmykPipeline) (stroke ? CmykPipeline->StrokeRenderer : CmykPipeline->FillRenderer).color(c);
      return;
    }
    default:
      throw Error(ERR_NOT_IMPLEMENTED, function, __LINE__);
  }
}

// ---- Render ----

void Renderer::RenderWithMonitor(PixArray pixArray, const double (&pageArea)[4], const double (&drawArea)[4],
                                 std::int32_t rotation, std::int32_t areaRounding, Monitor* monitor,
                                 std::uint32_t cancelInterval) {
  // The wrapper lives in this frame while RenderMonitor points to it, so the pointer is cleared on
  // both ways out.
  std::optional<GuardedMonitor> guarded;
  if (monitor != nullptr) guarded.emplace(*monitor, Ending);
  RenderMonitor = guarded ? &*guarded : nullptr;
  try {
    // No event is passed, which makes the operator loop ask the monitor's IsAborted instead. An
    // interval of 0 is accepted here and means that it is not asked.
    Render(std::move(pixArray), pageArea, drawArea, rotation, areaRounding, nullptr, cancelInterval);
  } catch (...) {
    RenderMonitor = nullptr;
    throw;
  }
  RenderMonitor = nullptr;
}

// The argument checks come before any member is changed, so a call refused by them leaves the
// renderer as it was and needs no CleanUp.
void Renderer::Render(PixArray pixArray, const double (&pageArea)[4], const double (&drawArea)[4],
                      std::int32_t rotation, std::int32_t areaRounding, EventPtr cancelEvent,
                      std::uint32_t cancelInterval) {
  // 1. A cancel event needs an interval.
  if (cancelEvent && cancelInterval == 0) throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__);
  // 2. Both areas must be proper rectangles.
  if (!IsFiniteArea(pageArea) || !(pageArea[1] > pageArea[0]) || !(pageArea[3] > pageArea[2])) {
    throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__);
  }
  if (!IsFiniteArea(drawArea) || !(drawArea[1] > drawArea[0]) || !(drawArea[3] > drawArea[2])) {
    throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__);
  }
  // 3. The draw area is clipped to the page area.
  double area[4] = {std::max(drawArea[0], pageArea[0]), std::min(drawArea[1], pageArea[1]),
                    std::max(drawArea[2], pageArea[2]), std::min(drawArea[3], pageArea[3])};
  // 4. The rotation, normalised to 0..359, must be a multiple of 90.
  std::int64_t turn = rotation;
  // The turn is held in 64 bits so that negating the lowest 32-bit value cannot overflow. For
  // example, 450 becomes 90, -90 becomes 359 - 89 = 270, and -360 becomes 359 - 359 = 0.
  if (turn > 359) turn %= 360;
  if (turn < 0) turn = 359 - ((-turn - 1) % 360);
  if (turn % 90 != 0) throw Error(ERR_WRONG_PARAM, kRenderFunction, __LINE__);
  CheckPixArray(pixArray);
  // 5. The output format.
  OutputFormat = pixArray.Format;
  OutputProfile = pixArray.Profile;
  CancelEvent = std::move(cancelEvent);
  CancelInterval = cancelInterval;
  try {
    double page[4] = {pageArea[0], pageArea[1], pageArea[2], pageArea[3]};
    RenderSteps(pixArray, page, area, std::int32_t(turn), areaRounding);
  } catch (...) {
    // CleanUp is noexcept and runs inside the handler, so the caught exception is still the
    // current one when RethrowAsError turns to it.
    CleanUp();
    RethrowAsError(kRenderFunction, __LINE__);
  }
  CleanUp();
}

// The pipelines go first because they were built over PixTarget and AlphaMask, which are detached
// after them. SkippedObjects, FirstSkipped and TransparencyUsed are left alone and keep this
// rendering's results until the next one starts.
void Renderer::CleanUp() noexcept {
  StateStack.clear();
  StateStack.shrink_to_fit();
  StackFloor = 0;
  IgnoredSaves = 0;
  CancelEvent.reset();
  CancelInterval = 0;
  GrayPipeline.reset();
  RgbPipeline.reset();
  CmykPipeline.reset();
  AlphaMask.attach(nullptr);
  AlphaMask.mask_function().Opacity = 255;
  PaintAlpha = 1.0;
  OuterAlpha = 1.0;
  OuterBlend = BlendMode::Normal;
  AlphaMaskBuffer.attach(nullptr, 0, 0, 0);
  // Swapping with an empty vector gives the storage back, where clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(AlphaMaskData);
  PixTarget.attach(nullptr, 0, 0, 0);
  // Target points to Render's own parameter and would dangle once that call returns.
  Target = nullptr;
  NestingDepth = 0;
  ContentInProgress.clear();
  Ending = false;
}

bool Renderer::SkipOperator(const Error& error) {
  // Ending is tested first because the error may have been wrapped on its way out; once set, it
  // makes each enclosing loop rethrow as well. The code may sit at any position in the error,
  // hence HasEntry.
  if (Ending || HasEntry(error, ERR_ABORTED) || HasEntry(error, ERR_NOT_ENOUGH_MEMORY)) {
    Ending = true;
    return false;
  }
  ++SkippedObjects;
  // Just the first failure is kept in full; later ones add to the count.
  if (FirstSkipped.IsEmpty()) FirstSkipped = error;
  return true;
}

// Relies on Render for checked arguments and for a rotation of 0, 90, 180 or 270. It may throw at
// any step and leaves the tidying to CleanUp.
void Renderer::RenderSteps(PixArray& pixArray, const double (&page)[4], const double (&area)[4],
                           std::int32_t rotation, std::int32_t areaRounding) {
  // 6. Drawing state.
  StateStack.clear();
  StackFloor = 0;
  IgnoredSaves = 0;
  SkippedObjects = 0;
  FirstSkipped.Clear();
  Ending = false;
  State.Reset();
  PathOpen = false;
  ClipPending = false;
  InTextObject = false;
  ColorOperatorsIgnored = false;
  CompatibilityDepth = 0;
  DrawingPatternCells = false;
  PatternColorsFixed = false;
  PaintAlpha = 1.0;
  OuterAlpha = 1.0;
  OuterBlend = BlendMode::Normal;
  TransparencyUsed = 0;
  AlphaMask.mask_function().Opacity = 255;
  NestingDepth = 0;
  ContentInProgress.clear();
  TextMatrix = Matrix();
  TextLineMatrix = Matrix();

  // 7. Text shown before any Tf uses Times-Roman.
  {
    auto* font = new Sarn::Dictionary_Font();
    Sarn::SwapablePtr<Sarn::Dictionary_Font> fallback(font);
    font->BaseFont = "Times-Roman";
    font->EncodingName = "WinAnsiEncoding";
    State.Font = std::move(fallback);
  }

  // 8. The pixel target, every byte of every row in the format's white, unless what the
  // array holds is to be drawn over.
  const std::int32_t width = pixArray.Width;
  const std::int32_t height = pixArray.Height;
  Target = &pixArray;
  PixTarget.attach(pixArray.Data, unsigned(width), unsigned(height), pixArray.Stride);
  if (Options.PaintBackground) {
    // In CMYK white is the absence of ink, so its bytes are 0 where gray and RGB have 255.
    const std::uint8_t white = pixArray.Format == kFormatCmyk ? 0 : 255;
    const std::size_t rowBytes = std::size_t(std::llabs(std::int64_t(pixArray.Stride)));
    // The fill covers the whole stride, padding included. AGG's row_ptr finds the row for a
    // negative stride too, so the loop needs no case for bottom-up arrays.
    for (std::int32_t y = 0; y < height; ++y) std::memset(PixTarget.row_ptr(y), white, rowBytes);
  }

  // 9. The alpha mask, without bytes until a tiling pattern fills a path: 255 everywhere.
  AlphaMask.attach(nullptr);

  // 10. The painting pipeline of the output format.
  switch (OutputFormat) {
    case kFormatGray:
      // Exactly one pipeline is made, and CleanUp has dropped the last one, which is what the null
      // tests in ApplyBlendMode and ApplyDeviceColor build on.
      GrayPipeline = std::make_unique<PipelineGray>(PixTarget, AlphaMask);
      break;
    case kFormatRgb:
      RgbPipeline = std::make_unique<PipelineRgb>(PixTarget, AlphaMask);
      break;
    case kFormatCmyk:
      CmykPipeline = std::make_unique<PipelineCmyk>(PixTarget, AlphaMask);
      break;
    default:
      throw Error(ERR_NOT_IMPLEMENTED, kRenderFunction, __LINE__);
  }

  // 11. Rasterizers and the current path.
  StrokeRasterizer.reset();
  FillRasterizer.reset();
  ClipRasterizer.reset();
  StrokeRasterizer.filling_rule(agg::fill_non_zero);
  FillRasterizer.filling_rule(agg::fill_non_zero);
  ClipRasterizer.filling_rule(agg::fill_non_zero);
  CurrentPath.remove_all();
  TextClipPath.remove_all();
  GlyphClipCoverage.prepare();
  GlyphClipRows.clear();
  GlyphClipPath.reset();
  GlyphClipReady = false;
  TextClipping = false;

  // 12. The page transform and the device rectangle of the draw area.
  const double x1 = page[0], x2 = page[1], y1 = page[2], y2 = page[3];
  const double W = width, H = height;
  const double sx = W / (x2 - x1);
  const double sy = H / (y2 - y1);
  // For a quarter turn the page's width runs along the array's height, so the scales are crossed.
  // A page of 600 by 800 units in an array of 800 by 600 pixels gives u = 600 / 600 = 1 and v =
  // 800 / 800 = 1.
  const double u = H / (x2 - x1);
  const double v = W / (y2 - y1);
  ScaleX = sx;
  ScaleY = sy;
  PageScale = std::max(sx, sy);
  double a1 = area[0], a2 = area[1], b1 = area[2], b2 = area[3];
  DeviceRect r;
  switch (rotation) {
    case 0:
      // Each matrix takes the page area onto 0..W by 0..H, and r is the draw area under the same
      // mapping. Here (x1, y1) lands on (0, 0) and (x2, y2) on (W, H).
      State.CTM = Matrix(sx, 0, 0, sy, -x1 * sx, -y1 * sy);
      r = {sx * (a1 - x1), sx * (a2 - x1), sy * (b1 - y1), sy * (b2 - y1)};
      break;
    case 90:
      // Page y runs along device X and page x runs down device Y: (x1, y1) lands on (0, H) and
      // (x2, y1) on (0, 0).
      State.CTM = Matrix(0, -u, v, 0, -y1 * v, H + x1 * u);
      // A reversed axis exchanges the edges: the larger a2 gives the smaller Y1, so that Y1 stays
      // below Y2.
      r = {v * (b1 - y1), v * (b2 - y1), u * (x2 - a2), u * (x2 - a1)};
      break;
    case 180:
      State.CTM = Matrix(-sx, 0, 0, -sy, W + x1 * sx, H + y1 * sy);
      r = {sx * (x2 - a2), sx * (x2 - a1), sy * (y2 - b2), sy * (y2 - b1)};
      break;
    default:  // 270
      State.CTM = Matrix(0, u, -v, 0, W + y1 * v, -x1 * u);
      r = {v * (y2 - b2), v * (y2 - b1), u * (a1 - x1), u * (a2 - x1)};
      break;
  }
  if (areaRounding != 0) {
    // Mode 1 rounds inwards, 2 outwards and 3 to the nearest: edges at 10.3 and 20.4 become
    // 11..20, 10..21 and 10..20. Another nonzero value leaves the rectangle unrounded.
    switch (areaRounding) {
      case 1:
        r = {std::ceil(r.X1), std::floor(r.X2), std::ceil(r.Y1), std::floor(r.Y2)};
        break;
      case 2:
        r = {std::floor(r.X1), std::ceil(r.X2), std::floor(r.Y1), std::ceil(r.Y2)};
        break;
      case 3:
        r = {RoundHalfAway(r.X1), RoundHalfAway(r.X2), RoundHalfAway(r.Y1), RoundHalfAway(r.Y2)};
        break;
      default:
        break;
    }
    // The rounded rectangle is taken back to page units by the inverse of each mapping above, so
    // that background and grid, which are drawn through the CTM, end on the same pixel edges as
    // the clip box.
    switch (rotation) {
      case 0:
        a1 = x1 + r.X1 / sx, a2 = x1 + r.X2 / sx, b1 = y1 + r.Y1 / sy, b2 = y1 + r.Y2 / sy;
        break;
      case 90:
        a2 = x2 - r.Y1 / u, a1 = x2 - r.Y2 / u, b1 = y1 + r.X1 / v, b2 = y1 + r.X2 / v;
        break;
      case 180:
        a2 = x2 - r.X1 / sx, a1 = x2 - r.X2 / sx, b2 = y2 - r.Y1 / sy, b1 = y2 - r.Y2 / sy;
        break;
      default:
        a1 = x1 + r.Y1 / u, a2 = x1 + r.Y2 / u, b2 = y2 - r.X1 / v, b1 = y2 - r.X2 / v;
        break;
    }
  }

  // 13. The device rectangle clips all three rasterizers.
  StrokeRasterizer.clip_box(r.X1, r.Y1, r.X2, r.Y2);
  FillRasterizer.clip_box(r.X1, r.Y1, r.X2, r.Y2);
  ClipRasterizer.clip_box(r.X1, r.Y1, r.X2, r.Y2);
  // The order here is X1, Y1, X2, Y2, unlike DeviceRect and the area arrays, which keep both X
  // values together.
  DeviceBox[0] = r.X1;
  DeviceBox[1] = r.Y1;
  DeviceBox[2] = r.X2;
  DeviceBox[3] = r.Y2;

  // 14. The clip starts as the whole array.
  State.SetClipRectangle(W, H);
  {
    // add_path walks its source, so it gets a copy and the clip kept in State is not disturbed.
    PathStorage clip(*State.ClipPath);
    ClipRasterizer.add_path(clip);
  }
  ScanlineStorage.prepare();

  // 15. The background.
  const double drawn[4] = {a1, a2, b1, b2};
  if (Options.PaintBackground) {
    // The caller's colour goes over the draw area only; the white written in step 8 remains on the
    // rest of the array.
    SetDeviceColor(false, pixArray.Background);
    SetRectanglePath(a1, a2, b1, b2);
    OnPaint(Operator_f(), false);
  }
  // The operators must start without a path: one left open would also make Dispatch ignore the
  // text state operators.
  CurrentPath.remove_all();
  PathOpen = false;
  ClipPending = false;

  // 16. The reference grid.
  if (Options.GridStep > 0) DrawGrid(drawn);

  // 17. Device colour spaces of the output format, black.
  const char* deviceSpace = OutputFormat == kFormatGray  ? "DeviceGray"
                            : OutputFormat == kFormatRgb ? "DeviceRGB"
                                                         : "DeviceCMYK";
  // This has to follow the background and the grid, which leave their own fill and stroke colours
  // behind.
  SelectColorSpace(true, deviceSpace);
  SelectColorSpace(false, deviceSpace);
  StrokeColorSpaceName = deviceSpace;
  FillColorSpaceName = deviceSpace;

  // 18, 19. The operators.
  BaseMatrix = State.CTM;
  // Without an operator list the picture is just the background and the grid.
  if (OperatorList != nullptr) IterateThroughOps(*OperatorList);
}

// Takes both x values, then both y values, not two corners. The rectangle replaces the current
// path and is marked open, ready for OnPaint.
void Renderer::SetRectanglePath(double x1, double x2, double y1, double y2) {
  CurrentPath.remove_all();
  CurrentPath.move_to(x1, y1);
  CurrentPath.line_to(x2, y1);
  CurrentPath.line_to(x2, y2);
  CurrentPath.line_to(x1, y2);
  CurrentPath.close_polygon();
  PathOpen = true;
}

void Renderer::DrawGrid(const double (&area)[4]) {
  const double step = Options.GridStep;
  const double a1 = area[0], a2 = area[1], b1 = area[2], b2 = area[3];
  // The frame of the draw area in red.
  SetDeviceColor(true, {1, 0, 0});
  SetRectanglePath(a1, a2, b1, b2);
  OnPaint(Operator_S(), false);
  // Lines every step in black, except the axes; none when there would be too many.
  SetDeviceColor(true, {0, 0, 0});
  CurrentPath.remove_all();
  // The count is judged by the farthest edge from the origin, not by the size of the area, because
  // the loops below start at the origin. An area from 1000 to 1100 with a step of 10 still walks
  // 109 lines from x = 10, most of them outside the area.
  const bool fewEnough = std::max({std::fabs(a1), std::fabs(a2), std::fabs(b1), std::fabs(b2)}) / step <=
                         Limits::kMaxGridLines;
  if (fewEnough) {
    // Starting one step away from 0 leaves out the axis, and the strict comparison leaves out a
    // line at a2, where the red frame already runs.
    for (double x = step; x < a2; x += step) {
      CurrentPath.move_to(x, b1);
      CurrentPath.line_to(x, b2);
    }
    for (double x = -step; x > a1; x -= step) {
      CurrentPath.move_to(x, b1);
      CurrentPath.line_to(x, b2);
    }
    for (double y = step; y < b2; y += step) {
      CurrentPath.move_to(a1, y);
      CurrentPath.line_to(a2, y);
    }
    for (double y = -step; y > b1; y -= step) {
      CurrentPath.move_to(a1, y);
      CurrentPath.line_to(a2, y);
    }
  }
  // A step larger than the area yields no lines, and then there is nothing to stroke.
  if (CurrentPath.total_vertices() > 0) {
    PathOpen = true;
    OnPaint(Operator_S(), false);
  }
  CurrentPath.remove_all();
  PathOpen = false;
  ClipPending = false;
}

// ---- the operator loop ----

void Renderer::IterateThroughOps(Sarn::Content::Operators& operators) {
  // The count belongs to this list alone, null entries included. With an interval of 100 the check
  // comes at entries 100, 200 and so on, and a nested list of 99 never reaches it.
  std::uint64_t n = 0;
  for (Operator* op : operators.operators) {
    ++n;
    if (op == nullptr) continue;
    // 1. Cancellation.
    if (CancelInterval != 0 && n % CancelInterval == 0) {
      // An event takes precedence; the monitor is asked only when there is none.
      if (CancelEvent) {
        if (CancelEvent->IsSet()) {
          // Set before the throw, so that enclosing loops stop as well even if a handler between
          // them wraps the error.
          Ending = true;
          throw Error(ERR_ABORTED, kIterateFunction, __LINE__);
        }
      } else if (RenderMonitor != nullptr && RenderMonitor->IsAborted()) {
        Ending = true;
        throw Error(ERR_ABORTED, kIterateFunction, __LINE__);
      }
    }
    const std::int32_t id = op->GetId();
    // 2. Text switched off.
    if (!Options.DrawText && ((id >= 60 && id <= 61) || (id >= 70 && id <= 76) || (id >= 80 && id <= 83) ||
                              (id >= 90 && id <= 93) || id == 100 || id == 101)) {
      // Operators dropped by an option are not dispatched at all, so their effect on the state is
      // lost too, and the monitor is not asked about them.
      continue;
    }
    // 3, 4. Images and forms.
    bool askMonitor = true;
    if (id == kOperator_BI_ID_EI && !Options.DrawImages) continue;
    if (id == kOperator_Do) {
      if (Resources.IsNull()) {
        // Counted like a failing handler, but without a throw; the list goes on with the next
        // operator.
        SkipOperator(Error(ERR_PDF_STRUCTURE, kIterateFunction, __LINE__));
        continue;
      }
      const String& name = static_cast<const Operator_Do&>(*op).name;
      const auto& xobjects = Resources->XObject;
      if (!Options.DrawImages && xobjects.First.find(name) != xobjects.First.end()) continue;
      if (xobjects.Third.find(name) != xobjects.Third.end()) {
        if (!Options.DrawForms) continue;
        // The Do of a form is not put to the monitor's ProcessOperator, so noPaint stays false for
        // it.
        askMonitor = false;
      }
    }
    // 5. Vector graphics switched off.
    if (!Options.DrawVectorGraphics && ((id >= 30 && id <= 36) || (id >= 40 && id <= 42) || (id >= 44 && id <= 51))) {
      continue;
    }
    // 6. The monitor's veto; what the monitor raises ends the rendering.
    bool noPaint = false;
    // The call stands outside the try block, so an exception from it leaves this loop directly. A
    // veto does not drop the operator: it is still dispatched with noPaint, so handlers can keep
    // the state up to date.
    if (askMonitor && RenderMonitor != nullptr) noPaint = !RenderMonitor->ProcessOperator(*op);
    // 7. Dispatch. An operator whose handler fails is left out of the picture and the
    // list goes on, unless the error must end the rendering.
    try {
      Dispatch(*op, noPaint);
    } catch (const Error& error) {
      // Errors alone are caught here. Other exceptions, such as std::bad_alloc, pass through and
      // end the rendering.
      if (!SkipOperator(error)) throw;
    }
  }
}

// The casts trust GetId to match the operator's real class. The handlers that can paint receive
// noPaint; the ones that change state do not. Unknown ids fall to the default case and have no
// effect.
void Renderer::Dispatch(Sarn::Content::Operator& op, bool noPaint) {
  // True while a path is open or a clip is pending, the reverse of how the name reads. The text
  // state operators below are ignored in that time.
  const bool noPath = PathOpen || ClipPending;
  switch (op.GetId()) {
    case kOperator_q:
      Operator_q();
      return;
    case kOperator_Q:
      Operator_Q();
      return;
    case kOperator_cm:
      Operator_cm(static_cast<const Sarn::Content::Operator_cm&>(op).matrix);
      return;
    case kOperator_w:
    case kOperator_J:
    case kOperator_j:
    case kOperator_M:
    case kOperator_d:
    case kOperator_ri:
    case kOperator_i:
      OnLineOperator(op);
      return;
    case kOperator_gs: {
      const String& name = static_cast<const Sarn::Content::Operator_gs&>(op).name;
      // Built from pointer and length, so a name with a zero byte in it is kept whole.
      Operator_gs(std::string(name.data(), name.size()));
      return;
    }
    case kOperator_m:
    case kOperator_l:
    case kOperator_c:
    case kOperator_v:
    case kOperator_y:
    case kOperator_re:
    case kOperator_h:
      OnPathOperator(op);
      return;
    case kOperator_S:
    case kOperator_s:
    case kOperator_f:
    case kOperator_f_star:
    case kOperator_B:
    case kOperator_B_star:
    case kOperator_b:
    case kOperator_b_star:
    case kOperator_n:
      OnPaint(op, noPaint);
      return;
    case kOperator_W:
    case kOperator_W_star:
      OnClip(op);
      return;
    case kOperator_Tc:
      if (!noPath) State.CharSpacing = static_cast<const Operator_Tc&>(op).charSpacing;
      return;
    case kOperator_Tw:
      if (!noPath) State.WordSpacing = static_cast<const Operator_Tw&>(op).wordSpacing;
      return;
    case kOperator_Tz:
      // The operand is a percentage and the state holds a factor: 50 becomes 0.5.
      if (!noPath) State.HorizontalScaling = static_cast<const Operator_Tz&>(op).horizontalScaling / 100;
      return;
    case kOperator_TL:
      if (!noPath) State.Leading = static_cast<const Operator_TL&>(op).leading;
      return;
    case kOperator_Tr:
      if (!noPath) State.TextRenderingMode = static_cast<const Operator_Tr&>(op).renderingMode;
      return;
    case kOperator_Ts:
      if (!noPath) State.TextRise = static_cast<const Operator_Ts&>(op).rise;
      return;
    case kOperator_BT:
    case kOperator_ET:
    case kOperator_Tf:
    case kOperator_Td:
    case kOperator_TD:
    case kOperator_Tm:
    case kOperator_T_star:
    case kOperator_Tj:
    case kOperator_SingleQuote:
    case kOperator_DoubleQuote:
    case kOperator_TJ:
    case kOperator_d0:
    case kOperator_d1:
      OnTextOperator(op, noPaint);
      return;
    case kOperator_CS:
    case kOperator_cs:
    case kOperator_SC:
    case kOperator_SCN:
    case kOperator_sc:
    case kOperator_scn:
    case kOperator_G:
    case kOperator_g:
    case kOperator_RG:
    case kOperator_rg:
    case kOperator_K:
    case kOperator_k:
      OnColorOperator(op);
      return;
    case kOperator_sh: {
      const String& name = static_cast<const Operator_sh&>(op).name;
      OnShading(std::string(name.data(), name.size()), noPaint);
      return;
    }
    case kOperator_BI_ID_EI:
      OnInlineImage(static_cast<const Operator_BI_ID_EI&>(op), noPaint);
      return;
    case kOperator_Do:
      OnDo(op, noPaint);
      return;
    case kOperator_BX:
      // Stops at the largest 16-bit value, since wrapping to 0 would lose the nesting.
      if (CompatibilityDepth < std::numeric_limits<std::uint16_t>::max()) ++CompatibilityDepth;
      return;
    case kOperator_EX:
      // An EX without its BX is ignored, as the unsigned depth must not go below 0.
      if (CompatibilityDepth > 0) --CompatibilityDepth;
      return;
    default:
      return;
  }
}

void Renderer::OnDo(Sarn::Content::Operator& op, bool noPaint) {
  if (Resources.IsNull()) throw Error(ERR_PDF_STRUCTURE, kIterateFunction, __LINE__);
  const String& name = static_cast<const Operator_Do&>(op).name;
  const std::string text(name.data(), name.size());
  const auto& xobjects = Resources->XObject;
  // Images are looked up before forms, so a name present in both is drawn as an image. A name in
  // neither map paints nothing and is not counted as skipped.
  if (auto image = xobjects.First.find(name); image != xobjects.First.end()) {
    OnImageXObject(text, image->second, noPaint);
  } else if (auto form = xobjects.Third.find(name); form != xobjects.Third.end()) {
    OnFormXObject(text, form->second, noPaint);
  }
}

}  // namespace Velmora::Mosk::DAL::Rendering
