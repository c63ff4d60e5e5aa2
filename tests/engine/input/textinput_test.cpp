// Plain-text page input: the text library's pages laid out as glyphs and analysed, whatever
// the file's encoding and the process locale; the conversion font and the page picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/document/textdocument.h"
#include "engine/input/textdraw.h"
#include "engine/input/textfont.h"
#include "engine/input/textpage.h"
#include "engine/layout/tokenizer.h"
#include "tests/common/officeconvert.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "textlib/document.h"
#include "textlib/font.h"

namespace Velmora::Tolk::Testing {
namespace {

constexpr double kTextLeft = 36, kTextTop = 30, kTextGap = 2, kTextSize = 10;

std::shared_ptr<Fenn::Document> TextInputOpen(const std::filesystem::path& path,
                                              const char* font = "Courier New") {
  return std::make_shared<Fenn::Document>(U8ToU16(path.string()), font, 4, 612, 792, false, false, kTextLeft,
                                          36, kTextTop, 36, kTextGap, kTextSize);
}

// Seeded words of letters (some outside ASCII) and digits, runs of spaces, tabs, empty lines
// and a line longer than the page.
std::string TextInputSample(unsigned seed, int lines) {
  std::mt19937 random(seed);
  static const char* const pieces[] = {"alpha", "Istanbul", "ıi", "Straße", "äöü",
                                       "4711",  "12",       "x",  "IJ",     "şey"};
  std::string text;
  for (int line = 0; line < lines; ++line) {
    const unsigned kind = random() % 10;
    if (kind == 0) {
      text += "\n";
      continue;
    }
    const int words = kind == 1 ? 80 : 1 + static_cast<int>(random() % 8);
    for (int w = 0; w < words; ++w) {
      if (w > 0) {
        const unsigned gap = random() % 6;
        text += gap == 0 ? "\t" : std::string(1 + gap % 3, ' ');
      }
      text += pieces[random() % std::size(pieces)];
    }
    if (random() % 4 == 0) text += "  ";
    text += "\n";
  }
  return text;
}

std::vector<std::u16string> TextInputWords(const std::u16string& line) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (const char16_t c : line + u' ') {
    if (c == u' ' || c == u'\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Per line of a drawn page, the words of its tokens left to right.
std::map<std::int64_t, std::vector<std::u16string>> TextInputTokenLines(Text::Document& document,
                                                                        std::uint32_t n) {
  std::map<std::int64_t, std::vector<const Token*>> lines;
  for (const Token* t = document.GetPage(n)->tokenizer->firstToken; t; t = t->next) {
    if (t->isBlank) continue;
    const double line = (t->baseline - kTextTop - kTextSize) / (kTextSize + kTextGap) + 1;
    EXPECT_NEAR(line, std::round(line), 1e-3) << "a baseline between lines";
    lines[std::llround(line)].push_back(t);
  }
  std::map<std::int64_t, std::vector<std::u16string>> words;
  for (auto& [line, tokens] : lines) {
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const Token* a, const Token* b) { return a->left < b->left; });
    for (const Token* t : tokens) {
      for (std::u16string& w : TextInputWords(t->text)) words[line].push_back(std::move(w));
    }
  }
  return words;
}

std::map<std::int64_t, std::vector<std::u16string>> TextInputExpected(const std::u16string& page) {
  std::map<std::int64_t, std::vector<std::u16string>> words;
  std::int64_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] != u'\n') continue;
    std::vector<std::u16string> w = TextInputWords(page.substr(start, i - start));
    if (!w.empty()) words[line] = std::move(w);
    ++line;
    start = i + 1;
  }
  return words;
}

struct TextInputDrawn {
  std::vector<std::map<std::int64_t, std::vector<std::u16string>>> pages;
};

TextInputDrawn TextInputDraw(const std::filesystem::path& file) {
  const auto text = TextInputOpen(file);
  Text::Document document(Options(), text, 0, nullptr);
  TextInputDrawn drawn;
  for (std::uint32_t n = 1; n <= document.GetNumberOfPages(); ++n) {
    document.GetDrawer()->DrawThePage(n, 1, false, false, false, 1, nullptr);
    drawn.pages.push_back(TextInputTokenLines(document, n));
    EXPECT_EQ(drawn.pages.back(), TextInputExpected(text->GetContentOfPage(static_cast<std::int32_t>(n))))
        << "page " << n;
  }
  return drawn;
}

