#pragma once
// Whether selected text stays inside a ruled grid on its left and top-right sides.
#include "engine/document/graphicline.h"

namespace Velmora::Tolk {

class Token;

// False when a selected text token of the list from `first`, whose vertical middle lies along
// the grid's left line, reaches more than 3 units left of that line or more than 3 units past
// the end of the grid's top line; true otherwise (an empty list too).
bool IsGridFree(const Token* first, const GraphicLine& topLine, const GraphicLine& leftLine);

}  // namespace Velmora::Tolk
