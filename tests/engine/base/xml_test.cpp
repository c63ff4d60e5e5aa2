/*
 * Builds XML documents in memory or parses them from strings and files, then checks the results by
 * exact bytes, by reading values back, or by the error raised. Failures mostly go through
 * ExpectError, which pins both the code and the reported function name, so renaming a method of
 * the engine changes what these tests expect. Tests that write files use a scratch folder of their
 * own. The last group feeds hostile input that has to be refused or must leave outside files
 * unread. The xmllint tool and the de_DE.UTF-8 locale have to be installed.
 */
#include "engine/base/xml.h"

#include <Poco/Exception.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <string>

#include "engine/base/error.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace base_xml_test {
using namespace Velmora::Tolk;
using Velmora::Tolk::XML::Doc;
using Velmora::Tolk::XML::Node;

namespace {

using TempFolder = Velmora::Testing::ScratchFolder;

// Widens byte by byte, so the input has to be ASCII; a UTF-8 sequence would turn into several
// wrong code units. The scratch paths go through it.
std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

using Velmora::Testing::ReadFile;

// Catches only Error. An exception of another type leaves the helper and fails the test, so a
// wrong error type is not mistaken for a match.
void ExpectError(const std::function<void()>& call, int code, const char* function) {
  try {
    call();
    ADD_FAILURE() << "no error, expected code " << code << " from " << function;
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), code) << e.ToString();
    EXPECT_STREQ(e.GetFunction(), function);
  }
}

// The result is the tool's exit status, so a missing xmllint also counts as a refusal. The path
// goes into single quotes and must not contain one itself.
bool XmlLintAccepts(const std::string& path) {
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// Sets the C and C++ global locales for the life of the object.
class ScopedLocale {
 public:
  // Passing nullptr only queries the locale. The answer is copied into a string at once because a
  // later setlocale call may overwrite the buffer it points to.
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
    // std::locale throws on a name it does not know, so it is built only after setlocale has
    // accepted the name; otherwise the constructor would end with an exception instead of ok()
    // being false.
    if (ok_) std::locale::global(std::locale(name));
  }
  ~ScopedLocale() {
    std::setlocale(LC_ALL, old_.c_str());
    std::locale::global(std::locale::classic());
  }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

}  // namespace

TEST(TolkXml, EmptyRootSavesExactlyAndNeverOverwrites) {
  TempFolder folder;
  const std::string path = folder / "options.xml";
  Doc doc(u"Options");
  doc.Save(W(path));
  EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Options/>");
  EXPECT_TRUE(XmlLintAccepts(path));

  // The first save left a file at this path, so a second one is refused with the same code as an
  // empty path. The read below shows that the refusal did not truncate the file.
  ExpectError([&] { doc.Save(W(path)); }, ERR_WRONG_PARAM, "Velmora::Tolk::XML::Doc::Save");
  ExpectError([&] { doc.Save(u""); }, ERR_WRONG_PARAM, "Velmora::Tolk::XML::Doc::Save");
  EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Options/>");
}

TEST(TolkXml, PrettyLayoutWithTabsAndCrLf) {
  TempFolder folder;
  Doc doc(u"Tolk");
  Node root = doc.GetRootNode();
  root.AddAttribute(u"Version", u"8.0");
  Node options = root.AddNode(u"Options");
  options.AddVar(u"OCRMode", 2);
  // Holds the characters that need escaping in the output. The quote is escaped in element text
  // too, and the reload at the end has to undo all of it.
  options.AddVar(u"Text", u"a<&>\"b");
  Node range = options.AddNode(u"DefPageRangePropForPage");
  range.AddNode(u"PageRangeProps");
  root.AddNode(u"Spreadsheet");
  // Each level adds one tab and lines end in CR LF, but an element holding only text stays on one
  // line: white space put inside it would become part of its value. Nothing follows the closing
  // root tag.
  EXPECT_EQ(doc.SaveToString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<Tolk Version=\"8.0\">\r\n"
            "\t<Options>\r\n"
            "\t\t<OCRMode>2</OCRMode>\r\n"
            "\t\t<Text>a&lt;&amp;&gt;&quot;b</Text>\r\n"
            "\t\t<DefPageRangePropForPage>\r\n"
            "\t\t\t<PageRangeProps/>\r\n"
            "\t\t</DefPageRangePropForPage>\r\n"
            "\t</Options>\r\n"
            "\t<Spreadsheet/>\r\n"
            "</Tolk>");
  const std::string path = folder / "t.tolkt";
  doc.Save(W(path));
  EXPECT_TRUE(XmlLintAccepts(path));

  Doc again(W(path), Doc::FromFile{});
  std::u16string text;
  EXPECT_TRUE(again.GetRootNode().GetNode(u"Options").GetVar(u"Text", text));
  EXPECT_EQ(text, u"a<&>\"b");
}

