#include "pdf/dal/xfadata.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <new>

#include "pdf/dal/buttonstate.h"
#include "pdf/dal/checkbox.h"
#include "pdf/dal/formfield.h"
#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/util.h"

namespace Velmora::Mosk::DAL::XFAData {

namespace {

constexpr const char* kDataNamespace = "http://www.xfa.org/schema/xfa-data/1.0/";
constexpr int kMaxDepth = 256;

// One element of the packet, with where its tags lie in the bytes.
struct Element {
  std::string ns;     // the namespace URI, empty for none
  std::string local;  // the name without prefix
  std::size_t parent = 0;
  std::size_t tagStart = 0;      // the "<" of the start tag
  std::size_t contentStart = 0;  // just after the start tag
  std::size_t contentEnd = 0;    // the "<" of the end tag; contentStart for an empty-element tag
  bool emptyTag = false;         // written as <name/>
  std::vector<std::size_t> children;
};

struct Reader {
  XML_Parser parser = nullptr;
  const std::string* text = nullptr;
  std::vector<Element> elements;  // 0 is a root above the document element
  std::vector<std::size_t> open;
  bool failed = false;

  void Fail() {
    failed = true;
    XML_StopParser(parser, XML_FALSE);
  }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  Reader& reader = *static_cast<Reader*>(data);
  if (static_cast<int>(reader.open.size()) > kMaxDepth) return reader.Fail();
  const XML_Index at = XML_GetCurrentByteIndex(reader.parser);
  const int count = XML_GetCurrentByteCount(reader.parser);
  if (at < 0 || count < 2) return reader.Fail();
  Element element;
  // Names come as "uri\tlocal" (XML_ParserCreateNS with a tab), or "local" without a namespace.
  const char* tab = std::strchr(name, '\t');
  if (tab != nullptr) {
    element.ns.assign(name, static_cast<std::size_t>(tab - name));
    element.local = tab + 1;
  } else {
    element.local = name;
  }
  element.parent = reader.open.back();
  element.tagStart = static_cast<std::size_t>(at);
  element.contentStart = element.tagStart + static_cast<std::size_t>(count);
  element.contentEnd = element.contentStart;
  element.emptyTag = (*reader.text)[element.contentStart - 2] == '/';
  reader.elements[element.parent].children.push_back(reader.elements.size());
  reader.open.push_back(reader.elements.size());
  reader.elements.push_back(std::move(element));
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  Reader& reader = *static_cast<Reader*>(data);
  Element& element = reader.elements[reader.open.back()];
  if (!element.emptyTag) {
    const XML_Index at = XML_GetCurrentByteIndex(reader.parser);
    if (at < 0) return reader.Fail();
    element.contentEnd = static_cast<std::size_t>(at);
  }
  reader.open.pop_back();
}

// A packet with a DTD is none that XFA writes: it is refused, so that no entity is declared.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Reader*>(data)->Fail();
}

void XMLCALL OnDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int) {
  if (encoding == nullptr) return;
  std::string name(encoding);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name != "utf-8" && name != "utf8" && name != "us-ascii" && name != "ascii")
    static_cast<Reader*>(data)->Fail();
}

