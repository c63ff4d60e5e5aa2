#pragma once
// The form in which the text search compares texts: canonically decomposed (NFD), so that a
// precomposed letter and its letter with combining marks are one text, and with the case
// folded by the Unicode rules when the case does not count. Folding changes lengths ("ß" reads
// "ss"), so every unit of the form records the unit of the given text it comes from.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tolk {

struct SearchForm {
  std::u16string text;
  // source[k]: the index in the given text of the character that unit k comes from.
  std::vector<std::size_t> source;
  // cut[k] for k from 0 to text.size(): a match may begin or end before unit k. It may not
  // inside what one character gave ("s" is not found in "ß"), nor before a combining mark,
  // which belongs to the letter before it ("e" is not found in "é").
  std::vector<bool> cut;
};

// `text` decomposed, folded when `foldCase` (full case folding: "ß" and "ẞ" read "ss", final
// sigma reads sigma; the Turkish dotted capital I and dotless small i both read "i", as the
// Turkish rules and the others put together want), and decomposed again. An ill-formed
// surrogate is kept as it is.
SearchForm MakeSearchForm(std::u16string_view text, bool foldCase);

}  // namespace Velmora::Tolk