TEST(TextInputTest, EveryEncodingGivesTheLinesWords) {
  Velmora::Testing::ScratchFolder folder;
  const std::string sample = TextInputSample(67, 150);
  Velmora::Testing::WriteFile(folder / "utf8.txt", sample);
  Velmora::Testing::WriteFile(folder / "bom.txt", "\xEF\xBB\xBF" + sample);
  for (const auto& [name, encoding, mark] :
       {std::tuple{"le.txt", "UTF-16LE", "\xFF\xFE"}, std::tuple{"be.txt", "UTF-16BE", "\xFE\xFF"}}) {
    ASSERT_TRUE(Velmora::Testing::ExitsWith("iconv -f UTF-8 -t " + std::string(encoding) + " " +
                                            Velmora::Testing::ShellQuote(folder / "utf8.txt") + " > " +
                                            Velmora::Testing::ShellQuote(folder / name)));
    Velmora::Testing::WriteFile(folder / name, mark + Velmora::Testing::ReadFile(folder / name));
  }
  const TextInputDrawn first = TextInputDraw(folder / "utf8.txt");
  ASSERT_GT(first.pages.size(), 1u);
  for (const char* name : {"bom.txt", "le.txt", "be.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TextInputDraw(folder / name).pages, first.pages);
  }
}

TEST(TextInputTest, GlyphPlacesAndTheCachedAnalysis) {
  Velmora::Testing::ScratchFolder folder;
  // A line, an empty line, and a line of a bell between two letters, in a proportional font.
  Velmora::Testing::WriteFile(folder / "places.txt",
                              "ab cd\n\na\x07"
                              "b\n");
  const auto text = TextInputOpen(folder / "places.txt", "DejaVu Sans");
  Options options;
  options.SetShowInvalidUnicodeChars(true);
  options.SetForceSpaces(false);
  Text::Document document(options, text, 0, nullptr);
  Tokenizer::recordFedGlyphs = true;
  document.GetDrawer()->DrawThePage(1, 1, false, false, false, 1, nullptr);
  Tokenizer::recordFedGlyphs = false;
  Tokenizer& analyser = *document.GetPage(1)->tokenizer;
  const std::vector<GlyphParameters>& fed = analyser.fedGlyphs;
  ASSERT_EQ(fed.size(), 8u);
  const Fenn::Font& font = *text->GetFont();
  // The baselines where the page draws them: a font size below the top, then a size and the gap
  // further per line.
  const float first = float(kTextTop + kTextSize), third = float(kTextTop + kTextSize + 2 * (kTextSize + kTextGap));
  EXPECT_FLOAT_EQ(fed[0].x, float(kTextLeft));
  EXPECT_FLOAT_EQ(fed[0].y, first);
  EXPECT_FLOAT_EQ(fed[0].height, float(kTextSize));
  EXPECT_FLOAT_EQ(fed[1].x, float(kTextLeft + font.GetCharWidth(u'a') * kTextSize));
  EXPECT_FLOAT_EQ(fed[5].x, float(kTextLeft));
  EXPECT_FLOAT_EQ(fed[5].y, third);
  // The bell is shown as the currency sign and keeps the bell's width.
  EXPECT_EQ(fed[6].code, 0x00A4);
  EXPECT_FLOAT_EQ(fed[6].width, float(font.GetCharWidth(0x07) * kTextSize));
  EXPECT_NE(font.GetCharWidth(0x07), font.GetCharWidth(0xA4));
  EXPECT_FLOAT_EQ(fed[7].x - fed[6].x, fed[6].width);
  EXPECT_TRUE(analyser.tokensDone);

  // Drawn again, in either mode: the analysis stays as it is.
  Token* const tokens = analyser.firstToken;
  ASSERT_TRUE(tokens);
  for (const std::int32_t mode : {1, 2}) {
    EXPECT_EQ(document.GetDrawer()->DrawThePage(1, mode, false, false, false, 1, nullptr), nullptr);
    EXPECT_EQ(analyser.firstToken, tokens);
  }
  EXPECT_EQ(document.GetPage(1)->tokenizer.get(), &analyser);
}

TEST(TextInputTest, LocalesChangeNoToken) {
  Velmora::Testing::ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "words.txt", TextInputSample(8, 60));
  const auto tokensUnder = [&](const char* locale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, locale)) return std::vector<std::u16string>{u"-"};
    const auto text = TextInputOpen(folder / "words.txt");
    Text::Document document(Options(), text, 0, nullptr);
    std::vector<std::u16string> tokens;
    for (std::uint32_t n = 1; n <= document.GetNumberOfPages(); ++n) {
      document.GetDrawer()->DrawThePage(n, 1, false, false, false, 1, nullptr);
      for (const Token* t = document.GetPage(n)->tokenizer->firstToken; t; t = t->next)
        tokens.push_back(t->text);
    }
    std::setlocale(LC_ALL, saved.c_str());
    return tokens;
  };
  const std::vector<std::u16string> reference = tokensUnder("C");
  ASSERT_GT(reference.size(), 50u);
  for (const char* locale : {"de_DE.UTF-8", "tr_TR.UTF-8"}) {
    SCOPED_TRACE(locale);
    const std::vector<std::u16string> tokens = tokensUnder(locale);
    if (tokens == std::vector<std::u16string>{u"-"}) {
      std::cout << "[   NOTE   ] the locale " << locale << " is not installed: its row is skipped\n";
      continue;
    }
    EXPECT_EQ(tokens, reference);
  }
}

