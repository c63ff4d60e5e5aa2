#pragma once
// The handle of a circle annotation: an ellipse inscribed in the area that RD cuts from Rect, with
// the interior colour (IC) and the pen of the outline (BS). It changes nothing.
//
// Kept as the design has it: RD is read as the left, bottom, right and top insets, as the
// caret and the free text annotation read it (ISO 32000 lists left, top, right, bottom).
#include <array>
#include <cstdint>
#include <vector>

#include "pdf/dal/markupannotation.h"
#include "pdf/dal/shapeannotation.h"

namespace Velmora::Mosk::DAL {

class Circle : public MarkupAnnotation {
 public:
  Circle(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Circle() override = default;

  // The top, bottom, left and right insets (RD's fourth, second, first and third number);
  // four times -1 without RD. ERR_INCONSISTENCY when the insets are wider or higher than
  // Rect; insets that exactly fill it are accepted.
  std::array<double, 4> GetInnerIndent();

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
