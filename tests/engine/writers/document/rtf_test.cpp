// The RTF the document writer produces: the document frame and file, the character runs, the
// width measure and the scale formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/writers/document/pdf2document.h"
#include "tests/common/toolrunner.h"
#include "tests/common/rtfscan.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// Windows line ends, as the file stores the body's line feeds.
std::string RtfCrLf(const std::string& text) {
  // Expected texts are written with bare line feeds and gain the carriage return here: "a\nb"
  // becomes "a\r\nb". A carriage return already in the text is kept, so passing "\r\n" would give
  // "\r\r\n".
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A document whose pages carry two words each, "Page" and "P1", "P2" and so on, selected and ready
// to convert. The order in which the fonts are added fixes the numbers the tests expect: serif is
// \f2 with \cf1, sans is \f3 with \cf2.
struct RtfPages {
  RtfPages(const std::vector<PageSpec>& pages, const Options& options)
      : document(pages, options) {
    serif = AddFixtureFont(document, {u"Liberation Serif", 12, 0x112233});
    sans = AddFixtureFont(document, {u"Liberation Sans", 10, 0x00FF00, true});
    std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens;
    for (std::uint32_t p = 1; p <= pages.size(); ++p) {
      // The page number is made by adding to the character '0', so the words read as intended for
      // at most nine pages.
      tokens[p] = {{u"Page", serif, 72, 90, 0, 100, 1}, {u"P" + std::u16string(1, char16_t(u'0' + p)), serif, 110}};
    }
    // The drawer is given the address of the member `document`, so an RtfPages is to be used where
    // it was built and not copied or moved.
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, tokens));
    document.SelectAllPages();
  }
  FixtureDocument document;
  std::int32_t serif = 0;
  std::int32_t sans = 0;
};

// The text a stand-in wrote into the RTF body while a one-page conversion ran.
class RtfRunCapture {
 public:
  // The page has no tokens of its own. What reaches the body during the page step comes from the
  // functions handed to Run.
  explicit RtfRunCapture(Options options) : document({PageSpec{}}, options) {
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
    document.SelectAllPages();
  }
  // Runs `write` on a fresh run state and answers what it wrote.
  std::vector<std::string> Run(const std::u16string& path,
                               const std::vector<std::function<void(PDF2Document&)>>& writes) {
    std::vector<std::string> written;
    // The writes run inside a real conversion, in place of the page text step, because they need a
    // PDF2Document that is in the middle of its work. `steps` has to outlive the conversion below,
    // and `written` is filled through the captured reference.
    RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                             for (const auto& write : writes) {
                               // Forgetting the current font makes the next run state its whole
                               // font switch again, so one entry's text does not depend on the
                               // entry before it. Two tokens written within one function still
                               // share the state.
                               w.currentFont = 0;
                               w.inHyperlinkField = false;
                               const std::int64_t before = w.rtfBody.Size();
                               write(w);
                               // The length comes first, then the offset: if the body grew from
                               // 120 to 150 bytes, this reads 30 bytes from 120. It has to be read
                               // here, while the writer and its body still exist.
                               written.push_back(w.rtfBody.ReadAt(static_cast<std::size_t>(w.rtfBody.Size() - before), before));
                             }
                           }}});
    PDF2Document(&document, 0, path, nullptr);
    return written;
  }
  FixtureDocument document;
};

// `size` is the token's own size and may differ from that of its font. In Runs a token of size 10
// in a 12-point font is expected as \fs24, so the font's size wins there. The caller owns the
// token.
std::unique_ptr<Token> RtfRunToken(const std::u16string& text, std::int32_t font, double size = 10) {
  WriterTokenDef def;
  def.text = text;
  def.font = font;
  def.size = size;
  return std::unique_ptr<Token>(MakeFixtureToken(def));
}

}  // namespace

class RtfFrameTest : public WriterEngineTest {};

