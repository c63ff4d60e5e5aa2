#pragma once
// Text of PowerPoint and Publisher through automation: a token's text appended to a text range
// run by run (one font each, characters above 255 inserted as symbols), the font of a run, and
// the one-token text boxes of Publisher layout 1 (PDF2Document::TokenToPub).
#include <cstdint>

#include "engine/writers/document/automation/officeapps.h"

namespace Velmora::Tolk {

class Document;
class Token;

// Appends the token's text to either range or both (either may be null): a line break first
// with `newLine`, `tabCount` tabs, a blank after it with `addSpace`, then the ending (line end
// or paragraph end). `currentFont` is the font of the run being written and survives between
// calls. `scale` is Publisher's character scale in per cent; PowerPoint takes the token's own
// scale. A null document: ERR_WRONG_PARAM.
void PutTokenTextPubPPT(Document* document, Token& token, PublisherTextRange* publisherRange,
                        PowerPointTextRange* powerPointRange, std::int32_t& currentFont, bool newLine,
                        std::int32_t tabCount, bool addSpace, bool lineEnd, bool paragraphEnd, double scale);
// Gives the ranges the font `fontIndex` (name, size, bold, italic, colour) and Publisher's
// range the character scale; an index without a font sets the scale alone. A null document:
// ERR_WRONG_PARAM.
void PutFontPubPPT(PublisherTextRange* publisherRange, PowerPointTextRange* powerPointRange, std::int32_t fontIndex,
                   double scale, Document* document);

}  // namespace Velmora::Tolk
