#pragma once
// The conversion font of one PDF font dictionary: the dictionary, the library's font helper
// for it and the options it was made under. The PDF document caches one per font object.
#include "engine/base/options.h"
#include "pdf/fonts/basicfont.h"

namespace Velmora::Tolk::PDF {

class Font {
 public:
  // An empty dictionary handle or a null helper: ERR_WRONG_PARAM.
  Font(const Options& options, Mosk::DAL::Helpers::FontDictionaryPtr fontDictionary,
       Mosk::DAL::Helpers::BasicFontPtr helper);
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const Mosk::DAL::Helpers::FontDictionaryPtr& GetFontDictionary() const { return fontDictionary; }
  const Mosk::DAL::Helpers::BasicFontPtr& GetHelper() const { return helper; }
  const Options& GetOptions() const { return options; }

 private:
  Options options;
  Mosk::DAL::Helpers::FontDictionaryPtr fontDictionary;
  Mosk::DAL::Helpers::BasicFontPtr helper;
};

}  // namespace Velmora::Tolk::PDF
