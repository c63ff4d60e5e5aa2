// What a finished token is: a leader run to drop or mark, a date, a number, its common font and
// size, too narrow to be text, or the text after a dot leader; and the web addresses in it.
#include <algorithm>
#include <cmath>

#include "engine/base/numbertext.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/layout/token.h"

namespace Velmora::Tolk {

namespace {

// Classify moves all edges of a dropped run here, which leaves it with no width and far from the
// page's text.
constexpr float kOffPage = -100000.0f;

// The C locale's isalnum, and the Latin-1 letters, which never make a leader run.
bool ClassifyRunBreaker(char16_t c) {
  // Characters from 256 up may form a run. So may the multiplication and division signs, 215 and
  // 247, which the Latin-1 ranges below leave out.
  if (c >= 256) return false;
  const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return alnum || c == 128 || (c >= 192 && c <= 214) || (c >= 216 && c <= 246) || c >= 248;
}

bool ClassifyIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool ClassifyEndsWith(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The signed result lets callers test for "not found" with a plain comparison against 0; a start
// past the end counts as not found.
std::ptrdiff_t ClassifyFind(const std::u16string& text, std::u16string_view what, std::size_t from) {
  if (from > text.size()) return -1;
  const std::size_t at = text.find(what, from);
  return at == std::u16string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

// The nearest of the found positions (-1 for not found), -1 when none was found.
std::ptrdiff_t ClassifyNearest(std::initializer_list<std::ptrdiff_t> positions) {
  std::ptrdiff_t best = -1;
  for (const std::ptrdiff_t p : positions) {
    if (p >= 0 && (best < 0 || p < best)) best = p;
  }
  return best;
}

}  // namespace

// Reads a date with slashes, such as 1/1/24 or 12/31/2024, into a day number where 1 January 1900
// is 1. Anything else gives -1. The day and month order comes from the caller: 03/04/2024 is 3
// April with dayFirst, otherwise 4 March.
std::int32_t Token::DateSerial(const std::u16string& text, bool dayFirst) {
  const std::size_t n = text.size();
  // The lower bound also keeps the fixed index reads below inside the text: the furthest unchecked
  // one is at 4.
  if (n < 6 || n > 10) return -1;
  std::size_t first;
  if (text[2] == u'/') {
    first = 2;
  } else if (text[1] == u'/') {
    first = 1;
  } else {
    return -1;
  }
  std::size_t second;
  if (first + 3 < n && text[first + 3] == u'/') {
    second = first + 3;
  } else if (text[first + 2] == u'/') {
    second = first + 2;
  } else {
    return -1;
  }
  const std::size_t yearLength = n - second - 1;
  // Three digits pass here, but the year range below turns them away.
  if (yearLength < 2 || yearLength > 4) return -1;
  for (std::size_t i = 0; i < n; ++i) {
    // Digits alone remain between the slashes, so the conversion below needs no checks and cannot
    // overflow.
    if (i != first && i != second && !ClassifyIsDigit(text[i])) return -1;
  }
  const auto number = [&text](std::size_t from, std::size_t to) {
    std::int32_t value = 0;
    for (std::size_t i = from; i < to; ++i) value = value * 10 + (text[i] - u'0');
    return value;
  };
  const std::int32_t a = number(0, first), b = number(first + 1, second);
  std::int32_t year = number(second + 1, n);
  // Two-digit years as spreadsheets read them: 00 to 29 this century, 30 to 99 the last.
  if (yearLength == 2) year += year < 30 ? 2000 : 1900;
  if (year < 1900 || year >= 2100) return -1;
  const std::int32_t day = dayFirst ? a : b, month = dayFirst ? b : a;
  if (day < 1 || day > 31 || month < 1 || month > 12) return -1;
  // Every fourth year is a leap year, 1900 included: the day numbers spreadsheets use.
  const bool leap = year % 4 == 0;
  static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::int32_t monthDays = month == 2 ? (leap ? 29 : 28) : kDays[month - 1];
  if (day > monthDays) return -1;
  // 1 March 1900 gives 1 + 31 + 29 + 1 - 1 = 61, since 29 February 1900 holds number 60.
  std::int32_t serial = 1;
  for (std::int32_t y = 1900; y < year; ++y) serial += y % 4 == 0 ? 366 : 365;
  for (std::int32_t m = 1; m < month; ++m) serial += m == 2 ? (leap ? 29 : 28) : kDays[m - 1];
  return serial + day - 1;
}

// Tokens need classifying in reading order: dotLeader carries state from one to the next, and the
// previousKept chain is walked back to change tokens already done. The steps depend on each other
// too: runs are judged first, then trailing spaces go, and the height feeds the width test and the
// leader test.
void Token::Classify(DotLeader& dotLeader, Document* document) {
  right = textRight;
  if (text.size() > 1 && text[0] == u'\u00AD') text[0] = u'-';
  const bool eliminate = document && document->GetOptions().GetEliminateRepeatedChars();
  const bool excelOnly = document && document->GetOptions().GetEliminateRepeatedForExcelOnly();
  const bool dotsAfterToken = document && document->GetOptions().GetDotsAfterToken();
  const bool european = document && document->GetOptions().GetEuropNumbers();

  // Leader runs: one character repeated, spaces aside.
  char16_t runChar = 0;
  bool isRun = true;
  std::size_t count = 0;
  // Counts dots while only dots and spaces are seen, and stays at -1 after any other character: ".
  // . ." gives 3.
  std::int64_t dots = 0;
  for (const char16_t c : text) {
    if (dots >= 0) {
      if (c == u'.') {
        ++dots;
      } else if (c != u' ') {
        dots = -1;
      }
    }
    if (c == u' ') continue;
    if (runChar == 0) {
      runChar = c;
      if (ClassifyRunBreaker(c)) isRun = false;
    } else if (c != runChar) {
      isRun = false;
    }
    if (c == runChar) ++count;
  }
  if (runChar == 0) isRun = false;
  // A single dot is enough here, whatever the options say; other characters need the elimination
  // option and a longer run.
  const bool dotRun = isRun && runChar == u'.' && dots > 0;
  const bool longRun = eliminate && count >= 6 && runChar != u'*';
  // Three stars make a run by themselves; fewer do so only straight after a token that left the
  // flag set.
  const bool starRun = eliminate && runChar == u'*' && (count > 2 || dotLeader.starRun);
  // Stars leading into other text are stripped after a "***" token. This has to read the flag
  // before the next step may clear it.
  if (runChar == u'*' && dotLeader.starRun && count < text.size()) {
    while (!text.empty() && text.front() == u'*' && RemoveLeadingChar()) {
    }
  }
  if (count < 3 || runChar != u'*') dotLeader.starRun = false;
  if (isRun && (dotRun || starRun || longRun)) {
    if (runChar == u'*' && count == text.size() && count == 3) dotLeader.starRun = true;
    // With the spreadsheet-only option, runs other than dots stay in the text and are just marked
    // with a leaderKind.
    if (dotRun || !excelOnly) {
      if (dotsAfterToken && dots > 3) {
        Token* before = previousKept;
        while (before && before->isBlank) before = before->previousKept;
        if (before) {
          // A height a quarter of the way up from the baseline, where the dots must meet the
          // earlier token's box: top 100 and baseline 112 give 109.
          const double m = baseline - 0.25 * (double(baseline) - top);
          const double end = std::max(before->leaderEnd, before->textRight);
          // The run must start less than three character widths past the token or its leader so
          // far. Extending leaderEnd lets a further run join on in the same way.
          if (end < left && left < end + 3.0 * before->charWidth && before->top < m && m < before->baseline)
            before->leaderEnd = textRight;
        }
      }
      isBlank = true;
      isSelected = false;
      if (rotation == 0 && !text.empty() && text.front() == u'_') {
        float edge = left;
        // Walks left over underscore pieces that touch end to end within one unit, since a piece
        // too short to count alone belongs to the same rule. It needs this token's real edges, so
        // it comes before they are moved off the page.
        for (Token* h = previousKept; h; h = h->previousKept) {
          if (std::fabs(h->top - top) > 1 || h->text.empty() || h->text.front() != u'_' ||
              std::fabs(h->right - edge) > 1 || std::fabs(h->baseline - baseline) > 1 ||
              !std::all_of(h->text.begin(), h->text.end(), [](char16_t c) { return c == u'_'; }))
            break;
          h->isBlank = true;
          h->isSelected = false;
          edge = h->left;
        }
      }
      if (!isOverlay) left = right = textRight = top = baseline = kOffPage;
    } else {
      // Spaces count against kind 1: "======" gives 1, while "= = = = = =" gives 2.
      leaderKind = std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'='; }) ? 1 : 2;
    }
  }

