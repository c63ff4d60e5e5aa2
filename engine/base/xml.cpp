/*
 * Reads, builds and writes XML on a POCO DOM whose size is kept within the engine's limits.
 * Incoming text is measured by an expat pass that builds nothing, and only then handed to the DOM
 * parser. Nodes are light handles: a counted reference to the document plus a plain pointer into
 * its tree, so edits through one handle show in the others. Names and values are checked as they
 * enter the tree. Saving renders the tree and scans the result again before a byte reaches the
 * disk.
 */
#include "engine/base/xml.h"

#include <Poco/DOM/Attr.h>
#include <Poco/DOM/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/DOMWriter.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NamedNodeMap.h>
#include <Poco/DOM/Node.h>
#include <Poco/DOM/Text.h>
#include <Poco/SAX/XMLReader.h>
#include <Poco/XML/XMLWriter.h>
#include <expat.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/texthelpers.h"
#include "engine/limits.h"

namespace Velmora::Tolk::XML {

namespace {

// What the bounded pre-pass over a document found.
enum class ScanResult { Ok, Malformed, TooDeep, TooMuchText };

// Reaches the expat callbacks as their user data. `depth` counts the elements open at the moment,
// `text` the UTF-8 bytes of character data and attribute values so far, and `result` holds the
// reason for the first stop.
struct ScanState {
  XML_Parser parser;
  int depth = 0;
  std::uint64_t text = 0;
  ScanResult result = ScanResult::Ok;
};

// Expat may still deliver a few callbacks after XML_StopParser, so the first reason is kept and
// later ones are ignored. XML_FALSE makes the stop final: XML_Parse returns an error instead of a
// suspended state.
void Stop(ScanState& state, ScanResult why) {
  if (state.result == ScanResult::Ok) state.result = why;
  XML_StopParser(state.parser, XML_FALSE);
}

// The limit is inclusive, since a total of exactly kMaxXmlTextSize passes. The sum covers the
// whole document, not one element.
void AddText(ScanState& state, std::uint64_t length) {
  state.text += length;
  if (state.text > Limits::kMaxXmlTextSize) Stop(state, ScanResult::TooMuchText);
}

// `attributes` alternates names and values and ends with a null pointer, so a[1] is the value and
// the step is two. Values arrive with entities already expanded, so their expanded length is
// counted; the names are not. An element at exactly kMaxXmlDepth is still accepted.
void XMLCALL ScanStart(void* data, const XML_Char*, const XML_Char** attributes) {
  auto& state = *static_cast<ScanState*>(data);
  if (++state.depth > Limits::kMaxXmlDepth) return Stop(state, ScanResult::TooDeep);
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) AddText(state, std::strlen(a[1]));
}

void XMLCALL ScanEnd(void* data, const XML_Char*) { --static_cast<ScanState*>(data)->depth; }

// Expat may split one run of text over several calls, and delivers the text of internal entities
// expanded. Adding up the pieces therefore measures what the DOM would have to hold, not the
// length of the markup.
void XMLCALL ScanText(void* data, const XML_Char*, int length) {
  AddText(*static_cast<ScanState*>(data), static_cast<std::uint64_t>(length));
}

// Parses the text once with expat alone, with the same namespace processing as the DOM
// parser and no external entities (no handler is set, so none is ever fetched), counting
// element depth and delivered character data. The DOM is built only when this passes, so
// its size stays bounded by the limits.
ScanResult Scan(const std::string& text) {
  ScanState state;
  // The null encoding leaves the choice to the document's own declaration. The tab is what expat
  // puts between a namespace URI and a local name.
  state.parser = XML_ParserCreateNS(nullptr, '\t');
  if (state.parser == nullptr) throw std::bad_alloc();
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, &ScanStart, &ScanEnd);
  XML_SetCharacterDataHandler(state.parser, &ScanText);
  XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  // XML_TRUE marks this as the last piece of input, so a document that ends with elements still
  // open is an error and not a wait for more.
  XML_Status status = XML_Parse(state.parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
  XML_ParserFree(state.parser);
  // Has to come before the look at `status`: a parse ended by Stop also returns an error status,
  // and would otherwise pass for Malformed.
  if (state.result != ScanResult::Ok) return state.result;
  return status == XML_STATUS_OK ? ScanResult::Ok : ScanResult::Malformed;
}

// Works on whole code points, so surrogate values are refused here. U+007F to U+009F are allowed,
// as in XML 1.0.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Refuses text that an XML reader would refuse once written: unpaired surrogates and
// characters XML 1.0 does not allow (most C0 controls, U+FFFE, U+FFFF).
void CheckXmlText(std::u16string_view text, const char* function, int line) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The length test comes first so that a high surrogate at the very end is not followed by a
      // read past the text. Example: D83D DE00 passes as one character, D83D followed by "a" is
      // refused.
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        throw Error(function, ERR_WRONG_PARAM, line, 0, "unpaired surrogate in XML text");
      // Steps over the low half, which the next round would otherwise report as unpaired. The pair
      // needs no further test, because every pair stands for a code point from U+10000 to
      // U+10FFFF.
      ++i;
      continue;
    }
    if ((c >= 0xDC00 && c <= 0xDFFF))
      throw Error(function, ERR_WRONG_PARAM, line, 0, "unpaired surrogate in XML text");
    if (!IsXmlChar(c)) throw Error(function, ERR_WRONG_PARAM, line, 0, "character not allowed in XML");
  }
}

