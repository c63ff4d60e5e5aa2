#pragma once
// Whether a token opens a list item: a bullet, a dash, a numbering or a lettering in front of
// the item's text. The column-section writer starts a new paragraph at such a token, the table
// text block writer a new block.
#include "engine/layout/token.h"

namespace Velmora::Tolk {

// Reads the token's characters and, for a lone digit, the next token of its list (a section
// number before a capitalised heading word on the same baseline). Letters and digits are the
// Unicode classes, whatever the process locale.
bool IsListItemStart(const Token& token);

}  // namespace Velmora::Tolk
