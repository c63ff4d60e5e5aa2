#pragma once
// The passes that repair the cell grid the layout analysis leaves on a page's tokens before the
// spreadsheet writer places them: currency symbols joined to their amounts, percent values split
// from dollar amounts, leader rows dropped, rows put in increasing order, close rows merged,
// overlapping columns separated, a lone trailing token moved under its column; and the page
// preparation steps (wide gaps, filler tokens, content bands, skipped edge columns).
//
// Each pass walks a token list from its first token and looks only at live text tokens: selected
// text tokens that carry characters. Row indices are the tokens' lineIndex (1-based, 0 or less
// in no row), column indices their columnIndex.
#include <cstdint>
#include <string>

namespace Velmora::Tolk {

class Page;
class Token;
class Tokenizer;

// What the passes need to know of the conversion.
struct TokenGridContext {
  // Joins tokens (the currency and close-row merges); may be null for the other passes.
  Tokenizer* analyser = nullptr;
  // Numbers use the decimal comma (option EuropNumbers).
  bool europNumbers = false;
  // Currency symbols stay tokens of their own (option KeepSeparateUSD).
  bool keepSeparateUSD = false;
  // The document is in custom spreadsheet mode.
  bool customMode = false;
};

// A selected text token with characters: the only kind the passes and the placement handle.
bool IsGridWordToken(const Token& token);
// The token's font size in points: from its top to its baseline.
double GridFontSize(const Token& token);
// ',' '-' '.' '_'.
bool IsLeaderChar(char16_t c);
// The four symbols written for currency kinds 1 to 4 ('$', pound, yen, euro); 0 otherwise.
char16_t CurrencySymbolOfKind(std::int32_t kind);

void TrimOverlappingTokenEdges(Token* first);
// Deselects the rows made only of leader characters and closes the gap in the row numbers.
void DropLeaderRows(Token* first);
// Takes the leading dots off a token that follows a leader or begins with two dots, unless the
// token is dots only.
void StripLeadingDots(Token* first);
void MakeRowIndicesIncrease(Token* first);
void SplitPercentBeforeDollar(const TokenGridContext& context, Token* first);
// The mark phase (markOnly) deselects a currency symbol in front of an amount and gives the
// amount its currency kind; the merge phase puts the symbol back in front of the amount's text.
// Answers the number of symbols handled; 0 with keepSeparateUSD.
std::int32_t MergeCurrencySymbols(const TokenGridContext& context, Token* first, bool markOnly,
                                  bool anyFollower);
// Joins a row into the one above when its line lies closer than 0.6 of its font size and no two
// of their tokens collide. Tokens are relinked; `first` follows when the list's head changes.
void MergeCloseRows(const TokenGridContext& context, Token*& first);
void SeparateOverlappingColumns(Token* first);
void AlignLastTokenUnderColumn(Token* first);

// Splits tokens holding two columns apart by more than three blanks; true when one was split.
bool SplitTokensAtWideGaps(Token* first);
// Whether the band between a and b (b negative: the whole page) holds a token with more than a
// lone leader character.
bool HasContentTokens(Token* first, std::int32_t a, std::int32_t b);

// Whether a number text uses '.' for thousands and ',' for decimals: 2 when its separators say
// so, 1 when it holds nothing against it (no '.' beyond the first character), 0 otherwise.
std::int32_t IsEuropeanGroupedNumber(const std::u16string& text);
// Letters as the layout analysis classifies them: ASCII and Latin-1 letters.
bool IsGridLetter(char16_t c);

}  // namespace Velmora::Tolk
