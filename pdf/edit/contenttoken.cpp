/*
 * Moves, rotates, scales, skews and shears one page object by rewriting the PDF operators around
 * it. An edit copies the transformation cached in the object's operator, changes the copy and
 * hands it to CommitTransformation; the edits about a page point pass through EditAboutPivot
 * first. CommitTransformation plans the rewrite, backs the operator up, stores the copy in the
 * cache and applies the plan, in that order, because the plan is where an unusable matrix is
 * refused. Cache and operator list must stay in step: the next edit takes the cached matrix as the
 * one in force.
 */
#include "pdf/edit/contenttoken.h"

#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "pdf/content/graphicsstatewalk.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

namespace Ops = Sarn::Content;
namespace Walk = GraphicsStateWalk;

namespace {

// These names go into Error as the place of failure. Shared helpers take one as `function`, so a
// failure deep in PlanCTMUpdate is reported under the operation the caller asked for.
constexpr const char* kContenttokenResetPropertiesToDefaults =
    "Velmora::Mosk::DAL::Token::ResetPropertiesToDefaults";
constexpr const char* kContenttokenGetTransformationMatrix =
    "Velmora::Mosk::DAL::Token::GetTransformationMatrix";
constexpr const char* kContenttokenSetTransformationMatrix =
    "Velmora::Mosk::DAL::Token::SetTransformationMatrix";
constexpr const char* kContenttokenGetTranslateX = "Velmora::Mosk::DAL::Token::GetTranslateX";
constexpr const char* kContenttokenTranslateX = "Velmora::Mosk::DAL::Token::TranslateX";
constexpr const char* kContenttokenGetTranslateY = "Velmora::Mosk::DAL::Token::GetTranslateY";
constexpr const char* kContenttokenTranslateY = "Velmora::Mosk::DAL::Token::TranslateY";
constexpr const char* kContenttokenGetTranslate = "Velmora::Mosk::DAL::Token::GetTranslate";
constexpr const char* kContenttokenTranslate = "Velmora::Mosk::DAL::Token::Translate";
constexpr const char* kContenttokenGetRotate = "Velmora::Mosk::DAL::Token::GetRotate";
constexpr const char* kTranslateWithClip = "Velmora::Mosk::DAL::Token::TranslateWithClip";
constexpr const char* kContenttokenRotate = "Velmora::Mosk::DAL::Token::Rotate";
constexpr const char* kContenttokenGetScaleX = "Velmora::Mosk::DAL::Token::GetScaleX";
constexpr const char* kContenttokenScaleX = "Velmora::Mosk::DAL::Token::ScaleX";
constexpr const char* kContenttokenGetScaleY = "Velmora::Mosk::DAL::Token::GetScaleY";
constexpr const char* kContenttokenScaleY = "Velmora::Mosk::DAL::Token::ScaleY";
constexpr const char* kContenttokenGetScale = "Velmora::Mosk::DAL::Token::GetScale";
constexpr const char* kContenttokenScale = "Velmora::Mosk::DAL::Token::Scale";
constexpr const char* kContenttokenGetSkewX = "Velmora::Mosk::DAL::Token::GetSkewX";
constexpr const char* kSkewX = "Velmora::Mosk::DAL::Token::SkewX";
constexpr const char* kContenttokenGetSkewY = "Velmora::Mosk::DAL::Token::GetSkewY";
constexpr const char* kContenttokenSkewY = "Velmora::Mosk::DAL::Token::SkewY";
constexpr const char* kContenttokenGetSkew = "Velmora::Mosk::DAL::Token::GetSkew";
constexpr const char* kContenttokenSkew = "Velmora::Mosk::DAL::Token::Skew";
constexpr const char* kContenttokenShearX = "Velmora::Mosk::DAL::Token::ShearX";
constexpr const char* kContenttokenShearY = "Velmora::Mosk::DAL::Token::ShearY";
constexpr const char* kContenttokenShear = "Velmora::Mosk::DAL::Token::Shear";
constexpr const char* kContenttokenFlattenTransformation = "Velmora::Mosk::DAL::Token::FlattenTransformation";
constexpr const char* kGetCTMCacheRef = "Velmora::Mosk::DAL::Token::GetCTMCacheRef";
constexpr const char* kUpdateCTMOps = "Velmora::Mosk::DAL::Token::UpdateCTMOps";
constexpr const char* kContenttokenGetParamChangingOp = "Velmora::Mosk::DAL::Token::GetParamChangingOp";
constexpr const char* kContenttokenIsGSParmSafeToChange = "Velmora::Mosk::DAL::Token::IsGSParmSafeToChange";
constexpr const char* kInsertQPair = "Velmora::Mosk::DAL::Token::InsertQPair";
constexpr const char* kGetTokenFirstOp = "Velmora::Mosk::DAL::Token::GetTokenFirstOp";
constexpr const char* kIsNull = "Velmora::Mosk::DAL::Token::IsNull";

// ERR_WRONG_PARAM unless every value is finite: nothing infinite or undefined may reach a
// cached transformation or a content stream.
void CheckFinite(std::initializer_list<double> values, const char* function) {
  for (const double value : values) {
    if (!std::isfinite(value)) {
      throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "a NaN or infinite argument");
    }
  }
}

