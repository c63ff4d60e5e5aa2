#pragma once
// The conversion font of one PDF font dictionary: the document font's name and style flags,
// the installed faces the writers name for it, and the answers about its character codes
// that text showing needs. The PDF document caches one per font object.
#include <cstdint>
#include <string_view>

#include "engine/base/options.h"
#include "engine/input/font.h"
#include "pdf/fonts/basicfont.h"

namespace Velmora::Tolk::PDF {

class Font : public Velmora::Tolk::Font {
 public:
  // An empty dictionary handle or a null library font: ERR_WRONG_PARAM. Of the options only
  // KeepOrigFontNames is read.
  Font(const Options& options, Mosk::DAL::Helpers::FontDictionaryPtr dictionary,
       Mosk::DAL::Helpers::BasicFontPtr basicFont);
  ~Font() override;

  // The bytes of the first character code of `codes`; 0 when the library cannot tell.
  std::int32_t GetCharCodeSize(std::string_view codes) const;
  // The advance of the first code in text space units; 1.0 when the library cannot tell.
  double GetCharWidth_(std::string_view codes) const;
  // The UTF-16 value of the first code; 0 when it has none. An empty `codes` fails each of the
  // three with ERR_WRONG_PARAM.
  std::uint16_t GetUnicodeValue(std::string_view codes) const;
  // True, with its characters in `text`, when the first code stands for several characters
  // that no single value does (GetUnicodeValue gives the first); false when the library
  // cannot tell.
  bool GetUnicodeText(std::string_view codes, Mosk::WString& text) const;

  const Mosk::DAL::Helpers::FontDictionaryPtr& GetFontDictionary() const { return dictionary; }
  const Mosk::DAL::Helpers::BasicFontPtr& GetHelper() const { return basicFont; }

 private:
  Mosk::DAL::Helpers::FontDictionaryPtr dictionary;
  Mosk::DAL::Helpers::BasicFontPtr basicFont;
};

}  // namespace Velmora::Tolk::PDF
