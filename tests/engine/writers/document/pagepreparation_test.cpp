// The document writer's page preparation: zone heights and writer modes, margins from content,
// width factors, positioned paragraphs merged into the chain and put back, characters without
// Unicode values repaired through a scripted OCR engine, and header and footer sizes found on
// generated Writer documents.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/layout/tokenizer.h"
#include "engine/input/ocr.h"
#include "engine/writers/document/pdf2document.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// A single blank US Letter page of 612 by 792 points. The empty page list handed to the base
// leaves the page pushed here as the only one, and the empty token map means the drawer puts no
// text on it, so a test works solely on the tokens it builds itself. The 12-point font is added
// before the 8-point one, and PrepChain's font numbers 2 and 3 depend on that order.
class PrepDocument : public FixtureDocument {
 public:
  PrepDocument(const Options& options, std::int32_t pageType) : FixtureDocument({}, options) {
    pages.push_back(std::make_shared<WhitePage>(this, 1, PageSpec{612, 792, 0, pageType}));
    SetDrawer(std::make_shared<TokenDrawer>(this, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
    SelectAllPages();
    AddFixtureFont(*this, {u"Liberation Serif", 12});
    AddFixtureFont(*this, {u"Liberation Serif", 8});
  }
};

// An engine that answers the letters it is given, one recognition each.
class PrepOcrEngine : public Platform::OcrEngine {
 public:
  std::int32_t Start() override { return 0; }
  std::int32_t ShutDown() override { return 0; }
  // Any setting name is accepted and gets the same handle, so callers can configure the engine
  // freely without changing its answers.
  std::int32_t FindSetting(const std::string&, Platform::OcrHandle& setting) override {
    setting = 1;
    return 0;
  }
  std::int32_t SetSetting(Platform::OcrHandle, std::int32_t) override { return 0; }
  std::int32_t Configure(Platform::OcrOperation, std::int32_t) override { return 0; }
  std::int32_t LoadImage(const std::uint8_t*, const Platform::OcrImageDescriptor&, Platform::OcrHandle& image) override {
    // Counted when an image is loaded, not in Recognise, so a count of 0 shows that the repair
    // never got as far as handing a page picture to the engine.
    ++recognitions;
    image = 7;
    return 0;
  }
  std::int32_t PrepareImage(Platform::OcrHandle) override { return 0; }
  std::int32_t GetOrientation(Platform::OcrHandle, std::int32_t& code) override {
    code = 1;
    return 0;
  }
  std::int32_t TurnImage(Platform::OcrHandle, std::int32_t) override { return 0; }
  std::int32_t AnalyseLayout(Platform::OcrHandle) override {
    // An empty script ends the recognition here with the no-text result. The "no result" case uses
    // this: one image is loaded, yet the text must stay as it was.
    return letters.empty() ? Platform::OcrResult::kNoText : Platform::OcrResult::kOk;
  }
  std::int32_t AfterLayout(Platform::OcrHandle) override { return 0; }
  std::int32_t GetZoneCount(Platform::OcrHandle, std::int32_t& count) override {
    // No zones are reported, so the scripted letters are the only content a caller can get from
    // this engine.
    count = 0;
    return 0;
  }
  std::int32_t ReadZone(Platform::OcrHandle, std::int32_t, Platform::OcrZone&, std::int32_t) override { return 0; }
  std::int32_t WriteZone(Platform::OcrHandle, std::int32_t, const Platform::OcrZone&, std::int32_t) override {
    return 0;
  }
  std::int32_t Recognise(Platform::OcrHandle) override { return 0; }
  std::int32_t GetLetters(Platform::OcrHandle, Platform::OcrHandle& block, const Platform::OcrLetter*& out,
                          std::int32_t& count) override {
    block = 100;
    // The caller gets a pointer into the vector itself, not a copy, and ReleaseBlock frees
    // nothing. The letters must therefore not change while a conversion is running; Letters()
    // refills them before it starts.
    out = letters.data();
    count = static_cast<std::int32_t>(letters.size());
    return 0;
  }
  std::int32_t GetZoneRectangles(Platform::OcrHandle, Platform::OcrHandle&, const Platform::OcrRectangle*&,
                                 std::int32_t& count, std::int32_t) override {
    count = 0;
    return 0;
  }
  std::int32_t ExtractPicture(Platform::OcrHandle, const Platform::OcrRectangle&, Platform::OcrImageDescriptor&,
                              Platform::OcrHandle&, const std::uint8_t*&) override {
    return 0;
  }
  std::int32_t ReleaseBlock(Platform::OcrHandle) override { return 0; }
  std::int32_t ReleaseImage(Platform::OcrHandle) override { return 0; }
  std::int32_t DropImage(Platform::OcrHandle) override { return 0; }

  std::vector<Platform::OcrLetter> letters;
  int recognitions = 0;
};

// Runs `body` on the writer of a one-page RTF conversion.
void PrepRun(const std::filesystem::path& out, const Options& options, const std::function<void(PDF2Document&)>& body,
             std::int32_t pageType = 0) {
  PrepDocument document(options, pageType);
  // The step list is not passed to the writer, so it has to be constructed before the conversion
  // and stay alive until that ends.
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) { body(w); }}});
  // The constructor performs the whole conversion, which is why a temporary is enough. `body` runs
  // inside this call, while the writer and its page still exist, and must not keep references to
  // them.
  PDF2Document(&document, 0, U8ToU16(out.string()), nullptr);
}

