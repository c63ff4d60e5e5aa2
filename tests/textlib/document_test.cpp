/*
 * Writes small text files, opens them as documents and compares page texts, encodings, page widths
 * and error codes with what is expected. Layout holds the constructor arguments that vary, Open
 * adds the fixed ones, and PageTexts reads the pages back in order. Many cases rest on the default
 * geometry of 72 lines a page. The encoding tests first open a UTF-8 reference and then compare
 * converted copies with it, so they need outside tools to make their input.
 */
#include "textlib/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil.h"
#include "textlib/error.h"
#include "textlib/strings.h"

namespace textlib_document_test {
using namespace Velmora::Fenn;

namespace {

const std::string kData = std::string(QUARLIN_TEST_DATA_DIR) + "/textlib/";

std::u16string Wide(const std::filesystem::path& p) { return U8ToU16(p.string()); }

// The defaults give 72 lines a page: 792 points less two margins of 36 leave 720, and a line takes
// fontSize + lineGap = 10. Changing one of these three numbers moves the page breaks the tests
// expect.
struct Layout {
  std::int32_t tabWidth = 4;
  double pageHeight = 792;
  double fontSize = 10;
  double lineGap = 0;
  bool adjust = true;
  bool uniform = true;
};

std::unique_ptr<Document> Open(const std::filesystem::path& path, const Layout& l = {}) {
  return std::make_unique<Document>(Wide(path), "Courier New", l.tabWidth, 612, l.pageHeight, l.adjust,
                                    l.uniform, 36, 36, 36, 36, l.lineGap, l.fontSize);
}

// Pages are numbered from 1, and a document with no pages, such as one from an empty file, gives
// an empty list.
std::vector<std::u16string> PageTexts(const Document& doc) {
  std::vector<std::u16string> texts;
  for (std::int32_t n = 1; n <= doc.GetPageCount(); ++n) texts.push_back(doc.GetContentOfPage(n));
  return texts;
}

// Each line ends in a line feed, the last too, so Lines(72) fills a default page exactly and must
// not start a second one.
std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line" + std::to_string(i) + "\n";
  return text;
}

using FennTest::ErrorCodeOf;

}  // namespace

TEST(FennDocument, Pagination) {
  struct Case {
    const char* what;
    std::string bytes;
    Layout layout;
    std::vector<std::u16string> pages;
  };
  Layout tab0;
  tab0.tabWidth = 0;
  // Inputs with NUL bytes are built with an explicit length, since a plain literal would end at
  // the first NUL; a changed literal needs its count changed too. Pages are expected to end in a
  // line feed even when the input does not, as in "a" giving "a\n".
  const Case cases[] = {
      {"72 lines are one page", Lines(72), {}, {U8ToU16(Lines(72))}},
      {"73 lines are two", Lines(73), {}, {U8ToU16(Lines(72)), u"line73\n"}},
      {"tab width 4", "a\tb", {}, {u"a    b\n"}},
      {"tab width 0", "a\tb\n", tab0, {u"ab\n"}},
      {"CR LF", "x\r\n", {}, {u"x\n"}},
      {"only the last CR before LF goes", "x\r\r\n", {}, {u"x\r\n"}},
      {"a lone CR stays", "a\rb\n", {}, {u"a\rb\n"}},
      {"a NUL is dropped, the page kept", std::string("ab\0cd\nef\n", 9), {}, {u"abcd\nef\n"}},
      {"empty file", "", {}, {}},
      {"only a mark", "\xEF\xBB\xBF", {}, {}},
      {"no final line feed", "a", {}, {u"a\n"}},
      {"FF FE 00 00 is UTF-32LE", std::string("\xFF\xFE\0\0A\0\0\0", 8), {}, {u"A\n"}},
      {"FF FE 41 00 is UTF-16LE", std::string("\xFF\xFE\x41\0", 4), {}, {u"A\n"}},
      {"odd trailing byte of UTF-16", std::string("\xFE\xFF\0A\0", 5), {}, {u"A\n"}},
      {"8-bit text is Windows-1252", "caf\xE9 \x80\n", {}, {u"caf\u00E9 \u20AC\n"}},
      {"valid UTF-8 without a mark", "caf\xC3\xA9\n", {}, {u"caf\u00E9\n"}},
      {"form feed kept", "a\fb\n", {}, {u"a\fb\n"}},
  };
  FennTest::ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FennTest::WriteFile(dir / "t.txt", c.bytes);
    const auto doc = Open(dir / "t.txt", c.layout);
    EXPECT_EQ(PageTexts(*doc), c.pages);
  }
}

