/*
 * An edit that moves the text copies the cached text-to-page transformation, changes the copy's
 * components and hands it to CommitTransformation. There a LinePlan is worked out first, with the
 * lookups and checks that can throw; then the operator is backed up, the copy becomes the cache
 * and the plan is carried out on the operator list. Planning replays the text positions as they
 * stand, so it must be complete before the first Tm or Td is inserted or replaced. The line and
 * paragraph walkers tell it how far the token's text matrix reaches, and so which later operators
 * need correcting. UpdateTMOps and ExcludeOpFromLinePar run the same plans without changing the
 * cache.
 */
#include "pdf/edit/texttoken.h"

// The text token's edits: the components of its text-to-page matrix, moving, turning, scaling
// and skewing it by rewriting Tm and Td, and keeping the rest of its line and paragraph in place.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pdf/content/graphicsstatewalk.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/content/operator_text.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/edit/texttokensupport.h"
#include "pdf/error.h"
#include "pdf/fonts/fonts.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/number.h"
#include "pdf/typed/resources/dictionarygraphicsstateparameter.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {

namespace Ops = Sarn::Content;

namespace {

// Pastes the class prefix onto each method name at compile time. The shared helpers below receive
// one of these names as an argument, so an error thrown deep in the planning still reports the
// operation it was planned for.
#define TEXT_TOKEN_NAME(op) "Velmora::Mosk::DAL::TextToken::" op
constexpr const char* kGetTMCTMCacheRef = TEXT_TOKEN_NAME("GetTMCTMCacheRef");
constexpr const char* kTexttokenEditResetPropertiesToDefaults = TEXT_TOKEN_NAME("ResetPropertiesToDefaults");
constexpr const char* kTexttokenEditGetTransformationMatrix = TEXT_TOKEN_NAME("GetTransformationMatrix");
constexpr const char* kTexttokenEditSetTransformationMatrix = TEXT_TOKEN_NAME("SetTransformationMatrix");
constexpr const char* kTexttokenEditGetTranslateX = TEXT_TOKEN_NAME("GetTranslateX");
constexpr const char* kTexttokenEditTranslateX = TEXT_TOKEN_NAME("TranslateX");
constexpr const char* kTexttokenEditGetTranslateY = TEXT_TOKEN_NAME("GetTranslateY");
constexpr const char* kTexttokenEditTranslateY = TEXT_TOKEN_NAME("TranslateY");
constexpr const char* kTexttokenEditGetTranslate = TEXT_TOKEN_NAME("GetTranslate");
constexpr const char* kTexttokenEditTranslate = TEXT_TOKEN_NAME("Translate");
constexpr const char* kTexttokenEditGetRotate = TEXT_TOKEN_NAME("GetRotate");
constexpr const char* kTexttokenEditRotate = TEXT_TOKEN_NAME("Rotate");
constexpr const char* kTexttokenEditGetScaleX = TEXT_TOKEN_NAME("GetScaleX");
constexpr const char* kTexttokenEditScaleX = TEXT_TOKEN_NAME("ScaleX");
constexpr const char* kTexttokenEditGetScaleY = TEXT_TOKEN_NAME("GetScaleY");
constexpr const char* kTexttokenEditScaleY = TEXT_TOKEN_NAME("ScaleY");
constexpr const char* kTexttokenEditGetScale = TEXT_TOKEN_NAME("GetScale");
constexpr const char* kTexttokenEditScale = TEXT_TOKEN_NAME("Scale");
constexpr const char* kTexttokenEditGetSkewX = TEXT_TOKEN_NAME("GetSkewX");
constexpr const char* kTexttokenEditGetSkewY = TEXT_TOKEN_NAME("GetSkewY");
constexpr const char* kTexttokenEditSkewY = TEXT_TOKEN_NAME("SkewY");
constexpr const char* kTexttokenEditGetSkew = TEXT_TOKEN_NAME("GetSkew");
constexpr const char* kTexttokenEditSkew = TEXT_TOKEN_NAME("Skew");
constexpr const char* kTexttokenEditShearX = TEXT_TOKEN_NAME("ShearX");
constexpr const char* kTexttokenEditShearY = TEXT_TOKEN_NAME("ShearY");
constexpr const char* kTexttokenEditShear = TEXT_TOKEN_NAME("Shear");
constexpr const char* kTexttokenEditFlattenTransformation = TEXT_TOKEN_NAME("FlattenTransformation");
constexpr const char* kUpdateTMOps = TEXT_TOKEN_NAME("UpdateTMOps");
constexpr const char* kExcludeOpFromLinePar = TEXT_TOKEN_NAME("ExcludeOpFromLinePar");
constexpr const char* kGetLineFirstOp = TEXT_TOKEN_NAME("GetLineFirstOp");
constexpr const char* kGetLineLastOp = TEXT_TOKEN_NAME("GetLineLastOp");
constexpr const char* kGetParLastOp = TEXT_TOKEN_NAME("GetParLastOp");
#undef TEXT_TOKEN_NAME

using TextTokenSupport::IdAt;
using TextTokenSupport::IsTextShowingId;
using TextTokenSupport::StartsLine;
using TextTokenSupport::Translated;

// Stops at the first value that is not finite. The edits call it before reading the cache, so a
// bad argument cannot reach the stored components.
void CheckTextFinite(std::initializer_list<double> values, const char* function) {
  for (const double value : values) {
    if (!std::isfinite(value)) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a NaN or infinite argument");
  }
}

// The text offset, in the line matrix's own units, that moves a matrix with the linear
// part of `line` by the page-space amount (dx, dy).
void LineOffset(const Matrix& line, double dx, double dy, double& tx, double& ty) {
  // The translation is dropped because (dx, dy) is a difference between two points, not a point.
  // With a = d = 2 and b = c = 0, a page move of (10, 0) becomes an offset of (5, 0). A matrix
  // that cannot be inverted leaves the amounts unconverted.
  const Matrix linear(line.a, line.b, line.c, line.d, 0, 0);
  if (linear.IsSingular() || !linear.IsFinite()) {
    tx = dx;
    ty = dy;
    return;
  }
  linear.Inverted().Apply(dx, dy, tx, ty);
}

}  // namespace

