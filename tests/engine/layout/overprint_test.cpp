// Overprinting and overlays: hand-written pages that draw words twice, accents apart from their
// letters, underscores and hyphens over words and text over text, checked on the tokens the
// page pass leaves; the walk glyph by glyph where a page cannot show a step; PositionClass and
// the underscore chains; and hostile pages that must end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/draw.h"
#include "engine/input/font.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/tokenizer.h"
#include "tests/common/testpaths.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/document/documentkit.h"
#include "tests/engine/layout/layoutkit.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

// F1 Courier, F2 Courier-Bold (the same advances), F3 Helvetica with the Latin-1 accents and a
// dot accent at code 200, F4 Helvetica.
constexpr const char* kOverprintFonts =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold >> "
    "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
    "/BaseEncoding /WinAnsiEncoding /Differences [200 /dotaccent] >> >> "
    "/F4 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// One token of the page as the checks read it.
struct OverprintSeen {
  std::u16string text;
  bool blank, apart;
  // Per character: its font entry is underlined; its font index as a digit ('+' above 9).
  std::string underlined, fonts;
};

class OverprintPageTest : public Mosk::DAL::Testing::DalTest {
 protected:
  // The page's tokens after the page pass, in list order.
  std::vector<OverprintSeen> Tokens(const std::string& content, const Options& options) {
    Mosk::DAL::Testing::MiniPdf file;
    const int catalog = file.Reserve();
    const int root = file.Reserve();
    const int stream =
        file.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const int page =
        file.Add("<< /Type /Page /Parent " + file.Ref(root) + " /MediaBox [0 0 612 792] /Resources " +
                 kOverprintFonts + " /Contents " + file.Ref(stream) + " >>");
    file.Set(catalog, "<< /Type /Catalog /Pages " + file.Ref(root) + " >>");
    file.Set(root, "<< /Type /Pages /Kids [" + file.Ref(page) + "] /Count 1 >>");
    const fs::path path = WriteScratch("overprint" + std::to_string(++files_) + ".pdf", file.Bytes(catalog));
    const std::shared_ptr<Mosk::DAL::Document> pdf(Open(path, false, "").release());
    PDF::Document document(options, pdf, 0, nullptr);
    document.SelectAllPages();
    document.GetDrawer()->DrawSelectedPage(1, false, false, nullptr, 1);
    std::vector<OverprintSeen> out;
    const std::shared_ptr<Page> shown = document.GetPage(1);
    FontTracker& fonts = document.GetFontTracker();
    for (const Token* t = shown->tokenizer ? shown->tokenizer->firstToken : nullptr; t; t = t->next) {
      if (t->kind != Token::kText) continue;
      OverprintSeen seen{t->text, t->isBlank, t->isApart, "", ""};
      for (const std::int32_t f : t->charFonts) {
        const FontDataPtr record = fonts.GetFont(static_cast<std::uint32_t>(f));
        seen.underlined += record && record->isUnderlined ? 'u' : '-';
        seen.fonts += f >= 0 && f <= 9 ? char('0' + f) : '+';
      }
      out.push_back(seen);
    }
    return out;
  }
  int files_ = 0;
};

// The texts of the tokens that are not blank, "|" between them.
std::u16string OverprintVisible(const std::vector<OverprintSeen>& tokens) {
  std::u16string out;
  for (const OverprintSeen& t : tokens) {
    if (t.blank) continue;
    if (!out.empty()) out += u'|';
    out += t.text;
  }
  return out;
}

