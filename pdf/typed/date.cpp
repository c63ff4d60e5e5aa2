#include "pdf/typed/date.h"

#include <array>
#include <string>
#include <vector>

#include "pdf/error.h"
#include "pdf/typed/writers.h"
#include "pdf/util.h"

namespace Velmora::Mosk::Sarn {

namespace {

constexpr const char* kDateConstructor = "Velmora::Mosk::Sarn::Date::Date";
constexpr const char* kDateFill = "Velmora::Mosk::Sarn::Date::Fill";

// ---- Written dates ----

// The written forms, tried in this order; the first whose tokens all match and whose day
// exists wins. Letters stand for the parts: W weekday, D day, M month (a name or a
// number), Y year, h hour, m minute, s second, f fraction of a second (not kept), p "AM"
// or "PM". Text in braces is a literal token, "|" separating alternatives. The variants
// of one form differ in length or in a literal, so their order does not matter.
constexpr std::string_view kWrittenForms[] = {
    // 03/05/2010 10:30:00, 03-05-2010 10:30:00.25 PM
    "D{/|-}M{/|-}Y{ }h{:}m{:}s",
    "D{/|-}M{/|-}Y{ }h{:}m{:}s{.}f",
    "D{/|-}M{/|-}Y{ }h{:}m{:}s{ }p",
    "D{/|-}M{/|-}Y{ }h{:}m{:}s{.}f{ }p",
    // 2010/03/05 10:30:00, 2010:03:05 10:30:00 PM
    "Y{/|:}M{/|:}D{ }h{:}m{:}s",
    "Y{/|:}M{/|:}D{ }h{:}m{:}s{.}f",
    "Y{/|:}M{/|:}D{ }h{:}m{:}s{ }p",
    "Y{/|:}M{/|:}D{ }h{:}m{:}s{.}f{ }p",
    // 5 March, 2010 10:30, 5 March, 2010 10:30:00 PM
    "D{ }M{, }Y{ }h{:}m",
    "D{ }M{, }Y{ }h{:}m{:}s",
    "D{ }M{, }Y{ }h{:}m{:}s{ }p",
    // Friday, March 05, 2010, with a time
    "W{, }M{ }D{, }Y",
    "W{, }M{ }D{, }Y{ }h{:}m{:}s",
    "W{, }M{ }D{, }Y{ }h{:}m{:}s{ }p",
    // March 5, 2010 10:30:00
    "M{ }D{, }Y{ }h{:}m{:}s",
    "M{ }D{, }Y{ }h{:}m{:}s{ }p",
    // Fri Mar 05 10:30:00 2010
    "W{ }M{ }D{ }h{:}m{:}s{ }Y",
    // 10:30 3/5/2010
    "h{:}m{ }M{/}D{/}Y",
    // Friday, March 05, 2010 at 10:30 PM
    "W{, }M{ }D{, }Y{ }{at}{ }h{:}m{ }p",
    // 12/25/2010 10:30:00
    "M{/}D{/}Y{ }h{:}m{:}s",
    // 5 March 2010 10:30
    "D{ }M{ }Y{ }h{:}m",
};

// One element of a form: a part letter, or the alternatives of a literal token.
struct Element {
  char part = 0;  // 0 for a literal
  std::string_view literals;
};

// Splits a form into its elements (at most N); the number of elements.
template <std::size_t N>
std::size_t SplitForm(std::string_view form, std::array<Element, N>& elements) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < form.size() && count < N; ++count) {
    if (form[i] == '{') {
      const std::size_t close = form.find('}', i);
      elements[count] = {0, form.substr(i + 1, close - i - 1)};
      i = close + 1;
    } else {
      elements[count] = {form[i], {}};
      ++i;
    }
  }
  return count;
}

// The number of elements of a form.
constexpr std::size_t FormLength(std::string_view form) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < form.size(); ++count) i = form[i] == '{' ? form.find('}', i) + 1 : i + 1;
  return count;
}

constexpr std::size_t kMaxFormLength = 15;

constexpr bool FormsFit() {
  for (const std::string_view form : kWrittenForms)
    if (FormLength(form) > kMaxFormLength) return false;
  return true;
}
static_assert(FormsFit(), "a written form is longer than kMaxFormLength");

