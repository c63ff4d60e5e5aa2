#pragma once
// The handle of a polygon annotation: a closed run through its vertices, filled with the
// interior colour, with an intent (IT) and the pen of the outline (BS).
#include <cstdint>
#include <vector>

#include "pdf/dal/markupannotation.h"
#include "pdf/dal/shapeannotation.h"

namespace Velmora::Mosk::DAL {

class Polygon : public MarkupAnnotation {
 public:
  Polygon(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Polygon() override = default;

  enum Intent : std::int32_t { kIntentNone = 0, kIntentCloud = 1, kIntentDimension = 2 };

  // The vertices; ERR_INCONSISTENCY for an odd count of numbers.
  ShapePointList GetPoints();
  // Geometry setters remove AP (the appearance objects stay in the file, unreferenced), set
  // M and store the values as passed: nothing is checked or compared, and no appearance is
  // written.
  void SetPoints(const ShapePointList& points);
  // 0 without IT, 1 for PolygonCloud, 2 for PolygonDimension; another name is
  // ERR_PDF_SYNTAX.
  std::int32_t GetIntent();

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
};

}  // namespace Velmora::Mosk::DAL
