#pragma once
// The engine's XML: a parsed document (`Doc`) and an element of it (`Node`) over the POCO
// DOM. Names and values cross this interface as UTF-16 and live in the DOM as UTF-8. A
// "var" is a child element whose whole content is one text node holding a single value.
//
// Files come from users, so parsing is bounded (engine/limits.h): external entities and
// external DTDs are never loaded, and the file size, the element depth and the expanded
// character data are capped.
#include <Poco/AutoPtr.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Poco::XML {
class Document;
class Node;
}  // namespace Poco::XML

namespace Velmora::Tolk::XML {

class Node;

// Six significant digits, the shorter of fixed and exponent notation, "." as decimal point
// and an exponent of at least three digits ("1e-006", "1.23457e+006"), whatever the locale.
std::string FormatReal(double value);

class Doc {
 public:
  struct FromFile {};

  // No document yet: Save and GetRootNode fail until Load succeeds.
  Doc();
  // A document whose only element is an empty root of that name.
  explicit Doc(const std::u16string& rootName);
  // The document parsed from the file at `path` ("/" separators).
  Doc(const std::u16string& path, FromFile);
  virtual ~Doc();
  Doc(const Doc&);
  Doc& operator=(const Doc&);

  // Parses a complete XML document and keeps it in place of any earlier one. Malformed
  // text raises the POCO parser's exception; text over the engine's limits raises
  // ERR_WRONG_FORMAT naming the limit.
  void Load(const std::string& text);
  // Writes the document to a new file; an existing file or folder at `path` is refused.
  void Save(const std::u16string& path) const;
  // The text Save writes: the declaration, CR LF, then the root element pretty-printed
  // with one tab per level and CR LF line ends, with no line end after the root.
  std::string SaveToString() const;
  Node GetRootNode() const;

 private:
  Poco::AutoPtr<Poco::XML::Document> document_;
};

class Node {
 public:
  Node();
  Node(Poco::AutoPtr<Poco::XML::Document> document, Poco::XML::Node* node);
  virtual ~Node();
  Node(const Node&);
  Node& operator=(const Node&);

  bool IsNull() const;

  Node GetNode(const std::u16string& name) const;
  Node AddNode(const std::u16string& name);
  bool GetAttribute(const std::u16string& name, std::u16string& value) const;
  void AddAttribute(const std::u16string& name, const std::u16string& value);

  // True when the var exists and its text converts; the target is unchanged otherwise,
  // except that a number that does not fill the whole text is still stored.
  bool GetVar(const std::u16string& name, std::int32_t& value) const;
  bool GetVar(const std::u16string& name, bool& value) const;
  bool GetVar(const std::u16string& name, double& value) const;
  bool GetVar(const std::u16string& name, std::string& value) const;
  bool GetVar(const std::u16string& name, std::u16string& value) const;

  // Appends a new var, also when one of that name exists already.
  void AddVar(const std::u16string& name, std::int32_t value);
  void AddVar(const std::u16string& name, bool value);
  void AddVar(const std::u16string& name, double value);
  void AddVar(const std::u16string& name, const std::string& value);
  void AddVar(const std::u16string& name, const std::u16string& value);
  // Keep literals away from the bool overload.
  void AddVar(const std::u16string& name, const char* value) { AddVar(name, std::string(value)); }
  void AddVar(const std::u16string& name, const char16_t* value) { AddVar(name, std::u16string(value)); }

  // The children named `name` in document order; with an empty name every child, text
  // nodes included.
  void EnumerateNodes(std::vector<Node>& result, const std::u16string& name) const;
  void EnumerateNodes(std::list<Node>& result, const std::u16string& name) const;

  std::u16string GetName() const;

 private:
  Poco::XML::Node* FindVar(const std::u16string& name, const char* function) const;
  void AddVarText(const std::u16string& name, const std::string& text);

  Poco::AutoPtr<Poco::XML::Document> document_;
  Poco::XML::Node* node_ = nullptr;
};

}  // namespace Velmora::Tolk::XML
