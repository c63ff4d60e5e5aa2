/*
 * Cleans up a table's tokens in separate passes over one doubly linked list. The passes share no
 * state but the tokens, whose row and column numbers, edges, text and selected flag they change. A
 * deselected token stays in the list and fails the live-token test, while merging rows or currency
 * symbols can delete tokens, so pointers kept across those calls may dangle. Passes that work row
 * by row need the tokens of a row to be adjacent. The marking run of the currency pass stores a
 * kind on the follower that a later merging run can turn back into text.
 */
#include "engine/writers/spreadsheet/tokengrid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "engine/base/numbertext.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

bool GridIsNumber(const std::u16string& text, bool europNumbers) {
  return ClassifyNumericText(text, false, 0, europNumbers) == 1;
}

bool GridBetween(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Takes `token` out of its list, keeping `first` on the list's head.
void GridUnlink(Token*& first, Token* token) {
  if (token->previous) token->previous->next = token->next;
  if (token->next) token->next->previous = token->previous;
  if (first == token) first = token->next;
  token->next = token->previous = nullptr;
}

// Links `token` in front of `before`.
void GridInsertBefore(Token*& first, Token* before, Token* token) {
  token->previous = before->previous;
  token->next = before;
  if (before->previous) before->previous->next = token;
  before->previous = token;
  if (first == before) first = token;
}

void GridInsertAfter(Token* after, Token* token) {
  token->previous = after;
  token->next = after->next;
  if (after->next) after->next->previous = token;
  after->next = token;
}

// The live text tokens of the row of `start`, from it on up to the first live token of another
// row.
std::vector<Token*> GridRowFrom(Token* start) {
  // `start` itself is in the result if it is live, so a caller starting from a live token may use
  // the last element unchecked.
  std::vector<Token*> row;
  const std::int32_t index = start->lineIndex;
  for (Token* t = start; t; t = t->next) {
    if (!IsGridWordToken(*t)) continue;
    if (t->lineIndex != index) break;
    row.push_back(t);
  }
  return row;
}

// More than three blanks in a row between positions 2 and length - 3 of the text.
bool GridHasWideGap(const std::u16string& text) {
  std::int32_t blanks = 0;
  for (std::size_t i = 2; i + 2 < text.size(); ++i) {
    if (text[i] == u' ') {
      if (++blanks > 3) return true;
    } else {
      blanks = 0;
    }
  }
  return false;
}

}  // namespace

bool IsGridWordToken(const Token& token) {
  return token.isSelected && token.kind == Token::kText && !token.object && !token.isBlank;
}

// averageHeight takes over when top and baseline coincide or are inverted and give no positive
// height.
double GridFontSize(const Token& token) {
  const double size = double(token.baseline) - token.top;
  return size > 0 ? size : token.averageHeight;
}

bool IsLeaderChar(char16_t c) { return c == u',' || c == u'-' || c == u'.' || c == u'_'; }

char16_t CurrencySymbolOfKind(std::int32_t kind) {
  switch (kind) {
    case 1:
      return u'$';
    case 2:
      return u'\u00A3';
    case 3:
      return u'\u00A5';
    case 4:
      return u'\u20AC';
    default:
      return 0;
  }
}

// The second range is the Latin-1 letters; 215 and 247 are the multiplication and division signs
// among them.
bool IsGridLetter(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  return c >= 192 && c <= 255 && c != 215 && c != 247;
}

// Ends a token just before the next one in its row when they overlap: for a token from 10 to 52
// and a next left edge at 50, the right edge becomes 49.9. Tokens starting within 1.5 of each
// other are left, as trimming would leave almost no width.
void TrimOverlappingTokenEdges(Token* first) {
  Token* previous = nullptr;
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t)) continue;
    if (previous && previous->lineIndex == t->lineIndex && t->left - 0.1f <= previous->right &&
        t->left > previous->left + 1.5f) {
      previous->right = t->left - 0.1f;
    }
    previous = t;
  }
}

