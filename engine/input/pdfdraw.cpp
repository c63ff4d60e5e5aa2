/*
 * Runs the content operators of one page against a graphics state of its own, either to analyse
 * the page or to make a picture of it. DrawThePage resets the state and starts a pass: in mode 2
 * DrawPicture gives the content to the renderer, which calls back into this object, and in the
 * other modes DrawListedOperators walks the operator list itself. Both ways meet in Dispatch,
 * which drops what the caller leaves out, hands the rest to HandleOperator and decides whether a
 * failure costs one operator or the whole drawing. A pass whose glyphs stand mostly sideways or
 * upside down turns the page and starts over.
 */
#include "engine/input/pdfdraw.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/graphicsstate.h"
#include "engine/input/pdfform.h"
#include "engine/input/pdfpage.h"
#include "engine/input/pdfresource.h"
#include "engine/layout/tokenizer.h"
#include "engine/limits.h"
#include "engine/writers/imageconverter.h"
#include "pdf/content/content.h"
#include "pdf/content/operator.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/limits.h"
#include "pdf/render/pixarray.h"
#include "pdf/render/renderer.h"
#include "pdf/render/renderoptions.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/number.h"

namespace Velmora::Tolk::PDF {

namespace {

namespace Ops = Mosk::Sarn::Content;

// Also the function name of the errors DrawPicture throws, so they read as coming from
// DrawThePage.
constexpr const char* kDrawThePage = "Velmora::Tolk::PDF::Draw::DrawThePage";

// The operators a drawing that leaves text out does not handle.
bool IsTextOperator(std::int32_t id) {
  return id == Ops::kOperator_BT || id == Ops::kOperator_ET || (id >= 70 && id <= 76) || (id >= 80 && id <= 83) ||
         (id >= 90 && id <= 93) || id == Ops::kOperator_d0 || id == Ops::kOperator_d1;
}

// S s f f* B B* b b* n.
bool IsPaintingOperator(std::int32_t id) { return id >= 40 && id <= 49 && id != 43; }

template <class T>
const T& As(const Ops::Operator& op) {
  // The cast is unchecked: T must be the operator class that belongs to the id, which is why the
  // calls stand under the matching case of the switch in HandleOperator.
  return static_cast<const T&>(op);
}

}  // namespace

// The same document goes to the base class and into a pointer of the PDF type, through which the
// options, the colours and the core document are reached.
Draw::Draw(Document* document_) : Velmora::Tolk::Draw(document_), pdfDocument(document_) {
  if (!pdfDocument) throw Error("Velmora::Tolk::PDF::Draw::Draw", ERR_WRONG_PARAM, __LINE__);
}

Draw::~Draw() = default;

// ---- the drawing ----

std::shared_ptr<ImageConverter> Draw::DrawThePage(std::uint32_t pageNumber, std::int32_t mode, bool leaveOutText_,
                                                  bool leaveOutImages_, bool leaveOutPaths_, std::int32_t formMode,
                                                  ProgressMonitor* progress) {
  // Errors of the engine and of the PDF library leave unchanged, so that callers can still read
  // their codes. A failed allocation becomes ERR_NOT_ENOUGH_MEMORY and anything else ERR_UNKNOWN.
  try {
    std::shared_ptr<ImageConverter> result;
    ResetDrawingState();
    drawingMode = mode;
    progressMonitor = progress;
    const Options& options = pdfDocument->GetOptions();
    const double resolution = options.GetBackgroundImageSPI();
    int turns = 0;
    // Each pass builds everything anew, since a turn changes the page's size and where every glyph
    // lands. The caller's flags are copied again and the result of the pass before is dropped. The
    // loop ends with the first pass after which no turn is wanted.
    for (;;) {
      result.reset();
      leaveOutText = leaveOutText_;
      leaveOutImages = leaveOutImages_;
      leaveOutPaths = leaveOutPaths_;
      patternColourInUse = false;
      actualText.clear();
      actualTextNext = 0;
      actualTextActive = false;
      pictureContent = false;
      formFillSeen = false;
      path.remove_all();
      clipPending = false;
      lastPictureOrder = -1;
      stateStack.clear();
      stackFloor = 0;
      ignoredSaves = 0;
      formResourceStack.clear();
      formsInProgress.clear();
      type3Depth = 0;
      endingError = nullptr;

      page = document->GetPage(pageNumber);
      pdfPage = std::static_pointer_cast<Page>(page);
      page->CreateTokenizer();
      page->tokenizer->formMode = formMode;
      resourceTable = pdfPage->GetResourceTable();
      pageHeight = page->GetHeight(true);
      pageWidth = page->GetWidth(true);
      state = std::make_shared<GraphicsState>(&pdfDocument->GetCore()->GetColors(), *pdfPage);
      state->SetClipRectangle(pageWidth, pageHeight);
      // Tokens of a finished analysis are kept. Otherwise tokens and picture placements are
      // emptied together, so that a repeated pass does not add a second set to the first.
      if (!page->tokenizer->tokensDone) {
        // A drawing that failed or was cancelled may have left tokens behind.
        page->tokenizer->DeleteTokens();
        pdfPage->picturePlacements.clear();
        glyphs = std::make_unique<GlyphSorter>();
      }
      if (pdfDocument->vectorGraphicsAsShapes) {
        // A drawing that makes shapes makes all of them: those of an earlier drawing of the
        // page (an earlier conversion's picture, say) go, and cursors into them expire.
        pdfPage->shapes = std::make_shared<std::list<Shape>>();
        pdfPage->firstShape = {};
        pdfPage->shapesTop = -1;
      }
      // Path points and pictures are counted when no earlier drawing left a count above zero;
      // otherwise the old count stands, so that a second drawing of the page does not double it.
      countPathPoints = pdfPage->pathPointCount <= 0;
      if (countPathPoints) pdfPage->pathPointCount = 0;
      countPictures = pdfPage->pictureCount <= 0;
      if (countPictures) pdfPage->pictureCount = 0;
      // The glyph counts by direction, the image bounds and the background regions belong to the
      // page's first drawing. A later one keeps them, and firstDrawing tells Dispatch which of the
      // two is running.
      if (!page->drawn) {
        pdfPage->glyphsUpright = pdfPage->glyphs90 = pdfPage->glyphs180 = pdfPage->glyphs270 = 0;
        pdfPage->glyphsRotated = 0;
        pdfPage->imageLeft = pdfPage->imageTop = pdfPage->imageRight = pdfPage->imageBottom = -1;
        pdfPage->backgroundRegions.clear();
        firstDrawing = true;
      } else {
        firstDrawing = false;
      }
      operatorCount = 0;
      const std::shared_ptr<Mosk::DAL::Content>& content = pdfPage->GetContent();
      const std::size_t total = content ? content->GetOperators().operators.size() : 0;
      // The progress range is the number of listed operators, held to the largest 32-bit signed
      // value because the wrapper takes its bounds as such.
      progressWrapper = std::make_unique<ProgressMonitorWrapper>(
          progress, 0, static_cast<std::int32_t>(std::min<std::size_t>(total, 0x7fffffff)), 0,
          mode == 2 ? PROGRESS_MSG_BACKGROUND_IMAGE : PROGRESS_MSG_PARSING_CONTENT, 100);

      if (mode == 2) {
        result = DrawPicture(resolution);
      } else {
        DrawListedOperators();
      }

      countPathPoints = false;
      firstDrawing = false;
      // Once kMaxAutoRotations turns are made no further one is asked for, so that a page whose
      // glyph counts want a turn after every pass still comes to an end.
      const std::uint32_t turn = turns < Limits::kMaxAutoRotations ? AutomaticTurn() : 0;
      if (turn == 0) break;
      ++turns;
      page->RotatePageClockwise(turn);
      // A quarter turn exchanges the sides, a half turn leaves them as they are.
      if (turn != 180) std::swap(pageWidth, pageHeight);
      if (!page->drawn) page->ResetAnalysis(true, false);
      // The shapes of the drawing before the turn stand the other way round.
      pdfPage->shapes->clear();
      pdfPage->firstShape = {};
      pdfPage->shapesTop = -1;
    }
    // Form fields come after the loop, when the page has its final rotation, and are not drawn
    // here for a picture.
    if (mode != 2) DrawFormFields(formMode);
    CompletePageTokenizationProcess(mode);
    // Must follow the completion of the tokens, because the decision reads the token list. A type
    // of 0 means none was set yet.
    if (page->pageType == 0) DecidePageType();
    path.remove_all();
    clipPending = false;
    stateStack.clear();
    stackFloor = 0;
    progressWrapper.reset();
    return result;
  } catch (const Error&) {
    throw;
  } catch (const Mosk::Error&) {
    throw;
  } catch (const std::bad_alloc& failure) {
    throw Error(kDrawThePage, ERR_NOT_ENOUGH_MEMORY, __LINE__, 0, failure.what());
  } catch (...) {
    throw Error(kDrawThePage, ERR_UNKNOWN, __LINE__);
  }
}

void Draw::ResetDrawingState() {
  stateStack.clear();
  stackFloor = 0;
  ignoredSaves = 0;
  formResourceStack.clear();
  type3Depth = 0;
  skippedOperators = 0;
  firstSkipped = nullptr;
  endingError = nullptr;
  operatorCount = 0;
}

void Draw::DrawListedOperators() {
  // The local pointer shares ownership of the content, so the operator list stays alive while its
  // operators are being handled.
  const std::shared_ptr<Mosk::DAL::Content> content = pdfPage->GetContent();
  if (!content) return;
  for (const Operator* op : content->GetOperators().operators) {
    if (op) ProcessListedOperator(*op);
  }
}

std::shared_ptr<ImageConverter> Draw::DrawPicture(double resolution) {
  using namespace Mosk::DAL::Rendering;
  // The box may name its corners in either order. The area is sorted and laid out as least x,
  // greatest x, least y, greatest y, not as corner pairs.
  const std::array<double, 4>& box = pdfPage->GetBox();
  const double area[4] = {std::fmin(box[0], box[2]), std::fmax(box[0], box[2]), std::fmin(box[1], box[3]),
                          std::fmax(box[1], box[3])};
  // Multiplied before dividing, so that whole sides stay whole.
  const double wide = std::ceil(pageWidth * resolution / 72.0);
  // A part of a pixel counts as a whole one: a height of 842 at a resolution of 96 is 842 * 96 /
  // 72 = 1122.67, which gives 1123 rows.
  const double high = std::ceil(pageHeight * resolution / 72.0);
  const double scale = resolution / 72.0;
  const double limit = static_cast<double>(Limits::kMaxPixels);
  // Written as a negated test so that a side that is not a number fails it as well. A page without
  // a whole pixel has no picture, and the null result is no error.
  if (!(wide >= 1 && high >= 1)) return nullptr;
  // The sides are compared as doubles first, because converting a double too large for the integer
  // type is undefined. The product is taken only when both have passed, and all of this happens
  // before the buffer is allocated.
  if (!(wide <= limit && high <= limit) ||
      static_cast<std::uint64_t>(wide) * static_cast<std::uint64_t>(high) > Limits::kMaxPixels) {
    throw Error(kDrawThePage, ERR_NOT_ENOUGH_MEMORY, __LINE__, 0, "page picture above Limits::kMaxPixels");
  }
  const auto width = static_cast<std::uint64_t>(wide);
  const auto height = static_cast<std::uint64_t>(high);
  const std::uint64_t stride = width * 3;
  const std::uint32_t rotation = page->GetPageRotation();
  // For a quarter turn the picture's width and height are exchanged for PictureArea: a picture
  // 1275 wide and 1650 high at rotation 90 is passed as 1650 by 1275.
  const bool turned = rotation == 90 || rotation == 270;

  const std::shared_ptr<Mosk::DAL::Content> content = pdfPage->GetContent();
  if (!content) throw Error(kDrawThePage, ERR_INCONSISTENCY, __LINE__);
  RenderOptions options;
  options.CallerFlag = true;
  options.ImagePreReduction = false;
  std::unique_ptr<std::uint8_t[]> buffer = std::make_unique<std::uint8_t[]>(stride * height);
  {
    // The inner block ends the renderer and the pixel array, which points into the buffer, before
    // the buffer is moved into the picture.
    Renderer renderer(&content->GetOperators(), options, pdfDocument->GetCore(), pdfPage->GetResources());
    PixArray pixels(buffer.get(), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), kFormatRgb, 3,
                    {1.0, 1.0, 1.0}, nullptr, nullptr, -static_cast<std::int32_t>(stride));
    double pageArea[4];
    Page::PictureArea(area, turned ? height : width, turned ? width : height, scale * pdfPage->GetUserUnit(),
                      rotation, pageArea);
    try {
      renderer.RenderWithMonitor(pixels, pageArea, area, static_cast<std::int32_t>(rotation), 2, this, 1000);
    } catch (...) {
      // The renderer reports what ended it in its own terms; the drawer's own reason wins.
      if (endingError) std::rethrow_exception(endingError);
      throw;
    }
    // The renderer may also return normally after being told to stop, since IsAborted answers true
    // once a reason is kept. Without this check a half-drawn picture would pass for a finished
    // one.
    if (endingError) std::rethrow_exception(endingError);
  }
  auto picture = std::make_shared<ImageConverter>();
  // The picture takes over the buffer without copying it; 24 bits per pixel match the stride of
  // three bytes.
  picture->Adopt(std::move(buffer), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 24);
  return picture;
}