TEST(FennDocument, LinesPerPageFollowGeometry) {
  FennTest::ScratchFolder dir;
  FennTest::WriteFile(dir / "t.txt", Lines(20));
  Layout small;
  small.pageHeight = 100;  // floor(100 - 72) / (12 + 2) = 2 lines a page
  small.fontSize = 12;
  small.lineGap = 2;
  // 20 lines at 2 a page make 10 pages.
  EXPECT_EQ(Open(dir / "t.txt", small)->GetPageCount(), 10);
  Layout tiny;
  tiny.pageHeight = 50;  // not one line fits: the whole text is one page
  EXPECT_EQ(Open(dir / "t.txt", tiny)->GetPageCount(), 1);
}

TEST(FennDocument, RefusedArgumentsAndBadText) {
  FennTest::ScratchFolder dir;
  FennTest::WriteFile(dir / "t.txt", "abc\n");
  Layout zero;
  // What is refused is a line height of zero, not a zero font size as such. 0 + 0 and 5 - 5 both
  // fail, while a size of 0 with a gap of 2 gives 2-point lines and opens.
  zero.fontSize = 0;
  EXPECT_EQ(ErrorCodeOf([&] { Open(dir / "t.txt", zero); }), ERR_WRONG_PARAM);
  Layout negative;
  negative.fontSize = 5;
  negative.lineGap = -5;
  EXPECT_EQ(ErrorCodeOf([&] { Open(dir / "t.txt", negative); }), ERR_WRONG_PARAM);
  Layout gapOnly;
  gapOnly.fontSize = 0;
  gapOnly.lineGap = 2;
  EXPECT_EQ(Open(dir / "t.txt", gapOnly)->GetPageCount(), 1);

  EXPECT_EQ(ErrorCodeOf([&] { Open(dir / "missing.txt"); }), ERR_FILE_OPEN);
  EXPECT_EQ(
      ErrorCodeOf([&] { Document(u"", "Courier New", 4, 612, 792, true, true, 36, 36, 36, 36, 0, 10); }),
      ERR_WRONG_PARAM);

  // The file has one page, so 0 and 2 lie just outside the valid range on either side.
  // GetContentOfPage reports a bad number with a different code from GetPage and
  // GetAdjustedPageWidth.
  const auto doc = Open(dir / "t.txt");
  EXPECT_EQ(ErrorCodeOf([&] { doc->GetPage(0); }), ERR_OUT_OF_RANGE);
  EXPECT_EQ(ErrorCodeOf([&] { doc->GetPage(2); }), ERR_OUT_OF_RANGE);
  EXPECT_EQ(ErrorCodeOf([&] { doc->GetContentOfPage(0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorCodeOf([&] { doc->GetAdjustedPageWidth(0); }), ERR_OUT_OF_RANGE);
  EXPECT_EQ(doc->GetPage(1)->GetNumber(), 1);
  EXPECT_EQ(doc->GetFontSize(), 10);
}

TEST(FennDocument, EncodingsGiveTheSameText) {
  if (!FennTest::HaveTool("iconv")) GTEST_SKIP() << "iconv is not available";
  FennTest::ScratchFolder dir;
  const std::string source = kData + "multilingual.txt";
  Layout small;
  small.pageHeight = 152;  // 8 lines a page, so that the sample spans three pages
  const auto reference = Open(source, small);
  // The variants below are compared with this reference, so a wrong one must stop the test here.
  ASSERT_EQ(reference->GetEncoding(), Document::kUtf8);
  const auto pages = PageTexts(*reference);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].substr(0, 26), u"Quarlin plain-text sample\n");
  EXPECT_NE(pages[0].find(u"English:    The quick"), std::u16string::npos);
  // The surrogate pair of one character beyond U+FFFF, which UTF-8 and UTF-32 input must also
  // yield in the UTF-16 result.
  EXPECT_NE(pages[1].find(u"\xD83D\xDE00"), std::u16string::npos);
  EXPECT_EQ(pages[1].find(u'\r'), std::u16string::npos);

  struct Variant {
    const char* iconvName;
    const char* mark;
    std::size_t markSize;
    std::int32_t encoding;
  };
  // The marks carry their size because those of UTF-32 contain NUL bytes. The UTF-32LE mark also
  // begins with the whole UTF-16LE mark, so the longer one has to be recognised first.
  const Variant variants[] = {
      {"UTF-8", "\xEF\xBB\xBF", 3, Document::kUtf8},
      {"UTF-16LE", "\xFF\xFE", 2, Document::kUtf16LE},
      {"UTF-16BE", "\xFE\xFF", 2, Document::kUtf16BE},
      {"UTF-32LE", "\xFF\xFE\0\0", 4, Document::kUtf32LE},
      {"UTF-32BE", "\0\0\xFE\xFF", 4, Document::kUtf32BE},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.iconvName);
    bool ok = false;
    const std::string body =
        FennTest::Run("iconv -f UTF-8 -t " + std::string(v.iconvName) + " '" + source + "'", &ok);
    ASSERT_TRUE(ok);
    // Naming the byte order makes iconv write no mark of its own, so the test puts one in front.
    FennTest::WriteFile(dir / "v.txt", std::string(v.mark, v.markSize) + body);
    const auto doc = Open(dir / "v.txt", small);
    EXPECT_EQ(doc->GetEncoding(), v.encoding);
    EXPECT_EQ(PageTexts(*doc), pages);
  }

  // The Latin part, in Windows-1252 without a mark, reads as its UTF-8 original does.
  const std::string latin = kData + "latin.txt";
  bool ok = false;
  const std::string cp1252 = FennTest::Run("iconv -f UTF-8 -t WINDOWS-1252 '" + latin + "'", &ok);
  ASSERT_TRUE(ok);
  FennTest::WriteFile(dir / "latin1252.txt", cp1252);
  const auto eightBit = Open(dir / "latin1252.txt");
  EXPECT_EQ(eightBit->GetEncoding(), Document::kEightBit);
  EXPECT_EQ(PageTexts(*eightBit), PageTexts(*Open(latin)));
  // The euro sign tells Windows-1252 from Latin-1: it is byte 0x80 in the former, where the latter
  // has a control character.
  EXPECT_NE(eightBit->GetContentOfPage(1).find(u"5 \u20AC and"), std::u16string::npos);
}

