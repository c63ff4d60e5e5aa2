#pragma once
// The content token of one image on a page: an inline image or a Do that paints an image
// XObject. An image fills the unit square of its own space, so its place on the page is
// the unit square mapped by the matrix cached in its operator; this token adds that
// geometry (hit test, bounding box, editing frame) to the base's transformations.
#include <memory>

#include "pdf/edit/contenttoken.h"

namespace Velmora::Mosk::DAL {

class ImageToken : public Token {
 public:
  // ERR_WRONG_PARAM, with the operator's id as the extra value, unless the operator at
  // `position` is an inline image or a Do.
  ImageToken(std::shared_ptr<Core> core, std::shared_ptr<Content> content, Position position);
  ~ImageToken() override = default;

  // True when the page point lies on the image, its edges included; ERR_WRONG_PARAM when
  // the image is placed by a singular matrix.
  bool IsInside(double x, double y) const override;
  // The smallest page rectangle holding the image's four corners.
  void GetBoundingRectangle(Rect& rect) const override;
  // An editing frame: `matrix` is the matrix of the transformation's components alone and
  // `rect` the bounding rectangle of the unit square under its matrix part, so that `rect`
  // mapped by `matrix` is the image's frame on the page.
  void GetBoundingArea(Rect& rect, Matrix& matrix) const override;
};

}  // namespace Velmora::Mosk::DAL