// An entry of a paragraph chain: text, box, font size.
struct PrepNodeDef {
  std::u16string text;
  float left = 72;
  float top = 90;
  float right = 0;
  float bottom = 100;
  double size = 12;
  bool apart = false;
  // Above 0: a table row.
  std::int32_t row = 0;
};

// Builds the tokens and links them in the order of `defs`. The returned vector owns them while
// `next` and `previous` are plain pointers, so it must outlive any use of the chain. Relinking by
// the writer does not reorder the vector, which lets a test still find an entry by its original
// index.
std::vector<std::unique_ptr<Token>> PrepChain(const std::vector<PrepNodeDef>& defs) {
  std::vector<std::unique_ptr<Token>> chain;
  for (const PrepNodeDef& d : defs) {
    WriterTokenDef def;
    def.text = d.text;
    def.left = d.left;
    def.top = d.top;
    def.right = d.right;
    def.baseline = d.bottom;
    def.size = d.size;
    // Only exactly 8 selects the 8-point font; other sizes, such as 12.5, use the 12-point one
    // with their own size value.
    def.font = d.size == 8 ? 3 : 2;
    chain.emplace_back(MakeFixtureToken(def));
    Token& t = *chain.back();
    t.isSelected = true;
    t.isApart = d.apart;
    if (d.row > 0) {
      // A table entry is marked by two fields together: it is no paragraph line, and its line
      // index holds the row number.
      t.isParagraphLine = false;
      t.lineIndex = d.row;
    }
    if (chain.size() > 1) {
      t.previous = chain[chain.size() - 2].get();
      t.previous->next = &t;
    }
  }
  return chain;
}

// Writes the texts in `next` order, each followed by a space, so expected strings end in a space
// too. The head must have no `previous`, because the check starts from null; a wrong back link
// shows as "(broken)" after the entry it belongs to.
std::string PrepOrder(Token* head) {
  std::string out;
  const Token* last = nullptr;
  for (Token* t = head; t; t = t->next) {
    out += U16ToU8(t->text) + " ";
    // Both links agree.
    if (t->previous != last) out += "(broken) ";
    last = t;
  }
  return out;
}

}  // namespace

class PagePreparationTest : public WriterEngineTest {};