// Compares the whole file, so any change in the order or spelling of a control word shows here.
// Page sizes are in twips, 20 to the point: 612 by 792 becomes 12240 by 15840, and 800 by 600
// becomes 16000 by 12000 with \landscape.
TEST_F(RtfFrameTest, TwoPagesGolden) {
  RtfPages pages({{612, 792}, {800, 600}}, {});
  RecordingSteps steps({{"writePageText", WriteTokensAsLines}});
  PDF2Document(&pages.document, 0, Wide("two.rtf"), nullptr);
  // The colour 0x112233 appears as 17, 34, 51. The sans font and its colour are listed although no
  // word uses them, so the tables follow the document's fonts and not the text.
  const std::string expected = RtfCrLf(
      "{\\rtf1{\\fonttbl\n{\\f2 Liberation Serif;}\n{\\f3 Liberation Sans;}\n{\\f1000000 Times New Roman;}\n}"
      "{\\colortbl;\n\\red17\\green34\\blue51;\n\\red0\\green255\\blue0;\n}"
      "\\viewkind1\\viewscale100\\margl0\\margr0\\margt-0\\margb-0\\deftab80\\dntblnsbdb\\expshrtn"
      "\\marglsxn0\\margrsxn0\\margtsxn-0\\margbsxn-0\\paperw12240\\paperh15840"
      "\\pard\\sb0\\sl-240{\\bkmkstart Pg1}{\\bkmkend Pg1}\\ul0\\nosupersub\\cf1\\f2\\fs24\\b0\\i0 Page P1"
      "\\par\\pard\\sect\\sectd\\fs24"
      "\\landscape\\marglsxn0\\margrsxn0\\margtsxn-0\\margbsxn-0\\paperw16000\\paperh12000"
      "\\pard\\sb0\\sl-240{\\bkmkstart Pg2}{\\bkmkend Pg2}\\ul0\\nosupersub\\cf1\\f2\\fs24\\b0\\i0 Page P2"
      "\\par\\pard\\sect\\sectd\\fs24\\sbknone}\n");
  const std::string file = Velmora::Testing::ReadFile(Path("two.rtf"));
  EXPECT_EQ(Velmora::Testing::RtfControlWordReport(file), "");
  EXPECT_EQ(file, expected);
  // Every line feed is part of a CR LF.
  for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 1))
    EXPECT_EQ(file[at - 1], '\r');

  // The same with the body in a disk buffer: byte for byte, and the buffer gone.
  Options options;
  // With a threshold of one page, this two-page document has to put its body on disk.
  options.SetNumOfPagesToUseDiskBuf(1);
  RtfPages buffered({{612, 792}, {800, 600}}, options);
  bool onDisk = false;
  // Where the body lives can be asked only while the conversion runs. Without this flag the
  // comparison would also pass with a body held in memory, and the disk path would go untested.
  RecordingSteps bufferedSteps({{"writePageText", [&](PDF2Document& w) {
                                   onDisk = w.rtfBody.IsOnDisk();
                                   WriteTokensAsLines(w);
                                 }}});
  PDF2Document(&buffered.document, 0, Wide("buffered.rtf"), nullptr);
  EXPECT_TRUE(onDisk);
  EXPECT_EQ(Velmora::Testing::ReadFile(Path("buffered.rtf")), expected);
  EXPECT_TRUE(TempEntries().empty());
}