// Reads the elements of `xml`; false when it is no well-formed UTF-8 document within the
// limits.
bool ReadElements(const std::string& xml, std::vector<Element>& elements) {
  if (xml.size() >= 2 && ((xml[0] == '\xFE' && xml[1] == '\xFF') || (xml[0] == '\xFF' && xml[1] == '\xFE')))
    return false;
  if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  Reader reader;
  reader.text = &xml;
  reader.elements.emplace_back();
  reader.open.push_back(0);
  reader.parser = XML_ParserCreateNS(nullptr, '\t');
  if (reader.parser == nullptr) throw std::bad_alloc();
  XML_SetUserData(reader.parser, &reader);
  XML_SetElementHandler(reader.parser, &OnStart, &OnEnd);
  XML_SetStartDoctypeDeclHandler(reader.parser, &OnDoctype);
  XML_SetXmlDeclHandler(reader.parser, &OnDeclaration);
  XML_SetParamEntityParsing(reader.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  const XML_Status status = XML_Parse(reader.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  XML_ParserFree(reader.parser);
  if (reader.failed || status != XML_STATUS_OK) return false;
  elements = std::move(reader.elements);
  return true;
}

// The first element below `from` (depth first) of namespace `ns` and name `local`; 0 when none.
std::size_t FindElement(const std::vector<Element>& elements, std::size_t from, std::string_view ns,
                        std::string_view local) {
  for (const std::size_t child : elements[from].children) {
    if (elements[child].ns == ns && elements[child].local == local) return child;
    if (const std::size_t found = FindElement(elements, child, ns, local)) return found;
  }
  return 0;
}

struct NamePart {
  std::string name;
  std::size_t index = 0;
};

// "form1[0].page1[0].name[0]" as its parts and their indices.
std::vector<NamePart> SplitFieldName(const std::string& fieldName) {
  std::vector<NamePart> parts;
  std::size_t start = 0;
  while (start <= fieldName.size()) {
    std::size_t end = fieldName.find('.', start);
    if (end == std::string::npos) end = fieldName.size();
    NamePart part;
    part.name = fieldName.substr(start, end - start);
    const std::size_t open = part.name.rfind('[');
    if (open != std::string::npos && part.name.back() == ']') {
      const std::string digits = part.name.substr(open + 1, part.name.size() - open - 2);
      if (!digits.empty() && digits.size() < 9 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        part.index = static_cast<std::size_t>(std::stoul(digits));
        part.name.resize(open);
      }
    }
    if (!part.name.empty()) parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

// The data node `fieldName` binds to below `data`; 0 when there is none, or when it holds
// elements rather than a value.
std::size_t Bind(const std::vector<Element>& elements, std::size_t data, const std::string& fieldName) {
  const std::vector<NamePart> parts = SplitFieldName(fieldName);
  if (parts.empty()) return 0;
  std::size_t current = data;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::vector<std::size_t> named;
    for (const std::size_t child : elements[current].children)
      if (elements[child].local == parts[i].name) named.push_back(child);
    if (named.empty()) {
      // A subform level the data leaves out; the field itself must be there.
      if (i + 1 == parts.size()) return 0;
      continue;
    }
    if (parts[i].index >= named.size()) return 0;
    current = named[parts[i].index];
  }
  return elements[current].children.empty() ? current : 0;
}

// `text` as XML character data: markup characters escaped, line ends as line feeds, and the
// characters XML 1.0 cannot hold left out.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
        break;
    }
  }
  return out;
}

// The element's name as the start tag writes it, prefix included.
std::string TagName(const std::string& xml, const Element& element) {
  std::size_t end = element.tagStart + 1;
  while (end < element.contentStart && std::strchr(" \t\r\n/>", xml[end]) == nullptr) ++end;
  return xml.substr(element.tagStart + 1, end - element.tagStart - 1);
}

// The text a pending record puts into the data; false when it has none (several values of a
// list).
bool RecordText(const Core::PendingFieldValue& record, std::string& text) {
  const FieldPtr& field = record.Field;
  const FormField::FieldType type = FormField::GetFieldType(field);
  if (type == FormField::FIELD_CHECK_BOX || type == FormField::FIELD_RADIO_BUTTON) {
    if (record.Value != ButtonState::kOff) {
      text = record.Value;
      return true;
    }
    // Off: a box whose on value is 1 holds 0, as form designers pair them; anything else holds
    // no value.
    text.clear();
    if (type == FormField::FIELD_CHECK_BOX) {
      ButtonState::WidgetList widgets;
      ButtonState::AllWidgets(field, widgets);
      if (!widgets.empty() && CheckBox::GetOnStateName(widgets.front()) == "1") text = "0";
    }
    return true;
  }
  if (record.Values.size() > 1) return false;
  text = record.Values.empty() ? std::string() : record.Values.front();
  return true;
}

std::string FieldName(const FieldPtr& field) {
  const WString name = FormField::FullName(field);
  const Mosk::String utf8 = Util::U16ToU8(std::u16string_view(name.data(), name.size()));
  return std::string(utf8.data(), utf8.size());
}