// Also used on computed matrices: finite arguments can still overflow, for example when a huge
// offset is added to a large translation. `what` tells the cases apart, since the error code is
// the same.
void CheckFinite(const Matrix& m, const char* function, const char* what) {
  if (!m.IsFinite()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, what);
}

bool IsPathConstructionOrClip(std::int32_t id) {
  // Relies on the ids from m to re being consecutive and covering just the path construction
  // operators. An unrelated id placed in that range would be taken for part of a path.
  return (id >= Ops::kOperator_m && id <= Ops::kOperator_re) || id == Ops::kOperator_W ||
         id == Ops::kOperator_W_star;
}

// Whether the operator puts marks on the page: a painted path (one ended by n only clips or
// does nothing), a shading, an image, a form or text.
bool Draws(const Ops::Operator* op) {
  if (op == nullptr) return false;
  const std::int32_t id = op->GetId();
  // n needs its own test because IsPathPainting counts it as a painting operator; OwnClips depends
  // on that to find clips ended by n.
  if (op->IsPathPainting()) return id != Ops::kOperator_n;
  return id == Ops::kOperator_sh || id == Ops::kOperator_BI_ID_EI || id == Ops::kOperator_Do ||
         op->IsTextShowing();
}

// The first construction operator of the path painted at `painting`, and whether its run sets
// a clip (W or W*).
Content::Position PathRunStart(Content::OperatorList& list, Content::Position painting, bool& clips) {
  clips = false;
  // For `q re W n` with `painting` at n, the walk passes W (which sets `clips`) and re, then stops
  // at q and returns re. With no construction operator before it, the painting operator itself
  // comes back.
  Content::Position first = painting;
  while (first != list.begin()) {
    const Content::Position previous = std::prev(first);
    if (*previous == nullptr || !IsPathConstructionOrClip((*previous)->GetId())) break;
    if ((*previous)->GetId() == Ops::kOperator_W || (*previous)->GetId() == Ops::kOperator_W_star) clips = true;
    first = previous;
  }
  return first;
}

// Moves the points of one path construction operator by (dx, dy) in its own space.
void MovePathPoints(Ops::Operator& op, double dx, double dy) {
  // The id decides the static_cast, so each case must name the type that belongs to its id. No
  // backup is taken here: the caller has to record the operator before its points change.
  switch (op.GetId()) {
    case Ops::kOperator_m: {
      auto& o = static_cast<Ops::Operator_m&>(op);
      o.x += dx, o.y += dy;
      break;
    }
    case Ops::kOperator_l: {
      auto& o = static_cast<Ops::Operator_l&>(op);
      o.x += dx, o.y += dy;
      break;
    }
    case Ops::kOperator_c: {
      auto& o = static_cast<Ops::Operator_c&>(op);
      o.x1 += dx, o.y1 += dy, o.x2 += dx, o.y2 += dy, o.x3 += dx, o.y3 += dy;
      break;
    }
    case Ops::kOperator_v: {
      auto& o = static_cast<Ops::Operator_v&>(op);
      // v has no first control point of its own; it uses the current point, which the preceding
      // operator has already moved.
      o.x2 += dx, o.y2 += dy, o.x3 += dx, o.y3 += dy;
      break;
    }
    case Ops::kOperator_y: {
      auto& o = static_cast<Ops::Operator_y&>(op);
      // y has no second control point: it coincides with the end point x3, y3.
      o.x1 += dx, o.y1 += dy, o.x3 += dx, o.y3 += dy;
      break;
    }
    case Ops::kOperator_re: {
      auto& o = static_cast<Ops::Operator_re&>(op);
      // Only the corner moves; width and height are sizes, not points.
      o.x += dx, o.y += dy;
      break;
    }
    default:
      break;  // h, W and W* hold no points
  }
}

}  // namespace