// Names additionally must not be empty nor hold ASCII characters outside letters, digits,
// "_", "-" and ".", nor begin with a digit, "-" or ".". (":" would need a namespace.)
void CheckXmlName(std::u16string_view name, const char* function, int line) {
  // `function` and `line` are the caller's, so the error points to the public method that was
  // given the name.
  CheckXmlText(name, function, line);
  bool ok = !name.empty();
  for (std::size_t i = 0; ok && i < name.size(); ++i) {
    char16_t c = name[i];
    // Characters beyond ASCII are not compared with the XML name rules here. A name that expat
    // does not take is found when the text is next scanned, in Load or SaveToString.
    if (c >= 0x80) continue;
    bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    // A digit, "-" or "." counts only after the first position: "a1" passes, "1a" fails at i = 0.
    // An empty name never enters the loop and fails through the initial value of `ok`.
    ok = letter || (other && i > 0);
  }
  if (!ok) throw Error(function, ERR_WRONG_PARAM, line, 0, "not an XML name");
}

// Bytes outside A to Z must match exactly, so UTF-8 sequences beyond ASCII are compared without
// case folding.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string NameToU8(const std::u16string& name, const char* function, int line) {
  CheckXmlName(name, function, line);
  return U16ToU8(name);
}

}  // namespace

std::string FormatReal(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // The stream form this text replaces wrote at least three exponent digits.
  std::size_t e = text.find('e');
  // The exponent begins after "e" and its sign, hence e + 2; the bound keeps the subtraction from
  // wrapping. 0.000001 comes as "1e-06": e is 1, two digits follow the sign, and one zero put in
  // at index 3 gives "1e-006". Three-digit exponents stay as they are.
  if (e != std::string::npos && e + 2 <= text.size()) {
    std::size_t digits = text.size() - (e + 2);
    if (digits < 3) text.insert(e + 2, 3 - digits, '0');
  }
  return text;
}

// ---- Doc ----

Doc::Doc() = default;

Doc::Doc(const std::u16string& rootName) {
  // The name is checked before it is joined into the markup, so it cannot carry "<", "/" or a
  // space into it. The new document then takes the same path as a loaded one.
  std::string name = NameToU8(rootName, "Velmora::Tolk::XML::Doc::Doc", __LINE__);
  Load("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + name + "/>\n");
}

Doc::Doc(const std::u16string& path, FromFile) {
  // Look at the size first so that a huge file is refused before it is read.
  std::error_code ec;
  // Going through char8_t tells the path class that the bytes are UTF-8; plain char would be read
  // in the platform's native narrow encoding.
  std::filesystem::path fsPath(std::u8string(reinterpret_cast<const char8_t*>(U16ToU8(path).c_str())));
  // A missing path, a special file or a failed query skips the size test without an error.
  // FileGetContent then deals with the path, and Load measures the bytes that were really read.
  if (std::filesystem::is_regular_file(fsPath, ec)) {
    std::uintmax_t size = std::filesystem::file_size(fsPath, ec);
    if (!ec && size > Limits::kMaxXmlFileSize)
      throw Error("Velmora::Tolk::XML::Doc::Doc", ERR_WRONG_FORMAT, __LINE__, 0,
                  "file larger than kMaxXmlFileSize");
  }
  std::string bytes;
  FileGetContent(path, bytes);
  Load(bytes);
}

Doc::~Doc() = default;
// Copies share one DOM, as only the reference count goes up: a node added through one copy shows
// in the other. A later Load on one copy replaces the document of that copy alone.
Doc::Doc(const Doc&) = default;
Doc& Doc::operator=(const Doc&) = default;

// `document_` is assigned last, so a refused or malformed text leaves the earlier document in
// place. Nodes taken from the earlier document stay usable after a successful load, because each
// holds its own reference to it.
void Doc::Load(const std::string& text) {
  constexpr const char* kFunction = "Velmora::Tolk::XML::Doc::Load";
  if (text.size() > Limits::kMaxXmlFileSize)
    throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, 0, "document larger than kMaxXmlFileSize");
  switch (Scan(text)) {
    case ScanResult::TooDeep:
      throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, 0, "elements nested deeper than kMaxXmlDepth");
    case ScanResult::TooMuchText:
      throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__, 0, "character data beyond kMaxXmlTextSize");
    case ScanResult::Ok:
    case ScanResult::Malformed:  // the DOM parser below reports it in its own words
      break;
  }
  Poco::XML::DOMParser parser;
  parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
  parser.setFeature(Poco::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
  // parseMemory hands over a new document with one reference, which the AutoPtr takes without
  // adding another.
  Poco::AutoPtr<Poco::XML::Document> document(parser.parseMemory(text.data(), text.size()));
  if (document.isNull()) throw Error(kFunction, ERR_WRONG_FORMAT, __LINE__);
  document_ = document;
}