// Deselects rows made up entirely of leader characters and closes the gap in the row numbers. A
// row's verdict is known when the next row begins, or after the loop for the last one.
void DropLeaderRows(Token* first) {
  std::int32_t dropped = 0;
  std::int32_t followed = -1;
  bool candidate = false;
  Token* rowFirst = nullptr;
  Token* rowLast = nullptr;
  // Relies on `followed` still being the number of the row to drop, so it must run before the new
  // row is recorded.
  const auto drop = [&] {
    for (Token* t = rowLast; t; t = t->previous) {
      if (IsGridWordToken(*t) && t->lineIndex == followed) t->isSelected = false;
      if (t == rowFirst) break;
    }
    ++dropped;
  };
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t)) continue;
    if (t->lineIndex > 0) t->lineIndex -= dropped;
    if (t->lineIndex > 0 && t->lineIndex != followed) {
      if (candidate) {
        drop();
        // The subtraction above used the count from before this drop, so the token opening the new
        // row needs one more. If row 2 is dropped, the first token of row 3 becomes 2 here and the
        // rest of that row through `dropped`.
        t->lineIndex -= 1;
      }
      followed = t->lineIndex;
      rowFirst = t;
      candidate = t->text.empty() || IsLeaderChar(t->text.front());
    }
    if (t->lineIndex != followed) continue;
    rowLast = t;
    if (candidate && !t->text.empty() && !std::all_of(t->text.begin(), t->text.end(), IsLeaderChar)) {
      candidate = false;
    }
  }
  if (candidate) drop();
}

void StripLeadingDots(Token* first) {
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t)) continue;
    const bool dotted = t->text.size() >= 2 && t->text[0] == u'.' && t->text[1] == u'.';
    // A single leading dot, as in ".5", stays unless the token is flagged as following a leader.
    if (!t->followsLeader && !dotted) continue;
    // A token of dots alone is left whole, because stripping it would leave an empty text.
    if (std::all_of(t->text.begin(), t->text.end(), [](char16_t c) { return c == u'.'; })) continue;
    while (!t->text.empty() && t->text.front() == u'.') t->RemoveFirstChar();
  }
}

void MakeRowIndicesIncrease(Token* first) {
  std::int32_t current = -1;
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t)) continue;
    if (t->lineIndex <= 0 || t->lineIndex == current) continue;
    // A number lower than the one before it is raised to one more than that: 3, 5, 4 becomes 3, 5,
    // 6.
    if (t->lineIndex < current) t->lineIndex = current + 1;
    current = t->lineIndex;
  }
}

// In "12.5% $ 300" the percent sign is character 4 and the cut is made at the x of character 6,
// the dollar sign. The part before must be a number or "-", and what follows the dollar sign a
// number or nothing; otherwise the token stays whole.
void SplitPercentBeforeDollar(const TokenGridContext& context, Token* first) {
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t) || t->text.size() <= 4) continue;
    const std::u16string& text = t->text;
    const std::size_t percent = text.find(u'%');
    if (percent == std::u16string::npos || percent + 2 >= text.size() || text[percent + 1] != u' ') continue;
    const std::u16string before = text.substr(0, percent);
    if (!((!before.empty() && GridIsNumber(before, context.europNumbers)) || before == u"-")) continue;
    std::u16string rest = text.substr(percent + 2);
    rest.erase(
        0, rest.find_first_not_of(u' ') == std::u16string::npos ? rest.size() : rest.find_first_not_of(u' '));
    if (rest.empty() || rest.front() != u'$') continue;
    rest.erase(0, 1);
    const std::size_t start = rest.find_first_not_of(u' ');
    rest.erase(0, start == std::u16string::npos ? rest.size() : start);
    if (!rest.empty() && !GridIsNumber(rest, context.europNumbers)) continue;
    if (percent + 2 < t->charX.size()) Token::Split(t, t->charX[percent + 2], false);
  }
}

