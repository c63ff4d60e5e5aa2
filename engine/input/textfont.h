#pragma once
// The conversion font of a plain-text document: the one font the text library sets the whole
// document in, always fixed-pitch.
#include <cstdint>
#include <memory>

#include "engine/input/font.h"

namespace Velmora::Fenn {
class Font;
}

namespace Velmora::Tolk::Text {

class Font : public Velmora::Tolk::Font {
 public:
  // A null font: ERR_WRONG_PARAM.
  explicit Font(std::shared_ptr<Fenn::Font> textFont);
  ~Font() override;

  // The advance of a character in ems. Code 0: ERR_WRONG_PARAM.
  double GetCharWidth_(std::uint16_t code) const;
  // A plain-text character is its own Unicode value. Code 0: ERR_WRONG_PARAM.
  std::uint16_t GetUnicodeValue(std::uint16_t code) const;

  const std::shared_ptr<Fenn::Font>& GetTextFont() const { return textFont; }

 private:
  std::shared_ptr<Fenn::Font> textFont;
};

}  // namespace Velmora::Tolk::Text
