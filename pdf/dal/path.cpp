/*
 * Builds a path by appending heap elements, where each operation checks just the last element, or
 * whether there is one, to decide what to drop or insert first.
 */
#include "pdf/dal/path.h"

namespace Velmora::Mosk::DAL {

void Path::MoveTo(double x, double y) {
  // Dropped rather than given new coordinates, because copies of the path share the element.
  if (!elements_.empty() && elements_.back()->GetType() == PathElement::MOVE_TO) elements_.pop_back();
  elements_.push_back(std::make_shared<ElementMoveTo>(x, y));
}

void Path::LineTo(double x, double y) {
  // LineTo(5, 5) on an empty path thus adds two elements; after a CloseSubPath no MoveTo is
  // inserted.
  if (elements_.empty()) elements_.push_back(std::make_shared<ElementMoveTo>(0, 0));
  elements_.push_back(std::make_shared<ElementLineTo>(x, y));
}

void Path::CubicTo(const Point& control1, const Point& control2, const Point& end) {
  if (elements_.empty()) elements_.push_back(std::make_shared<ElementMoveTo>(0, 0));
  elements_.push_back(std::make_shared<ElementCubicTo>(control1.first, control1.second, control2.first,
                                                       control2.second, end.first, end.second));
}

void Path::CloseSubPath() {
  if (elements_.empty() || elements_.back()->GetType() == PathElement::CLOSE_SUB_PATH) return;
  if (elements_.back()->GetType() == PathElement::MOVE_TO) elements_.pop_back();
  elements_.push_back(std::make_shared<ElementCloseSubPath>());
}

}  // namespace Velmora::Mosk::DAL
