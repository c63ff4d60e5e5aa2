// The token decision: whether a glyph continues the current token or starts a new one, and,
// when it continues it, the spaces before it, the superscript and subscript runs, and how the
// token's box, gaps and average character width move. Gaps are measured in units of the
// token's average character width times the conversion factors of the options.
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cwctype>
#include <numbers>

#include "engine/base/geometry.h"
#include "engine/base/numbertext.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// ContinueToken records the x and width of glyphs placed at an index below this; a longer token
// keeps growing without further records.
constexpr std::size_t kBreaksRecordedChars = 999;
// More spaces than this are never put between two glyphs.
constexpr double kBreaksMaxSpaces = 1000;

bool BreaksIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool BreaksIsDigitOrParen(char16_t c) { return BreaksIsDigit(c) || c == u')'; }

// Letters by the C.UTF-8 tables, whatever the process locale: a German or Turkish locale
// must not change a token.
bool BreaksIsLetter(char16_t c) {
  // Created once and kept for the life of the process. When the system has no such locale,
  // newlocale returns null and only the ASCII letters count.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8) return iswalpha_l(static_cast<wint_t>(c), utf8) != 0;
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool BreaksAllOf(const std::u16string& text, char16_t c) {
  // all_of is true for an empty range, so the empty text is ruled out first.
  return !text.empty() && std::all_of(text.begin(), text.end(), [c](char16_t t) { return t == c; });
}

}  // namespace

// The counts of the characters appended since the last question are added to those already
// seen, so a long token is not read again for every glyph; a text with a character no number
// holds, without a digit, or with two decimal points is answered without reading it.
bool Tokenizer::CurrentTextIsNumber(bool commaIsDecimal) {
  // The counters describe the first numberLength characters of numberToken. They start again when
  // the token or the decimal mode changes, when the text has become shorter, or when the last
  // character counted is no longer the same.
  const Token* c = currentToken;
  const std::u16string& text = c->text;
  if (c != numberToken || text.size() < numberLength || commaIsDecimal != numberComma ||
      (numberLength > 0 && text[numberLength - 1] != numberLast)) {
    numberToken = c;
    numberComma = commaIsDecimal;
    numberLength = 0;
    numberDigits = numberDots = 0;
    numberForeign = false;
  }
  for (std::size_t i = numberLength; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (BreaksIsDigit(ch)) {
      ++numberDigits;
    } else if (ch == u'.') {
      ++numberDots;
    } else if (!(ch == u' ' || ch == u',' || ch == u'(' || ch == u')' || ch == u'%' || ch == u'-' ||
                 ch == 0x00AD || GetCurrencySymbolKind(ch) > 0)) {
      numberForeign = true;
    }
  }
  numberLength = text.size();
  numberLast = text.empty() ? char16_t(0) : text.back();
  // "1.2.3" is refused here unless the comma is the decimal sign; then points may group digits, as
  // in "1.234.567", and ClassifyNumericText decides.
  if (numberForeign || numberDigits == 0 || (!commaIsDecimal && numberDots >= 2)) return false;
  return ClassifyNumericText(text, false, 0, commaIsDecimal) == 1;
}

// The width one space is expected to take. The average character width gives way to 0.6 of the
// font size when that size is in proportion to it: with a width of 5 and a size of 12.7, 12 lies
// between 4 and 25, so the unit is 7.62. With a width of 2, 12 is not below 10 and the unit stays
// 2.
double Tokenizer::SpaceUnit(double size) const {
  const Token* c = currentToken;
  double w = c->charWidth;
  // The clamp keeps the conversion to a 64-bit integer within its range.
  const auto whole = static_cast<double>(static_cast<std::int64_t>(std::clamp(size, -1e15, 1e15)));
  if (0.8 * w < whole && whole < 5 * w) w = 0.6 * size;
  const std::size_t n = c->text.size();
  if (n > 1 && c->text.back() == u' ' && c->charX.size() == n) {
    const double at = c->charX.back();
    // A space that starts inside the laid text gives its own width, if that is more than a fifth
    // of the unit and less than the whole.
    if (c->left < at && c->textRight - 0.2 * w > at && w > c->textRight - at) return c->textRight - at;
  }
  return w;
}

