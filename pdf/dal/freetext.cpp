/*
 * Reads and changes a free text annotation, partly through its dictionary entries and partly by
 * parsing the operators of its normal appearance. Callout, insets, line style, ending style and
 * default texts come straight from the entries, while colours, shown text and font size are found
 * by scanning the operators for marks such as BT, ET or the first stroke colour. Colours found
 * that way leave through one shared conversion. Line endings pass between operators and a Path,
 * and the LE entry decides which shape is expected in both directions. Setters test their
 * arguments before BeginChange and change the entry after it, so a refused argument leaves the
 * annotation as it was.
 */
#include "pdf/dal/freetext.h"
#include "pdf/dal/unicodetext.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/navigation/dictionaryborderstyle.h"
#include "pdf/typed/navigation/rectanglediff.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL {

namespace {

namespace SarnContent = Sarn::Content;
using OperatorVector = std::vector<const SarnContent::Operator*>;

// Copies the pointers for access by index, which the backward walks need. The operators still
// belong to `operators`, which has to outlive the vector.
OperatorVector FreeTextOperatorVector(const SarnContent::Operators& operators) {
  return OperatorVector(operators.operators.begin(), operators.operators.end());
}

// A null operator matches no id, so callers need no test of their own before they cast.
bool FreeTextIs(const SarnContent::Operator* op, std::int32_t id) { return op != nullptr && op->GetId() == id; }

// Gives an empty list for an operator that is none of rg, RG, g and G, CMYK colours included. A
// grey of 0.5 becomes {0.5, 0.5, 0.5}.
Annotation::RealList FreeTextRgbOf(const SarnContent::Operator* op) {
  if (const auto* rg = dynamic_cast<const SarnContent::Operator_rg*>(op)) return {rg->red, rg->green, rg->blue};
  if (const auto* RG = dynamic_cast<const SarnContent::Operator_RG*>(op)) return {RG->red, RG->green, RG->blue};
  // A grey level is the RGB colour of three equal parts.
  if (const auto* g = dynamic_cast<const SarnContent::Operator_g*>(op)) return {g->gray, g->gray, g->gray};
  if (const auto* G = dynamic_cast<const SarnContent::Operator_G*>(op)) return {G->gray, G->gray, G->gray};
  return {};
}

}  // namespace

// ---- geometry ----

FreeText::Callout FreeText::GetCalloutCoordinates() {
  Validate("Velmora::Mosk::DAL::FreeText::GetCalloutCoordinates");
  const auto& cl = Part().CL;
  // -1 marks a point that is not there: a line of two points has it in the last pair, and an array
  // of a length other than 4 or 6 counts as no callout.
  if (cl.size() == 4) return {cl[0], cl[1], cl[2], cl[3], -1, -1};
  if (cl.size() == 6) return {cl[0], cl[1], cl[2], cl[3], cl[4], cl[5]};
  return {-1, -1, -1, -1, -1, -1};
}

void FreeText::SetCalloutCoordinates(double x0, double y0, double x1, double y1, double x2, double y2) {
  Validate("Velmora::Mosk::DAL::FreeText::SetCalloutCoordinates");
  BeginChange();
  auto& cl = annotation_->FreeTextPart().CL;
  cl.clear();
  // A negative or NaN x0 means no callout. The test stands after the clear, so such a call removes
  // the line that was there; a negative x2 in the same way leaves a line of two points.
  if (!(x0 >= 0)) return;
  cl.assign({x0, y0, x1, y1});
  if (x2 >= 0) {
    cl.push_back(x2);
    cl.push_back(y2);
  }
}

// The border style's W wins over the annotation's Border, which is read only when BS is missing.
double FreeText::GetLineWidth() {
  Validate("Velmora::Mosk::DAL::FreeText::GetLineWidth");
  const auto& bs = Part().BS;
  return bs.IsNull() ? annotation_->Border.Width : double(bs->W);
}

FreeText::DashPattern FreeText::GetLineDashPattern() {
  Validate("Velmora::Mosk::DAL::FreeText::GetLineDashPattern");
  DashPattern pattern;
  const auto& bs = Part().BS;
  // Dashes come from BS alone; without it the list stays empty, and a dash array in Border is not
  // looked at.
  if (bs.IsNotNull()) pattern.dashes.assign(bs->D.begin(), bs->D.end());
  return pattern;
}