// `position` must be an iterator into this content's own operator list, because the methods
// compare it with that list's end and walk from it towards its beginning.
Token::Token(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position, std::int32_t kind)
    : kind_(kind), core_(std::move(core)), content_(std::move(content)), position_(position) {}

Token::~Token() {
  content_.reset();
  if (core_) {
    // A destructor is noexcept by default, so an exception leaving it would end the program. core_
    // is released only after this call, which keeps the core alive while it trims.
    try {
      core_->TrimContentCache();
    } catch (...) {
      // Trimming only frees memory early; the cache is trimmed again later.
    }
  }
  core_.reset();
}

// ---- checks and plumbing ----

bool Token::IsNull() const {
  // A missing content, an end position or an empty slot is an inconsistency and throws; only a
  // placeholder operator makes the token null. The order of the tests matters, since the position
  // may be dereferenced only after the first two.
  if (!content_ || position_ == content_->GetOperators().operators.end() || *position_ == nullptr) {
    throw Error(ERR_INCONSISTENCY, kIsNull, __LINE__, 0, "the token's operator is missing");
  }
  return (*position_)->GetId() == Ops::kOperatorNull;
}

// Operations call this first with their own name, so that a null token is reported under that name
// and not under a helper such as GetCTMCacheRef, which repeats the check.
void Token::CheckNotNull(const char* function) const {
  if (IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, "the token's operator was removed");
}

// The reference leads straight into the operator. Writing through it neither records an undo step
// nor rewrites the content; CommitTransformation does both around its own write.
Sarn::Transformation& Token::GetCTMCacheRef() {
  CheckNotNull(kGetCTMCacheRef);
  Sarn::Transformation* cache = (*position_)->GetCTMCache();
  if (!cache) {
    throw Error(ERR_INCONSISTENCY, kGetCTMCacheRef, __LINE__, (*position_)->GetId(),
                "the token's operator keeps no transformation");
  }
  return *cache;
}

const Sarn::Transformation& Token::GetCTMCacheRef() const {
  CheckNotNull(kGetCTMCacheRef);
  // Even in a const method the iterator yields a pointer to a non-const operator; the cast makes
  // the call go through the const version.
  const Sarn::Transformation* cache = static_cast<const Ops::Operator*>(*position_)->GetCTMCache();
  if (!cache) {
    throw Error(ERR_INCONSISTENCY, kGetCTMCacheRef, __LINE__, (*position_)->GetId(),
                "the token's operator keeps no transformation");
  }
  return *cache;
}

Token::Position Token::GetTokenFirstOp() const {
  CheckNotNull(kGetTokenFirstOp);
  if (kind_ != kVector) return position_;
  // The backward walk makes sense only from the operator that ends a path, so a vector token
  // standing on anything else is refused.
  if (!(*position_)->IsPathPainting()) {
    throw Error(ERR_INCONSISTENCY, kGetTokenFirstOp, __LINE__, (*position_)->GetId(),
                "a path token must end on a painting operator");
  }
  const auto begin = content_->GetOperators().operators.begin();
  Position first = position_;
  while (first != begin) {
    const Position previous = std::prev(first);
    // The first operator that neither builds nor clips a path ends the run. A q or cm inserted
    // right before the path therefore stays outside it, which ApplyCTMUpdate depends on.
    if (*previous == nullptr || !IsPathConstructionOrClip((*previous)->GetId())) break;
    first = previous;
  }
  return first;
}

Token::Position Token::GetParamChangingOp(Position start, std::uint64_t parameter) {
  // Only the content is required here; the token's own operator is not looked at, so this check
  // passes for a null token too.
  if (!content_)
    throw Error(ERR_INCONSISTENCY, kContenttokenGetParamChangingOp, __LINE__, 0, "the token has no content");
  const auto resources = [this]() { return content_->GetResources(); };
  return Walk::FindParamChangingOp(content_->GetOperators().operators, start, parameter, resources,
                                   &MapGSNameToGS);
}

