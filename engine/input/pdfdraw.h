#pragma once
// The page drawer of a PDF document. An analysis drawing walks the page's operator list itself
// and hands every operator to its handler; a picture drawing has the PDF renderer draw the page
// and answers, as the renderer's monitor, operator by operator whether it is painted. Both count
// the operators (the drawing order of what the page yields), keep the drawing state with its q/Q
// stack, follow the nesting of forms and Type 3 glyphs, and turn a page whose text runs mostly
// sideways.
//
// Text showing turns every character code into glyphs of the page's glyph collection
// (pdfdraw_text.cpp); the colour operators keep the state's stroking and filling colours as
// ARGB (pdfdraw_colour.cpp). Painting and clipping (pdfdraw_paint.cpp) hand every painted path
// to the shape builder (shapebuilder.cpp) and the graphic-line collectors (graphiclines.cpp).
// Pictures and form XObjects (pdfdraw_xobject.cpp): an analysis drawing walks a form's
// operators itself under the form's Matrix and resources, and every image becomes one object
// token at its place on the page.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <agg_path_storage.h>
#include <polyclipping/clipper.hpp>

#include "engine/base/geometry.h"
#include "engine/input/draw.h"
#include "engine/input/shape.h"
#include "pdf/render/monitor.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn::Content {
class Operator;
}

namespace Velmora::Mosk::Sarn {
class Dictionary_InteractiveForm_Field;
}

namespace Velmora::Tolk {
class ProgressMonitorWrapper;
}

namespace Velmora::Tolk::PDF {

class Document;
class Form;
class GraphicsState;
class Image;
class Page;
class Resource;

class Draw : public Velmora::Tolk::Draw, public Mosk::DAL::Rendering::Monitor {
 public:
  using Operator = Mosk::Sarn::Content::Operator;

  // A null document: ERR_WRONG_PARAM.
  explicit Draw(Document* document);
  ~Draw() override;

  // Mode 1 analyses the page into its layout analyser, 0 as well without the occupancy grid,
  // 2 answers a picture of the page as shown at the option BackgroundImageSPI. An operator
  // whose handler fails is left out and counted (GetSkippedOperators); a cancel through
  // `progress` ends the drawing with ERR_ABORTED, running out of memory with
  // ERR_NOT_ENOUGH_MEMORY (also for a picture above Limits::kMaxPixels), anything foreign with
  // ERR_UNKNOWN; the library's own errors pass through.
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText,
                                              bool leaveOutImages, bool leaveOutPaths, std::int32_t formMode,
                                              ProgressMonitor* progress) override;

  // The renderer's monitor. ProcessOperator answers whether the operator is painted; every
  // operator inside a Type 3 glyph procedure is painted and not counted.
  bool ProcessOperator(const Operator& op) override;
  // The form's q, Matrix and named-resource table, and back. An exit without an entry:
  // ERR_INCONSISTENCY.
  void EnteringXObjectForm(const std::string& name) override;
  void ExitingXObjectForm(const std::string& name) override;
  // An exit without an entry: ERR_INCONSISTENCY.
  void EnteringType3Glyph() override;
  void ExitingType3Glyph() override;
  // True once the progress monitor reports a cancel, or a picture drawing met an error that
  // ends it; false without a progress monitor.
  bool IsAborted() override;

  // The same dispatch for an operator of a list the drawer walks itself (the page's content,
  // a form's).
  void ProcessListedOperator(const Operator& op);

  // What the last drawing left, for the stages that build on it and for tests.
  std::int32_t GetOperatorCount() const { return operatorCount; }
  // Operators left out because their handler failed, and the first such error.
  std::uint32_t GetSkippedOperators() const { return skippedOperators; }
  std::exception_ptr GetFirstSkippedError() const { return firstSkipped; }
  const std::shared_ptr<GraphicsState>& GetState() const { return state; }
  std::size_t GetStateStackSize() const { return stateStack.size(); }
  std::size_t GetFormResourceStackSize() const { return formResourceStack.size(); }
  std::int32_t GetType3Depth() const { return type3Depth; }
  const agg::path_storage& GetPath() const { return path; }
  // The named-resource table in force.
  const std::shared_ptr<Resource>& GetResourceTable() const { return resourceTable; }
  const std::shared_ptr<Page>& GetPDFPage() const { return pdfPage; }
  // Whether the last CS or cs left a Pattern space on either side.
  bool IsPatternColourInUse() const { return patternColourInUse; }

