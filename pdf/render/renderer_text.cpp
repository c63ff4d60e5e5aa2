// Text objects, text state and text showing of the renderer: glyph outlines collected per
// string and painted by the text rendering mode, small glyphs as FreeType bitmaps, Type 3
// glyphs as nested content, and the text clip.
#include <agg_conv_curve.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_boolean_algebra.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "pdf/content/operator.h"
#include "pdf/content/operator_text.h"
#include "pdf/content/operators.h"
#include "pdf/fonts/basicfont.h"
#include "pdf/fonts/encodingcmap.h"
#include "pdf/fonts/fonts.h"
#include "pdf/fonts/fonttype0.h"
#include "pdf/render/glyphengine.h"
#include "pdf/render/renderer.h"
#include "pdf/render/textdrawing.h"
#include "pdf/typed/resources/colorspace.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL::Rendering {
namespace {

using namespace Sarn::Content;

const char* const kFunctionTf = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_Tf";
const char* const kFunctionTj = "Velmora::Mosk::DAL::Rendering::Renderer::Operator_Tj";
const char* const kFunctionDrawGlyph = "Velmora::Mosk::DAL::Rendering::Renderer::DrawGlyph";

// Glyphs at a device size of this many pixels or more are always drawn as outlines.
constexpr double kBitmapGlyphLimit = 38.0;

// Bitmap glyphs are placed on a grid: their origin on a whole pixel row, and across on a
// quarter pixel, or on a whole pixel for a face whose box is more than this many rows high.
constexpr std::int32_t kQuarterColumnBoxRows = 49;


// A string left out because its font cannot be used: counted for the text drawing, and in
// the renderer's count of skipped objects where the renderer has one.
template <class R>
void CountSkipped(R& r) {
  ++TextDrawingOf(r).SkippedStrings;
  ++r.SkippedObjects;
}

double LargestLinear(const Matrix& m) {
  return std::max(std::max(std::fabs(m.a), std::fabs(m.b)), std::max(std::fabs(m.c), std::fabs(m.d)));
}

// [1 0 0 1 tx ty] × m: a move in the space m maps from.
Matrix Translated(double tx, double ty, const Matrix& m) { return Matrix(1, 0, 0, 1, tx, ty) * m; }

// Moves TextMatrix by (tx, ty) of text space, unless the move or its result is not finite.
void MoveText(Renderer& r, double tx, double ty) {
  if (!std::isfinite(tx) || !std::isfinite(ty)) return;
  const Matrix moved = Translated(tx, ty, r.TextMatrix);
  if (moved.IsFinite()) r.TextMatrix = moved;
}

void NextLine(Renderer& r, double tx, double ty) {
  const Matrix moved = Translated(tx, ty, r.TextLineMatrix);
  if (!moved.IsFinite()) return;
  r.TextLineMatrix = moved;
  r.TextMatrix = moved;
}

void OperatorTf(Renderer& r, const Operator_Tf& op) {
  if (r.PathOpen || r.ClipPending) return;
  if (r.Resources.IsNull()) throw Error(ERR_PDF_STRUCTURE, kFunctionTf, __LINE__);
  const auto& fonts = r.Resources->Font;
  const auto found = fonts.find(std::string_view(op.fontName.data(), op.fontName.size()));
  if (found != fonts.end()) r.State.Font = found->second;
  if (r.State.Font.IsNull()) throw Error(ERR_PDF_STRUCTURE, kFunctionTf, __LINE__);
  r.State.FontSize = op.fontSize;
}

// ---- glyph bitmaps ----

// A span generator over one glyph bitmap: each device pixel takes the nearest bitmap pixel
// through the inverse of the bitmap-to-device matrix; the colour is the fill colour with the
// bitmap's coverage as alpha, transparent outside the bitmap.
template <class ColorT>
class GlyphSpans {
 public:
  GlyphSpans(const GlyphBitmap& bitmap, const Matrix& deviceToBitmap, const ColorT& color)
      : bitmap_(bitmap), inverse_(deviceToBitmap), color_(color) {}
  void prepare() {}
  void generate(ColorT* span, int x, int y, unsigned length) {
    for (unsigned i = 0; i < length; ++i) {
      double column = 0;
      double row = 0;
      inverse_.Apply(x + static_cast<double>(i) + 0.5, y + 0.5, column, row);
      ColorT c = color_;
      c.a = 0;
      if (column >= 0 && row >= 0 && column < bitmap_.Width && row < bitmap_.Rows) {
        const std::size_t index =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap_.Width) + static_cast<std::size_t>(column);
        c.a = bitmap_.Coverage[index];
      }
      span[i] = c;
    }
  }