// Returns true once the glyph has been added to the current token or taken by its leader, false
// when it must start another token. The tests run first and the glyph is placed last, but a
// refusal is not free of effects: by then glyph.code may be rewritten, textRight and charWidth
// widened for recognised text, or a leader cut off.
bool Tokenizer::ContinueToken(GlyphParameters& glyph, const GlyphFacts& facts, Token* overlaid) {
  const Options& options = document->GetOptions();
  const bool keepAll = options.GetKeepAllSpaces();
  const bool european = options.GetEuropNumbers();
  const auto isNumber = [european](const std::u16string& t) {
    return ClassifyNumericText(t, false, 0, european) == 1;
  };
  Token* const c = currentToken;
  lastGlyphWidth = glyph.width;
  const double x = glyph.x, y = glyph.y, w = glyph.width, h = glyph.height;
  const bool unrotated = glyph.rotation == 0;
  if (!c) return false;

  // Text drawn out of order: a token of this line already starts between the current token
  // and the glyph.
  if (unrotated && !overlaid) {
    // In top-down space, a baseline of 100 and a top of 90 give the band 91 to 100. The walk back
    // ends at the first token whose centre lies outside it, which is taken as another line.
    const double low = c->baseline, high = 0.9 * c->top + 0.1 * c->baseline;
    for (const Token* a = c->previousKept; a; a = a->previousKept) {
      const double centre = (double(a->baseline) + a->top) / 2;
      if (!IsBetween(centre, low, high)) break;
      if (a->isBlank || a == c->overlaidToken) continue;
      if (IsBetween(double(a->left), double(c->left), x)) return false;
    }
  }

  char16_t code = glyph.code;
  if (code == 0) code = u' ';
  // Figure dash and en dash become a plain hyphen, so the number tests below see one minus sign.
  // The change is written back to the glyph.
  if (code == 0x2012 || code == 0x2013) code = u'-';
  glyph.code = code;
  if (std::abs(std::int64_t(glyph.rotation) - c->rotation) > 1) return false;

  const std::size_t n = c->text.size();
  const char16_t last = n ? c->text.back() : 0;
  const bool white = IsSpaceChar(code);
  FontTracker& tracker = document->GetFontTracker();
  // The 0.07 lets a size just short of a whole number count as that number: 11.95 gives 12, while
  // 11.9 gives 11. Without a font record the size is 0.
  const auto wholeSizeOf = [&tracker](std::int32_t index) {
    const FontDataPtr record = tracker.GetFont(static_cast<std::uint32_t>(index));
    return record ? std::trunc(record->size + 0.07) : 0.0;
  };
  const bool courier = facts.fontName.find(u"Courier") != std::u16string::npos;

  double f = options.GetDefaultConversionFactorDX() / 100.0;
  double d = options.GetDX1Basic();
  // Widens the reach for running text: a factor of 1 becomes 2.8, then 2.24 if the token is a
  // number, or 1.96 within the same Courier font. After a digit the plain factor holds, so figures
  // part from what follows at a smaller gap.
  if (n > 0 && !BreaksIsDigit(last) &&
      (BreaksIsLetter(code) || code == u' ' || code == u'"' || code == u'&' || code == u'\'' ||
       (code == u'.' && (glyph.nextCode == u'.' || glyph.nextCode == u' ' || last == u'.')))) {
    f *= 2.8;
    if (CurrentTextIsNumber(european)) {
      f *= 0.8;
      d *= 0.8;
    } else if (courier && facts.fontIndex == c->charFonts.back()) {
      f *= 0.7;
      d *= 0.7;
    }
  }

  const double tokenHeight = std::fabs(double(c->baseline) - c->top);
  // Recognised text can report widths that are too narrow. A last character out of reach is then
  // treated as a third of the token's height wide: for height 12, width 3 and four characters, the
  // average becomes (3 * 3 + 3.96) / 4 = 3.24.
  if (glyph.fromOcr && n > 0 && c->charWidth * f + c->textRight < x && 0.33 * tokenHeight > c->charWidth &&
      0.1 * h > tokenHeight - h) {
    c->textRight = static_cast<float>(std::min(x, double(c->charX.back()) + 0.33 * tokenHeight));
    c->charWidth = static_cast<float>(((n - 1) * double(c->charWidth) + 0.33 * tokenHeight) / n);
  }

  // The glyph must start between `lo` and `g`. With a character width of 5 and a factor of 2.8 the
  // reach is 14, so a token whose text ends at 100 takes glyphs starting before 114. For a dot
  // after a space, the reach is measured from up to one character width further right.
  const double u = c->charWidth * f;
  const double lo = c->left + 0.1 * u;
  double g = c->textRight + u;
  if (c->textRight < c->gapRight && code == u'.')
    g = std::min(x, std::min(double(c->gapRight), double(c->textRight) + c->charWidth)) + c->charWidth * f;

  // Break rules.
  if (isPlainText && !keepAll && n > 1 && last == u' ' && BreaksIsDigit(c->text[n - 2]) &&
      BreaksIsDigit(code))
    return false;
  bool parenBreak = false;
  // An opening parenthesis after a finished number starts a token of its own, as in "1,200"
  // followed by "(300)". For rotated text the refusal waits until the position tests are done.
  if (!isPlainText && !keepAll && code == u'(' && n > 0 && BreaksIsDigitOrParen(last) &&
      CurrentTextIsNumber(european)) {
    if (!unrotated) return false;
    parenBreak = true;
  }
  if (!keepAll && !glyph.fromOcr && n > 0 && GetCurrencySymbolKind(code) > 0) {
    std::size_t k = n;
    while (k > 0 && n - k < 5 && c->text[k - 1] == u' ') --k;
    // A currency symbol after an amount starts a new token, whether it follows directly or after
    // up to four spaces.
    if (k > 0 && n - k <= 4 && BreaksIsDigitOrParen(c->text[k - 1])) return false;
  }
  if (options.GetSeparateEqualSigns() && code == u' ' && n > 1 && BreaksAllOf(c->text, u'=')) return false;
  if (w > 1.5 * h || c->charWidth > 1.5 * (double(c->baseline) - c->top)) return false;
  const double sL = n > 0 ? wholeSizeOf(c->charFonts.back()) : 0;
  const double sg = facts.wholeSize;
  if (unrotated && !c->fromPlainText && n > 0) {
    // The smaller the glyph, the greater the difference in size it may have before it is refused.
    // After size 21, a glyph of 8 breaks because 2.5 * 8 is 20; after size 20 it stays. Glyphs of
    // size 3 or less pass.
    if ((3 * sg < sL && sg > 3) || (2.5 * sg < sL && sg > 7) || (2 * sg < sL && sg > 9)) return false;
    // A recognised full stop narrower than 0.3 of the font size is widened to that, and the
    // average width and the reach are worked out again, since the glyph lay beyond the old reach.
    if (glyph.fromOcr && last == u'.' && c->textRight > c->leaderEnd && x > g &&
        0.3 * sL > double(c->textRight) - c->charX.back()) {
      c->textRight = static_cast<float>(std::min(x, double(c->charX.back()) + 0.3 * sL));
      c->charWidth = static_cast<float>((double(c->textRight) - c->left) / n);
      g = c->charWidth * f + c->textRight;
    }
  }
  if (!keepAll && code == u'.') {
    std::size_t k = c->text.size();
    // Counts the glyph itself, so three dots stay text and the fourth makes a leader. Spaces
    // between the dots are passed over without counting.
    std::size_t dots = 1;
    while (k > 0 && (c->text[k - 1] == u'.' || c->text[k - 1] == u' ') && dots <= 3) {
      if (c->text[k - 1] == u'.') ++dots;
      --k;
    }
    if (dots > 3) {
      if (!options.GetDotsAfterToken() || !unrotated) return false;
      // The leader leaves the token's text; the token remembers where it ends.
      // A token of dots alone stays as it is; it is read once, and then only what it gains.
      if (c != dotRunToken || dotRunLength > k) {
        dotRunToken = c;
        dotRunLength = 0;
      }
      while (dotRunLength < k && (c->text[dotRunLength] == u'.' || c->text[dotRunLength] == u' '))
        ++dotRunLength;
      // The text in front of the run is itself nothing but dots and spaces, so there is no word to
      // detach the leader from.
      if (dotRunLength == k) k = 0;
      while (k > 0 && (c->text[k - 1] == u'.' || c->text[k - 1] == u' ')) --k;
      if (c->leaderEnd < 0 && k > 0) {
        const float runX = c->charX[k];
        // Read before the removals, because RemoveLastChar pulls textRight back. For "Total..."
        // with dots from 60 and a right edge of 69, the text becomes "Total", leaderEnd 69 and
        // textRight 60.
        c->leaderEnd = c->textRight;
        while (c->text.size() > k) c->RemoveLastChar();
        c->textRight = c->gapRight = runX;
      }
    }
  }
  // Once a leader has been cut off, just dots and spaces can follow; the text after it, such as a
  // page number, becomes a separate token.
  if (c->leaderEnd > 0 && code != u'.' && code != u' ') return false;
  if (n > 0 && code == u'*' && options.GetEliminateRepeatedChars() &&
      !options.GetEliminateRepeatedForExcelOnly()) {
    std::size_t k = n, stars = 1;
    while (k > 0 && (c->text[k - 1] == u'*' || c->text[k - 1] == u' ') && stars <= 3) {
      if (c->text[k - 1] == u'*') ++stars;
      --k;
    }
    if (stars > 3) return false;
  }
  // Taken again because cutting off a leader may have shortened the text since `n` and `last` were
  // read.
  const std::size_t length = c->text.size();
  if (options.GetDotsAfterToken() && unrotated && (code == u'.' || code == u' ') &&
      c->textRight < c->leaderEnd) {
    const double m = y - 0.25 * h;
    // With the leader ending at 69, a width of 5 and a factor of 2.8, a dot may start before 97
    // and a space before 83. Only a dot moves leaderEnd.
    const double reach = c->leaderEnd + f * (code == u'.' ? 2.0 * c->charWidth : c->charWidth);
    if (!(lo < x && x < reach && c->top < m && m < c->baseline)) return false;
    if (code == u'.' && x + w > c->leaderEnd) c->leaderEnd = static_cast<float>(x + w);
    // The leader takes the glyph; the token's text does not move.
    c->gapRight = static_cast<float>(std::max(x + w, double(c->textRight)));
    if (overlaid) {
      c->isOverlay = true;
      c->overlaidToken = overlaid;
    }
    return true;
  }

  // Line tests.
  double hr = c->lastHeight;
  // After a script character, lastHeight is that character's height, so the height of the whole
  // box is used instead.
  if (!c->scriptRuns.empty() && length > 0 && c->scriptRuns.back().last == std::int32_t(length) - 1)
    hr = double(c->baseline) - c->top;
  bool r = false;
  // `r` marks a short token that stands raised before a larger glyph, such as a note number before
  // its text. A token of height 6 with baseline 94, followed by a glyph of height 12 at 100,
  // qualifies: 100 is over 95.8, 6 is under 10.44 and 94 is over 88.
  if (y > c->baseline + 0.3 * hr && hr < 0.87 * h && c->baseline > y - h && length < 5) r = true;
  if (std::fabs(hr - h) < 1 && IsBetween(double(c->baseline), y - 0.8 * h, y - 0.25 * h) && length < 3 &&
      IsBetween(x, c->gapRight - 1.0, c->gapRight + 0.5 * c->charWidth))
    r = true;
  if (code == u'*' && 1.5 * hr < h) r = false;
  const char16_t lastNow = length ? c->text.back() : 0;
  // A glyph with a grid value joins in two cases only: inside a word on the same baseline, less
  // than a character width away and with no digit on either side, or as the recognised decimal
  // point of a number.
  if (unrotated && !r && glyph.gridValue != 0) {
    const bool inWord = c->charWidth > 0 && std::fabs(y - c->baseline) < 1 &&
                        x - c->textRight < 0.99999 * c->charWidth && length > 0 && !BreaksIsDigit(lastNow) &&
                        !BreaksIsDigit(code);
    const bool ocrDecimal = glyph.fromOcr && code == u'.' && length > 0 && BreaksIsDigit(lastNow) &&
                            x - c->textRight <= 0.99999 * c->charWidth && CurrentTextIsNumber(european);
    if (!inWord && !ocrDecimal) return false;
  }
  if (!keepAll && unrotated && page && length > 0) {
    // A column line between the end of the text and the glyph, at the height of the glyph's
    // middle, separates them even when the gap is small.
    for (const Page::ColumnLine& line : page->columnLines) {
      if (IsBetween(y - h / 2, double(line.top), double(line.bottom)) && line.x <= x &&
          line.x >= c->textRight)
        return false;
    }
  }
  bool accept = false, rotatedStep = false;
  const double middle = y - 0.25 * h;
  if (lo < x && x < g && c->top < middle && middle < c->baseline) {
    // Lowered glyphs need this second chance. For a token box from 88 to 100, a subscript of
    // height 8 at 104 has its test point at 102, outside the box, but 104 is below 105.28. A
    // superscript at 95 tests at 93 and passes the first condition.
    accept = true;
  } else if (options.GetProcessSubSupers() && c->textRight - 0.5 * w < x && x < c->textRight + 1.3 * w &&
             ((c->baseline < y && y < c->baseline + 0.44 * hr && 0.5 * hr < h && h < 0.93 * hr) ||
              (r && unrotated))) {
    accept = true;
  } else if (r && unrotated) {
    if (!(x > lo && 1.2 * std::fabs(hr) < h && h < 1.5 * std::fabs(hr) &&
          x < c->textRight + std::max(0.7 * hr, double(c->charWidth)) * f * 1.3))
      return false;
    accept = true;
  } else if (glyph.rotation > 0) {
    rotatedStep = true;
  } else {
    return false;
  }

  if (accept) {
    // A token drawn over another takes no glyph that is not itself drawn over something, except to
    // go on with a line of underscores or hyphens.
    if (c->isOverlay && !overlaid) {
      const bool underscores = code == u'_' && BreaksAllOf(c->text, u'_');
      const bool dashes = code == u'-' && BreaksAllOf(c->text, u'-');
      if (!underscores && !dashes) return false;
    }
    if (glyph.rotation > 0) {
      rotatedStep = true;
    } else if (glyph.gridValue == 0 && glyph.rotation == 0 && !r) {
      // A glyph far after the token that starts where a token of the row above starts opens a
      // new column when the rows above line up with this one too.
      const double gap = x - c->textRight;
      // Example: this token starts at 50 and the glyph at 200. If a token one row up starts at
      // 200, and another at the same row step starts at 50, both columns repeat and the glyph
      // opens a new token.
      if (gap > 0.9 * std::max(double(c->baseline) - c->top, h)) {
        for (const Token* a = c->previousKept; a; a = a->previousKept) {
          if (!a->isBlank && y - a->baseline >= 1.5 * h && std::fabs(a->left - x) >= 2) break;
          if (!(std::fabs(a->left - x) < 2 && y - a->baseline < 1.5 * h)) continue;
          const double rowStep = y - a->baseline;
          for (const Token* b = a->previousKept; b; b = b->previousKept) {
            const double step = double(c->baseline) - b->baseline;
            if (!b->isBlank && step > rowStep + 2) break;
            if (std::fabs(b->left - c->left) < 2 && std::fabs(step - rowStep) < 2) return false;
          }
          // Only the nearest token above that lines up with the glyph is compared.
          break;
        }
      }
    }
  }
  double distance = 0;
  if (rotatedStep) {
    const double angle = glyph.rotation * std::numbers::pi / 180.0;
    // Rotated text is measured along its own direction, from the token's starting point, so the
    // reach worked out for horizontal text can be used again as a distance.
    const double dx = x - c->left, dy = y - c->baseline;
    distance = std::hypot(dx, dy);
    // Across the text direction, from the token's centre line to the glyph's.
    const double across = dx * std::sin(angle) + dy * std::cos(angle);
    const double tokenHalf = tokenHeight / 2;
    if (!(distance > lo - c->left && distance < g - c->left &&
          std::fabs(across + tokenHalf - h / 2) < tokenHalf))
      return false;
  }

  if (parenBreak) return false;

  // Superscript and subscript runs.
  // A script glyph gets no spaces before it; one that opens or extends a run keeps the
  // token's baseline where it is.
  bool scriptGlyph = false, runChanged = false, starFollows = false;
  std::uint8_t raised = 1;
  // A single character that is not raised takes a script when the glyph is a digit or starts close
  // by: for a token 10 wide and a glyph 4 wide, less than 3 after the end of its text.
  const bool runsApply =
      unrotated && (length > 1 || (length == 1 && BreaksIsDigit(code)) || r ||
                    (x > c->textRight - 0.05 &&
                     x < c->textRight + std::max(0.3 * (double(c->textRight) - c->left), 0.5 * w)));
  bool runExtended = false;
  if (runsApply && !c->isBlank && sg > 0) {
    // A lone asterisk taller than the text it introduces must not set the token's size: it takes
    // the glyph's baseline and top here and the glyph's font further down.
    if (length == 1 && c->text[0] == u'*' && 1.3 * sg < c->lastHeight) {
      c->baseline = static_cast<float>(y);
      c->top = static_cast<float>(y - h);
      starFollows = true;
    } else {
      hr = c->lastHeight;
      const double reachGap = std::fabs(x - c->gapRight);
      // A glyph of nearly the same size that is raised but does not touch the token is other text,
      // not a script. This is the last refusal; from here on the glyph is taken.
      if (IsBetween(sg, 0.93 * hr, 1.01 * hr) && reachGap >= 0.5 * w && double(c->baseline) - y > 0.25 * sL &&
          !r)
        return false;
      // After a size of 12, a glyph of size 8 counts as raised when it sits more than 3 above the
      // token's baseline, and as lowered when more than 1 below it.
      if ((sg < 0.93 * hr || (sg < 1.01 * hr && reachGap < 0.5 * w)) &&
          (y - c->baseline > 1 || double(c->baseline) - y > 0.25 * sL) && !r) {
        const auto index = static_cast<std::int32_t>(length);
        raised = y - c->baseline > 1 ? 0 : 1;
        scriptGlyph = true;
        // A run holds glyphs on one side of the baseline only: a lowered glyph right after a
        // raised run (or the other way round) opens a run of its own, else the writers would
        // show it on the wrong side.
        if (c->scriptRuns.empty() || c->scriptRuns.back().last < index - 1 ||
            c->scriptRuns.back().raised != raised) {
          runChanged = true;
        } else if (std::fabs(sL - sg) <= 2) {
          runChanged = runExtended = true;
        }
      }
      if (r && c->scriptRuns.empty() && length > 0) {
        // The small characters already in the token turn out to be raised. The run goes back from
        // the last one over those of the same whole size, so "12" before larger text gives the run
        // 0 to 1.
        ScriptRun run{std::int32_t(length) - 1, std::int32_t(length) - 1, 1};
        while (run.first > 0 && wholeSizeOf(c->charFonts[std::size_t(run.first) - 1]) == sL) --run.first;
        c->scriptRuns.push_back(run);
      }
    }
  }

  if (unrotated) {
    c->left = static_cast<float>(std::min(x, double(c->left)));
    // A lowered script would otherwise pull the baseline down, and the following normal glyphs
    // would then seem raised.
    if (!runChanged) c->baseline = static_cast<float>(std::max(y, double(c->baseline)));
    c->top = static_cast<float>(std::min(y - h, double(c->top)));
  }
  // Characters of rotated text are stored as if laid out horizontally from `left`. At 90 degrees,
  // a glyph 20 above the start of a token at 50 is placed at 70.
  const double placeX = glyph.rotation > 0 && length > 0 ? c->left + distance : x;

  if (!keepAll && !glyph.noSpaceInsertion) {
    if (glyph.fromOcr && length > 0 && unrotated) {
      const double m = std::max(double(c->baseline) - c->top, h);
      const double gap = x - c->textRight;
      // For recognised text the height is the measure: with a height of 12, a gap above 9.6 gets
      // one space and a gap above 13.2 a second one halfway to the glyph.
      if (gap > 0.8 * m && !white) {
        const float at = c->textRight;
        c->PushBackChar(u' ', c->charFonts.back(), at, true);
        if (gap > 1.1 * m) c->PushBackChar(u' ', c->charFonts.back(), static_cast<float>((at + x) / 2), true);
      }
    } else if (options.GetForceSpaces() && !scriptGlyph) {
      const double unit = SpaceUnit(sL);
      const double a = std::max(0.0, x - c->textRight);
      double dd = d;
      if (unrotated) {
        // A token that starts without gaps is set tightly, so half the usual gap already counts as
        // a space.
        if ((length <= 2 && a < 0.01) || (singleCharGap > -0.01 && singleCharGap < 0.01)) dd /= 2;
        // The gap after the first character can be judged only when the third glyph comes. If that
        // one follows closely, the first gap was a space, and one is inserted after the fact: for
        // a unit of 6, a basic distance of 10 and no gap now, a first gap above 2.4 is enough.
        if (singleCharGapValid && a < singleCharGap) {
          if (singleCharGap > (0.33 * a + 1) * unit * dd / 12.5 && a < 0.1 * unit && c->text.size() == 2) {
            // Puts the space where the gap began, but at least a fifth of the first advance after
            // the first character's start, so that the positions stay in order.
            const float at = static_cast<float>(
                c->charX[1] - std::min(0.8 * (double(c->charX[1]) - c->charX[0]), singleCharGap));
            c->InsertChar(1, u' ', c->charFonts[1], at);
            c->textRight = c->gapRight = static_cast<float>(std::max(x + w, double(c->textRight)));
          }
          singleCharGapValid = false;
          singleCharGap = a;
        }
        if (c->text.size() == 1) {
          singleCharGap = a;
          singleCharGapValid = true;
        } else {
          singleCharGapValid = false;
        }
      }
      // With a unit of 6 and a distance of 10, a space needs a gap of more than 4.8. If the first
      // two characters stood apart, the text may be letter-spaced and the limit rises, here to
      // about 9.55.
      double limit = unit * dd / 12.5 + c->gapRight;
      if (unrotated && !options.GetSmallerSpaceGap() && !c->text.empty() && singleCharGap > 0.1 * unit)
        limit = (std::max(3 * unit, singleCharGap) * 0.33 + unit) * dd / 12.5 + c->gapRight;
      bool inserted = false;
      if (!c->text.empty() && x > std::max(c->gapRight + 0.15 * unit, limit) &&
          (!CurrentTextIsNumber(european) || !isNumber(std::u16string(1, code)) ||
           x > c->gapRight + 0.8 * unit || options.GetForceSpacesForNumbers() || glyph.rotation > 0)) {
        double count = c->text.back() == u' ' && x < std::max(c->gapRight + 0.6 * unit, limit) ? 0 : 1;
        // For a unit of 1 or less, the count stays at one space at most, which avoids dividing by
        // a tiny or zero width.
        if (unit > 1) {
          const bool console = facts.fontName.find(u"Console") != std::u16string::npos || courier;
          // Wide gaps get more spaces: 15 beyond the limit with a unit of 6 adds 3 in a
          // proportional font and 2 in a fixed-width one.
          count += std::floor(console ? (x - limit) / unit : (x - limit) * 1.25 / unit);
        }
        count = std::min(count, kBreaksMaxSpaces);
        if (count >= 1) {
          const std::int32_t spaceFont = glyph.font ? document->GetFontTracker().GetFontIndex(
                                                          glyph.font, glyph.height, glyph.colour, false)
                                                    : 0;
          // The spaces are spread evenly over the gap: three between 100 and 112 start at 100, 104
          // and 108.
          const double from = c->gapRight;
          const auto spaces = static_cast<std::int32_t>(count);
          for (std::int32_t i = 1; i <= spaces; ++i)
            c->PushBackChar(u' ', spaceFont, static_cast<float>(from + (x - from) * (i - 1) / count), true);
          inserted = true;
        }
      }
      if (!inserted && !c->text.empty() && c->text.back() != u' ' && code != u' ') {
        const float gap = static_cast<float>(x - c->gapRight);
        // A negative smallestGap means none has been recorded yet; overlapping glyphs count as a
        // gap of 0.
        if (smallestGap < 0 || smallestGap > gap) smallestGap = std::max(0.0f, gap);
        if (gap > largestGap) largestGap = std::max(0.0f, gap);
      }
    }
  }

  const std::size_t index = c->text.size();
  if (index < kBreaksRecordedChars) {
    // Brings the records back in step with the text: inserted spaces get zero entries, and entries
    // of removed characters are dropped.
    charXRecord.resize(index);
    charWidthRecord.resize(index);
    charXRecord.push_back(glyph.x);
    charWidthRecord.push_back(glyph.width);
  }
  // A letter drawn after the right-to-left mark that sits on it goes before the mark.
  const std::size_t place = runChanged || glyph.rotation != 0 ? index : c->PlaceBeforeShownMarks(code, x, w);
  if (place < index) {
    c->InsertChar(place, code, facts.fontIndex, static_cast<float>(placeX));
    if (charXRecord.size() == c->text.size() && charWidthRecord.size() == charXRecord.size()) {
      const auto from = static_cast<std::ptrdiff_t>(place);
      // The glyph's record was appended at the end; the rotation moves it to the place the
      // character took in the text.
      std::rotate(charXRecord.begin() + from, charXRecord.end() - 1, charXRecord.end());
      std::rotate(charWidthRecord.begin() + from, charWidthRecord.end() - 1, charWidthRecord.end());
    }
  } else {
    c->PushBackChar(code, facts.fontIndex, static_cast<float>(placeX), true);
  }
  if (runChanged) {
    // `index` was read after the spaces went in, and a glyph that opens or extends a run is placed
    // at the end, so this is its position in the text.
    const auto at = static_cast<std::int32_t>(index);
    if (runExtended) {
      c->scriptRuns.back().last = at;
    } else {
      c->scriptRuns.push_back({at, at, raised});
    }
  }
  if (starFollows) c->charFonts.front() = c->charFonts.back();
  c->lastHeight = glyph.height;

  c->gapRight = static_cast<float>(glyph.rotation > 0 ? std::max(c->left + distance + w, double(c->textRight))
                                                      : std::max(x + w, double(c->textRight)));
  // A space moves gapRight but not textRight, so the text still ends at its last visible glyph.
  if (!white || keepAll) c->textRight = c->gapRight;
  if (!white || keepAll) {
    const auto count = static_cast<double>(c->text.size());
    const double width = glyph.fromOcr && code == u'.' ? double(c->textRight) - x : std::fabs(w);
    // A running average over all characters, spaces included: four characters averaging 5 and a
    // glyph of width 7 give (4 * 5 + 7) / 5 = 5.4.
    c->charWidth = static_cast<float>(((count - 1) * c->charWidth + width) / count);
    if (options.GetProcessHyperLinks()) MarkHyperlinkAnnotation(x + w / 2, y - h / 2);
  }
  if (overlaid) {
    c->isOverlay = true;
    c->overlaidToken = overlaid;
  }
  return true;
}

}  // namespace Velmora::Tolk
