#include "engine/base/searchfolding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>

namespace Velmora::Tolk {

namespace {

// A code point with the index of the character it comes from.
struct SearchFoldPoint {
  UChar32 c;
  std::size_t from;
};
using SearchFoldPoints = std::vector<SearchFoldPoint>;

const UNormalizer2* SearchDecomposer() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  return U_SUCCESS(status) ? nfd : nullptr;
}

// Appends the code points of `units` (UTF-16) to `out`, all from `from`.
void SearchAppendUnits(const UChar* units, std::int32_t length, std::size_t from, SearchFoldPoints& out) {
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units, i, length, c);
    out.push_back({c, from});
  }
}

// Each code point replaced by its full canonical decomposition, then the combining marks of
// each run put in canonical order (stably, by combining class), as NFD does.
SearchFoldPoints SearchDecompose(const SearchFoldPoints& points) {
  const UNormalizer2* nfd = SearchDecomposer();
  SearchFoldPoints out;
  out.reserve(points.size());
  UChar buffer[32];
  for (const SearchFoldPoint& p : points) {
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = nfd ? unorm2_getDecomposition(nfd, p.c, buffer, 32, &status) : -1;
    if (U_SUCCESS(status) && length > 0)
      SearchAppendUnits(buffer, length, p.from, out);
    else
      out.push_back(p);
  }
  for (std::size_t i = 0; i < out.size();) {
    if (u_getCombiningClass(out[i].c) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < out.size() && u_getCombiningClass(out[end].c) != 0) ++end;
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const SearchFoldPoint& a, const SearchFoldPoint& b) {
                       return u_getCombiningClass(a.c) < u_getCombiningClass(b.c);
                     });
    i = end;
  }
  return out;
}

// Full case folding, code point by code point.
SearchFoldPoints SearchCaseFold(const SearchFoldPoints& points) {
  SearchFoldPoints out;
  out.reserve(points.size());
  UChar buffer[8];
  for (const SearchFoldPoint& p : points) {
    UChar units[2];
    std::int32_t count = 0;
    UBool error = false;
    U16_APPEND(units, count, 2, p.c, error);
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = error ? -1 : u_strFoldCase(buffer, 8, units, count, U_FOLD_CASE_DEFAULT, &status);
    if (U_SUCCESS(status) && length > 0 && length <= 8)
      SearchAppendUnits(buffer, length, p.from, out);
    else
      out.push_back(p);
  }
  return out;
}

}  // namespace

SearchForm MakeSearchForm(std::u16string_view text, bool foldCase) {
  SearchFoldPoints points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    // The Turkish capital I with its dot would decompose into I and a combining dot.
    if (foldCase && (c == 0x130 || c == 0x131)) c = u'i';
    points.push_back({c, start});
  }
  points = SearchDecompose(points);
  if (foldCase) points = SearchDecompose(SearchCaseFold(points));

  SearchForm form;
  form.text.reserve(points.size());
  form.source.reserve(points.size());
  form.cut.reserve(points.size() + 1);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const SearchFoldPoint& p = points[k];
    const bool cut = k == 0 || (p.from != points[k - 1].from && u_getCombiningClass(p.c) == 0);
    UChar units[2];
    std::int32_t count = 0;
    UBool error = false;
    U16_APPEND(units, count, 2, p.c, error);
    if (error) {
      // A lone surrogate comes through U16_NEXT as itself; keep its unit.
      units[0] = static_cast<UChar>(p.c);
      count = 1;
    }
    for (std::int32_t u = 0; u < count; ++u) {
      form.text.push_back(units[u]);
      form.source.push_back(p.from);
      form.cut.push_back(u == 0 && cut);
    }
  }
  form.cut.push_back(true);
  return form;
}

}  // namespace Velmora::Tolk
