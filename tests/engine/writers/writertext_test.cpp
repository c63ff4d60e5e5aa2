// The writers' text encoders: Windows-1252 narrowing, XML text, and the end of an RTF control
// word before text.
#include "engine/writers/writertext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "tests/common/toolrunner.h"

namespace Velmora::Tolk {

namespace {

struct WriterTextCase {
  std::u16string text;
  std::string xml;
  std::string narrow;
};

}  // namespace

TEST(TextEncodersTest, EncodersTable) {
  const WriterTextCase cases[] = {
      {u"a\u0003b", "ab", std::string("a\x03" "b")},
      {u"\t\n\r", "\t\n\r", "\t\n\r"},
      {u"x\uFFFEy\uFFFF", "xy", "x?y?"},
      {std::u16string(u"a") + char16_t(0xD800) + u"b", "a\xEF\xBF\xBD" "b", "a?b"},
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD", "?"},
      {u"\U0001D11E", "\xF0\x9D\x84\x9E", "??"},
      {u"<>&\"'", "&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {u"\u00e9", "\xC3\xA9", "\xE9"},
      {u"\u20ac", "\xE2\x82\xAC", "\x80"},
      {u"\u03a9", "\xCE\xA9", "?"},
      {u"\u0081\u2122", "\xC2\x81\xE2\x84\xA2", "?\x99"},
  };
  std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>";
  for (const WriterTextCase& c : cases) {
    EXPECT_EQ(XmlText(c.text), c.xml);
    EXPECT_EQ(NarrowToWindows1252(c.text), c.narrow);
    document += "<t a=\"" + XmlText(c.text) + "\">" + XmlText(c.text) + "</t>";
  }
  document += "</root>\n";
  if (!Velmora::Testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint missing";
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("writertext-" + std::to_string(::getpid()) + ".xml");
  Velmora::Testing::WriteFile(file, document);
  EXPECT_TRUE(Velmora::Testing::ExitsWith("xmllint --noout " + Velmora::Testing::ShellQuote(file)));
  std::filesystem::remove(file);
}

TEST(TextEncodersTest, RtfControlWordBeforeText) {
  struct {
    const char* rtf;
    bool open;
  } const cases[] = {
      {"\\i0", true},         {"\\par\\pard", true}, {"\\fs20", true},     {"\\margt-20", true},
      {"{\\b", true},         {"\\i0 ", false},      {"\\cell}", false},   {"\\\\i0", false},
      {"\\\\\\i0", true},     {"\\'e9", false},      {"\\u8364?", false},  {"text", false},
      {"", false},            {"12\\line", true},    {"\\par\t", false},   {"\\-", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RtfEndsInControlWord(c.rtf), c.open) << c.rtf;
    std::string out = c.rtf;
    EndRtfControlWord(out);
    EXPECT_EQ(out, std::string(c.rtf) + (c.open ? " " : ""));
  }
  // Only the tail is read: a long run of letters is text, whatever stands before it.
  EXPECT_FALSE(RtfEndsInControlWord("\\" + std::string(80, 'a')));
}

}  // namespace Velmora::Tolk