TEST_F(PagePreparationTest, ZoneHeightsAndModes) {
  struct Case {
    bool add;
    double size;
    double spacing;
    std::int32_t height;
  };
  // With the zone on, the height is size plus line spacing as a whole number: 36 + 2 = 38. The sum
  // is formed before the fraction is dropped, as 20.7 + 12.6 = 33.3 gives 33, where dropping
  // fractions first would give 32. A size of 0 means no zone, so the spacing of 12 is not counted
  // either.
  const Case cases[] = {{true, 36, 2, 38}, {false, 36, 2, 0}, {true, 0, 12, 0}, {true, 20.7, 12.6, 33}};
  for (const Case& c : cases) {
    Options options;
    options.SetAddHeader(c.add);
    options.SetAddFooter(c.add);
    options.SetHeaderSize(c.size);
    options.SetFooterSize(c.size);
    options.SetHeaderLineSpacing(c.spacing);
    PrepRun(Path("z.rtf"), options, [&](PDF2Document& w) {
      EXPECT_EQ(w.GetHeaderZoneHeight(), c.height) << c.size;
      EXPECT_EQ(w.GetFooterZoneHeight(), c.height) << c.size;
    });
    // The cases share one output name, so the file is removed before the next conversion writes
    // it.
    std::filesystem::remove(Path("z.rtf"));
  }
  std::string modes;
  // Each mode adds a group of three digits: variant flag, PowerPoint kind, Publisher kind. Read by
  // position, modes 1, 5 and 7 are variant modes, 12 to 14 are Publisher kinds 1 to 3, 17 is
  // PowerPoint kind 2 and 18 is kind 1. A new mode needs its group added at its own position.
  for (std::int32_t m = 0; m <= 19; ++m)
    modes += std::to_string(PDF2Document::IsVariantMode(m)) + std::to_string(PDF2Document::PowerPointKind(m)) +
             std::to_string(PDF2Document::PublisherKind(m)) + " ";
  EXPECT_EQ(modes,
            "000 100 000 000 000 100 000 100 000 000 000 000 001 002 003 000 000 020 010 000 ");
}

TEST_F(PagePreparationTest, MarginsFromContent) {
  struct Case {
    const char* name;
    std::vector<PrepNodeDef> nodes;
    bool wordTables;
    double left, right, top;
  };
  // The left margin is the content's left edge less 1, kept within 0 to 72: 50 gives 49 and 300
  // gives 72. The right margin is the free space less 10, at most 72: 612 - 592 - 10 = 10, and 612
  // - 540 - 10 = 62. The top keeps the content's own top up to 72, but 5 and -8 both give 1. A
  // table row in front takes 12 off the top, so 50 becomes 38.
  const Case cases[] = {
      {"content at x 0.5", {{u"a", 0.5f, 40, 200, 50}}, false, 0, 72, 40},
      {"ending 100 points short", {{u"a", 50, 40, 512, 50}}, false, 49, 72, 40},
      {"ending 20 points short", {{u"a", 50, 40, 592, 50}}, false, 49, 10, 40},
      {"far in", {{u"a", 300, 300, 400, 310}}, false, 72, 72, 72},
      {"top below 10", {{u"a", 72, 5, 540, 15}}, false, 71, 62, 1},
      {"negative counts as 0", {{u"a", -20, -8, 540, 15}}, false, 0, 62, 1},
      {"table first row", {{u"cell", 72, 50, 540, 60, 12, false, 1}, {u"text", 72, 70, 300, 80}}, false, 71, 62, 38},
      {"positioned and blank left out", {{u"", 10, 20, 30, 30}, {u"p", 5, 15, 600, 25, 12, true}, {u"a", 72, 40, 540, 50}},
       false, 71, 62, 40},
      {"word table lines", {{u"a", 72, 40, 300, 50}}, true, 29, 62, 30},
  };
  for (const Case& c : cases) {
    Options options;
    // With this option the drawn table lines count as content. In the last case the text alone
    // would give 71, 72 and 40; the lines at x 30 and 540 and y 30 turn that into 29, 62 and 30.
    // The other cases have the same lines on the page and must ignore them.
    options.SetMSWordTables(c.wordTables);
    PrepRun(Path("m.rtf"), options, [&](PDF2Document& w) {
      auto chain = PrepChain(c.nodes);
      // An empty text in the first entry stands for a blank token. Were it counted, its left edge
      // of 10 would give a left margin of 9 instead of 71.
      if (c.nodes.front().text.empty()) chain.front()->isBlank = true;
      GraphicLineTable table;
      table.rows = table.columns = 1;
      table.vertLines = {{30, 400, 30}, {30, 400, 540}};
      table.horLines = {{30, 540, 30}, {30, 540, 400}};
      w.page->GraphicLineTables = {table};
      w.CalcPageMargins(chain.front().get());
      EXPECT_DOUBLE_EQ(w.marginLeft, c.left) << c.name;
      EXPECT_DOUBLE_EQ(w.marginRight, c.right) << c.name;
      EXPECT_DOUBLE_EQ(w.marginTop, c.top) << c.name;
      // The bottom margin is 1 whatever the content, even where the text ends high on the page.
      EXPECT_DOUBLE_EQ(w.marginBottom, 1) << c.name;
      // The page's top offset must follow the top margin, including where that was capped or
      // raised.
      EXPECT_DOUBLE_EQ(w.pageTopOffset, c.top) << c.name;
    });
    std::filesystem::remove(Path("m.rtf"));
  }
}

