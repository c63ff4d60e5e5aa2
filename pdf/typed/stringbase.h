#pragma once
// The base of String, ByteString and TextString.
#include "pdf/typed/commonproperties.h"

namespace Velmora::Mosk::Sarn {

class StringBase : public CommonProperties {
 public:
  StringBase() noexcept : CommonProperties(kSwapNormal) {}
  // A value that is not a string is ERR_PDF_SYNTAX.
  StringBase(ObjectStore* document, const COS::ObjectPtr& value);

  static bool Accepts(ObjectStore* document, const COS::ObjectPtr& value);
};

}  // namespace Velmora::Mosk::Sarn
