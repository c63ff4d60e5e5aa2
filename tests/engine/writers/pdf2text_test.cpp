// The plain-text writer: its cases on pages drawn from fixture tokens (column padding, pages
// without text, the encodings, an empty selection, an existing output, string mode, a very
// wide line), and the two-page layout fixture read back through iconv and scored for word order
// beside pdftotext -layout.
#include "engine/writers/pdf2text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "pdf/dal/document.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/writers/imagetestkit.h"
#include "tests/engine/writers/document/writerkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

// Turns a call into its error code, so that a refusal can be compared in one line. 0 means that
// nothing was thrown; an exception of another type passes through and fails the test.
std::int32_t PlainTextCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::ErrorChain& e) {
    return e.GetCode();
  }
  return 0;
}

// Tokens of one line at the given lefts, 6 points a character, baseline `baseline`.
std::vector<WriterTokenDef> PlainTextLine(std::int32_t font, float baseline,
                                          const std::vector<std::pair<float, std::u16string>>& words) {
  // The words must come in reading order, left to right, because they are stored as given. Fields
  // not set here keep the defaults of WriterTokenDef.
  std::vector<WriterTokenDef> line;
  for (const auto& [left, text] : words) {
    WriterTokenDef def;
    def.text = text;
    def.font = font;
    def.left = left;
    def.top = baseline - 10;
    def.baseline = baseline;
    line.push_back(def);
  }
  return line;
}

// A document of fixture pages drawn from tokens, every page selected whole unless a page's
// selection is given.
struct PlainTextFixture {
  // The font is added as soon as the document exists, because every token carries the font's index
  // and the tokens are built from it before Draw.
  PlainTextFixture(std::vector<PageSpec> pages, const Options& options) : document(pages, options) {
    font = AddFixtureFont(document, {});
  }
  // Must run before the conversion. The drawer keeps a pointer to this fixture's own document, so
  // a copied or moved fixture would go on drawing into the old one; the tests build each fixture
  // in place.
  void Draw(std::map<std::uint32_t, std::vector<WriterTokenDef>> tokens) {
    drawer = std::make_shared<TokenDrawer>(&document, std::move(tokens));
    document.SetDrawer(drawer);
    document.SelectAllPages();
  }
  // Expected to be false after a conversion, whether it succeeded or was refused: the writer must
  // not leave its marks on the document's tokens.
  bool AnyTokenMarked() { return AnyTokenSelected(document); }

  // Declared ahead of font and drawer because both are made from it.
  FixtureDocument document;
  std::int32_t font = 0;
  std::shared_ptr<TokenDrawer> drawer;
};

class PDF2TextTest : public WriterEngineTest {};