// What the rewriting of the text positioning will do, decided before anything changes.
struct TextToken::LinePlan {
  // After the token: a Tm restoring the matrix the following text expects.
  bool insertAfter = false;
  // Meaningful with insertAfter alone. It is the line's start when the token ends its line, and
  // otherwise the point right after the token's text, where the rest of the line goes on.
  Matrix afterMatrix;
  // On the next line: a Td whose offsets are replaced, or a Td inserted before the first
  // positioning operator.
  bool replaceTd = false;
  // At most one of replaceTd and insertTd is set, since both use nextLine, tdX and tdY.
  bool insertTd = false;
  Position nextLine;
  // Offsets in text space units, as Td takes them. For a replaced Td they are its complete new
  // operands; for an inserted one they are the correction alone.
  double tdX = 0;
  double tdY = 0;
  // The token's own Tm: rewritten at `init`, or inserted right before the token.
  bool replaceTm = false;
  // The BT or Tm that governs the token. PlanTMUpdate fills it in both cases, but it is a target
  // for rewriting only while replaceTm is set; a BT here means that a Tm gets inserted.
  Position init;
  Matrix tmMatrix;
};

// ---- the text-to-page cache and its components ----

Sarn::Transformation& TextToken::GetTMCTMCacheRef() {
  // The id is tested before the cast, because only text-showing operators have the tmCtmCache
  // member. The reference points into the operator itself, so writing through it changes the cache
  // without any backup or rewriting of Tm; CommitTransformation takes care of both.
  CheckNotNull(kGetTMCTMCacheRef);
  const Position position = GetPosition();
  if (!IsTextShowingId(IdAt(position))) {
    throw Error(ERR_INCONSISTENCY, kGetTMCTMCacheRef, __LINE__, IdAt(position), "the operator shows no text");
  }
  return static_cast<Ops::TextShowingOperator*>(*position)->tmCtmCache;
}

