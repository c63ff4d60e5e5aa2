#pragma once
// The base of the conversion fonts of PDF, plain-text and recognised text. Glyphs hold one share
// of their font.
namespace Velmora::Tolk {

class Font {
 public:
  Font() = default;
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Text in this font is drawn underlined; every glyph copies the flag when it is collected.
  bool isUnderlined = false;
};

}  // namespace Velmora::Tolk
