#include "engine/input/textfont.h"

#include "engine/base/error.h"
#include "textlib/font.h"

namespace Velmora::Tolk::Text {

Font::Font(std::shared_ptr<Fenn::Font> textFont_) : textFont(std::move(textFont_)) {
  if (!textFont) throw Error("Velmora::Tolk::Text::Font::Font", ERR_WRONG_PARAM, __LINE__);
}

Font::~Font() = default;

}  // namespace Velmora::Tolk::Text