TEST(TextInputTest, HostileLinesEnd) {
  Velmora::Testing::ScratchFolder folder;
  std::string line;
  while (line.size() < 1000000) line += "word 12 ";
  std::string text = line + "\n" + std::string(100000, 'q') + "\n" + std::string(100000, '.') + "\n";
  Velmora::Testing::WriteFile(folder / "long.txt", text);
  const auto document =
      std::make_shared<Text::Document>(Options(), TextInputOpen(folder / "long.txt"), 0, nullptr);
  for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n)
    document->GetDrawer()->DrawThePage(n, 1, false, false, false, 1, nullptr);
  std::size_t qs = 0;
  for (const Token* t = document->GetPage(1)->tokenizer->firstToken; t; t = t->next)
    qs += static_cast<std::size_t>(std::count(t->text.begin(), t->text.end(), u'q'));
  EXPECT_EQ(qs, 100000u);
}

TEST(TextInputTest, FontAndPagePicture) {
  Velmora::Testing::ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "a.txt", "Hello\n");
  const auto text = TextInputOpen(folder / "a.txt");
  Text::Document document(Options(), text, 0, nullptr);
  const Text::Font& font = *document.GetTextFont();
  EXPECT_EQ(font.GetUnicodeValue(u'Q'), u'Q');
  EXPECT_DOUBLE_EQ(font.GetCharWidth_(u'Q'), text->GetFont()->GetCharWidth(u'Q'));
  const auto failsWith = [](auto call, const char* function) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
      EXPECT_STREQ(e.GetFunction(), function);
    }
  };
  failsWith([&] { font.GetUnicodeValue(0); }, "Velmora::Tolk::Text::Font::GetUnicodeValue");
  failsWith([&] { font.GetCharWidth_(0); }, "Velmora::Tolk::Text::Font::GetCharWidth_");

  auto& page = static_cast<Text::Page&>(*document.GetPage(1));
  std::uint32_t width = 0, height = 0, stride = 0;
  const auto pixels = page.Render(0, 0, 612, 792, 0, 72, true, width, height, stride);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(width, 612u);
  EXPECT_EQ(height, 792u);
  EXPECT_EQ(stride, 1836u);
  // Some ink near the first line, white far below it.
  std::size_t dark = 0;
  for (std::uint32_t y = 30; y < 50; ++y) {
    for (std::uint32_t x = 30; x < 100; ++x) dark += pixels[y * stride + x * 3] < 128;
  }
  EXPECT_GT(dark, 10u);
  EXPECT_EQ(pixels[700 * stride + 300 * 3], 255);
  const auto turned = page.Render(0, 0, 612, 792, 90, 36, false, width, height, stride);
  EXPECT_EQ(width, 396u);
  EXPECT_EQ(height, 306u);
  EXPECT_EQ(stride, 396u);
  failsWith([&] { page.Render(10, 0, 5, 792, 0, 72, true, width, height, stride); },
            "Velmora::Tolk::Text::Page::Render");
  failsWith([&] { page.Render(0, 0, 612, 792, 45, 72, true, width, height, stride); },
            "Velmora::Tolk::Text::Page::Render");
  // Beyond the engine's pixel cap: refused before anything is allocated.
  failsWith([&] { page.Render(0, 0, 612, 792, 0, 65535, true, width, height, stride); },
            "Velmora::Tolk::Text::Page::Render");
}

