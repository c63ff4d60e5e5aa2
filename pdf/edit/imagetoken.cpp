/*
 * Accepts an operator as an image and answers where that image lies on the page, working from the
 * matrix cached in the operator. The constructor rejects any operator other than an inline image
 * or a Do. Both bounding methods map the unit square forwards through a matrix, while the hit test
 * maps the page point backwards into that square.
 */
#include "pdf/edit/imagetoken.h"

#include <algorithm>
#include <utility>

#include "pdf/content/operator.h"
#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

namespace {

constexpr const char* kImageToken = "Velmora::Mosk::DAL::ImageToken::ImageToken";
constexpr const char* kImagetokenIsInside = "Velmora::Mosk::DAL::ImageToken::IsInside";
constexpr const char* kImagetokenGetBoundingRectangle =
    "Velmora::Mosk::DAL::ImageToken::GetBoundingRectangle";
constexpr const char* kImagetokenGetBoundingArea = "Velmora::Mosk::DAL::ImageToken::GetBoundingArea";

// The bounding rectangle of the unit square mapped by `m`.
Rect UnitSquareBounds(const Matrix& m) {
  // The corners run (0,0), (1,0), (1,1), (0,1). With a=100, d=-50, e=20, f=80 and b=c=0 the x
  // values are 20, 120, 120, 20 and the y values 80, 80, 30, 30, so the result is 20 to 120 by 30
  // to 80 although the image is flipped.
  const double xs[4] = {m.e, m.a + m.e, m.a + m.c + m.e, m.c + m.e};
  const double ys[4] = {m.f, m.b + m.f, m.b + m.d + m.f, m.d + m.f};
  Rect rect;
  rect.x1 = *std::min_element(xs, xs + 4);
  rect.x2 = *std::max_element(xs, xs + 4);
  rect.y1 = *std::min_element(ys, ys + 4);
  rect.y2 = *std::max_element(ys, ys + 4);
  return rect;
}

}  // namespace

ImageToken::ImageToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position)
    : Token(std::move(core), std::move(content), position, kImage) {
  IsNull();  // a missing operator is ERR_INCONSISTENCY
  const std::int32_t id = (*position)->GetId();
  if (id != Sarn::Content::kOperator_BI_ID_EI && id != Sarn::Content::kOperator_Do) {
    throw Error(ERR_WRONG_PARAM, kImageToken, __LINE__, id, "the operator paints no image");
  }
}

bool ImageToken::IsInside(double x, double y) const {
  CheckNotNull(kImagetokenIsInside);
  const Matrix m = GetCTMCacheRef().GetMatrix();
  // A singular matrix has no inverse, so it is refused before Inverted is called.
  if (m.IsSingular())
    throw Error(ERR_WRONG_PARAM, kImagetokenIsInside, __LINE__, 0,
                "the image is placed by a singular matrix");
  double u = 0;
  double v = 0;
  m.Inverted().Apply(x, y, u, v);
  return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

void ImageToken::GetBoundingRectangle(Rect& rect) const {
  CheckNotNull(kImagetokenGetBoundingRectangle);
  rect = UnitSquareBounds(GetCTMCacheRef().GetMatrix());
}

void ImageToken::GetBoundingArea(Rect& rect, Matrix& matrix) const {
  CheckNotNull(kImagetokenGetBoundingArea);
  const Sarn::Transformation t = GetCTMCacheRef();
  matrix = t.ToMatrix();
  rect = UnitSquareBounds(t.GetMatrixPart());
}

}  // namespace Velmora::Mosk::DAL