// Without RD all four values are -1, which sets that case apart from insets of 0. An RD array of 1
// 2 3 4 is read as left 1, bottom 2, right 3, top 4 and returned as {4, 2, 1, 3}, in the order
// top, bottom, left, right.
FreeText::Insets FreeText::GetInnerIndent() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::GetInnerIndent";
  Validate(kFunction);
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto& rd = Part().RD;
  if (rd.IsNull()) return {-1, -1, -1, -1};
  // The typed insets keep the file's array order; this library reads it as left, bottom,
  // right, top.
  const double left = rd->Left.ToDouble();
  const double bottom = rd->Top.ToDouble();
  const double right = rd->Right.ToDouble();
  const double top = rd->Bottom.ToDouble();
  const auto& rect = annotation_->Rect;
  // Insets that use up the Rect exactly still pass: a width of 10 admits 4 and 6 but not 5 and 6.
  if (rect[2] - rect[0] < left + right)
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "insets wider than Rect");
  if (rect[3] - rect[1] < bottom + top)
    throw Error(ERR_INCONSISTENCY, kFunction, __LINE__, 0, "insets higher than Rect");
  return {top, bottom, left, right};
}

// ---- colours and text read back from the appearance ----

Annotation::OperatorsPtr FreeText::LoadNormalOperators() {
  // Takes only a single stream under N. An appearance kept as a map of states gives null here,
  // which the colour getters treat as a stream without operators.
  const auto ap = annotation_->AP;
  if (ap.IsNull()) return {};
  const FormPtr form = ap->N_Form;
  if (form.IsNull()) return {};
  return LoadOperatorsFromApStream(form);
}

// The last step of the three colour getters. GetLineColor and GetTextColor may hand over an empty
// list and so end in that error, while GetInteriorColor returns an empty list itself before it
// gets here.
Annotation::RealList FreeText::ConvertRgb(const RealList& rgb, std::int32_t kind, std::int32_t layout) {
  RealList result;
  // An empty colour is refused by the conversion itself, with ERR_WRONG_PARAM.
  core_->GetColors().ConvertColor(Colors::SpacePtr(new Sarn::ColorSpace(1)), rgb, kind, layout, result,
                                  Colors::FunctionPtr(), Colors::FunctionPtr());
  return result;
}

Annotation::RealList FreeText::GetLineColor(std::int32_t kind, std::int32_t layout) {
  Validate("Velmora::Mosk::DAL::FreeText::GetLineColor");
  RealList colour;
  if (const OperatorsPtr operators = LoadNormalOperators()) {
    // The first stroke colour in the stream is taken for the line, whatever it goes on to stroke.
    // A CMYK stroke colour is passed over.
    for (const SarnContent::Operator* op : operators->operators) {
      if (FreeTextIs(op, SarnContent::kOperator_RG) || FreeTextIs(op, SarnContent::kOperator_G)) {
        colour = FreeTextRgbOf(op);
        break;
      }
    }
  }
  return ConvertRgb(colour, kind, layout);
}

Annotation::RealList FreeText::GetTextColor(std::int32_t kind, std::int32_t layout) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::GetTextColor";
  Validate(kFunction);
  // No normal appearance at all is ERR_NOT_INITIALIZED. One that has only states passes this test,
  // yields no operators below and ends in the conversion's error instead.
  const auto ap = annotation_->AP;
  if (ap.IsNull() || (ap->N_Form.IsNull() && ap->N_States.IsNull()))
    throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  const OperatorsPtr operators = LoadNormalOperators();
  const OperatorVector ops = operators ? FreeTextOperatorVector(*operators) : OperatorVector();
  RealList colour;
  // Starting at the end means that without any BT the second loop does not run and the colour
  // stays empty.
  std::size_t start = ops.size();
  // The test reads i before it is lowered, so the unsigned index covers size - 1 down to 0 without
  // wrapping.
  for (std::size_t i = ops.size(); i-- > 0;) {
    if (FreeTextIs(ops[i], SarnContent::kOperator_BT)) {
      start = i;
      break;
    }
  }
  // Only the last text object counts, and in it the first fill colour; one set before BT is not
  // seen although it would still apply to the text.
  for (std::size_t i = start; i < ops.size() && !FreeTextIs(ops[i], SarnContent::kOperator_ET); ++i) {
    if (FreeTextIs(ops[i], SarnContent::kOperator_rg) || FreeTextIs(ops[i], SarnContent::kOperator_g)) {
      colour = FreeTextRgbOf(ops[i]);
      break;
    }
  }
  return ConvertRgb(colour, kind, layout);
}