// Reals keep six significant digits: 1234567 becomes 1.23457e+006 and 3.5000001 becomes 3.5, while
// 123456 still fits as it is. 0.0001 is written plainly and 0.000001 with an exponent, padded to
// at least three digits.
TEST(TolkXml, RealsAreLocaleFreeWithThreeExponentDigits) {
  struct Row {
    double value;
    const char* text;
  } rows[] = {{0.000001, "1e-006"},
              {1234567.0, "1.23457e+006"},
              {97.2, "97.2"},
              {125, "125"},
              {0.01, "0.01"},
              {-0.5, "-0.5"},
              {123456, "123456"},
              {1e100, "1e+100"},
              {0.0001, "0.0001"},
              {3.5000001, "3.5"},
              {0, "0"},
              {-2.5e-300, "-2.5e-300"}};
  // The German locale writes a decimal comma, so formatting that followed the global locale would
  // give 97,2 instead of 97.2.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ScopedLocale scoped(locale);
    if (!scoped.ok()) {
      ADD_FAILURE() << "locale " << locale << " is not installed";
      continue;
    }
    for (const Row& row : rows) {
      EXPECT_EQ(XML::FormatReal(row.value), row.text) << locale;
      Doc doc(u"R");
      Node root = doc.GetRootNode();
      root.AddVar(u"X", row.value);
      std::string stored;
      // Reading the value as a string shows the stored text itself, which ties AddVar for doubles
      // to the same format as FormatReal.
      ASSERT_TRUE(root.GetVar(u"X", stored));
      EXPECT_EQ(stored, row.text) << locale;
    }
    Doc doc(u"R");
    Node root = doc.GetRootNode();
    root.AddVar(u"X", 1234567.0);
    double back = 0;
    EXPECT_TRUE(root.GetVar(u"X", back));
    // The digits lost in writing stay lost: 1.23457e+006 reads back as 1234570, not 1234567.
    EXPECT_EQ(back, 1234570.0) << locale;
  }
}

TEST(TolkXml, GetVarConversions) {
  Doc doc;
  doc.Load(
      "<r><b1>TRUE</b1><b2>1</b2><b3>fAlSe</b3><b4>0</b4><b5>yes</b5><b6> true</b6>"
      "<i1> 12</i1><i2>12 </i2><i3>12ab</i3><i4></i4><i5>-7</i5><i6>99999999999</i6>"
      "<d1>2.5</d1><d2></d2><d3>nan</d3><d4>1e-006</d4><d5>2,5</d5><dup>1</dup><dup>2</dup></r>");
  Node r = doc.GetRootNode();
  struct FlagRow {
    const char16_t* name;
    bool ok, value;
  } flags[] = {{u"b1", true, true},  {u"b2", true, true},  {u"b3", true, false},  {u"b4", true, false},
               {u"b5", false, true}, {u"b6", false, true}, {u"none", false, true}};
  for (const FlagRow& row : flags) {
    // Starts as true so that the rows with ok false also prove that a failed read leaves the
    // caller's variable alone. Case is ignored, but a leading blank as in b6 is not accepted for a
    // flag.
    bool value = true;
    EXPECT_EQ(r.GetVar(row.name, value), row.ok) << (&row - flags);
    EXPECT_EQ(value, row.value);
  }
  struct IntRow {
    const char16_t* name;
    bool ok;
    std::int32_t value;
  } ints[] = {{u"i1", true, 12}, {u"i4", true, 0}, {u"i5", true, -7}, {u"i6", true, 2147483647}};
  for (const IntRow& row : ints) {
    // The start value 55 shows that the empty element i4 really writes 0. For i6, 99999999999 does
    // not fit and is clamped to 2147483647 while the call still succeeds.
    std::int32_t value = 55;
    EXPECT_EQ(r.GetVar(row.name, value), row.ok);
    EXPECT_EQ(value, row.value);
  }
  std::int32_t i = 0;
  // Integers accept blanks in front, as in i1, but nothing after the digits, neither a blank nor
  // letters.
  EXPECT_FALSE(r.GetVar(u"i2", i));
  EXPECT_FALSE(r.GetVar(u"i3", i));
  EXPECT_EQ(r.GetVar(u"dup", i), true);
  // With two elements of the same name the first one wins.
  EXPECT_EQ(i, 1);

  // Starts away from 0 so that the empty element d2 can be seen to store 0. The text nan and a
  // decimal comma are refused under any later change of this list.
  double d = 9;
  EXPECT_TRUE(r.GetVar(u"d1", d));
  EXPECT_EQ(d, 2.5);
  EXPECT_TRUE(r.GetVar(u"d2", d));
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(r.GetVar(u"d3", d));
  EXPECT_FALSE(r.GetVar(u"d5", d));
  EXPECT_TRUE(r.GetVar(u"d4", d));
  EXPECT_EQ(d, 0.000001);
}

