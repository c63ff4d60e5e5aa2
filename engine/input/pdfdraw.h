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
// ARGB (pdfdraw_colour.cpp). The handlers of painting and clipping and of images and form
// XObjects are the seams where those stages plug in; until then painting and pictures are
// answered "paint" and leave nothing in the analysis, and a painting operator only ends the
// current path.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <agg_path_storage.h>
#include <polyclipping/clipper.hpp>

#include "engine/input/draw.h"
#include "pdf/render/monitor.h"

namespace Velmora::Mosk::Sarn::Content {
class Operator;
}

namespace Velmora::Tolk {
class ProgressMonitorWrapper;
}

namespace Velmora::Tolk::PDF {

class Document;
class GraphicsState;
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
  bool PaintPath(const Operator& op);
  bool PlacePicture(const Operator& op);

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
  std::uint32_t skippedOperators = 0;
  std::exception_ptr firstSkipped;
  // The error that ends the current picture drawing, thrown once the renderer has stopped.
  std::exception_ptr endingError;
};

}  // namespace Velmora::Tolk::PDF