// The lines of a file in eight scripts (tests/fixtures/make_scripttext.py), split at line feeds.
std::vector<std::string> TextInputScriptLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(Velmora::Testing::ReadFile(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each script's line is fed at the advances the page drawing gives it: letters the page font
// lacks at those of the installed font that shows them, the emoji's two units side by side
// within its one glyph, and a line with Arabic words in typed order, at their shown advances.
TEST(TextInputTest, ScriptLinesGoInAtTheirShownAdvances) {
  Velmora::Testing::ScratchFolder folder;
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "/usr/bin/python3 " +
      Velmora::Testing::ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/fixtures/make_scripttext.py") +
      " " + Velmora::Testing::ShellQuote(folder / "s")));
  const auto text = TextInputOpen(folder / "s/scripts.txt");
  Text::Document document(Options(), text, 0, nullptr);
  Tokenizer::recordFedGlyphs = true;
  document.GetDrawer()->DrawThePage(1, 1, false, false, false, 1, nullptr);
  Tokenizer::recordFedGlyphs = false;
  const std::vector<GlyphParameters>& fed = document.GetPage(1)->tokenizer->fedGlyphs;
  const std::u16string page = text->GetContentOfPage(1);
  ASSERT_EQ(fed.size(), page.size() - std::count(page.begin(), page.end(), u'\n'));
  // Per line, the codes fed, in the order they were fed.
  std::map<long, std::u16string> lines;
  std::map<long, std::vector<const GlyphParameters*>> glyphs;
  for (const GlyphParameters& glyph : fed) {
    const long line = std::lround((glyph.y - kTextTop - kTextSize) / (kTextSize + kTextGap)) + 1;
    lines[line] += static_cast<char16_t>(glyph.code);
    glyphs[line].push_back(&glyph);
  }
  for (const auto& [line, places] : glyphs)
    for (std::size_t k = 1; k < places.size(); ++k)
      EXPECT_NEAR(places[k]->x, places[k - 1]->x + places[k - 1]->width, 0.01)
          << "line " << line << " at " << k;
  EXPECT_EQ(lines[1], u"Latin: \u0141\u00F3d\u017A, Krak\u00F3w and Gda\u0144sk");
  EXPECT_EQ(lines[4], u"Chinese: \u4F60\u597D\uFF0C\u4E16\u754C");
  EXPECT_EQ(lines[7], u"Arabic: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
  EXPECT_EQ(lines[8],
            u"Devanagari: \u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E");
  // Every character has room of its own, marks included.
  for (const auto& [line, places] : glyphs)
    for (const GlyphParameters* glyph : places) EXPECT_GT(glyph->width, 0) << "line " << line;
  // The fed line is as wide as the drawn one.
  Fenn::Font::LineLayout layout;
  const std::u16string arabic =
      u"Arabic: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
  text->GetFont()->LayOutLine(arabic, layout);
  EXPECT_NEAR(glyphs[7].back()->x + glyphs[7].back()->width, kTextLeft + layout.width * kTextSize, 0.01);

  // A search finds letters where they are drawn.
  struct Sought {
    std::u16string text;
    std::u16string line;
    std::size_t first, last;  // the units of the line it covers
  };
  const Sought sought[] = {
      {u"\u4E16\u754C", u"Chinese: \u4F60\u597D\uFF0C\u4E16\u754C", 12, 13},
      {u"\xD83D\xDE00", u"Emoji: smile \xD83D\xDE00 please", 13, 14},
  };
  for (const Sought& s : sought) {
    text->GetFont()->LayOutLine(s.line, layout);
    std::uint32_t at = 1;
    double hitLeft = 0, hitTop = 0, hitRight = 0, hitBottom = 0;
    ASSERT_TRUE(document.FindText(at, s.text, true, false, nullptr, hitLeft, hitTop, hitRight, hitBottom));
    EXPECT_NEAR(hitLeft, kTextLeft + layout.unitX[s.first] * kTextSize, 0.05);
    EXPECT_NEAR(hitRight, kTextLeft + (layout.unitX[s.last] + layout.unitAdvance[s.last]) * kTextSize, 0.05);
    document.ResetTextSearch();
  }
  EXPECT_EQ(lines[9], u"Emoji: smile \xD83D\xDE00 please");
  const Fenn::Font& font = *text->GetFont();
  const double mono = font.GetCharWidth(u'a') * kTextSize;
  // A Chinese letter is wider than the page font's fixed advance; the emoji's halves share one.
  EXPECT_GT(glyphs[4][9]->width, 1.3 * mono);
  EXPECT_FLOAT_EQ(glyphs[9][13]->width, glyphs[9][14]->width);
  EXPECT_NE(glyphs[9][13]->width * 2, float(mono));
}

// The same file converted and read back: Word (python-docx), Writer (its content.xml) and RTF
// (LibreOffice's text of it) hold each line as the file does; the file with one damaged byte
// gives every other line the same in Word and Writer.
TEST(TextInputTest, ScriptLinesConvertAsWritten) {
  using Velmora::Testing::ShellQuote;
  Velmora::Testing::ScratchFolder folder;
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "/usr/bin/python3 " +
      ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/fixtures/make_scripttext.py") + " " +
      ShellQuote(folder / "s")));
  const std::vector<std::string> expected = TextInputScriptLines(folder / "s/scripts.txt");
  ASSERT_EQ(expected.size(), 9u);
  InitFileSystem({U8ToU16(std::string(QUARLIN_DATA_DIR))}, nullptr, u"");
  struct Resources {
    ~Resources() { UnInitFileSystem(); }
  } resources;
  for (const char* source : {"scripts", "damaged8"}) {
    const auto text =
        std::make_shared<Fenn::Document>(U8ToU16((folder / "s" / (std::string(source) + ".txt")).string()),
                                         "Courier New", 4, 612, 792, false, false, 36, 36, 36, 36, 0, 10);
    Text::Document document(Options(), text, 0, nullptr);
    document.SelectAllPages();
    const std::filesystem::path out = folder / source;
    try {
      document.ConvertToMSWord2007(U8ToU16(out.string() + ".docx"), nullptr, 0);
      document.ConvertToOOoWriter(U8ToU16(out.string() + ".odt"), nullptr);
      if (std::string(source) == "scripts") document.ConvertToRTF(U8ToU16(out.string() + ".rtf"), nullptr, 0);
    } catch (const Error& e) {
      FAIL() << source << ": " << e.GetFunction() << " " << e.GetLine() << " " << e.GetCode() << " "
             << e.GetDescription();
    }
  }
  Velmora::Testing::OfficeConvert(
      {{"txt:Text (encoded):UTF8", folder / "rtftext", {folder / "scripts.rtf"}}});
  const std::string reader =
      "/usr/bin/python3 " + ShellQuote(std::string(QUARLIN_SOURCE_DIR) + "/tests/tools/officelines.py") + " ";
  for (const std::string output :
       {"scripts.docx", "scripts.odt", "scripts.rtf", "damaged8.docx", "damaged8.odt"}) {
    SCOPED_TRACE(output);
    const std::string text = output == "scripts.rtf"
                                 ? Velmora::Testing::ReadFile(folder / "rtftext/scripts.txt")
                                 : Velmora::Testing::RunCommand(reader + ShellQuote(folder / output));
    const bool damaged = output.rfind("damaged", 0) == 0;
    for (std::size_t k = damaged ? 1 : 0; k < expected.size(); ++k) {
      EXPECT_NE(text.find(expected[k]), std::string::npos) << "line " << k + 1 << ": " << expected[k] << "\n"
                                                           << text;
    }
  }
}