TEST_F(PagePreparationTest, WidthFactors) {
  // Entries set at a share of the width they measure; runs of like sizes share a factor.
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> sizeAndRatio;
    std::vector<double> factors;  // 0: none
  };
  // The factor is somewhat larger than the measured share, for example 0.85 for 0.77 and 0.93 for
  // 0.9. Sizes 12 and 12.5 form one run, so its narrowest entry at 0.68 gives 0.77 to its
  // neighbours as well, even to the one at full width. Sizes 12 and 8 do not, so the 8-point entry
  // stays without a factor. Entries at 0.961 or wider than measured get none.
  const Case cases[] = {
      {"0.77 of its width", {{8, 0.77}}, {0.85}},
      {"smallest of a run", {{12, 1.0}, {12.5, 0.68}, {12, 0.95}}, {0.77, 0.77, 0.77}},
      {"0.96 keeps", {{12, 0.961}, {12, 1.2}}, {0, 0}},
      {"runs apart", {{12, 0.9}, {8, 1.0}}, {0.93, 0}},
      {"0.95 within", {{12, 0.92}}, {0.95}},
  };
  for (const Case& c : cases) {
    PrepRun(Path("w.rtf"), {}, [&](PDF2Document& w) {
      std::vector<PrepNodeDef> defs;
      float top = 100;
      for (const auto& [size, ratio] : c.sizeAndRatio) {
        defs.push_back({u"Measured words", 72, top, 0, top + 10, size});
        top += 20;
      }
      auto chain = PrepChain(defs);
      for (std::size_t i = 0; i < chain.size(); ++i) {
        Token& t = *chain[i];
        // The width is measured with the writer's own method and the right edge is then set to a
        // share of it, so the expected factors do not depend on the metrics of the installed font.
        const double measured = w.GetTokenTextWidth(t);
        t.right = static_cast<float>(t.left + measured * c.sizeAndRatio[i].second);
      }
      // Factors are keyed by token address. Clearing the map first leaves only what this call
      // works out for the chain.
      w.widthFactors.clear();
      w.CalcWidthFactors(chain.front().get());
      for (std::size_t i = 0; i < chain.size(); ++i) {
        const auto found = w.widthFactors.find(chain[i].get());
        // A token without a factor has no entry in the map at all, which the table writes as 0;
        // its scale then stays at 1.
        EXPECT_DOUBLE_EQ(found == w.widthFactors.end() ? 0 : found->second, c.factors[i]) << c.name << " " << i;
        // The presentation writers read it as the token's horizontal scale.
        EXPECT_DOUBLE_EQ(chain[i]->scale, c.factors[i] == 0 ? 1.0 : c.factors[i]) << c.name << " " << i;
      }
    });
    std::filesystem::remove(Path("w.rtf"));
  }
}

