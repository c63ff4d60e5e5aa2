#pragma once
// Text carried in a stream (a JavaScript or rich-text value, say), decoded as a text
// string. Its loader always resolves and tests a reference.
#include "pdf/string.h"
#include "pdf/typed/streambase.h"

namespace Velmora::Mosk::Sarn {

class TextStream : public StreamBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::TextStream"; }
  static constexpr bool kAlwaysCheck = true;

  // A value that is not a stream, or data that does not decode, is ERR_PDF_SYNTAX.
  TextStream(ObjectStore* document, const COS::ObjectPtr& value);
  // A stream whose data is the text encoded as a text string.
  COS::ObjectPtr SaveSerialize() const override;

  WString Text;
};

}  // namespace Velmora::Mosk::Sarn
