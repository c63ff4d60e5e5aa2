// Token creation: every glyph of a page goes through CreateTokens, which drops it, appends it
// to the current token or starts a new token with it. The decision between appending and a
// new token is in tokenbreaks.cpp.
#include <algorithm>
#include <cmath>

#include "engine/base/geometry.h"
#include "engine/base/numbertext.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/font.h"
#include "engine/layout/charnormalise.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// The per-character records stop short of this length; tokens this long get no spaces put
// back.
constexpr std::size_t kRecordedChars = 999;

bool CreationIsWhite(char16_t c) { return IsSpaceChar(c); }

// Shifts the token sideways with its per-character positions, so charX keeps matching the edges.
// FinishAndLink uses it to close an overlap before a merge; charXRecord and the vertical edges
// stay as they are.
void CreationMoveRight(Token& token, float d) {
  token.left += d;
  token.right += d;
  token.textRight += d;
  token.gapRight += d;
  for (float& x : token.charX) x += d;
}

}  // namespace

// The tracker is asked with font, height, colour and whether the code needs a fallback font, so
// one font can yield several indices. A glyph without a font gets index 0. CreateTokens may
// replace the code after its own lookup, so AppendGlyph asks again with the final one.
std::int32_t Tokenizer::FontIndexOf(const GlyphParameters& glyph) {
  if (!glyph.font) return 0;
  return document->GetFontTracker().GetFontIndex(glyph.font, glyph.height, glyph.colour,
                                                 NeedsFallbackFont(glyph.code));
}

// Packs the loose arguments into one GlyphParameters and hands it to the overload below. A
// non-null crop must point at four doubles.
void Tokenizer::CreateTokens(std::uint16_t code, float x, float y, float width, float height,
                             std::uint32_t colour, std::shared_ptr<Font> font, std::uint8_t isObject,
                             std::shared_ptr<Image> object, std::uint32_t objectColour,
                             std::uint32_t objectBackColour, std::uint8_t objectHasBackColour,
                             std::uint8_t noSpaceInsertion, std::int32_t gridValue, std::uint8_t fromOcr,
                             std::int32_t drawOrder, const double* crop, std::int32_t sourceIndex,
                             std::int32_t rotation, std::uint8_t isFromImage, std::uint16_t nextCode) {
  GlyphParameters glyph;
  glyph.code = code;
  glyph.x = x;
  glyph.y = y;
  glyph.width = width;
  glyph.height = height;
  glyph.colour = colour;
  glyph.font = std::move(font);
  glyph.isObject = isObject;
  glyph.object = std::move(object);
  glyph.objectColour = objectColour;
  glyph.objectBackColour = objectBackColour;
  glyph.objectHasBackColour = objectHasBackColour;
  glyph.noSpaceInsertion = noSpaceInsertion;
  glyph.gridValue = gridValue;
  glyph.fromOcr = fromOcr;
  glyph.drawOrder = drawOrder;
  if (crop) {
    glyph.hasCrop = true;
    std::copy(crop, crop + 4, glyph.crop);
  }
  glyph.sourceIndex = sourceIndex;
  glyph.rotation = rotation;
  glyph.isFromImage = isFromImage;
  glyph.nextCode = nextCode;
  // Recorded before any width or code is adjusted. The parts of a split ligature enter through the
  // other overload, so they are not recorded a second time.
  if (recordFedGlyphs) fedGlyphs.push_back(glyph);
  CreateTokens(std::move(glyph));
}