// Joins a currency symbol to the token after it. With markOnly the symbol token is deselected and
// its kind stored on the follower; otherwise the follower is merged into the symbol token and
// deleted. A merging run also adds the symbol for a stored kind to a text that lacks one. The
// result counts matched symbols, even where MergeTokens then fails.
std::int32_t MergeCurrencySymbols(const TokenGridContext& context, Token* first, bool markOnly,
                                  bool anyFollower) {
  if (context.keepSeparateUSD) return 0;
  std::int32_t count = 0;
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t) || t->text.empty()) continue;
    std::int32_t kind = GetCurrencySymbolKind(t->text.back());
    Token* n = t->next;
    const double middle = (double(t->top) + t->baseline) / 2;
    // Both count as one line if the symbol's middle falls between the follower's top and baseline.
    // The follower may start up to 1 before the symbol's right edge.
    if (kind >= 1 && kind <= 4 && n && n->isSelected && GridBetween(middle, n->top, n->baseline) &&
        t->right - 1 <= n->left) {
      if (std::any_of(n->text.begin(), n->text.end(),
                      [&](char16_t c) { return GetCurrencySymbolKind(c) == kind; }))
        continue;
      if (!anyFollower && !GridIsNumber(n->text, context.europNumbers)) continue;
      const bool plainPrefix =
          std::all_of(t->text.begin(), t->text.end() - 1, [](char16_t c) { return c == u'.' || c == u' '; });
      // Text before the symbol rules out a join unless it is dots and blanks, or the token is "US"
      // and one symbol, which counts as the dollar kind.
      if (!plainPrefix) {
        if (t->text.size() == 3 && t->text[0] == u'U' && t->text[1] == u'S') {
          kind = 1;
        } else {
          if (markOnly && n->currencyKind != 0) t->isSelected = false;
          continue;
        }
      }
      ++count;
      if (markOnly) {
        t->isSelected = false;
        n->currencyKind = kind;
        continue;
      }
      while (t->text.size() > 1) t->RemoveLastChar();
      t->text[0] = CurrencySymbolOfKind(kind);
      if (context.analyser && context.analyser->MergeTokens(t, n)) {
        t->next = n->next;
        if (n->next) n->next->previous = t;
        delete n;
      }
    } else if (!markOnly && t->currencyKind >= 1 && t->currencyKind <= 4 && context.analyser) {
      if (std::any_of(t->text.begin(), t->text.end(), [](char16_t c) {
            const int k = GetCurrencySymbolKind(c);
            return k >= 1 && k <= 4;
          }))
        continue;
      // This is a copy of `t`, so its links and per-character data are cleared before it is used
      // for the merge. It is placed one character width to the left: for a left edge of 100 and a
      // width of 6, from 94 to 99.
      Token symbol(*t);
      symbol.next = symbol.previous = symbol.previousKept = symbol.overlaidToken = nullptr;
      symbol.left = t->left - t->charWidth;
      symbol.right = symbol.textRight = symbol.gapRight = t->left - 1;
      const std::int32_t font = t->charFonts.empty() ? 0 : t->charFonts.front();
      symbol.text.clear();
      symbol.charX.clear();
      symbol.charFonts.clear();
      symbol.scriptRuns.clear();
      symbol.linkCount = 0;
      symbol.PushBackChar(CurrencySymbolOfKind(t->currencyKind), font, t->left, false);
      symbol.isBlank = false;
      context.analyser->MergeTokens(t, &symbol);
    }
  }
  return count;
}

