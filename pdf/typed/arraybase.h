#pragma once
// The base of typed arrays and of the array containers.
#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class ArrayBase : public CommonProperties {
 public:
  ArrayBase() noexcept : CommonProperties(kSwapEarly) {}
  // A value that is not an array is ERR_WRONG_PARAM.
  ArrayBase(ObjectStore* document, const COS::ObjectPtr& value);

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);
};

}  // namespace Velmora::Mosk::Sarn