// An empty result means that the box has no fill. The candidate is an rg that opens the stream
// when no text object ends it, else the nearest rg found walking back from the last text object;
// the second kind must also be shown to fill a path.
Annotation::RealList FreeText::GetInteriorColor(std::int32_t kind, std::int32_t layout) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::GetInteriorColor";
  Validate(kFunction);
  const auto ap = annotation_->AP;
  if (ap.IsNull() || (ap->N_Form.IsNull() && ap->N_States.IsNull()))
    throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  const OperatorsPtr operators = LoadOperatorsFromApStream(GetNormalAppearanceForm());
  if (!operators) return {};
  const OperatorVector ops = FreeTextOperatorVector(*operators);
  const std::size_t n = ops.size();
  const auto is = [&ops](std::size_t i, std::int32_t id) { return FreeTextIs(ops[i], id); };
  const SarnContent::Operator* answer = nullptr;
  bool beforeText = false;
  if (n == 0) {
    return {};
  } else if (n == 1) {
    if (is(0, SarnContent::kOperator_rg)) answer = ops[0];
  } else if (!is(n - 1, SarnContent::kOperator_ET) && is(0, SarnContent::kOperator_rg)) {
    // This candidate is accepted as it is: `beforeText` stays false, so the search for a filling
    // operator is skipped.
    answer = ops[0];
  } else {
    beforeText = true;
    // The fill colour stands before the text box; the walk starts at the last text object
    // and skips every text object it meets on the way back.
    std::size_t s = 0;
    // Stops above index 0, so s can use 0 for no ET found; the walk below then does not start and
    // there is no answer.
    for (std::size_t i = n; i-- > 1;) {
      if (is(i, SarnContent::kOperator_ET)) {
        s = i;
        break;
      }
    }
    // For q, rg, re, f, BT, ET the walk starts at index 5, drops to BT at 4, steps to f at 3 and
    // over re at 2, and finds rg at 1.
    while (s != 0) {
      if (is(s, SarnContent::kOperator_ET)) {
        while (s != 0 && !is(s, SarnContent::kOperator_BT)) --s;
        if (s != 0) --s;
      }
      if (is(s, SarnContent::kOperator_rg)) {
        answer = ops[s];
        break;
      }
      if (s != 0) --s;
    }
  }
  if (answer == nullptr) return {};
  // It is the box's fill only when a path is filled with it; a colour set for the words that
  // follow (another program's appearance) fills no box.
  bool fills = !beforeText;
  // The step is part of the condition, so the first operator tested is the one after the answer.
  // Whichever deciding operator comes first settles it: rg, re, f is a fill, while rg, BT is not.
  // Operators outside both groups, such as path building or a plain stroke, are passed over.
  for (auto it = std::find(ops.begin(), ops.end(), answer); !fills && it != ops.end() && ++it != ops.end();) {
    const SarnContent::Operator* op = *it;
    if (FreeTextIs(op, SarnContent::kOperator_f) || FreeTextIs(op, SarnContent::kOperator_f_star) ||
        FreeTextIs(op, SarnContent::kOperator_B) || FreeTextIs(op, SarnContent::kOperator_B_star) ||
        FreeTextIs(op, SarnContent::kOperator_b) || FreeTextIs(op, SarnContent::kOperator_b_star)) {
      fills = true;
      break;
    }
    // From here on the colour serves text or has been replaced, so a later f would not paint with
    // it.
    if (FreeTextIs(op, SarnContent::kOperator_BT) || FreeTextIs(op, SarnContent::kOperator_rg) ||
        FreeTextIs(op, SarnContent::kOperator_g) || FreeTextIs(op, SarnContent::kOperator_k) ||
        FreeTextIs(op, SarnContent::kOperator_sc) || FreeTextIs(op, SarnContent::kOperator_scn) ||
        FreeTextIs(op, SarnContent::kOperator_cs))
      break;
  }
  if (!fills) return {};
  return ConvertRgb(FreeTextRgbOf(answer), kind, layout);
}