enum class ByteKind { Letter, Digit, Other };

ByteKind KindOf(char c) noexcept {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return ByteKind::Letter;
  if (c >= '0' && c <= '9') return ByteKind::Digit;
  return ByteKind::Other;
}

// Cuts `text` into runs of letters, of digits and of other bytes, after dropping the
// other bytes at both ends. A letter run touching a digit run gets a " " token between
// them; in other runs tab, line feed and carriage return become spaces and spaces do not
// repeat. False when the text has more tokens than the longest form, so that a huge
// string costs no more than a short one.
bool Tokenize(std::string_view text, std::vector<std::string>& tokens) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && KindOf(text[first]) == ByteKind::Other) ++first;
  while (last > first && KindOf(text[last - 1]) == ByteKind::Other) --last;
  ByteKind previous = ByteKind::Other;
  for (std::size_t i = first; i < last;) {
    const ByteKind kind = KindOf(text[i]);
    std::size_t end = i + 1;
    while (end < last && KindOf(text[end]) == kind) ++end;
    if (kind != ByteKind::Other && previous != ByteKind::Other && kind != previous) tokens.emplace_back(" ");
    if (kind == ByteKind::Other) {
      std::string token;
      for (std::size_t k = i; k < end; ++k) {
        char c = text[k];
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        if (c == ' ' && !token.empty() && token.back() == ' ') continue;
        token += c;
      }
      tokens.push_back(std::move(token));
    } else {
      tokens.emplace_back(text.substr(i, end - i));
    }
    if (tokens.size() > kMaxFormLength) return false;
    previous = kind;
    i = end;
  }
  return true;
}

// A whole token as a decimal number of `minBytes` to `maxBytes` bytes.
bool ReadNumber(std::string_view token, std::size_t minBytes, std::size_t maxBytes, std::int32_t& value) {
  return token.size() >= minBytes && token.size() <= maxBytes && TryStr2Int(value, token, 10);
}

bool ReadMonth(std::string_view token, std::int32_t& month) {
  static constexpr std::array<std::array<std::string_view, 3>, 12> kNames = {{
      {"January", "JAN", "Jan"},
      {"February", "FEB", "Feb"},
      {"March", "MAR", "Mar"},
      {"April", "APR", "Apr"},
      {"May", "MAY", "May"},
      {"June", "JUN", "Jun"},
      {"July", "JUL", "Jul"},
      {"August", "AUG", "Aug"},
      {"September", "SEP", "Sep"},
      {"October", "OCT", "Oct"},
      {"November", "NOV", "Nov"},
      {"December", "DEC", "Dec"},
  }};
  for (std::size_t m = 0; m < kNames.size(); ++m) {
    for (const std::string_view name : kNames[m]) {
      if (token == name) {
        month = static_cast<std::int32_t>(m) + 1;
        return true;
      }
    }
  }
  std::int32_t value = 0;
  if (!TryStr2Int(value, token, 10) || value < 1 || value > 12) return false;
  month = value;
  return true;
}

bool IsWeekday(std::string_view token) {
  static constexpr std::array<std::string_view, 14> kNames = {
      "Monday", "Mon",    "Tuesday", "Tue",      "Wednesday", "Wed",    "Thursday",
      "Thu",    "Friday", "Fri",     "Saturday", "Sat",       "Sunday", "Sun"};
  for (const std::string_view name : kNames)
    if (token == name) return true;
  return false;
}

// Applies "AM" or "PM" to the hour read before it.
bool ApplyAmPm(std::string_view token, std::int32_t& hour) {
  if (token == "AM" || token == "am") {
    if (hour > 12) return false;
    if (hour == 12) hour = 0;
    return true;
  }
  if (token == "PM" || token == "pm") {
    if (hour > 12) return false;
    if (hour < 12) hour += 12;
    return true;
  }
  return false;
}

bool MatchLiteral(std::string_view alternatives, std::string_view token) {
  while (true) {
    const std::size_t bar = alternatives.find('|');
    if (alternatives.substr(0, bar) == token) return true;
    if (bar == std::string_view::npos) return false;
    alternatives.remove_prefix(bar + 1);
  }
}