TEST(FennDocument, BlockBoundariesDoNotSplitText) {
  FennTest::ScratchFolder dir;
  const std::size_t block = Document::kReadBufferSize;
  // A CR LF pair whose CR ends the first block, in 8-bit, UTF-8 and UTF-16 files.
  {
    // With block - 1 letters in front, the CR is the last byte of the first block and the LF the
    // first of the second. A reader that looked for the pair within one block would leave the CR
    // in the text.
    std::string bytes(block - 1, 'a');
    bytes += "\r\nb\n";
    FennTest::WriteFile(dir / "crlf8.txt", bytes);
    const auto doc = Open(dir / "crlf8.txt");
    EXPECT_EQ(doc->GetContentOfPage(1), std::u16string(block - 1, u'a') + u"\nb\n");
  }
  {
    std::string bytes("\xFF\xFE", 2);
    // Counted from behind the mark, the letters take block - 2 bytes and the two-byte CR the rest
    // of the block. The text ends at "b", so the final line feed expected below is one the
    // document adds.
    for (std::size_t i = 0; i < block / 2 - 1; ++i) bytes += std::string("a\0", 2);
    bytes += std::string("\r\0\n\0b\0", 6);
    FennTest::WriteFile(dir / "crlf16.txt", bytes);
    EXPECT_EQ(Open(dir / "crlf16.txt")->GetContentOfPage(1), std::u16string(block / 2 - 1, u'a') + u"\nb\n");
  }
  // A UTF-8 sequence across the boundary, with a mark and without: the whole file decides.
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    // The mark's length is taken off the letters, so the euro sign's first byte is at offset block
    // - 1 of the file in both runs.
    std::string bytes = mark + std::string(block - 1 - mark.size(), 'a');
    bytes += "\xE2\x82\xAC\n";  // the euro sign: its first byte ends the block
    FennTest::WriteFile(dir / "split8.txt", bytes);
    const auto doc = Open(dir / "split8.txt");
    EXPECT_EQ(doc->GetEncoding(), Document::kUtf8);
    EXPECT_EQ(doc->GetContentOfPage(1), std::u16string(block - 1 - mark.size(), u'a') + u"\u20AC\n");
  }
  // Invalid UTF-8 far beyond the first block makes the whole file Windows-1252.
  {
    // The only invalid byte is the 0xE9 near the end, as a line feed cannot continue its sequence.
    // The valid pair C3 A9 at the start must then read as two Windows-1252 characters, not as one
    // accented letter.
    std::string bytes = "caf\xC3\xA9\n" + std::string(3 * block, 'x') + "\n\xE9\n";
    FennTest::WriteFile(dir / "late.txt", bytes);
    const auto doc = Open(dir / "late.txt");
    EXPECT_EQ(doc->GetEncoding(), Document::kEightBit);
    EXPECT_EQ(doc->GetContentOfPage(1).substr(0, 6), u"caf\u00C3\u00A9\n");
  }
}