// The scan of the output applies the depth and text limits too, so a tree that grew too large
// through AddNode or AddVar fails here with ERR_WRONG_PARAM. The indentation and line ends inside
// the root count as character data in that scan.
std::string Doc::SaveToString() const {
  if (document_.isNull()) throw Error("Velmora::Tolk::XML::Doc::Save", ERR_OBJECT_NOT_FOUND, __LINE__);
  Poco::XML::DOMWriter writer;
  writer.setOptions(Poco::XML::XMLWriter::WRITE_XML_DECLARATION | Poco::XML::XMLWriter::PRETTY_PRINT);
  writer.setNewLine("\r\n");
  std::ostringstream out;
  writer.writeNode(out, document_);
  std::string text = out.str();
  // The writer ends the root with a line end; the file format does not.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Whatever went into the document, what is written must read back.
  if (Scan(text) != ScanResult::Ok)
    throw Error("Velmora::Tolk::XML::Doc::Save", ERR_WRONG_PARAM, __LINE__, 0,
                "the document would not read back as XML");
  return text;
}

void Doc::Save(const std::u16string& path) const {
  constexpr const char* kFunction = "Velmora::Tolk::XML::Doc::Save";
  if (document_.isNull()) throw Error(kFunction, ERR_OBJECT_NOT_FOUND, __LINE__);
  if (path.empty()) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  if (FileDirExists(path)) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__);
  // The text is complete and has passed its scan before FileSetContent is called, so a document
  // that is refused leaves no file behind.
  FileSetContent(path, SaveToString());
}

Node Doc::GetRootNode() const {
  if (document_.isNull()) throw Error("Velmora::Tolk::XML::Doc::GetRootNode", ERR_OBJECT_NOT_FOUND, __LINE__);
  // Comments, processing instructions and a document type may stand before the root, so the first
  // child is not necessarily the element.
  for (Poco::XML::Node* child = document_->firstChild(); child != nullptr; child = child->nextSibling())
    if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE) return Node(document_, child);
  return Node();
}

// ---- Node ----

Node::Node() = default;
// `node_` is not counted. It stays valid because `document_` keeps the whole tree alive, even
// after the Doc it came from is gone.
Node::Node(Poco::AutoPtr<Poco::XML::Document> document, Poco::XML::Node* node)
    : document_(std::move(document)), node_(node) {}
Node::~Node() = default;
Node::Node(const Node&) = default;
Node& Node::operator=(const Node&) = default;

bool Node::IsNull() const { return document_.isNull() || node_ == nullptr; }

// Looks at direct children only and gives the first match, compared with case and including any
// namespace prefix. A miss is a null Node, not an error; the error comes when a method that needs
// a node is called on it, as in GetNode(u"a").GetNode(u"b") without an "a".
Node Node::GetNode(const std::u16string& name) const {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::GetNode", ERR_OBJECT_NOT_FOUND, __LINE__);
  std::string u8 = U16ToU8(name);
  for (Poco::XML::Node* child = node_->firstChild(); child != nullptr; child = child->nextSibling())
    if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE && child->nodeName() == u8)
      return Node(document_, child);
  return Node();
}

