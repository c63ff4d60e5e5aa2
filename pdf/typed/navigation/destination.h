#pragma once
// An explicit destination: the array [page fit operands...] of an outline item's /Dest, a
// link's /Dest, a go-to action's /D, the catalog's /OpenAction and the named-destination
// maps. The page is a page reference (or a direct page dictionary), or a page given as an
// integer or null; integers and null are kept as written and written back so, since which
// page an integer means is the reader's business. Operands are held as doubles: a null
// left or top is NaN, a null zoom is 0, a null FitR operand is 0.
#include <cstdint>
#include <limits>

#include "pdf/typed/commonproperties.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/swapableptr.h"

namespace Velmora::Mosk::Sarn {

class Destination : public CommonProperties {
 public:
  enum FitType : std::int32_t {
    kXYZ = 0,
    kFit = 1,
    kFitH = 2,
    kFitV = 3,
    kFitR = 4,
    kFitB = 5,
    kFitBH = 6,
    kFitBV = 7,
  };

  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::Destination"; }

  // [0 /XYZ null null null] until the members are set.
  Destination() noexcept : CommonProperties(kSwapNormal) {}
  // Parses an explicit destination array; a malformed one is ERR_PDF_SYNTAX.
  Destination(ObjectStore* document, const COS::ObjectPtr& value);
  COS::ObjectPtr SaveSerialize() const override;
  // An array (what the plain loader builds a direct value from).
  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);

  // The fit name of `fit`, or null outside the table.
  static const char* FitName(std::int32_t fit) noexcept;

  SwapablePtr<Dictionary_Page> Page;
  // Used while Page is empty: the page as the integer written in the array, or null.
  std::int64_t PageNumber = 0;
  bool PageIsNull = false;
  std::int32_t Fit = kXYZ;
  double Left = std::numeric_limits<double>::quiet_NaN();
  double Right = 0;
  double Top = std::numeric_limits<double>::quiet_NaN();
  double Bottom = 0;
  double Zoom = 0;
};

}  // namespace Velmora::Mosk::Sarn