// Takes one glyph through a fixed order of steps: filters, code and width repairs, ligature split,
// dot leader count, objects, hidden glyphs, overprinting, and last appending or starting a token.
// Each later step relies on the repaired code and width, so a new repair belongs before the
// ligature split.
void Tokenizer::CreateTokens(GlyphParameters glyph) {
  const Options& options = document->GetOptions();
  const bool keepAllSpaces = options.GetKeepAllSpaces();
  // With -1 in both gaps InsertMissingSpaces does nothing, so an empty token inherits no spacing
  // from the one before it.
  if (currentToken && currentToken->text.empty()) smallestGap = largestGap = -1;
  // A right-to-left mark has no advance of its own and is seen all the same: it stands over its
  // letter.
  if (!glyph.isObject && !(glyph.width > 0) && glyph.height >= 1 && IsRightToLeftCombiningMark(glyph.code))
    glyph.width = 0.01f * glyph.height;
  // Invisible glyphs; the negated tests also drop NaN sizes.
  if (!glyph.isObject && (!(glyph.height >= 1) || !(glyph.width > 0))) return;
  if (options.GetRemoveAllUnderscores() && glyph.code == u'_') return;
  if (!currentToken || currentToken->text.size() <= 1) {
    singleCharGapValid = false;
    singleCharGap = -1;
  }

  GlyphFacts facts;
  if (glyph.font) {
    facts.fontIndex = FontIndexOf(glyph);
    if (const FontDataPtr record =
            document->GetFontTracker().GetFont(static_cast<std::uint32_t>(facts.fontIndex))) {
      // The 0.07 lifts sizes just under a whole number: 11.95 gives 12, while 11.9 still gives 11.
      facts.wholeSize = std::trunc(record->size + 0.07);
      facts.fontName = record->name;
    }
    if ((glyph.code == 0x201C || glyph.code == 0x201D) && facts.fontName == u"Arial Unicode MS")
      glyph.code = u'"';
    if (glyph.code == 0xFFFD && facts.fontName == u"Arial") glyph.code = u'.';
  }

  // Once an underscore has been absorbed, the rest of its run is dropped here. The return leaves
  // previousChar and underlineAbsorbed alone, so the state lasts until another character arrives
  // and resets it below.
  if (glyph.code == u'_' && previousChar == u'_' && underlineAbsorbed) return;
  previousChar = glyph.code;
  underlineAbsorbed = false;

  // Repairs implausible widths before they enter gap and mean-width sums. At height 10, a bracket
  // 0.8 wide becomes 3 wide, and a middle dot 10 wide becomes 4 wide.
  if ((glyph.code == u'%' || glyph.code == u')') && glyph.width < 0.1f * glyph.height)
    glyph.width = 0.3f * glyph.height;
  if (glyph.code == 0x00B7 && glyph.width > 0.9f * glyph.height) glyph.width = 0.4f * glyph.height;
  if (keepAllSpaces) glyph.gridValue = 0;

  if (glyph.rotation == 0 && !glyph.isObject) {
    const char16_t* letters = nullptr;
    switch (glyph.code) {
      case 0xFB00:
        letters = u"ff";
        break;
      case 0xFB01:
        letters = u"fi";
        break;
      case 0xFB02:
        letters = u"fl";
        break;
      case 0xFB03:
        letters = u"ffi";
        break;
      case 0xFB04:
        letters = u"ffl";
        break;
      default:
        break;
    }
    // Each letter gets an equal share of the width and goes through CreateTokens itself. An "ffi"
    // at x 100 and 9 wide becomes f at 100, f at 103 and i at 106. The letters are no ligature
    // codes, so the recursion goes one level deep. nextCode is chained through the parts, and the
    // last one keeps the code that followed the ligature.
    if (letters) {
      const std::u16string parts(letters);
      const float share = glyph.width / static_cast<float>(parts.size());
      const float x0 = glyph.x;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        GlyphParameters part = glyph;
        part.code = parts[i];
        part.width = share;
        part.x = x0 + share * static_cast<float>(i);
        part.nextCode = i + 1 < parts.size() ? parts[i + 1] : glyph.nextCode;
        CreateTokens(std::move(part));
      }
      return;
    }
    DotLeader& leader = dotLeader;
    // A run of fewer than six dots is forgotten when it breaks. From six on it is marked as a
    // leader instead, and its count and last position are kept.
    const auto restart = [&](bool countIt) {
      if (leader.count < 6) {
        leader.lastX = glyph.x;
        leader.lastBaseline = glyph.y;
        leader.count = countIt ? 1 : 0;
        leader.isLeader = false;
        leader.starRun = false;
      } else {
        leader.isLeader = true;
      }
    };
    if (glyph.code == u'.') {
      // A dot continues the run when it lies to the right of the last one by less than two of its
      // widths and within 2 units of its baseline. With dots 3 wide and the last at 100, one at
      // 105 continues and one at 106 does not.
      const double step = double(glyph.x) - leader.lastX;
      if (leader.count == 0 ||
          (step > 0 && step < 2.0 * glyph.width && std::fabs(double(glyph.y) - leader.lastBaseline) < 2)) {
        leader.lastX = glyph.x;
        leader.lastBaseline = glyph.y;
        ++leader.count;
      } else {
        // A dot that breaks a short run starts the next one.
        restart(true);
      }
    } else if (glyph.code != u' ') {
      // Spaces never get here, so they neither extend nor break a run: ". . . ." counts as four
      // dots if the steps are short enough.
      restart(false);
    }
  }

  // An object always gets a token of its own, linked straight after the current one. It does not
  // become lastKeptToken, so the previousKept chain passes over it.
  if (glyph.isObject) {
    auto* token =
        new Token(Token::kObject, glyph.x, glyph.y, glyph.x + glyph.width, glyph.y - glyph.height, false);
    token->textRight = token->right = glyph.x + glyph.width;
    token->previousKept = lastKeptToken;
    token->drawOrder = glyph.drawOrder;
    token->sourceIndex = glyph.sourceIndex;
    token->rotation = glyph.rotation;
    if (glyph.hasCrop) {
      const double* c = glyph.crop;
      // The crop counts as fractions of the object, with a hundredth of tolerance. Left 0.25 with
      // width 0.5 is taken; left 0.6 with width 0.5 reaches 1.1, and the whole crop is ignored.
      if (c[0] > -0.01 && c[0] < 1 && c[1] > -0.01 && c[1] < 1 && c[0] + c[2] < 1.01 && c[1] + c[3] < 1.01) {
        token->cropLeft = c[0];
        token->cropTop = c[1];
        token->cropWidth = c[2];
        token->cropHeight = c[3];
      }
    }
    token->isFromImage = glyph.isFromImage != 0;
    token->colour = glyph.objectColour;
    token->backColour = glyph.objectBackColour;
    token->hasBackColour = glyph.objectHasBackColour != 0;
    token->object = glyph.object;
    token->isBlank = false;
    // Objects skip the size test above, so a negative width can reach this point. The other right
    // edges are set after the swap to follow the corrected one.
    if (glyph.rotation == 0 && token->left > token->right) std::swap(token->left, token->right);
    token->gapRight = token->textRight = token->right;
    // The highest draw order of any object so far lets HiddenByLaterObject give up without walking
    // the list.
    latestObjectOrder = std::max(latestObjectOrder, token->drawOrder);
    if (Token* previous = currentToken) {
      previous->Classify(dotLeader, document);
      previous->next = token;
      token->previous = previous;
      // The records still describe the previous token here; clearing them first would leave
      // nothing to measure the gaps with.
      InsertMissingSpaces(previous);
      charXRecord.clear();
      charWidthRecord.clear();
    } else {
      firstToken = token;
    }
    currentToken = token;
    smallestGap = largestGap = -1;
    return;
  }

  // A draw order of 0 or less exempts a glyph from both tests.
  if (options.GetUseZOrder() && glyph.drawOrder > 0 &&
      (HiddenByLaterShape(glyph) || HiddenByLaterObject(glyph)))
    return;

  bool startNew = true;
  Token* overlaid = nullptr;
  // After an object the glyph gets a fresh text token, so neither the overprint test nor
  // ContinueToken is handed an object as the current token. startNew stays true, and StartNewToken
  // runs next.
  if (currentToken && currentToken->kind == Token::kObject) {
    auto* blank =
        new Token(Token::kText, glyph.x, glyph.y, glyph.x + glyph.width, glyph.y - glyph.height, false);
    blank->drawOrder = glyph.drawOrder;
    blank->previousKept = lastKeptToken;
    blank->previous = currentToken;
    currentToken->next = blank;
    currentToken = blank;
  } else {
    // Overprinting (overprint.cpp) may drop the glyph or ask for a new token first.
    const Overprint overprint = DetectOverprint(glyph, facts, overlaid);
    if (overprint == Overprint::kDrop) return;
    // ContinueToken is not called when overprinting already demands a new token; otherwise a true
    // result means the glyph needs no further work here.
    startNew = overprint == Overprint::kNewToken || !ContinueToken(glyph, facts, overlaid);
  }
  if (!startNew) return;

  // currentToken must be read after this call, which may replace it.
  StartNewToken(glyph);
  Token* token = currentToken;
  const bool white = CreationIsWhite(glyph.code);
  // Unless all spaces are kept, white space does not open a token's text. The token stays empty
  // but still gets its edges below.
  if (!(token->text.empty() && white && !keepAllSpaces)) {
    AppendGlyph(token, glyph);
    if (options.GetProcessHyperLinks() && glyph.rotation == 0)
      MarkHyperlinkAnnotation(double(glyph.x) + glyph.width / 2.0, double(glyph.y) - glyph.height / 2.0);
  }
  // gapRight takes in a space, textRight stops before it. A space at 50 and 3 wide gives gapRight
  // 53 and textRight 50.
  token->gapRight = glyph.x + glyph.width;
  token->textRight = white ? glyph.x : token->gapRight;
  if (overlaid) {
    token->isOverlay = true;
    token->overlaidToken = overlaid;
  }
}

