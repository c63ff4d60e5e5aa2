#pragma once
// A rectangle: four numbers, lower-left before upper-right.
#include "pdf/typed/arraybase.h"
#include "pdf/typed/number.h"

namespace Velmora::Mosk::Sarn {

class Rectangle : public ArrayBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Rectangle"; }

  Rectangle() noexcept = default;
  // Four reals as given, not normalised.
  Rectangle(double x1, double y1, double x2, double y2) noexcept;
  // An array of exactly four numbers, direct or referred to (otherwise ERR_PDF_SYNTAX; not an
  // array is ERR_WRONG_PARAM), each keeping its integer or real form; swapped where needed so
  // that the lower-left corner comes first.
  Rectangle(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
  // A direct array of four elements.
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  Number LLx;
  Number LLy;
  Number URx;
  Number URy;
};

}  // namespace Velmora::Mosk::Sarn