const OverprintSeen* OverprintFind(const std::vector<OverprintSeen>& tokens, std::u16string_view text) {
  for (const OverprintSeen& t : tokens) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

struct OverprintCase {
  const char* name;
  std::string content;
  // The texts of the tokens left visible, with the step on and with EliminateOverlapped off.
  std::u16string visible;
  std::u16string visibleOff;
  // A token and the per-character font marks it must carry ("" to skip).
  std::u16string marked = u"";
  std::string underlined = "";
  std::string fonts = "";
};

// Courier 10: every advance is 6. Helvetica 10: H 7.22, e 5.56, l 2.22, o 5.56, space 2.78,
// '_' 5.56, '-' 3.33.
TEST_F(OverprintPageTest, HandWrittenPagesGiveTheirTokens) {
  // Two words 40 points apart, then what is drawn over the first.
  const std::string words = "BT /F4 10 Tf 100 700 Td (Hello) Tj 40 0 Td (world) Tj ET ";
  const std::vector<OverprintCase> cases = {
      // Courier is entry 2 of the font data, Courier-Bold entry 3; the duplicate the step lets
      // through is blanked by the clean-up pass that compares whole tokens.
      {"word drawn twice in two fonts 0.2 apart",
       "BT /F1 10 Tf 100 700 Td (Hello) Tj ET BT /F2 10 Tf 100.2 700 Td (Hello) Tj ET", u"Hello", u"Hello",
       u"Hello", "-----", "33333"},
      {"e and an acute accent over it",
       "BT /F3 10 Tf 100 700 Td (e) Tj ET BT /F3 10 Tf 100.5 700 Td (\\264) Tj ET", u"\u00e9", u"e|\u00b4"},
      {"N with a small tilde over it",
       "BT /F3 10 Tf 100 700 Td (N) Tj ET BT /F3 10 Tf 100.4 700 Td (\\230) Tj ET", u"\u00d1", u"N|\u02dc"},
      {"a small tilde with N drawn over it",
       "BT /F3 10 Tf 100.4 700 Td (\\230) Tj ET BT /F3 10 Tf 100 700 Td (N) Tj ET", u"\u00d1", u"N|\u02dc"},
      {"z with a dot above", "BT /F3 10 Tf 100 700 Td (z) Tj ET BT /F3 10 Tf 100.3 700 Td (\\310) Tj ET",
       u"\u017c", u"z|\u02d9"},
      {"a dot above with z drawn over it",
       "BT /F3 10 Tf 100.3 700 Td (\\310) Tj ET BT /F3 10 Tf 100 700 Td (z) Tj ET", u"\u017c", u"z|\u02d9"},
      {"underscores on the baseline of a word", words + "BT /F4 10 Tf 100 700 Td (____) Tj ET",
       u"Hello|world", u"Hello|____|world", u"Hello", "uuuuu"},
      {"an underscore after an absorbed one", words + "BT /F4 10 Tf 118 700 Td (_) Tj 63.5 0 Td (_) Tj ET",
       u"Hello|world", u"Hello|_|world|_", u"Hello", "-----"},
      {"hyphens inside the strike window", words + "BT /F4 10 Tf 100 697 Td (------) Tj ET", u"Hello|world",
       u"Hello|world|------", u"Hello", "uuuuu"},
      {"hyphens outside the strike window", words + "BT /F4 10 Tf 100 700 Td (------) Tj ET", u"Hello|world",
       u"Hello|------|world", u"Hello", "-----"},
  };
  for (const OverprintCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options on;
    on.SetUseAutoRotation(false);
    const std::vector<OverprintSeen> tokens = Tokens(c.content, on);
    EXPECT_EQ(OverprintVisible(tokens), c.visible);
    if (!c.marked.empty()) {
      const OverprintSeen* t = OverprintFind(tokens, c.marked);
      ASSERT_NE(t, nullptr);
      if (!c.underlined.empty()) {
        EXPECT_EQ(t->underlined, c.underlined);
      }
      if (!c.fonts.empty()) {
        EXPECT_EQ(t->fonts, c.fonts);
      }
    }
    Options off = on;
    off.SetEliminateOverlapped(false);
    EXPECT_EQ(OverprintVisible(Tokens(c.content, off)), c.visibleOff);
  }
}

// The same text drawn again 3 points larger: the smaller token is blanked; without
// ShowOverlappedSameSize the blank token takes the larger text, with it the blank token is set
// apart and kept, and the larger text is a token of its own.
TEST_F(OverprintPageTest, LargerTextOverAWordBlanksIt) {
  const char* content = "BT /F4 10 Tf 100 700 Td (Hello) Tj ET BT /F4 13 Tf 100 700 Td (Hello) Tj ET";
  for (const bool sameSize : {false, true}) {
    SCOPED_TRACE(sameSize);
    Options options;
    options.SetUseAutoRotation(false);
    options.SetShowOverlappedSameSize(sameSize);
    const std::vector<OverprintSeen> tokens = Tokens(content, options);
    ASSERT_EQ(tokens.size(), sameSize ? 2u : 1u);
    if (sameSize) {
      EXPECT_TRUE(tokens[0].blank);
      EXPECT_TRUE(tokens[0].apart);
      EXPECT_EQ(tokens[0].fonts, "22222");
    }
    EXPECT_FALSE(tokens.back().blank);
    EXPECT_EQ(tokens.back().text, u"Hello");
    EXPECT_EQ(tokens.back().fonts, "33333");
  }
}

// Words over words: text standing above a token blanks it and its own characters are
// underlined; a lone '.' over a word goes into it; large text under a smaller word drawn over
// it is set apart.
TEST_F(OverprintPageTest, TextOverText) {
  Options options;
  options.SetUseAutoRotation(false);
  {
    SCOPED_TRACE("text raised over a word");
    const std::vector<OverprintSeen> tokens =
        Tokens("BT /F4 10 Tf 100 700 Td (Hello) Tj 40 0 Td (world) Tj ET BT /F4 10 Tf 100 705 Td (Hi) Tj ET",
               options);
    EXPECT_EQ(OverprintVisible(tokens), u"world");
    ASSERT_FALSE(tokens.empty());
    EXPECT_TRUE(tokens[0].blank);
    EXPECT_NE(tokens[0].text.find(u"Hi"), std::u16string::npos);
    EXPECT_EQ(tokens[0].underlined.substr(0, 2), "uu");
  }
  {
    SCOPED_TRACE("a dot over a word");
    const std::vector<OverprintSeen> tokens =
        Tokens("BT /F4 10 Tf 100 700 Td (Hello) Tj 40 0 Td (world) Tj ET BT /F4 10 Tf 110 700 Td (.) Tj ET",
               options);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_FALSE(tokens[0].blank);
    EXPECT_NE(tokens[0].text.find(u'.'), std::u16string::npos);
    EXPECT_EQ(tokens[1].text, u"world");
  }
  {
    SCOPED_TRACE("large text under a smaller word");
    const std::vector<OverprintSeen> tokens =
        Tokens("BT /F4 80 Tf 100 600 Td (W) Tj ET BT /F4 10 Tf 105 640 Td (small) Tj ET", options);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, u"W");
    EXPECT_TRUE(tokens[0].blank);
    EXPECT_TRUE(tokens[0].apart);
    EXPECT_EQ(OverprintVisible(tokens), u"small");
  }
}

