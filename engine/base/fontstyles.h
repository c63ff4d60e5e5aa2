#pragma once
// Style words ("Bold", "Italic" …) at the end of font names. The writers give bold and italic
// as attributes of their own, so they test a document's font name for these words and strip
// them before naming the font. Comparisons are exact and case-sensitive.
#include <string>
#include <vector>

namespace Velmora::Tolk {

using FontStyleList = std::vector<std::string>;

// "Regular", "Italic", "Inclined", "Oblique", "Extra Bold", "Bold": the order in which they are
// tried, so "Extra Bold" wins over "Bold".
const FontStyleList& GetFontStyleWords();

// The style words ending the name, in the order they were found (the last word first).
FontStyleList GetTrailingFontStyles(const std::string& fontName);
// The style words that begin a word anywhere in the text ("Boldface" counts as "Bold").
FontStyleList FindFontStyles(const std::string& text);
// The words in reverse list order, joined by single spaces.
std::string JoinFontStyles(const FontStyleList& styles);
// Cuts the trailing style words off the name and puts back those not in `words`.
void RemoveStylesFromFontName(std::string& fontName, const FontStyleList& words);

// Whether every style word named in `styles` ends the font name; false for empty `styles`.
bool FontNameHasStyles(const std::string& styles, const std::string& fontName);
// The font name without the trailing style words that `styles` names.
std::string GetFontNameWithoutStyles(const std::string& styles, const std::string& fontName);

}  // namespace Velmora::Tolk