bool MatchElement(const Element& element, std::string_view token, Date::Parts& parts) {
  std::int32_t value = 0;
  switch (element.part) {
    case 0:
      return MatchLiteral(element.literals, token);
    case 'W':
      return IsWeekday(token);
    case 'D':
      if (!ReadNumber(token, 1, 2, value) || value < 1 || value > 31) return false;
      parts.day = value;
      return true;
    case 'M':
      return ReadMonth(token, parts.month);
    case 'Y':
      if (!ReadNumber(token, 4, 4, value) || value < 0) return false;
      parts.year = value;
      return true;
    case 'h':
      if (!ReadNumber(token, 1, 2, value) || value < 0 || value > 23) return false;
      parts.hour = value;
      return true;
    case 'm':
    case 's':
      if (!ReadNumber(token, 2, 2, value) || value < 0 || value > 59) return false;
      (element.part == 'm' ? parts.minute : parts.second) = value;
      return true;
    case 'f':
      return ReadNumber(token, 2, 2, value);
    case 'p':
      return ApplyAmPm(token, parts.hour);
    default:
      return false;
  }
}

// ---- Writing ----

void AppendDigits(std::string& out, std::int32_t value, int width) {
  char digits[4];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<std::size_t>(width));
}

}  // namespace

Date::Date(ObjectStore* document, const COS::ObjectPtr& value) : CommonProperties(kSwapNormal, value) {
  if (!value->IsString()) throw Error(ERR_PDF_SYNTAX, kDateConstructor, __LINE__);
  Fill(document, value);
}

void Date::Fill(ObjectStore*, const COS::ObjectPtr& value) {
  if (!value) throw Error(ERR_WRONG_PARAM, kDateFill, __LINE__);
  if (!value->IsString()) throw Error(ERR_PDF_SYNTAX, kDateFill, __LINE__);
  const std::string_view text = value->GetText();
  Parts parts;
  if (!ReadPdfDate(text, parts) && !ReadWrittenDate(text, parts))
    throw Error(ERR_PDF_SYNTAX, kDateFill, __LINE__);
  Store(parts);
}

bool Date::Get(std::int32_t& year, std::int32_t& month, std::int32_t& day, std::int32_t& hour,
               std::int32_t& minute, std::int32_t& second, std::int32_t& zoneHour,
               std::int32_t& zoneMinute) const {
  if (!set_) return false;
  year = year_;
  month = month_;
  day = day_;
  hour = hour_;
  minute = minute_;
  second = second_;
  zoneHour = zoneHour_;
  zoneMinute = zoneMinute_;
  return true;
}