TEST_F(PDF2TextTest, CasesOnFixturePages) {
  // A table of three columns whose widest texts have 5, 8 and 2 characters; its last row holds
  // a column-3 token alone.
  auto table = [](std::int32_t font) {
    std::vector<WriterTokenDef> tokens;
    const float x[] = {72, 200, 330};
    // An empty string stands for a cell without a token. The third row therefore has no text of
    // its own to push "zz" to the right: its 19 blanks can only come from widths gathered over the
    // whole page.
    const std::vector<std::vector<std::u16string>> rows = {
        {u"aaaaa", u"bbbbbbbb", u"cc"}, {u"a", u"b", u"c"}, {u"", u"", u"zz"}, {u"d", u"e", u"f"}};
    float baseline = 100;
    for (const auto& row : rows) {
      std::vector<std::pair<float, std::u16string>> words;
      for (int c = 0; c < 3; ++c)
        if (!row[c].empty()) words.push_back({x[c], row[c]});
      for (const WriterTokenDef& def : PlainTextLine(font, baseline, words)) tokens.push_back(def);
      // 14 points between baselines, with tokens 10 points high, keep the rows apart as separate
      // lines.
      baseline += 14;
    }
    return tokens;
  };
  // One conversion: the options, the fixture's pages and the exact bytes the file must hold.
  struct PlainTextCase {
    const char* name;
    std::int32_t encoding;
    // As the expected texts show, 2 writes LF, while 1 and 3 both write CR LF.
    std::int32_t lineEnds;
    std::uint32_t pages;
    // Maps page numbers, counted from 1, to their tokens. It is a function of the font index
    // because that index is known only once the case's document has been made.
    std::function<std::map<std::uint32_t, std::vector<WriterTokenDef>>(std::int32_t)> tokens;
    // Selection of page 2 left out of every token.
    bool emptyPage2;
    std::string expected;
  };
  // Expected texts with NUL bytes are given with their length, since a plain literal would end at
  // the first NUL. The first case traces the column rule: a column starts 3 after the widest text
  // of the one before, so widths 5 and 8 give 0, 0 + 5 + 3 = 8 and 8 + 8 + 3 = 19.
  const std::vector<PlainTextCase> cases = {
      {"column starts 0, 8 and 19", 2, 2, 1, [&](std::int32_t f) { return std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, table(f)}}; },
       false, "aaaaa   bbbbbbbb   cc\na       b          c\n                   zz\nd       e          f\n"},
      {"a page without text writes nothing of its own", 2, 1, 3,
       [](std::int32_t f) {
         // Page 2 keeps its token but loses its selection. The output has a single empty line
         // between "one" and "three", so the skipped page adds neither text nor a second
         // separator.
         return std::map<std::uint32_t, std::vector<WriterTokenDef>>{
             {1, PlainTextLine(f, 100, {{72, u"one"}})}, {2, PlainTextLine(f, 100, {{72, u"two"}})},
             {3, PlainTextLine(f, 100, {{72, u"three"}})}};
       },
       true, "one\r\n\r\nthree\r\n"},
      {"line ends 3 are CR LF", 2, 3, 2,
       [](std::int32_t f) {
         return std::map<std::uint32_t, std::vector<WriterTokenDef>>{
             {1, PlainTextLine(f, 100, {{72, u"one"}})}, {2, PlainTextLine(f, 100, {{72, u"two"}})}};
       },
       false, "one\r\n\r\ntwo\r\n"},
      {"encoding 1 narrows to 7 bits", 1, 2, 1,
       [](std::int32_t f) { return std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, PlainTextLine(f, 100, {{72, u"caf\u00e9\u20ac"}})}}; },
       false, "caf??\n"},
      {"encoding 2 is Latin-1", 2, 2, 1,
       [](std::int32_t f) { return std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, PlainTextLine(f, 100, {{72, u"caf\u00e9\u20ac"}})}}; },
       false, "caf\xE9?\n"},
      {"encoding 3 is UTF-8 with its mark", 3, 2, 1,
       [](std::int32_t f) { return std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, PlainTextLine(f, 100, {{72, u"\u00e9"}})}}; },
       false, "\xEF\xBB\xBF\xC3\xA9\n"},
      {"encoding 4 is UTF-16LE", 4, 2, 1,
       [](std::int32_t f) { return std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, PlainTextLine(f, 100, {{72, u"A"}})}}; },
       false, std::string("\xFF\xFE" "A\0\n\0", 6)},
      {"encoding 5 is UTF-16BE", 5, 2, 1,
       [](std::int32_t f) { return std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, PlainTextLine(f, 100, {{72, u"A"}})}}; },
       false, std::string("\xFE\xFF\0A\0\n", 6)},
      {"no token selected: the mark and one line end", 5, 1, 2,
       [](std::int32_t f) {
         // Page 1 has no tokens and page 2 none selected, yet the file isn't empty: it holds the
         // two bytes of the mark and one CR LF in big-endian order, 6 bytes in all.
         return std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, {}}, {2, PlainTextLine(f, 100, {{72, u"x"}})}};
       },
       true, std::string("\xFE\xFF\0\r\0\n", 6)},
  };
  for (const PlainTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.SetConv2TextFileEncoding(c.encoding);
    options.SetConv2TextNewLineFormat(c.lineEnds);
    PlainTextFixture fixture(std::vector<PageSpec>(c.pages, PageSpec{}), options);
    fixture.Draw(c.tokens(fixture.font));
    // Has to follow Draw, which selects every page whole. The rectangle lies away from the token
    // at left 72, so page 2 stays selected but yields no text.
    if (c.emptyPage2) fixture.document.SetSelection(2, {SelectionRect{700, 780, 500, 600}});
    // The distance of the case from the start of the vector numbers the file. Each case needs a
    // name of its own because an existing output is refused.
    const fs::path out = Path(std::string("case-") + std::to_string(&c - cases.data()) + ".txt");
    fixture.document.ConvertToText(U8ToU16(out.string()), nullptr);
    EXPECT_EQ(Velmora::Testing::ReadFile(out), c.expected);
    EXPECT_FALSE(fixture.AnyTokenMarked());
  }
}