// Tests the glyph's centre, which lies half a height above its baseline because y grows downwards.
// The mask's box is a cheap first test; the glyph is hidden only if an outline with the same draw
// order contains the centre too.
bool Tokenizer::HiddenByLaterShape(const GlyphParameters& glyph) const {
  if (!page || !page->zOrderMasks || page->lastMaskOrder <= glyph.drawOrder) return false;
  const Point centre{double(glyph.x) + glyph.width / 2.0, double(glyph.y) - glyph.height / 2.0};
  for (const Shape& mask : *page->zOrderMasks) {
    if (mask.order <= glyph.drawOrder || !IsBetween(centre.x, double(mask.x0), double(mask.x1)) ||
        !IsBetween(centre.y, double(mask.y0), double(mask.y1)))
      continue;
    for (const ZOrderOutline& outline : page->zOrderOutlines) {
      if (outline.order == mask.order &&
          PointInPolygon(centre, outline.points.data(), std::int32_t(outline.points.size()), 2.0, true) != 0)
        return true;
    }
  }
  return false;
}

bool Tokenizer::HiddenByLaterObject(const GlyphParameters& glyph) const {
  if (latestObjectOrder <= glyph.drawOrder) return false;
  const double cx = double(glyph.x) + glyph.width / 2.0;
  const double cy = double(glyph.y) - glyph.height / 2.0;
  // An object hides the glyph when it was drawn later, its colour has a non-zero top byte, it is
  // not from an image and its box holds the glyph's centre. The edges go through min and max
  // because they may be stored in either order. The walk ends at currentToken.
  for (const Token* t = firstToken; t; t = t->next) {
    if (t->kind == Token::kObject && (t->colour >> 24) != 0 && !t->isFromImage &&
        t->drawOrder > glyph.drawOrder && cx >= std::min(t->left, t->right) &&
        cx <= std::max(t->left, t->right) && cy >= std::min(t->top, t->baseline) &&
        cy <= std::max(t->top, t->baseline)) {
      return true;
    }
    if (t == currentToken) break;
  }
  return false;
}

