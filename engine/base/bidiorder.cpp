#include "engine/base/bidiorder.h"

#include <fribidi.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Velmora::Tolk {

namespace {

// The line's code points, and for each the index of its first UTF-16 unit.
struct BidiCodePoints {
  std::vector<FriBidiChar> chars;
  std::vector<std::size_t> start;
};

BidiCodePoints BidiDecode(std::u16string_view text) {
  BidiCodePoints out;
  out.chars.reserve(text.size());
  out.start.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.start.push_back(i);
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.chars.push_back(0x10000 + ((static_cast<FriBidiChar>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.chars.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool HasRightToLeftLetter(std::u16string_view text) {
  const BidiCodePoints points = BidiDecode(text);
  for (const FriBidiChar c : points.chars)
    if (FRIBIDI_IS_LETTER(fribidi_get_bidi_type(c)) && FRIBIDI_IS_RTL(fribidi_get_bidi_type(c))) return true;
  return false;
}

std::u16string ShownLineInReadingOrder(std::u16string_view shown, std::vector<std::size_t>* source) {
  std::u16string result(shown);
  if (source) {
    source->resize(shown.size());
    for (std::size_t k = 0; k < shown.size(); ++k) (*source)[k] = k;
  }
  const BidiCodePoints points = BidiDecode(shown);
  const std::size_t n = points.chars.size();
  if (n == 0) return result;
  std::vector<FriBidiCharType> types(n);
  const auto length = static_cast<FriBidiStrIndex>(n);
  fribidi_get_bidi_types(points.chars.data(), length, types.data());
  std::size_t rightToLeft = 0, leftToRight = 0;
  for (const FriBidiCharType type : types) {
    if (!FRIBIDI_IS_STRONG(type) || !FRIBIDI_IS_LETTER(type)) continue;
    if (FRIBIDI_IS_RTL(type))
      ++rightToLeft;
    else
      ++leftToRight;
  }
  if (rightToLeft == 0) return result;

  std::vector<FriBidiBracketType> brackets(n);
  fribidi_get_bracket_types(points.chars.data(), length, types.data(), brackets.data());
  FriBidiParType direction = rightToLeft >= leftToRight ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  std::vector<FriBidiLevel> levels(n);
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0)
    return result;
  // The shown line taken as typed and reordered as it would be shown: runs turned round level by
  // level, which undoes the turning the page was shown with. A mark shown after its letter is
  // kept there (FriBidi's mark reordering turns the pair round first).
  std::vector<FriBidiStrIndex> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<FriBidiStrIndex>(k);
  std::vector<FriBidiLevel> reordered = levels;  // FriBidi puts the levels it is given in the new order
  if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(), length, 0, direction, reordered.data(), nullptr,
                           order.data()) == 0)
    return result;
  // A bracket shown in a right-to-left run was drawn as its mirror image: the typed one is the
  // other of the pair.
  result.clear();
  if (source) source->clear();
  for (std::size_t k = 0; k < n; ++k) {
    const auto at = static_cast<std::size_t>(order[k]);
    const std::size_t from = points.start[at];
    const std::size_t to = at + 1 < n ? points.start[at + 1] : shown.size();
    FriBidiChar mirrored = 0;
    if (FRIBIDI_LEVEL_IS_RTL(levels[at]) && to - from == 1 && fribidi_get_mirror_char(points.chars[at], &mirrored) &&
        mirrored < 0x10000) {
      result.push_back(static_cast<char16_t>(mirrored));
      if (source) source->push_back(from);
      continue;
    }
    result.append(shown.substr(from, to - from));
    if (source)
      for (std::size_t u = from; u < to; ++u) source->push_back(u);
  }
  return result;
}

bool PutShownTextInReadingOrder(std::u16string& text, std::size_t count, std::vector<std::int32_t>& perUnit) {
  count = std::min(count, text.size());
  const std::u16string_view shown = std::u16string_view(text).substr(0, count);
  if (!HasRightToLeftLetter(shown)) return false;
  std::vector<std::size_t> source;
  const std::u16string ordered = ShownLineInReadingOrder(shown, &source);
  if (perUnit.size() >= count) {
    std::vector<std::int32_t> moved(perUnit.begin(), perUnit.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t k = 0; k < count; ++k) moved[k] = perUnit[source[k]];
    std::copy(moved.begin(), moved.end(), perUnit.begin());
  }
  text.replace(0, count, ordered);
  return true;
}

}  // namespace Velmora::Tolk