// A Writer page with shadowed and outlined words and a ps2pdf page that fakes bold by showing
// every word twice: our words against the source's and pdftotext's (layoutcompare), none of
// them doubled; with EliminateOverlapped off the same pages give doubled words.
TEST(OverprintFilesTest, ShadowedAndFakeBoldPagesGiveEachWordOnce) {
  using Velmora::Testing::ShellQuote;
  const std::string layout = Velmora::Testing::Paths::PdfLayout();
  if (!Velmora::Testing::HaveTool("pdftotext") || layout.empty())
    GTEST_SKIP() << "pdftotext or pdflayout missing";
  const fs::path data = fs::path(QUARLIN_TEST_DATA_DIR) / "layout";
  const std::string compare = (fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/layoutcompare.py").string();
  for (const char* name : {"shadowed", "fake-bold"}) {
    SCOPED_TRACE(name);
    const fs::path file = data / (std::string(name) + ".pdf");
    const fs::path truth = data / (std::string(name) + ".json");
    int status = 0;
    const std::string out = Velmora::Testing::RunCommand(
        "/usr/bin/python3 " + ShellQuote(compare) + " --pdflayout " + ShellQuote(layout) + " --truth " +
            ShellQuote(truth) + " " + ShellQuote(file),
        &status);
    ASSERT_EQ(status, 0) << out;
    const std::size_t summary = out.find("SUMMARY");
    ASSERT_NE(summary, std::string::npos) << out;
    std::istringstream line(out.substr(summary + 8));
    double values[4] = {};
    std::string field;
    for (double& value : values) {
      line >> field;
      value = std::stod(field.substr(field.find('=') + 1));
    }
    // Recall and precision, ours then pdftotext's.
    EXPECT_GE(values[0], 0.99) << out;
    EXPECT_GE(values[0], values[1]) << out;
    EXPECT_GE(values[2], 0.99) << out;
    EXPECT_GE(values[2], values[3]) << out;

    // Without the step, words come out twice: as two words, or run together.
    const auto words = [&](const std::string& options) {
      std::vector<std::string> found;
      std::istringstream lines(
          Velmora::Testing::RunCommand(ShellQuote(layout) + options + " -bbox " + ShellQuote(file)));
      std::string text;
      while (std::getline(lines, text)) {
        if (text.rfind("WORD ", 0) == 0) found.push_back(text.substr(text.find('"')));
      }
      return found;
    };
    const std::vector<std::string> on = words("");
    const std::vector<std::string> off = words(" -opt EliminateOverlapped=false");
    const auto doubled = [](const std::vector<std::string>& list) {
      std::size_t n = 0;
      for (const std::string& w : list) {
        const std::string inner = w.substr(1, w.size() - 2);
        const std::size_t half = inner.size() / 2;
        if (inner.size() > 2 && inner.size() % 2 == 0 && inner.substr(0, half) == inner.substr(half)) ++n;
      }
      for (std::size_t i = 1; i < list.size(); ++i) n += list[i] == list[i - 1] ? 1 : 0;
      return n;
    };
    // The source repeats a word now and then; the step doubles none.
    EXPECT_LE(doubled(on), 4u);
    EXPECT_GT(doubled(off), doubled(on) + 20);
    EXPECT_GT(off.size(), on.size());
  }
}

// Feeds glyphs to one page's analyser as page input does, without the reading-order sort.
struct OverprintGlyph {
  char16_t code;
  float x;
  float width = 5;
  float height = 10;
  float y = 100;
  std::int32_t rotation = 0;
};

class OverprintFeed {
 public:
  explicit OverprintFeed(const Options& options = Options())
      : document({{612, 792}}, options, Document::kPdfDocument),
        analyser(&document, 1),
        font(std::make_shared<Font>()) {
    font->systemFontName = u"Qelvo";
  }
  void Feed(const std::vector<OverprintGlyph>& glyphs) {
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const OverprintGlyph& g = glyphs[i];
      analyser.CreateTokens(g.code, g.x, g.y, g.width, g.height, 0xff000000, font, 0, nullptr, 0xff000000, 0,
                            0, 0, 0, 0, 0, nullptr, -1, g.rotation, 0,
                            i + 1 < glyphs.size() ? glyphs[i + 1].code : 0);
    }
  }
  FixtureDocument document;
  Tokenizer analyser;
  std::shared_ptr<Font> font;
};