// Each case changes some options, converts the same two pages and looks for fragments that must or
// must not appear in the file.
TEST_F(RtfFrameTest, PageSizesAndMargins) {
  struct Case {
    std::function<void(Options&)> set;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {[](Options&) {}, {"\\margl0\\margr0\\margt-0\\margb-0", "\\marglsxn0"}, {"\\headery", "\\footery"}},
      {[](Options& o) {
         // Points become twips: 36 gives 720 and 18.5 gives 370. The footer distance is expected
         // in whole points first, so 20.7 gives 20 * 20 = 400. The header, with no size set, is
         // expected at 720.
         o.SetPageMargins(1);
         o.SetLeftMargin(36);
         o.SetTopMargin(18.5);
         o.SetAddHeader(true);
         o.SetAddFooter(true);
         o.SetFooterSize(20.7);
       },
       {"\\margl720\\margr0\\margt-370\\margb-0", "\\marglsxn720\\margrsxn0\\margtsxn-370", "\\headery720",
        "\\footery400"},
       {}},
      {[](Options& o) {
         // Under page margins 2 and 3 the sections carry no \marglsxn group. With a header and no
         // footer the bottom margin is a plain 0, while the next case, with neither, expects -20
         // on both sides.
         o.SetPageMargins(2);
         o.SetAddHeader(true);
       },
       {"\\margl0\\margr0\\margt-20\\margb0", "\\headery720"},
       {"\\marglsxn", "\\footery"}},
      {[](Options& o) { o.SetPageMargins(2); }, {"\\margl0\\margr0\\margt-20\\margb-20"}, {"\\marglsxn"}},
      {[](Options& o) {
         o.SetPageMargins(3);
         o.SetAddFooter(true);
         o.SetRightMargin(10);
       },
       {"\\margl0\\margr200\\margt-0\\margb-0", "\\footery720"},
       {"\\marglsxn", "\\headery"}},
      // Layout variant: not a flowing document.
      {[](Options& o) { o.SetAddHeader(true); }, {"\\paperw"}, {"\\marglsxn", "\\headery"}},
      {[](Options& o) { o.SetLandscape(false); }, {"\\paperw16000"}, {"\\landscape"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    Options options;
    c.set(options);
    // The first page is wider than high, which gives the last case a \landscape to leave out. The
    // second would be 1600 * 20 = 32000 twips wide, but the width is expected to stop at 31680,
    // which is 22 inches; its height is the plain 700 * 20 = 14000.
    RtfPages pages({{800, 600}, {1600, 700}}, options);
    RecordingSteps steps({{"writePageText", WriteTokensAsLines}});
    const std::string name = "m" + std::to_string(++n) + ".rtf";
    // The sixth case is the layout variant, chosen by its position in the table. A case inserted
    // before it means this number has to change too.
    PDF2Document(&pages.document, n == 6 ? 1 : 0, Wide(name), nullptr);
    const std::string file = Velmora::Testing::ReadFile(Path(name));
    EXPECT_EQ(Velmora::Testing::RtfControlWordReport(file), "") << name;
    for (const std::string& text : c.present) EXPECT_NE(file.find(text), std::string::npos) << n << " " << text;
    for (const std::string& text : c.absent) EXPECT_EQ(file.find(text), std::string::npos) << n << " " << text;
    EXPECT_NE(file.find("\\paperw31680\\paperh14000"), std::string::npos) << n;
  }
}

TEST_F(RtfFrameTest, HeadHelpers) {
  FixtureDocument document({PageSpec{}});
  // The name covers each way a character may go: Windows-1252 letters become hex escapes (the euro
  // sign is \'80), braces and the backslash are escaped, the semicolon becomes a blank because it
  // would end the font entry, and the omega, which has no such code, becomes a question mark.
  AddFixtureFont(document, {u"Gr\u00fc\u00dfe\u20ac;{x}\\\u03a9", 12, 0x010203});
  std::string head;
  WriteRtfDocumentHead(head, document);
  EXPECT_EQ(head,
            "{\\rtf1{\\fonttbl\n{\\f2 Gr\\'fc\\'dfe\\'80 \\{x\\}\\\\?;}\n{\\f1000000 Times New Roman;}\n}"
            "{\\colortbl;\n\\red1\\green2\\blue3;\n}");
  std::string hex;
  // The first byte shows that the leading zero is kept. A null pointer with a count of 2 must
  // throw.
  const unsigned char bytes[] = {0x0a, 0xff};
  HexadecimalEncoding(bytes, hex, 2);
  EXPECT_EQ(hex, "0aff");
  EXPECT_THROW(HexadecimalEncoding(nullptr, hex, 2), Error);
  std::string spaces;
  WriteSpaces(3, spaces);
  EXPECT_EQ(spaces, "   ");
}

TEST_F(RtfFrameTest, Runs) {
  Options options;
  // With no rounding up a 10-point font is exactly \fs20, and with bold turned off the switches
  // carry no \b word, which keeps the expected strings short.
  options.SetFontRoundUpValueRTF(0);
  options.SetBoldInRTF(false);
  RtfRunCapture capture(options);
  FixtureDocument& doc = capture.document;
  const std::int32_t plain = AddFixtureFont(doc, {u"Liberation Serif", 10});
  const std::int32_t italicUnderlined = AddFixtureFont(doc, {u"Liberation Serif", 12, 0, false, true, true});
  const std::int32_t struck = AddFixtureFont(doc, {u"Liberation Serif", 10, 0, false, false, false, true});
  const std::int32_t small = AddFixtureFont(doc, {u"Liberation Serif", 6});
  // The strings below spell these numbers out as \f2 to \f5, with the colour one lower, \cf1 to
  // \cf4. Adding a font in between would shift them all.
  ASSERT_EQ((std::vector<std::int32_t>{plain, italicUnderlined, struck, small}), (std::vector<std::int32_t>{2, 3, 4, 5}));

  auto link = RtfRunToken(u"see www.ab.cd", plain);
  auto underlined = RtfRunToken(u"ab", italicUnderlined);
  auto strike = RtfRunToken(u"x", struck);
  auto script = RtfRunToken(u"x2", plain);
  // The font changes inside the token: "x" stays in `plain` and "2" is written as a superscript in
  // `small`. Its size is expected as \fs19, not as the 12 half points of a 6-point font.
  script->charFonts[1] = small;
  script->scriptRuns.push_back({1, 1, 1});
  // The same text is written with the first flag off and on. Off, the hyphen at the end is
  // dropped; on, it is kept and the run is put in braces.
  auto hyphen = RtfRunToken(u"co-", plain);
  auto hyphenCell = RtfRunToken(u"co-", plain);
  auto escapes = RtfRunToken(u"{a}\\", plain);
  auto characters = RtfRunToken(u"\u00e9\u00ff\u20ac\ufb01\u0085\t\u0003", plain);
  auto empty = RtfRunToken(u"", plain);
  auto first = RtfRunToken(u"one", plain);
  auto second = RtfRunToken(u"two", plain);
  // No font has index 57, so the run falls back to \f1000000, the Times New Roman entry that
  // closes the font table, and to colour 0.
  auto unknown = RtfRunToken(u"z", 57, 12);
  auto hostile = RtfRunToken(u"click", plain);
  hostile->linkCount = 2;
  // Link ranges count from 1 and include their end, so 1 to 2 covers "cl". In the address the
  // quote, the blank and the accented letter are percent-encoded, and braces and backslashes are
  // escaped, so the field ends where the writer ends it. The script address gets no field and its
  // letters stay plain text.
  hostile->links[0] = {1, 2, u"http://x/\"}}{\\object\\objupdate \u00e9"};
  hostile->links[1] = {4, 5, u"javascript:alert(1)"};
  const std::string sw = "\\ul0\\nosupersub\\cf1\\f2\\fs20\\i0 ";
  const std::vector<std::string> written = capture.Run(
      Wide("runs.rtf"),
      {[&](PDF2Document& w) { w.WriteTokenRtf(*link, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*underlined, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*strike, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*script, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*hyphen, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*hyphenCell, true, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*escapes, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*characters, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*empty, true, false, true); },
       [&](PDF2Document& w) {
         // The second token finds its font already current, so the switch is written once and the
         // words join as "onetwo".
         w.WriteTokenRtf(*first, false, false, false);
         w.WriteTokenRtf(*second, false, false, false);
       },
       [&](PDF2Document& w) { w.WriteTokenRtf(*unknown, false, false, false); },
       [&](PDF2Document& w) { w.WriteTokenRtf(*hostile, false, false, false); }});
  const std::vector<std::string> expected = {
      sw + "see {\\field{\\*\\fldinst {HYPERLINK \"http://www.ab.cd/\" }}{\\fldrslt {" + sw + "www.ab.cd}}}",
      "\\ul0\\nosupersub\\cf2\\f3\\fs24\\i\\ul ab\\ul0 ",
      "\\ul0\\nosupersub\\cf3\\f4\\fs20\\i0{\\strike x}",
      sw + "x\\ul0\\super\\cf4\\f5\\fs19\\i0 2",
      sw + "co",
      "{" + sw + "co-}",
      sw + "\\{a\\}\\\\",
      sw + "\xe9\\u255?\\u8364?\\u-1279?\\u133?\\tab ",
      "",
      sw + "onetwo",
      "\\ul0\\nosupersub\\cf0\\f1000000\\fs24\\i0 z",
      "{\\field{\\*\\fldinst {HYPERLINK \"http://x/%22\\}\\}\\{\\\\object\\\\objupdate%20%C3%A9\" }}{\\fldrslt {" + sw +
          "cl}}}" + sw + "ick",
  };
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(written[i], expected[i]) << i;
}

// `scale` is the wanted character scale in per cent and `upLimit` its ceiling: the first case asks
// for 150 under a limit of 130 and expects 130.
TEST_F(RtfFrameTest, Formulas) {
  struct ScaleCase {
    std::int32_t size, count;
    bool numeric;
    std::int32_t upLimit;
    double scale, width, gap;
    std::int32_t expected;
  };
  for (const ScaleCase& c : {ScaleCase{24, 5, false, 130, 150, 30, 0.44, 130},
                             ScaleCase{40, 5, false, 120, 116, 30, 0.44, 110},
                             ScaleCase{40, 1, false, 200, 130, 8, 0, 120},
                             ScaleCase{24, 80, false, 150, 40, 200, 0.39, 50},
                             ScaleCase{24, 4, false, 150, 95, 20, 0.44, 100},
                             ScaleCase{24, 4, false, 150, 80, 20, 0.51, 85}}) {
    EXPECT_EQ(CharScaleFormula(c.size, c.count, c.numeric, c.upLimit, c.scale, c.width, c.gap), c.expected)
        << c.scale;
  }
  Options options;
  RtfRunCapture capture(options);
  auto narrow = RtfRunToken(u"ab", 2);
  // A token only 0.05 points wide is expected to get no spacing at all.
  narrow->right = narrow->left + 0.05f;
  auto token = RtfRunToken(u"abcd", 2);
  token->right = token->left + 20;
  std::vector<double> values;
  // The spacing formula takes the writer as an argument, so it is called from inside a conversion.
  // Nothing is written to the body, and the text Run returns is ignored.
  capture.Run(Wide("formulas.rtf"), {[&](PDF2Document& w) {
                values = {ExpandTwipsFormula(w, 24, 2, 90, 0.44, *narrow), ExpandTwipsFormula(w, 30, 4, 90, 0.44, *token),
                          ExpandTwipsFormula(w, 24, 4, 90, 0.44, *token), ExpandTwipsFormula(w, 24, 4, 200, 0.44, *token),
                          ExpandTwipsFormula(w, 24, 4, 100, 0.44, *token)};
              }});
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 0);
  // Step 4: v = 100 / (4 * 0.44 / 20 + 1), u = max(90, v); r = 100 * (1 - 100 / u) - 0.3.
  const double v = 100 / (4 * 0.44 / 20 + 1);
  // Here v = 100 / 1.088, about 91.9, which is above 90 and so is taken; the result is 100 * (1 -
  // 1.088) - 0.3 = -9.1 twips.
  EXPECT_NEAR(values[2], 100 * (1 - 100 / std::max(90.0, v)) - 0.3, 1e-9);
  // Above the limit (150): the scale takes 150, the rest becomes spacing.
  EXPECT_NEAR(values[3], (20 * (1 - 150.0 / 200) / 4 - 0.1) * 20, 1e-9);
  EXPECT_GE(std::fabs(values[4]), 0.3);
}

TEST_F(RtfFrameTest, WidthMatchesFontAdvances) {
  const std::string serif = Velmora::Testing::RunCommand("fc-match -f '%{file}' 'Liberation Serif'");
  const std::string sans = Velmora::Testing::RunCommand("fc-match -f '%{file}' 'Liberation Sans'");
  // fc-match names some font even when the wanted one is absent, so the file name has to be
  // checked before its widths are used as the measure.
  if (!Velmora::Testing::PythonImports("import fontTools") ||
      serif.find("LiberationSerif") == std::string::npos || sans.find("LiberationSans") == std::string::npos)
    GTEST_SKIP() << "python3-fonttools or Liberation fonts missing";
  // Adds up the advance widths from the font file, without kerning, and divides by the units per
  // em. The answer is the width at a size of one point, to be multiplied by the size.
  const auto advances = [](const std::string& file, const std::string& text) {
    const std::string script =
        "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\nc=f.getBestCmap()\n"
        "m=f['hmtx']\nprint(repr(sum(m[c[ord(ch)]][0] for ch in sys.argv[2])/f['head'].unitsPerEm))\n";
    return std::stod(Velmora::Testing::RunCommand("/usr/bin/python3 -c " + Velmora::Testing::ShellQuote(script) +
                                                  " " + Velmora::Testing::ShellQuote(file) + " " +
                                                  Velmora::Testing::ShellQuote(text)));
  };
  RtfRunCapture capture(Options{});
  FixtureDocument& doc = capture.document;
  const std::int32_t serifFont = AddFixtureFont(doc, {u"Liberation Serif", 11.3});
  // Bold is a flag on the same family here. The expected width therefore comes from the regular
  // file, times a factor, and not from the bold face.
  const std::int32_t sansBold = AddFixtureFont(doc, {u"Liberation Sans", 9, 0, true});
  auto a = RtfRunToken(u"Hello World", serifFont, 11.3);
  auto b = RtfRunToken(u"Quick fox ", sansBold, 9);
  std::vector<double> widths;
  capture.Run(Wide("width.rtf"), {[&](PDF2Document& w) {
                widths = {w.GetTokenTextWidth(*a), w.GetTokenTextWidth(*b)};
                // The text changes after the first measurement, and the width must still be the
                // old one: it is kept once measured, so a token's text has to be final before its
                // width is asked for.
                a->text = u"changed";
                widths.push_back(w.GetTokenTextWidth(*a));
              }});
  // The RTF states 11.3 + 0.15 as 22 half points.
  EXPECT_NEAR(widths[0], advances(serif, "Hello World") * 11, 1e-6);
  // A trailing blank adds nothing; bold is 7 per cent wider.
  EXPECT_NEAR(widths[1], advances(sans, "Quick fox") * 9 * 1.07, 1e-6);
  EXPECT_EQ(widths[2], widths[0]);
}

}  // namespace Velmora::Tolk::Testing
