#pragma once
// The renderer's switches, a plain record copied into the renderer at construction.
// Callers change fields directly before handing the record over.
namespace Velmora::Mosk::DAL::Rendering {

struct RenderOptions {
  bool DrawText = true;            // off: text operators are skipped
  bool DrawImages = true;          // off: inline images and Do of image XObjects are skipped
  bool DrawForms = true;           // off: Do of form XObjects is skipped
  bool DrawVectorGraphics = true;  // off: path construction, painting and clipping are skipped
  bool Clipping = true;            // off: clipping paths never narrow the clip
  bool CallerFlag = false;         // kept for the callers that set it; the renderer does not read it
  double GridStep = 0.0;           // above 0: a reference grid of this step in user units
  double GlyphCurvePrecision = 2.0;  // approximation scale of glyph-outline curves
  bool FineShadingSteps = true;    // fine flatness of patch-mesh subdivision
  bool ImageResampling = true;     // minified images go through the resampling filter
  bool ThinLineWidening = true;    // stroke widths are raised to MinimumLineWidth
  bool GlyphBitmaps = true;        // small glyphs may be drawn as glyph bitmaps
  bool ImagePreReduction = true;   // large image XObjects are reduced before drawing
  bool NeutralImageShortcut = true;  // neutral one-component images drawn in RGB go on one channel
  bool PaintBackground = true;     // off: the array's pixels are kept and drawn over (overlays)
};

}  // namespace Velmora::Mosk::DAL::Rendering