std::vector<OverprintGlyph> OverprintRun(std::u16string_view text, float x, float width = 5,
                                         float height = 10, float y = 100) {
  std::vector<OverprintGlyph> out;
  for (const char16_t c : text) {
    out.push_back({c, x, width, height, y});
    x += width;
  }
  return out;
}

// Steps of the walk a page cannot show on its own: a space over the last character is
// dropped; a small raised glyph after a final '.' goes on to the token decision; an
// underscore right after an absorbed one is dropped.
TEST(OverprintWalkTest, SpacesRaisedGlyphsAndAbsorbedUnderscores) {
  {
    OverprintFeed page;
    page.Feed(OverprintRun(u"Hello", 100));
    page.Feed({{u' ', 120.5f, 2.5f}});
    EXPECT_EQ(page.analyser.currentToken->text, u"Hello");
  }
  {
    OverprintFeed page;
    page.Feed(OverprintRun(u"etc.", 100));
    page.Feed({{u'1', 116, 3, 6, 95}});
    EXPECT_EQ(page.analyser.currentToken->text, u"etc.1");
    ASSERT_EQ(page.analyser.currentToken->scriptRuns.size(), 1u);
  }
  {
    OverprintFeed page;
    page.Feed(OverprintRun(u"Hello", 100));
    // Over the middle of 'e': absorbed as an underline; the next one, past the word, is
    // dropped as following it.
    page.Feed({{u'_', 106.5f}, {u'_', 140}});
    EXPECT_EQ(page.analyser.currentToken->text, u"Hello");
    EXPECT_EQ(page.analyser.currentToken, page.analyser.firstToken);
    EXPECT_TRUE(page.analyser.underlineAbsorbed);
  }
}

