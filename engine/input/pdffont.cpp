#include "engine/input/pdffont.h"

#include "engine/base/error.h"
#include "pdf/typed/resources/dictionaryfont.h"

namespace Velmora::Tolk::PDF {

Font::Font(const Options& options_, Mosk::DAL::Helpers::FontDictionaryPtr fontDictionary_,
           Mosk::DAL::Helpers::BasicFontPtr helper_)
    : options(options_), fontDictionary(std::move(fontDictionary_)), helper(std::move(helper_)) {
  if (fontDictionary.IsNull() || !helper)
    throw Error("Velmora::Tolk::PDF::Font::Font", ERR_WRONG_PARAM, __LINE__);
}

Font::~Font() = default;

}  // namespace Velmora::Tolk::PDF