 private:
  const GlyphBitmap& bitmap_;
  Matrix inverse_;
  ColorT color_;
};

// Draws a glyph bitmap whose pixel space (y up, origin at the glyph origin) maps to device
// space by `toDevice` (for bitmap glyphs a unit scale, possibly mirrored, and a translation).
// The clip's stored coverage (GlyphClipCoverage) as a scanline source for AGG's boolean
// operations that starts at the first stored row at or below `firstRow`. Intersecting a
// glyph with the whole store swept every row above the glyph into a scanline first (a
// page-wide clip copied the page's rows once a glyph); rows above the glyph's first row meet
// none of its rows, so the intersection is the same. The bounding box is the whole clip's.
class ClipRowsFrom {
 public:
  ClipRowsFrom(const agg::scanline_storage_aa8& store, const std::vector<int>& rows, int firstRow)
      : store_(store),
        count_(unsigned(rows.size())),
        first_(unsigned(std::lower_bound(rows.begin(), rows.end(), firstRow) - rows.begin())),
        next_(first_) {}

  bool rewind_scanlines() {
    next_ = first_;
    return next_ < count_;
  }
  int min_x() const { return store_.min_x(); }
  int min_y() const { return store_.min_y(); }
  int max_x() const { return store_.max_x(); }
  int max_y() const { return store_.max_y(); }

  // The next stored row with spans into `line`, as the store's own sweep gives it.
  template <class Line>
  bool sweep_scanline(Line& line) {
    line.reset_spans();
    while (next_ < count_) {
      const auto& row = store_.scanline_by_index(next_++);
      unsigned index = row.start_span;
      for (unsigned n = 0; n < row.num_spans; ++n) {
        const auto& span = store_.span_by_index(index++);
        const agg::int8u* covers = store_.covers_by_index(span.covers_id);
        if (span.len < 0) {
          line.add_span(span.x, unsigned(-span.len), *covers);
        } else {
          line.add_cells(span.x, unsigned(span.len), covers);
        }
      }
      if (line.num_spans()) {
        line.finalize(row.y);
        return true;
      }
    }
    return false;
  }

 private:
  const agg::scanline_storage_aa8& store_;
  unsigned count_;
  unsigned first_;
  unsigned next_;
};