TEST(TolkXml, NonAsciiNamesValuesAndAttributesRoundTrip) {
  TempFolder folder;
  const std::u16string name = u"Gr\u00f6\u00dfe";
  // The last character lies above U+FFFF, so it is a surrogate pair in UTF-16 and four bytes in
  // UTF-8; a conversion done unit by unit would break it.
  const std::u16string value = u"\u00d6l, Stra\u00dfe \u20ac \U0001F600";
  Doc doc(u"Wurzel");
  Node root = doc.GetRootNode();
  root.AddAttribute(u"Titel", value);
  root.AddNode(name).AddVar(name, value);
  const std::string path = folder / "u.xml";
  doc.Save(W(path));
  EXPECT_TRUE(XmlLintAccepts(path));

  Doc loaded(W(path), Doc::FromFile{});
  Node r = loaded.GetRootNode();
  std::u16string text;
  ASSERT_TRUE(r.GetAttribute(u"Titel", text));
  EXPECT_EQ(text, value);
  Node child = r.GetNode(name);
  ASSERT_FALSE(child.IsNull());
  EXPECT_EQ(child.GetName(), name);
  ASSERT_TRUE(child.GetVar(name, text));
  EXPECT_EQ(text, value);
  // Looking up by name has to compare the non-ASCII name correctly too, not just return it from
  // GetName.
  std::vector<Node> found;
  r.EnumerateNodes(found, name);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].GetName(), name);
}

TEST(TolkXml, EnumerateNodesByNameAndAll) {
  Doc doc;
  doc.Load("<?xml version=\"1.0\"?>\r\n<r>\r\n\t<a>1</a>\r\n\t<b/>\r\n\t<a>2</a>\r\n</r>");
  Node r = doc.GetRootNode();
  std::list<Node> as;
  r.EnumerateNodes(as, u"a");
  ASSERT_EQ(as.size(), 2u);
  std::vector<Node> all;
  // An empty name selects every child, text nodes included, so callers who want elements only have
  // to filter by name.
  r.EnumerateNodes(all, u"");
  // Three elements and the four white-space text nodes around them.
  EXPECT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0].GetName(), u"#text");
  EXPECT_EQ(all[1].GetName(), u"a");
}

TEST(TolkXml, NodesKeepTheDocumentAlive) {
  Node r;
  {
    Doc doc(u"r");
    // The node outlives the scope of the document it came from, so it has to share ownership of
    // the underlying tree for the calls below to work.
    r = doc.GetRootNode();
  }
  r.AddVar(u"x", 1);
  std::int32_t x = 0;
  EXPECT_TRUE(r.GetVar(u"x", x));
  EXPECT_EQ(x, 1);
}

