#pragma once
// The handle of a screen annotation: its action, the width, style and dash pattern of its
// border, and the colour its normal appearance strokes with.
//
// A screen without P is accepted: P is optional, and the handle's page serves.
//
// Kept as the design has it: GetBorderLineWidth here does not override the base's (it is a
// const member of its own), so a caller through an Annotation pointer gets the Border
// width. Nothing here runs the action (see action.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/dal/action.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/shapeannotation.h"

namespace Velmora::Mosk::DAL {

class Screen : public Annotation {
 public:
  Screen(AnnotationDictPtr annotation, PagePtr page, CorePtr core)
      : Annotation(std::move(annotation), std::move(page), std::move(core)) {}
  ~Screen() override = default;

  // The action of A as Action::Create makes it; empty without A.
  ActionPtr GetAction();
  // W of BS when present, else the Border width.
  double GetBorderLineWidth() const;
  // A negative width is ERR_WRONG_PARAM and changes nothing. A width of exactly 0 removes
  // AP; BS is created when absent; the width goes into W of BS and into Border. M stays.
  void SetBorderLineWidth(double width) override;
  // S of BS; 0 (solid) without BS.
  std::int32_t GetBorderStyle();
  // D of BS; without BS the Border's dash pattern, or 1 0 when it has none. Phase 0.
  DashPattern GetLineDashPattern();
  // D and S of BS as the shape annotations write them (annotation.cpp); removes AP and
  // sets M. The phase is not stored.
  void SetLineDashPattern(const std::vector<double>& dashes, double phase);
  // The first stroke colour (G or RG) of the normal appearance's own content, as an RGB
  // colour converted into `format` under `profile`; without AP or N form, the converted C.
  // ERR_WRONG_PARAM when the content sets no stroke colour.
  std::vector<double> GetLineColor(std::int32_t format, std::int32_t profile);
};

}  // namespace Velmora::Mosk::DAL