TEST_F(PDF2TextTest, StringModeExistingOutputAndWideLines) {
  Options options;
  // UTF-16LE would add a mark and a second byte per character, so any use of this option in string
  // mode would show up in the text.
  options.SetConv2TextFileEncoding(4);
  PlainTextFixture fixture({PageSpec{}}, options);
  fixture.Draw({{1, PlainTextLine(fixture.font, 100, {{72, u"caf\u00e9"}, {300, u"\u20ac"}})}});

  // String mode ignores the encoding: plain wide text, no mark.
  std::u16string text = u"kept ";
  // The result is appended, so "kept " stays in front. The gap on the page doesn't count: the
  // first word has 4 characters and 3 blanks follow, which puts the second at column 7 although
  // its left is 300.
  fixture.document.ConvertToText(text, nullptr, 0);
  EXPECT_EQ(text, u"kept caf\u00e9   \u20ac\r\n");

  // An existing output is refused and left as it was.
  const fs::path existing = Path("existing.txt");
  Velmora::Testing::WriteFile(existing, "mine");
  EXPECT_EQ(PlainTextCode([&] { fixture.document.ConvertToText(U8ToU16(existing.string()), nullptr); }),
            ERR_FILE_SAVE);
  EXPECT_EQ(Velmora::Testing::ReadFile(existing), "mine");
  // The refused conversion must clean up the token marks just as a successful one does.
  EXPECT_FALSE(fixture.AnyTokenMarked());

  // A line of 2,000 columns: the column widths grow past any fixed table.
  PageSpec wide;
  // Wide enough for the last token, whose left is 10 + 14 * 1999 = 27996.
  wide.width = 30000;
  PlainTextFixture many({wide}, Options{});
  std::vector<std::pair<float, std::u16string>> words;
  std::u16string expected;
  // Every word is one character wide, so column k starts at 4 * k and the last one at 7996. The
  // closing "Z" differs from the rest, so that a line cut short or out of order can't pass.
  for (int k = 0; k < 2000; ++k) {
    words.push_back({10.0f + 14.0f * static_cast<float>(k), k == 1999 ? u"Z" : u"w"});
    expected += k == 0 ? u"" : u"   ";
    expected += k == 1999 ? u"Z" : u"w";
  }
  many.Draw({{1, PlainTextLine(many.font, 100, words)}});
  std::u16string line;
  many.document.ConvertToText(line, nullptr, 0);
  EXPECT_EQ(line, expected + u"\r\n");
}

TEST(PDF2TextUnits, EncodingsAndColumnStarts) {
  // The first width sits at index 1, behind a 0, and the result has one entry more than the input.
  // The last entry, 19 + 2 + 3 = 24, is where a further column would start.
  EXPECT_EQ(PDF2Text::ColumnStarts({0, 5, 8, 2}), (std::vector<std::int64_t>{0, 0, 8, 19, 24}));
  // Even without widths there are two entries, so the start of column 1 can be read.
  EXPECT_EQ(PDF2Text::ColumnStarts({}), (std::vector<std::int64_t>{0, 0}));
  // A NUL ends the 8-bit forms; an unpaired surrogate is refused in UTF-8.
  EXPECT_EQ(PDF2Text::Encode(std::u16string(u"ab\0cd", 5), 2), "ab");
  // 0xDC00 is a low surrogate with no high one before it, which has no UTF-8 form.
  EXPECT_EQ(PlainTextCode([] { PDF2Text::Encode(std::u16string(1, char16_t(0xDC00)), 3); }), ERR_WRONG_PARAM);
  // A character beyond 16 bits keeps its surrogate pair: 0x1D11E - 0x10000 = 0xD11E, whose upper
  // ten bits give 0xD834 and lower ten 0xDD1E. Encode itself puts no mark in front.
  EXPECT_EQ(PDF2Text::Encode(u"\U0001D11E", 5), std::string("\xD8\x34\xDD\x1E", 4));
}

// The two-page layout fixture, opened as a PDF document.
class PDF2TextFiles : public Mosk::DAL::Testing::DalTest {
 protected:
  static std::string Layout(const std::string& name) { return std::string(QUARLIN_TEST_DATA_DIR) + "/layout/" + name; }

  // Converts the whole fixture with the given options and returns the path of the output. Each
  // call needs a new name, because an existing file is refused.
  fs::path Convert(const Options& options, const std::string& name) {
    // The shared pointer takes over the opened document and is declared before the PDF::Document
    // that uses it, so it is destroyed after it.
    const std::shared_ptr<Mosk::DAL::Document> opened(Open(Layout("simple-writers.pdf"), false, "").release());
    PDF::Document document(options, opened, 0, nullptr);
    document.SelectAllPages();
    const fs::path out = folder_ / name;
    document.ConvertToText(U8ToU16(out.string()), nullptr);
    return out;
  }

