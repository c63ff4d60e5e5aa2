// The simple RTF writer: its head, page set-up, runs, characters and block writers on
// synthetic token lists; whole conversions of fixture pages (an existing output, the Word
// hand-off with the engine's server and with scripted Word versions); the two-page layout
// fixture read back by LibreOffice; a hostile font name.
#include "engine/writers/pdf2rtfsimple.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/writers/document/automation/automation.h"
#include "pdf/dal/document.h"
#include "tests/common/officeconvert.h"
#include "tests/common/rtfscan.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/writers/document/recordingserver.h"
#include "tests/engine/writers/document/writerkit.h"
#include "tests/engine/writers/imagetestkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;
using Simple = PDF2RTFOrMSWordAutoSimple;

std::int32_t SimpleRtfCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::ErrorChain& e) {
    return e.GetCode();
  }
  return 0;
}

std::size_t SimpleRtfCount(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One token of a synthetic list.
struct SimpleRtfTokenDef {
  std::u16string text;
  float left = 72;
  float right = 0;  // 0: 6 points per character
  float baseline = 100;
  std::int32_t line = 1;
  std::int32_t column = 1;
  bool paragraph = true;
  bool columnParagraph = false;
  std::int32_t font = 2;
  std::int32_t alignment = 1;
  bool number = false;
  double size = 10;
};

// A list of tokens linked in order, all selected text tokens of block 0, owned here.
class SimpleRtfList {
 public:
  explicit SimpleRtfList(const std::vector<SimpleRtfTokenDef>& defs) {
    Token* previous = nullptr;
    for (const SimpleRtfTokenDef& d : defs) {
      auto token = std::make_unique<Token>();
      token->kind = Token::kText;
      token->isSelected = true;
      token->isBlank = d.text.empty();
      token->text = d.text;
      token->left = d.left;
      token->right = token->textRight = d.right != 0 ? d.right : d.left + 6.0f * static_cast<float>(d.text.size());
      token->baseline = d.baseline;
      token->top = d.baseline - static_cast<float>(d.size);
      token->lineIndex = d.line;
      token->columnIndex = d.column;
      token->blockIndex = 0;
      token->isParagraphLine = d.paragraph;
      token->columnParagraphIndex = d.columnParagraph ? 1 : 0;
      token->fontIndex = d.font;
      token->charFonts.assign(d.text.size(), d.font);
      token->charX.assign(d.text.size(), d.left);
      token->alignment = d.alignment;
      token->isNumber = d.number;
      token->averageHeight = d.size;
      token->previous = previous;
      if (previous) previous->next = token.get();
      previous = token.get();
      tokens_.push_back(std::move(token));
    }
  }
  Token* operator[](std::size_t k) const { return tokens_[k].get(); }
  Token* First() const { return tokens_.front().get(); }
  // A token after the block, so that the block does not end the list.
  Token* Append(std::unique_ptr<Token> token) {
    token->previous = tokens_.back().get();
    tokens_.back()->next = token.get();
    tokens_.push_back(std::move(token));
    return tokens_.back().get();
  }

 private:
  std::vector<std::unique_ptr<Token>> tokens_;
};

// The writer state over a document's fonts, with the bounds of the list from `first`.
struct SimpleRtfWriter {
  SimpleRtfWriter(Document& document, const Options& options_) : options(options_) {
    out.fonts = &document.GetFontTracker();
    out.options = &options;
    out.paragraphBlock = out.lineBlock = 0;
    out.bounds.columnLeft.assign(20, 0);
    out.bounds.columnRight.assign(20, 0);
    out.bounds.columnTop.assign(20, 0);
  }
  void Bounds(Token* first) { CalcParagraphBounds(out.bounds, first); }

  Options options;
  Simple::Output out;
};

class SimpleRtfTest : public WriterEngineTest {
 protected:
  // Font 2 at 10 pt; font 3 at 8 pt; font 4 at 11.3 pt, bold and underlined.
  void SetUp() override {
    WriterEngineTest::SetUp();
    document_ = std::make_unique<FixtureDocument>(std::vector<PageSpec>{PageSpec{}});
    f2_ = AddFixtureFont(*document_, {u"Liberation Serif", 10, 0xFF0000});
    f3_ = AddFixtureFont(*document_, {u"Liberation Sans", 8, 0xFFFFFF});
    f4_ = AddFixtureFont(*document_, {u"Liberation Mono", 11.3, 0, true, false, true});
  }
  std::string Run(const std::function<void(Simple::Output&)>& write, const Options& options = {}) {
    SimpleRtfWriter writer(*document_, options);
    write(writer.out);
    EXPECT_EQ(Velmora::Testing::RtfControlWordReport(writer.out.rtf), "");
    return writer.out.rtf;
  }
  // The run formatting of the fixture's font 2.
  std::string Run2() const { return "\\ul0\\nosupersub\\cf1\\f2\\fs20\\b0\\i0 "; }

  std::unique_ptr<FixtureDocument> document_;
  std::int32_t f2_ = 0, f3_ = 0, f4_ = 0;
};

TEST_F(SimpleRtfTest, HeadPagesRunsAndCharacters) {
  ASSERT_EQ(f2_, 2);
  ASSERT_EQ(f3_, 3);
  FontTracker& fonts = document_->GetFontTracker();
  std::string head;
  {
    Simple::Output out;
    Simple::WriteDocumentHead(out, fonts);
    head = out.rtf;
  }
  std::string expected = "{\\rtf1{\\fonttbl";
  for (std::uint32_t i = 2; fonts.GetFont(i); ++i)
    expected += "\n{\\f" + std::to_string(i) + " " + U16ToU8(fonts.GetFont(i)->name) + ";}";
  expected += "\n{\\f1000000 Times New Roman;}\n}{\\colortbl;\n\\red255\\green0\\blue0;\n\\red0\\green0\\blue0;";
  for (std::uint32_t i = 4; fonts.GetFont(i); ++i) expected += "\n\\red0\\green0\\blue0;";
  expected += "\n}\\viewkind1\\viewscale100\\ul0\\nosupersub\\cf2\\f3\\fs20";
  EXPECT_EQ(head, expected);
  // Without fonts: the fallback entry and the automatic colour alone.
  FontTracker none;
  Simple::Output empty;
  Simple::WriteDocumentHead(empty, none);
  EXPECT_EQ(empty.rtf,
            "{\\rtf1{\\fonttbl\n{\\f1000000 Times New Roman;}\n}{\\colortbl;\n}\\viewkind1\\viewscale100\\ul0\\nosupersub\\cf2\\f3\\fs20");

  struct SimpleRtfPage {
    std::int64_t width, height;
    bool landscape;
    const char* rtf;
  };
  for (const SimpleRtfPage& p : {SimpleRtfPage{612, 792, true, "\\paperw12240\\paperh15840"},
                                 SimpleRtfPage{2000, 792, false, "\\paperw31680\\paperh15840"},
                                 SimpleRtfPage{792, 612, true, "\\landscape\\paperw15840\\paperh12240"},
                                 SimpleRtfPage{792, 612, false, "\\paperw15840\\paperh12240"},
                                 SimpleRtfPage{700, 700, true, "\\paperw14000\\paperh14000"}}) {
    Simple::Output out;
    Simple::WritePageSetup(out, p.width, p.height, p.landscape);
    EXPECT_EQ(out.rtf, p.rtf) << p.width << "x" << p.height;
  }

  struct SimpleRtfChars {
    const char* name;
    std::u16string text;
    std::vector<std::int32_t> fonts;
    std::int32_t mode;
    std::string rtf;
  };
  const std::string run3 = "\\ul0\\nosupersub\\cf2\\f3\\fs18\\b0\\i0 ";
  const std::string run4 = "\\ul0\\nosupersub\\cf3\\f4\\fs22\\ul\\b\\i0 ";
  const std::vector<SimpleRtfChars> chars = {
      {"escapes", u"a{b}c\\d\u00e9\u00ff\u20ac\ufffd", {}, 0,
       Run2() + "a\\{b\\}c\\\\d\xE9\\u255?\\u8364?\\u-3?"},
      {"NUL and a closing hyphen", std::u16string(u"x\0y-", 4), {}, 0, Run2() + "xXy"},
      {"a group of its own keeps its hyphen", u"y-", {}, 1, "{" + Run2() + "y-}"},
      {"8 pt is written as 9, 11.3 as 11", u"abcd", {3, 3, 4, 4}, 0, run3 + "ab" + run4 + "cd"},
  };
  for (const SimpleRtfChars& c : chars) {
    SCOPED_TRACE(c.name);
    SimpleRtfList list({{c.text}});
    if (!c.fonts.empty()) list[0]->charFonts = c.fonts;
    EXPECT_EQ(Run([&](Simple::Output& out) { Simple::GetTokenFontPaddedText_Word_RTF(list[0], out, c.mode); }), c.rtf);
  }
  EXPECT_EQ(SimpleRtfCode([&] { Run([](Simple::Output& out) { Simple::GetTokenFontPaddedText_Word_RTF(nullptr, out, 0); }); }),
            ERR_WRONG_PARAM);
  EXPECT_EQ(Simple::MajorVersion(u"11.0"), 11);
  EXPECT_EQ(Simple::MajorVersion(u" 12.0.4518"), 12);
  EXPECT_EQ(Simple::MajorVersion(u"Word"), 0);
}

TEST_F(SimpleRtfTest, ParagraphBlocks) {
  struct SimpleRtfParagraph {
    const char* name;
    std::vector<SimpleRtfTokenDef> tokens;
    bool frames;
    bool lastInList;
    std::string rtf;
    bool returnsNull;
  };
  // Lines of a block 400 points wide from x = 72: the indentation threshold is 72 + 14.8.
  auto line = [](std::u16string text, std::int32_t n, float left = 72, std::int32_t alignment = 1) {
    SimpleRtfTokenDef d;
    d.text = std::move(text);
    d.line = n;
    d.left = left;
    d.right = 472;
    d.alignment = alignment;
    return d;
  };
  const std::string r = Run2();
  const std::vector<SimpleRtfParagraph> cases = {
      {"two lines flow into one paragraph", {line(u"first line", 1), line(u"second line", 2)}, false, false,
       "\\par\\pard\\ql " + r + "first line second line ", false},
      {"a hyphen joins the word", {line(u"gar-", 1), line(u"net", 2)}, false, false,
       "\\par\\pard\\ql " + r + "garnet ", false},
      {"18 pt indented first line", {line(u"one", 1, 90), line(u"two", 2)}, false, false,
       "\\par\\pard\\ql \t" + r + "one two ", false},
      {"10 pt is no indentation", {line(u"one", 1, 82), line(u"two", 2)}, false, false,
       "\\par\\pard\\ql " + r + "one two ", false},
      {"an indented line later in the block", {line(u"one", 1), line(u"two", 2, 90), line(u"three", 3, 90), line(u"four", 4)},
       false, false, "\\par\\pard\\ql " + r + "one \\par\ttwo three \\par four ", false},
      {"the same with WordLineSpacingForFrames", {line(u"one", 1), line(u"two", 2, 90)}, true, false,
       "\\par\\pard\\ql " + r + "one \\par\\tx360\\tab two ", false},
      {"a centred paragraph is never tabbed", {line(u"one", 1, 90, 2), line(u"two", 2, 72, 2), line(u"three", 3, 90, 2)},
       false, false, "\\par\\pard\\qc " + r + "one two three ", false},
  };
  for (const SimpleRtfParagraph& c : cases) {
    SCOPED_TRACE(c.name);
    SimpleRtfList list(c.tokens);
    auto after = std::make_unique<Token>();
    after->isSelected = true;
    after->blockIndex = 1;
    after->isParagraphLine = true;
    Token* next = list.Append(std::move(after));
    Options options;
    options.SetWordLineSpacingForFrames(c.frames);
    Token* last = nullptr;
    const std::string rtf = Run(
        [&](Simple::Output& out) {
          CalcParagraphBounds(out.bounds, list.First());
          last = Simple::Word_RTF_Paragraph(out, list.First());
        },
        options);
    EXPECT_EQ(rtf, c.rtf);
    EXPECT_EQ(last ? last->next : nullptr, next);
  }

  // A number at the end of the page's list: a page number goes, an amount stays.
  struct SimpleRtfLastNumber {
    std::u16string text;
    bool written;
  };
  for (const SimpleRtfLastNumber& n : {SimpleRtfLastNumber{u"12", false}, SimpleRtfLastNumber{u"1 234,56", true}}) {
    SCOPED_TRACE(U16ToU8(n.text));
    SimpleRtfTokenDef number = line(n.text, 2);
    number.number = true;
    SimpleRtfList list({line(u"text", 1), number});
    Token* last = list.First();
    Options europ;
    europ.SetEuropNumbers(true);
    const std::string rtf = Run(
        [&](Simple::Output& out) {
          CalcParagraphBounds(out.bounds, list.First());
          last = Simple::Word_RTF_Paragraph(out, list.First());
        },
        europ);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(rtf.find(U16ToU8(n.text)) != std::string::npos, n.written) << rtf;
  }
  EXPECT_EQ(SimpleRtfCode([&] { Run([](Simple::Output& out) { Simple::Word_RTF_Paragraph(out, nullptr); }); }),
            ERR_WRONG_PARAM);
}

// Digits of the text never follow a control word directly: an RTF reader would take them for
// the word's parameter. Numbers after run changes (bold and italic switched off or on), at the
// start of a paragraph in the current font and at the start of table cells.
TEST_F(SimpleRtfTest, DigitsNeverJoinAControlWord) {
  // The scan itself finds the fault and passes the delimited forms.
  for (const char* bad : {"\\b0\\i01234", "\\par\\pard2024", "\\i 1\\line5", "\\cell7\\row", "\\b0x"}) {
    EXPECT_FALSE(Velmora::Testing::RtfControlWordsIntoText(bad).empty()) << bad;
  }
  for (const char* good : {"\\b0\\i0 1234", "\\par\\pard 2024", "{\\colortbl;\\red0\\green0\\blue0;}", "\\u8364?5",
                           "\\\\i01", "\\'e91", "{\\f2 Arial;}\\fs20{\\b 5}\\cell\n\\row"}) {
    EXPECT_EQ(Velmora::Testing::RtfControlWordReport(good), "") << good;
  }

  const std::int32_t italic = AddFixtureFont(*document_, {u"Liberation Serif", 10, 0, false, true});
  SimpleRtfTokenDef digits;
  digits.text = u"1234 5";
  digits.alignment = 0;
  SimpleRtfList paragraph({digits});
  // The paragraph's font is already the current one: no run change comes before its digits.
  const std::string flowing = Run([&](Simple::Output& out) {
    out.currentFont = f2_;
    CalcParagraphBounds(out.bounds, paragraph.First());
    Simple::Word_RTF_Paragraph(out, paragraph.First());
  });
  EXPECT_NE(flowing.find("\\pard 1234 5"), std::string::npos) << flowing;

  SimpleRtfTokenDef runs;
  runs.text = u"ab12cd34";
  SimpleRtfList mixed({runs});
  mixed[0]->charFonts = {f2_, f2_, f4_, f4_, italic, italic, f2_, f2_};
  const std::string changes =
      Run([&](Simple::Output& out) { Simple::GetTokenFontPaddedText_Word_RTF(mixed[0], out, 0); });
  EXPECT_NE(changes.find("\\ul\\b\\i0 12"), std::string::npos) << changes;
  EXPECT_NE(changes.find("\\b0\\i0 34"), std::string::npos) << changes;

  std::vector<SimpleRtfTokenDef> cells;
  for (std::int32_t line = 1; line <= 2; ++line) {
    for (std::int32_t column = 1; column <= 3; ++column) {
      SimpleRtfTokenDef cell;
      cell.text = std::u16string(1, static_cast<char16_t>(u'0' + column)) + u"00";
      cell.line = line;
      cell.column = column;
      cell.left = 72.0f + 150.0f * static_cast<float>(column - 1);
      cell.paragraph = false;
      cell.font = column == 2 ? f4_ : column == 3 ? italic : f2_;
      cells.push_back(cell);
    }
  }
  SimpleRtfList table(cells);
  const std::string rtf = Run([&](Simple::Output& out) {
    CalcParagraphBounds(out.bounds, table.First());
    Simple::WriteTableBlock(table.First(), out);
  });
  EXPECT_EQ(SimpleRtfCount(rtf, "\\b0\\i0 100"), 2u) << rtf;
  EXPECT_EQ(SimpleRtfCount(rtf, "\\ul\\b\\i0 200"), 2u) << rtf;
  EXPECT_EQ(SimpleRtfCount(rtf, "\\b0\\i 300"), 2u) << rtf;
}

// A block in the current font after a paragraph mark that was already handed to the file (the
// writer hands its text over after every block): the space that ends the mark comes first,
// whatever the block's text starts with; after a mark that was ended nothing is added.
TEST_F(SimpleRtfTest, TextAfterAMarkHandedToTheFile) {
  for (const std::u16string& first : {u"Ministry", u"$49,497", u"-5", u"2016", u"\\x", u"- item"}) {
    SCOPED_TRACE(U16ToU8(first));
    for (const bool open : {true, false}) {
      SimpleRtfTokenDef d;
      d.text = first;
      d.paragraph = false;
      d.columnParagraph = true;
      SimpleRtfList list({d});
      SimpleRtfWriter writer(*document_, Options{});
      writer.out.currentFont = f2_;
      writer.out.handedOpenWord = open;
      CalcParagraphBounds(writer.out.bounds, list.First());
      Simple::WriteColumnParagraphs(writer.out, list.First());
      const std::string handed = open ? "}\\par\\pard" : "}\\par\\pard ";
      EXPECT_EQ(Velmora::Testing::RtfControlWordReport(handed + writer.out.rtf), "") << writer.out.rtf;
      EXPECT_EQ(writer.out.rtf.starts_with(" "), open) << writer.out.rtf;
    }
  }
}

TEST_F(SimpleRtfTest, TableBlocks) {
  auto cell = [](std::u16string text, std::int32_t line, std::int32_t column) {
    SimpleRtfTokenDef d;
    d.text = std::move(text);
    d.line = line;
    d.column = column;
    d.left = 72.0f + 150.0f * static_cast<float>(column - 1);
    d.baseline = 100.0f + 14.0f * static_cast<float>(line);
    d.paragraph = false;
    return d;
  };
  auto rowEnd = [](std::vector<int> xs) {
    std::string s = "\n{\\trowd\\trautofit1\\intbl";
    for (int x : xs) s += "\n\\cltxlrtb\\clftsWidth1\\cellx" + std::to_string(x);
    return s + "\n\\row}";
  };
  const std::string row = "\n\n\\trowd\\trautofit1\\intbl";
  const std::string r = Run2();
  auto text = [&r](const char* t) { return "{" + r + t + "}\\cell"; };
  struct SimpleRtfTable {
    const char* name;
    std::vector<SimpleRtfTokenDef> tokens;
    std::string rtf;  // empty: checked below
  };
  std::vector<SimpleRtfTokenDef> nine;
  for (int l = 1; l <= 3; ++l)
    for (int c = 1; c <= 3; ++c) nine.push_back(cell(u"w", l, c));
  std::vector<SimpleRtfTokenDef> seven;
  for (int c = 1; c <= 7; ++c) seven.push_back(cell(u"s", 1, c));
  const std::vector<SimpleRtfTable> cases = {
      {"columns 1 and 3 of 3", {cell(u"a", 1, 1), cell(u"c", 1, 3)},
       "\\par\\pard{" + row + text("a") + "\n{}\\cell" + text("c") + rowEnd({2880, 5760, 8640}) + "\n\n}"},
      {"a row stopping after column 1, then the last row filled with empty cells",
       {cell(u"a", 1, 1), cell(u"b", 1, 2), cell(u"c", 1, 3), cell(u"d", 2, 1), cell(u"e", 3, 1)},
       "\\par\\pard{" + row + text("a") + text("b") + text("c") + rowEnd({2880, 5760, 8640}) + row + text("d") +
           "\n\\cell\n\n\\cell\n" + rowEnd({2880, 5760, 8640}) + row + text("e") + "\n{}\\cell\n{}\\cell" +
           rowEnd({2880, 5760, 8640}) + "\n\n}"},
      {"a one-cell table", {cell(u"x", 1, 1)}, "\\par\\pard{" + row + text("x") + rowEnd({8640}) + "\n\n}"},
      {"seven columns", seven, ""},
      {"three by three", nine, ""},
  };
  for (const SimpleRtfTable& c : cases) {
    SCOPED_TRACE(c.name);
    SimpleRtfList list(c.tokens);
    Token* last = list.First();
    const std::string rtf = Run([&](Simple::Output& out) {
      CalcParagraphBounds(out.bounds, list.First());
      last = Simple::WriteTableBlock(list.First(), out);
    });
    EXPECT_EQ(last, nullptr);
    if (!c.rtf.empty()) {
      EXPECT_EQ(rtf, c.rtf);
    }
    if (c.tokens.size() == 7) {
      EXPECT_NE(rtf.find(rowEnd({1234, 2468, 3702, 4937, 6171, 7405, 8640})), std::string::npos);
    }
    if (c.tokens.size() == 9) {
      EXPECT_EQ(SimpleRtfCount(rtf, "\\cell") - SimpleRtfCount(rtf, "\\cellx"), 9u);
      EXPECT_EQ(SimpleRtfCount(rtf, rowEnd({2880, 5760, 8640})), 3u);
    }
  }
}

TEST_F(SimpleRtfTest, ColumnParagraphBlocks) {
  // Column `column` of a column-paragraph block, one token a line with the given bottoms.
  auto column = [](std::int32_t column, const std::vector<float>& bottoms, std::u16string word, float width = 200) {
    std::vector<SimpleRtfTokenDef> tokens;
    for (std::size_t k = 0; k < bottoms.size(); ++k) {
      SimpleRtfTokenDef d;
      d.text = word + std::u16string(1, static_cast<char16_t>(u'a' + k));
      d.column = column;
      d.line = static_cast<std::int32_t>(k) + 1;
      d.left = 72.0f + 250.0f * static_cast<float>(column - 1);
      d.right = d.left + width;
      d.baseline = bottoms[k];
      d.paragraph = false;
      d.columnParagraph = true;
      tokens.push_back(d);
    }
    return tokens;
  };
  auto write = [this](const std::vector<SimpleRtfTokenDef>& defs) {
    SimpleRtfList list(defs);
    return Run([&](Simple::Output& out) {
      CalcParagraphBounds(out.bounds, list.First());
      EXPECT_EQ(Simple::WriteColumnParagraphs(out, list.First()), nullptr);
    });
  };
  const std::string r = Run2();

  // The line at 124 ends its paragraph: the gap after it is 18 > 1.44 x 12.
  EXPECT_EQ(write(column(1, {100, 112, 124, 142, 154}, u"w")), r + "wa wb wc\\par\\par wd we ");
  // A short last line ends its paragraph.
  {
    std::vector<SimpleRtfTokenDef> lines = column(1, {100, 112, 124, 136}, u"s");
    lines[1].right = lines[1].left + 100;
    EXPECT_EQ(write(lines), r + "sa sb\\par\\par sc sd ");
  }
  // Token counts 10, 1, 9 (most 10): columns 1 and 3 start groups, column 2 joins the first.
  {
    std::vector<float> ten, nine;
    for (int k = 0; k < 10; ++k) ten.push_back(100.0f + 12.0f * static_cast<float>(k));
    for (int k = 0; k < 9; ++k) nine.push_back(100.0f + 12.0f * static_cast<float>(k));
    std::vector<SimpleRtfTokenDef> defs;
    // In line order, as the sequence holds them.
    const auto c1 = column(1, ten, u"x"), c2 = column(2, {160}, u"y"), c3 = column(3, nine, u"z");
    for (int k = 0; k < 10; ++k) {
      defs.push_back(c1[static_cast<std::size_t>(k)]);
      if (k == 5) defs.push_back(c2[0]);
      if (k < 9) defs.push_back(c3[static_cast<std::size_t>(k)]);
    }
    const std::string rtf = write(defs);
    EXPECT_EQ(rtf, Run2() + "xa xb xc xd xe xf ya xg xh xi xj za zb zc zd ze zf zg zh zi ");
  }
  // Counts 5 and 10: column 1 starts no group, but its text is written with the first group.
  {
    std::vector<float> ten, five;
    for (int k = 0; k < 10; ++k) ten.push_back(100.0f + 12.0f * static_cast<float>(k));
    for (int k = 0; k < 5; ++k) five.push_back(100.0f + 12.0f * static_cast<float>(k));
    std::vector<SimpleRtfTokenDef> defs = column(1, five, u"p");
    for (const auto& d : column(2, ten, u"q")) defs.push_back(d);
    const std::string rtf = write(defs);
    for (const char* word : {"pa", "pe", "qa", "qj"}) EXPECT_NE(rtf.find(word), std::string::npos) << word << " in " << rtf;
  }
  EXPECT_EQ(SimpleRtfCode([&] { Run([](Simple::Output& out) { Simple::BreakColumnParagraphs(out, nullptr, 1); }); }),
            ERR_WRONG_PARAM);
}


// A letter page of two lines drawn from fixture tokens, selected.
struct SimpleRtfDocument {
  explicit SimpleRtfDocument(const Options& options = {}) : document({PageSpec{}}, options) {
    font = AddFixtureFont(document, {});
    drawer = std::make_shared<TokenDrawer>(
        &document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{
                       {1, {{u"Hello", font, 72, 90, 0, 100}, {u"world", font, 72, 104, 0, 114}}}});
    document.SetDrawer(drawer);
    document.SelectAllPages();
  }
  bool AnyTokenMarked() { return AnyTokenSelected(document); }
  FixtureDocument document;
  std::int32_t font = 0;
  std::shared_ptr<TokenDrawer> drawer;
};

// Installs an automation server for the length of a test.
class SimpleRtfServer {
 public:
  explicit SimpleRtfServer(std::shared_ptr<AutomationServer> server) : previous_(SetAutomationServer(std::move(server))) {}
  ~SimpleRtfServer() { SetAutomationServer(previous_); }
  SimpleRtfServer(const SimpleRtfServer&) = delete;
  SimpleRtfServer& operator=(const SimpleRtfServer&) = delete;

 private:
  std::shared_ptr<AutomationServer> previous_;
};

TEST_F(SimpleRtfTest, OutputFilesAndTheWordHandOff) {
  // An RTF file of the page; a second conversion to the same path is refused and leaves it.
  {
    SimpleRtfDocument fixture;
    fixture.document.ConvertToRTF(Wide("page.rtf"), nullptr, 0);
    const std::string rtf = Velmora::Testing::ReadFile(Path("page.rtf"));
    EXPECT_EQ(rtf.substr(0, 6), "{\\rtf1");
    EXPECT_NE(rtf.find("\\paperw12240\\paperh15840"), std::string::npos);
    EXPECT_NE(rtf.find("Hello world "), std::string::npos);
    EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
    EXPECT_EQ(SimpleRtfCount(rtf, "\n"), SimpleRtfCount(rtf, "\r\n"));
    EXPECT_FALSE(fixture.AnyTokenMarked());
    EXPECT_EQ(SimpleRtfCode([&] { fixture.document.ConvertToRTF(Wide("page.rtf"), nullptr, 0); }), ERR_FILE_CREATE);
    EXPECT_EQ(Velmora::Testing::ReadFile(Path("page.rtf")), rtf);
    EXPECT_FALSE(fixture.AnyTokenMarked());
  }
  // Without Word: 49 naming it, before any page is drawn, and nothing written.
  {
    SimpleRtfDocument fixture;
    std::int32_t code = 0;
    std::string text;
    try {
      fixture.document.ConvertToMSWordAuto(Wide("word.doc"), nullptr, 0);
    } catch (const Platform::ErrorChain& e) {
      code = e.GetCode();
      text = e.GetDescription();
    }
    EXPECT_EQ(code, ERR_MS_OFFICE_MISSING);
    EXPECT_NE(text.find("Microsoft Word"), std::string::npos) << text;
    EXPECT_TRUE(fixture.drawer->calls.empty());
    EXPECT_FALSE(fs::exists(Path("word.doc")));
    EXPECT_TRUE(TempEntries().empty());
  }
  // NoWordAuto: the RTF itself at the path.
  {
    Options options;
    options.SetNoWordAuto(true);
    SimpleRtfDocument fixture(options);
    fixture.document.ConvertToMSWordAuto(Wide("plain.doc"), nullptr, 0);
    EXPECT_NE(Velmora::Testing::ReadFile(Path("plain.doc")).find("Hello world "), std::string::npos);
    EXPECT_TRUE(TempEntries().empty());
  }
}

TEST_F(SimpleRtfTest, WordVersionsScripted) {
  const std::string out = Path("out.doc").string();
  auto missing = [](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += " missing";
    return s;
  };
  struct SimpleRtfWord {
    const char* version;
    // The script after the version answer, with TMP standing for the temporary RTF.
    std::vector<std::string> rest;
    std::int32_t code;
  };
  const std::string quit = " method i2:0 missing missing";
  const std::vector<SimpleRtfWord> cases = {
      {"11.0",
       {"invoke 1 6 get -> object 2",
        "invoke 2 12 method bstr:TMP i2:0 i2:0 i2:0 missing missing i2:0 missing missing missing -> object 3",
        "invoke 3 376 method bstr:" + out + " i4:0 i2:0" + missing(13), "invoke 3 1105" + quit, "invoke 1 1105" + quit},
       0},
      {"12.0",
       {"invoke 1 1105 method missing missing missing", "create Word.Application -> object 4",
        "invoke 4 6 get -> object 2",
        "invoke 2 19 method bstr:TMP i2:0 i2:0 i2:0 missing missing i2:0" + missing(9) + " -> object 3",
        "invoke 3 376 method bstr:" + out + " i4:12 i2:0" + missing(13), "invoke 4 1105" + quit},
       0},
      {"9.0",
       {"invoke 1 6 get -> object 2",
        "invoke 2 12 method bstr:TMP i2:0 i2:0 i2:0 missing missing i2:0 missing missing missing -> object 3",
        "invoke 3 102 method bstr:" + out + " i4:0 i2:0" + missing(8), "invoke 3 1105" + quit, "invoke 1 1105" + quit},
       0},
      {"7.0", {"invoke 1 1105" + quit}, ERR_MS_OFFICE_OLD},
      // A save that fails: Word is quit and the conversion fails with 1.
      {"11.0",
       {"invoke 1 6 get -> object 2",
        "invoke 2 12 method bstr:TMP i2:0 i2:0 i2:0 missing missing i2:0 missing missing missing -> object 3",
        "invoke 3 376 method refused", "invoke 1 1105" + quit},
       ERR_UNKNOWN},
  };
  for (const SimpleRtfWord& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.code));
    SimpleRtfDocument fixture;
    // The temporary name the writer will take: the one after this probe's.
    std::string probe = U16ToU8(GetTempFilePath(u"tmp", u"rtf"));
    const std::size_t dot = probe.rfind('.');
    const std::uint32_t counter = static_cast<std::uint32_t>(std::stoul(probe.substr(dot - 8, 8), nullptr, 16)) + 1;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", counter);
    const bool upper = probe.substr(dot - 8, 8).find_first_of("ABCDEF") != std::string::npos;
    std::string digits = hex;
    if (upper)
      for (char& ch : digits) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string temp = probe.substr(0, dot - 8) + digits + probe.substr(dot);
    std::vector<std::string> script = {"create Word.Application -> object 1", "invoke 1 23 put bool:0",
                                       std::string("invoke 1 47 get -> bstr:") + c.version};
    for (std::string line : c.rest) {
      const std::size_t at = line.find("TMP");
      if (at != std::string::npos) line.replace(at, 3, temp);
      script.push_back(line);
    }
    auto server = std::make_shared<RecordingAutomationServer>(script);
    SimpleRtfServer installed(server);
    const std::int32_t code = SimpleRtfCode([&] { fixture.document.ConvertToMSWordAuto(U8ToU16(out), nullptr, 0); });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(server->Remaining(), 0u);
    std::vector<std::string> played;
    for (const std::string& line : script) played.push_back(line.substr(0, line.find(" -> ")));
    if (c.code != ERR_UNKNOWN) {
      EXPECT_EQ(server->log, played);
    }
    ASSERT_FALSE(server->log.empty());
    // Word is quit last, also after a failure.
    EXPECT_EQ(server->log.back(), c.rest.back());
    EXPECT_TRUE(TempEntries().empty());
    EXPECT_FALSE(fixture.AnyTokenMarked());
  }
}