// Folds a row into the one above when they lie less than 0.6 font sizes apart and their tokens
// keep clear of each other sideways. At size 10 that means under 6 in height and at least 3
// between tokens. Moved tokens are sorted in by left edge, and later rows go up one number.
void MergeCloseRows(const TokenGridContext& context, Token*& first) {
  Token* prevRowFirst = nullptr;
  double prevLineY = -1;
  std::int32_t lastRow = -1;
  Token* t = first;
  while (t) {
    if (!IsGridWordToken(*t) || t->lineIndex <= 0 || t->lineIndex <= lastRow) {
      t = t->next;
      continue;
    }
    Token* f = t;
    const std::int32_t fRow = f->lineIndex;
    const double y = f->linePosition;
    const std::vector<Token*> row = GridRowFrom(f);
    // The next row has to be found before tokens are moved, because moving rewrites the links this
    // search follows.
    Token* after = row.back()->next;
    while (after && !(IsGridWordToken(*after) && after->lineIndex != fRow)) after = after->next;
    const double distance = y - prevLineY;
    bool merge = prevLineY > 0 && prevRowFirst && prevRowFirst->previous && distance > 0 &&
                 distance < 0.6 * GridFontSize(*f);
    std::vector<Token*> above;
    if (merge) {
      above = GridRowFrom(prevRowFirst);
      for (const Token* r : row) {
        for (const Token* s : above) {
          const double m = 0.3 * std::max(GridFontSize(*r), GridFontSize(*s));
          if ((s->left < r->right + m && r->left - m < s->right) ||
              (r->left < s->right + m && r->right > s->left - m))
            merge = false;
        }
      }
    }
    if (merge) {
      for (Token* u = f; u; u = u->next) {
        if (u->lineIndex > 0) u->lineIndex -= 1;
      }
      const std::int32_t aboveRow = prevRowFirst->lineIndex;
      const std::int32_t abovePosition = prevRowFirst->linePosition;
      for (Token* moved : row) {
        moved->linePosition = abovePosition;
        GridUnlink(first, moved);
        Token* joined = nullptr;
        std::size_t at = above.size();
        for (std::size_t k = 0; k < above.size(); ++k) {
          if (above[k]->columnIndex == moved->columnIndex) joined = above[k];
          if (above[k]->left > moved->left) {
            at = k;
            break;
          }
        }
        if (at < above.size()) {
          GridInsertBefore(first, above[at], moved);
        } else {
          GridInsertAfter(above.back(), moved);
        }
        above.insert(above.begin() + static_cast<std::ptrdiff_t>(at), moved);
        if (at == 0) prevRowFirst = moved;
        // Outside custom mode the column numbers give way. If columns 1, 2, 3 get another 2 set in
        // after the second token, the row becomes 1, 2, 3, 4.
        if (!context.customMode) {
          Token* b = moved->previous;
          if (b && b->kind == Token::kText && b->lineIndex == aboveRow &&
              b->columnIndex >= moved->columnIndex)
            moved->columnIndex = b->columnIndex + 1;
          for (Token* u = moved->next; u && u->kind == Token::kText && u->lineIndex == aboveRow;
               u = u->next) {
            if (u->previous->columnIndex >= u->columnIndex) u->columnIndex = u->previous->columnIndex + 1;
          }
        } else if (joined && context.analyser && context.analyser->MergeTokens(moved, joined)) {
          // In custom mode column numbers are kept, so two tokens of the same column become one.
          // The absorbed token has to leave prevRowFirst, `above` and the list before it is
          // deleted.
          if (joined == prevRowFirst) prevRowFirst = moved;
          above.erase(std::find(above.begin(), above.end(), joined));
          GridUnlink(first, joined);
          delete joined;
        }
      }
      // prevLineY keeps the upper row's height, so a third row is measured from there: with rows
      // at 100, 105 and 110 and size 10, the second can join and the third stays.
      lastRow = f->lineIndex;
    } else {
      prevRowFirst = f;
      prevLineY = y;
      lastRow = fRow;
    }
    t = after;
  }
}

