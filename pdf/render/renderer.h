#pragma once
// The page renderer: draws one operator list (a page's content, an appearance stream or a
// form) into a caller's gray, RGB or CMYK pixel array, and tells an optional monitor of
// every operator on the way.
//
// The class is split over several files by subject:
//   renderer.cpp          construction, Render and RenderWithMonitor, the page transform,
//                         the operator loop with its switches, cancellation and dispatch,
//                         the painting pipeline, the nesting guard of nested content
//   renderer_state.cpp    the graphics-state operators (q Q cm w J j M d ri i gs)
//   renderer_colour.cpp   the colour operators and colour selection
//   renderer_path.cpp     path construction, painting and clipping
//   renderer_text.cpp     text objects and text showing
//   renderer_image.cpp    inline images and XObjects (images and forms)
//   renderer_shading.cpp  shadings and shading patterns
//   renderer_pattern.cpp  tiling patterns
//   renderer_mesh.cpp     mesh shadings (triangle and patch meshes)
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <agg_path_storage.h>
#include <agg_pixfmt_amask_adaptor.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>

#include "pdf/error.h"
#include "pdf/geometry/matrix.h"
#include "pdf/memory.h"
#include "pdf/render/event.h"
#include "pdf/render/graphicsstate.h"
#include "pdf/render/monitor.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/pixelformats.h"
#include "pdf/render/renderoptions.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {
class ColorSpace;
class Dictionary_Resource;
class Dictionary_Pattern_Type2;
class Shading;
class Stream_Pattern_Type1;
class Stream_XObject_Form;
class Stream_XObject_Image;
}  // namespace Velmora::Mosk::Sarn

namespace Velmora::Mosk::Sarn::Content {
class Operator;
class Operators;
class Operator_BI_ID_EI;
}  // namespace Velmora::Mosk::Sarn::Content

namespace Velmora::Mosk::DAL {
class Core;
class Colors;
class Functions;
namespace Helpers {
class Fonts;
}
}  // namespace Velmora::Mosk::DAL

namespace Velmora::Mosk::DAL::Rendering {

// The rasterizers keep coordinates as doubles until they are clipped to their clip box, so
// the conversion to AGG's 24.8 fixed point only sees values inside the box.
using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;
using PathStorage = agg::path_storage;
using Scanline = agg::scanline_u8;

// The mask function of the renderer's alpha mask: the mask byte, scaled by the opacity of
// the painting under way (the constant alpha of the graphics state, 255 when opaque).
struct OpacityMaskFunction {
  unsigned Opacity = 255;
  unsigned calculate(const agg::int8u* p) const { return Opacity >= 255 ? *p : (*p * Opacity + 127) / 255; }
};

// The renderer's alpha mask as the painting pipeline reads it (the interface of AGG's
// alpha masks): the coverage of the shape a tiling pattern fills, one byte a pixel, through
// OpacityMaskFunction. Most pages never fill with a tiling pattern, so the mask has no bytes
// until one does: without them every pixel reads as 255 (the opacity alone), and at full
// opacity the coverages pass through unchanged, neither read nor multiplied.
class PageAlphaMask {
 public:
  using cover_type = agg::int8u;
  enum cover_scale_e { cover_shift = 8, cover_none = 0, cover_full = 255 };

  // The mask's bytes are the rows of `bytes` (width × height, one byte a pixel); null or a
  // buffer without memory: no bytes.
  void attach(agg::rendering_buffer* bytes) { rows_ = bytes != nullptr && bytes->buf() != nullptr ? bytes : nullptr; }
  bool HasBytes() const { return rows_ != nullptr; }
  OpacityMaskFunction& mask_function() { return function_; }
  const OpacityMaskFunction& mask_function() const { return function_; }

  cover_type pixel(int x, int y) const { return cover_type(Value(x, y)); }
  cover_type combine_pixel(int x, int y, cover_type cover) const {
    return cover_type((cover_full + cover * Value(x, y)) >> cover_shift);
  }
  void fill_hspan(int x, int y, cover_type* dst, int count) const {
    if (rows_ == nullptr) {
      std::memset(dst, int(Opacity()), std::size_t(count));
      return;
    }
    const agg::int8u* mask = rows_->row_ptr(y) + x;
    for (int i = 0; i < count; ++i) dst[i] = cover_type(function_.calculate(mask + i));
  }
  void combine_hspan(int x, int y, cover_type* dst, int count) const {
    if (rows_ == nullptr) {
      CombineConstant(dst, count);
      return;
    }
    const agg::int8u* mask = rows_->row_ptr(y) + x;
    for (int i = 0; i < count; ++i) dst[i] = Combine(dst[i], function_.calculate(mask + i));
  }
  void fill_vspan(int x, int y, cover_type* dst, int count) const {
    for (int i = 0; i < count; ++i) dst[i] = pixel(x, y + i);
  }
  void combine_vspan(int x, int y, cover_type* dst, int count) const {
    if (rows_ == nullptr) {
      CombineConstant(dst, count);
      return;
    }
    for (int i = 0; i < count; ++i) dst[i] = combine_pixel(x, y + i, dst[i]);
  }