Node Node::AddNode(const std::u16string& name) {
  constexpr const char* kFunction = "Velmora::Tolk::XML::Node::AddNode";
  if (IsNull()) throw Error(kFunction, ERR_OBJECT_NOT_FOUND, __LINE__);
  // createElement returns a reference that the caller must release, which the AutoPtr does. The
  // tree takes its own in appendChild, so the element outlives this method. A bad name throws
  // before anything is changed.
  Poco::AutoPtr<Poco::XML::Element> element = document_->createElement(NameToU8(name, kFunction, __LINE__));
  node_->appendChild(element);
  return Node(document_, element.get());
}

bool Node::GetAttribute(const std::u16string& name, std::u16string& value) const {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::GetAttribute", ERR_OBJECT_NOT_FOUND, __LINE__);
  // The node may be a text node, which EnumerateNodes returns for an empty name; such a node has
  // no attributes and answers false.
  auto* element = dynamic_cast<Poco::XML::Element*>(node_);
  if (element == nullptr) return false;
  Poco::XML::Attr* attribute = element->getAttributeNode(U16ToU8(name));
  if (attribute == nullptr) return false;
  value = U8ToU16(attribute->getValue());
  return true;
}

// An attribute that already exists under this name gets the new value, unlike AddVar, which
// appends. Both checks run before the element is touched. "&" and "<" are allowed in the value, as
// the writer escapes them on saving.
void Node::AddAttribute(const std::u16string& name, const std::u16string& value) {
  constexpr const char* kFunction = "Velmora::Tolk::XML::Node::AddAttribute";
  if (IsNull()) throw Error(kFunction, ERR_OBJECT_NOT_FOUND, __LINE__);
  auto* element = dynamic_cast<Poco::XML::Element*>(node_);
  if (element == nullptr) throw Error(kFunction, ERR_OBJ_NOT_SUPPORTED_OPERATION, __LINE__);
  std::string u8Name = NameToU8(name, kFunction, __LINE__);
  CheckXmlText(value, kFunction, __LINE__);
  element->setAttribute(u8Name, U16ToU8(value));
}

// Gives the first match, so when AddVar has added a name twice the readers keep seeing the older
// value. The pointer is borrowed from the tree. `function` lets the error name the public method.
Poco::XML::Node* Node::FindVar(const std::u16string& name, const char* function) const {
  if (IsNull()) throw Error(function, ERR_OBJECT_NOT_FOUND, __LINE__);
  std::string u8 = U16ToU8(name);
  for (Poco::XML::Node* child = node_->firstChild(); child != nullptr; child = child->nextSibling())
    if (child->nodeType() == Poco::XML::Node::ELEMENT_NODE && child->nodeName() == u8) return child;
  return nullptr;
}

bool Node::GetVar(const std::u16string& name, std::int32_t& value) const {
  Poco::XML::Node* var = FindVar(name, "Velmora::Tolk::XML::Node::GetVar");
  if (var == nullptr) return false;
  // The temporary string lives to the end of the full expression, so the view stays valid during
  // the call. Under the rules of Str2Int an empty element reads as 0, and 3000000000 is stored as
  // 2147483647.
  return Str2Int(std::string_view(var->innerText()), value);
}

bool Node::GetVar(const std::u16string& name, bool& value) const {
  Poco::XML::Node* var = FindVar(name, "Velmora::Tolk::XML::Node::GetVar");
  if (var == nullptr) return false;
  std::string text = var->innerText();
  // The text is not trimmed: " true" with a leading space is neither value, so the method answers
  // false and leaves `value` alone.
  if (text == "1" || EqualsAsciiNoCase(text, "true")) {
    value = true;
    return true;
  }
  if (text == "0" || EqualsAsciiNoCase(text, "false")) {
    value = false;
    return true;
  }
  return false;
}

bool Node::GetVar(const std::u16string& name, double& value) const {
  Poco::XML::Node* var = FindVar(name, "Velmora::Tolk::XML::Node::GetVar");
  if (var == nullptr) return false;
  return Str2Double(std::string_view(var->innerText()), value);
}

bool Node::GetVar(const std::u16string& name, std::string& value) const {
  Poco::XML::Node* var = FindVar(name, "Velmora::Tolk::XML::Node::GetVar");
  if (var == nullptr) return false;
  // innerText joins the text of all descendants, so an element with nested elements yields their
  // text as well. An empty element gives an empty string and true.
  value = var->innerText();
  return true;
}

