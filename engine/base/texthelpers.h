#pragma once
// Small text jobs shared by the writers, the XML and options code and the layout analysis.
// None depends on the process locale: case folding covers ASCII letters, numbers are read
// with "." as the decimal point.
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tolk {

// Case and comparison (ASCII letters only).
std::u16string ToLower(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// Replaces every occurrence of `search`, going on after each inserted replacement, so a
// replacement is never searched again. An empty `search` changes nothing.
void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement);

// True for U+0000, tab, line feed, form feed, carriage return, space and U+00A0.
bool IsSpaceChar(char16_t c);

// The UTF-8 form of `text` with &, <, > and " written as entities; ERR_WRONG_PARAM on an
// illegal UTF-16 sequence.
void EscapeXmlText(std::u16string_view text, std::string& result);
std::string EscapeXmlText(std::u16string_view text);

// Position of the first "www." at or after `start`; failing that of "http:", then "https:";
// else -1.
std::int32_t FindUrlStart(std::u16string_view text, std::int32_t start);

// Rewrites a line holding Hebrew or Arabic letters (U+0591 to U+06FF and their presentation
// forms) into the visual order used when it is placed left to right. The length never changes.
void ReverseRightToLeftText(std::u16string& text);

// Reverses, in place, each run of Hebrew or Arabic characters (U+0591 to U+06FF and their
// presentation forms) with the blanks between them, so that the run reads in display order
// when shown left to right; a combining mark stays after the letter it belongs to. Other text
// keeps its order and place. Turned round, a run shown left to right reads in the order it
// was typed. With `source`, source[k] is the index in the text given of the k-th character
// of the result.
void ReverseRightToLeftRuns(std::u16string& text, std::vector<std::size_t>* source = nullptr);

// The letters a Hebrew or Arabic presentation form (U+FB1D to U+FDFF, U+FE70 to U+FEFC)
// stands for, its compatibility composition (NFKC): a positional form gives its letter, a
// ligature its letters in typed order. Empty for any other character.
std::u16string_view PresentationFormLetters(char16_t c);

// The text a search reads in a word as the page shows it, left to right: right-to-left runs
// turned round into the order they were typed (ReverseRightToLeftRuns) and presentation forms
// replaced by their letters. source[k] is the index in `shown` that the k-th character of the
// result comes from.
std::u16string ReadingOrderText(std::u16string_view shown, std::vector<std::size_t>& source);

// Tail editing of a text stream being filled. The stream's buffer must be a std::stringbuf
// (std::ostringstream, std::stringstream); its write position is the length written so far.

// The `count` characters of the stream's text from `offset` (from the end when negative).
// Leaves the write position as it was and clears the error state.
std::string StreamReadAt(std::size_t count, std::ostream& stream, std::int64_t offset);
void StreamReadAt(std::size_t count, std::ostream& stream, std::string& result, std::int64_t offset);
bool StreamEndsWith(std::ostream& stream, std::string_view text);
bool StreamIsNotEmpty(std::ostream& stream);
// Moves the write position back by `count`, not before the start, and clears the error state.
void StreamRemoveTail(std::size_t count, std::ostream& stream);
// When the stream ends with `tail`, writes `replacement` in its place and answers true.
bool StreamReplaceTail(std::string_view tail, std::ostream& stream, std::string_view replacement);
// The text written so far (up to the write position), then empties the stream, clears its
// error state and sets it back to decimal integers and fixed-point reals.
void TakeStreamString(std::ostream& stream, std::string& result);
std::string TakeStreamString(std::ostream& stream);

// Whole-text number parsing: leading white space skipped, a sign accepted, nothing after the
// number. An empty text is 0. Integers clamp to the 32-bit range; "nan" and "inf" are not
// numbers, nor are values beyond the range of a double.
bool Str2Int(std::string_view text, std::int32_t& result);
bool Str2Int(std::u16string_view text, std::int32_t& result);
bool Str2Double(std::string_view text, double& result);
bool Str2Double(std::u16string_view text, double& result);
// The value, or ERR_WRONG_FORMAT.
double Str2Double(std::string_view text);

// The current local time; ERR_UNKNOWN with errno when it cannot be had.
std::tm TimeLocal();
// "2013-05-07" (year unpadded, month and day in two digits).
void FormatIsoDate(const std::tm& time, std::string& result);
// "09:05:00".
void FormatIsoTime(const std::tm& time, std::string& result);

}  // namespace Velmora::Tolk