 private:
  // What a mask byte of 255 gives: the opacity.
  unsigned Opacity() const { return function_.Opacity >= 255 ? 255 : function_.Opacity; }
  unsigned Value(int x, int y) const {
    return rows_ == nullptr ? Opacity() : function_.calculate(rows_->row_ptr(y) + x);
  }
  static cover_type Combine(unsigned cover, unsigned mask) {
    return cover_type((cover_full + cover * mask) >> cover_shift);
  }
  // Every coverage times the opacity; (255 + c × 255) >> 8 is c, so at full opacity the
  // span is left as it is.
  void CombineConstant(cover_type* dst, int count) const {
    const unsigned opacity = Opacity();
    if (opacity >= 255) return;
    for (int i = 0; i < count; ++i) dst[i] = Combine(dst[i], opacity);
  }

  agg::rendering_buffer* rows_ = nullptr;
  OpacityMaskFunction function_;
};
using AlphaMaskType = PageAlphaMask;

// The painting pipeline of one pixel format: the pixel format over the caller's memory
// (painting with the blend mode its Mode holds), the adaptor that multiplies every coverage
// by the renderer's AlphaMask, the base renderer (clipped to the whole array) and the two
// solid renderers: the first carries the stroking colour, the second the filling colour.
template <class PixFmt, bool Subtractive = false>
struct PaintingPipeline {
  using PixelFormat = BlendingPixFmt<PixFmt, Subtractive>;
  using ColorType = typename PixFmt::color_type;
  using MaskAdaptor = agg::pixfmt_amask_adaptor<PixelFormat, AlphaMaskType>;
  using BaseRenderer = agg::renderer_base<MaskAdaptor>;
  using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;

  PaintingPipeline(agg::rendering_buffer& target, AlphaMaskType& mask)
      : Pixels(target), Masked(Pixels, mask), Base(Masked), StrokeRenderer(Base), FillRenderer(Base) {}
  PaintingPipeline(const PaintingPipeline&) = delete;
  PaintingPipeline& operator=(const PaintingPipeline&) = delete;