// Makes currentToken the token that the next glyph goes into. A current token with content is
// finished and a new one linked after it, a plain blank one is reused, and with no token at all
// the list begins here. The caller appends the glyph itself.
void Tokenizer::StartNewToken(const GlyphParameters& glyph) {
  numberToken = nullptr;
  dotRunToken = nullptr;
  const Options& options = document->GetOptions();
  Token* current = currentToken;
  // A token that is both blank and apart was set aside on purpose and must stay in the list, so it
  // is not reused for the new glyph.
  if (current && (!current->isBlank || current->isApart)) {
    current->Classify(dotLeader, document);
    InsertMissingSpaces(current);
    smallestGap = largestGap = -1;
    if (glyph.fromOcr) {
      // Recognised text more than half a unit below the minimum size is set aside, not deleted.
      // With a minimum of 6, an average height of 5.4 is set aside and 5.5 is not.
      if (current->averageHeight < options.GetMinFontSizeForOCR() - 0.5 && !current->isBlank) {
        current->isBlank = true;
        current->isApart = true;
      }
      if (!options.GetEuropNumbers()) {
        FixOcrSemicolon(current->text);
        if (ClassifyNumericText(current->text, options.GetTrailMinusesExcel(), 0, false) == 2)
          FixOcrSeparators(current);
      }
    }
    auto* token =
        new Token(Token::kText, glyph.x, glyph.y, glyph.x + glyph.width, glyph.y - glyph.height, isPlainText);
    token->drawOrder = glyph.drawOrder;
    token->rotation = glyph.rotation;
    // currentToken must still be the finished token at this call; FinishAndLink moves it on to the
    // new one.
    FinishAndLink(token, glyph);
  } else if (current) {
    // A blank token that holds nothing takes the glyph.
    current->left = glyph.x;
    if (current->rotation == 0) {
      // The edges only grow here, which keeps right, textRight and gapRight in that order and none
      // of them left of the new start.
      current->right = std::max(current->right, current->left);
      current->textRight = std::max(current->textRight, current->right);
      current->gapRight = std::max(current->gapRight, current->textRight);
    }
  } else {
    auto* token =
        new Token(Token::kText, glyph.x, glyph.y, glyph.x + glyph.width, glyph.y - glyph.height, isPlainText);
    token->drawOrder = glyph.drawOrder;
    token->rotation = glyph.rotation;
    token->previousKept = lastKeptToken;
    firstToken = token;
    currentToken = token;
  }
  // The records belong to one token, so they start empty with each new one. This has to follow
  // InsertMissingSpaces, which reads them.
  charXRecord.clear();
  charWidthRecord.clear();
}