TEST_F(PagePreparationTest, PositionedParagraphsMergedAndPutBack) {
  PrepRun(Path("p.rtf"), {}, [](PDF2Document& w) {
    // P and Q lead the chain as positioned paragraphs, ahead of the text they have to be sorted
    // into. By height alone P at 300 would go before r2 at 320, but that would split the table, so
    // it moves on to n2.
    auto chain = PrepChain({{u"P", 72, 300, 0, 310, 12, true},
                            {u"Q", 72, 50, 0, 60, 12, true},
                            {u"n1", 72, 100, 0, 110},
                            {u"r1", 72, 200, 0, 210, 12, false, 1},
                            {u"r2", 72, 320, 0, 330, 12, false, 2},
                            {u"n2", 72, 400, 0, 410},
                            {u"n3", 72, 500, 0, 510}});
    Token* head = w.MergePositionedParagraphs(chain.front().get());
    // P passes the table's second row; Q goes before the first lower entry.
    EXPECT_EQ(PrepOrder(head), "Q n1 r1 r2 P n2 n3 ");
    // Restoring gives back the original head and relinks the chain as it was before the merge.
    EXPECT_EQ(w.RestoreParagraphOrder(), chain.front().get());
    EXPECT_EQ(PrepOrder(chain.front().get()), "P Q n1 r1 r2 n2 n3 ");
    // The saved order is used up by the first restore, so a second one has nothing to put back and
    // returns null.
    EXPECT_EQ(w.RestoreParagraphOrder(), nullptr);

    // Lowest of all: to the end. No positioned head: nothing moves.
    auto low = PrepChain({{u"L", 72, 900, 0, 910, 12, true}, {u"a", 72, 100, 0, 110}});
    EXPECT_EQ(PrepOrder(w.MergePositionedParagraphs(low.front().get())), "a L ");
    w.RestoreParagraphOrder();
    EXPECT_EQ(PrepOrder(low.front().get()), "L a ");
    // Only positioned entries at the head of the chain are merged. P stands after ordinary text
    // here, so the same head comes back, nothing is saved and the restore returns null.
    auto plain = PrepChain({{u"a", 72, 100, 0, 110}, {u"P", 72, 50, 0, 60, 12, true}});
    EXPECT_EQ(w.MergePositionedParagraphs(plain.front().get()), plain.front().get());
    EXPECT_EQ(w.RestoreParagraphOrder(), nullptr);

    // A chain given to the page replaces its sequence, which is deleted; the same chain stays.
    Tokenizer& analyser = *w.page->tokenizer;
    auto old = PrepChain({{u"old1"}, {u"old2"}});
    // The page is about to delete this sequence, so both tokens must leave their unique_ptrs;
    // otherwise they would be deleted twice. The second one stays reachable through the first
    // one's `next`.
    analyser.firstSequenceToken = old[0].release();
    old[1].release();
    Token* kept = analyser.firstSequenceToken;
    // Passing the chain the page already holds must not delete it, or the page would be left with
    // a dangling head.
    w.ReplaceParagraphChain(kept);
    EXPECT_EQ(analyser.firstSequenceToken, kept);
    auto fresh = PrepChain({{u"new"}});
    w.ReplaceParagraphChain(fresh[0].get());
    EXPECT_EQ(analyser.firstSequenceToken, fresh[0].get());
    // The pointer is already in place and does not change. The release only ends the vector's
    // ownership, since the page now deletes the token.
    analyser.firstSequenceToken = fresh[0].release();
  });
}
namespace {


class PrepOcrTest : public PagePreparationTest {
 protected:
  void SetUp() override {
    PagePreparationTest::SetUp();
    engine_ = std::make_shared<PrepOcrEngine>();
    // The engine is set for the whole class, not for one document, so it must be in place before a
    // conversion starts and be taken out again in TearDown, or later tests would run with it.
    OCR::SetEngine(engine_);
  }
  void TearDown() override {
    OCR::SetEngine(nullptr);
    PagePreparationTest::TearDown();
  }
  // Letters 25 pixels (6 points at 300 pixels per inch) wide from x 72 points, on a line from y
  // 70 to 80 points.
  void Letters(const std::u16string& text, std::uint16_t left = 300) {
    // Replaces the previous script. With an empty text no letters remain, and AnalyseLayout then
    // reports that there is no text.
    engine_->letters.clear();
    for (const char16_t c : text) {
      Platform::OcrLetter l;
      l.code = c;
      // At 300 pixels per inch, 300 pixels are 72 points and each step of 25 adds 6, so "Hello"
      // starts at 72, 78, 84, 90 and 96 points, the same positions as the characters in the first
      // repair case.
      l.left = left;
      l.width = 24;
      l.top = 292;
      l.height = 41;
      l.baseline = 333;
      engine_->letters.push_back(l);
      left += 25;
    }
  }
  std::shared_ptr<PrepOcrEngine> engine_;
};

TEST_F(PrepOcrTest, UnmappedCharactersRepaired) {
  const std::u16string unmapped(1, char16_t(0x9FFF));
  struct Case {
    const char* name;
    std::u16string ocr;
    std::u16string text;
    std::vector<float> xs;
    std::function<void(Options&)> set;
    std::int32_t pageType;
    std::u16string expected;
    int recognitions;
  };
  // A character takes the letter found at its position. In the "W" cases the letter covers 72 to
  // 78 points, so the characters at 73 and 74 both fall on it: the first becomes W, the second the
  // currency sign or a space, depending on the option. In the last three cases the repair must not
  // start, so the count is 0 and the text unchanged.
  const Case cases[] = {
      {"under Hello", u"Hello", u"He" + unmapped + unmapped + u"o", {72, 78, 84, 90, 96}, {}, 0, u"Hello", 1},
      {"two under one letter, shown", u"W", u"x" + unmapped + unmapped, {66, 73, 74},
       [](Options& o) { o.SetShowInvalidUnicodeChars(true); }, 0, u"xW\u00a4", 1},
      {"two under one letter, blank", u"W", u"x" + unmapped + unmapped, {66, 73, 74}, {}, 0, u"xW ", 1},
      {"no result", u"", u"a" + unmapped, {72, 78}, {}, 0, u"a" + unmapped, 1},
      {"off", u"Hello", u"He" + unmapped, {72, 78, 84}, [](Options& o) { o.SetInvalidUnicodeCharsFromOCR(false); },
       0, u"He" + unmapped, 0},
      {"OCR mode 2", u"Hello", u"He" + unmapped, {72, 78, 84}, [](Options& o) { o.SetOCRMode(2); }, 0,
       u"He" + unmapped, 0},
      {"OCR page", u"Hello", u"He" + unmapped, {72, 78, 84}, [](Options& o) { o.SetConvertImagePages(false); }, 2,
       u"He" + unmapped, 0},
  };
  for (const Case& c : cases) {
    Letters(c.ocr);
    engine_->recognitions = 0;
    Options options;
    options.SetInvalidUnicodeCharsFromOCR(true);
    options.SetUseAutoRotation(false);
    // Applied after the defaults above, so a case can switch the repair off again, and before the
    // document is built from the options.
    if (c.set) c.set(options);
    std::u16string result;
    PrepDocument document(options, c.pageType);
    document.SetMayNeedOCR(true);
    RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                             // The box runs from the first character to 6 points past the last,
                             // and from y 70 to 80, where the scripted letters lie. A box
                             // elsewhere would find no letters under it.
                             auto chain = PrepChain({{c.text, c.xs.front(), 70, c.xs.back() + 6, 80}});
                             // One position per character of the text; the two lists must have the
                             // same length.
                             chain.front()->charX = c.xs;
                             w.RepairUnmappedChars(chain.front().get());
                             result = chain.front()->text;
                           }}});
    // The index of the case goes into the name, so each conversion has its own output file.
    PDF2Document(&document, 0, Wide(std::string("o-") + std::to_string(&c - cases) + ".rtf"), nullptr);
    EXPECT_EQ(U16ToU8(result), U16ToU8(c.expected)) << c.name;
    EXPECT_EQ(engine_->recognitions, c.recognitions) << c.name;
  }
}