// A column of '*' bullets standing apart from their items: each glyph of the next line lies
// wholly below the star before it, which keeps its place.
TEST(OverprintWalkTest, StarBulletsStay) {
  OverprintFeed page;
  std::vector<OverprintGlyph> glyphs;
  for (int line = 0; line < 3; ++line) {
    const float y = 100.f + 14.f * static_cast<float>(line);
    glyphs.push_back({u'*', 50, 5, 10, y});
    for (const OverprintGlyph& g : OverprintRun(u"item", 120, 5, 10, y)) glyphs.push_back(g);
  }
  page.Feed(glyphs);
  EXPECT_EQ(ListText(page.analyser), u"*|item|*|item|*|item");
}

// Overlays of a token resolved when they are finished: one that starts in the token's left
// half, one that starts in its right half, and one whose right end splits it.
TEST(OverprintWalkTest, OverlaysSplitOrJoinTheTokenUnder) {
  struct ResolveCase {
    const char* name;
    float overlayX;
    std::u16string overlay;
    std::u16string result;
  };
  const std::vector<ResolveCase> cases = {
      // "Abcdefgh" at 100..140; each overlay is drawn 1 point above the word's baseline.
      {"left half, splits at both ends", 104, u"XY", u"AXYdefgh"},
      {"right half", 126, u"XY", u"AbcdeXY"},
      {"split at its right end", 100, u"XYZW", u"XYZWefgh"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    OverprintFeed page;
    page.Feed(OverprintRun(u"Abcdefgh", 100));
    page.Feed(OverprintRun(u"next", 200));
    page.Feed(OverprintRun(c.overlay, c.overlayX, 5, 10, 99));
    Tokenizer& a = page.analyser;
    Token* overlay = a.currentToken;
    ASSERT_TRUE(overlay->isOverlay);
    ASSERT_EQ(overlay->overlaidToken, a.firstToken);
    overlay->Classify(a.dotLeader, &page.document);
    EXPECT_TRUE(a.ResolveOverlay(overlay));
    EXPECT_EQ(ListText(a), c.result + u"|next");
    EXPECT_EQ(a.currentToken, a.firstToken->next);
    EXPECT_TRUE(LinksAgree(a));
  }
}

TEST(OverprintWalkTest, PositionClassCases) {
  struct ClassCase {
    const char* name;
    std::u16string text;
    char16_t code;
    double y, height;
    std::int32_t expected;
  };
  // The token's box: top 90, baseline 100.
  const std::vector<ClassCase> cases = {
      {"letter on the baseline", u"word", u'x', 100, 10, 1},
      {"letter a line below", u"word", u'x', 112, 10, 0},
      {"letter a line above", u"word", u'x', 88, 10, 0},
      {"hyphen half a line below", u"word", u'-', 104, 10, 1},
      {"hyphen a line below", u"word", u'-', 106, 10, 0},
      {"hyphen over a hyphenated word", u"up-to", u'-', 97, 10, 1},
      {"hyphen high over a hyphenated word", u"up-to", u'-', 92, 10, 0},
      {"underscore on the baseline", u"word", u'_', 100, 10, 1},
      {"underscore over underscores, raised", u"__", u'_', 97, 10, 1},
      {"underscore over underscores, high", u"__", u'_', 93, 10, 0},
      {"glyph low on a star", u"*", u'x', 108, 10, 2},
      {"glyph a line below a star", u"*", u'x', 114, 10, 0},
      {"glyph beside a star", u"*", u'x', 100, 10, 1},
      {"glyph just below a star", u"*", u'x', 106, 10, 2},
      {"glyph above a star", u"*", u'x', 80, 10, 0},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    Token* t = MakeTextToken({c.text, 100, 50, 80, 90});
    EXPECT_EQ(Tokenizer::PositionClass(c.code, *t, c.y, c.height), c.expected);
    delete t;
  }
  Token blank(Token::kText, 50, 100, 80, 90, false);
  EXPECT_EQ(Tokenizer::PositionClass(u'x', blank, 100, 10), 0);
  Token* empty = MakeTextToken({u"", 100, 50, 80, 90});
  empty->isBlank = false;
  EXPECT_EQ(Tokenizer::PositionClass(u'x', *empty, 100, 10), 0);
  delete empty;
}

TEST(OverprintWalkTest, BlankUnderscoreChainMovesTheRunOffThePage) {
  FixtureDocument document({{612, 792}}, Options(), Document::kPdfDocument);
  Tokenizer analyser(&document, 1);
  std::vector<Token*> tokens;
  // Three runs of underscores end to end, a word before them.
  tokens.push_back(MakeTextToken({u"word", 100, 10, 40, 90}));
  for (int i = 0; i < 3; ++i)
    tokens.push_back(MakeTextToken({u"___", 100, 50.f + 20 * i, 70.f + 20 * i, 90}));
  for (Token* t : tokens) t->textRight = t->right;
  AppendTokens(analyser, tokens);
  analyser.BlankUnderscoreChain(tokens.back(), u'_', 110, 100);
  EXPECT_EQ(ListText(analyser), u"word|[___]|[___]|[___]");
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i]->left, -100000.0f);
    EXPECT_EQ(tokens[i]->baseline, -100000.0f);
  }
  EXPECT_EQ(tokens[0]->left, 10.0f);
}