// Reads the first text object and returns one line for each Td in it, with that Td's operands.
// These are offsets from the line before, as Td defines them, so a position needs their running
// sum.
FreeText::TextLines FreeText::GetTextFromApStream() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::GetTextFromApStream";
  Validate(kFunction);
  const FormPtr form = GetNormalAppearanceForm();
  if (form.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no normal appearance");
  const OperatorsPtr operators = LoadOperatorsFromApStream(form);
  const OperatorVector ops = FreeTextOperatorVector(*operators);
  std::size_t i = 0;
  while (i < ops.size() && !FreeTextIs(ops[i], SarnContent::kOperator_BT)) ++i;
  TextLines lines;
  Helpers::ShownLineReader reader(*core_, form->Resources);
  // Steps over BT. Without one, i is already at the end, the loop does not run and the error below
  // is raised.
  for (++i; i < ops.size(); ++i) {
    if (FreeTextIs(ops[i], SarnContent::kOperator_ET)) return lines;
    if (!FreeTextIs(ops[i], SarnContent::kOperator_Td)) {
      // The reader is shown what stands between the lines, in stream order, before it has to read
      // the next one.
      reader.Note(ops[i]);
      continue;
    }
    const auto* td = static_cast<const SarnContent::Operator_Td*>(ops[i]);
    lines.push_back(TextLine{reader.Read(ops, i), td->tx, td->ty});
  }
  // Lines gathered from a text object that is never closed are given up with this error.
  throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__, 0, "no text object closed by ET");
}

// Takes the first Tf inside the first text object; a Tf before BT is ignored. The size is the bare
// operand, without any scale from a text matrix. 0 stands for not known: no appearance, no Tf, or
// a size that is negative, zero or not finite.
double FreeText::GetAppearanceFontSize() {
  Validate("Velmora::Mosk::DAL::FreeText::GetAppearanceFontSize");
  const FormPtr form = GetNormalAppearanceForm();
  if (form.IsNull()) return 0;
  const OperatorsPtr operators = LoadOperatorsFromApStream(form);
  if (!operators) return 0;
  bool inText = false;
  for (const SarnContent::Operator* op : operators->operators) {
    if (FreeTextIs(op, SarnContent::kOperator_BT)) {
      inText = true;
    } else if (FreeTextIs(op, SarnContent::kOperator_ET)) {
      // An ET with no BT before it is passed over and the search goes on.
      if (inText) return 0;
    } else if (inText && FreeTextIs(op, SarnContent::kOperator_Tf)) {
      const double size = static_cast<const SarnContent::Operator_Tf*>(op)->fontSize;
      return std::isfinite(size) && size > 0 ? size : 0;
    }
  }
  return 0;
}

// Gives the matrix from the form's space to the page. With an identity Matrix, BBox 0 0 50 20 and
// Rect 100 200 200 240, both scales are 2 and the shift is 100, 200. A default Matrix comes back
// when a box is missing, has no extent or leads to numbers that are not finite.
Mosk::Matrix FreeText::GetAppearancePlacement() {
  Validate("Velmora::Mosk::DAL::FreeText::GetAppearancePlacement");
  const Sarn::Memory::AutoLockPtr pin(annotation_);
  const auto ap = annotation_->AP;
  if (ap.IsNull()) return {};
  const FormPtr form = ap->N_Form;
  if (form.IsNull() || form->BBox.IsNull()) return {};
  const auto& box = *form->BBox;
  const Mosk::Matrix matrix(form->Matrix[0], form->Matrix[1], form->Matrix[2], form->Matrix[3], form->Matrix[4],
                            form->Matrix[5]);
  if (!matrix.IsFinite()) return {};
  // The BBox's corners through Matrix, and the box that holds them.
  const double xs[2] = {box.LLx.ToDouble(), box.URx.ToDouble()};
  const double ys[2] = {box.LLy.ToDouble(), box.URy.ToDouble()};
  double left = 0, bottom = 0, right = 0, top = 0;
  bool first = true;
  for (double x : xs)
    for (double y : ys) {
      double px = 0, py = 0;
      matrix.Apply(x, y, px, py);
      // The first corner replaces the starting zeros; otherwise a box away from the origin would
      // be stretched to reach it.
      if (first) {
        left = right = px;
        bottom = top = py;
        first = false;
      } else {
        left = std::min(left, px);
        right = std::max(right, px);
        bottom = std::min(bottom, py);
        top = std::max(top, py);
      }
    }
  const auto& rect = annotation_->Rect;
  // Rect may name its corners in either order, hence the minimum here and the absolute differences
  // in the scales.
  const double rectLeft = std::min(rect[0], rect[2]);
  const double rectBottom = std::min(rect[1], rect[3]);
  const double width = right - left, height = top - bottom;
  // Tested before the divisions; the negated form also turns away NaN.
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return {};
  const double sx = std::abs(rect[2] - rect[0]) / width;
  const double sy = std::abs(rect[3] - rect[1]) / height;
  const Mosk::Matrix onto(sx, 0, 0, sy, rectLeft - left * sx, rectBottom - bottom * sy);
  // The form's Matrix acts first and `onto` second, because `onto` was worked out from corners
  // already taken through Matrix.
  const Mosk::Matrix placement = matrix * onto;
  return placement.IsFinite() ? placement : Mosk::Matrix();
}