// The two-page layout fixture (and a hostile copy of it) as RTF, read back by LibreOffice.
class SimpleRtfFiles : public Mosk::DAL::Testing::DalTest {
 protected:
  static std::string Layout(const std::string& name) { return std::string(QUARLIN_TEST_DATA_DIR) + "/layout/" + name; }
  static fs::path Check() { return fs::path(QUARLIN_SOURCE_DIR) / "tests/engine/writers/simplewriters_check.py"; }

  // The RTF of every page, written by the layout's writer (0: the simple writer), scanned for
  // control words running into text.
  fs::path Convert(const std::string& pdf, const Options& options, const std::string& name, std::int32_t layout = 0) {
    const std::shared_ptr<Mosk::DAL::Document> opened(Open(pdf, false, "").release());
    PDF::Document document(options, opened, 0, nullptr);
    document.SelectAllPages();
    const fs::path out = folder_ / name;
    document.ConvertToRTF(U8ToU16(out.string()), nullptr, layout);
    EXPECT_EQ(Velmora::Testing::RtfControlWordReport(Velmora::Testing::ReadFile(out)), "") << name;
    return out;
  }
  // LibreOffice's exports of `rtf`, one per (filter, folder) pair, in one LibreOffice start; the
  // files written, in the pairs' order.
  std::vector<fs::path> Export(const fs::path& rtf, const std::vector<std::pair<std::string, std::string>>& kinds) {
    std::vector<Velmora::Testing::OfficeConversion> conversions;
    std::vector<fs::path> outs;
    for (const auto& [filter, kind] : kinds) {
      conversions.push_back({filter, folder_ / kind, {rtf}});
      outs.push_back(folder_ / kind / (rtf.stem().string() + "." + filter.substr(0, filter.find(':'))));
    }
    Velmora::Testing::OfficeConvert(conversions);
    return outs;
  }

