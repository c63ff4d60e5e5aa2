#pragma once
// The order in which a line of a PDF page was typed, from the order the page shows it in.
// PDF pages hold their glyphs as they are shown, left to right; office files hold text in the
// order it is read and leave the showing to the reader's bidirectional algorithm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tolk {

// True when `text` holds a right-to-left letter (Hebrew, Arabic, Syriac, Thaana, NKo and the
// like, their presentation forms included).
bool HasRightToLeftLetter(std::u16string_view text);

// `shown`, one line as it is shown left to right, in the order it is read: FriBidi's
// embedding levels of the line, with the line's direction taken from its letters (right to left
// when it holds at least as many right-to-left letters as left-to-right ones), reverse its runs
// as the bidirectional algorithm reverses a typed line to show it. So "qTTQ 47 ydnE" shown
// (Arabic words, their letters as shown) reads as the Arabic words in the order typed with the
// number between them, and a Latin word inside an Arabic line keeps its place in the sentence.
// A combining mark stays after the letter it is shown after; a bracket inside right-to-left
// text becomes the other of its pair, as it was mirrored to be shown. A line without
// right-to-left letters is returned as it is; the length never changes. With `source`,
// source[k] is the index in `shown` of the k-th unit of the result.
std::u16string ShownLineInReadingOrder(std::u16string_view shown, std::vector<std::size_t>* source = nullptr);

// The first `count` units of `text` put in reading order in place, each unit's entry of
// `perUnit` (a token's character fonts) moving with it; entries past the text's end, or past
// `count`, stay where they are. Answers whether anything moved.
bool PutShownTextInReadingOrder(std::u16string& text, std::size_t count, std::vector<std::int32_t>& perUnit);

}  // namespace Velmora::Tolk
