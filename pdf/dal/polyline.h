#pragma once
// The handle of a polyline annotation: an open run through its vertices, with the shapes
// at its ends (LE), their interior colour (IC) and the pen (BS).
#include <cstdint>
#include <vector>

#include "pdf/dal/markupannotation.h"
#include "pdf/dal/shapeannotation.h"

namespace Velmora::Mosk::DAL {

class PolyLine : public MarkupAnnotation {
 public:
  PolyLine(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~PolyLine() override = default;

  // The vertices; ERR_INCONSISTENCY for an odd count of numbers.
  ShapePointList GetPoints();
  // Geometry setters remove AP (the appearance objects stay in the file, unreferenced), set
  // M and store the values as passed: nothing is checked or compared, and no appearance is
  // written.
  void SetPoints(ShapePointList points);
  // The line-ending codes of the first and the last vertex (5, None, when LE is absent).
  void GetLineEnding(std::int32_t& start, std::int32_t& end);

  // IC converted into `format` (20, 30, 40) under `profile`; empty without IC, whatever the
  // arguments. An IC of 2 or more than 4 numbers is ERR_PDF_OBJECT_DAMAGED.
  std::vector<double> GetInteriorColor(std::int32_t format, std::int32_t profile);
  // The pen of the outline, from BS: W (without BS the width of Border, 1 when that is
  // absent too; a negative width is ERR_PDF_SYNTAX), D with phase 0 (ERR_OBJECT_NOT_FOUND without BS) and the
  // style code (ERR_NOT_INITIALIZED without BS).
  double GetLineWidth();
  DashPattern GetLineDashPattern();
  std::int32_t GetBorderStyle();
  // Writers of the pen (annotation.h has the rules): each removes AP and sets M.
  // SetLineWidth stores W of BS; SetLineDashPattern stores D and S of BS (the phase is not
  // stored: BS has none).
  void SetLineWidth(double width);
  void SetLineDashPattern(const std::vector<double>& dashes, double phase);
  // Stores `components` of `format` under `profile` as IC, converted as SetColor converts;
  // no components remove IC. Removes AP and sets M.
  void SetInteriorColor(std::int32_t format, std::int32_t profile, const std::vector<double>& components);
  // Stores the two line-ending codes (0 to 9) as LE; removes AP and sets M.
  void SetLineEnding(std::int32_t start, std::int32_t end);
};

}  // namespace Velmora::Mosk::DAL