bool Token::IsGSParmSafeToChange(Position start, const Token& token, std::uint64_t mask, bool stopAtToken) {
  CheckNotNull(kContenttokenIsGSParmSafeToChange);
  token.CheckNotNull(kContenttokenIsGSParmSafeToChange);
  // Both tokens must share one content: `start` and the token's position have to lie in the same
  // list, or the walk from one to the other has no meaning.
  if (token.content_ != content_) {
    throw Error(ERR_WRONG_PARAM, kContenttokenIsGSParmSafeToChange, __LINE__, 0,
                "the token belongs to another content");
  }
  const auto resources = [this]() { return content_->GetResources(); };
  return Walk::IsParamSafeToChange(content_->GetOperators().operators, start, token.position_, mask, stopAtToken,
                                   resources);
}

void Token::InsertQPair() {
  CheckNotNull(kInsertQPair);
  if (kind_ == kText) {
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kInsertQPair, __LINE__, 0, "text tokens keep their q/Q");
  }
  // Both places are fixed before the first insertion. `after` is the operator behind the object or
  // the end of the list, so `re f` becomes `q re f Q`.
  const Position first = GetTokenFirstOp();
  const Position after = std::next(position_);
  content_->InsertOperator(first, new Ops::Operator_q());
  content_->InsertOperator(after, new Ops::Operator_Q());
}

// ---- the rewrite of the content ----

Token::Rewrite Token::PlanCTMUpdate(const Matrix& oldMatrix, const Matrix& newMatrix, const char* function) {
  CheckNotNull(function);
  // CommitTransformation comes through here, so the edits of this base class end in this error for
  // a text token unless its class overrides them.
  if (kind_ == kText) {
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, function, __LINE__, 0, "text tokens rewrite their own matrices");
  }
  // The old matrix is inverted below to work out an inserted cm, which a singular one does not
  // allow. This is tested before the comparison with the new matrix, so even an unchanged singular
  // placement is an error.
  if (!oldMatrix.IsFinite() || oldMatrix.IsSingular()) {
    throw Error(ERR_PDF_SYNTAX, function, __LINE__, 0, "the object is placed by a singular matrix");
  }
  CheckFinite(newMatrix, function, "the new matrix is not finite");
  // A singular result would leave the object in a state that the test above refuses on the next
  // edit. A scale factor of 0 is caught here, before anything has changed.
  if (newMatrix.IsSingular()) throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the new matrix is singular");

  Rewrite rewrite;
  if (newMatrix == oldMatrix) {
    rewrite.nothing = true;
    return rewrite;
  }
  auto& list = content_->GetOperators().operators;
  const auto resources = [this]() { return content_->GetResources(); };
  const Position end = list.end();

  const Position found = Walk::FindParamChangingOp(list, position_, Walk::kParamCTM, resources, &MapGSNameToGS);
  // The cm found may be replaced only if no operator other than the token's feels the change,
  // whether it stands before or after the object. Otherwise a cm of the object's own is inserted.
  if (found != end &&
      Walk::IsParamSafeToChange(list, std::next(found), position_, Walk::kParamCTM, false, resources)) {
    // Every cm in force before the one found, in content order: the found cm must turn
    // their product into the new matrix.
    std::deque<Matrix> earlier;
    // Each search starts one operator before the last hit, so the walk moves strictly backwards
    // and ends at the list's beginning or when no cm is left. push_front turns the backward order
    // into content order.
    for (Position it = found; it != list.begin();) {
      it = Walk::FindParamChangingOp(list, std::prev(it), Walk::kParamCTM, resources, &MapGSNameToGS);
      if (it == end) break;
      earlier.push_front(static_cast<const Ops::Operator_cm*>(*it)->matrix);
    }
    // A cm multiplies from the left: after cms A, B and the found F the matrix is F * B * A. So F
    // = new * A⁻¹ * B⁻¹, which is why the inverses are applied in content order. With A scaling by
    // 2 and a new matrix that scales by 2 and shifts by 100, F becomes a shift by 50, since 50 * 2
    // = 100.
    Matrix m = newMatrix;
    for (const Matrix& cm : earlier) m = m * cm.Inverted();
    // The inverse of a very small scale can overflow, so finite inputs alone do not guarantee a
    // finite result.
    CheckFinite(m, function, "the rewritten cm would not be finite");
    rewrite.replace = true;
    rewrite.found = found;
    rewrite.matrix = m;
    return rewrite;
  }
  // The inserted cm would also act on operators behind the object. The walk therefore starts right
  // after it, and a q/Q pair is needed only if something there depends on the matrix.
  rewrite.insertQPair =
      !Walk::IsParamSafeToChange(list, std::next(position_), position_, Walk::kParamCTM, false, resources);
  // The inserted cm C has to satisfy C * old = new. If old scales by 2 and new adds a shift of 10
  // to that, C is a shift by 5, because the old scale doubles it.
  rewrite.matrix = newMatrix * oldMatrix.Inverted();
  CheckFinite(rewrite.matrix, function, "the inserted cm would not be finite");
  return rewrite;
}