bool Node::GetVar(const std::u16string& name, std::u16string& value) const {
  Poco::XML::Node* var = FindVar(name, "Velmora::Tolk::XML::Node::GetVar");
  if (var == nullptr) return false;
  value = U8ToU16(var->innerText());
  return true;
}

// Relies on its callers to have ruled out a null node and checked the text; only the name is
// checked here. The element is filled while detached and joins the tree last, so a failure on the
// way adds nothing.
void Node::AddVarText(const std::u16string& name, const std::string& text) {
  constexpr const char* kFunction = "Velmora::Tolk::XML::Node::AddVar";
  Poco::AutoPtr<Poco::XML::Element> element = document_->createElement(NameToU8(name, kFunction, __LINE__));
  Poco::AutoPtr<Poco::XML::Text> content = document_->createTextNode(text);
  element->appendChild(content);
  node_->appendChild(element);
}

void Node::AddVar(const std::u16string& name, std::int32_t value) {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::AddVar", ERR_OBJECT_NOT_FOUND, __LINE__);
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  // to_chars writes no terminating zero, hence the string is built from the end pointer.
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  AddVarText(name, std::string(buffer, result.ptr));
}

void Node::AddVar(const std::u16string& name, bool value) {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::AddVar", ERR_OBJECT_NOT_FOUND, __LINE__);
  AddVarText(name, value ? "true" : "false");
}

// Only six significant digits are stored: 1234567 is written as "1.23457e+006" and reads back as
// 1234570.
void Node::AddVar(const std::u16string& name, double value) {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::AddVar", ERR_OBJECT_NOT_FOUND, __LINE__);
  AddVarText(name, FormatReal(value));
}

void Node::AddVar(const std::u16string& name, const std::string& value) {
  constexpr const char* kFunction = "Velmora::Tolk::XML::Node::AddVar";
  if (IsNull()) throw Error(kFunction, ERR_OBJECT_NOT_FOUND, __LINE__);
  // The bytes must be UTF-8 that an XML reader takes: decoding and encoding again must give
  // them back unchanged (the decoder drops a truncated last sequence).
  std::u16string wide = U8ToU16(value);
  // Catches what is proper UTF-8 but not allowed in XML, such as U+0001. The comparison after it
  // catches bytes lost in decoding: a lone C3 at the end decodes to nothing, and the re-encoded
  // text is then shorter than `value`.
  CheckXmlText(wide, kFunction, __LINE__);
  if (U16ToU8(wide) != value) throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, 0, "text is not UTF-8");
  AddVarText(name, value);
}

void Node::AddVar(const std::u16string& name, const std::u16string& value) {
  constexpr const char* kFunction = "Velmora::Tolk::XML::Node::AddVar";
  if (IsNull()) throw Error(kFunction, ERR_OBJECT_NOT_FOUND, __LINE__);
  CheckXmlText(value, kFunction, __LINE__);
  AddVarText(name, U16ToU8(value));
}

namespace {
// One body for the vector and the list form. Earlier contents of `result` are dropped, and each
// entry holds its own reference to the document.
template <typename List>
void Enumerate(const Poco::AutoPtr<Poco::XML::Document>& document, Poco::XML::Node* node, List& result,
               const std::u16string& name) {
  result.clear();
  std::string u8 = U16ToU8(name);
  for (Poco::XML::Node* child = node->firstChild(); child != nullptr; child = child->nextSibling()) {
    // An empty name skips the type test as well: for <a>x<b/></a> it gives the text node and b,
    // while the name "b" gives b alone. Callers that list everything must expect nodes that are
    // not elements.
    if (name.empty() || (child->nodeType() == Poco::XML::Node::ELEMENT_NODE && child->nodeName() == u8))
      result.push_back(Node(document, child));
  }
}
}  // namespace

void Node::EnumerateNodes(std::vector<Node>& result, const std::u16string& name) const {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::EnumerateNodes", ERR_OBJECT_NOT_FOUND, __LINE__);
  Enumerate(document_, node_, result, name);
}

void Node::EnumerateNodes(std::list<Node>& result, const std::u16string& name) const {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::EnumerateNodes", ERR_OBJECT_NOT_FOUND, __LINE__);
  Enumerate(document_, node_, result, name);
}

// For a text node this is the DOM's fixed name "#text"; for an element it includes any namespace
// prefix.
std::u16string Node::GetName() const {
  if (IsNull()) throw Error("Velmora::Tolk::XML::Node::GetName", ERR_OBJECT_NOT_FOUND, __LINE__);
  return U8ToU16(node_->nodeName());
}

}  // namespace Velmora::Tolk::XML