// Hostile feeds end: one glyph repeated at one spot, a long line of words each drawn twice, a
// 999-character token drawn again character by character, and a page of turned glyphs each a
// token of its own, which every later turned glyph may stand on.
TEST(OverprintWalkTest, HostileFeedsEnd) {
  {
    OverprintFeed page;
    const std::vector<OverprintGlyph> same(100000, OverprintGlyph{u'A', 100});
    page.Feed(same);
    EXPECT_EQ(ListText(page.analyser), u"A");
  }
  {
    OverprintFeed page;
    std::vector<OverprintGlyph> line;
    for (int i = 0; i < 10000; ++i) {
      const float x = 10.f + 60.f * static_cast<float>(i);
      for (const OverprintGlyph& g : OverprintRun(u"word", x)) line.push_back(g);
      for (const OverprintGlyph& g : OverprintRun(u"word", x + 0.3f)) line.push_back(g);
    }
    page.Feed(line);
    std::size_t words = 0;
    bool doubled = false;
    for (const Token* t = page.analyser.firstToken; t; t = t->next) {
      if (t->isBlank) continue;
      ++words;
      doubled = doubled || t->text != u"word";
    }
    EXPECT_EQ(words, 10000u);
    EXPECT_FALSE(doubled);
  }
  {
    OverprintFeed page;
    std::u16string text;
    for (int i = 0; i < 999; ++i) text += static_cast<char16_t>(u'a' + i % 26);
    page.Feed(OverprintRun(text, 10, 1, 2));
    page.Feed(OverprintRun(text, 10.1f, 1, 2));
    EXPECT_EQ(page.analyser.currentToken->text, text);
  }
  {
    OverprintFeed page;
    std::vector<OverprintGlyph> turned;
    for (int i = 0; i < 20000; ++i) {
      turned.push_back({u'a', 10.f + 30.f * static_cast<float>(i % 200), 5, 10,
                        20.f + 30.f * static_cast<float>(i / 200), 90});
    }
    page.Feed(turned);
    std::size_t tokens = 0;
    for (const Token* t = page.analyser.firstToken; t; t = t->next) tokens += t->text.empty() ? 0 : 1;
    EXPECT_EQ(tokens, 20000u);
  }
}