  if (rotation == 0) {
    // The right edge moves back to where each removed space began, so its position is read before
    // the removal. A token of one space keeps it.
    while (text.size() >= 2 && IsSpaceChar(text.back())) {
      const float at = charX.back();
      if (left < at && at < right) right = textRight = at;
      RemoveLastChar();
    }
  }

  // Has to follow the trimming, because a trailing space would make the date fail.
  dateSerial = DateSerial(text, document && document->dateOrder == Document::kDayFirst);

  // One font shared by all characters other than spaces, or 0 when they differ.
  fontIndex = charFonts.empty() ? 0 : charFonts.front();
  for (std::size_t i = 0; i < text.size() && i < charFonts.size(); ++i) {
    if (!IsSpaceChar(text[i]) && charFonts[i] != fontIndex) {
      fontIndex = 0;
      break;
    }
  }

  double sum = 0;
  std::size_t counted = 0;
  const ScriptRun* firstRun = scriptRuns.empty() ? nullptr : &scriptRuns.front();
  for (std::size_t i = 0; i < charFonts.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    // Characters of the first script run are left out so that small raised or lowered ones don't
    // pull the height down: sizes 10, 10 and 6 with the last in the run average 10. The first
    // character counts in any case.
    if (index > 0 && firstRun && index >= firstRun->first && index <= firstRun->last) continue;
    if (document) {
      if (const FontDataPtr record =
              document->GetFontTracker().GetFont(static_cast<std::uint32_t>(charFonts[i])))
        sum += record->size;
    }
    ++counted;
  }
  averageHeight = counted ? sum / double(counted) : (text.empty() ? 0 : sum / double(text.size()));
  scaleOffset = 0;
  scale = 1.0;