// Borrows the check and the lookup of the other overload. The cast drops const just for that call,
// and the result goes back to the caller as read-only.
const Sarn::Transformation& TextToken::GetTMCTMCacheRef() const {
  return const_cast<TextToken*>(this)->GetTMCTMCacheRef();
}

void TextToken::GetTransformationMatrix(Matrix& matrix) const {
  CheckNotNull(kTexttokenEditGetTransformationMatrix);
  matrix = GetTMCTMCacheRef().GetMatrix();
}

double TextToken::GetTranslateX() const {
  CheckNotNull(kTexttokenEditGetTranslateX);
  return GetTMCTMCacheRef().translateX;
}

double TextToken::GetTranslateY() const {
  CheckNotNull(kTexttokenEditGetTranslateY);
  return GetTMCTMCacheRef().translateY;
}

void TextToken::GetTranslate(double& x, double& y) const {
  CheckNotNull(kTexttokenEditGetTranslate);
  const Sarn::Transformation& t = GetTMCTMCacheRef();
  x = t.translateX;
  y = t.translateY;
}

double TextToken::GetRotate() const {
  CheckNotNull(kTexttokenEditGetRotate);
  return GetTMCTMCacheRef().rotation;
}

double TextToken::GetScaleX() const {
  CheckNotNull(kTexttokenEditGetScaleX);
  return GetTMCTMCacheRef().scaleX;
}

double TextToken::GetScaleY() const {
  CheckNotNull(kTexttokenEditGetScaleY);
  return GetTMCTMCacheRef().scaleY;
}

void TextToken::GetScale(double& x, double& y) const {
  CheckNotNull(kTexttokenEditGetScale);
  const Sarn::Transformation& t = GetTMCTMCacheRef();
  x = t.scaleX;
  y = t.scaleY;
}

double TextToken::GetSkewX() const {
  CheckNotNull(kTexttokenEditGetSkewX);
  return GetTMCTMCacheRef().skewX;
}

double TextToken::GetSkewY() const {
  CheckNotNull(kTexttokenEditGetSkewY);
  return GetTMCTMCacheRef().skewY;
}

void TextToken::GetSkew(double& angleX, double& angleY) const {
  CheckNotNull(kTexttokenEditGetSkew);
  const Sarn::Transformation& t = GetTMCTMCacheRef();
  angleX = t.skewX;
  angleY = t.skewY;
}

// ---- edits ----

