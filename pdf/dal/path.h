#pragma once
// A vector path as the library and the application exchange line-ending shapes: an ordered
// list of elements (move, line, cubic curve, close) in page space, y upwards. Elements live
// on the heap behind shared pointers; a copy of a path shares them.
//
// Every path built through the operations below keeps two rules: no two MoveTo stand next
// to each other, and a CloseSubPath never follows a MoveTo or another CloseSubPath.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/memory.h"

namespace Velmora::Mosk::DAL {

class PathElement {
 public:
  enum Type : std::int32_t { MOVE_TO = 0, LINE_TO = 1, CUBIC_TO = 2, CLOSE_SUB_PATH = 3 };

  virtual ~PathElement() = default;
  virtual std::int32_t GetType() const = 0;
};

class ElementMoveTo final : public PathElement {
 public:
  ElementMoveTo(double x, double y) : x(x), y(y) {}
  std::int32_t GetType() const override { return MOVE_TO; }
  double x, y;
};

class ElementLineTo final : public PathElement {
 public:
  ElementLineTo(double x, double y) : x(x), y(y) {}
  std::int32_t GetType() const override { return LINE_TO; }
  double x, y;
};

// The first control point, the second control point and the end point.
class ElementCubicTo final : public PathElement {
 public:
  ElementCubicTo(double x1, double y1, double x2, double y2, double x3, double y3)
      : x1(x1), y1(y1), x2(x2), y2(y2), x3(x3), y3(y3) {}
  std::int32_t GetType() const override { return CUBIC_TO; }
  double x1, y1, x2, y2, x3, y3;
};

class ElementCloseSubPath final : public PathElement {
 public:
  std::int32_t GetType() const override { return CLOSE_SUB_PATH; }
};

using PathElementPtr = std::shared_ptr<PathElement>;

class Path {
 public:
  using Point = std::pair<double, double>;

  Path() = default;
  virtual ~Path() = default;
  Path(const Path&) = default;
  Path& operator=(const Path&) = default;
  Path(Path&&) = default;
  Path& operator=(Path&&) = default;

  // Replaces a MoveTo that ends the path.
  void MoveTo(double x, double y);
  // LineTo and CubicTo on an empty path first move to (0, 0).
  void LineTo(double x, double y);
  void CubicTo(const Point& control1, const Point& control2, const Point& end);
  // Nothing on an empty path or after a CloseSubPath; replaces a MoveTo that ends the path.
  void CloseSubPath();
  void Clear() { elements_.clear(); }

  std::uint32_t GetNumberOfElements() const { return static_cast<std::uint32_t>(elements_.size()); }
  // std::out_of_range for an index at or past the count.
  PathElementPtr GetElement(std::uint32_t index) const { return elements_.at(index); }

 private:
  std::vector<PathElementPtr> elements_;
};

}  // namespace Velmora::Mosk::DAL
