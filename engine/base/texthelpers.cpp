/*
 * Helpers for text, numbers, string streams and dates. They cover ASCII case, XML escaping,
 * turning right-to-left text into another order, looking at and trimming what a stream has already
 * received, and strict number parsing. The stream helpers need a stream backed by a
 * std::stringbuf, and taking a tail back only moves the write position, so that position tells how
 * much output counts. The UTF-16 number parsers narrow their text to ASCII and pass it to the byte
 * versions, which hold the grammar.
 */
#include "engine/base/texthelpers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/base/encoding.h"
#include "engine/base/error.h"

namespace Velmora::Tolk {

namespace {

// Only A to Z change, so ToLower and EqualsNoCase do not depend on the locale and a text keeps its
// length; an accented capital stays as it is.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The Hebrew and Arabic blocks and their presentation forms, which fonts' character maps
// often give for what a page shows.
bool IsRightToLeft(char16_t c) {
  // The first range also takes in the marks listed below, so a mark counts as right-to-left and
  // does not break a run.
  return (c >= 0x0591 && c <= 0x06FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// The combining marks (points, cantillation, harakat) of the Hebrew and Arabic blocks.
bool IsRightToLeftMark(char16_t c) {
  return (c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C4 ||
         c == 0x05C5 || c == 0x05C7 || (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) ||
         c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 ||
         c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED);
}

// The white space the C conversions skip in the "C" locale.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Digits, signs, points and exponents are all ASCII; any other unit makes the text invalid.
bool NarrowAscii(std::u16string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (char16_t c : text) {
    // On failure `out` holds just the part before the refused unit; the parsers that call this do
    // not use it then.
    if (c >= 0x80) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

std::stringbuf& BufferOf(std::ostream& stream) {
  // The cast also gives null when the stream has no buffer at all, so that case throws too.
  auto* buffer = dynamic_cast<std::stringbuf*>(stream.rdbuf());
  if (!buffer) throw Error("Velmora::Tolk::StreamBuffer", ERR_WRONG_PARAM, __LINE__);
  return *buffer;
}

// Bytes written so far; 0 for a stream that cannot tell.
std::size_t WritePosition(std::ostream& stream) {
  // Called for its check alone: a stream of another kind throws here instead of passing for an
  // empty one.
  BufferOf(stream);
  std::ostream::pos_type pos = stream.tellp();
  return pos == std::ostream::pos_type(-1) ? 0 : static_cast<std::size_t>(pos);
}

// Appends a run of left-to-right text, moving a colon that ends its non-space characters to
// the front, just after its leading spaces: in the visual order the colon leads.
void CopyRun(std::u16string_view run, std::u16string& out) {
  // For " ab: " lead is 1 and last is 4, and the result is " :ab ". In a run of blanks lead and
  // last meet, and the run is copied unchanged.
  std::size_t lead = 0;
  while (lead < run.size() && run[lead] == u' ') ++lead;
  std::size_t last = run.size();
  while (last > lead && run[last - 1] == u' ') --last;
  if (last > lead && run[last - 1] == u':') {
    out.append(run.substr(0, lead));
    out.push_back(u':');
    out.append(run.substr(lead, last - 1 - lead));
    out.append(run.substr(last));
  } else {
    out.append(run);
  }
}

}  // namespace

std::u16string ToLower(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) c = AsciiLower(c);
  return result;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement) {
  // An empty search text is found at every position, so the loop below would not end.
  if (search.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::u16string::npos) {
    text.replace(pos, search.size(), replacement);
    // Go on after the inserted text, so that replacing "a" by "aa" does not find its own output
    // again.
    pos += replacement.size();
  }
}

// Not the same set as IsCSpace: this one accepts the null character and the no-break space but not
// the vertical tab.
bool IsSpaceChar(char16_t c) {
  switch (c) {
    case 0x0000:
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
    case u' ':
    case 0x00A0:
      return true;
    default:
      return false;
  }
}

// Escapes in a single pass, so the ampersand of an entity just written is not escaped again.
// Apostrophes pass unchanged, so an attribute value built from the result has to stand in double
// quotes.
void EscapeXmlText(std::u16string_view text, std::string& result) {
  result.clear();
  std::u16string escaped;
  escaped.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        escaped += u"&amp;";
        break;
      case u'<':
        escaped += u"&lt;";
        break;
      case u'>':
        escaped += u"&gt;";
        break;
      case u'"':
        escaped += u"&quot;";
        break;
      default:
        escaped.push_back(c);
        break;
    }
  }
  U16ToU8(escaped, result);
}

std::string EscapeXmlText(std::u16string_view text) {
  std::string result;
  EscapeXmlText(text, result);
  return result;
}

std::int32_t FindUrlStart(std::u16string_view text, std::int32_t start) {
  // A start equal to the length is accepted and simply finds nothing. The markers are matched in
  // lower case only.
  if (start < 0 || static_cast<std::size_t>(start) > text.size()) return -1;
  for (std::u16string_view marker : {u"www.", u"http:", u"https:"}) {
    std::size_t pos = text.find(marker, static_cast<std::size_t>(start));
    if (pos != std::u16string_view::npos) return static_cast<std::int32_t>(pos);
  }
  return -1;
}

// Reverses the order of the pieces across the whole text while each left-to-right run keeps its
// own direction. With X and Y as right-to-left letters, "abXY12" becomes "12YXab".
void ReverseRightToLeftText(std::u16string& text) {
  std::size_t last = text.size();
  while (last > 0 && !IsRightToLeft(text[last - 1])) --last;
  // Without a right-to-left character the text stays untouched, and no colon is moved either.
  if (last == 0) return;
  // Walk the pieces from the right: the run after each right-to-left character, then the
  // character itself, and at the end the run before the first one.
  std::u16string_view view(text);
  std::u16string out;
  out.reserve(text.size());
  std::size_t runEnd = text.size();
  std::size_t i = runEnd;
  while (i > 0) {
    --i;
    if (!IsRightToLeft(view[i])) continue;
    CopyRun(view.substr(i + 1, runEnd - i - 1), out);
    out.push_back(view[i]);
    runEnd = i;
  }
  CopyRun(view.substr(0, runEnd), out);
  text = std::move(out);
}

// Unlike ReverseRightToLeftText, this turns only the right-to-left runs and leaves everything
// around them in place. The length does not change, and on return (*source)[k] is the index in the
// given text of the unit now at k.
void ReverseRightToLeftRuns(std::u16string& text, std::vector<std::size_t>* source) {
  if (source) {
    source->resize(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) (*source)[k] = k;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsRightToLeft(text[i])) {
      ++i;
      continue;
    }
    // The run ends after its last right-to-left character: blanks count only between two.
    std::size_t last = i + 1;
    // For "X Y 12", with X and Y right-to-left, last ends at 3: the blank between the letters
    // belongs to the run, the one before the digits does not.
    for (std::size_t k = i + 1; k < text.size() && (IsRightToLeft(text[k]) || text[k] == u' '); ++k) {
      if (IsRightToLeft(text[k])) last = k + 1;
    }
    // Clusters from the end: a character with the marks that follow it.
    std::u16string run;
    std::vector<std::size_t> from;
    run.reserve(last - i);
    std::size_t clusterEnd = last;
    for (std::size_t k = last; k > i; --k) {
      const std::size_t at = k - 1;
      // A mark is passed over with clusterEnd unchanged, so it is copied later behind its letter:
      // X, mark, Y becomes Y, X, mark. The first unit of the run is copied even if it is a mark,
      // otherwise it would be lost.
      if (at > i && IsRightToLeftMark(text[at])) continue;
      run.append(text, at, clusterEnd - at);
      // Runs do not overlap, so this stretch of `source` still holds its starting values. The
      // indexes are gathered aside because writing them in place would overwrite ones still to be
      // read.
      if (source) from.insert(from.end(), source->begin() + at, source->begin() + clusterEnd);
      clusterEnd = at;
    }
    text.replace(i, last - i, run);
    if (source) std::copy(from.begin(), from.end(), source->begin() + i);
    i = last;
  }
}

// Orders first and replaces presentation forms by their letters second. The other way round, the
// reversal would also turn around the letters that came from one form.
std::u16string ReadingOrderText(std::u16string_view shown, std::vector<std::size_t>& source) {
  std::u16string ordered(shown);
  std::vector<std::size_t> order;
  ReverseRightToLeftRuns(ordered, &order);
  std::u16string out;
  out.reserve(ordered.size());
  source.clear();
  source.reserve(ordered.size());
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    const std::u16string_view letters = PresentationFormLetters(ordered[k]);
    if (letters.empty()) {
      out.push_back(ordered[k]);
      source.push_back(order[k]);
      continue;
    }
    out.append(letters);
    // Each letter of a form gets the index of that form, so `source` can repeat an index and stays
    // as long as the returned text.
    source.insert(source.end(), letters.size(), order[k]);
  }
  return out;
}