  isNumber = ClassifyNumericText(text, false, 0, european) == 1;
  // Only textRight shrinks; right keeps the full edge for the width test below.
  if (fromPlainText && !text.empty()) textRight -= charWidth / static_cast<float>(text.size());

  const double minLength = document ? document->GetOptions().GetTokenMinLength() : 0;
  double least = minLength;
  // Small text may be narrower than the set minimum, down to half of it: with a minimum of 4,
  // height 10 needs 2, height 5 also 2 and height 30 the full 4.
  if (0.2 * averageHeight < least) least = std::max(0.2 * averageHeight, minLength / 2);
  if (kind == kText) {
    if (text.empty() || double(right) - left < least) {
      isBlank = true;
      isSelected = false;
    } else if (isBlank) {
      isSelected = false;
    }
  }

  if (rotation == 0 && dotLeader.isLeader) {
    if (!dotsAfterToken) {
      // The nearest token that is not blank, starting from this one, is marked if it lies on the
      // leader's baseline and begins within six times its own height of the leader's end.
      Token* u = this;
      while (u && u->isBlank) u = u->previousKept;
      if (u && std::fabs(dotLeader.lastBaseline - u->baseline) < 2 && u->right > dotLeader.lastX &&
          6 * u->averageHeight > u->left - dotLeader.lastX)
        u->followsLeader = true;
    }
    // Cleared whether or not a token was marked, so one leader serves one attempt.
    dotLeader = DotLeader{};
  }