// Pages of fixture tokens: a header line at y 40 to 50 (12 points), eight body lines of words
// that differ from page to page, a footer line at y 740 to 750.
std::map<std::uint32_t, std::vector<WriterTokenDef>> PrepZoneTokens(std::uint32_t count,
                                                                     const std::function<std::u16string(std::uint32_t)>& header) {
  static const char16_t* const kWords[] = {u"amber", u"birch", u"cedar", u"delta", u"ember", u"fjord", u"grove",
                                           u"heron", u"inlet", u"juniper", u"kestrel", u"lagoon"};
  std::map<std::uint32_t, std::vector<WriterTokenDef>> pages;
  for (std::uint32_t p = 1; p <= count; ++p) {
    std::vector<WriterTokenDef>& tokens = pages[p];
    std::int32_t line = 1;
    const std::u16string head = header(p);
    if (!head.empty()) tokens.push_back({head, 2, 72, 40, 72 + 6.0f * head.size(), 50, line++});
    for (std::int32_t l = 0; l < 8; ++l) {
      float x = 72;
      const float baseline = 110 + 16.0f * l;
      for (std::int32_t w = 0; w < 5; ++w) {
        // The factor 7 shares no divisor with 12, so the same place holds another word on pages
        // less than 12 apart: the first word is number 7, "heron", on page 1 and number 2,
        // "cedar", on page 2. Without that, body lines could be taken for repeating headers.
        const std::u16string word = kWords[(p * 7 + l * 3 + w * 5) % 12];
        tokens.push_back({word, 2, x, baseline - 10, x + 6.0f * word.size(), baseline, line});
        x += 6.0f * word.size() + 4;
      }
      ++line;
    }
    const std::u16string foot = u"Page " + U8ToU16(std::to_string(p));
    tokens.push_back({foot, 2, 280, 740, 280 + 6.0f * foot.size(), 750, line});
  }
  return pages;
}