  Velmora::Testing::ScratchFolder scratch_;
  const fs::path folder_ = scratch_.Path();
};

// The numbers of a text, in order: digit runs with their inner grouping commas and points.
std::vector<std::string> SimpleRtfNumbers(const std::string& text) {
  static const std::regex number(R"([0-9](?:[0-9.,]*[0-9])?)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// A page of numbers (pikepdf, at test time): a table whose cells start with numbers in regular,
// bold and italic type, and lines where a bold or italic run ends right before digits. Every
// RTF writer's output, read back by LibreOffice, holds pdftotext's numbers.
TEST_F(SimpleRtfFiles, NumbersAfterRunChangesReadBack) {
  if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftotext") ||
      !Velmora::Testing::PythonImports("import pikepdf"))
    GTEST_SKIP() << "LibreOffice, pdftotext or pikepdf missing";
  const fs::path pdf = folder_ / "numbers.pdf";
  Velmora::Testing::RunCommand(
      std::string(kDebianPython) + " -c " +
      Velmora::Testing::ShellQuote(
          "import sys, pikepdf\n"
          "from pikepdf import Name, Dictionary\n"
          "pdf = pikepdf.new()\n"
          "fonts = Dictionary()\n"
          "for key, base in (('R', 'Helvetica'), ('B', 'Helvetica-Bold'), ('I', 'Helvetica-Oblique')):\n"
          "    fonts['/' + key] = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1,\n"
          "        BaseFont=Name('/' + base), Encoding=Name.WinAnsiEncoding))\n"
          "ops = ['BT']\n"
          "def show(font, x, y, text):\n"
          "    ops.append('/%s 11 Tf 1 0 0 1 %g %g Tm (%s) Tj' % (font, x, y, text))\n"
          "show('B', 72, 740, 'Year')\n"
          "show('B', 180, 740, 'Amount')\n"
          "show('B', 300, 740, 'Share')\n"
          "show('B', 420, 740, 'Count')\n"
          "for r in range(12):\n"
          "    y = 720 - 18 * r\n"
          "    show('R' if r % 2 else 'I', 72, y, str(2001 + r))\n"
          "    show('B', 180, y, '%d.%02d' % (100 + 37 * r, 7 * r % 100))\n"
          "    show('I', 300, y, '%d.%d' % (r + 1, 5 * r % 10))\n"
          "    show('R' if r % 3 else 'B', 420, y, '%d' % (1234 + 111 * r))\n"
          "ops.append('/B 11 Tf 1 0 0 1 72 480 Tm (Total ) Tj /I 11 Tf (4711 ) Tj /R 11 Tf (in ) Tj "
          "/B 11 Tf (2024) Tj /R 11 Tf ( and ) Tj /I 11 Tf (No.) Tj /B 11 Tf (42) Tj')\n"
          "ops.append('/I 11 Tf 1 0 0 1 72 460 Tm (Ratio ) Tj /R 11 Tf (0.4590 ) Tj /B 11 Tf (of ) Tj "
          "/I 11 Tf (365) Tj /R 11 Tf ( days) Tj')\n"
          "ops.append('ET')\n"
          "page = Dictionary(Type=Name.Page, MediaBox=[0, 0, 612, 792], Resources=Dictionary(Font=fonts),\n"
          "    Contents=pdf.make_stream(' '.join(ops).encode()))\n"
          "pdf.pages.append(pikepdf.Page(page))\n"
          "pdf.save(sys.argv[1])\n") +
      " " + Velmora::Testing::ShellQuote(pdf));
  ASSERT_TRUE(fs::exists(pdf));
  const std::vector<std::string> truth =
      SimpleRtfNumbers(Velmora::Testing::RunCommand("pdftotext -layout " + Velmora::Testing::ShellQuote(pdf) + " -"));
  ASSERT_EQ(truth.size(), 12u * 4 + 5) << testing::PrintToString(truth);

  // The simple writer (layout 0) and the document writer (layouts 1 and 2) all pass the scan
  // (Convert). LibreOffice's text export leaves out the positioned frames of layout 2, so the
  // numbers are read back from layouts 0 and 1, in one LibreOffice start.
  std::vector<fs::path> rtfs;
  for (std::int32_t layout = 0; layout <= 2; ++layout)
    rtfs.push_back(Convert(pdf.string(), Options{}, "numbers" + std::to_string(layout) + ".rtf", layout));
  rtfs.pop_back();
  Velmora::Testing::OfficeConvert({{"txt:Text (encoded):UTF8", folder_ / "txt", rtfs}});
  for (const fs::path& rtf : rtfs) {
    SCOPED_TRACE(rtf.filename().string());
    const fs::path txt = folder_ / "txt" / (rtf.stem().string() + ".txt");
    ASSERT_TRUE(fs::exists(txt));
    EXPECT_EQ(SimpleRtfNumbers(Velmora::Testing::ReadFile(txt)), truth) << Velmora::Testing::ReadFile(txt);
  }
}

// Writer documents made at test time (tests/fixtures/make_rtftables.py, LibreOffice's PDFs of
// them): tables followed directly by paragraphs that start with a capital, "$", "-" or a digit,
// an empty paragraph between two tables, and (in the second) two-column text right after tables,
// merged and wrapped cells, a list, a page header and footer and a page break. Each is written in
// the three layouts (and with page header and footer zones) and scanned (Convert), and the three
// layouts' files are read back through LibreOffice's HTML export (which
// keeps the positioned frames of layout 2): every word pdftotext finds is there, in order for
// the one-column document and as often for both.
TEST_F(SimpleRtfFiles, TableDocumentsKeepEveryWord) {
  if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("pdftotext"))
    GTEST_SKIP() << "LibreOffice or pdftotext missing";
  const fs::path fixtures = fs::path(QUARLIN_SOURCE_DIR) / "tests/fixtures/make_rtftables.py";
  Velmora::Testing::RunCommand(std::string(kDebianPython) + " " + Velmora::Testing::ShellQuote(fixtures) + " " +
                               Velmora::Testing::ShellQuote(folder_ / "fodt"));
  const std::vector<std::string> names = {"tables", "shapes"};
  std::vector<fs::path> documents;
  for (const std::string& name : names) documents.push_back(folder_ / "fodt" / (name + ".fodt"));
  Velmora::Testing::OfficeConvert({{"pdf", folder_ / "pdf", documents}});
  std::vector<fs::path> rtfs;
  for (const std::string& name : names) {
    const fs::path pdf = folder_ / "pdf" / (name + ".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << name;
    for (std::int32_t layout = 0; layout <= 2; ++layout)
      rtfs.push_back(Convert(pdf.string(), Options{}, name + std::to_string(layout) + ".rtf", layout));
  }
  // The document writer with its page header and footer zones on.
  Options zones;
  zones.SetAddHeader(true);
  zones.SetAddFooter(true);
  for (std::int32_t layout = 1; layout <= 2; ++layout)
    Convert((folder_ / "pdf" / "shapes.pdf").string(), zones, "zones" + std::to_string(layout) + ".rtf", layout);
  Velmora::Testing::OfficeConvert({{"html", folder_ / "html", rtfs}});
  for (const fs::path& rtf : rtfs) {
    SCOPED_TRACE(rtf.filename().string());
    const std::string name = rtf.stem().string();
    const fs::path html = folder_ / "html" / (name + ".html");
    ASSERT_TRUE(fs::exists(html));
    const fs::path pdf = folder_ / "pdf" / (name.substr(0, name.size() - 1) + ".pdf");
    const std::string lost = Velmora::Testing::RunCommand(
        std::string(kDebianPython) + " " + Velmora::Testing::ShellQuote(Check()) + " html-words " +
        Velmora::Testing::ShellQuote(pdf) + " " + Velmora::Testing::ShellQuote(html));
    const std::size_t count = lost.find("count:");
    ASSERT_NE(count, std::string::npos) << lost;
    EXPECT_EQ(lost.substr(count), "count: \n");
    if (name.starts_with("tables")) EXPECT_EQ(lost.substr(0, count), "order: \n");
  }
}

TEST_F(SimpleRtfFiles, LibreOfficeReadsTheFixture) {
  if (!Velmora::Testing::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  const fs::path rtf = Convert(Layout("simple-writers.pdf"), Options{}, "fixture.rtf");
  const std::vector<fs::path> exported = Export(rtf, {{"txt:Text (encoded):UTF8", "txt"}, {"html", "html"}});
  const fs::path& txt = exported[0];
  ASSERT_TRUE(fs::exists(txt));
  const std::string text = Velmora::Testing::RunCommand(std::string(kDebianPython) + " " +
                                                        Velmora::Testing::ShellQuote(Check()) + " rtf-text " +
                                                        Velmora::Testing::ShellQuote(Layout("simple-writers.json")) + " " +
                                                        Velmora::Testing::ShellQuote(txt));
  double article = 0;
  int missing = -1, joined = -1;
  ASSERT_EQ(std::sscanf(text.c_str(), "missing=%d joined=%d article=%lf", &missing, &joined, &article), 3) << text;
  std::printf("NOTE %s", text.c_str());
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(joined, 1);
  EXPECT_GE(article, 0.97);

  const fs::path& page = exported[1];
  ASSERT_TRUE(fs::exists(page));
  const std::string tables = Velmora::Testing::RunCommand(std::string(kDebianPython) + " " +
                                                          Velmora::Testing::ShellQuote(Check()) + " html-tables " +
                                                          Velmora::Testing::ShellQuote(page));
  EXPECT_EQ(tables, "glacier,north,willow|bramble,harbor,upland|beacon,inlet,zephyr\n");
}

TEST_F(SimpleRtfFiles, HostileFontNameStaysAName) {
  if (!Velmora::Testing::HaveTool("soffice") || !Velmora::Testing::HaveTool("qpdf") ||
      !Velmora::Testing::HaveTool("fix-qdf"))
    GTEST_SKIP() << "LibreOffice or qpdf missing";
  // The body font's BaseFont closes the font table and opens a field showing INJECTED.
  const fs::path qdf = folder_ / "qdf.pdf";
  const fs::path hostile = folder_ / "hostile.pdf";
  Velmora::Testing::RunCommand("qpdf --qdf --object-streams=disable " +
                               Velmora::Testing::ShellQuote(Layout("simple-writers.pdf")) + " " +
                               Velmora::Testing::ShellQuote(qdf));
  Velmora::Testing::RunCommand(
      std::string(kDebianPython) + " -c " +
      Velmora::Testing::ShellQuote(
          "import sys\n"
          "name = 'X;}}{\\\\field{\\\\*\\\\fldinst HYPERLINK \"http://a\"}{\\\\fldrslt INJECTED}}'\n"
          "hexed = ''.join(c if c.isalnum() else '#%02X' % ord(c) for c in name)\n"
          "data = open(sys.argv[1], 'rb').read().replace(b'/CAAAAA+LiberationSerif', b'/' + hexed.encode())\n"
          "open(sys.argv[2], 'wb').write(data)\n") +
      " " + Velmora::Testing::ShellQuote(qdf) + " " + Velmora::Testing::ShellQuote(folder_ / "edited.pdf"));
  Velmora::Testing::RunCommand("fix-qdf " + Velmora::Testing::ShellQuote(folder_ / "edited.pdf") + " > " +
                               Velmora::Testing::ShellQuote(hostile));
  ASSERT_TRUE(fs::exists(hostile));
  Options options;
  options.SetKeepOrigFontNames(true);
  const fs::path rtf = Convert(hostile.string(), options, "hostile.rtf");
  const std::string bytes = Velmora::Testing::ReadFile(rtf);
  EXPECT_NE(bytes.find("{\\f3 X \\}\\}\\{\\\\field\\{\\\\*\\\\fldinst HYPERLINK \"http://a\"\\}\\{\\\\fldrslt INJECTED\\}\\};}"),
            std::string::npos)
      << bytes.substr(0, 400);
  const fs::path txt = Export(rtf, {{"txt:Text (encoded):UTF8", "txt"}})[0];
  ASSERT_TRUE(fs::exists(txt)) << "LibreOffice opens the RTF";
  const std::string text = Velmora::Testing::ReadFile(txt);
  EXPECT_EQ(text.find("INJECTED"), std::string::npos);
  EXPECT_NE(text.find("garnetwood"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
