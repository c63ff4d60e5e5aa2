// Underlines and strike-outs that a page draws as separate horizontal lines: the characters a
// line runs under (or through) take the underlined (struck-out) variant of their font, and the
// line's painting operator is suppressed, so that the writers write the formatting instead of
// the line.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/geometry.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// The lines in use of one of a page's lists.
std::size_t UnderlineCount(const std::vector<GraphicLine>& lines, std::int32_t count) {
  // A negative count gives 0 and a count beyond the list gives its size, so the loops never index
  // past the end.
  return std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), lines.size());
}

// Whether a font colour (0x00RRGGBB) and a line colour (0x00BBGGRR) are alike.
bool UnderlineColoursAgree(std::uint32_t font, std::uint32_t line) {
  // The two colours store red and blue at opposite ends, hence the crossed shifts. The three
  // differences are summed: 19 in each channel gives 57 and agrees, 20 in each gives 60 and does
  // not.
  const int blue = std::abs(static_cast<int>(font & 0xff) - static_cast<int>(line >> 16 & 0xff));
  const int green = std::abs(static_cast<int>(font >> 8 & 0xff) - static_cast<int>(line >> 8 & 0xff));
  const int red = std::abs(static_cast<int>(font >> 16 & 0xff) - static_cast<int>(line & 0xff));
  return blue + green + red < 60;
}

}  // namespace

