#pragma once
// Measurements the writers take of the paragraph sequence, and the lookups on single tokens
// and ruled grids the paragraph builders use.
#include <cstdint>
#include <vector>

#include "engine/document/graphicline.h"

namespace Velmora::Tolk {

class Token;

// The box of one paragraph block or table of the sequence, overall and per column index.
struct ParagraphBounds {
  float minLeft = 0;
  std::vector<float> columnLeft;
  float maxBaseline = 0;
  float maxRight = 0;
  std::vector<float> columnRight;
  float minTop = 0;
  std::vector<float> columnTop;
  std::int32_t lineCount = 0;
  std::int32_t maxColumn = 0;
};

// Measures the entries from `first` while they stay in its block (isParagraphLine and
// blockIndex), blank entries skipped. The caller sizes the column vectors; column indices
// beyond them are measured overall only. Answers `first`.
Token* CalcParagraphBounds(ParagraphBounds& bounds, Token* first);

// The run of spaces where a cut at `x` falls in the token's text: inside a run its length;
// else the spaces right of the cut (positive) or left of it (negative), with x moved to the
// middle of the run's neighbour character gap when the cut is to follow them. 0 for a text of
// two characters or less, an x outside the token, or no spaces.
std::int32_t FindSpaceRunAtX(const Token& token, std::int32_t& x);

// Grid lines: from the line at `index`, steps over the following lines of the same border
// (keys within 2) while `value` lies past the reached line's end. True when the reached line
// covers `value`.
bool FindRowSpan(std::int32_t& index, double value, const GraphicLineTable& grid);
bool FindColumnSpan(std::int32_t& index, double value, const GraphicLineTable& grid);

}  // namespace Velmora::Tolk
