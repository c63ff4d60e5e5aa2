#pragma once
// A font descriptor: a font's metrics, flags and embedded font programs.
#include <cstdint>

#include "pdf/string.h"
#include "pdf/typed/bytestring.h"
#include "pdf/typed/dictionary.h"
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionaryfontdescriptorcidfontsstyle.h"
#include "pdf/typed/resources/streamfontfile.h"
#include "pdf/typed/stream.h"
#include "pdf/typed/string.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_FontDescriptor : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_FontDescriptor, DictionaryBase)
 public:
  Dictionary_FontDescriptor() = default;
  // Flags bits.
  static constexpr std::uint32_t kFixedPitch = 1u << 0;
  static constexpr std::uint32_t kSerif = 1u << 1;
  static constexpr std::uint32_t kSymbolic = 1u << 2;
  static constexpr std::uint32_t kScript = 1u << 3;
  static constexpr std::uint32_t kNonsymbolic = 1u << 5;
  static constexpr std::uint32_t kItalic = 1u << 6;
  static constexpr std::uint32_t kAllCap = 1u << 16;
  static constexpr std::uint32_t kSmallCap = 1u << 17;
  static constexpr std::uint32_t kForceBold = 1u << 18;

  Mosk::String FontName;  // written always, empty when absent
  SwapablePtr<ByteString> FontFamily;
  SwapablePtr<Name> FontStretch;  // any name
  SwapablePtr<Number> FontWeight;
  std::uint32_t Flags = 0;  // required
  SwapablePtr<Rectangle> FontBBox;
  SwapablePtr<Number> ItalicAngle;
  SwapablePtr<Number> Ascent;
  SwapablePtr<Number> Descent;
  SwapablePtr<Number> Leading;
  SwapablePtr<Number> CapHeight;
  SwapablePtr<Number> XHeight;
  SwapablePtr<Number> StemV;
  SwapablePtr<Number> StemH;
  SwapablePtr<Number> AvgWidth;
  SwapablePtr<Number> MaxWidth;
  SwapablePtr<Number> MissingWidth;        // null when absent, not 0
  SwapablePtr<Stream_FontFile> FontFile;   // Type 1
  SwapablePtr<Stream_FontFile> FontFile2;  // TrueType
  SwapablePtr<Stream_FontFile> FontFile3;  // by its Subtype
  // CharSet is read into both; when both are set the byte form is written.
  SwapablePtr<String> CharSetText;
  SwapablePtr<ByteString> CharSetBytes;
  SwapablePtr<Dictionary_FontDescriptor_CIDFonts_Style> Style;
  SwapablePtr<Name> Lang;
  SwapablePtr<Dictionary<SwapablePtr<Dictionary_FontDescriptor>>> FD;
  SwapablePtr<Stream> CIDSet;
};

}  // namespace Velmora::Mosk::Sarn