// Links the new token after the finished one, then tidies the finished one: it may be resolved as
// an overlay, split into two numbers or merged with a token set aside earlier.
void Tokenizer::FinishAndLink(Token* token, const GlyphParameters&) {
  const Options& options = document->GetOptions();
  const bool keepAllSpaces = options.GetKeepAllSpaces();
  Token* const finished = currentToken;
  Token* const overlaid = finished->overlaidToken;
  // Text less than half as high as the text under it wins, and the large token is set aside.
  // Heights 5 over 12 qualify, since 10 is below 12; 5 over 10 does not.
  if (overlaid && finished->averageHeight > 4 && 2 * finished->averageHeight < overlaid->averageHeight) {
    overlaid->isApart = true;
    overlaid->isBlank = true;
  } else if (finished->isOverlay && ResolveOverlay(finished)) {
    // The overlay went into the tokens under it and is gone: the new token follows the list's
    // last token, after the last kept one.
    Token* const tail = currentToken;
    // finished must not be touched on this path, so the tail is read afresh from currentToken. It
    // may be null if the overlay was the whole list.
    token->previous = tail;
    token->previousKept = lastKeptToken;
    if (tail) {
      tail->next = token;
    } else {
      firstToken = token;
    }
    currentToken = token;
    return;
  }
  finished->next = token;
  token->previous = finished;
  token->previousKept = finished;
  lastKeptToken = finished;
  currentToken = token;

  // Two numbers set apart by a run of spaces in one token become two tokens; but one space
  // that groups the thousands of one number ("15 455") or sets a value's share in brackets
  // after it ("1269 (19.9%)") keeps them one.
  const bool trailingMinus = options.GetTrailMinusesExcel();
  const bool european = options.GetEuropNumbers();
  const std::size_t n = finished->text.size();
  // The split cuts at a character's position, so it needs exactly one charX entry for each
  // character.
  if (!keepAllSpaces && finished->rotation == 0 && n >= 5 && finished->charX.size() == n) {
    const std::u16string& text = finished->text;
    // The break at the end means that only the first space from index 2 on is tried, with at least
    // two characters after it.
    for (std::size_t i = 2; i + 2 < n; ++i) {
      if (text[i] != u' ') continue;
      std::size_t last = i;
      while (last + 1 < n && text[last + 1] == u' ') ++last;
      const std::u16string before = text.substr(0, i);
      // This part begins with the last space of the run, which is why the bracket is looked for at
      // after[1]. In "1269 (19.9%)" it is " (19.9%)".
      const std::u16string after = text.substr(last);
      const auto oneNumber = [&] {
        // More than one space always counts as a separation. In "15  455" the run goes from 2 to
        // 3, so the grouping test is not even asked.
        if (last != i) return false;
        const bool share = after.size() > 3 && after[1] == u'(' && after.compare(after.size() - 2, 2, u"%)") == 0;
        return share || ClassifySpaceGroupedNumber(text, european) == 1;
      };
      // Split comes last because it changes the tokens. text refers to the finished token's own
      // string, so the loop must not go on with the old n afterwards.
      if (ClassifyNumericText(before, trailingMinus, 0, european) == 1 &&
          ClassifyNumericText(after, trailingMinus, 0, european) == 1 &&
          IsSignedDecimalText(before, trailingMinus, 0, european) &&
          IsSignedDecimalText(after, trailingMinus, 0, european) && !oneNumber() &&
          Token::Split(finished, finished->charX[i], true)) {
        // The right-hand half now follows the finished token and becomes the last kept one, unless
        // it is the token just started.
        Token* second = finished->next;
        if (second != currentToken) lastKeptToken = second;
      }
      break;
    }
  }

  if (keepAllSpaces) return;
  // Looks at the last two kept tokens. If the earlier one was set aside but matches the later one
  // in height and line, and the later one starts slightly inside it, the two are joined again.
  Token* q = lastKeptToken;
  Token* r = q ? q->previousKept : nullptr;
  if (!q || !r || !r->isApart || !r->isBlank) return;
  // d is how far q reaches back into r. At height 10 an overlap of 3 is accepted; 5 or more is
  // not, and neither is a gap.
  const double d = double(r->textRight) - q->left;
  const double qHeight = q->averageHeight;
  const double qCentre = (double(q->baseline) + q->top) / 2, rCentre = (double(r->baseline) + r->top) / 2;
  if (qHeight > 2 && qHeight < 30 && q->charWidth < 15 && (q->text.size() > 5 || r->text.size() > 5) &&
      q->rotation == 0 && r->rotation == 0 && std::fabs(qHeight - r->averageHeight) < 2 &&
      std::fabs(qCentre - rCentre) < 0.2 * qHeight && d > 0 && d < qHeight / 2) {
    r->isBlank = false;
    CreationMoveRight(*q, static_cast<float>(d));
    // Sets the edge exactly, since the shift was rounded to float.
    q->left = r->textRight;
    if (MergeTokens(q, r)) {
      Token* before = r->previous;
      Token* after = r->next;
      if (before) {
        before->next = after;
      } else {
        firstToken = after;
      }
      if (after) after->previous = before;
      // r is about to be deleted, so tokens that name it as their previous kept one are pointed at
      // its predecessor, from q up to the current token.
      for (Token* t = q; t; t = t->next) {
        if (t->previousKept == r) t->previousKept = r->previousKept;
        if (t == currentToken) break;
      }
      if (lastKeptToken == r) lastKeptToken = q;
      delete r;
    }
  }
}