void Token::ApplyCTMUpdate(const Rewrite& rewrite) {
  if (rewrite.nothing) return;
  if (rewrite.replace) {
    content_->ReplaceOperator(rewrite.found, new Ops::Operator_cm(rewrite.matrix));
    return;
  }
  // The pair goes in first. The first operator is then looked up again and is still the object's
  // own, so the cm lands between q and the object; in the other order it would stand outside the
  // pair and move what follows.
  if (rewrite.insertQPair) InsertQPair();
  content_->InsertOperator(GetTokenFirstOp(), new Ops::Operator_cm(rewrite.matrix));
}

// Changes the operator list only. A caller that uses this directly must back the operator up and
// update its cache itself, as CommitTransformation does.
void Token::UpdateCTMOps(const Matrix& oldMatrix, const Matrix& newMatrix) {
  ApplyCTMUpdate(PlanCTMUpdate(oldMatrix, newMatrix, kUpdateCTMOps));
}

void Token::CommitTransformation(const Sarn::Transformation& next, const Matrix& newMatrix, const char* function) {
  Sarn::Transformation& cache = GetCTMCacheRef();
  // Copied by value because `cache` refers to the live transformation, which is overwritten below.
  const Matrix oldMatrix = cache.GetMatrix();
  // Everything that can fail is decided here, before the first change.
  const Rewrite rewrite = PlanCTMUpdate(oldMatrix, newMatrix, function);
  // The backup must come before the cache is written, or the undo step would record the new
  // transformation as the old one.
  content_->BackupOperator(position_, Content::kChanged);
  // Stored even when the plan finds nothing to do: different components can give the same matrix,
  // and the getters read the components.
  cache = next;
  ApplyCTMUpdate(rewrite);
}

void Token::PivotInObjectSpace(const Matrix& matrix, double px, double py, double& ux, double& uy,
                               const char* function) {
  // Without an inverse there is no object-space point to hold still. The pivot edits thus report a
  // singular placement as ERR_WRONG_PARAM, before PlanCTMUpdate could report it as ERR_PDF_SYNTAX.
  if (matrix.IsSingular()) {
    throw Error(ERR_WRONG_PARAM, function, __LINE__, 0, "the object is placed by a singular matrix");
  }
  matrix.Inverted().Apply(px, py, ux, uy);
}

void Token::KeepPivot(Sarn::Transformation& next, double px, double py, double ux, double uy) {
  double x = 0;
  double y = 0;
  // The translation is added last, so correcting it by the pivot's drift puts the pivot back. With
  // translateX 40, scale 1 and a pivot at 100, ux is 60; doubling the scale sends it to 160, so
  // translateX becomes 40 - 60 = -20, and 60 * 2 - 20 = 100.
  next.GetMatrix().Apply(ux, uy, x, y);
  next.translateX += px - x;
  next.translateY += py - y;
}

void Token::EditAboutPivot(double px, double py, const std::function<void(Sarn::Transformation&)>& change,
                           const char* function) {
  // Works on a copy, so an exception from the pivot, the change or the plan leaves the cache as it
  // was.
  Sarn::Transformation next = GetCTMCacheRef();
  double ux = 0;
  double uy = 0;
  // Must run before `change`: the object-space point under the pivot can be found only with the
  // matrix still in force.
  PivotInObjectSpace(next.GetMatrix(), px, py, ux, uy, function);
  change(next);
  KeepPivot(next, px, py, ux, uy);
  CommitTransformation(next, next.GetMatrix(), function);
}