TEST(TolkXml, EmptyNodeAndDocErrors) {
  Node empty;
  EXPECT_TRUE(empty.IsNull());
  std::u16string s;
  std::vector<Node> list;
  bool b = false;
  // Each row names the method that has to report the error itself. The last row shows that an
  // empty document is noticed before the path: the code is ERR_OBJECT_NOT_FOUND although the
  // folder does not exist either.
  struct Row {
    std::function<void()> call;
    const char* function;
  } rows[] = {
      {[&] { empty.GetNode(u"a"); }, "Velmora::Tolk::XML::Node::GetNode"},
      {[&] { empty.AddNode(u"a"); }, "Velmora::Tolk::XML::Node::AddNode"},
      {[&] { empty.GetAttribute(u"a", s); }, "Velmora::Tolk::XML::Node::GetAttribute"},
      {[&] { empty.AddAttribute(u"a", u"b"); }, "Velmora::Tolk::XML::Node::AddAttribute"},
      {[&] { empty.GetVar(u"a", b); }, "Velmora::Tolk::XML::Node::GetVar"},
      {[&] { empty.AddVar(u"a", true); }, "Velmora::Tolk::XML::Node::AddVar"},
      {[&] { empty.EnumerateNodes(list, u""); }, "Velmora::Tolk::XML::Node::EnumerateNodes"},
      {[&] { empty.GetName(); }, "Velmora::Tolk::XML::Node::GetName"},
      {[&] { Doc().GetRootNode(); }, "Velmora::Tolk::XML::Doc::GetRootNode"},
      {[&] { Doc().Save(u"/nonexistent/x.xml"); }, "Velmora::Tolk::XML::Doc::Save"},
  };
  for (const Row& row : rows) ExpectError(row.call, ERR_OBJECT_NOT_FOUND, row.function);
}

TEST(TolkXml, TextThatCouldNotBeReadBackIsRefused) {
  Doc doc(u"r");
  Node r = doc.GetRootNode();
  const char* kAddVar = "Velmora::Tolk::XML::Node::AddVar";
  // A high surrogate with nothing after it has no UTF-8 form. The next line tries a low surrogate
  // without its partner, then come a control character XML 1.0 forbids and the first byte of a cut
  // two-byte UTF-8 sequence.
  ExpectError([&] { r.AddVar(u"x", std::u16string(u"a") + char16_t(0xD800)); }, ERR_WRONG_PARAM, kAddVar);
  ExpectError([&] { r.AddVar(u"x", std::u16string(1, char16_t(0xDC00)) + u"a"); }, ERR_WRONG_PARAM, kAddVar);
  ExpectError([&] { r.AddVar(u"x", u"bell\u0007"); }, ERR_WRONG_PARAM, kAddVar);
  ExpectError([&] { r.AddVar(u"x", std::string("\xC3")); }, ERR_WRONG_PARAM, kAddVar);
  ExpectError([&] { r.AddNode(u"two words"); }, ERR_WRONG_PARAM, "Velmora::Tolk::XML::Node::AddNode");
  ExpectError([&] { r.AddNode(u"1st"); }, ERR_WRONG_PARAM, "Velmora::Tolk::XML::Node::AddNode");
  ExpectError([&] { r.AddAttribute(u"a", std::u16string(1, char16_t(0xD83D))); }, ERR_WRONG_PARAM,
              "Velmora::Tolk::XML::Node::AddAttribute");
  std::vector<Node> children;
  // The names and values refused above must not leave a half-added child behind.
  r.EnumerateNodes(children, u"");
  EXPECT_TRUE(children.empty());
  // Tab and line feed are control characters that XML does allow, so they pass and are written
  // unchanged.
  r.AddVar(u"tabs", u"a\tb\nc");
  EXPECT_EQ(doc.SaveToString().find("\r\n<r>\r\n\t<tabs>a\tb\nc</tabs>\r\n</r>") != std::string::npos, true);
}

TEST(TolkXml, MalformedTextRaisesTheParserException) {
  Doc doc;
  EXPECT_THROW(doc.Load("<r><a></r>"), Poco::Exception);
  EXPECT_THROW(doc.Load(""), Poco::Exception);
  // A file that cannot be opened raises the engine's own Error from the reading function, whereas
  // malformed text lets the parser's exception through.
  ExpectError([&] { Doc(u"/nonexistent/tolk.xml", Doc::FromFile{}); }, ERR_FILE_OPEN,
              "Velmora::Tolk::FileGetContent");
}