// Adds the glyph to the token's text and keeps the position records, last height and mean width in
// step with it.
void Tokenizer::AppendGlyph(Token* token, const GlyphParameters& glyph) {
  if (token->isBlank) {
    // Initialize starts the token afresh, so its neighbours are saved and put back to keep its
    // place in the list.
    Token* const keptNext = token->next;
    Token* const keptPrevious = token->previous;
    token->Initialize(Token::kText, glyph.x, glyph.y, glyph.x + glyph.width, glyph.y - glyph.height,
                      isPlainText, glyph.drawOrder, glyph.sourceIndex, glyph.rotation);
    token->next = keptNext;
    token->previous = keptPrevious;
    token->previousKept = lastKeptToken;
    token->linkCount = 0;
    token->linkIndex = -1;
    token->scriptRuns.clear();
  }
  token->isBlank = false;
  if (token->text.size() < kRecordedChars) {
    // Brings the records to the text's length first, so the new entry lands at the glyph's own
    // index. Any filler entries are zero, and InsertMissingSpaces skips those that do not match
    // charX.
    charXRecord.resize(token->text.size());
    charWidthRecord.resize(token->text.size());
    charXRecord.push_back(glyph.x);
    charWidthRecord.push_back(glyph.width);
  }
  token->lastHeight = glyph.height;
  // An index short of the end means the glyph belongs before marks already in the text; otherwise
  // it goes at the end.
  const std::size_t at = token->PlaceBeforeShownMarks(glyph.code, glyph.x, glyph.width);
  if (at < token->text.size()) {
    token->InsertChar(at, glyph.code, FontIndexOf(glyph), glyph.x);
    // The records took the glyph at their end: it moves to its place.
    if (charXRecord.size() == token->text.size() && charWidthRecord.size() == charXRecord.size()) {
      const auto from = static_cast<std::ptrdiff_t>(at);
      // Moves the last entry to index at and the ones behind it up by one. With five entries and
      // at 3, the new one goes from 4 to 3 and the old 3 becomes 4.
      std::rotate(charXRecord.begin() + from, charXRecord.end() - 1, charXRecord.end());
      std::rotate(charWidthRecord.begin() + from, charWidthRecord.end() - 1, charWidthRecord.end());
    }
  } else {
    token->PushBackChar(glyph.code, FontIndexOf(glyph), glyph.x, false);
  }
  const auto n = static_cast<float>(token->text.size());
  // Running mean, with n already counting the new glyph. Two characters averaging 5 and a third 8
  // wide give (2 * 5 + 8) / 3 = 6.
  token->charWidth = ((n - 1) * token->charWidth + std::fabs(glyph.width)) / n;
}