// ---- line endings ----

std::int32_t FreeText::GetLineEndingStyle() {
  // The cast relies on the LE enumeration and the STYLE_ constants having the same numbers, as
  // does the cast back in SetLineEndingStyle.
  Validate("Velmora::Mosk::DAL::FreeText::GetLineEndingStyle");
  return static_cast<std::int32_t>(Part().LE);
}

Path FreeText::GetLineEnding() {
  Validate("Velmora::Mosk::DAL::FreeText::GetLineEnding");
  Path path;
  const FormPtr form = GetNormalAppearanceForm();
  // No appearance is not an error here: the path is simply empty, as it is for the style None.
  if (form.IsNull()) return path;
  const OperatorsPtr operators = LoadOperatorsFromApStream(form);
  LoadLineEnding(static_cast<std::int32_t>(Part().LE), *operators, path);
  return path;
}

void FreeText::LoadLineEnding(const Sarn::Content::Operators& operators, Path& path) {
  Validate("Velmora::Mosk::DAL::FreeText::LoadLineEnding");
  LoadLineEnding(static_cast<std::int32_t>(Part().LE), operators, path);
}

// The style comes from LE, not from the path, so SetLineEndingStyle has to come first when the
// style changes.
void FreeText::SaveLineEnding(Sarn::Content::Operators& operators, const Path& path, bool hasFill) {
  Validate("Velmora::Mosk::DAL::FreeText::SaveLineEnding");
  SaveLineEnding(static_cast<std::int32_t>(Part().LE), operators, path, hasFill);
}

// The ending is expected directly after the first `s`. From there the operators must follow the
// order of `style` exactly, or ERR_PDF_SYNTAX is raised with the id that was expected; the path
// then holds the elements read so far.
void FreeText::LoadLineEnding(std::int32_t style, const Sarn::Content::Operators& operators, Path& path) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::LoadLineEnding";
  path.Clear();
  auto it = operators.operators.begin();
  const auto end = operators.operators.end();
  while (it != end && !FreeTextIs(*it, SarnContent::kOperator_s)) ++it;
  // Without an `s` there is no ending to read, and the path stays cleared.
  if (it == end) return;
  ++it;
  // The next operator, which must have the id `id`.
  const auto next = [&](std::int32_t id) -> const SarnContent::Operator* {
    // Running out of operators counts as a mismatch too, so the iterator is not read at the end.
    if (it == end || !FreeTextIs(*it, id))
      throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__, id, "unexpected operator in the line ending");
    return *it++;
  };
  const auto moveTo = [&] {
    const auto* m = static_cast<const SarnContent::Operator_m*>(next(SarnContent::kOperator_m));
    path.MoveTo(m->x, m->y);
  };
  const auto lineTo = [&] {
    const auto* l = static_cast<const SarnContent::Operator_l*>(next(SarnContent::kOperator_l));
    path.LineTo(l->x, l->y);
  };
  switch (style) {
    // The rectangle is spelled out as corners: 10 20 5 5 re becomes a move to (10, 20), lines to
    // (15, 20), (15, 25) and (10, 25), and a close.
    case STYLE_SQUARE: {
      const auto* re = static_cast<const SarnContent::Operator_re*>(next(SarnContent::kOperator_re));
      path.MoveTo(re->x, re->y);
      path.LineTo(re->x + re->width, re->y);
      path.LineTo(re->x + re->width, re->y + re->height);
      path.LineTo(re->x, re->y + re->height);
      path.CloseSubPath();
      return;
    }
    case STYLE_CIRCLE:
      moveTo();
      for (int i = 0; i < 4; ++i) {
        const auto* c = static_cast<const SarnContent::Operator_c*>(next(SarnContent::kOperator_c));
        path.CubicTo({c->x1, c->y1}, {c->x2, c->y2}, {c->x3, c->y3});
      }
      path.CloseSubPath();
      return;
    case STYLE_DIAMOND:
      moveTo();
      // Four lines, not three: the side back to the start is an operator of its own here, and the
      // close comes on top of it.
      for (int i = 0; i < 4; ++i) lineTo();
      path.CloseSubPath();
      return;
    case STYLE_OPEN_ARROW:
    case STYLE_CLOSED_ARROW:
    case STYLE_R_OPEN_ARROW:
    case STYLE_R_CLOSED_ARROW:
      // Open and closed arrows read alike, since the painting operator that follows is not
      // examined.
      moveTo();
      lineTo();
      lineTo();
      return;
    case STYLE_BUTT:
    case STYLE_SLASH:
      moveTo();
      lineTo();
      return;
    default:
      return;
  }
}

