#pragma once
// Word through automation: the form fields of the converted pages placed as live controls in
// the Word document (each anchored to its page's bookmark "Pg<n>"), and the pause Word needs
// between the calls that place one.
#include <cstdint>
#include <functional>

#include "engine/writers/document/automation/officeapps.h"

namespace Velmora::Tolk {

class ControlToken;
class Document;
class Page;

// Places the controls of every page of `conversionDocument`; with `resetAnalysis` each page's
// analysis is dropped once its controls are in. A null document: ERR_WRONG_PARAM; a control
// that cannot be placed: ERR_INCONSISTENCY.
void ConvertForm(WordDocument& wordDocument, Document* conversionDocument, bool resetAnalysis);
// One control for `token`, anchored to the bookmark of `page`; nothing when the page has none.
// A field kind it does not know: ERR_INCONSISTENCY.
void AddFormWidget(ControlToken& token, OfficeObject& shapes, OfficeObject& bookmarks, Page& page);

// Waits `milliseconds` between the control calls; tests install a clock of their own (null
// puts back the real wait).
using FormControlWait = std::function<void(std::int32_t milliseconds)>;
FormControlWait SetFormControlWait(FormControlWait wait);

}  // namespace Velmora::Tolk