// Answers the clockwise turn that would set the page upright, or 0. Turned glyphs must number more
// than ten times the upright ones: with 10 upright, 100 turned give 10 > 10 and no turn, while 101
// give 10.1 > 10. A page without glyphs is not turned.
std::uint32_t Draw::AutomaticTurn() {
  const Options& options = pdfDocument->GetOptions();
  // Without text the glyph counts say nothing about how the page stands.
  if (leaveOutText || !options.GetUseAutoRotation()) return 0;
  if (pdfDocument->IsCustSpreadsheetModeEnabled() && !page->IsPageRotationEnabled()) return 0;
  if (pdfPage->pageTypeDecided) return 0;
  const double upright = pdfPage->glyphsUpright;
  const std::int64_t r90 = pdfPage->glyphs90, r180 = pdfPage->glyphs180, r270 = pdfPage->glyphs270;
  if (!(static_cast<double>(r90 + r180 + r270) * 0.1 > upright)) return 0;
  // One direction must beat both others; a tie between the two largest counts leaves the page as
  // it is.
  if (r90 > r180 && r90 > r270) return 90;
  if (r270 > r90 && r270 > r180) return 270;
  if (r180 > r90 && r180 > r270) return 180;
  return 0;
}

// Chooses the page type from the tokens that are not blank. Text alone is 1; text beside objects,
// path points or shading is 3. Without text, form fields, controls or shading also give 3, and a
// page with none of these is 2.
void Draw::DecidePageType() {
  bool text = false, object = false, control = false;
  for (const Token* token = page->tokenizer ? page->tokenizer->firstToken : nullptr; token; token = token->next) {
    if (token->isBlank) continue;
    text = text || token->kind == Token::kText;
    object = object || token->kind == Token::kObject;
    control = control || token->kind == Token::kControl;
  }
  if (text) {
    page->pageType = object || pdfPage->pathPointCount > 0 || pdfPage->hasShading ? 3 : 1;
  } else {
    page->pageType = (page->tokenizer && page->tokenizer->hasFormFields) || control || pdfPage->hasShading ? 3 : 2;
  }
  // Type 2 is not held as decided, so AutomaticTurn may still turn such a page in a later drawing;
  // the other types rule that out.
  pdfPage->pageTypeDecided = page->pageType != 2;
}