struct PrepZoneOutcome {
  // -1 means not read yet. Real sizes are never negative, so a conversion that does not get to the
  // page text cannot pass for a zone of size 0.
  double headerSize = -1;
  double footerSize = -1;
  std::vector<std::string> headerTexts;
  std::vector<std::string> footerTexts;
};

std::vector<std::string> PrepNarrow(const std::vector<std::u16string>& texts) {
  std::vector<std::string> out;
  for (const std::u16string& t : texts) out.push_back(U16ToU8(t));
  return out;
}

// Runs the sizing as the driver does, before the first page, and reads the result when the
// page text is due.
PrepZoneOutcome PrepSizeZones(Document& document, const std::filesystem::path& out, std::int32_t mode = 0) {
  PrepZoneOutcome outcome;
  // The sizing stores its result in the document's options and known texts, and that is where the
  // next step reads it.
  RecordingSteps steps({{"sizeHeaderFooter", [](PDF2Document& w) { w.CalcAutoHeaderFooterSizes(); }},
                        {"writePageText", [&](PDF2Document& w) {
                           // The step comes again for later pages; only the first reading is kept.
                           if (outcome.headerSize >= 0) return;
                           outcome.headerSize = w.document->GetOptions().GetHeaderSize();
                           outcome.footerSize = w.document->GetOptions().GetFooterSize();
                           outcome.headerTexts = PrepNarrow(w.document->knownHeaderTexts);
                           outcome.footerTexts = PrepNarrow(w.document->knownFooterTexts);
                         }}});
  PDF2Document(&document, mode, U8ToU16(out.string()), nullptr);
  return outcome;
}

Options PrepZoneOptions() {
  Options options;
  options.SetAddHeader(true);
  options.SetAddFooter(true);
  options.SetAutoHeader(true);
  options.SetAutoFooter(true);
  // A starting value that none of the computed results equals, so a size still at 20 shows that
  // the sizing left it alone.
  options.SetHeaderSize(20);
  options.SetFooterSize(20);
  return options;
}

}  // namespace

TEST_F(PagePreparationTest, AutomaticHeaderAndFooterSizes) {
  const auto acme = [](std::uint32_t) { return std::u16string(u"ACME Report"); };
  {
    // Header bottom 50, footer top 740 on a 792-point page, 12-point text (margin 3), line
    // spacing 12: 50 - 12 + 3 and (792 - 740) - 12 + 3.
    FixtureDocument document(std::vector<PageSpec>(5), PrepZoneOptions());
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, PrepZoneTokens(5, acme)));
    document.SelectAllPages();
    AddFixtureFont(document, {u"Liberation Serif", 12});
    const PrepZoneOutcome o = PrepSizeZones(document, Path("a1.rtf"));
    EXPECT_DOUBLE_EQ(o.headerSize, 41);
    EXPECT_DOUBLE_EQ(o.footerSize, 43);
    EXPECT_EQ(o.headerTexts, std::vector<std::string>{"ACME Report"});
    // Page 1 is not sampled, so the text kept comes from page 2. The footers "Page 2" to "Page 5"
    // count as repeating although their numbers differ.
    EXPECT_EQ(o.footerTexts, std::vector<std::string>{"Page 2"});
  }
  {
    // A header whose words change on every page is none.
    static const char16_t* const kHeads[] = {u"", u"North Ledger", u"Quiet Harbour", u"Amber Field", u"Stone Bridge",
                                             u"Violet Tide"};
    FixtureDocument document(std::vector<PageSpec>(5), PrepZoneOptions());
    document.SetDrawer(std::make_shared<TokenDrawer>(
        &document, PrepZoneTokens(5, [](std::uint32_t p) { return std::u16string(kHeads[p]); })));
    document.SelectAllPages();
    AddFixtureFont(document, {u"Liberation Serif", 12});
    const PrepZoneOutcome o = PrepSizeZones(document, Path("a2.rtf"));
    // Enough pages were compared and no header was found, so the size becomes 0. This differs from
    // the next case, where there is too little to compare and the set 20 stays.
    EXPECT_DOUBLE_EQ(o.headerSize, 0);
    EXPECT_DOUBLE_EQ(o.footerSize, 43);
    EXPECT_TRUE(o.headerTexts.empty());
  }
  {
    // One page besides page 1: nothing changes.
    FixtureDocument document(std::vector<PageSpec>(5), PrepZoneOptions());
    document.SetDrawer(std::make_shared<TokenDrawer>(&document, PrepZoneTokens(5, acme)));
    document.SelectPage(1);
    // Page 1 does not count, which leaves page 3 alone with nothing to compare it to.
    document.SelectPage(3);
    AddFixtureFont(document, {u"Liberation Serif", 12});
    const PrepZoneOutcome o = PrepSizeZones(document, Path("a3.rtf"));
    EXPECT_DOUBLE_EQ(o.headerSize, 20);
    EXPECT_DOUBLE_EQ(o.footerSize, 20);
  }
  {
    // Outside flowing documents nothing runs.
    FixtureDocument document(std::vector<PageSpec>(5), PrepZoneOptions());
    auto drawer = std::make_shared<TokenDrawer>(&document, PrepZoneTokens(5, acme));
    document.SetDrawer(drawer);
    document.SelectAllPages();
    AddFixtureFont(document, {u"Liberation Serif", 12});
    double headerSize = -1;
    std::size_t drawn = 0;
    RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                             if (headerSize >= 0) return;
                             drawn = drawer->calls.size();
                             // The conversion starts as a flowing document, so the flag is cleared
                             // by hand before the call.
                             w.flowingDocument = false;
                             w.CalcAutoHeaderFooterSizes();
                             headerSize = w.document->GetOptions().GetHeaderSize();
                             // The drawer logs its calls. An unchanged count shows that the method
                             // returned before drawing any page to look for headers, not merely
                             // that it kept the size.
                             EXPECT_EQ(drawer->calls.size(), drawn);
                           }}});
    PDF2Document(&document, 0, Wide("a4.rtf"), nullptr);
    EXPECT_DOUBLE_EQ(headerSize, 20);
  }
}