// ---- getters ----

void Token::GetTransformationMatrix(Matrix& matrix) const {
  CheckNotNull(kContenttokenGetTransformationMatrix);
  matrix = GetCTMCacheRef().GetMatrix();
}

double Token::GetTranslateX() const {
  CheckNotNull(kContenttokenGetTranslateX);
  return GetCTMCacheRef().translateX;
}

double Token::GetTranslateY() const {
  CheckNotNull(kContenttokenGetTranslateY);
  return GetCTMCacheRef().translateY;
}

void Token::GetTranslate(double& x, double& y) const {
  CheckNotNull(kContenttokenGetTranslate);
  const Sarn::Transformation& t = GetCTMCacheRef();
  x = t.translateX;
  y = t.translateY;
}

double Token::GetRotate() const {
  CheckNotNull(kContenttokenGetRotate);
  return GetCTMCacheRef().rotation;
}

double Token::GetScaleX() const {
  CheckNotNull(kContenttokenGetScaleX);
  return GetCTMCacheRef().scaleX;
}

double Token::GetScaleY() const {
  CheckNotNull(kContenttokenGetScaleY);
  return GetCTMCacheRef().scaleY;
}

void Token::GetScale(double& x, double& y) const {
  CheckNotNull(kContenttokenGetScale);
  const Sarn::Transformation& t = GetCTMCacheRef();
  x = t.scaleX;
  y = t.scaleY;
}

double Token::GetSkewX() const {
  CheckNotNull(kContenttokenGetSkewX);
  return GetCTMCacheRef().skewX;
}

double Token::GetSkewY() const {
  CheckNotNull(kContenttokenGetSkewY);
  return GetCTMCacheRef().skewY;
}

void Token::GetSkew(double& angleX, double& angleY) const {
  CheckNotNull(kContenttokenGetSkew);
  const Sarn::Transformation& t = GetCTMCacheRef();
  angleX = t.skewX;
  angleY = t.skewY;
}

// ---- transformations ----

void Token::ResetPropertiesToDefaults() {
  CheckNotNull(kContenttokenResetPropertiesToDefaults);
  Matrix current;
  GetTransformationMatrix(current);
  // An object already at identity gets no entry in the undo step. Both calls are virtual, so a
  // derived class that overrides the matrix methods is respected here.
  if (current.IsIdentity()) return;
  SetTransformationMatrix(Matrix());
}

void Token::SetTransformationMatrix(const Matrix& matrix) {
  CheckNotNull(kContenttokenSetTransformationMatrix);
  CheckFinite(matrix, kContenttokenSetTransformationMatrix, "a NaN or infinite matrix value");
  if (matrix.IsSingular()) {
    throw Error(ERR_WRONG_PARAM, kContenttokenSetTransformationMatrix, __LINE__, 0, "the matrix is singular");
  }
  const Sarn::Transformation& cache = GetCTMCacheRef();
  // The comparison is exact; a matrix that differs only by rounding still goes through a full
  // commit.
  if (matrix == cache.GetMatrix()) return;
  Sarn::Transformation next = cache;
  next.SetMatrix(matrix);
  // The requested matrix itself is passed on, not the one recomposed from `next`, so the content
  // is rewritten to exactly the values asked for.
  CommitTransformation(next, matrix, kContenttokenSetTransformationMatrix);
}

void Token::TranslateX(double dx) {
  CheckNotNull(kContenttokenTranslateX);
  // The other axis gets the neutral value 0. Arguments are checked in Translate, so a NaN is
  // reported under that name.
  Translate(dx, 0);
}

void Token::TranslateY(double dy) {
  CheckNotNull(kContenttokenTranslateY);
  Translate(0, dy);
}

void Token::Translate(double dx, double dy) {
  CheckNotNull(kContenttokenTranslate);
  CheckFinite({dx, dy}, kContenttokenTranslate);
  if (dx == 0 && dy == 0) return;
  Sarn::Transformation next = GetCTMCacheRef();
  // Adding to the components moves the object in page units, whatever its scale or rotation;
  // PlanCTMUpdate converts the shift into the space of the cm it writes.
  next.translateX += dx;
  next.translateY += dy;
  CommitTransformation(next, next.GetMatrix(), kContenttokenTranslate);
}