// ---- the dispatch ----

bool Draw::EndsDrawing(std::exception_ptr error) {
  try {
    // Rethrown to find out its type. Cancellation and lack of memory end the drawing, whichever
    // library reports them; any other error costs just the operator that raised it.
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return e.GetCode() == ERR_ABORTED || e.GetCode() == ERR_NOT_ENOUGH_MEMORY;
  } catch (const Mosk::Error& e) {
    return e.GetCode() == Mosk::ERR_ABORTED || e.GetCode() == Mosk::ERR_NOT_ENOUGH_MEMORY;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

void Draw::KeepEndingError(std::exception_ptr error) {
  // Needed in mode 2, where the error has to travel through the renderer before DrawPicture can
  // raise it again. The first one is kept, since later ones may be mere consequences of it.
  if (drawingMode == 2 && !endingError) endingError = error;
}

bool Draw::ProcessOperator(const Operator& op) {
  // While a Type 3 glyph is being drawn, the operators of its description are answered without
  // being handled, so they change neither the graphics state nor the path kept here.
  if (type3Depth != 0) return true;
  try {
    return Dispatch(op, false);
  } catch (...) {
    KeepEndingError(std::current_exception());
    throw;
  }
}

// Errors that end the drawing go straight up to DrawThePage here, with no renderer between, so
// nothing is kept for later.
void Draw::ProcessListedOperator(const Operator& op) { Dispatch(op, true); }

bool Draw::Dispatch(const Operator& op, bool listed) {
  ++operatorCount;
  if (progressWrapper) progressWrapper->SetProgress(operatorCount);
  const std::int32_t id = op.GetId();
  const Options& options = pdfDocument->GetOptions();
  // Text operators are still handled when rotated or unrecognised characters may have to go into
  // the picture, even though the caller leaves text out.
  if (leaveOutText && !options.GetRotatedCharsToBkgrnd() && !options.GetUnrecgnCharsAsImage() &&
      IsTextOperator(id)) {
    return false;
  }
  if (leaveOutPaths && !options.GetUseZOrder() && !firstDrawing && IsPaintingOperator(id)) {
    // A painting operator ends the current path. When it is skipped the path must still go, or its
    // lines would join the next path of the list.
    if (listed) path.remove_all();
    return false;
  }
  try {
    return HandleOperator(op, listed);
  } catch (...) {
    std::exception_ptr error = std::current_exception();
    if (EndsDrawing(error)) throw;
    // One failing operator loses only itself.
    ++skippedOperators;
    if (!firstSkipped) firstSkipped = error;
    return false;
  }
}

// Carries out one operator. Path coordinates are stored as the operators give them; the
// transformation in the state is not applied to them here.
bool Draw::HandleOperator(const Operator& op, bool listed) {
  switch (op.GetId()) {
    case Ops::kOperator_q:
      PushState();
      return true;
    case Ops::kOperator_Q:
      PopState();
      return true;
    case Ops::kOperator_cm: {
      const Mosk::Matrix& m = As<Ops::Operator_cm>(op).matrix;
      Concat(m.a, m.b, m.c, m.d, m.e, m.f);
      return true;
    }
    case Ops::kOperator_w:
      state->lineWidth = As<Ops::Operator_w>(op).lineWidth;
      return true;
    case Ops::kOperator_gs: {
      const Mosk::String& name = As<Ops::Operator_gs>(op).name;
      SetGraphicsState(std::string(name.data(), name.size()));
      return true;
    }
    case Ops::kOperator_m: {
      const auto& m = As<Ops::Operator_m>(op);
      // Kept beside the path because a closing command carries no point: CurrentPoint goes back to
      // this one after h or re.
      subpathStart[0] = m.x;
      subpathStart[1] = m.y;
      path.move_to(m.x, m.y);
      return true;
    }
    case Ops::kOperator_l: {
      const auto& l = As<Ops::Operator_l>(op);
      path.line_to(l.x, l.y);
      return true;
    }
    case Ops::kOperator_c: {
      const auto& c = As<Ops::Operator_c>(op);
      CurveTo(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
      return true;
    }
    // The first control point of v is the current point, so it has to be read before the curve
    // adds any vertex.
    case Ops::kOperator_v: {
      const auto& v = As<Ops::Operator_v>(op);
      double x0 = 0, y0 = 0;
      CurrentPoint(x0, y0);
      CurveTo(x0, y0, v.x2, v.y2, v.x3, v.y3);
      return true;
    }
    // The second control point of y is the end point itself, which is why x3 and y3 are passed
    // twice.
    case Ops::kOperator_y: {
      const auto& y = As<Ops::Operator_y>(op);
      CurveTo(y.x1, y.y1, y.x3, y.y3, y.x3, y.y3);
      return true;
    }
    case Ops::kOperator_h:
      // An end of polygon follows a vertex only.
      path.close_polygon();
      return true;
    // A rectangle is a closed subpath of its own: 10 20 30 40 gives the corners (10,20), (40,20),
    // (40,60) and (10,60), and the current point is (10,20) again.
    case Ops::kOperator_re: {
      const auto& r = As<Ops::Operator_re>(op);
      subpathStart[0] = r.x;
      subpathStart[1] = r.y;
      path.move_to(r.x, r.y);
      path.line_to(r.x + r.width, r.y);
      path.line_to(r.x + r.width, r.y + r.height);
      path.line_to(r.x, r.y + r.height);
      path.close_polygon();
      return true;
    }
    case Ops::kOperator_f:
    case Ops::kOperator_f_star:
    case Ops::kOperator_S:
    case Ops::kOperator_s:
    case Ops::kOperator_B:
    case Ops::kOperator_B_star:
    case Ops::kOperator_b:
    case Ops::kOperator_b_star:
    case Ops::kOperator_n:
    case Ops::kOperator_W:
    case Ops::kOperator_W_star:
      return PaintOperator(op);
    // Both text matrices start as the identity. They are members of the drawer and not of the
    // graphics state, so q and Q leave them alone.
    case Ops::kOperator_BT:
      std::fill(std::begin(textMatrix), std::end(textMatrix), 0.0);
      textMatrix[0] = textMatrix[3] = 1;
      std::copy(std::begin(textMatrix), std::end(textMatrix), std::begin(lineMatrix));
      return true;
    case Ops::kOperator_Tc:
      state->charSpacing = As<Ops::Operator_Tc>(op).charSpacing;
      return true;
    case Ops::kOperator_Tw:
      state->wordSpacing = As<Ops::Operator_Tw>(op).wordSpacing;
      return true;
    // The operand is a percentage: 50 is stored as 0.5.
    case Ops::kOperator_Tz:
      state->horizontalScale = As<Ops::Operator_Tz>(op).horizontalScaling / 100;
      return true;
    case Ops::kOperator_TL:
      state->leading = As<Ops::Operator_TL>(op).leading;
      return true;
    case Ops::kOperator_Ts:
      state->rise = As<Ops::Operator_Ts>(op).rise;
      return true;
    case Ops::kOperator_Tr:
      state->renderMode = As<Ops::Operator_Tr>(op).renderingMode;
      return true;
    case Ops::kOperator_Tf:
      SetFont(op);
      return true;
    case Ops::kOperator_Td:
    case Ops::kOperator_TD:
    case Ops::kOperator_Tm:
    case Ops::kOperator_T_star:
      PositionText(op);
      return true;
    case Ops::kOperator_Tj:
    case Ops::kOperator_SingleQuote:
    case Ops::kOperator_DoubleQuote:
    case Ops::kOperator_TJ:
      return ShowText(op);
    // A shading is noted here, not drawn; the flag alone makes DecidePageType answer 3.
    case Ops::kOperator_sh:
      pdfPage->hasBackgroundGraphics = true;
      pdfPage->hasShading = true;
      return true;
    case Ops::kOperator_BI_ID_EI:
      return DrawInlineImage(op);
    case Ops::kOperator_Do:
      return DrawOperator_Do(op, listed);
    case Ops::kOperator_BDC:
    case Ops::kOperator_EMC:
      MarkContent(op);
      return true;
    // Ids from CS to k are the colour operators; whatever else arrives here is accepted without
    // effect.
    default:
      if (op.GetId() >= Ops::kOperator_CS && op.GetId() <= Ops::kOperator_k) SetColour(op);
      return true;
  }
}

// ---- the state operators ----

void Draw::PushState() {
  // Beyond the library's depth limit a q is ignored together with the Q that matches it, as
  // the renderer does, so that a page of unbalanced q cannot pile up states.
  if (stateStack.size() >= Mosk::Limits::kMaxGraphicsStateDepth) {
    ++ignoredSaves;
    return;
  }
  // A copy goes onto the stack and the current object stays in use, so changes after the q do not
  // reach the saved state.
  stateStack.push_back(std::make_shared<GraphicsState>(*state));
}

void Draw::PopState() {
  // Ignored saves are the innermost ones, so their restores come first: two q beyond the limit use
  // up the next two Q before a real state is popped.
  if (ignoredSaves > 0) {
    --ignoredSaves;
    return;
  }
  // A Q without a saved state above the floor is ignored and the current state stays. A negative
  // floor counts as 0, as it would turn into a huge number when converted to an unsigned size.
  if (stateStack.size() <= static_cast<std::size_t>(std::max(stackFloor, 0))) return;
  state = stateStack.back();
  stateStack.pop_back();
}

void Draw::Concat(double a, double b, double c, double d, double e, double f) {
  // The new matrix acts on a point first and the old transformation after it: with an old scale of
  // 2, a shift by 10 takes x = 1 to 11 and then to 22.
  agg::trans_affine product(a, b, c, d, e, f);
  product.multiply(state->ctm);
  // A product that is no longer finite (huge factors) leaves the transformation as it was.
  double values[6];
  product.store_to(values);
  if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); })) return;
  state->ctm = product;
}

