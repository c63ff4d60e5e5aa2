/*
 * Builds, copies, edits and cuts the tokens of a page's text. The text and its two per-character
 * lists, fonts and left edges, run in parallel: an edit checks that their lengths agree, changes
 * all three, and shifts the script runs to match. Apart from RemoveLastChar, the single-character
 * edits leave the token's box alone, so callers such as RemoveLeadingChar and Split set the edges
 * once the characters are gone. Split links a full copy after the token and then trims both halves
 * with the same removals.
 */
#include "engine/layout/token.h"

#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/base/texthelpers.h"
#include "engine/layout/charnormalise.h"
#include "engine/document/page.h"

namespace Velmora::Tolk {

namespace {

// A token keeps room for a word's worth of characters from the start.
constexpr std::size_t kReservedChars = 50;

}  // namespace

Token::Token() : Token(kText, 0, 0, 0, 0, false) {}

// The three right edges are set in the initialiser list because Initialize, called here with
// rotation 0, takes `right` for a rotated token only and does not touch textRight or gapRight.
Token::Token(std::int32_t kind_, float left_, float baseline_, float right_, float top_, bool fromPlainText_)
    : right(right_), textRight(right_), gapRight(right_) {
  text.reserve(kReservedChars);
  charFonts.reserve(kReservedChars);
  charX.reserve(kReservedChars);
  Initialize(kind_, left_, baseline_, right_, top_, fromPlainText_, 0, -1, 0);
}

// Puts the content of `other` into a token that keeps its own place in the list. The fields are
// copied one by one, so a new field has to be added here by hand, while the defaulted copy
// constructor picks it up by itself. An object is shared with `other`, not duplicated.
Token& Token::operator=(const Token& other) {
  if (this == &other) return *this;
  text.clear();
  charFonts.clear();
  charX.clear();
  scriptRuns.clear();
  Token* const keptNext = next;
  Token* const keptPrevious = previous;
  Token* const keptPreviousKept = previousKept;
  Token* const keptOverlaid = overlaidToken;
  const bool keptOverlay = isOverlay;
  kind = other.kind;
  isBlank = other.isBlank;
  isApart = other.isApart;
  isSelected = other.isSelected;
  leaderKind = other.leaderKind;
  dateSerial = other.dateSerial;
  text = other.text;
  charFonts = other.charFonts;
  charX = other.charX;
  fontIndex = other.fontIndex;
  averageHeight = other.averageHeight;
  scaleOffset = other.scaleOffset;
  scale = other.scale;
  left = other.left;
  right = other.right;
  textRight = other.textRight;
  gapRight = other.gapRight;
  baseline = other.baseline;
  top = other.top;
  drawOrder = other.drawOrder;
  rotation = other.rotation;
  charWidth = other.charWidth;
  lastHeight = other.lastHeight;
  isParagraphLine = other.isParagraphLine;
  columnParagraphIndex = other.columnParagraphIndex;
  columnParagraphMark = other.columnParagraphMark;
  blockIndex = other.blockIndex;
  lineIndex = other.lineIndex;
  linePosition = other.linePosition;
  columnIndex = other.columnIndex;
  paragraphColumn = other.paragraphColumn;
  isMarked = other.isMarked;
  isNumber = other.isNumber;
  followsLeader = other.followsLeader;
  leaderEnd = other.leaderEnd;
  structureValue = other.structureValue;
  headerFooterKind = other.headerFooterKind;
  gridTableIndex = other.gridTableIndex;
  linkCount = other.linkCount;
  linkIndex = other.linkIndex;
  links[0] = other.links[0];
  links[1] = other.links[1];
  scriptRuns = other.scriptRuns;
  columnAlignment = other.columnAlignment;
  alignment = other.alignment;
  fromPlainText = other.fromPlainText;
  object = other.object;
  colour = other.colour;
  backColour = other.backColour;
  hasBackColour = other.hasBackColour;
  cropLeft = other.cropLeft;
  cropTop = other.cropTop;
  cropWidth = other.cropWidth;
  cropHeight = other.cropHeight;
  sourceIndex = other.sourceIndex;
  isFromImage = other.isFromImage;
  measuredWidth = other.measuredWidth;
  paragraphBreak = other.paragraphBreak;
  blockEnd = other.blockEnd;
  isFixed = other.isFixed;
  currencyKind = other.currencyKind;
  isExcluded = other.isExcluded;
  next = keptNext;
  previous = keptPrevious;
  previousKept = keptPreviousKept;
  overlaidToken = keptOverlaid;
  isOverlay = keptOverlay;
  return *this;
}

void Token::Initialize(std::int32_t kind_, float left_, float baseline_, float right_, float top_,
                       bool fromPlainText_, std::int32_t drawOrder_, std::int32_t sourceIndex_,
                       std::int32_t rotation_) {
  kind = kind_;
  object.reset();
  backColour = 0;
  hasBackColour = false;
  leaderKind = 0;
  fromPlainText = fromPlainText_;
  next = previous = previousKept = overlaidToken = nullptr;
  text.clear();
  charFonts.clear();
  charX.clear();
  fontIndex = 0;
  left = left_;
  baseline = baseline_;
  top = top_;
  if (rotation_ != 0) right = right_;
  isBlank = true;
  isApart = false;
  dateSerial = -1;
  blockIndex = lineIndex = linePosition = columnIndex = -1;
  charWidth = 0;
  lastHeight = 0;
  drawOrder = drawOrder_;
  rotation = rotation_;
  averageHeight = 0;
  scaleOffset = 0;
  cropLeft = cropTop = 0;
  // Offsets of 0 with extents of 1 show the whole box of an object token.
  cropWidth = cropHeight = 1;
  paragraphColumn = 1;
  columnParagraphIndex = columnParagraphMark = structureValue = 0;
  columnAlignment = alignment = 0;
  sourceIndex = sourceIndex_;
  isFromImage = false;
  isOverlay = false;
  // A negative value means no dot leader yet; ContinueToken tests the sign before it cuts a leader
  // off the text.
  leaderEnd = -1.0f;
  headerFooterKind = 0;
  gridTableIndex = -1;
}

// Runs before an edit touches anything, so lists that have already drifted apart raise an error
// instead of being indexed past the end of the shorter one.
void Token::CheckLists(const char* function, int line) const {
  if (text.size() != charFonts.size() || text.size() != charX.size())
    throw Error(function, ERR_INCONSISTENCY, line);
}

// An insertion at k moves the runs from k on up by one; a run that holds k and starts before
// it takes the new character in, so that it keeps covering its own characters.
void Token::RunsAfterInsertion(std::int32_t index) {
  // With a run 2 to 4: an insertion at 2 gives 3 to 5, at 3 gives 2 to 5, and at 5 leaves it
  // alone, since a character right after a run does not belong to it.
  for (ScriptRun& run : scriptRuns) {
    if (run.first >= index) {
      ++run.first;
      ++run.last;
    } else if (run.last >= index) {
      ++run.last;
    }
  }
}

// A removal at k moves the runs after k down by one and shortens a run that holds k; a run of
// only that character goes.
void Token::RunsAfterRemoval(std::int32_t index) {
  // With a run 2 to 4: a removal at 1 gives 1 to 3, at 2 or 4 gives 2 to 3, and at 5 changes
  // nothing.
  for (ScriptRun& run : scriptRuns) {
    if (run.first > index) {
      --run.first;
      --run.last;
    } else if (run.last >= index) {
      --run.last;
    }
  }
  // A run 3 to 3 that loses character 3 has become 3 to 2, which is how an emptied run is
  // recognised.
  std::erase_if(scriptRuns, [](const ScriptRun& run) { return run.last < run.first; });
}

void Token::PushBackChar(char16_t character, std::int32_t font, float x, bool keepRuns) {
  CheckLists("Velmora::Tolk::Token::PushBackChar", __LINE__);
  text.push_back(character);
  charFonts.push_back(font);
  charX.push_back(x);
  // A run within the old text ends before the new index, so appending does not extend it; a caller
  // that adds a script character must lengthen or open the run itself, as ContinueToken does.
  if (keepRuns) RunsAfterInsertion(static_cast<std::int32_t>(text.size() - 1));
}

void Token::InsertChar(std::size_t index, char16_t character, std::int32_t font, float x) {
  static constexpr const char* kFunction = "Velmora::Tolk::Token::InsertChar";
  CheckLists(kFunction, __LINE__);
  // An index equal to the length is allowed and appends.
  if (index > text.size()) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  text.insert(text.begin() + static_cast<std::ptrdiff_t>(index), character);
  charFonts.insert(charFonts.begin() + static_cast<std::ptrdiff_t>(index), font);
  charX.insert(charX.begin() + static_cast<std::ptrdiff_t>(index), x);
  RunsAfterInsertion(static_cast<std::int32_t>(index));
}

std::size_t Token::PlaceBeforeShownMarks(char16_t character, double x, double width) const {
  std::size_t at = text.size();
  if (IsRightToLeftCombiningMark(character) || charX.size() != text.size()) return at;
  // Steps back over the marks at the end of the text while each starts within the glyph's width,
  // with 0.01 of slack on the left. A glyph at 100 of width 6 goes before a closing mark at 102,
  // but after one at 107.
  while (at > 0 && IsRightToLeftCombiningMark(text[at - 1]) && double(charX[at - 1]) >= x - 0.01 &&
         double(charX[at - 1]) <= x + std::fabs(width))
    --at;
  return at;
}

void Token::RemoveFirstChar() {
  static constexpr const char* kFunction = "Velmora::Tolk::Token::RemoveFirstChar";
  if (text.empty()) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  CheckLists(kFunction, __LINE__);
  text.erase(text.begin());
  charFonts.erase(charFonts.begin());
  charX.erase(charX.begin());
  RunsAfterRemoval(0);
}

void Token::RemoveLastChar() {
  static constexpr const char* kFunction = "Velmora::Tolk::Token::RemoveLastChar";
  if (text.empty()) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  CheckLists(kFunction, __LINE__);
  // Must be read before the lists shrink. The edge lands where the removed character started, so
  // any gap in front of that character stays inside the box.
  right = textRight = gapRight = charX.back();
  text.pop_back();
  charFonts.pop_back();
  charX.pop_back();
  // After the removal the new length equals the index the removed character had.
  RunsAfterRemoval(static_cast<std::int32_t>(text.size()));
}

void Token::RemoveChar(std::size_t index) {
  static constexpr const char* kFunction = "Velmora::Tolk::Token::RemoveChar";
  if (index >= text.size()) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  CheckLists(kFunction, __LINE__);
  const auto at = static_cast<std::ptrdiff_t>(index);
  text.erase(text.begin() + at);
  charFonts.erase(charFonts.begin() + at);
  charX.erase(charX.begin() + at);
  RunsAfterRemoval(static_cast<std::int32_t>(index));
}

// Every link range moves down with the characters. A link that held only the removed character
// goes (the second moving into the first place); one that started with it now starts with the
// new first character.
bool Token::RemoveLeadingChar() {
  if (text.empty() || isBlank) return false;
  // A script run at the very start blocks the removal, and the token stays untouched.
  for (const ScriptRun& run : scriptRuns) {
    if (run.first == 0) return false;
  }
  // Checked before the links change, so that an error leaves the link ranges and the text in
  // agreement.
  CheckLists("Velmora::Tolk::Token::RemoveLeadingChar", __LINE__);
  const std::int32_t count = std::clamp(linkCount, 0, 2);
  std::int32_t kept = 0;
  TokenLink moved[2];
  for (std::int32_t i = 0; i < count; ++i) {
    TokenLink link = links[i];
    if (link.lastChar <= 1) continue;
    // Ends count from 1: a link 3 to 8 becomes 2 to 7, and 1 to 5 becomes 1 to 4. The lower bound
    // of 1 keeps 0 free for "no link".
    link.firstChar = std::max(link.firstChar - 1, 1);
    link.lastChar -= 1;
    moved[kept++] = std::move(link);
  }
  links[0] = kept > 0 ? std::move(moved[0]) : TokenLink{};
  links[1] = kept > 1 ? std::move(moved[1]) : TokenLink{};
  linkCount = kept;
  RemoveFirstChar();
  // A token left without characters shrinks to zero width at its right edge.
  left = charX.empty() ? right : charX.front();
  return true;
}

double Token::GetDistanceToCharEdge(double x, std::int32_t direction) const {
  if (x < left || x > right) return -1;
  const std::size_t count = std::min(text.size(), charX.size());
  // The character x stands on: the last one starting at or left of it.
  std::ptrdiff_t at = -1;
  // Runs to the end instead of stopping at the first character beyond x, so the last match in text
  // order counts. `at` stays -1 when x lies before every character.
  for (std::size_t i = 0; i < count; ++i) {
    if (charX[i] <= x) at = static_cast<std::ptrdiff_t>(i);
  }
  if (at >= 0 && IsSpaceChar(text[static_cast<std::size_t>(at)])) return 0;
  // A character ends where the next one starts, the last one at the token's right edge.
  const auto endOf = [&](std::size_t i) { return i + 1 < count ? double(charX[i + 1]) : double(right); };
  if (direction < 0) {
    for (std::ptrdiff_t i = at; i >= 0; --i) {
      if (IsSpaceChar(text[static_cast<std::size_t>(i)])) return x - endOf(static_cast<std::size_t>(i));
    }
    return x - left;
  }
  for (std::size_t i = static_cast<std::size_t>(at + 1); i < count; ++i) {
    if (IsSpaceChar(text[i])) return double(charX[i]) - x;
  }
  return right - x;
}

double Token::GetGapToNextToken(Page& page) const {
  // Compares the line indices as they stand, so two neighbours that both still hold -1 count as
  // one line. Tokens that overlap give a negative gap.
  if (next && next->lineIndex == lineIndex) return double(next->left) - right;
  return double(page.GetWidth(true)) - right;
}

bool Token::Split(Token* token, float x, bool force) {
  if (!token || token->isBlank || !(x > token->left && x < token->right)) return false;
  const std::size_t count = token->text.size();
  if (count <= 1 || token->charX.size() != count || token->charFonts.size() != count) return false;
  const std::vector<float>& xs = token->charX;
  for (const float cx : xs) {
    if (cx < token->left || cx > token->right) return false;
  }
  if (!force) {
    // With the first two characters at 10 and 16 the step is 6, so x must be at least 13.6; this
    // keeps an unforced cut away from the first character.
    const double step = std::max(double(xs[1]) - xs[0], 0.0);
    if (x < xs[1] - 0.4 * step || x > xs[count - 1]) return false;
  }
  // Finds the character start nearest to x; that character opens the second half. With starts at
  // 10, 16, 22 and 28, x = 20 cuts before 22 and x = 18 before 16. If x is nearest to the first
  // character, `cut` reaches 0 and nothing is split.
  std::size_t cut = count - 1;
  for (; cut > 0; --cut) {
    if (x > xs[cut] || (x > xs[cut - 1] && double(x) - xs[cut - 1] > double(xs[cut]) - x)) break;
  }
  if (cut == 0) return false;

  // The copy constructor also takes over `next`, so the copy already points to the token's old
  // successor. The successor's back links are set before token->next is overwritten.
  auto* copy = new Token(*token);
  copy->previous = token;
  copy->previousKept = token;
  if (token->next) {
    token->next->previous = copy;
    token->next->previousKept = copy;
  }
  token->next = copy;
  for (std::size_t i = 0; i < cut; ++i) copy->RemoveFirstChar();
  while (!copy->text.empty() && IsSpaceChar(copy->text.front())) copy->RemoveFirstChar();
  // When only spaces followed the cut, the copy stays in the list as a blank token. Its left edge
  // is taken from the token's right edge before that is moved below.
  if (copy->text.empty()) {
    copy->isBlank = true;
    copy->left = token->right;
  } else {
    copy->left = copy->charX.front();
  }
  while (token->text.size() > cut) token->RemoveLastChar();
  // Overrides the edge left by RemoveLastChar and keeps the first half ending before the second:
  // at x itself, or 0.1 before the copy when x lies on or beyond the copy's start.
  token->right = x < copy->left ? x : copy->left - 0.1f;
  token->textRight = token->gapRight = token->right;
  // Neither half spells the whole text a date was read from.
  token->dateSerial = copy->dateSerial = -1;
  return true;
}

}  // namespace Velmora::Tolk