template <class Pipeline>
void DrawGlyph(Renderer& r, Pipeline& pipeline, const GlyphBitmap& bitmap, const Matrix& pixelsToDevice) {
  using ColorT = typename Pipeline::ColorType;
  const Matrix toDevice = Matrix(1, 0, 0, -1, bitmap.Left, bitmap.Top) * pixelsToDevice;
  if (!toDevice.IsFinite() || toDevice.IsSingular()) return;
  Matrix inverse;
  try {
    inverse = toDevice.Inverted();
  } catch (const Error&) {
    return;
  }
  Rasterizer rasterizer;
  rasterizer.clip_box(r.DeviceBox[0], r.DeviceBox[1], r.DeviceBox[2], r.DeviceBox[3]);
  const double corners[4][2] = {{0, 0}, {double(bitmap.Width), 0}, {double(bitmap.Width), double(bitmap.Rows)},
                                {0, double(bitmap.Rows)}};
  for (int i = 0; i < 4; ++i) {
    double x = 0;
    double y = 0;
    toDevice.Apply(corners[i][0], corners[i][1], x, y);
    if (i == 0) {
      rasterizer.move_to_d(x, y);
    } else {
      rasterizer.line_to_d(x, y);
    }
  }
  rasterizer.close_polygon();
  GlyphSpans<ColorT> spans(bitmap, inverse, pipeline.FillRenderer.color());
  Renderer::OpacityScope opacity(r, r.State.FillAlpha);
  agg::span_allocator<ColorT> allocator;
  Scanline scanline;
  if (r.State.ClipActive && !r.ColorOperatorsIgnored) {
    // The clip's scanlines, kept for the following glyphs under the same clip (the device
    // box that clips the rasterizer is fixed for the whole rendering).
    if (!r.GlyphClipReady || r.GlyphClipPath != r.State.ClipPath) {
      r.ClipRasterizer.reset();
      r.ClipRasterizer.filling_rule(agg::fill_non_zero);
      if (r.State.ClipPath) {
        ClipPolygons polygons(*r.State.ClipPath);
        r.ClipRasterizer.add_path(polygons);
      }
      r.GlyphClipCoverage.prepare();
      r.GlyphClipRows.clear();
      if (r.ClipRasterizer.rewind_scanlines()) {
        Scanline line;
        line.reset(r.ClipRasterizer.min_x(), r.ClipRasterizer.max_x());
        while (r.ClipRasterizer.sweep_scanline(line)) {
          r.GlyphClipCoverage.render(line);
          r.GlyphClipRows.push_back(line.y());
        }
      }
      r.GlyphClipPath = r.State.ClipPath;
      r.GlyphClipReady = true;
    }
    Scanline first;
    Scanline second;
    Scanline result;
    r.ScanlineStorage.prepare();
    if (!rasterizer.rewind_scanlines()) return;
    ClipRowsFrom clip(r.GlyphClipCoverage, r.GlyphClipRows, rasterizer.min_y());
    agg::sbool_intersect_shapes_aa(rasterizer, clip, first, second, result, r.ScanlineStorage);
    agg::render_scanlines_aa(r.ScanlineStorage, scanline, pipeline.Base, allocator, spans);
  } else {
    agg::render_scanlines_aa(rasterizer, scanline, pipeline.Base, allocator, spans);
  }
}

// ---- strings ----

// What a string needs of its font, settled once per string.
struct StringFont {
  Helpers::BasicFontPtr Helper;
  bool Type3 = false;
  bool Horizontal = true;
  FreeType::FacePtr Face;
  // For vertical writing: the descendant's vertical metrics through the encoding.
  Helpers::FontType0* Composite = nullptr;
  Sarn::SwapablePtr<Sarn::Dictionary_CID_Font> Descendant;
};