  // Painted paths. One point of a path in page space with its flag: kSubpathStart for the
  // first point of a subpath, kFurtherPoint, kContourEnd for the last point of a closed
  // contour (flags above 128 end a contour).
  static constexpr std::uint8_t kSubpathStart = 0, kFurtherPoint = 1, kContourEnd = 0x81;
  struct PathPoint {
    double x = 0;
    double y = 0;
    std::uint8_t flag = kFurtherPoint;
  };

  // Adds the rectangle (page units) to the page's background regions: a region it overlaps or
  // touches grows over it, and regions that the growing joins become one, the oldest keeping
  // its place and order. A rectangle without width or height is widened by 1 on both sides.
  void AddBackgroundRegion(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                           std::int32_t order);
  // Whether the current path lies on a horizontal segment of an operator whose lines became
  // underlines (the page's lineSuppressions).
  bool IsSuppressedLine();
  // The shape builder: the current path painted with `colour` (ARGB) by the painting operator
  // `operatorIndex`. `collecting` gathers the page statistics (background extent and regions,
  // points, complex fills), `zOrderMask` records an opaque fill as a mask over the text drawn
  // before it, and neither makes the page's shapes; `countPoints` adds the path's points to
  // the page's count.
  void PaintPath(std::uint32_t colour, bool isFill, bool zOrderMask, std::int32_t operatorIndex,
                 bool countPoints, bool collecting);
  // The graphic-line collectors of the page's first drawing: the nearly horizontal (vertical)
  // straight pieces of the current path join the page's lines; a filled box erases the lines
  // it covers. `colour` is 0x00BBGGRR.
  void CollectHorizontalLines(std::uint32_t colour, bool isFill);
  void CollectVerticalLines(std::uint32_t colour, bool isFill);
  // Whether the segments p0-p1 and q0-q1 cross, within `tolerance`; parallel ones do not.
  static bool SegmentsIntersect(const Point& p0, const Point& p1, const Point& q0, const Point& q1,
                                double tolerance, Point& crossing);
  // Trims the segment a-b to the quadrilateral `box` (four corners); false when nothing of it
  // lies inside.
  static bool ClipSegmentToBox(const Point (&box)[4], double tolerance, Point& a, Point& b);
  // 0x00BBGGRR of an ARGB colour.
  static std::uint32_t ReorderColour(std::uint32_t argb) {
    return (argb & 0xff) << 16 | (argb & 0xff00) | (argb >> 16 & 0xff);
  }

 protected:
  // Hands one operator to its handler; the answer is whether a picture drawing paints it.
  // What it throws is left out and counted by the caller, unless it ends the drawing.
  virtual bool HandleOperator(const Operator& op, bool listed);
  // Step 20: the turn a page whose text runs mostly sideways gets after an analysis drawing; 0
  // for none. Each turn draws the page again, at most Limits::kMaxAutoRotations times.
  virtual std::uint32_t AutomaticTurn();

 private:
  // Counting, the leave-out rules, the handler and the failure rule of both dispatches.
  bool Dispatch(const Operator& op, bool listed);
  // Whether an error raised while an operator was handled ends the drawing: a cancel or
  // running out of memory.
  static bool EndsDrawing(std::exception_ptr error);
  // Notes an error that ends a picture drawing, so that the renderer stops and the drawing
  // ends with it rather than with the renderer's own.
  void KeepEndingError(std::exception_ptr error);
  void ResetDrawingState();
  // The page as shown at `resolution` dots per inch.
  std::shared_ptr<ImageConverter> DrawPicture(double resolution);
  void DrawListedOperators();
  void DecidePageType();