std::vector<Token::Position> Token::OwnClips() const {
  auto& list = content_->GetOperators().operators;
  std::vector<Position> clips;
  // Walking back from the object: a block closed before it cannot clip it; a q that opens a
  // block around it leads out to the enclosing block, whose earlier clips are in force too.
  const Position first = GetTokenFirstOp();
  // Counts the closed blocks being crossed backwards. In `q re W n q re W n Q q re W n OBJ`, the
  // nearest clip is taken, the Q raises depth to 1 so the middle clip is ignored, its q brings
  // depth back to 0, and the first clip is taken too.
  std::int64_t depth = 0;
  for (Position it = first; it != list.begin();) {
    --it;
    const Ops::Operator* op = *it;
    if (op == nullptr) continue;
    if (op->GetId() == Ops::kOperator_Q) {
      ++depth;
    } else if (op->GetId() == Ops::kOperator_q) {
      // At depth 0 the q encloses the object, and depth stays 0 so that the clips before it are
      // still collected.
      if (depth > 0) --depth;
    } else if (depth == 0 && op->IsPathPainting()) {
      bool setsClip = false;
      const Position start = PathRunStart(list, it, setsClip);
      if (setsClip) {
        // A clip that also paints would carry its visible path along.
        if (op->GetId() != Ops::kOperator_n) return {};
        clips.push_back(it);
      }
      // Jumps over the whole path run; the next step back then lands on the operator before it.
      it = start;
    }
  }
  // Each clip rules until the end of its block: nothing but the object may be drawn there.
  for (const Position clip : clips) {
    // Nested blocks inherit the clip, so drawing inside them counts as well. Only a Q at level 0
    // ends the clip's reach, and what follows it is not examined.
    std::int64_t level = 0;
    for (Position it = std::next(clip); it != list.end(); ++it) {
      const Ops::Operator* op = *it;
      if (op == nullptr) continue;
      if (op->GetId() == Ops::kOperator_q) {
        ++level;
      } else if (op->GetId() == Ops::kOperator_Q) {
        if (level == 0) break;
        --level;
      } else if (it != position_ && Draws(op)) {
        // One shared clip rules out all of them: moving just some would change how the object is
        // cut.
        return {};
      }
    }
  }
  return clips;
}

std::int32_t Token::TranslateWithClip(double dx, double dy) {
  CheckNotNull(kTranslateWithClip);
  if (kind_ == kText) {
    throw Error(ERR_OBJ_NOT_SUPPORTED_OPERATION, kTranslateWithClip, __LINE__, 0,
                "text tokens move without their clips");
  }
  CheckFinite({dx, dy}, kTranslateWithClip);
  // 0 is also the result when the object moves but its clips stay, so it does not tell whether
  // anything changed.
  if (dx == 0 && dy == 0) return 0;
  // The page offset in each clip's own space, worked out before anything changes; a clip
  // placed by a matrix that cannot be inverted keeps every clip where it is.
  struct Move {
    Position painting;
    double dx = 0, dy = 0;
  };
  std::vector<Move> moves;
  for (const Position clip : OwnClips()) {
    const Sarn::Transformation* cache = static_cast<const Ops::Operator*>(*clip)->GetCTMCache();
    // A clip whose operator keeps no transformation is treated as standing under the identity, so
    // its points take the page offset unchanged.
    const Matrix m = cache ? cache->GetMatrix() : Matrix();
    if (!m.IsFinite() || m.IsSingular()) {
      moves.clear();
      break;
    }
    const Matrix inverse = m.Inverted();
    // An offset is a difference of points, so both ends are mapped and subtracted, which cancels
    // the translation. For a clip scaled by 2 and shifted by 10, a page offset of 6 maps 0 to -5
    // and 6 to -2; the points move by 3.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    inverse.Apply(0, 0, x0, y0);
    inverse.Apply(dx, dy, x1, y1);
    if (!std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) {
      moves.clear();
      break;
    }
    moves.push_back(Move{clip, x1 - x0, y1 - y0});
  }
  // Done before any clip is touched: this call can still throw, and then the clips have not moved
  // either.
  Translate(dx, dy);
  auto& list = content_->GetOperators().operators;
  for (const Move& move : moves) {
    bool clips = false;
    // Stops short of the painting operator, which is n here and holds no points. Each operator is
    // backed up before its points change, so that undo can restore the old path.
    for (Position it = PathRunStart(list, move.painting, clips); it != move.painting; ++it) {
      content_->BackupOperator(it, Content::kChanged);
      MovePathPoints(**it, move.dx, move.dy);
    }
  }
  return static_cast<std::int32_t>(moves.size());
}