// Each line is matched to the first token in list order that it fits, then tested against the
// page's vertical lines in case it closes a box. Only a line that passes both steps changes fonts
// and adds suppressions, so a rejected line is still painted as a line.
void Tokenizer::DetectUnderlinesFromLines(Token* first, const std::shared_ptr<Page>& target) {
  if (!target || !first) return;
  target->lineSuppressions.clear();
  const bool strikeOuts = document->GetOptions().GetStrikeInRTF();
  FontTracker& tracker = document->GetFontTracker();
  const std::vector<GraphicLine>& horizontal = target->HorGraphicLines;
  const std::size_t horizontalCount = UnderlineCount(horizontal, target->HorGraphicLineCount);
  const std::vector<GraphicLine>& vertical = target->VertGraphicLines;
  const std::size_t verticalCount = UnderlineCount(vertical, target->VertGraphicLineCount);
  const std::vector<GraphicLine>& segments = target->HorGraphicSegments;
  const std::size_t segmentCount = UnderlineCount(segments, target->HorGraphicSegmentCount);

  for (std::size_t l = 0; l < horizontalCount; ++l) {
    const GraphicLine line = horizontal[l];
    // The index is what a suppression records, so a line with a negative one could not be taken
    // off the page.
    if (line.index < 0) continue;
    const double lo = std::min(line.start, line.end), hi = std::max(line.start, line.end);
    Token* found = nullptr;
    bool strike = false;
    std::size_t firstChar = 0, lastChar = 0;
    for (Token* token = first; token; token = token->next) {
      if (token->kind != Token::kText || token->isBlank || token->text.empty() ||
          token->charX.size() != token->text.size()) {
        continue;
      }
      // An average height outside 2 to 100 is replaced by 10, since the bands below scale with it.
      const double size =
          token->averageHeight > 2 && token->averageHeight < 100 ? token->averageHeight : 10.0;
      const double baseline = token->baseline;
      bool isStrike = false, isUnderline = false;
      // With a baseline of 100 and a size of 10, a strike-out lies between 92 and 99 and an
      // underline between 99 and 103.5. The line may overrun the token only slightly, so long
      // rules do not match a short word.
      if (strikeOuts) {
        isStrike = IsBetween(line.position, baseline - 0.8 * size, baseline - 0.1 * size) &&
                   token->left - size < line.start && token->right + size > line.end;
      }
      if (!isStrike) {
        isUnderline = IsBetween(line.position, baseline - 0.1 * size, baseline + 0.35 * size) &&
                      token->left - 10.0 < line.start && token->right + 6.0 > line.end;
      }
      if (!isStrike && !isUnderline) continue;
      const std::size_t n = token->text.size();
      // The middle lies halfway to the next character's x, or to the token's right edge for the
      // last character.
      const auto middle = [&](std::size_t k) {
        return (double(token->charX[k]) + (k + 1 < n ? double(token->charX[k + 1]) : double(token->right))) /
               2;
      };
      // With characters at 10, 16 and 22 and a right edge of 28, the middles are 13, 19 and 25. A
      // line from 15 to 26 then takes the second and third characters.
      std::size_t k = 0;
      while (k < n && !(middle(k) > line.start)) ++k;
      // The line starts beyond the last middle, so it covers no character here and later tokens
      // are tried.
      if (k == n) continue;
      firstChar = lastChar = k;
      for (std::size_t j = k + 1; j < n; ++j) {
        if (middle(j) < line.end) lastChar = j;
      }
      const FontDataPtr font =
          tracker.GetFont(static_cast<std::uint32_t>(std::max(token->charFonts[firstChar], 0)));
      // A line of another colour than the text is not its underline, and no other token's.
      if (font && !UnderlineColoursAgree(font->colour, line.colour)) break;
      found = token;
      strike = isStrike;
      break;
    }
    if (!found) continue;

    // The bottom edge of a box drawn round the token: sides reaching the line, a top above it.
    const double halfSize = 0.5 * found->averageHeight;
    const GraphicLine* leftSide = nullptr;
    const GraphicLine* rightSide = nullptr;
    // Of the vertical lines that reach this line and are longer than half the text height, the
    // nearest one on each side of the token is kept.
    for (std::size_t v = 0; v < verticalCount; ++v) {
      const GraphicLine& side = vertical[v];
      const double vlo = std::min(side.start, side.end), vhi = std::max(side.start, side.end);
      if (!IsBetween(line.position, vlo, vhi) || !(vhi - vlo > halfSize)) continue;
      if (side.position < found->left + 1 && side.position > lo - 1.5 &&
          (!leftSide || side.position > leftSide->position)) {
        leftSide = &side;
      }
      if (side.position > found->right - 1 && side.position < hi + 1.5 &&
          (!rightSide || side.position < rightSide->position)) {
        rightSide = &side;
      }
    }
    if (leftSide && rightSide) {
      bool boxed = false;
      // A top edge must cross both sides more than half the text height above the line. With an
      // average height of 12 and the line at 103, it has to lie above 97, so a second rule close
      // by does not make a box.
      for (std::size_t h = 0; h < horizontalCount && !boxed; ++h) {
        if (h == l) continue;
        const double y = horizontal[h].position;
        boxed = IsBetween(y, leftSide->start, leftSide->end) &&
                IsBetween(y, rightSide->start, rightSide->end) && line.position - y > halfSize;
      }
      if (boxed) continue;
    }

    for (std::size_t k = firstChar; k <= lastChar; ++k) {
      found->charFonts[k] = strike ? tracker.GetStrikeOutFontIndex(found->charFonts[k])
                                   : tracker.GetUnderlinedFontIndex(found->charFonts[k]);
    }
    // Only some characters may have changed font, so the single index for the whole token is reset
    // and charFonts carries the detail.
    found->fontIndex = 0;
    std::vector<LineSuppression>& suppressions = target->lineSuppressions;
    suppressions.insert(suppressions.begin(), LineSuppression{line.index, -1, -1});
    if (strike) continue;
    // Segments within 2 units of the underline's height and inside its extent, give or take 1
    // unit, come from other painting operators. They are suppressed too, or they would remain as
    // lines beneath text that is already underlined.
    for (std::size_t g = 0; g < segmentCount; ++g) {
      const GraphicLine& segment = segments[g];
      if (std::fabs(line.position - segment.position) < 2.0 && segment.index > 0 &&
          segment.index != line.index && line.start - 1 < segment.start && line.end + 1 > segment.end) {
        suppressions.insert(suppressions.begin(), LineSuppression{segment.index, -1, -1});
      }
    }
  }
}

}  // namespace Velmora::Tolk