void Tokenizer::InsertMissingSpaces(Token* token) {
  const std::size_t n = token->text.size();
  // Works only on a token that shows both tight and wide gaps. If every gap is wide, the text is
  // merely spaced out and gets no spaces.
  if (n <= 1 || n >= kRecordedChars || !(largestGap > 0.2 * token->averageHeight) || !(smallestGap < 0.1))
    return;
  for (std::size_t i = 0;
       i + 1 < token->text.size() && i + 1 < charXRecord.size() && i + 1 < charWidthRecord.size(); ++i) {
    // A pair whose recorded positions differ from the token's is skipped, because its recorded
    // width cannot be relied on.
    if (std::fabs(charXRecord[i] - token->charX[i]) > 0.01f ||
        std::fabs(charXRecord[i + 1] - token->charX[i + 1]) > 0.01f)
      continue;
    // At height 10, a character at 100 and 5 wide followed by one at 108 leaves a gap of 3. That
    // lies between 2 and 5, so a space goes in at 105 with a recorded width of 3.
    const double gap = double(token->charX[i + 1]) - token->charX[i] - charWidthRecord[i];
    if (gap < 0.2 * token->averageHeight || gap > 0.5 * token->averageHeight) continue;
    const float x = token->charX[i] + charWidthRecord[i];
    token->InsertChar(i + 1, u' ', token->charFonts[i], x);
    // The records grow with the token: the space reaches to the next character.
    charXRecord.insert(charXRecord.begin() + static_cast<std::ptrdiff_t>(i + 1), x);
    charWidthRecord.insert(charWidthRecord.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           token->charX[i + 2] - x);
    // Steps over the new space, so the next pair begins with the character after it.
    ++i;
  }
}