namespace {

// The element kinds each style's path must have, in order; empty for None (not examined).
std::vector<std::int32_t> FreeTextEndingShape(std::int32_t style) {
  constexpr std::int32_t M = PathElement::MOVE_TO, L = PathElement::LINE_TO, C = PathElement::CUBIC_TO,
                         Z = PathElement::CLOSE_SUB_PATH;
  switch (style) {
    case FreeText::STYLE_SQUARE:
      return {M, L, L, L, Z};
    case FreeText::STYLE_CIRCLE:
      // No Z at the end: SaveLineEnding writes the closing h for a circle itself.
      return {M, C, C, C, C};
    case FreeText::STYLE_DIAMOND:
      return {M, L, L, L, L, Z};
    case FreeText::STYLE_OPEN_ARROW:
    case FreeText::STYLE_R_OPEN_ARROW:
      return {M, L, L};
    case FreeText::STYLE_CLOSED_ARROW:
    case FreeText::STYLE_R_CLOSED_ARROW:
      return {M, L, L, Z};
    case FreeText::STYLE_BUTT:
    case FreeText::STYLE_SLASH:
      return {M, L};
    default:
      return {};
  }
}

// The cast is unchecked, so CheckLineEnding must have passed for this path and the index must be
// one whose kind the shape fixes. The reference is good only as long as the path keeps the
// element.
template <class T>
const T& FreeTextElement(const Path& path, std::uint32_t index) {
  return static_cast<const T&>(*path.GetElement(index));
}

}  // namespace

// Raises ERR_WRONG_FORMAT with the number of elements when the length is wrong, or with the index
// of the first element of a wrong kind. None and styles out of range pass unexamined.
void FreeText::CheckLineEnding(std::int32_t style, const Path& path) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::SaveLineEnding";
  if (style < STYLE_SQUARE || style > STYLE_SLASH || style == STYLE_NONE) return;
  const std::vector<std::int32_t> shape = FreeTextEndingShape(style);
  if (path.GetNumberOfElements() != shape.size())
    throw Error(ERR_WRONG_FORMAT, kFunction, __LINE__, path.GetNumberOfElements(), "");
  for (std::uint32_t i = 0; i < shape.size(); ++i)
    if (path.GetElement(i)->GetType() != shape[i]) throw Error(ERR_WRONG_FORMAT, kFunction, __LINE__, i, "");
}