// Lines with right-to-left text go to the analysis as typed, but what the user meets of them
// lies where the page draws them: the token boxes (each word of the first line stands apart,
// a token of its own), the search hits of Arabic, Hebrew, Latin and number words within such
// lines, and the selection, whose conversion gives the word drawn under it, as typed. A Latin
// line's boxes stay where they were.
TEST(TextInputTest, RightToLeftLinesAreShownSearchedAndSelectedWhereDrawn) {
  const std::vector<std::u16string> lines = {
      u"\u0639\u0646\u062F\u064A        \u0642\u0637\u0637        \u0643\u0628\u064A\u0631\u0629",
      u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
      u"\u0627\u0633\u0645\u064A Jeremy \u0639\u0646\u062F\u064A 47 \u0642\u0637\u0637",
      u"The quick brown fox",
  };
  Velmora::Testing::ScratchFolder folder;
  std::u16string all;
  for (const std::u16string& line : lines) all += line + u"\n";
  std::string utf8;
  U16ToU8(all, utf8);
  Velmora::Testing::WriteFile(folder / "rtl.txt", utf8);
  const auto text = TextInputOpen(folder / "rtl.txt");
  const Fenn::Font& font = *text->GetFont();
  Fenn::Font::LineLayout layout;
  // Every glyph found in some installed font: no missing-glyph box.
  const auto allShown = [&layout] {
    return !layout.glyphs.empty() && std::none_of(layout.glyphs.begin(), layout.glyphs.end(),
                                                  [](const auto& g) { return g.glyph == 0; });
  };
  font.LayOutLine(lines[0], layout);
  if (!allShown()) GTEST_SKIP() << "no installed font shows Arabic";
  // Where the page draws the first `word` of line `line` (from 0), left and right.
  const auto drawn = [&](std::size_t line, const std::u16string& word) {
    font.LayOutLine(lines[line], layout);
    const std::size_t at = lines[line].find(word);
    double low = 1e9, high = -1e9;
    for (std::size_t k = at; k < at + word.size(); ++k) {
      low = std::min(low, layout.unitX[k]);
      high = std::max(high, layout.unitX[k] + layout.unitAdvance[k]);
    }
    return std::make_pair(kTextLeft + low * kTextSize, kTextLeft + high * kTextSize);
  };
  const double step = kTextSize + kTextGap;
  InitFileSystem({U8ToU16(std::string(QUARLIN_DATA_DIR))}, nullptr, u"");
  struct Resources {
    ~Resources() { UnInitFileSystem(); }
  } resources;
  Text::Document document(Options(), text, 0, nullptr);

  std::vector<TokenInfo> tokens;
  document.GetTokenInfos(1, tokens);
  const std::u16string cells[] = {u"\u0639\u0646\u062F\u064A", u"\u0642\u0637\u0637",
                                  u"\u0643\u0628\u064A\u0631\u0629"};
  for (const std::u16string& cell : cells) {
    const auto [left, right] = drawn(0, cell);
    EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(),
                            [&](const TokenInfo& t) {
                              return t.bottom < kTextTop + 1.5 * step && std::abs(t.left - left) < 0.5 &&
                                     std::abs(t.right - right) < 0.5;
                            }),
              1);
  }
  const auto latin = drawn(3, u"The quick brown fox");
  EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(),
                          [&](const TokenInfo& t) {
                            return t.bottom > kTextTop + 3.5 * step && std::abs(t.left - latin.first) < 0.5;
                          }),
            1);

  const struct {
    std::size_t line;
    std::u16string word;
  } searches[] = {{0, u"\u0642\u0637\u0637"},
                  {1, u"\u05E2\u05D5\u05DC\u05DD"},
                  {2, u"Jeremy"},
                  {2, u"47"},
                  {2, u"\u0627\u0633\u0645\u064A"},
                  {3, u"brown"}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.line);
    std::uint32_t page = 1;
    double left = 0, top = 0, right = 0, bottom = 0;
    document.ResetTextSearch();
    ASSERT_TRUE(document.FindText(page, search.word, true, false, nullptr, left, top, right, bottom));
    const auto [wordLeft, wordRight] = drawn(search.line, search.word);
    EXPECT_NEAR(left, wordLeft, 0.5);
    EXPECT_NEAR(right, wordRight, 0.5);
    EXPECT_NEAR(bottom, kTextTop + kTextSize + step * static_cast<double>(search.line), 0.5);
  }

  // The selection over the drawn middle word of the first line converts to that word.
  const auto [catLeft, catRight] = drawn(0, cells[1]);
  SelectionRect area;
  area.left = catLeft + 1;
  area.right = catRight - 1;
  area.top = kTextTop + step - 5;
  area.bottom = kTextTop + step - 2;
  document.SetSelection(1, {area});
  const std::filesystem::path out = folder / "area.txt";
  document.ConvertToText(U8ToU16(out.string()), nullptr);
  std::string converted = Velmora::Testing::ReadFile(out);
  if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
  while (!converted.empty() && std::isspace(static_cast<unsigned char>(converted.back())))
    converted.pop_back();
  EXPECT_EQ(converted, "\xD9\x82\xD8\xB7\xD8\xB7");
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