namespace {

// The pivot in text space (ERR_WRONG_PARAM under a singular matrix).
void PivotInTextSpace(const Matrix& matrix, double px, double py, double& ux, double& uy, const char* function) {
  // Must run on the matrix from before the edit: it finds which point of the text lies under the
  // page pivot, and KeepTextPivot later needs that same point. This takes an inverse, which a
  // singular matrix does not have.
  if (matrix.IsSingular()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the text is placed by a singular matrix");
  matrix.Inverted().Apply(px, py, ux, uy);
}

// Puts the pivot back where it was on the page.
void KeepTextPivot(Sarn::Transformation& next, double px, double py, double ux, double uy) {
  // Maps the remembered text point through the changed components and adds the drift to the
  // translation. If the pivot was at (100, 50) and the point now lands on (90, 55), translateX
  // grows by 10 and translateY shrinks by 5.
  double x = 0;
  double y = 0;
  next.GetMatrix().Apply(ux, uy, x, y);
  next.translateX += px - x;
  next.translateY += py - y;
}

}  // namespace

// Goes through SetTransformationMatrix, so the positioning operators are rewritten along with the
// cache. Text already at the identity is left without a backup or a new operator.
void TextToken::ResetPropertiesToDefaults() {
  CheckNotNull(kTexttokenEditResetPropertiesToDefaults);
  Matrix current;
  GetTransformationMatrix(current);
  if (current.IsIdentity()) return;
  SetTransformationMatrix(Matrix());
}

void TextToken::SetTransformationMatrix(const Matrix& matrix) {
  CheckNotNull(kTexttokenEditSetTransformationMatrix);
  if (!matrix.IsFinite())
    throw Error(ERR_WRONG_PARAM, kTexttokenEditSetTransformationMatrix, __LINE__, 0,
                "a NaN or infinite matrix value");
  if (matrix.IsSingular())
    throw Error(ERR_WRONG_PARAM, kTexttokenEditSetTransformationMatrix, __LINE__, 0,
                "the matrix is singular");
  // The cache is held by reference and changed only through the copy, so it keeps its old value if
  // CommitTransformation throws while planning. Setting the matrix already in force ends here and
  // leaves the operator list untouched.
  const Sarn::Transformation& cache = GetTMCTMCacheRef();
  if (matrix == cache.GetMatrix()) return;
  Sarn::Transformation next = cache;
  next.SetMatrix(matrix);
  CommitTransformation(next, kTexttokenEditSetTransformationMatrix);
}

// The two single-axis forms pass 0 for the other axis and leave the argument check to Translate,
// so a NaN is reported under the name of Translate.
void TextToken::TranslateX(double dx) {
  CheckNotNull(kTexttokenEditTranslateX);
  Translate(dx, 0);
}

void TextToken::TranslateY(double dy) {
  CheckNotNull(kTexttokenEditTranslateY);
  Translate(0, dy);
}

void TextToken::Translate(double dx, double dy) {
  CheckNotNull(kTexttokenEditTranslate);
  CheckTextFinite({dx, dy}, kTexttokenEditTranslate);
  // A zero move returns before any lookup, so it neither backs up the operator nor inserts a Tm.
  if (dx == 0 && dy == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  next.translateX += dx;
  next.translateY += dy;
  CommitTransformation(next, kTexttokenEditTranslate);
}

// Changing the rotation alone would swing the text about its own origin. The pivot is therefore
// expressed in text space first, the angle added, and the translation then corrected so that the
// pivot stays at (px, py) on the page. Scale and Skew follow the same three steps, and their order
// matters.
void TextToken::Rotate(double px, double py, double angle) {
  CheckNotNull(kTexttokenEditRotate);
  CheckTextFinite({px, py, angle}, kTexttokenEditRotate);
  if (angle == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kTexttokenEditRotate);
  next.rotation += angle;
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kTexttokenEditRotate);
}

// The other axis gets the factor 1, which is neutral because Scale multiplies the stored
// components; the skew forms pass 0 because Skew adds.
void TextToken::ScaleX(double px, double py, double factor) {
  CheckNotNull(kTexttokenEditScaleX);
  Scale(px, py, factor, 1);
}

void TextToken::ScaleY(double px, double py, double factor) {
  CheckNotNull(kTexttokenEditScaleY);
  Scale(px, py, 1, factor);
}

void TextToken::Scale(double px, double py, double factorX, double factorY) {
  CheckNotNull(kTexttokenEditScale);
  CheckTextFinite({px, py, factorX, factorY}, kTexttokenEditScale);
  if (factorX == 1 && factorY == 1) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kTexttokenEditScale);
  // Factors multiply what is stored, so scaling by 2 and then by 3 gives 6 times the first size. A
  // zero factor is not tested here: PlanTMUpdate refuses a singular result before anything
  // changes.
  next.scaleX *= factorX;
  next.scaleY *= factorY;
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kTexttokenEditScale);
}

void TextToken::SkewX(double px, double py, double angle) { Skew(px, py, angle, 0); }

void TextToken::SkewY(double px, double py, double angle) {
  CheckNotNull(kTexttokenEditSkewY);
  Skew(px, py, 0, angle);
}

void TextToken::Skew(double px, double py, double angleX, double angleY) {
  CheckNotNull(kTexttokenEditSkew);
  CheckTextFinite({px, py, angleX, angleY}, kTexttokenEditSkew);
  if (angleX == 0 && angleY == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kTexttokenEditSkew);
  // The angles add to those already stored. The resulting matrix is checked for finite values and
  // for singularity in PlanTMUpdate, not here.
  next.skewX += angleX;
  next.skewY += angleY;
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kTexttokenEditSkew);
}

void TextToken::ShearX(double px, double py, double factor) {
  CheckNotNull(kTexttokenEditShearX);
  Shear(px, py, factor, 0);
}

