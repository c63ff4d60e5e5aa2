/*
 * Stateless helpers that read and convert the border, interior colour and points of shape
 * annotations. The caller passes in the dictionary parts and its own operation name, which goes
 * into the errors thrown so that they point at the caller. PointsOf and StorePoints are inverses
 * between a flat number list and points.
 */
#include "pdf/dal/shapeannotation.h"

#include "pdf/colour/colors.h"
#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

double ShapeAccess::LineWidth(const BorderStylePtr& bs, double border, const char* function) {
  // Border counts only without BS: W 2 beside a Border width of 5 gives 2. The sign check follows
  // the choice, so an unused negative Border width is not reported.
  const double width = bs.IsNull() ? border : double(bs->W);
  if (width < 0) throw Error(ERR_PDF_SYNTAX, function, __LINE__, 0, "negative border width");
  return width;
}

DashPattern ShapeAccess::LineDashPattern(const BorderStylePtr& bs, const char* function) {
  if (bs.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, function, __LINE__, 0, "no border style");
  DashPattern pattern;
  pattern.dashes.assign(bs->D.begin(), bs->D.end());
  return pattern;
}

std::int32_t ShapeAccess::BorderStyle(const BorderStylePtr& bs, const char* function) {
  if (bs.IsNull()) throw Error(ERR_NOT_INITIALIZED, function, __LINE__, 0, "no border style");
  return bs->S;
}

std::vector<double> ShapeAccess::InteriorColor(Core& core, const Sarn::List<double>& ic, std::int32_t format,
                                               std::int32_t profile, const char* function) {
  std::vector<double> result;
  const std::size_t count = ic.size();
  // Tested before the count check, so that a missing colour is an empty result and not damage.
  if (count == 0) return result;
  if (count != 1 && count != 3 && count != 4)
    throw Error(ERR_PDF_OBJECT_DAMAGED, function, __LINE__, static_cast<std::int64_t>(count),
                "IC of neither 1, 3 nor 4 numbers");
  // The check above leaves only 1, 3 or 4, so the last branch means 4 components.
  const std::uint32_t family = count == 1 ? 0 : count == 3 ? 1 : 2;
  const std::vector<double> input(ic.begin(), ic.end());
  core.GetColors().ConvertColor(Colors::SpacePtr(new Sarn::ColorSpace(family)), input, format, profile,
                                result, Colors::FunctionPtr(), Colors::FunctionPtr());
  return result;
}

ShapePointList ShapeAccess::PointsOf(const Sarn::List<double>& coordinates, const char* function) {
  // The loop reads i + 1, so with five coordinates the step at i = 4 would read past the end.
  if (coordinates.size() % 2 != 0)
    throw Error(ERR_INCONSISTENCY, function, __LINE__, static_cast<std::int64_t>(coordinates.size()),
                "an odd count of coordinates");
  ShapePointList points;
  points.reserve(coordinates.size() / 2);
  for (std::size_t i = 0; i < coordinates.size(); i += 2)
    points.push_back({coordinates[i], coordinates[i + 1]});
  return points;
}

void ShapeAccess::StorePoints(Sarn::List<double>& coordinates, const ShapePointList& points) {
  // Old coordinates go first, or the new ones would be appended to them. Points (1, 2) and (3, 4)
  // are stored as 1 2 3 4.
  coordinates.clear();
  coordinates.reserve(points.size() * 2);
  for (const ShapePoint& point : points) {
    coordinates.push_back(point.x);
    coordinates.push_back(point.y);
  }
}

}  // namespace Velmora::Mosk::DAL