void StreamReadAt(std::size_t count, std::ostream& stream, std::string& result, std::int64_t offset) {
  result.clear();
  std::stringbuf& buffer = BufferOf(stream);
  stream.clear();
  if (count == 0) return;
  std::string_view text = buffer.view();
  std::int64_t size = static_cast<std::int64_t>(text.size());
  // A negative offset counts from the end: with 10 bytes, -3 gives 7, and a count of 5 then
  // returns the last three. A start outside the buffer gives an empty result.
  std::int64_t from = offset < 0 ? size + offset : offset;
  if (from < 0 || from >= size) return;
  result.assign(text.substr(static_cast<std::size_t>(from), count));
}

std::string StreamReadAt(std::size_t count, std::ostream& stream, std::int64_t offset) {
  std::string result;
  StreamReadAt(count, stream, result, offset);
  return result;
}

bool StreamEndsWith(std::ostream& stream, std::string_view text) {
  std::size_t written = WritePosition(stream);
  // Without this test the subtraction below would wrap around. An empty `text` matches on any
  // stream with a string buffer.
  if (written < text.size()) return false;
  // A view, not a copy: writers ask this after every piece they write.
  return BufferOf(stream).view().substr(written - text.size(), text.size()) == text;
}

bool StreamIsNotEmpty(std::ostream& stream) { return WritePosition(stream) > 0; }