// The index of finished tokens only spares the walk tokens it would pass over: pages of
// random overprinting give the same tokens, characters and fonts with and without it.
TEST(OverprintWalkTest, IndexKeepsTheWalksResults) {
  const auto dump = [](const Tokenizer& a) {
    std::u16string out;
    for (const Token* t = a.firstToken; t; t = t->next) {
      out += t->isBlank ? u"[" + t->text + u"]" : t->text;
      for (const std::int32_t f : t->charFonts) out += static_cast<char16_t>(u'A' + f % 40);
      out += t->isApart ? u"!" : u"|";
    }
    return out;
  };
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int page = 0; page < 12; ++page) {
    SCOPED_TRACE(page);
    std::vector<OverprintGlyph> glyphs;
    std::vector<OverprintGlyph> turned;
    for (int line = 0; line < 30; ++line) {
      const float y = 40.f + 12.f * static_cast<float>(line);
      float x = 20;
      for (int w = 0; w < 10; ++w) {
        const int length = 1 + static_cast<int>(next(7));
        const float size = next(8) == 0 ? 16.f : 10.f;
        const float width = size / 2;
        std::u16string word;
        for (int i = 0; i < length; ++i) word += u"ab_-.*e I"[next(9)];
        for (const OverprintGlyph& g : OverprintRun(word, x, width, size, y)) glyphs.push_back(g);
        switch (next(7)) {
          case 0:  // drawn again a little to the right
            for (const OverprintGlyph& g : OverprintRun(word, x + 0.3f, width, size, y)) glyphs.push_back(g);
            break;
          case 1:  // underscores or hyphens over it
            for (const OverprintGlyph& g :
                 OverprintRun(std::u16string(std::size_t(length), next(2) ? u'_' : u'-'), x, width, size,
                              y + static_cast<float>(next(4))))
              glyphs.push_back(g);
            break;
          case 2:  // an accent over its last letter
            glyphs.push_back({next(2) ? char16_t(0xB4) : char16_t(0x2DC),
                              x + width * float(length - 1) + 0.4f, width / 2, size, y});
            break;
          case 4:  // a word turned upwards beside it, drawn once or twice
            for (int pass = 0; pass < 1 + static_cast<int>(next(2)); ++pass) {
              for (int i = 0; i < length; ++i) {
                glyphs.push_back({word[std::size_t(i)], x + 0.2f * float(pass), width, size,
                                  y - width * float(i) - 0.2f * float(pass), next(3) == 0 ? 89 : 90});
                // Drawn again at the end of the page, over the finished token.
                if (pass == 0) turned.push_back(glyphs.back());
              }
            }
            break;
          case 3:  // other text raised over it, or a glyph somewhere above
            for (const OverprintGlyph& g : OverprintRun(u"xy", x + float(next(10)), width, size, y - 5))
              glyphs.push_back(g);
            glyphs.push_back({u'*', float(20 + next(300)), 5, 10, float(20 + next(360))});
            break;
          default:
            break;
        }
        x += width * float(length) + 4 + float(next(12));
      }
    }
    glyphs.insert(glyphs.end(), turned.begin(), turned.end());
    std::u16string results[2];
    for (const bool plain : {false, true}) {
      Tokenizer::overprintWithoutIndex = plain;
      OverprintFeed feed;
      feed.Feed(glyphs);
      if (Token* last = feed.analyser.currentToken) {
        last->Classify(feed.analyser.dotLeader, &feed.document);
        if (last->isOverlay) feed.analyser.ResolveOverlay(last);
      }
      results[plain ? 1 : 0] = dump(feed.analyser);
    }
    Tokenizer::overprintWithoutIndex = false;
    EXPECT_EQ(results[0], results[1]);
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