  // The state operators.
  void PushState();
  void PopState();
  void Concat(double a, double b, double c, double d, double e, double f);
  void SetGraphicsState(const std::string& name);
  // Path construction, in user space. The current point is (0, 0) on an empty path.
  void CurrentPoint(double& x, double& y) const;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);

  // The seams of the stages that plug into the dispatch: text fonts, positioning and showing,
  // marked content, colours, painting and clipping, shadings, images and forms.
  void SetFont(const Operator& op);
  void PositionText(const Operator& op);
  bool ShowText(const Operator& op);
  void MarkContent(const Operator& op);
  void SetColour(const Operator& op);

  // Text showing. One element of a text-showing array: a position adjustment in thousandths
  // of text space, or character codes.
  struct TextElement {
    bool isNumber = false;
    double number = 0;
    std::string_view codes;
  };
  // Tj, ' and " show one string, TJ an array; the answer is whether a picture drawing paints
  // the operator. No font: ERR_INCONSISTENCY; no glyph collection when a glyph is made:
  // ERR_NOT_INITIALIZED.
  bool DrawOperator_TJ(const TextElement* elements, std::size_t count);
  // Td with (tx, ty): the line matrix moves, the text matrix starts the new line.
  void MoveTextLine(double tx, double ty);
  // The actual text of an inline ActualText entry of BDC's properties.
  void DrawOperator_BDC(const Operator& op);
  // Whether a glyph's test box (centre and size, page space) is visible through the clip.
  bool GlyphVisible(double centreX, double centreY, double width, double height);

  // Colours: the state's colour of one side from values in a space, with the side's alpha.
  // A colour the colour management refuses: ERR_WRONG_PARAM, the colour as it was.
  void SetColourFromValues(bool stroke, const std::vector<double>& values);
  void SetColourSpace(bool stroke, const std::string& name);
  void SetDeviceColour(bool stroke, std::uint32_t family, std::vector<double> values);
  // The painting and clipping operators; the answer is whether a picture drawing paints the
  // path.
  bool PaintOperator(const Operator& op);
  bool StrokePath();
  bool FillPath(bool clearPath);
  bool FillAndStroke();
  // Intersects the clipping path with the current path once a W or W* is pending.
  void ApplyPendingClip();
  // The current path's vertices in page space with their flags, for the line collectors.
  void MappedPathPoints(std::vector<PathPoint>& points) const;
  // The current path mapped to page space and intersected with the clipping path, as flagged
  // points; each point extends the extent when it is given.
  void ClippedFillPoints(std::vector<PathPoint>& points) const;
  // The stroke width of the current state in page units.
  double StrokeWidth() const;
  // The extent of the clipping path: left, top, right, bottom, the left and top not below 0.
  void ClipExtent(double (&box)[4]) const;
  // One graphic-line collector; `vertical` exchanges the axes.
  void CollectLines(bool vertical, std::uint32_t colour, bool isFill);
  // The shape builder's parts: a polygon into the page's shapes (points in page units,
  // `flags` optional), and the width in EMU of a stroked segment given in user space (p) and
  // page space (q); -1 for a segment without length.
  void EmitPolygon(const Point* points, std::size_t n, std::int32_t width, std::uint32_t colour, bool closed,
                   const std::uint8_t* flags);
  std::int32_t SegmentWidth(const Point& p0, const Point& p1, const Point& q0, const Point& q1) const;
  // A shape record in at the front of the page's shapes.
  void AddShape(const Shape& shape);
  void StrokeShapes(const std::vector<PathPoint>& points, const std::vector<std::int32_t>& widths,
                    std::int32_t widthEMU, std::uint32_t colour, std::int32_t operatorIndex);
  void FillShapes(std::vector<PathPoint>& points, std::int32_t widthEMU, std::uint32_t colour);
  void FillStatistics(const std::vector<PathPoint>& points);
  void ZOrderMask(const std::vector<PathPoint>& points, const Point (&clipCorners)[4], std::int32_t widthEMU,
                  std::uint32_t colour, std::int32_t operatorIndex);
  // Do: an image is placed, a form walked (in an analysis drawing; the renderer walks it in a
  // picture drawing). A form already being walked, or one nested beyond
  // Mosk::Limits::kMaxResourceDepth, is skipped.
  bool DrawOperator_Do(const Operator& op, bool listed);
  bool DrawInlineImage(const Operator& op);
  // Records the picture at the current transformation as an object token of the page; the
  // answer is whether a picture drawing paints it.
  bool DrawImage(const std::shared_ptr<Image>& picture);
  // The page's widgets after an analysis drawing: control tokens in form mode 2
  // (pdfdraw_fields.cpp); every widget with an area marks the analyser's hasFormFields.
  void DrawFormFields(std::int32_t formMode);
  // Form mode 3: the widget's normal appearance drawn into a picture over its box (page space),
  // handed to the analyser as an object.
  void DrawFieldAppearance(const Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_InteractiveForm_Field>& widget,
                           float left, float top, float right, float bottom);
  // Form mode 3 for a text, combo or list box without a look of its own: the look readers build
  // from its value (the library's, drawn in memory, the document unchanged) as a picture of
  // `width` x `height` pixels over its box; nothing for other widgets, when the look cannot be
  // built, or when it draws nothing (an empty field without a frame).
  void DrawLooklessField(const Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_InteractiveForm_Field>& widget,
                         float left, float top, float right, float bottom, std::uint32_t width, std::uint32_t height);
  // A widget's drawn look, `width` x `height` RGB pixels with the top row first, handed to the
  // analyser as a picture over the widget's box.
  void AddFieldPicture(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height, float left,
                       float top, float right, float bottom);
  // The clipping path's outlines over the picture at (left, top, width, height) into the
  // page's clip outlines; the id they got, or -1 when the clip is its own bounding box or
  // leaves the picture whole.
  std::int32_t RecordClipOutlines(double left, double top, double width, double height);

  std::unique_ptr<ProgressMonitorWrapper> progressWrapper;
  // The monitor of the current drawing, asked by IsAborted; not owned.
  ProgressMonitor* progressMonitor = nullptr;
  agg::path_storage path;
  std::int32_t fillRule = 1;
  bool clipPending = false;
  double subpathStart[2] = {0, 0};
  std::int32_t operatorCount = 0;
  std::int32_t lastPictureOrder = -1;
  bool countPathPoints = true;
  bool countPictures = true;
  bool leaveOutText = false;
  bool leaveOutImages = false;
  bool leaveOutPaths = false;
  // The drawing mode: 0 or 1 analysis, 2 picture.
  std::int32_t drawingMode = 1;
  std::vector<std::shared_ptr<Resource>> formResourceStack;
  std::int32_t type3Depth = 0;
  std::vector<std::shared_ptr<GraphicsState>> stateStack;
  std::int32_t stackFloor = 0;
  // q operators beyond the library's state-depth limit, ignored with their Q.
  std::uint32_t ignoredSaves = 0;
  std::shared_ptr<GraphicsState> state;
  double textMatrix[6] = {1, 0, 0, 1, 0, 0};
  double lineMatrix[6] = {1, 0, 0, 1, 0, 0};
  // Not owned: the document owns its drawer.
  Document* pdfDocument;
  std::shared_ptr<Page> pdfPage;
  std::shared_ptr<Resource> resourceTable;
  double pageWidth = 0;
  double pageHeight = 0;
  // Replacement text of marked content, handed out one character per character code from
  // actualTextNext on; active from a BDC that carries it to the next EMC.
  std::u16string actualText;
  std::size_t actualTextNext = 0;
  bool actualTextActive = false;
  // The clipping path of the text-showing operator being handled, as polygons, or the one
  // rectangle it is.
  bool clipIsRectangle = false;
  double clipRectangle[4] = {0, 0, 0, 0};
  ClipperLib::Paths clipPolygons;
  bool patternColourInUse = false;
  bool formFillSeen = false;
  // The forms being walked, outermost first.
  std::vector<const Form*> formsInProgress;
  std::uint32_t skippedOperators = 0;
  std::exception_ptr firstSkipped;
  // The error that ends the current picture drawing, thrown once the renderer has stopped.
  std::exception_ptr endingError;
};

}  // namespace Velmora::Tolk::PDF
