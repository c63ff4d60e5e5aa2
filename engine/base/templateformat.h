#pragma once
// Recognition of the XML envelopes that hold conversion templates and engine options: the
// current one (root "Tolk", attribute "Version" "8.0") and the two of version 7.0.
#include "engine/base/xml.h"

namespace Velmora::Tolk {

enum TemplateFormat : int {
  TEMPLATE_FORMAT_NONE = 0,
  TEMPLATE_FORMAT_7_0_CLIENT = 1,  // root "Template"
  TEMPLATE_FORMAT_7_0_SERVER = 2,  // root "Ondrel" with a child "Parameters"
  TEMPLATE_FORMAT_CURRENT = 3,     // root "Tolk" with "Version" "8.0"
};

// The format of a template document from its root element; any other root is
// ERR_WRONG_FORMAT and an empty node ERR_WRONG_PARAM. Errors carry the name the conversion
// document gives this operation, "Velmora::Tolk::Document::GetTemplateFormat".
int GetTemplateFormat(XML::Node root);

}  // namespace Velmora::Tolk
