/*
 * Walks the linked token list once and stops at the first token that overhangs the grid, skipping
 * unselected, blank and non-text ones.
 */
#include "engine/layout/gridfree.h"

#include <algorithm>
#include <cmath>

#include "engine/layout/token.h"

namespace Velmora::Tolk {

bool IsGridFree(const Token* first, const GraphicLine& topLine, const GraphicLine& leftLine) {
  for (const Token* t = first; t; t = t->next) {
    if (!t->isSelected || t->kind != Token::kText || t->isBlank) continue;
    // Top 10 and baseline 21 give 15; a middle exactly on either end still counts.
    const double middle = std::trunc((static_cast<double>(t->top) + t->baseline) * 0.5);
    if (middle < leftLine.start || middle > leftLine.end) continue;
    const double left = std::min(t->left, t->right);
    const double right = std::max(t->left, t->right);
    if (left + 3 < leftLine.position || right - 3 > topLine.end) return false;
  }
  return true;
}

}  // namespace Velmora::Tolk
