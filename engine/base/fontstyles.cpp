/*
 * Finds known style words in font names and takes them off. GetTrailingFontStyles peels words from
 * the end of a name, while FindFontStyles looks anywhere in a text; both return lists in which a
 * word occurs at most once. RemoveStylesFromFontName cuts the whole run of trailing words and has
 * JoinFontStyles rebuild those to be kept, and the last two functions combine these steps for a
 * caller's style text.
 */
#include "engine/base/fontstyles.h"

#include <algorithm>

#include "engine/base/error.h"

namespace Velmora::Tolk {

namespace {

void TrimTrailingSpaces(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

const FontStyleList& GetFontStyleWords() {
  static const FontStyleList kWords{"Regular", "Italic", "Inclined", "Oblique", "Extra Bold", "Bold"};
  return kWords;
}

FontStyleList GetTrailingFontStyles(const std::string& fontName) {
  FontStyleList found;
  std::string work = fontName;
  TrimTrailingSpaces(work);
  // Each word is tried once, in the fixed order: "Arial Italic Bold" yields only "Bold".
  for (const std::string& word : GetFontStyleWords()) {
    // The space belongs to the match, so "DemiBold" does not count, nor does a name that is just
    // "Bold". "Arial Bold Italic" first loses "Italic", then "Bold", giving {"Italic", "Bold"}.
    if (word.size() < work.size() && EndsWith(work, " " + word)) {
      found.push_back(word);
      work.resize(work.size() - word.size());
      TrimTrailingSpaces(work);
    }
  }
  return found;
}

FontStyleList FindFontStyles(const std::string& text) {
  FontStyleList found;
  // The added space lets a word at the very start of the text match too.
  std::string work = " " + text;
  for (const std::string& word : GetFontStyleWords()) {
    const std::size_t pos = work.find(" " + word);
    if (pos == std::string::npos) continue;
    found.push_back(word);
    // Taking the word out keeps "Extra Bold" from being found a second time as "Bold". The space
    // before it stays for the words around it.
    work.erase(pos + 1, word.size());
  }
  return found;
}

std::string JoinFontStyles(const FontStyleList& styles) {
  std::string joined;
  // Trailing words are found last first, so going backwards restores their order in the name:
  // {"Italic", "Bold"} gives "Bold Italic".
  for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
    if (!joined.empty()) joined += ' ';
    joined += *it;
  }
  return joined;
}

void RemoveStylesFromFontName(std::string& fontName, const FontStyleList& words) {
  FontStyleList trailing = GetTrailingFontStyles(fontName);
  if (trailing.empty()) return;
  // The word found last begins the run of style words at the end of the name.
  const std::size_t pos = fontName.rfind(trailing.back());
  if (pos == std::string::npos) {
    throw Error("Velmora::Tolk::`anonymous-namespace'::RemoveStylesFromFontName", ERR_INCONSISTENCY,
                __LINE__);
  }
  // With "Arial Bold Italic" and `words` {"Bold"}, the cut leaves "Arial ", "Italic" survives the
  // filter, and the name becomes "Arial Italic".
  fontName.erase(pos);
  for (const std::string& word : words) {
    trailing.erase(std::remove(trailing.begin(), trailing.end(), word), trailing.end());
  }
  TrimTrailingSpaces(fontName);
  const std::string kept = JoinFontStyles(trailing);
  if (!kept.empty()) fontName += " " + kept;
}

bool FontNameHasStyles(const std::string& styles, const std::string& fontName) {
  if (styles.empty()) return false;
  FontStyleList wanted = FindFontStyles(styles);
  for (const std::string& word : GetTrailingFontStyles(fontName)) {
    // Further style words in the name do no harm. A `styles` text without any known word leaves
    // nothing wanted and so gives true.
    wanted.erase(std::remove(wanted.begin(), wanted.end(), word), wanted.end());
  }
  return wanted.empty();
}

std::string GetFontNameWithoutStyles(const std::string& styles, const std::string& fontName) {
  std::string name = fontName;
  if (!styles.empty()) RemoveStylesFromFontName(name, FindFontStyles(styles));
  return name;
}

}  // namespace Velmora::Tolk