void Token::Rotate(double px, double py, double angle) {
  CheckNotNull(kContenttokenRotate);
  CheckFinite({px, py, angle}, kContenttokenRotate);
  if (angle == 0) return;
  // The angle is added without being wrapped, so repeated turns can take the stored rotation past
  // a full circle.
  EditAboutPivot(
      px, py, [&](Sarn::Transformation& t) { t.rotation += angle; }, kContenttokenRotate);
}

void Token::ScaleX(double px, double py, double factor) {
  CheckNotNull(kContenttokenScaleX);
  // 1 is neutral for the other axis, so Scale's early return still recognises a call that changes
  // nothing.
  Scale(px, py, factor, 1);
}

void Token::ScaleY(double px, double py, double factor) {
  CheckNotNull(kContenttokenScaleY);
  Scale(px, py, 1, factor);
}

void Token::Scale(double px, double py, double factorX, double factorY) {
  CheckNotNull(kContenttokenScale);
  CheckFinite({px, py, factorX, factorY}, kContenttokenScale);
  // Zero factors are not refused here; they make the new matrix singular, and PlanCTMUpdate
  // rejects that before the first change.
  if (factorX == 1 && factorY == 1) return;
  EditAboutPivot(
      px, py,
      [&](Sarn::Transformation& t) {
        // Factors multiply the stored scale: 1.5 applied to an object already at 2 gives 3.
        t.scaleX *= factorX;
        t.scaleY *= factorY;
      },
      kContenttokenScale);
}

void Token::SkewX(double px, double py, double angle) {
  CheckNotNull(kSkewX);
  Skew(px, py, angle, 0);
}

void Token::SkewY(double px, double py, double angle) {
  CheckNotNull(kContenttokenSkewY);
  Skew(px, py, 0, angle);
}

void Token::Skew(double px, double py, double angleX, double angleY) {
  CheckNotNull(kContenttokenSkew);
  CheckFinite({px, py, angleX, angleY}, kContenttokenSkew);
  if (angleX == 0 && angleY == 0) return;
  EditAboutPivot(
      px, py,
      [&](Sarn::Transformation& t) {
        // Angles are in radians and add to the stored skew, each to the component of the same
        // axis, unlike in Shear.
        t.skewX += angleX;
        t.skewY += angleY;
      },
      kContenttokenSkew);
}

void Token::ShearX(double px, double py, double factor) {
  CheckNotNull(kContenttokenShearX);
  Shear(px, py, factor, 0);
}

void Token::ShearY(double px, double py, double factor) {
  CheckNotNull(kContenttokenShearY);
  Shear(px, py, 0, factor);
}

void Token::Shear(double px, double py, double factorX, double factorY) {
  CheckNotNull(kContenttokenShear);
  CheckFinite({px, py, factorX, factorY}, kContenttokenShear);
  if (factorX == 0 && factorY == 0) return;
  EditAboutPivot(
      px, py,
      [&](Sarn::Transformation& t) {
        // The axes cross over: the horizontal factor goes to skewY and the vertical one to skewX.
        // atan turns a factor into the angle the cache stores, so a factorX of 1 adds about 0.785
        // (a quarter of pi) to skewY.
        t.skewX += std::atan(factorY);
        t.skewY += std::atan(factorX);
      },
      kContenttokenShear);
}

void Token::FlattenTransformation() {
  CheckNotNull(kContenttokenFlattenTransformation);
  // Bypasses CommitTransformation because the complete matrix does not change, which leaves the
  // cms with nothing to follow. Only the split into components differs afterwards, and no backup
  // is taken.
  GetCTMCacheRef().Compose();
}

}  // namespace Velmora::Mosk::DAL