TEST_F(PagePreparationTest, AutomaticSizesOfWriterDocuments) {
  // Five Writer pages with "Page N" footers, under the header "ACME Report" or under a header
  // of other words on every page. pdftotext puts the header line's box from 42.4 to 56.7 and
  // the footer's from 538.5 to 552.8 on the 595-point page: the header zone ends about 56, the
  // footer's starts about 57 points from the bottom.
  std::filesystem::create_directories(Path("pdf"));
  // The PDF library has to be started before the first file is opened, and is shut down after the
  // loop, when the documents of both rounds are gone.
  const Mosk::Error started =
      Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, Path("pdf").string() + "/", nullptr, 1, 3, 6, false);
  ASSERT_TRUE(started.IsEmpty()) << started.ToString();
  for (const std::string name : {"header-footer-five", "changing-header"}) {
    SCOPED_TRACE(name);
    const bool repeats = name == "header-footer-five";
    const std::string pdfPath = (std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "layout" / (name + ".pdf")).string();
    PrepZoneOutcome o;
    try {
      auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(pdfPath, false, true),
                                                       nullptr, Mosk::DAL::DocumentOptions{});
      // Declared after `pdf`, so it is destroyed first, while the underlying file is still open.
      PDF::Document document(PrepZoneOptions(), pdf, 0, nullptr);
      document.SelectAllPages();
      o = PrepSizeZones(document, Path(name + ".rtf"));
    } catch (const Error& e) {
      ADD_FAILURE() << e.ToString();
    } catch (const Mosk::Error& e) {
      ADD_FAILURE() << e.ToString();
    }
    EXPECT_EQ(o.headerTexts, repeats ? std::vector<std::string>{"ACME Report"} : std::vector<std::string>{});
    EXPECT_EQ(o.footerTexts, std::vector<std::string>{"Page 2"});
    if (repeats) {
      // The size is the end of the zone less the line spacing of 12 plus a margin that depends on
      // the text. The header must therefore lie between 40 and 50, and the footer, by the same
      // reckoning from 57, between 39 and 51.
      EXPECT_GT(o.headerSize, 56 - 12 - 4);
      EXPECT_LT(o.headerSize, 56 - 12 + 6);
    } else {
      EXPECT_DOUBLE_EQ(o.headerSize, 0);
    }
    EXPECT_GT(o.footerSize, 57 - 12 - 6);
    EXPECT_LT(o.footerSize, 57 - 12 + 6);
  }
  EXPECT_TRUE(Mosk::DAL::UnInitialize().IsEmpty());
}

}  // namespace Velmora::Tolk::Testing
