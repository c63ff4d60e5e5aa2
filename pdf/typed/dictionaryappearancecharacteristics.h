#pragma once
// A widget's (or screen annotation's) appearance characteristics (/MK): what the field code
// needs to draw a widget. Unlike most typed dictionaries it normalises while reading: the
// rotation becomes a count of quarter turns, the caption position must be 1 to 6, and a
// border or background colour is kept only as a valid gray, RGB or CMYK colour. A value
// that fails falls back to the default and is not written back. There is no /Type.
#include <cstdint>

#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"
#include "pdf/typed/list.h"
#include "pdf/typed/navigation/dictionaryiconfit.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/swapableptr.h"
#include "pdf/typed/textstring.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_AppearanceCharacteristics : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_AppearanceCharacteristics, DictionaryBase)
 public:
  // Where the caption stands relative to the icon.
  enum TextPosition : std::int32_t {
    kCaptionOnly = 0,
    kIconOnly,
    kCaptionBelow,
    kCaptionAbove,
    kCaptionRight,
    kCaptionLeft,
    kCaptionOverIcon
  };

  // A new dictionary: no rotation, no colours, nothing set.
  Dictionary_AppearanceCharacteristics() = default;

  // Quarter turns counterclockwise, 0 to 3; /R is written as 90, 180 or 270.
  std::int32_t R = 0;
  // Empty (none), or 1, 3 or 4 components each in 0 to 1.
  List<double> BC;
  List<double> BG;
  SwapablePtr<TextString> CA;
  SwapablePtr<TextString> RC;
  SwapablePtr<TextString> AC;
  SwapablePtr<Stream_XObject_Form> I;
  SwapablePtr<Stream_XObject_Form> RI;
  SwapablePtr<Stream_XObject_Form> IX;
  SwapablePtr<Dictionary_IconFit> IF;
  std::int32_t TP = kCaptionOnly;

  // The quarter turns of an angle in degrees: the angle is reduced into 0 to 359 with one
  // modulo, whatever its size; 90, 180 and 270 give 1, 2 and 3, anything else 0.
  static std::int32_t QuarterTurns(std::int64_t degrees) noexcept;
};

}  // namespace Velmora::Mosk::Sarn