// Treats two neighbouring columns whose extents overlap by looking for a gap that leaves each
// token wholly on one side, then renumbering tokens to match.
void SeparateOverlappingColumns(Token* first) {
  constexpr std::int32_t kColumns = 250;
  std::vector<double> minLeft(kColumns, -1), maxRight(kColumns, -1);
  std::vector<Token*> minToken(kColumns, nullptr), maxToken(kColumns, nullptr);
  std::int32_t maxColumn = 0;
  const auto counts = [](const Token& t) { return t.left >= 0 && t.right - t.left > 1; };
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t) || t->columnIndex < 0 || t->columnIndex >= kColumns || !counts(*t)) continue;
    const auto c = static_cast<std::size_t>(t->columnIndex);
    if (minLeft[c] < 0 || t->left < minLeft[c]) {
      minLeft[c] = t->left;
      minToken[c] = t;
    }
    if (maxRight[c] < 0 || t->right > maxRight[c]) {
      maxRight[c] = t->right;
      maxToken[c] = t;
    }
    maxColumn = std::max(maxColumn, t->columnIndex);
  }
  std::int32_t i = 1;
  while (i < maxColumn) {
    const auto a = static_cast<std::size_t>(i);
    const auto b = a + 1;
    bool separated = false;
    bool go = minLeft[a] >= 0 && minLeft[b] >= 0 && minLeft[b] < maxRight[a];
    // The pair is left alone if a further column on either side also overlaps column i, since
    // renumbering these two wouldn't settle that.
    for (std::size_t j = a + 2; go && j < kColumns; ++j) {
      if (minLeft[j] >= 0 && minLeft[j] < maxRight[a]) go = false;
    }
    for (std::size_t j = 0; go && j < a; ++j) {
      if (maxRight[j] >= 0 && maxRight[j] > minLeft[a]) go = false;
    }
    if (go) {
      // h is the right edge of the left group and m the left edge of the right group. With tokens
      // 10 to 40 and 60 to 90 in column i, and 55 to 80 and 62 to 95 in the next, h starts at 40
      // and m at 62. m falls to 55, the gap from 40 to 55 remains, and the 60 to 90 token is due
      // to move right.
      double h = minToken[a]->right;
      double m = maxToken[b]->left;
      std::vector<Token*> pair;
      for (Token* t = first; t; t = t->next) {
        if (IsGridWordToken(*t) && (t->columnIndex == i || t->columnIndex == i + 1) && t->left > 0 &&
            t->right - t->left > 1)
          pair.push_back(t);
      }
      bool fits = m >= h;
      for (Token* t : pair) {
        if (!fits) break;
        if (t->left < h || t->right <= m) {
          h = std::max(h, double(t->right));
        } else {
          m = std::min(m, double(t->left));
        }
        if (h > m) fits = false;
      }
      if (fits) {
        std::map<std::int32_t, std::multiset<std::int32_t>> rows;
        for (Token* t : pair) rows[t->columnIndex].insert(t->lineIndex);
        for (Token* t : pair) {
          const std::int32_t target = t->right <= m ? i : i + 1;
          if (target == t->columnIndex || target <= 0) continue;
          // A token stays put if its row already has one in the target column. `rows` follows each
          // move, so two tokens can't be moved into the same place.
          if (rows[target].count(t->lineIndex) != 0) continue;
          rows[t->columnIndex].erase(rows[t->columnIndex].find(t->lineIndex));
          rows[target].insert(t->lineIndex);
          t->columnIndex = target;
        }
        separated = true;
      }
    }
    // The extents were taken before tokens moved, so the next pair must not share a column with a
    // separated one.
    i += separated ? 2 : 1;
  }
}

// A token alone in its row and numbered 1 takes the column of a token in the row above that starts
// at nearly the same place. At size 10, a left edge at 205 matches one at 200 if the token before
// that one ends left of 205.
void AlignLastTokenUnderColumn(Token* first) {
  for (Token* t = first; t; t = t->next) {
    if (!IsGridWordToken(*t) || t->columnIndex != 1) continue;
    Token* p = t->previous;
    if (!p || p->lineIndex != t->lineIndex - 1) continue;
    if (t->next && t->next->lineIndex <= t->lineIndex) continue;
    const std::int32_t above = p->lineIndex;
    for (; p && p->lineIndex == above; p = p->previous) {
      const Token* before = p->previous;
      const bool firstOfRow = !before || before->lineIndex != above;
      if (std::fabs(double(p->left) - t->left) < GridFontSize(*t) &&
          (firstOfRow || t->left > before->right)) {
        t->columnIndex = p->columnIndex;
        break;
      }
    }
  }
}

