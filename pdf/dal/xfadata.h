#pragma once
// The filled values of a form that also carries XFA, written into its datasets packet, so
// that a reader which fills the form from the XFA data shows what the fields hold.
//
// A field binds by name as XFA binds data by name: the parts of its fully qualified name
// without their "[n]" indices are looked for one level at a time below <xfa:data>, the n-th
// element of that name taken where several are there; a part the data has no element for is a
// subform level the data leaves out and is skipped, but the last part must be found, and it
// must hold text only. Its content is replaced by the value, escaped; the rest of the packet
// stays byte for byte as it was.
//
// The XML is read with expat: no DTD (a DOCTYPE is refused), no external entities, UTF-8 only,
// at most 256 levels deep. A packet that cannot be read counts as holding no node.
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/core.h"

namespace Velmora::Mosk::DAL::XFAData {

// One value to write: the field's fully qualified name and its text (UTF-8).
struct Value {
  std::string fieldName;
  std::string text;
};

// Writes `values` into `xml`, an XDP document or a datasets packet alone (the first
// <xfa:datasets> element is used wherever it is). The names of the fields whose node is not
// found go to `unbound`, and `xml` is changed only when every value found its node; false
// when any did not.
bool WriteValues(std::string& xml, const std::vector<Value>& values, std::vector<std::string>& unbound);

// The core's form data writer (Core::SetFormDataWriter): puts the values of the records just
// written into the XFA datasets of the document's form, /XFA given as a stream or as pairs of
// packet names and streams. Where a value has no node (or the packet cannot be read, or the
// value has no text form, as several values of a list), /XFA is removed from the form, so
// that readers fill the form from its fields, which hold every value; counts.XFARemoved says
// so and counts.UnboundFields names those fields. A form without XFA is left alone.
void WriteFormData(Core& core, const std::vector<Core::PendingFieldValue>& written,
                   Core::FieldValueCounts& counts);

}  // namespace Velmora::Mosk::DAL::XFAData