void FreeText::SaveLineEnding(std::int32_t style, Sarn::Content::Operators& operators, const Path& path,
                              bool hasFill) {
  CheckLineEnding(style, path);
  // Leaves before element 0 is read, so an empty path is fine for None.
  if (FreeTextEndingShape(style).empty()) return;
  // Built apart and spliced in at the end, so that running out of memory half-way appends
  // nothing either.
  SarnContent::Operators::OperatorList added;
  // Takes over `op`. If the list cannot grow, the operator is in no list yet and has to be deleted
  // here; the outer handler deletes only what `added` holds, so nothing is deleted twice.
  const auto add = [&added](SarnContent::Operator* op) {
    try {
      added.push_back(op);
    } catch (...) {
      delete op;
      throw;
    }
  };
  // For outlines that are already closed, by re or by h, so B or S need not close them.
  const auto fill = [&] {
    add(hasFill ? static_cast<SarnContent::Operator*>(new SarnContent::Operator_B()) : new SarnContent::Operator_S());
  };
  // b and s close the path before painting, which is how the Z of a diamond or a closed arrow gets
  // into the stream.
  const auto closedFill = [&] {
    add(hasFill ? static_cast<SarnContent::Operator*>(new SarnContent::Operator_b()) : new SarnContent::Operator_s());
  };
  try {
    const auto& start = FreeTextElement<ElementMoveTo>(path, 0);
    switch (style) {
      case STYLE_SQUARE: {
        // Element 2 is the corner opposite the start: with (10, 20) and (15, 25) the operator is
        // 10 20 5 5 re. The other two corners are not looked at, so a path that is not an upright
        // rectangle is written as one.
        const auto& corner = FreeTextElement<ElementLineTo>(path, 2);
        add(new SarnContent::Operator_re(start.x, start.y, corner.x - start.x, corner.y - start.y));
        fill();
        break;
      }
      case STYLE_CIRCLE:
        add(new SarnContent::Operator_m(start.x, start.y));
        for (std::uint32_t i = 1; i <= 4; ++i) {
          const auto& c = FreeTextElement<ElementCubicTo>(path, i);
          add(new SarnContent::Operator_c(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3));
        }
        add(new SarnContent::Operator_h());
        fill();
        break;
      default: {
        add(new SarnContent::Operator_m(start.x, start.y));
        for (std::uint32_t i = 1; i < path.GetNumberOfElements(); ++i) {
          const PathElementPtr element = path.GetElement(i);
          // Skips the Z, which closedFill stands for.
          if (element->GetType() != PathElement::LINE_TO) continue;
          const auto& l = static_cast<const ElementLineTo&>(*element);
          add(new SarnContent::Operator_l(l.x, l.y));
        }
        // Open arrows, butt and slash are stroked only, even when `hasFill` is set.
        if (style == STYLE_DIAMOND || style == STYLE_CLOSED_ARROW || style == STYLE_R_CLOSED_ARROW)
          closedFill();
        else
          add(new SarnContent::Operator_S());
        break;
      }
    }
  } catch (...) {
    for (SarnContent::Operator* op : added) delete op;
    throw;
  }
  // Moves the list's nodes without allocating, so this step cannot fail half-way, and hands the
  // operators over to `operators`.
  operators.operators.splice(operators.operators.end(), added);
}

void FreeText::SetLineWidth(double width) { StoreLineWidth(width, "Velmora::Mosk::DAL::FreeText::SetLineWidth"); }

// The phase is accepted but not stored; only the dashes are passed on.
void FreeText::SetLineDashPattern(const RealList& dashes, double /*phase*/) {
  StoreLineDashPattern(dashes, "Velmora::Mosk::DAL::FreeText::SetLineDashPattern");
}

void FreeText::SetLineEndingStyle(std::int32_t style) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::SetLineEndingStyle";
  Validate(kFunction);
  // STYLE_SQUARE and STYLE_SLASH are the ends of the accepted range, and None lies within it.
  // CheckLineEnding uses the same bounds.
  if (style < STYLE_SQUARE || style > STYLE_SLASH) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, style, "line-ending style");
  BeginChange();
  annotation_->FreeTextPart().LE = static_cast<Sarn::Dictionary_Annotation::LineEnding>(style);
}

// An empty text is refused rather than taken as a wish to remove DA. The text goes in as a new
// string object in place of the old one.
void FreeText::SetDefaultAppearance(const Mosk::String& text) {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::SetDefaultAppearance";
  Validate(kFunction);
  if (text.empty()) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__, 0, "empty default appearance");
  BeginChange();
  annotation_->FreeTextPart().DA = Sarn::SwapablePtr<Sarn::String>(new Sarn::String(std::string_view(text.data(), text.size())));
}

// DS is held as UTF-16 and returned as UTF-8. A missing entry and an empty one both give an empty
// string.
Mosk::String FreeText::GetDefaultStyle() {
  Validate("Velmora::Mosk::DAL::FreeText::GetDefaultStyle");
  const auto& ds = annotation_->FreeTextPart().DS;
  return ds.IsNull() ? Mosk::String() : Util::U16ToU8(ds->Value);
}

// Unlike DS, the value is returned as it is held, without conversion, since DA is content-stream
// syntax.
Mosk::String FreeText::GetDefaultAppearance() {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::FreeText::GetDefaultAppearance";
  Validate(kFunction);
  const auto& da = annotation_->FreeTextPart().DA;
  return da.IsNull() ? Mosk::String() : da->Value;
}

}  // namespace Velmora::Mosk::DAL