// Cuts a token at its first run of more than three blanks, so "Net", five blanks and "450" is cut
// at character 8. A nearby token with nearly the same edges and no such gap prevents the cut.
bool SplitTokensAtWideGaps(Token* first) {
  const auto eligible = [](const Token& t) {
    return t.isSelected && t.kind == Token::kText && t.text.size() > 7;
  };
  // The tokens that may stop a split, by whole left edge, each bucket in baseline order, so that
  // a token meets only those near it.
  std::map<std::int64_t, std::vector<Token*>> buckets;
  const auto byBaseline = [](const Token* a, const Token* b) { return a->baseline < b->baseline; };
  const auto add = [&](Token* t) {
    std::vector<Token*>& bucket = buckets[static_cast<std::int64_t>(std::floor(t->left))];
    bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), t, byBaseline), t);
  };
  for (Token* t = first; t; t = t->next) {
    if (eligible(*t)) add(t);
  }
  bool split = false;
  for (Token* r = first; r; r = r->next) {
    if (!eligible(*r)) continue;
    const std::u16string& text = r->text;
    std::size_t j = 0;
    std::int32_t blanks = 0;
    for (std::size_t i = 2; i + 2 < text.size(); ++i) {
      if (text[i] == u' ') {
        ++blanks;
      } else if (blanks > 3) {
        j = i;
        break;
      } else {
        blanks = 0;
      }
    }
    if (j == 0) continue;
    const double reach = 3 * GridFontSize(*r);
    bool aligned = true;
    // This range takes in the buckets that could hold a left edge within 5; the exact distances
    // are checked below.
    const auto from = buckets.lower_bound(static_cast<std::int64_t>(std::floor(r->left - 5.0)));
    const auto to = buckets.upper_bound(static_cast<std::int64_t>(std::floor(r->left + 5.0)));
    for (auto bucket = from; bucket != to && aligned; ++bucket) {
      const std::vector<Token*>& near = bucket->second;
      auto p = std::lower_bound(near.begin(), near.end(), r->baseline - reach,
                                [](const Token* t, double y) { return t->baseline <= y; });
      for (; p != near.end() && (*p)->baseline < r->baseline + reach; ++p) {
        const Token& q = **p;
        if (eligible(q) && std::fabs(double(q.left) - r->left) < 5 &&
            std::fabs(double(q.right) - r->right) < 5 && !GridHasWideGap(q.text)) {
          aligned = false;
          break;
        }
      }
    }
    if (!aligned || j >= r->charX.size()) continue;
    if (!Token::Split(r, r->charX[j], false)) continue;
    while (r->text.size() > 1 && r->text.back() == u' ') r->RemoveLastChar();
    // The new right part is registered so that tokens visited later are compared with it as well.
    if (r->next && eligible(*r->next)) add(r->next);
    split = true;
  }
  return split;
}

// A negative b switches off the height limit; otherwise the token's middle must lie between a and
// b, in either order. A single leader character isn't content, but a longer text is, whatever its
// characters.
bool HasContentTokens(Token* first, std::int32_t a, std::int32_t b) {
  for (Token* t = first; t; t = t->next) {
    if (t->kind != Token::kText || t->object || !t->isSelected || t->lineIndex < 1) continue;
    if (b >= 0 && !GridBetween((double(t->baseline) + t->top) / 2, a, b)) continue;
    if (t->text.size() > 1) return true;
    if (t->text.size() == 1 && !IsLeaderChar(t->text[0])) return true;
  }
  return false;
}

// Returns 0 for text that doesn't fit, 1 for a number without a grouping point and 2 for one with
// it. "1.234,56" has its point at 1 and its comma at 5, a distance of 4, and gives 2. "1.234" also
// gives 2, "12,5" gives 1 and "12.5" gives 0.
std::int32_t IsEuropeanGroupedNumber(const std::u16string& text) {
  if (text.empty()) return 0;
  std::ptrdiff_t point = -1, comma = -1, digit = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (c == u'.') {
      point = at;
    } else if (c == u',') {
      if (comma > 0) return 0;
      if (comma < 0) comma = at;
    } else if (c >= u'0' && c <= u'9') {
      digit = at;
    } else if (IsGridLetter(c)) {
      return 0;
    }
  }
  if (digit < 0) return 0;
  if (comma < 0) return point <= 0 ? 1 : (digit - point == 3 ? 2 : 0);
  if (comma > 0) return point <= 0 ? 1 : (comma - point == 4 ? 2 : 0);
  return point > 0 ? 2 : 1;
}

}  // namespace Velmora::Tolk
