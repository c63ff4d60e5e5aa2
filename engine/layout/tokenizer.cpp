/*
 * Empties the two linked lists of tokens a page holds, its tokens and its paragraph sequence,
 * appends control tokens and joins two tokens into one. Appending goes through currentToken, the
 * tail of the list, while lastKeptToken supplies a second back link. Clearing the token list
 * resets both, along with other members that describe the tokens. Merging changes only the first
 * token's contents and leaves the list links, and the deletion of the second token, to the caller.
 */
#include "engine/layout/tokenizer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/font.h"

namespace Velmora::Tolk {

Tokenizer::Tokenizer(Document* document_, std::uint32_t pageNumber_)
    : pageNumber(pageNumber_), document(document_) {
  if (!document) throw Error("Velmora::Tolk::Tokenizer::Tokenizer", ERR_WRONG_PARAM, __LINE__);
  isPlainText = document->GetDocumentKind() == Document::kTextDocument;
  if (pageNumber != 0 && pageNumber <= document->GetNumberOfPages()) page = document->GetPage(pageNumber);
}

Tokenizer::~Tokenizer() {
  DeleteSequence();
  DeleteTokens();
}

void Tokenizer::DeleteSequence() {
  Token* token = firstSequenceToken;
  firstSequenceToken = nullptr;
  // The next pointer is read before the delete, because the token holding it is gone afterwards.
  // An empty sequence simply skips the loop.
  while (token) {
    Token* next = token->next;
    delete token;
    token = next;
  }
}

void Tokenizer::DeleteTokens() {
  Token* token = firstToken;
  firstToken = nullptr;
  currentToken = nullptr;
  lastKeptToken = nullptr;
  hasControlTokens = false;
  tokensDone = false;
  ocrTokens = false;
  ocrSelection.clear();
  fedGlyphs.clear();
  shownPlaces.Clear();
  // These two remember a token by its address. Left set, they could match a new token that happens
  // to be allocated at the same place.
  numberToken = nullptr;
  dotRunToken = nullptr;
  latestObjectOrder = 0;
  overprintIndex.reset();
  while (token) {
    Token* next = token->next;
    delete token;
    token = next;
  }
}

void Tokenizer::AddControlToken(Token* token) {
  if (!token) throw Error("Velmora::Tolk::Tokenizer::AddControlToken", ERR_WRONG_PARAM, __LINE__);
  Token* const previous = currentToken;
  if (previous) {
    smallestGap = largestGap = -1;
    if (previous->text.size() <= 1) {
      singleCharGapValid = false;
      singleCharGap = -1;
    }
  }
  token->textRight = token->right;
  // lastKeptToken itself is not moved on, so a control token points back to the last kept token
  // without becoming one.
  if (lastKeptToken) token->previousKept = lastKeptToken;
  currentToken = token;
  if (previous) {
    // The previous token gets no more glyphs once the control token is current, so it is
    // classified here, before the two are linked.
    previous->Classify(dotLeader, document);
    previous->next = token;
    token->previous = previous;
    smallestGap = largestGap = -1;
  } else {
    firstToken = token;
  }
  hasControlTokens = true;
}

bool Tokenizer::MergeTokens(Token* first, Token* second) {
  if (!first || !second || first == second) return false;
  const bool rotatedPair = handleRotation && (first->rotation != 0 || second->rotation != 0);
  // Nothing to join counts as success, so the caller still deletes the second token. A blank one
  // is merged only when rotation is handled and either token is rotated.
  if ((second->isBlank && !rotatedPair) || second->kind == Token::kObject ||
      second->kind == Token::kControl || second->object || second->text.empty()) {
    return true;
  }
  // Left to right, unless the two stand one above the other: then top to bottom.
  bool secondAfter = second->left > first->left;
  const double firstHeight = std::fabs(double(first->baseline) - first->top);
  const double secondHeight = std::fabs(double(second->baseline) - second->top);
  const double firstMiddle = (double(first->baseline) + first->top) / 2;
  const double secondMiddle = (double(second->baseline) + second->top) / 2;
  // With heights of 10, middles more than 2.5 apart count as different levels. The order then goes
  // by height, smaller y first, but only if the centre of one token lies within the width of the
  // other.
  if (std::fabs(firstMiddle - secondMiddle) > std::max(firstHeight, secondHeight) / 4) {
    const double firstCentre = (double(first->left) + first->right) / 2;
    const double secondCentre = (double(second->left) + second->right) / 2;
    const auto within = [](double v, const Token& t) { return v > t.left && v < t.right; };
    if (within(firstCentre, *second) || within(secondCentre, *first))
      secondAfter = secondMiddle > firstMiddle;
  }
  Token& earlier = secondAfter ? *first : *second;
  Token& later = secondAfter ? *second : *first;
  // With a charWidth of 5, a gap of 2 joins directly and a gap of 3 gets a space.
  const bool space = !(double(later.left) - earlier.right < 0.5 * earlier.charWidth);

  // The result is built in copies because first may be the later token, whose text is still to be
  // read.
  std::u16string text = earlier.text;
  std::vector<std::int32_t> fonts = earlier.charFonts;
  std::vector<float> xs = earlier.charX;
  if (space) {
    text.push_back(u' ');
    // The space needs its own font and x entry, so that both arrays stay parallel to the text.
    fonts.push_back(earlier.charFonts.empty() ? 0 : earlier.charFonts.back());
    xs.push_back(earlier.right);
  }
  // The later token's script runs and web addresses move behind the earlier token's text.
  const auto offset = static_cast<std::int32_t>(text.size());
  std::vector<ScriptRun> runs = earlier.scriptRuns;
  for (ScriptRun run : later.scriptRuns) {
    run.first += offset;
    run.last += offset;
    runs.push_back(run);
  }
  std::vector<TokenLink> links;
  for (std::int32_t i = 0; i < std::clamp(earlier.linkCount, 0, 2); ++i) links.push_back(earlier.links[i]);
  // A token holds two links at most, and those of the earlier token take precedence.
  for (std::int32_t i = 0; i < std::clamp(later.linkCount, 0, 2) && links.size() < 2; ++i) {
    TokenLink link = later.links[i];
    link.firstChar += offset;
    link.lastChar += offset;
    links.push_back(std::move(link));
  }
  text += later.text;
  fonts.insert(fonts.end(), later.charFonts.begin(), later.charFonts.end());
  xs.insert(xs.end(), later.charX.begin(), later.charX.end());

  const bool fontsDiffer = first->fontIndex != second->fontIndex;
  if (secondAfter || rotatedPair) {
    first->lastHeight = second->lastHeight;
    if (!(handleRotation && second->rotation != 0)) {
      first->right = second->right;
      first->textRight = second->textRight;
      first->gapRight = second->gapRight;
    }
  }
  if (!secondAfter) first->left = second->left;
  first->text = std::move(text);
  first->charFonts = std::move(fonts);
  first->charX = std::move(xs);
  first->scriptRuns = std::move(runs);
  first->linkCount = static_cast<std::int32_t>(links.size());
  first->links[0] = links.size() > 0 ? links[0] : TokenLink{};
  first->links[1] = links.size() > 1 ? links[1] : TokenLink{};
  // The date and number findings described the old text and no longer hold for the joined one.
  first->dateSerial = -1;
  first->isNumber = false;
  if (fontsDiffer) first->fontIndex = 0;
  return true;
}


}  // namespace Velmora::Tolk