  // Taken after the last change to textRight.
  gapRight = textRight;
  if (rotation != 0 && !text.empty()) {
    isApart = true;
    isBlank = true;
  }
}

// Records up to two addresses in a token. Calling it again adds no duplicates, because a range
// that overlaps a recorded link ends the search.
void Token::DetectHyperLink() {
  if (linkCount > 1) return;
  const std::u16string lower = ToLower(text);
  std::int32_t start = FindUrlStart(lower, 0);
  if (start < 0) return;
  std::size_t from = 0;
  while (true) {
    std::ptrdiff_t s = start;
    bool scheme = true;
    // An explicit scheme takes over from the start found earlier, and "http:" is looked for first
    // even when "https:" stands nearer.
    if (const std::ptrdiff_t http = ClassifyFind(lower, u"http:", from); http >= 0) {
      s = http;
    } else if (const std::ptrdiff_t https = ClassifyFind(lower, u"https:", from); https >= 0) {
      s = https;
    } else {
      scheme = false;
    }
    const bool angle = ClassifyFind(lower, u"<http:", from) >= 0 ||
                       ClassifyFind(lower, u"<https:", from) >= 0 || ClassifyFind(lower, u"<www.", from) >= 0;
    const auto at = static_cast<std::size_t>(s);
    const std::ptrdiff_t comma = ClassifyFind(lower, u",", at), paren = ClassifyFind(lower, u")", at),
                         bracket = ClassifyFind(lower, u"]", at), greater = ClassifyFind(lower, u">", at),
                         space = ClassifyFind(lower, u" ", at);
    std::ptrdiff_t e;
    bool open = false;
    // Inside angle brackets the closing one or a space ends the address, so commas and round
    // brackets may belong to it.
    if (angle && greater >= 0) {
      e = space >= 0 && space < greater ? space : greater;
    } else if (comma < 0 && paren < 0 && bracket < 0 && greater < 0 && space < 0) {
      // Nothing ends the address within the token, so it may go on in the next line, and no second
      // one can follow.
      open = true;
      e = static_cast<std::ptrdiff_t>(lower.size());
    } else {
      e = ClassifyNearest({comma, paren, bracket, greater, space});
    }
    // Positions count from 1 and include the last character: an address from index 4 up to index
    // 20 is stored as 5 to 20.
    const auto first = static_cast<std::int32_t>(s + 1), lastChar = static_cast<std::int32_t>(e);
    for (std::int32_t i = 0; i < linkCount; ++i) {
      if (first <= links[i].lastChar && lastChar >= links[i].firstChar) return;
    }
    TokenLink& link = links[linkCount];
    link.firstChar = first;
    link.lastChar = lastChar;
    // The address keeps the case it was written in; only the search is made on lower case.
    link.address = text.substr(at, static_cast<std::size_t>(e - s));
    if (!scheme) link.address.insert(0, u"http://");
    bool continued = false;
    // The continuation must start on a later line in the font this token ends with.
    if (open && next && next->lineIndex > lineIndex && !next->text.empty() && !charFonts.empty() &&
        !next->charFonts.empty() && next->charFonts.front() == charFonts.back()) {
      const std::u16string m = ToLower(next->text);
      const std::ptrdiff_t mComma = ClassifyFind(m, u",", 0), mGreater = ClassifyFind(m, u">", 0),
                           mParen = ClassifyFind(m, u")", 0), mBracket = ClassifyFind(m, u"]", 0),
                           mSpace = ClassifyFind(m, u" ", 0);
      std::ptrdiff_t k;
      if (angle && mGreater >= 0) {
        k = mGreater;
      } else if (mComma < 0 && mGreater < 0 && mParen < 0 && mBracket < 0 && mSpace < 0) {
        k = static_cast<std::ptrdiff_t>(m.size());
      } else {
        k = ClassifyNearest({mComma, mGreater, mParen, mBracket, mSpace});
      }
      bool take = false;
      if (angle) {
        // An open angle bracket is enough to join the next line; without one, its first part must
        // end like a web page's file name.
        take = k > 0;
      } else if (k >= 2 && m.size() >= 5) {
        const std::u16string_view head(m.data(), static_cast<std::size_t>(k));
        if (ClassifyEndsWith(head, u"htm") || ClassifyEndsWith(head, u"html")) {
          take = true;
        } else if (ClassifyEndsWith(head, u"htm)") || ClassifyEndsWith(head, u"html)")) {
          take = true;
          --k;
        }
      }
      if (take) {
        link.address += next->text.substr(0, static_cast<std::size_t>(k));
        continued = true;
      }
    }
    // An address of a host alone ends with '/'.
    const std::u16string lowerAddress = ToLower(link.address);
    // The search starts past "://", whose own slashes would otherwise pass for a path.
    const std::size_t schemeEnd = lowerAddress.find(u"://");
    const std::size_t hostStart = schemeEnd == std::u16string::npos ? 0 : schemeEnd + 3;
    if (!continued && lowerAddress.find_first_of(u"/?#", hostStart) == std::u16string::npos)
      link.address += u'/';
    ++linkCount;
    if (linkCount == 1 && !open) {
      // Steps over the character that ended the first address to look for a second.
      from = static_cast<std::size_t>(e) + 1;
      start = FindUrlStart(lower, static_cast<std::int32_t>(from));
      if (start < 0) return;
      continue;
    }
    return;
  }
}

}  // namespace Velmora::Tolk
