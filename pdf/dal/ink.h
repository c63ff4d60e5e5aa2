#pragma once
// The handle of an ink annotation: freehand strokes (InkList), each a run of points joined
// by straight segments, and the pen they are drawn with (BS).
//
// Kept as the design has it: a stroke with an odd count of numbers makes GetLines throw
// std::out_of_range (no library error record).
#include <cstdint>
#include <vector>

#include "pdf/dal/markupannotation.h"
#include "pdf/dal/shapeannotation.h"

namespace Velmora::Mosk::DAL {

class Ink : public MarkupAnnotation {
 public:
  Ink(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : MarkupAnnotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Ink() override = default;

  using Stroke = ShapePointList;
  using StrokeList = std::vector<Stroke>;

  // One entry per stroke of InkList, in order; an empty stroke gives an empty entry.
  StrokeList GetLines();
  // Geometry setters remove AP (the appearance objects stay in the file, unreferenced), set
  // M and store the values as passed: nothing is checked or compared, and no appearance is
  // written.
  // Replaces InkList; an empty stroke is stored as an empty array.
  void SetLines(StrokeList strokes);
  // The same, keeping AP when `keepAppearance` is set: for a move, whose new Rect readers map
  // the unchanged appearance onto.
  void SetLines(StrokeList strokes, bool keepAppearance);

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
};

}  // namespace Velmora::Mosk::DAL