TEST(TolkXmlHostile, EntityBombFails) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"laughlaughlaughlaugh\">";
  // Each entity refers ten times to the one before it, so a10 would expand to 20 characters times
  // ten to the tenth, about 200 billion characters, from a document of a few hundred bytes.
  for (int i = 1; i <= 10; ++i) {
    bomb += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) bomb += "&a" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><r>&a10;</r>";
  Doc doc;
  EXPECT_ANY_THROW(doc.Load(bomb));
  // The same bomb inside an attribute value.
  std::string attribute = bomb.substr(0, bomb.find("]>") + 2) + "<r v=\"&a10;\"/>";
  EXPECT_ANY_THROW(doc.Load(attribute));
}

TEST(TolkXmlHostile, ExternalEntitiesAreNeverRead) {
  TempFolder folder;
  const std::string fifo = folder / "secret";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Holding the pipe open for writing means nobody opening it blocks; whatever is left in
  // the pipe afterwards was not read by the parser.
  int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  const std::string payload = "TOPSECRETPAYLOAD";
  // The bytes go into the pipe before parsing; any read by the parser would take them out and be
  // missed at the end. Both payloads contain SECRET, the word searched for in the saved output.
  ASSERT_EQ(write(fd, payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));
  const std::string regular = folder / "plain.txt";
  std::ofstream(regular) << "PLAINSECRET";

  // Covers a general entity on the pipe and on a regular file, an external DTD and a parameter
  // entity. Reading a regular file leaves no trace, so that case relies on the saved text alone.
  const std::string documents[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + fifo + "\">]><r>&e;</r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + regular + "\">]><r>&e;</r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://" + fifo + "\"><r>x</r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + fifo + "\"> %p;]><r>x</r>",
  };
  for (const std::string& text : documents) {
    Doc doc;
    try {
      doc.Load(text);
      std::string inner;
      Node root = doc.GetRootNode();
      std::vector<Node> all;
      root.EnumerateNodes(all, u"");
      for (Node& n : all) EXPECT_NE(n.GetName(), u"#entity");
      EXPECT_EQ(doc.SaveToString().find("SECRET"), std::string::npos) << text;
    } catch (...) {
      // Refusing the document is as good as ignoring the entity.
    }
  }
  char buffer[64];
  ssize_t left = read(fd, buffer, sizeof buffer);
  close(fd);
  // An empty pipe opened without blocking makes read return -1, which is taken as length 0 so that
  // the comparison fails instead of building a string of negative size.
  EXPECT_EQ(std::string(buffer, left > 0 ? left : 0), payload);
}

TEST(TolkXmlHostile, DeepNestingAndOversizeFailWithTheLimitNamed) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  Doc doc;
  try {
    doc.Load(deep);
    ADD_FAILURE() << "deep document accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_FORMAT);
    // The description has to name the limit, so renaming the constant in the engine needs a change
    // here as well.
    EXPECT_NE(e.GetDescription().find("kMaxXmlDepth"), std::string::npos);
  }
  // Just inside the limit is fine.
  std::string ok;
  // 256 nested elements load, and into the same Doc whose previous load has just failed.
  for (int i = 0; i < 256; ++i) ok += "<a>";
  for (int i = 0; i < 256; ++i) ok += "</a>";
  doc.Load(ok);

  TempFolder folder;
  const std::string path = folder / "big.xml";
  {
    // The inner scope closes the stream, which flushes the buffered bytes before the file is
    // opened for reading.
    std::ofstream out(path, std::ios::binary);
    out << "<r>";
    // 8 MiB plus one byte of text, 8388609 characters, and seven more bytes for the tags.
    out << std::string((8u << 20) + 1, 'x');
    out << "</r>";
  }
  try {
    Doc big(W(path), Doc::FromFile{});
    ADD_FAILURE() << "oversize file accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_WRONG_FORMAT);
    EXPECT_NE(e.GetDescription().find("kMaxXmlFileSize"), std::string::npos);
  }
}
}  // namespace base_xml_test
