#pragma once
// A text string: PDFDocEncoding or UTF-16BE in the file, UTF-16 code units in memory.
#include <string_view>

#include "pdf/string.h"
#include "pdf/typed/stringbase.h"

namespace Velmora::Mosk::Sarn {

class TextString : public StringBase {
 public:
  static const char* GetTypeName() { return "Velmora::Mosk::Sarn::TextString"; }

  TextString() noexcept = default;
  explicit TextString(std::u16string_view text) : Value(text.data(), text.size()) {}
  // Decodes the string strictly (see Fill).
  TextString(ObjectStore* document, const COS::ObjectPtr& value);
  // The text in PDFDocEncoding when it can be, else in UTF-16BE with its byte-order mark.
  COS::ObjectPtr SaveSerialize() const override;

  // Appends the text of `value` (a string, or a reference to one) to `target`. A failed
  // fetch of a missing object throws when strict and gives false otherwise; any other
  // fetch failure is thrown. A value that is not a string, an odd UTF-16 length or a cut
  // language mark is ERR_PDF_SYNTAX when strict and false otherwise (a cut language mark
  // then also empties the target).
  static bool Fill(ObjectStore* document, const COS::ObjectPtr& value, TextString& target, bool strict);

  WString Value;
};

}  // namespace Velmora::Mosk::Sarn