bool IsDatasetsPacket(const Sarn::SwapablePtr<Sarn::TextString>& name) {
  static constexpr std::u16string_view kDatasets = u"datasets";
  return name.IsNotNull() && std::u16string_view(name->Value.data(), name->Value.size()) == kDatasets;
}

}  // namespace

bool WriteValues(std::string& xml, const std::vector<Value>& values, std::vector<std::string>& unbound) {
  std::vector<Element> elements;
  std::size_t data = 0;
  if (ReadElements(xml, elements)) {
    const std::size_t datasets = FindElement(elements, 0, kDataNamespace, "datasets");
    if (datasets != 0)
      for (const std::size_t child : elements[datasets].children)
        if (elements[child].ns == kDataNamespace && elements[child].local == "data") data = child;
  }
  // Node to text; a node bound twice takes the later value.
  std::map<std::size_t, std::string> writes;
  bool allBound = true;
  for (const Value& value : values) {
    const std::size_t node = data == 0 ? 0 : Bind(elements, data, value.fieldName);
    if (node == 0) {
      unbound.push_back(value.fieldName);
      allBound = false;
    } else {
      writes[node] = Escape(value.text);
    }
  }
  if (!allBound) return false;
  // From the end of the packet back, so that the places still to be written stay where they are.
  for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
    const Element& element = elements[it->first];
    if (element.emptyTag) {
      // "<name .../>" becomes "<name ...>value</name>".
      std::size_t slash = element.contentStart - 2;
      xml.replace(slash, 2, ">" + it->second + "</" + TagName(xml, element) + ">");
    } else {
      xml.replace(element.contentStart, element.contentEnd - element.contentStart, it->second);
    }
  }
  return true;
}

void WriteFormData(Core& core, const std::vector<Core::PendingFieldValue>& written,
                   Core::FieldValueCounts& counts) {
  auto catalog = core.GetCatalog();
  if (catalog.IsNull()) return;
  Sarn::SwapablePtr<Sarn::Dictionary_InteractiveForm> form = catalog->AcroForm;
  if (form.IsNull()) return;
  const Sarn::Memory::AutoLockPtr formPin(form);
  if (form->XFA_Stream.IsNull() && form->XFA_Packets.IsNull()) return;

  std::vector<Value> values;
  std::vector<std::string> unbound;
  for (const Core::PendingFieldValue& record : written) {
    try {
      Value value;
      value.fieldName = FieldName(record.Field);
      if (RecordText(record, value.text))
        values.push_back(std::move(value));
      else
        unbound.push_back(value.fieldName);
    } catch (const Error&) {
      // A field whose name or kind cannot be read has no place to go.
      unbound.emplace_back();
    }
  }

  // The stream that holds the datasets: the packet so named, else the one XDP stream.
  Sarn::SwapablePtr<Sarn::Stream> stream = form->XFA_Stream;
  if (form->XFA_Packets.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr packetsPin(form->XFA_Packets);
    for (const auto& [name, packet] : *form->XFA_Packets)
      if (IsDatasetsPacket(name) && packet.IsNotNull()) stream = packet;
  }
  if (unbound.empty() && stream.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr streamPin(stream);
    std::string xml(stream->Data.data(), stream->Data.size());
    if (WriteValues(xml, values, unbound)) {
      if (std::string_view(xml) != std::string_view(stream->Data.data(), stream->Data.size())) {
        stream.MakeWritable();
        stream->Data = Mosk::String(xml.data(), xml.size());
      }
      return;
    }
  } else if (stream.IsNull()) {
    for (const Value& value : values) unbound.push_back(value.fieldName);
  }
  // A value the data cannot take: the XFA goes, and readers fill the form from its fields.
  // A form written straight into the catalog changes with it.
  if (form.IsIndirect())
    form.MakeWritable();
  else
    catalog.MakeWritable();
  form->XFA_Stream = nullptr;
  form->XFA_Packets = nullptr;
  counts.XFARemoved = true;
  for (std::string& name : unbound)
    if (!name.empty()) counts.UnboundFields.push_back(std::move(name));
}

}  // namespace Velmora::Mosk::DAL::XFAData