// Runs after the glyph has been appended, so the text length is the glyph's position counted from
// one. The first area that holds the point decides. linkIndex stays set while glyphs lie in an
// area, which extends the open link; a glyph outside all areas closes it. A token holds two links
// at most, and further ones are ignored.
void Tokenizer::MarkHyperlinkAnnotation(double x, double y) {
  Token* token = currentToken;
  if (!token || !page) return;
  const auto& areas = page->linkAreas;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Page::LinkArea& area = areas[i];
    if (x < area.left || x > area.right ||
        !(y > std::min(area.y1, area.y2) && y < std::max(area.y1, area.y2)))
      continue;
    const auto length = static_cast<std::int32_t>(token->text.size());
    if (token->linkIndex >= 0) {
      if (token->linkCount > 0) token->links[std::min(token->linkCount, 2) - 1].lastChar = length;
    } else if (token->linkCount < 2) {
      token->linkIndex = static_cast<std::int32_t>(i);
      TokenLink& link = token->links[token->linkCount];
      link.address.assign(area.address.begin(), area.address.end());
      // Widening through unsigned char keeps bytes from 0x80 up positive; where char is signed,
      // the plain copy above would extend their sign.
      for (std::size_t k = 0; k < area.address.size(); ++k)
        link.address[k] = static_cast<unsigned char>(area.address[k]);
      link.firstChar = link.lastChar = length;
      ++token->linkCount;
    }
    return;
  }
  token->linkIndex = -1;
}

// Tries the first semicolon as a comma and keeps the change only if the text then classifies as 1.
// At least three characters must follow it: "12;345" is tried as "12,345", while "123;45" is left
// alone.
void Tokenizer::FixOcrSemicolon(std::u16string& text) const {
  const std::size_t n = text.size();
  if (n <= 4) return;
  const std::size_t at = text.find(u';');
  if (at == std::u16string::npos || at >= n - 3) return;
  text[at] = u',';
  const Options& options = document->GetOptions();
  if (ClassifyNumericText(text, options.GetTrailMinusesExcel(), 0, options.GetEuropNumbers()) != 1)
    text[at] = u';';
}

// Makes at most one repair, at the first place from the left where a comma follows a dot or a
// space follows a comma.
void Tokenizer::FixOcrSeparators(Token* token) const {
  std::u16string& text = token->text;
  const std::size_t n = text.size();
  if (n <= 8) return;
  const Options& options = document->GetOptions();
  std::ptrdiff_t lastDot = -1, lastComma = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == u'.') lastDot = static_cast<std::ptrdiff_t>(i);
    if (c == u',' && lastDot >= 0) {
      // For "1.234,567.00" this tries "1,234,567.00". The dot is put back if the result does not
      // classify as 1.
      text[static_cast<std::size_t>(lastDot)] = u',';
      if (ClassifyNumericText(text, options.GetTrailMinusesExcel(), 0, options.GetEuropNumbers()) != 1)
        text[static_cast<std::size_t>(lastDot)] = u'.';
      return;
    }
    if (c == u',') lastComma = static_cast<std::ptrdiff_t>(i);
    if (c == u' ' && lastComma >= 0) {
      // A distance of 4 means three characters stand between comma and space, a full group, so the
      // space takes the place of a separator. Otherwise it is taken out.
      if (static_cast<std::ptrdiff_t>(i) - lastComma != 4) {
        token->RemoveChar(i);
      } else {
        // "1,234 567.00" has six characters after the space and gets a comma; "1,234 567" has
        // exactly three and gets a dot.
        text[i] = n - i - 1 == 3 ? u'.' : u',';
      }
      return;
    }
  }
}

}  // namespace Velmora::Tolk