bool Date::Set(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
               std::int32_t minute, std::int32_t second, std::int32_t zoneHour, std::int32_t zoneMinute) {
  if (year < 0 || year > 9999 || !IsCalendarDay(year, month, day)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  const bool noZone = zoneHour == kNoZone && zoneMinute == kNoZone;
  if (!noZone) {
    if (zoneHour < -23 || zoneHour > 23 || zoneMinute < -59 || zoneMinute > 59) return false;
    // The written form has one sign for the whole offset.
    if ((zoneHour > 0 && zoneMinute < 0) || (zoneHour < 0 && zoneMinute > 0)) return false;
  }
  Store({year, month, day, hour, minute, second, zoneHour, zoneMinute});
  return true;
}

COS::ObjectPtr Date::SaveSerialize() const {
  std::string text = "D:";
  AppendDigits(text, year_, 4);
  for (const std::int32_t part : {month_, day_, hour_, minute_, second_}) AppendDigits(text, part, 2);
  if (zoneHour_ == kNoZone || zoneMinute_ == kNoZone) return MakeString(text);
  if (zoneHour_ == 0 && zoneMinute_ == 0) return MakeString(text + "Z");
  text += zoneHour_ < 0 || (zoneHour_ == 0 && zoneMinute_ < 0) ? '-' : '+';
  AppendDigits(text, zoneHour_ < 0 ? -zoneHour_ : zoneHour_, 2);
  text += '\'';
  AppendDigits(text, zoneMinute_ < 0 ? -zoneMinute_ : zoneMinute_, 2);
  text += '\'';
  return MakeString(text);
}

bool Date::Accepts(ObjectStore*, const COS::ObjectPtr& value) {
  if (!value || !value->IsString()) return false;
  const std::string_view text = value->GetText();
  return text.size() >= 2 && (text[0] == 'D' || text[0] == 'd') && text[1] == ':';
}

bool Date::IsCalendarDay(std::int32_t year, std::int32_t month, std::int32_t day) noexcept {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= (month == 2 && leap ? 29 : kDays[month - 1]);
}

bool Date::ReadPdfDate(std::string_view text, Parts& out) {
  text = text.substr(0, text.find('\0'));
  if (text.size() > 3 && (text[0] == 'D' || text[0] == 'd') && text[1] == ':') text.remove_prefix(2);
  if (text.size() < 4) return false;
  std::int32_t value = 0;
  if (!TryStr2Int(value, text.substr(0, 4), 10) || value < 0) return false;
  text.remove_prefix(4);

  // From here on the text is a date; what cannot be read keeps its default.
  Parts parts;
  parts.year = value;
  out = parts;
  struct Field {
    std::int32_t Parts::*member;
    std::int32_t low;
    std::int32_t high;
    std::int32_t fallback;
  };
  static constexpr Field kFields[] = {{&Parts::month, 1, 12, 1},
                                      {&Parts::day, 1, 31, 1},
                                      {&Parts::hour, 0, 23, 0},
                                      {&Parts::minute, 0, 59, 0},
                                      {&Parts::second, 0, 59, 0}};
  for (const Field& field : kFields) {
    if (text.size() < 2 || !TryStr2Int(value, text.substr(0, 2), 10)) {
      out = parts;
      return true;
    }
    text.remove_prefix(2);
    parts.*field.member = value < field.low || value > field.high ? field.fallback : value;
  }
  out = parts;
  if (text.empty()) return true;

  std::int32_t sign = 0;
  switch (text[0]) {
    case 'Z':
    case 'z':
      out.zoneHour = out.zoneMinute = 0;
      return true;
    case '+':
      sign = 1;
      break;
    case '-':
      sign = -1;
      break;
    default:
      return true;
  }
  out.zoneHour = out.zoneMinute = 0;
  text.remove_prefix(1);
  if (text.size() >= 2) {
    if (!TryStr2Int(value, text.substr(0, 2), 10)) return true;
    text.remove_prefix(2);
    out.zoneHour = (value < 0 || value > 23 ? 0 : value) * sign;
  }
  // The minutes count only after the apostrophe that separates them from the hours.
  if (!text.empty() && text[0] == '\'') {
    text.remove_prefix(1);
    if (text.size() >= 2 && TryStr2Int(value, text.substr(0, 2), 10))
      out.zoneMinute = (value < 0 || value > 59 ? 0 : value) * sign;
  }
  return true;
}

bool Date::ReadWrittenDate(std::string_view text, Parts& out) {
  std::vector<std::string> tokens;
  if (!Tokenize(text, tokens) || tokens.empty()) return false;
  std::array<Element, kMaxFormLength> elements;
  for (const std::string_view form : kWrittenForms) {
    const std::size_t count = SplitForm(form, elements);
    if (count != tokens.size()) continue;
    Parts parts;
    bool matched = true;
    for (std::size_t i = 0; i < count && matched; ++i) matched = MatchElement(elements[i], tokens[i], parts);
    if (matched && IsCalendarDay(parts.year, parts.month, parts.day)) {
      out = parts;
      return true;
    }
  }
  return false;
}

void Date::Store(const Parts& parts) noexcept {
  year_ = static_cast<std::uint16_t>(parts.year);
  month_ = static_cast<std::uint8_t>(parts.month);
  day_ = static_cast<std::uint8_t>(parts.day);
  hour_ = static_cast<std::uint8_t>(parts.hour);
  minute_ = static_cast<std::uint8_t>(parts.minute);
  second_ = static_cast<std::uint8_t>(parts.second);
  zoneHour_ = static_cast<std::int8_t>(parts.zoneHour);
  zoneMinute_ = static_cast<std::int8_t>(parts.zoneMinute);
  set_ = true;
}

}  // namespace Velmora::Mosk::Sarn