// The font helper of the current font; false when the font cannot be used (no helper can be
// built, or a font that needs a face has none): its strings are then skipped.
bool SettleFont(Renderer& r, StringFont& font) {
  if (r.State.Font.IsNull()) throw Error(ERR_PDF_SYNTAX, kFunctionTj, __LINE__);
  if (r.Fonts == nullptr) return false;
  try {
    font.Helper = r.Fonts->CacheFont(r.State.Font);
    if (!font.Helper) return false;
    font.Type3 = font.Helper->GetFontType() == Sarn::Dictionary_Font::kType3;
    font.Horizontal = font.Helper->IsHorizontal();
    if (!font.Type3) {
      font.Face = font.Helper->GetFace();
      if (!font.Face) return false;
    }
  } catch (const Error& error) {
    if (error.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
    return false;
  }
  if (!font.Horizontal && !font.Type3) {
    font.Composite = dynamic_cast<Helpers::FontType0*>(font.Helper.get());
    if (font.Composite != nullptr && !r.State.Font->DescendantFonts.empty()) {
      font.Descendant = r.State.Font->DescendantFonts.front();
    }
  }
  return true;
}

// The vertical origin of a code in glyph units (thousandths of text space): a vertical
// glyph is drawn with this point at the text position.
void VerticalOrigin(const StringFont& font, std::string_view code, double& vx, double& vy) {
  vx = 500;
  vy = 880;
  if (font.Composite == nullptr || font.Descendant.IsNull() || !font.Composite->GetEncoding()) return;
  std::int32_t length = 0;
  std::uint32_t cid = 0;
  try {
    font.Composite->GetEncoding()->CharCode2CID(code, length, cid);
    const Sarn::Dictionary_CID_Font& descendant = *font.Descendant;
    if (const auto* metrics = descendant.FindVerticalMetrics(cid)) {
      vx = metrics->Vx;
      vy = metrics->Vy;
    } else {
      vx = descendant.GetWidth(cid) / 2;
      vy = descendant.DW2[0];
    }
  } catch (const Error& error) {
    if (error.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
  }
  if (!std::isfinite(vx)) vx = 0;
  if (!std::isfinite(vy)) vy = 0;
}

void DrawType3Glyph(Renderer& r, StringFont& font, std::string_view code, const Matrix& g);

void ShowString(Renderer& r, std::string_view text, bool noPaint) {
  StringFont font;
  if (!SettleFont(r, font)) {
    CountSkipped(r);
    return;
  }
  GraphicsState& s = r.State;
  TextDrawing& drawing = TextDrawingOf(r);
  if (!font.Type3) {
    r.CurrentPath.remove_all();
    if (!drawing.Engine.HasFace(font.Face)) drawing.Engine.SetFace(font.Face);
    drawing.Engine.SetFlipY(false);
  }
  const double horizontalSize = font.Horizontal ? s.FontSize * s.HorizontalScaling : s.FontSize;
  const Matrix textState(horizontalSize, 0, 0, s.FontSize, 0, s.TextRise);
  Matrix fontMatrix;
  if (font.Type3) fontMatrix = Matrix(r.State.Font->FontMatrix[0], r.State.Font->FontMatrix[1],
                                      r.State.Font->FontMatrix[2], r.State.Font->FontMatrix[3],
                                      r.State.Font->FontMatrix[4], r.State.Font->FontMatrix[5]);
  const Matrix fontToText = fontMatrix * textState;

  // Sizes and the glyph mode are settled from the state at the start of the string.
  const Matrix g0 = fontToText * r.TextMatrix;
  const Matrix d0 = g0 * s.CTM;
  const double userSize = LargestLinear(g0);
  const double deviceSize = LargestLinear(d0);
  bool outlines = false;
  bool bitmaps = false;
  if (!font.Type3 && std::isfinite(deviceSize) && deviceSize > 0 && std::isfinite(userSize) && userSize > 0) {
    outlines = true;
    const bool patternFill =
        s.FillColorSpace.IsNotNull() && s.FillColorSpace->FamilyCode == Sarn::ColorSpace::kPattern;
    bitmaps = r.Options.GlyphBitmaps && s.TextRenderingMode == 0 && !patternFill && d0.b == 0 && d0.c == 0 &&
              std::fabs(d0.a) == std::fabs(d0.d) && deviceSize < kBitmapGlyphLimit;
    drawing.Engine.SetSize(deviceSize);
    if (drawing.Engine.GetHeight() == 0) outlines = bitmaps = false;
  }
  const double curveScale = outlines ? deviceSize * r.Options.GlyphCurvePrecision / userSize : 1.0;
  const double columnStep = bitmaps && drawing.Engine.GetBoxRows() <= kQuarterColumnBoxRows ? 0.25 : 1.0;
  const bool drawsOutlines = outlines && s.TextRenderingMode != 3;
  bool engineMatrixSet = false;

  // Single-byte fonts take one byte a code; the helper says how long a composite code is.
  std::size_t position = 0;
  while (position < text.size()) {
    const std::string_view rest = text.substr(position);
    std::int32_t length = 1;
    try {
      length = font.Helper->GetCharCodeSize(rest);
    } catch (const Error& error) {
      if (error.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
      length = 1;
    }
    if (length < 1) length = 1;
    const std::string_view code = rest.substr(0, static_cast<std::size_t>(length));
    position += code.size();

    if (!noPaint) {
      Matrix toText = fontToText;
      if (!font.Horizontal && !font.Type3) {
        double vx = 0;
        double vy = 0;
        VerticalOrigin(font, code, vx, vy);
        toText = Translated(-vx / 1000, -vy / 1000, Matrix()) * toText;
      }
      const Matrix g = toText * r.TextMatrix;
      if (font.Type3) {
        // Invisible text (mode 3) and text that only clips (mode 7) paint nothing, whatever
        // the glyph procedure says.
        const bool paints = s.TextRenderingMode != 3 && s.TextRenderingMode != 7;
        if (paints && g.IsFinite() && !g.IsSingular()) DrawType3Glyph(r, font, code, g);
      } else if (drawsOutlines && g.IsFinite()) {
        std::uint32_t gid = 0;
        try {
          gid = font.Helper->GetGID(code);
        } catch (const Error& error) {
          if (error.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
          gid = 0;
        }
        if (gid != 0 && gid <= GlyphEngine::kMaxGlyphIndex) {
          // N: the glyph matrix for FreeType's pixels at the device size.
          const Matrix n(g.a / deviceSize, g.b / deviceSize, g.c / deviceSize, g.d / deviceSize, g.e, g.f);
          GlyphBitmap bitmap;
          // A bitmap lands on whole device pixels. Its origin goes to the grid point at or
          // above and left of the glyph's position: the row above (device y points up), and
          // the column step to the left, whose part of a pixel is rendered into the bitmap.
          // The glyphs of a line thus share one baseline row, and a glyph looks the same
          // wherever its position falls within a step.
          Matrix pixels = n * s.CTM;
          double shiftX = 0;
          if (bitmaps && pixels.IsFinite()) {
            const double wholeX = std::floor(pixels.e);
            shiftX = std::copysign(std::floor((pixels.e - wholeX) / columnStep) * columnStep, pixels.a);
            pixels.e = wholeX;
            pixels.f = std::ceil(pixels.f);
          }
          if (bitmaps && pixels.IsFinite() && drawing.Engine.RenderBitmap(gid, bitmap, shiftX, 0.0)) {
            if (bitmap.Width > 0 && bitmap.Rows > 0) {
              if (s.FillColor.size() != 1 && s.FillColor.size() != 3 && s.FillColor.size() != 4) {
                throw Error(ERR_NOT_IMPLEMENTED, kFunctionTj, __LINE__);
              }
              r.WithPipeline(kFunctionDrawGlyph, [&](auto& pipeline) { DrawGlyph(r, pipeline, bitmap, pixels); });
            }
          } else if (n.IsFinite()) {
            // Placed by translation, the engine's matrix changes only with the glyph's shape.
            const bool place = drawing.PlaceByTranslation;
            const agg::trans_affine matrix(n.a, n.b, n.c, n.d, place ? 0.0 : n.e, place ? 0.0 : n.f);
            if (!engineMatrixSet || !matrix.is_equal(drawing.Engine.GetMatrix(), 0.0)) {
              drawing.Engine.SetMatrix(matrix);
              engineMatrixSet = true;
            }
            if (const agg::glyph_cache* glyph = drawing.Cache.Glyph(gid)) {
              drawing.Cache.Cache().init_embedded_adaptors(glyph, place ? n.e : 0.0, place ? n.f : 0.0);
              agg::conv_curve<GlyphEngine::path_adaptor_type> curves(drawing.Cache.Cache().path_adaptor());
              curves.approximation_scale(curveScale);
              r.CurrentPath.concat_path(curves);
            }
          }
        }
      }
    }

    // The advance, also for glyphs that were not drawn.
    double width = 0;
    try {
      width = font.Helper->GetWidth(code);
    } catch (const Error& error) {
      if (error.HasCode(ERR_NOT_ENOUGH_MEMORY)) throw;
      width = 0;
    }
    const double wordSpacing = (code.size() == 1 && code[0] == ' ') ? s.WordSpacing : 0.0;
    if (font.Horizontal) {
      MoveText(r, (width * s.FontSize + s.CharSpacing + wordSpacing) * s.HorizontalScaling, 0);
    } else {
      MoveText(r, 0, width * s.FontSize + s.CharSpacing + wordSpacing);
    }
  }

  if (noPaint || font.Type3) return;
  if (s.TextRenderingMode >= 4 && s.TextRenderingMode <= 7) r.TextClipping = true;
  switch (s.TextRenderingMode) {
    case 0:
      r.FillPath(true);
      break;
    case 1:
      r.StrokePath();
      break;
    case 2:
      r.StrokeAndFillPath(true);
      break;
    case 4:
      r.FillPath(true);
      r.TextClipPath.concat_path(r.CurrentPath);
      break;
    case 5:
      r.StrokePath();
      r.TextClipPath.concat_path(r.CurrentPath);
      break;
    case 6:
      r.StrokeAndFillPath(true);
      r.TextClipPath.concat_path(r.CurrentPath);
      break;
    case 7:
      r.TextClipPath.concat_path(r.CurrentPath);
      break;
    default:
      break;
  }
  r.CurrentPath.remove_all();
}

// Runs a Type 3 glyph's procedure with glyph space as user space. The procedure runs under
// the renderer's nesting guard: a procedure already running (a glyph that shows its own
// font) or one past the depth limit is not run. The monitor hears of every glyph, run or
// not, in balanced pairs.
void DrawType3Glyph(Renderer& r, StringFont& font, std::string_view code, const Matrix& g) {
  if (r.RenderMonitor != nullptr) r.RenderMonitor->EnteringType3Glyph();
  const auto savedResources = r.Resources;
  const Matrix savedBase = r.BaseMatrix;
  const Matrix savedTextMatrix = r.TextMatrix;
  const Matrix savedLineMatrix = r.TextLineMatrix;
  bool saved = false;
  auto restore = [&] {
    r.PathOpen = false;
    r.ClipPending = false;
    r.InTextObject = false;
    r.ColorOperatorsIgnored = false;
    if (saved) r.Operator_Q();
    r.TextMatrix = savedTextMatrix;
    r.TextLineMatrix = savedLineMatrix;
    r.BaseMatrix = savedBase;
    r.InTextObject = true;
    r.ColorCache.clear();
    r.Resources = savedResources;
    if (r.RenderMonitor != nullptr) r.RenderMonitor->ExitingType3Glyph();
  };
  try {
    const auto& fontResources = r.State.Font->Resources;
    if (fontResources.IsNotNull()) r.Resources = fontResources;
    r.ColorCache.clear();
    r.BaseMatrix = r.State.CTM;
    r.InTextObject = false;
    r.PathOpen = false;
    r.ClipPending = false;
    const std::size_t depth = r.StateStack.size();
    const std::uint64_t ignored = r.IgnoredSaves;
    r.Operator_q();
    saved = r.StateStack.size() > depth || r.IgnoredSaves > ignored;
    // At the state stack's limit the glyph cannot be kept from changing the state: skip it.
    if (saved && r.StateStack.size() > depth) {
      r.Operator_cm(g);
      try {
        const Helpers::GlyphProcedurePtr procedure = font.Helper->GetCharProc(code);
        if (procedure && !procedure->operators.empty()) {
          const std::int32_t first = procedure->operators.front()->GetId();
          if (first == kOperator_d0) r.ColorOperatorsIgnored = false;
          if (first == kOperator_d1) r.ColorOperatorsIgnored = true;
          r.RunNestedOperators(procedure.get(), *procedure);
        }
        r.ColorOperatorsIgnored = false;
      } catch (const Error& error) {
        if (!error.HasCode(ERR_OBJECT_NOT_FOUND)) throw;
        r.ColorOperatorsIgnored = false;
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void ShowTJ(Renderer& r, const Operator_TJ& op, bool noPaint) {
  // Numbers move against the writing direction; whether it is vertical is the font's.
  bool horizontal = true;
  bool knownDirection = false;
  for (const auto& element : op.elements) {
    if (!element.isNumber) {
      ShowString(r, std::string_view(element.text.data(), element.text.size()), noPaint);
      continue;
    }
    if (!knownDirection) {
      knownDirection = true;
      StringFont font;
      if (r.State.Font.IsNotNull() && SettleFont(r, font)) horizontal = font.Horizontal;
    }
    const GraphicsState& s = r.State;
    if (horizontal) {
      MoveText(r, -element.number / 1000 * s.FontSize * s.HorizontalScaling, 0);
    } else {
      MoveText(r, 0, -element.number / 1000 * s.FontSize);
    }
  }
}

}  // namespace

TextDrawing& TextDrawingOf(Renderer& renderer) {
  if (!renderer.GlyphEngine) {
    auto drawing = std::make_shared<TextDrawing>();
    renderer.GlyphCache = std::shared_ptr<void>(drawing, &drawing->Cache);
    renderer.GlyphEngine = drawing;
  }
  return *static_cast<TextDrawing*>(renderer.GlyphEngine.get());
}

void Renderer::OnTextOperator(const Sarn::Content::Operator& op, bool noPaint) {
  switch (op.GetId()) {
    case kOperator_BT:
      if (PathOpen || ClipPending || InTextObject) return;
      InTextObject = true;
      TextMatrix = Matrix();
      TextLineMatrix = Matrix();
      TextClipPath.remove_all();
      TextClipping = false;
      return;
    case kOperator_ET:
      if (!InTextObject) return;
      InTextObject = false;
      // Glyphs shown under a clipping mode clip at ET, also when a later Tr of the same
      // text object chose a mode that does not clip.
      if (TextClipping || State.TextRenderingMode > 3) ApplyClip(TextClipPath, 0);
      TextClipPath.remove_all();
      TextClipping = false;
      return;
    case kOperator_Tf:
      OperatorTf(*this, static_cast<const Operator_Tf&>(op));
      return;
    case kOperator_Td:
      if (!InTextObject) return;
      NextLine(*this, static_cast<const Operator_Td&>(op).tx, static_cast<const Operator_Td&>(op).ty);
      return;
    case kOperator_TD: {
      if (!InTextObject) return;
      const auto& td = static_cast<const Operator_TD&>(op);
      State.Leading = -td.ty;
      NextLine(*this, td.tx, td.ty);
      return;
    }
    case kOperator_Tm:
      if (!InTextObject) return;
      TextMatrix = static_cast<const Operator_Tm&>(op).matrix;
      TextLineMatrix = TextMatrix;
      return;
    case kOperator_T_star:
      if (!InTextObject) return;
      NextLine(*this, 0, -State.Leading);
      return;
    case kOperator_Tj: {
      if (!InTextObject) return;
      const auto& text = static_cast<const Operator_Tj&>(op).text;
      ShowString(*this, std::string_view(text.data(), text.size()), noPaint);
      return;
    }
    case kOperator_SingleQuote: {
      if (!InTextObject) return;
      NextLine(*this, 0, -State.Leading);
      const auto& text = static_cast<const Operator_SingleQuote&>(op).text;
      ShowString(*this, std::string_view(text.data(), text.size()), noPaint);
      return;
    }
    case kOperator_DoubleQuote: {
      if (!InTextObject) return;
      const auto& quote = static_cast<const Operator_DoubleQuote&>(op);
      State.WordSpacing = quote.wordSpacing;
      State.CharSpacing = quote.characterSpacing;
      NextLine(*this, 0, -State.Leading);
      ShowString(*this, std::string_view(quote.text.data(), quote.text.size()), noPaint);
      return;
    }
    case kOperator_TJ:
      if (!InTextObject) return;
      ShowTJ(*this, static_cast<const Operator_TJ&>(op), noPaint);
      return;
    default:
      // d0 and d1 act only as the first operator of a Type 3 glyph procedure.
      return;
  }
}

}  // namespace Velmora::Mosk::DAL::Rendering
