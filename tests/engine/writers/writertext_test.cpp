// The writers' text encoders: Windows-1252 narrowing, XML text, and the end of an RTF control
// word before text; the tests' scan of written RTF (tests/common/rtfscan.h) on snippets.
#include "engine/writers/writertext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "tests/common/rtfscan.h"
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

// The scan the tests run over every RTF they write: what it passes, and for each fault the
// message and the byte it names, so that a failure points at what the writer did wrong.
TEST(TextEncodersTest, RtfScanSnippets) {
  struct {
    const char* rtf;
    // The one problem expected ("" for none) and the offset it names.
    const char* problem;
    std::size_t at;
  } const cases[] = {
      {"\\par\\pard Ministry", "", 0},
      {"}\\par\\pard\\ql Total", "", 0},
      {"\\b0\\i0 1234", "", 0},
      {"{\\colortbl;\\red0\\green0\\blue0;}", "", 0},
      {"\\u-8364?5 \\'e9\\'C0x", "", 0},
      {"C:\\\\temp\\\\}\\par", "", 0},
      {"a\\~b\\-c\\_d{\\*\\bkmkstart x}\\|\\:", "", 0},
      {"\\cell\n\\row\r\n\\par\tnext", "", 0},
      {"\\margt-720\\margb-720 ", "", 0},
      {"\\par\\pardMinistry", "text right after a control word", 4},
      {"}\\par\\parTamil Nadu", "text right after a control word", 5},
      {"\\cltxlrtb\\clftsWidth1\\cellx8640", "", 0},
      {"x\\par\\pard$49,497", "text right after a control word", 5},
      {"\\par\\pard2016 To", "a parameter on a control word that takes none", 4},
      {"\\i01234", "a toggle with a parameter other than 0 or 1", 0},
      {"\\par\\pard-5 column", "a parameter on a control word that takes none", 4},
      {"\\par\\pard- item", "a minus without digits", 4},
      {"\\margt--720", "a minus without digits", 0},
      {"10-07-2016 \\", "a backslash at the end", 11},
      {"2016 \\ To", "a backslash that starts no control word or symbol", 5},
      {"cost \\$5", "a backslash that starts no control word or symbol", 5},
      {"\\'e", "a hexadecimal escape without two hexadecimal digits", 0},
      {"\\'zz", "a hexadecimal escape without two hexadecimal digits", 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems = Velmora::Testing::RtfControlWordsIntoText(c.rtf);
    if (*c.problem == 0) {
      EXPECT_TRUE(problems.empty()) << c.rtf << ": " << Velmora::Testing::RtfControlWordReport(c.rtf);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.rtf << ": " << Velmora::Testing::RtfControlWordReport(c.rtf);
    EXPECT_EQ(problems[0].rfind("byte " + std::to_string(c.at) + ": " + c.problem + ": ...", 0), 0u)
        << c.rtf << ": " << problems[0];
  }
}

}  // namespace Velmora::Tolk