// Moves the write position back and erases nothing: the old bytes stay in the buffer until new
// output covers them. Code that looks at the buffer directly has to allow for that.
void StreamRemoveTail(std::size_t count, std::ostream& stream) {
  std::size_t written = WritePosition(stream);
  stream.clear();
  // A count larger than what was written goes to the start instead of wrapping around.
  stream.seekp(static_cast<std::streamoff>(written > count ? written - count : 0));
  stream.clear();
}

bool StreamReplaceTail(std::string_view tail, std::ostream& stream, std::string_view replacement) {
  if (!StreamEndsWith(stream, tail)) return false;
  StreamRemoveTail(tail.size(), stream);
  stream.write(replacement.data(), static_cast<std::streamsize>(replacement.size()));
  return true;
}

void TakeStreamString(std::ostream& stream, std::string& result) {
  std::stringbuf& buffer = BufferOf(stream);
  // Only what lies before the write position: a tail given back with StreamRemoveTail and not
  // written over since must not reach the output.
  std::size_t written = WritePosition(stream);
  result = buffer.str();
  if (written < result.size()) result.resize(written);
  buffer.str(std::string());
  stream.clear();
  // The emptied stream is left in fixed decimal notation for its next use; the precision is not
  // touched.
  stream.setf(std::ios_base::dec, std::ios_base::basefield);
  stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
}