void Draw::SetGraphicsState(const std::string& name) {
  static constexpr const char* kFunction = "Velmora::Tolk::PDF::Draw::SetGraphicsState";
  // The errors thrown here do not end the drawing: Dispatch counts the operator as skipped, and
  // the state stays as it was.
  if (!resourceTable) throw Error(kFunction, ERR_UNKNOWN, __LINE__);
  const Resource::ExtGStatePtr parameters = resourceTable->GetObjectNamedExtGState(name);
  // A table without graphics-state dictionaries answers an empty handle: a missing name.
  if (parameters.IsNull()) throw Error(kFunction, ERR_UNKNOWN, __LINE__);
  const Mosk::Sarn::Dictionary_GraphicsStateParameter& gs = *parameters;
  // An entry the dictionary does not have leaves its value in the state untouched, so several gs
  // operators add up.
  if (gs.ca.IsNotNull()) state->SetFillAlpha(gs.ca->ToDouble());
  if (gs.CA.IsNotNull()) state->SetStrokeAlpha(gs.CA->ToDouble());
  // A soft mask named None removes the mask; a dictionary sets one.
  if (gs.SMask.IsNotNull()) state->softMask = true;
  if (gs.SMaskName.IsNotNull()) state->softMask = gs.SMaskName->Value != "None";
  // A blend mode given as an array takes its first name the reader knows; any mode other than
  // Normal (Compatible is its old name) mixes the fill with what lies under it. An array is
  // taken for mixing: the text under it is kept rather than lost.
  if (gs.BM.IsNotNull()) {
    state->blending = gs.BM->Value != "Normal" && gs.BM->Value != "Compatible";
  } else if (gs.BMValue.IsNotNull()) {
    state->blending = true;
  }
}

