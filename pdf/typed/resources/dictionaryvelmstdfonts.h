#pragma once
// The library's private list of the fourteen standard fonts, kept in the catalog under
// "VelmStdFonts". The library carries it from file to file and adds nothing to it.
#include "pdf/typed/dictionarybase.h"
#include "pdf/typed/keytable.h"

namespace Velmora::Mosk::Sarn {

class Dictionary_Font;

class Dictionary_VelmStdFonts : public DictionaryBase {
  SARN_TYPED_CLASS(Dictionary_VelmStdFonts, DictionaryBase)
 public:
  SwapablePtr<Dictionary_Font> TimesRoman;
  SwapablePtr<Dictionary_Font> TimesBold;
  SwapablePtr<Dictionary_Font> TimesItalic;
  SwapablePtr<Dictionary_Font> TimesBoldItalic;
  SwapablePtr<Dictionary_Font> Helvetica;
  SwapablePtr<Dictionary_Font> HelveticaBold;
  SwapablePtr<Dictionary_Font> HelveticaOblique;
  SwapablePtr<Dictionary_Font> HelveticaBoldOblique;
  SwapablePtr<Dictionary_Font> Courier;
  SwapablePtr<Dictionary_Font> CourierBold;
  SwapablePtr<Dictionary_Font> CourierOblique;
  SwapablePtr<Dictionary_Font> CourierBoldOblique;
  SwapablePtr<Dictionary_Font> Symbol;
  SwapablePtr<Dictionary_Font> ZapfDingbats;
};

}  // namespace Velmora::Mosk::Sarn
