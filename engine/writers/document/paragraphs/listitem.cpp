#include "engine/writers/document/paragraphs/listitem.h"

#include <locale.h>

#include <cwctype>

namespace Velmora::Tolk {

namespace {

// The C.UTF-8 tables classify every Unicode letter; the process locale (often "C") only the
// ASCII ones.
locale_t ListItemLocale() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8;
}

bool ListItemIsAlpha(char16_t c) {
  if (const locale_t utf8 = ListItemLocale()) return iswalpha_l(static_cast<wint_t>(c), utf8) != 0;
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool ListItemIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool ListItemIsAlnum(char16_t c) { return ListItemIsDigit(c) || ListItemIsAlpha(c); }

}  // namespace

bool IsListItemStart(const Token& token) {
  const std::u16string& s = token.text;
  const std::size_t n = s.size();
  // Characters past the text read as none, so that every rule can name the first four.
  const auto c = [&s, n](std::size_t i) { return i < n ? s[i] : u'\0'; };
  // A letter and a full stop, alone or before a blank: "A." or "b. text".
  if (n > 1 && ListItemIsAlpha(c(0)) && c(1) == u'.' && (n == 2 || c(2) == u' ')) return true;
  if (n > 5 && c(0) == u'!' && c(1) == u' ') return true;
  // One or two digits and a full stop before more text: "1.5", "12.".
  if (n > 2 && ListItemIsDigit(c(0)) && (c(1) == u'.' || (c(2) == u'.' && ListItemIsDigit(c(1))))) return true;
  if (n > 2 && c(1) == u')' && ListItemIsAlnum(c(0))) return true;
  // A lone section number before a capitalised heading word on the same baseline.
  if (n == 1 && ListItemIsDigit(c(0)) && c(0) != u'0' && token.next) {
    const Token& next = *token.next;
    if (next.linePosition == token.linePosition && next.left - token.left < 2 * token.averageHeight &&
        next.text.size() > 5 && next.text[0] >= u'A' && next.text[0] <= u'Z')
      return true;
  }
  if (n > 2 && c(0) == u'(' && (c(2) == u')' || (n > 3 && c(3) == u')' && ListItemIsDigit(c(2))))) return true;
  if (n > 0 && (c(0) == u'\u2794' || c(0) == u'\u25A0' || c(0) == u'\u2022' || c(0) == u'-')) return true;
  if (n >= 6 && ListItemIsDigit(c(0)) && (c(1) == u' ' || (ListItemIsDigit(c(1)) && c(2) == u' '))) return true;
  if (n >= 6 && c(0) == u'o' && c(1) == u' ' && c(2) == u' ' && c(3) == u' ') return true;
  if (n > 0 && c(0) == u'*') return true;
  if (n >= 4 && c(0) == u'(' && (c(1) == u')' || c(2) == u')' || c(3) == u')')) return true;
  if (n >= 3 && c(0) == u'1' && c(1) == u'-' && ListItemIsDigit(c(2))) return true;
  return false;
}

}  // namespace Velmora::Tolk