  Velmora::Testing::ScratchFolder scratch_;
  // Initialised from scratch_, so it must stay declared below it.
  const fs::path folder_ = scratch_.Path();
};

TEST_F(PDF2TextFiles, EncodingsLineEndsAndOrder) {
  if (!Velmora::Testing::HaveTool("iconv") || !HavePoppler()) GTEST_SKIP() << "iconv or poppler-utils missing";
  Options utf8;
  const fs::path reference = Convert(utf8, "utf8.txt");
  const std::string bytes = Velmora::Testing::ReadFile(reference);
  // Guards the offsets below: with fewer than 4 bytes, size() - 4 would wrap round and substr
  // would throw.
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // Pages apart by one empty line, one line end at the very end.
  EXPECT_EQ(bytes.find("\r\n\r\n\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_NE(bytes.substr(bytes.size() - 4), "\r\n\r\n");
  // The UTF-8 text without its 3-byte mark is the reference for the other encodings and line ends.
  const std::string body = bytes.substr(3);

  struct PlainTextEncoding {
    std::int32_t encoding;
    const char* name;
    std::string mark;
  };
  for (const PlainTextEncoding& e : {PlainTextEncoding{4, "UTF-16LE", "\xFF\xFE"}, PlainTextEncoding{5, "UTF-16BE", "\xFE\xFF"}}) {
    SCOPED_TRACE(e.name);
    Options options;
    options.SetConv2TextFileEncoding(e.encoding);
    const fs::path out = Convert(options, std::string(e.name) + ".txt");
    const std::string raw = Velmora::Testing::ReadFile(out);
    EXPECT_EQ(raw.substr(0, 2), e.mark);
    // tail starts at byte 3 to drop the 2-byte mark. With the byte order named, iconv would keep
    // the mark as a character and the comparison with the body would fail.
    const std::string converted = Velmora::Testing::RunCommand(
        "tail -c +3 " + Velmora::Testing::ShellQuote(out) + " | iconv -f " + e.name + " -t UTF-8");
    EXPECT_EQ(converted, body);
  }

  Options unix;
  unix.SetConv2TextNewLineFormat(2);
  const std::string lf = Velmora::Testing::ReadFile(Convert(unix, "lf.txt"));
  EXPECT_EQ(lf.find('\r'), std::string::npos);
  std::string crlf = body;
  // Erasing the CR leaves the LF at the same position, where the search goes on: "a\r\nb" is hit
  // at 1 and becomes "a\nb". A CR without an LF would stay and show as a difference.
  for (std::size_t at = crlf.find("\r\n"); at != std::string::npos; at = crlf.find("\r\n", at)) crlf.erase(at, 1);
  EXPECT_EQ(lf.substr(3), crlf);

  // Order against the truth beside pdftotext -layout. The article of page 2 stands in two
  // columns that a fixed-pitch view (ours and pdftotext's) shows side by side, line by line:
  // the page without it reads as the truth.
  const std::string scores = Velmora::Testing::RunCommand(
      std::string(kDebianPython) + " " +
      Velmora::Testing::ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests/engine/writers/simplewriters_check.py") +
      " text-order " + Velmora::Testing::ShellQuote(Layout("simple-writers.json")) + " " +
      Velmora::Testing::ShellQuote(reference) + " " + Velmora::Testing::ShellQuote(Layout("simple-writers.pdf")));
  double page1 = 0, page1Poppler = 0, all = 0, allPoppler = 0;
  // All four scores must parse before they are compared; otherwise the script's output is shown as
  // the reason.
  ASSERT_EQ(std::sscanf(scores.c_str(), "%lf %lf %lf %lf", &page1, &page1Poppler, &all, &allPoppler), 4) << scores;
  // Printed on success too, so that a slow loss of quality within the limits can be seen in the
  // log.
  std::printf("NOTE order page 1 %.4f (pdftotext -layout %.4f), both pages %.4f (%.4f)\n", page1, page1Poppler, all,
              allPoppler);
  // Page 1 has a fixed floor as well as the comparison. Both pages together are only measured
  // against pdftotext, with 0.005 to spare, because the side-by-side columns of page 2 lower the
  // score of either tool.
  EXPECT_GE(page1, 0.99);
  EXPECT_GE(page1, page1Poppler - 0.005);
  EXPECT_GE(all, allPoppler - 0.005);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
