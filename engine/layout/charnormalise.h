#pragma once
// Character clean-up for the page input and the token builder: codes that carry no text,
// special spaces and hyphens, accents drawn apart from their letters, and the ranges set in a
// conversion font's fallback face.
#include <cstdint>
#include <span>

namespace Velmora::Tolk {

class Options;

// The code a character is shown as: 0 for none. Control characters and codes without text
// become 0x9FFF with InvalidUnicodeCharsFromOCR, else 0x00A4 with ShowInvalidUnicodeChars,
// else 0; special spaces and hyphens become their plain forms.
std::uint16_t ReplaceInvalidUnicodeChar(std::uint16_t code, const Options& options);

struct ComposedChar {
  bool composed = false;
  std::uint16_t code = 0;
  std::int32_t font = 0;
};

// Joins a letter and an accent drawn as two characters, in either order, into the precomposed
// character, with the letter's font. A space on either side gives the other character.
ComposedChar ComposeAccentedChar(std::uint16_t newChar, std::uint16_t oldChar, std::int32_t oldFont,
                                 std::int32_t newFont);

// True for the scripts and symbol ranges set in a font's fallback face.
bool NeedsFallbackFont(std::uint16_t code);

// A combining mark of the right-to-left scripts (Hebrew points, Arabic harakat and the like,
// U+0591 to U+08FF): drawn over or under a letter with no advance of its own, it belongs to
// that letter and is never a glyph printed over another.
bool IsRightToLeftCombiningMark(std::uint16_t code);

struct CompositionEntry {
  std::uint16_t base;
  std::uint16_t accent;
  std::uint16_t composed;
};
// The composition table: its first kPlainCompositionCount entries are Unicode compositions.
std::span<const CompositionEntry> GetCompositionTable();
inline constexpr std::size_t kPlainCompositionCount = 207;

}  // namespace Velmora::Tolk