void TextToken::ShearY(double px, double py, double factor) {
  CheckNotNull(kTexttokenEditShearY);
  Shear(px, py, 0, factor);
}

void TextToken::Shear(double px, double py, double factorX, double factorY) {
  CheckNotNull(kTexttokenEditShear);
  CheckTextFinite({px, py, factorX, factorY}, kTexttokenEditShear);
  if (factorX == 0 && factorY == 0) return;
  Sarn::Transformation next = GetTMCTMCacheRef();
  double ux = 0;
  double uy = 0;
  PivotInTextSpace(next.GetMatrix(), px, py, ux, uy, kTexttokenEditShear);
  next.skewX += std::atan(factorY);
  next.skewY += std::atan(factorX);
  KeepTextPivot(next, px, py, ux, uy);
  CommitTransformation(next, kTexttokenEditShear);
}

// Works on the cached transformation in place; no Tm or Td is rewritten.
void TextToken::FlattenTransformation() {
  CheckNotNull(kTexttokenEditFlattenTransformation);
  GetTMCTMCacheRef().Compose();
}

TextToken::LinePlan TextToken::PlanTMUpdate(const Matrix& target, const char* function) const {
  if (!target.IsFinite()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the new matrix would not be finite");
  if (target.IsSingular()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the new matrix is singular");
  // Reads the surroundings while the operators still hold their old positions. The plan that comes
  // back already covers the text after the token, and the rest of this method adds the token's own
  // Tm.
  LinePlan plan = PlanLineExclusion(function);
  const Matrix ctm = GetCTMCacheRef().GetMatrix();
  if (!ctm.IsFinite() || ctm.IsSingular()) {
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the text is placed by a singular matrix");
  }
  // The cache holds the text matrix followed by the CTM, so removing the CTM on the right leaves
  // the operand for Tm. Under a CTM that scales by 2, a target origin of (100, 200) needs a Tm
  // origin of (50, 100). With a ' and a leading of 12, a Tm whose d is 0.5 is raised by 6 to y =
  // 106, and the operator's own line move brings it back to 100.
  Matrix tm = target * ctm.Inverted();
  const Position position = GetPosition();
  // A ' or " moves down one line before it shows its text: its Tm must sit a line above.
  if (StartsLine(IdAt(position))) tm = Translated(0, Replay(position, function).tl, tm);
  if (!tm.IsFinite()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the new text matrix would not be finite");
  plan.tmMatrix = tm;
  plan.init = GetTmInitOpRel(position);
  plan.replaceTm = false;
  if (IdAt(plan.init) == Ops::kOperator_Tm) {
    // The Tm can be rewritten when nothing between it and the token positions or shows text.
    plan.replaceTm = true;
    // Operators that set only text state, such as Tc or Tf, do not prevent the reuse. The test
    // compares ids as a range, so it depends on the numbering of the operator ids from Td to TJ.
    // If other text follows the same Tm, rewriting it would move that text too, and a separate Tm
    // is inserted before the token instead.
    for (Position it = std::next(plan.init); it != position; ++it) {
      const std::int32_t id = IdAt(it);
      if (id >= Ops::kOperator_Td && id <= Ops::kOperator_TJ) {
        plan.replaceTm = false;
        break;
      }
    }
  }
  return plan;
}

// The plan's positions were taken before any change, so each must remain valid through the
// insertions and replacements made ahead of its use. After a first edit the token has its own Tm
// directly before it, which a later edit finds and rewrites rather than adding another.
void TextToken::ApplyTMUpdate(const LinePlan& plan) {
  ApplyLineExclusion(plan);
  if (plan.replaceTm) {
    GetContent()->ReplaceOperator(plan.init, new Ops::Operator_Tm(plan.tmMatrix));
  } else {
    GetContent()->InsertOperator(GetPosition(), new Ops::Operator_Tm(plan.tmMatrix));
  }
}

void TextToken::CommitTransformation(const Sarn::Transformation& next, const char* function) {
  // Everything that can fail is read and decided first.
  const LinePlan plan = PlanTMUpdate(next.GetMatrix(), function);
  // The backup has to come before the assignment, or it would record the new transformation
  // instead of the one to return to.
  GetContent()->BackupOperator(GetPosition(), Content::kChanged);
  GetTMCTMCacheRef() = next;
  ApplyTMUpdate(plan);
}

// Takes the cache as the target, so the operators are brought into line with it; the cache itself
// is not written and no backup of the token's operator is made here.
void TextToken::UpdateTMOps() {
  CheckNotNull(kUpdateTMOps);
  ApplyTMUpdate(PlanTMUpdate(GetTMCTMCacheRef().GetMatrix(), kUpdateTMOps));
}

// ---- lines and paragraphs ----

TextToken::Position TextToken::GetLineFirstOp() const {
  CheckNotNull(kGetLineFirstOp);
  const auto& list = GetContent()->GetOperators().operators;
  Position result = GetPosition();
  // A ' or " starts its own line.
  if (StartsLine(IdAt(result))) return result;
  if (result == list.begin()) throw Error(ERR_PDF_STRUCTURE, kGetLineFirstOp, __LINE__, 0, "the line has no start");
  // Walks backwards, moving the result to each Tj or TJ it meets, until a positioning operator or
  // BT ends the line. For Td, Tj, Tj and then the token, it returns the first Tj. A ' or " met on
  // the way is itself the line's first text, because it makes its line move before showing
  // anything.
  for (Position it = std::prev(result);; --it) {
    const std::int32_t id = IdAt(it);
    if ((id >= Ops::kOperator_Td && id <= Ops::kOperator_T_star) || id == Ops::kOperator_BT) return result;
    if (id == Ops::kOperator_Tj || id == Ops::kOperator_TJ) result = it;
    if (StartsLine(id)) return it;
    if (it == list.begin()) throw Error(ERR_PDF_STRUCTURE, kGetLineFirstOp, __LINE__, 0, "the line has no start");
  }
}

TextToken::Position TextToken::GetLineLastOp() const {
  CheckNotNull(kGetLineLastOp);
  const auto& list = GetContent()->GetOperators().operators;
  Position result = GetPosition();
  const auto fail = [] { throw Error(ERR_PDF_STRUCTURE, kGetLineLastOp, __LINE__, 0, "the line has no end"); };
  if (std::next(result) == list.end()) fail();
  // The forward counterpart: a ' or " ends the line here, since it belongs to the next one, and so
  // do the positioning operators and ET. Reaching the last operator without such an end is an
  // error, not the end of the line.
  for (Position it = std::next(result); it != list.end(); ++it) {
    const std::int32_t id = IdAt(it);
    if ((id >= Ops::kOperator_Td && id <= Ops::kOperator_T_star) || StartsLine(id) || id == Ops::kOperator_ET) {
      return result;
    }
    if (id == Ops::kOperator_Tj || id == Ops::kOperator_TJ) result = it;
    if (std::next(it) == list.end()) fail();
  }
  return result;
}

TextToken::Position TextToken::GetParLastOp() const {
  CheckNotNull(kGetParLastOp);
  const auto& list = GetContent()->GetOperators().operators;
  Position result = GetPosition();
  const auto fail = [] { throw Error(ERR_PDF_STRUCTURE, kGetParLastOp, __LINE__, 0, "the paragraph has no end"); };
  if (std::next(result) == list.end()) fail();
  // Line moves such as Td, T* and ' do not stop this walk, because they build on the matrix before
  // them and so still depend on the token's. Only a Tm, which sets the matrix afresh, or ET ends
  // that dependence.
  for (Position it = std::next(result); it != list.end(); ++it) {
    const std::int32_t id = IdAt(it);
    if (id == Ops::kOperator_Tm || id == Ops::kOperator_ET) return result;
    if (IsTextShowingId(id)) result = it;
    if (std::next(it) == list.end()) fail();
  }
  return result;
}

TextToken::LinePlan TextToken::PlanLineExclusion(const char* function) const {
  LinePlan plan;
  const Position position = GetPosition();
  const Position first = GetLineFirstOp();
  const Position lineLast = GetLineLastOp();
  const Position parLast = GetParLastOp();
  // No later text depends on the token's matrix, so the empty plan changes nothing. This is also
  // the case once a Tm has been inserted after the token, which keeps repeated edits from piling
  // up restoring Tm operators.
  if (parLast == position) return plan;

  // The matrix of the line's start, after the move to the next line of a ' or " that
  // begins it.
  const TextState atFirst = Replay(first, function);
  // A ' or " starts from the line matrix, not from the point where earlier text ended. With a line
  // matrix at (72, 700), unit scale and a leading of 14, the line starts at (72, 686).
  const Matrix start = StartsLine(IdAt(first)) ? Translated(0, -atFirst.tl, atFirst.tlm) : atFirst.tm;
  plan.insertAfter = true;
  // The token ends its line, so the restoring Tm can stand at the line's start. The next line's
  // positioning operator then steps from where it always did and needs no correction.
  if (lineLast == position) {
    plan.afterMatrix = start;
    return plan;
  }
  // More text follows on this line and must continue where the token's text used to end, so the
  // matrix is replayed to just past the token.
  const Matrix after = Replay(std::next(position), function).tm;
  plan.afterMatrix = after;
  if (lineLast == parLast) return plan;

  // The next line starts from the line matrix, which the inserted Tm sets to `after`:
  // its first positioning operator must make up the difference to `start`.
  double dx = 0;
  double dy = 0;
  // Suppose the line starts at x = 72 and the token's text ended at x = 132, at unit scale. The
  // offset is then −60, and a following Td of (0, −14) becomes (−60, −14).
  LineOffset(start, start.e - after.e, start.f - after.f, dx, dy);
  const auto& list = GetContent()->GetOperators().operators;
  // Only the first positioning operator after the line is corrected; later ones build on its
  // result.
  for (Position it = std::next(lineLast); it != list.end(); ++it) {
    const std::int32_t id = IdAt(it);
    if (id == Ops::kOperator_Td) {
      const auto* td = static_cast<const Ops::Operator_Td*>(*it);
      plan.replaceTd = true;
      plan.nextLine = it;
      plan.tdX = td->tx + dx;
      plan.tdY = td->ty + dy;
      break;
    }
    // These get a Td in front of them instead of changed operands. T*, ' and " have no offsets to
    // change, and a TD also sets the leading from its ty, so altering that would disturb later
    // lines.
    if (id == Ops::kOperator_TD || id == Ops::kOperator_T_star || StartsLine(id)) {
      plan.insertTd = true;
      plan.nextLine = it;
      plan.tdX = dx;
      plan.tdY = dy;
      break;
    }
    if (id == Ops::kOperator_Tm || id == Ops::kOperator_ET || id == Ops::kOperator_BT) break;
  }
  // Sums of large offsets can overflow, so the results are tested here, while a failure still
  // leaves the operators as they were.
  if (!std::isfinite(plan.tdX) || !std::isfinite(plan.tdY) || !plan.afterMatrix.IsFinite()) {
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the text positions would not be finite");
  }
  return plan;
}

void TextToken::ApplyLineExclusion(const LinePlan& plan) {
  Content& content = *GetContent();
  // InsertOperator puts the new operator before the given position, so the one after the token is
  // passed. A position is there whenever insertAfter is set, since the plan found later text.
  if (plan.insertAfter) content.InsertOperator(std::next(GetPosition()), new Ops::Operator_Tm(plan.afterMatrix));
  if (plan.replaceTd) content.ReplaceOperator(plan.nextLine, new Ops::Operator_Td(plan.tdX, plan.tdY));
  if (plan.insertTd) content.InsertOperator(plan.nextLine, new Ops::Operator_Td(plan.tdX, plan.tdY));
}

// The whole plan is computed before ApplyLineExclusion starts, so an error in the page's structure
// is thrown with the list still unchanged.
void TextToken::ExcludeOpFromLinePar() {
  CheckNotNull(kExcludeOpFromLinePar);
  ApplyLineExclusion(PlanLineExclusion(kExcludeOpFromLinePar));
}

}  // namespace Velmora::Mosk::DAL