std::string TakeStreamString(std::ostream& stream) {
  std::string result;
  TakeStreamString(stream, result);
  return result;
}

// Empty text succeeds with 0, but blanks alone or a lone sign fail, and so does anything after the
// digits, even a blank. Values outside 32 bits are clamped, not refused: "9999999999" gives
// 2147483647.
bool Str2Int(std::string_view text, std::int32_t& result) {
  result = 0;
  if (text.empty()) return true;
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  // Accumulate in 64 bits, saturating well above the 32-bit range.
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    // Once the value is above 2^40, further digits are still checked but no longer added. It
    // therefore stays below about 1.1e13, which neither overflows nor falls back into the 32-bit
    // range.
    if (value <= std::int64_t{1} << 40) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  result = static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
  return true;
}

bool Str2Int(std::u16string_view text, std::int32_t& result) {
  std::string narrow;
  if (!NarrowAscii(text, narrow)) {
    result = 0;
    return false;
  }
  return Str2Int(narrow, result);
}

// Treats empty text, leading blanks and the sign as Str2Int does, but a number too large for a
// double is refused instead of clamped. `result` is 0 whenever this returns false.
bool Str2Double(std::string_view text, double& result) {
  result = 0;
  if (text.empty()) return true;
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars reads no sign of its own here, and neither hexadecimal nor "inf" or "nan"
  // may pass.
  if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return false;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  double value = 0;
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // `end` short of `last` means trailing characters, so "1.5x" is refused although from_chars
  // could read 1.5.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return false;
  result = negative ? -value : value;
  return true;
}

bool Str2Double(std::u16string_view text, double& result) {
  std::string narrow;
  if (!NarrowAscii(text, narrow)) {
    result = 0;
    return false;
  }
  return Str2Double(narrow, result);
}

// Only malformed text throws; empty text still gives 0, as in the overload it calls.
double Str2Double(std::string_view text) {
  double value = 0;
  if (!Str2Double(text, value)) throw Error("Velmora::Tolk::Str2Double", ERR_WRONG_FORMAT, __LINE__);
  return value;
}

std::tm TimeLocal() {
  ::tzset();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // Cleared after time() has run, so that an error number left by an earlier call does not end up
  // in the Error.
  errno = 0;
  if (now == static_cast<std::time_t>(-1) || !::localtime_r(&now, &local)) {
    throw Error("Velmora::Tolk::TimeLocal", ERR_UNKNOWN, __LINE__, errno);
  }
  return local;
}

namespace {

// Pads with zeros up to `width` and does not cut longer numbers: 7 at width 2 gives "07", 123
// stays "123". Negative values are not padded. The buffer has room for any 64-bit value, which
// takes at most 20 characters.
void AppendNumber(std::string& out, long long value, int width) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  std::size_t len = static_cast<std::size_t>(end - digits);
  if (value >= 0 && len < static_cast<std::size_t>(width)) out.append(width - len, '0');
  out.append(digits, len);
}

}  // namespace

void FormatIsoDate(const std::tm& time, std::string& result) {
  result.clear();
  // std::tm counts years from 1900 and months from 0, so 124, 0 and 5 give "2024-01-05". The year
  // and month are widened before the addition, so it cannot overflow an int.
  AppendNumber(result, static_cast<long long>(time.tm_year) + 1900, 0);
  result.push_back('-');
  AppendNumber(result, static_cast<long long>(time.tm_mon) + 1, 2);
  result.push_back('-');
  AppendNumber(result, time.tm_mday, 2);
}

// The fields are printed as they stand, without a range check or time zone, so a leap second shows
// as 60.
void FormatIsoTime(const std::tm& time, std::string& result) {
  result.clear();
  AppendNumber(result, time.tm_hour, 2);
  result.push_back(':');
  AppendNumber(result, time.tm_min, 2);
  result.push_back(':');
  AppendNumber(result, time.tm_sec, 2);
}

}  // namespace Velmora::Tolk
