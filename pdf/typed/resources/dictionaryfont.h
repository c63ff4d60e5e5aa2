#pragma once
// A font dictionary of every simple and composite kind: Type 1, multiple-master Type 1,
// TrueType, Type 3 and Type 0. The font layer builds its glyph, width and Unicode look-ups
// from these members; the library creates new fonts with the default constructor.
//
// Encoding is held by the member that fits its kind: a name (also a Type 0 font's
// predefined CMap, "Identity-H"), an encoding dictionary, or an embedded CMap stream.
#include <array>
#include <cstdint>

#include "pdf/string.h"
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/stream.h"

namespace Velmora::Mosk::Sarn {

class Stream_Font_ToUnicode;
class Stream_CMap;
class Dictionary_FontDescriptor;
class Dictionary_Encoding;
class Dictionary_CID_Font;

class Dictionary_Font : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_Font, DictionaryBase)
 public:
  static constexpr std::int32_t kType1 = 0;
  static constexpr std::int32_t kMMType1 = 1;
  static constexpr std::int32_t kTrueType = 2;
  static constexpr std::int32_t kType3 = 3;
  static constexpr std::int32_t kType0 = 4;

  Dictionary_Font() = default;

  std::int32_t FontType = kType1;  // Subtype
  Mosk::String BaseFont;
  Mosk::String EncodingName;
  SwapablePtr<Stream_Font_ToUnicode> ToUnicode;
  Mosk::String ResourceName;  // Name
  // Written, with Widths, only when Widths holds a value.
  std::uint8_t FirstChar = 0;
  std::uint8_t LastChar = 255;
  List<double> Widths;
  SwapablePtr<Dictionary_FontDescriptor> FontDescriptor;
  SwapablePtr<Dictionary_Encoding> EncodingDictionary;
  SwapablePtr<Stream_CMap> EncodingCMap;
  // A Type 0 font's descendant: zero or one element.
  List<SwapablePtr<Dictionary_CID_Font>> DescendantFonts;
  // As stored (not normalised), all zeros when absent; written for Type 3 fonts only.
  std::array<double, 4> FontBBox{};
  std::array<double, 6> FontMatrix{};
  // Type 3 glyph procedures by glyph name, in ascending byte order.
  Dictionary<SwapablePtr<Stream>> CharProcs;
  SwapablePtr<Dictionary_Resource> Resources;
};

}  // namespace Velmora::Mosk::Sarn