TEST(FennDocument, PageWidths) {
  FennTest::ScratchFolder dir;
  // Page 1 holds a line of 100 characters (600 points in a 10-point monospaced font),
  // page 2 one of 5,000 (beyond the width limit).
  std::string text = std::string(100, 'm') + "\n" + Lines(71) + std::string(5000, 'm') + "\n";
  // The long line and the 71 short ones fill page 1 with 72 lines, which pushes the line of 5,000
  // to page 2.
  FennTest::WriteFile(dir / "w.txt", text);
  Layout fixed;
  fixed.adjust = false;
  const auto plain = Open(dir / "w.txt", fixed);
  EXPECT_EQ(plain->GetPage(1)->GetWidth(), 612);
  EXPECT_EQ(plain->GetPage(2)->GetWidth(), 612);

  Layout own;
  own.uniform = false;
  const auto each = Open(dir / "w.txt", own);
  // The character width is for a font size of 1, hence the factor 10 below. At 0.6 the page is 36
  // + 600 + 36 = 672 points wide.
  const double em = each->GetFont()->GetCharWidth(u'm');
  EXPECT_DOUBLE_EQ(each->GetPage(1)->GetWidth(), 36 + 100 * em * 10 + 36);
  EXPECT_EQ(each->GetPage(2)->GetWidth(), Document::kMaxAdjustedPageWidth);
  EXPECT_DOUBLE_EQ(each->GetAdjustedPageWidth(1), each->GetPage(1)->GetWidth());

  // With uniform widths the widest page sets the width of both, so page 1 gets the limit that page
  // 2 reaches, not its own 672 points.
  const auto uniform = Open(dir / "w.txt");
  EXPECT_EQ(uniform->GetPage(1)->GetWidth(), Document::kMaxAdjustedPageWidth);
  EXPECT_EQ(uniform->GetPage(2)->GetWidth(), Document::kMaxAdjustedPageWidth);

  // A short text never narrows the configured page.
  FennTest::WriteFile(dir / "s.txt", "ab\n");
  // Two characters and the margins need only 84 points, so the configured 612 stands.
  EXPECT_EQ(Open(dir / "s.txt", own)->GetPage(1)->GetWidth(), 612);
}
// Script files as editors save them (tests/fixtures/make_scripttext.py): every byte-order
// mark gives the same text, and one damaged byte or unit costs one character, not the file.
TEST(FennDocument, DamagedPlacesAreReplacedAndTheRestKept) {
  FennTest::ScratchFolder dir;
  bool ok = false;
  FennTest::Run("/usr/bin/python3 '" + std::string(QUARLIN_SOURCE_DIR) +
                    "/tests/fixtures/make_scripttext.py' '" + (dir / "s").string() + "'",
                &ok);
  ASSERT_TRUE(ok);
  const auto reference = Open(dir / "s/scripts.txt");
  ASSERT_EQ(reference->GetEncoding(), Document::kUtf8);
  const std::u16string text = reference->GetContentOfPage(1);
  ASSERT_NE(text.find(u"\u0141\u00F3d\u017A"), std::u16string::npos);
  ASSERT_NE(text.find(u"\xD83D\xDE00"), std::u16string::npos);

  struct Case {
    const char* file;
    std::int32_t encoding;
    std::u16string expected;
  };
  // The damaged files are expected to differ from the reference by one replacement character just
  // before the first comma, with no other character lost.
  std::u16string damaged = text;
  damaged.insert(damaged.find(u','), u"\uFFFD");
  const Case cases[] = {
      {"scripts-bom8.txt", Document::kUtf8, text},    {"scripts-16le.txt", Document::kUtf16LE, text},
      {"scripts-16be.txt", Document::kUtf16BE, text}, {"scripts-32le.txt", Document::kUtf32LE, text},
      {"scripts-32be.txt", Document::kUtf32BE, text}, {"damaged8.txt", Document::kUtf8, damaged},
      {"damaged32.txt", Document::kUtf32LE, damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto doc = Open(dir / "s" / c.file);
    EXPECT_EQ(doc->GetEncoding(), c.encoding);
    EXPECT_EQ(doc->GetContentOfPage(1), c.expected);
  }

  // Damage behind a mark and lone surrogates in UTF-16 are replaced the same way.
  FennTest::WriteFile(dir / "bad.txt", "\xEF\xBB\xBFok\xC3\x28\n");
  // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it. Only the first byte is replaced,
  // and the second is kept as "(".
  EXPECT_EQ(Open(dir / "bad.txt")->GetContentOfPage(1), u"ok\uFFFD(\n");
  // The literal is split because a hex escape takes in every hex digit after it: joined up, \xFE
  // would swallow the "a" and \xD8 the "b". The unit D800 is a high surrogate with no low one
  // after it.
  FennTest::WriteFile(dir / "lone16.txt", std::string("\xFF\xFE"
                                                      "a\0\x00\xD8"
                                                      "b\0\n\0",
                                                      10));
  EXPECT_EQ(Open(dir / "lone16.txt")->GetContentOfPage(1), u"a\uFFFDb\n");

  // Real 8-bit text stays 8-bit, although one of its pairs happens to be well-formed UTF-8.
  const auto latin = Open(dir / "s/latin1.txt");
  EXPECT_EQ(latin->GetEncoding(), Document::kEightBit);
  EXPECT_EQ(latin->GetContentOfPage(1).substr(0, 14), u"Gr\u00FC\u00DFe aus K\u00F6ln");
  EXPECT_NE(latin->GetContentOfPage(1).find(u"5 \u20AC."), std::u16string::npos);
}

}  // namespace textlib_document_test