  PixelFormat Pixels;
  MaskAdaptor Masked;
  BaseRenderer Base;
  SolidRenderer StrokeRenderer;
  SolidRenderer FillRenderer;
};

using PipelineGray = PaintingPipeline<PixFmtGray>;
using PipelineRgb = PaintingPipeline<PixFmtRgb>;
using PipelineCmyk = PaintingPipeline<PixFmtCmyk, true>;

// ColorCache key: the components as the operator carries them, then the colour-space name.
using ColorCacheKey = std::pair<std::vector<double>, std::string>;

class Renderer : public Memory::MemCountable {
 public:
  // `operators` is not owned and must outlive the renderer; `options` is copied; the core
  // is kept alive; `resources` may be null.
  Renderer(Sarn::Content::Operators* operators, const RenderOptions& options, std::shared_ptr<DAL::Core> core,
           Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  virtual ~Renderer();

  // Draws the operator list. `pageArea` and `drawArea` are x1, x2, y1, y2 in page units;
  // `rotation` in degrees (a multiple of 90 after normalising); `areaRounding` 0 to 3;
  // `cancelEvent` may be empty, and when given `cancelInterval` must not be 0.
  void Render(PixArray pixArray, const double (&pageArea)[4], const double (&drawArea)[4], std::int32_t rotation,
              std::int32_t areaRounding, EventPtr cancelEvent, std::uint32_t cancelInterval);
  // Render with `monitor` attached (not owned) and no cancel event.
  void RenderWithMonitor(PixArray pixArray, const double (&pageArea)[4], const double (&drawArea)[4],
                         std::int32_t rotation, std::int32_t areaRounding, Monitor* monitor,
                         std::uint32_t cancelInterval);

  // Runs one operator list through the switches, the monitor and the dispatch: the page's,
  // and those of forms, Type 3 glyphs and tiling-pattern cells. An operator whose handler
  // raises an error is left out (SkippedObjects counts it) and the list goes on; only
  // cancellation, running out of memory and errors of the monitor end the rendering.
  void IterateThroughOps(Sarn::Content::Operators& operators);

  // The error of the first operator left out by the last Render, as its handler raised
  // it; empty when no operator failed.
  const Error& FirstSkippedError() const { return FirstSkipped; }

  // ---- nested content (forms, Type 3 glyph procedures, tiling-pattern cells) ----
  // Nested content shares one depth counter and one set of the objects whose content is
  // running (by object identity). A scope that cannot enter (the depth is at its limit, or
  // the object's content is already running) is not entered: its content is skipped.
  class NestedContent {
   public:
    NestedContent(Renderer& renderer, const void* identity);
    NestedContent(const NestedContent&) = delete;
    NestedContent& operator=(const NestedContent&) = delete;
    ~NestedContent();
    bool Entered() const { return entered_; }

   private:
    Renderer& renderer_;
    const void* identity_;
    bool entered_ = false;
  };
  // Runs `operators` as nested content with its own stack floor: the stack depth at the
  // start becomes StackFloor, entries pushed by the content are removed afterwards and the
  // floor is restored (also when an error passes). Returns false, running nothing, when
  // the nesting guard refuses `identity`.
  bool RunNestedOperators(const void* identity, Sarn::Content::Operators& operators);

  // ---- constant alpha ----
  // What the transparency of a page used, as bits of TransparencyUsed.
  static constexpr std::uint32_t kUsedConstantAlpha = 1;
  static constexpr std::uint32_t kUsedSoftMask = 2;
  static constexpr std::uint32_t kUsedColorKeyMask = 4;
  // Notes that the page used `kind` (one of the bits above); the monitor, when one is
  // attached, is told the first time.
  void NoteTransparency(std::uint32_t kind);
  // While it lives, everything painted has its coverage multiplied by `alpha` (0..1) times
  // OuterAlpha: the CA or ca of the painting. Scopes nest; the previous opacity comes back.
  class OpacityScope {
   public:
    OpacityScope(Renderer& renderer, double alpha);
    OpacityScope(const OpacityScope&) = delete;
    OpacityScope& operator=(const OpacityScope&) = delete;
    ~OpacityScope();

   private:
    Renderer& renderer_;
    unsigned savedOpacity_;
    double savedAlpha_;
    BlendMode savedMode_;
  };

  // The blend mode of the painting under way on the pipeline of the output format: the
  // state's, or OuterBlend where the state's is Normal. Set by OpacityScope, which every
  // painting opens.
  void ApplyBlendMode(BlendMode mode);
  BlendMode CurrentBlendMode() const;

  // ---- colour on the solid renderers ----
  // Puts a colour in the output format's components (0..1) on the stroke (`stroke`) or
  // fill solid renderer: gray truncated with alpha 255, RGB and CMYK rounded with alpha
  // 1.0. A colour with too few components paints black; an output format other than 20,
  // 30 or 40 is ERR_NOT_IMPLEMENTED reported by `function`.
  void ApplyDeviceColor(bool stroke, const std::vector<double>& color, const char* function);

  // Calls `f` with the painting pipeline of the output format (PipelineGray, PipelineRgb
  // or PipelineCmyk). Without a pipeline (outside Render) or for another format:
  // ERR_NOT_IMPLEMENTED reported by `function`.
  template <class F>
  void WithPipeline(const char* function, F&& f) {
    if (OutputFormat == kFormatGray && GrayPipeline) {
      f(*GrayPipeline);
    } else if (OutputFormat == kFormatRgb && RgbPipeline) {
      f(*RgbPipeline);
    } else if (OutputFormat == kFormatCmyk && CmykPipeline) {
      f(*CmykPipeline);
    } else {
      throw Error(ERR_NOT_IMPLEMENTED, function, __LINE__);
    }
  }

  // ---- graphics-state operators (renderer_state.cpp) ----
  void Operator_q();
  void Operator_Q();
  void Operator_cm(const Matrix& m);
  void Operator_gs(const std::string& name);
  // w J j M d ri i.
  void OnLineOperator(const Sarn::Content::Operator& op);

  // ---- colour (renderer_colour.cpp) ----
  // CS cs SC SCN sc scn G g RG rg K k.
  void OnColorOperator(const Sarn::Content::Operator& op);
  // CS (`stroke`) or cs with a colour-space name.
  void SelectColorSpace(bool stroke, const std::string& name);
  // SC/SCN (`stroke`) or sc/scn: components and an optional pattern name.
  void SetColor(bool stroke, const std::vector<double>& components, const std::string& patternName);
  // G/RG/K (`stroke`) or g/rg/k: 1, 3 or 4 components in the device space of that count.
  void SetDeviceColor(bool stroke, const std::vector<double>& components);

  // ---- paths, painting and clipping (renderer_path.cpp) ----
  // m l c v y h re.
  void OnPathOperator(const Sarn::Content::Operator& op);
  // S s f F f* B B* b b* n; `noPaint` set by the monitor's veto.
  void OnPaint(const Sarn::Content::Operator& op, bool noPaint);
  // W W*.
  void OnClip(const Sarn::Content::Operator& op);
  void StrokePath();
  void FillPath(bool nonZero);
  void StrokeAndFillPath(bool nonZero);
  void RasterizePath(PathStorage& path, Rasterizer& rasterizer, bool stroke, bool nonZero);
  // Intersects the clip with a user-space path; `rule` 0 nonzero, 1 even-odd.
  void ApplyClip(PathStorage& path, std::int32_t rule);

  // ---- text (renderer_text.cpp) ----
  // BT ET Tf Td TD Tm T* Tj ' " TJ d0 d1; `noPaint` for the showing operators.
  void OnTextOperator(const Sarn::Content::Operator& op, bool noPaint);

  // ---- images and XObjects (renderer_image.cpp) ----
  void OnInlineImage(const Sarn::Content::Operator_BI_ID_EI& op, bool noPaint);
  void OnImageXObject(const std::string& name, const Sarn::SwapablePtr<Sarn::Stream_XObject_Image>& image,
                      bool noPaint);
  void OnFormXObject(const std::string& name, const Sarn::SwapablePtr<Sarn::Stream_XObject_Form>& form,
                     bool noPaint);

  // ---- shadings and patterns (renderer_shading.cpp) ----
  // sh with the shading's resource name.
  void OnShading(const std::string& name, bool noPaint);
  // Paints `shading` wherever `area` has coverage, under the current CTM.
  void DrawShading(Rasterizer& area, const Sarn::SwapablePtr<Sarn::Shading>& shading);
  // The mesh shadings (types 4 to 7, renderer_mesh.cpp), called by DrawShading once it has
  // prepared the painted area; `bbox` is the shading's BBox as a rasterizer, or null.
  void DrawMeshShading(Rasterizer& area, Rasterizer* bbox, const Sarn::SwapablePtr<Sarn::Shading>& shading);
  // Sets TileRange from a device box (whole pixels) and the inverse pattern matrix.
  void ComputeTileRange(int x1, int y1, int x2, int y2, const Matrix& inverse, double xStep, double yStep);
  // Fills AlphaMask with the coverage of `rasterizer`, then clears PathOpen (a pending clip
  // stays pending for the painting operator; the text object stays open).
  void BuildPatternMask(Rasterizer& rasterizer);
  // Makes AlphaMaskData one byte a pixel of the target, every byte 0, with AlphaMaskBuffer
  // over it; AlphaMask is not attached.
  void ClearPatternMask();
  // Draws the cells of a tiling pattern through AlphaMask; `colorSpace` is the painted
  // side's colour space.
  void DrawPatternType1(const Sarn::SwapablePtr<Sarn::Stream_Pattern_Type1>& pattern,
                        const Sarn::SwapablePtr<Sarn::ColorSpace>& colorSpace);

  // ---- members ----
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> Resources;
  Sarn::Content::Operators* OperatorList = nullptr;
  RenderOptions Options;
  std::int32_t OutputFormat = kFormatRgb;
  std::int32_t OutputProfile = 3;
  std::vector<GraphicsState> StateStack;
  std::uint32_t StackFloor = 0;
  // q operators beyond the stack's depth limit, ignored together with their Q.
  std::uint64_t IgnoredSaves = 0;
  // Objects (strings, images, shadings, patterns) left out of the picture because they
  // were damaged, too large or nested too deep, and operators left out because their
  // handlers failed; set to 0 by Render.
  std::uint64_t SkippedObjects = 0;
  GraphicsState State;
  bool PathOpen = false;
  bool ClipPending = false;
  bool InTextObject = false;
  bool ColorOperatorsIgnored = false;
  std::uint16_t CompatibilityDepth = 0;
  Matrix TextMatrix;
  Matrix TextLineMatrix;

  // The pixel target: rows of the pixel array given to Render.
  agg::rendering_buffer PixTarget;
  PixArray* Target = nullptr;  // only during Render

  std::shared_ptr<DAL::Core> Core;
  Helpers::Fonts* Fonts = nullptr;
  DAL::Functions* Functions = nullptr;
  DAL::Colors* Colors = nullptr;

  // Glyph rasteriser and its cache, built by the text drawing on first use.
  std::shared_ptr<void> GlyphEngine;
  std::shared_ptr<void> GlyphCache;

  // Painting pipeline of the output format; only the one of the current format is set,
  // and only during Render.
  std::unique_ptr<PipelineGray> GrayPipeline;
  std::unique_ptr<PipelineRgb> RgbPipeline;
  std::unique_ptr<PipelineCmyk> CmykPipeline;

  PathStorage CurrentPath;
  // The glyphs shown under the clipping render modes (4 to 7) since BT; TextClipping is
  // set once such a glyph was shown, so that ET clips whatever mode is current then.
  PathStorage TextClipPath;
  bool TextClipping = false;
  Rasterizer StrokeRasterizer;
  Rasterizer FillRasterizer;
  Rasterizer ClipRasterizer;
  agg::scanline_storage_aa8 ScanlineStorage;
  std::int32_t ClipFillRule = 0;  // 0 nonzero (W), 1 even-odd (W*)
  // The clip's coverage as glyphs under a clip last rasterized it, reused while the clip
  // path (held, so that its address stays its own) is the same: each glyph then no longer
  // rasterizes the whole clip again. Emptied when a rendering starts.
  agg::scanline_storage_aa8 GlyphClipCoverage;
  // The row of each of GlyphClipCoverage's scanlines, in their (increasing) order.
  std::vector<int> GlyphClipRows;
  ClipPathPtr GlyphClipPath;
  bool GlyphClipReady = false;

  EventPtr CancelEvent;
  std::uint32_t CancelInterval = 0;
  Monitor* RenderMonitor = nullptr;  // only during RenderWithMonitor

  Matrix BaseMatrix;
  double PageScale = 1.0;
  // Width × Height bytes, row step Width: the shape a tiling pattern fills, made on the
  // page's first such painting and kept for the next one. AlphaMask reads them only while a
  // pattern's cells are drawn; otherwise it has no bytes and lets everything through.
  std::vector<std::uint8_t> AlphaMaskData;
  agg::rendering_buffer AlphaMaskBuffer;
  AlphaMaskType AlphaMask;
  // The alpha of the painting under way (set by OpacityScope), and the alpha every painting
  // of a tiling pattern's cells is multiplied by: that of the painting the pattern fills.
  double PaintAlpha = 1.0;
  double OuterAlpha = 1.0;
  // The blend mode a transparency group or a tiling pattern's cells are painted with as a
  // whole: what their content paints under Normal is painted with it.
  BlendMode OuterBlend = BlendMode::Normal;
  // Bits kUsedConstantAlpha, kUsedSoftMask, kUsedColorKeyMask; set to 0 by Render.
  std::uint32_t TransparencyUsed = 0;
  bool DrawingPatternCells = false;
  bool PatternColorsFixed = false;
  std::shared_ptr<void> KeptImageCache;
  // The last JPEG decoded at a reduced size for this page (renderer_image.cpp), so that an
  // image drawn again at the same size is not decoded again.
  std::shared_ptr<void> ReducedJpegCache;
  std::vector<double> PatternStrokeColor;
  std::vector<double> PatternFillColor;
  double DeviceBox[4] = {0, 0, 0, 0};  // x1, y1, x2, y2 in device pixels
  double TileRange[4] = {0, 0, 0, 0};  // first column, first row, last column, last row
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  std::map<ColorCacheKey, std::vector<double>> ColorCache;
  std::string StrokeColorSpaceName;
  std::string FillColorSpaceName;

  // The nesting guard of nested content.
  std::uint32_t NestingDepth = 0;
  std::set<const void*> ContentInProgress;

 private:
  void RenderSteps(PixArray& pixArray, const double (&pageArea)[4], const double (&drawArea)[4],
                   std::int32_t rotation, std::int32_t areaRounding);
  void CleanUp() noexcept;
  // Counts an operator whose handler raised `error` as skipped and keeps the first such
  // error; false, counting nothing, when the error must end the rendering instead
  // (cancellation, memory exhausted, or one already on its way out).
  bool SkipOperator(const Error& error);
  void DrawGrid(const double (&area)[4]);
  // Makes the rectangle x1..x2, y1..y2 (user space) the current, open path.
  void SetRectanglePath(double x1, double x2, double y1, double y2);
  // Runs one operator after the switches; `noPaint` is the monitor's veto.
  void Dispatch(Sarn::Content::Operator& op, bool noPaint);
  void OnDo(Sarn::Content::Operator& op, bool noPaint);

  Error FirstSkipped;
  // Set once an error that ends the rendering is on its way out, so that the loops of
  // the enclosing forms, glyphs and pattern cells pass it on instead of skipping it.
  bool Ending = false;
};

}  // namespace Velmora::Mosk::DAL::Rendering