// An empty path answers the origin, so a curve without a preceding move starts there.
void Draw::CurrentPoint(double& x, double& y) const {
  x = y = 0;
  if (path.total_vertices() == 0) return;
  // After a closed subpath the current point is where the subpath began.
  if (agg::is_vertex(path.last_vertex(&x, &y))) return;
  x = subpathStart[0];
  y = subpathStart[1];
}

void Draw::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  double x0 = 0, y0 = 0;
  // Curves are stored as short line segments, so later steps meet no curve commands in the path.
  // The start has to be read before the first segment is added.
  CurrentPoint(x0, y0);
  agg::curve4_div curve;
  curve.approximation_scale(1.5);
  curve.angle_tolerance(0.4363323129985824);
  curve.cusp_limit(0);
  curve.init(x0, y0, x1, y1, x2, y2, x3, y3);
  curve.rewind(0);
  double x = 0, y = 0;
  // The first vertex is the start point, already on the path.
  unsigned command = curve.vertex(&x, &y);
  while (!agg::is_stop(command = curve.vertex(&x, &y))) path.line_to(x, y);
}

// ---- nesting ----

void Draw::EnteringXObjectForm(const std::string& name) {
  try {
    const std::shared_ptr<Form> form = resourceTable ? resourceTable->GetObjectNamedForm(name) : nullptr;
    // The state is saved and the resource table pushed even when the name leads to no form,
    // because ExitingXObjectForm takes back both without asking.
    PushState();
    if (form) {
      const std::array<double, 6>& m = form->GetMatrix();
      // Applied after the save, so that leaving the form also undoes its matrix.
      Concat(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    formResourceStack.push_back(resourceTable);
    // A form without resources of its own goes on with those of the content around it.
    if (form && form->GetResourceTable()) resourceTable = form->GetResourceTable();
  } catch (...) {
    KeepEndingError(std::current_exception());
    throw;
  }
}

void Draw::ExitingXObjectForm(const std::string&) {
  if (formResourceStack.empty()) {
    // The renderer would report this as a foreign error: the drawing ends with it instead.
    const Error unbalanced("Velmora::Tolk::PDF::Draw::ExitingXObjectForm", ERR_INCONSISTENCY, __LINE__);
    KeepEndingError(std::make_exception_ptr(unbalanced));
    throw unbalanced;
  }
  // Undoes the entry: the outer resource table returns, then the outer graphics state.
  resourceTable = formResourceStack.back();
  formResourceStack.pop_back();
  PopState();
}

// A depth and not a flag, since a glyph description may itself show glyphs of a Type 3 font.
void Draw::EnteringType3Glyph() { ++type3Depth; }

void Draw::ExitingType3Glyph() {
  // An exit without an entry is an error, as a count that ran below zero would leave
  // ProcessOperator ignoring the rest of the page.
  if (type3Depth == 0) {
    const Error unbalanced("Velmora::Tolk::PDF::Draw::ExitingType3Glyph", ERR_INCONSISTENCY, __LINE__);
    KeepEndingError(std::make_exception_ptr(unbalanced));
    throw unbalanced;
  }
  --type3Depth;
}

bool Draw::IsAborted() {
  // A kept error stops the renderer just as a cancellation does; DrawPicture then raises that
  // error. Without a monitor the user cannot cancel.
  if (endingError) return true;
  return progressMonitor != nullptr && progressMonitor->IsCancelled();
}

// ---- the seams of the later stages ----

void Draw::SetFont(const Operator& op) {
  const auto& tf = As<Ops::Operator_Tf>(op);
  // Without a resource table the font becomes null rather than staying the previous one, and the
  // size is set all the same.
  state->font = resourceTable ? resourceTable->GetObjectNamedFont(std::string(tf.fontName.data(), tf.fontName.size()))
                              : nullptr;
  state->fontSize = tf.fontSize;
}

}  // namespace Velmora::Tolk::PDF
