#include "pdf/edit/texttoken.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "pdf/content/operator_text.h"
#include "pdf/error.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "tests/pdf/edit/tokentestutil.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;

namespace Ops = Sarn::Content;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The positions of every text-showing operator of a content, in order.
std::vector<Content::Position> TextOps(Content& content) {
  std::vector<Content::Position> found;
  auto& list = content.GetOperators().operators;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it && (*it)->IsTextShowing()) found.push_back(it);
  }
  return found;
}

// Where a token's text starts on the page, replayed from the operators (not the cache).
Matrix ReplayedPlace(const TextToken& token) { return token.GetTm() * token.GetCTMCacheRef().GetMatrix(); }

// Deletes the operators of a list the test rebuilds by hand.
void ClearList(Content::OperatorList& list) {
  for (Ops::Operator* op : list) delete op;
  list.clear();
}

class TextTokenTest : public Testing::TokenTest {
 public:
  std::vector<std::shared_ptr<TextToken>> Tokens(const std::shared_ptr<Content>& content,
                                                 std::shared_ptr<Core> core = nullptr) {
    std::vector<std::shared_ptr<TextToken>> tokens;
    const std::shared_ptr<Core> owner = core ? core : core_;
    for (const auto position : TextOps(*content)) tokens.push_back(std::make_shared<TextToken>(owner, content, position));
    return tokens;
  }
};

// The text lines of the hand-written page: where each text starts, its size in text space,
// and a point of its box.
TEST_F(TextTokenTest, LinesOfEveryPositioningOperator) {
  Open("text-cases.pdf");
  const auto content = ContentOf(1);
  const auto tokens = Tokens(content);
  const struct {
    const char* text;
    double x, y;          // page origin
    double width, height;  // text space
  } cases[] = {
      {"AB Tj after Td", 100, 700, 10, 10},
      {"CD Tj on the same line", 110, 700, 10, 10},
      {"EF Tj after Td", 100, 680, 10, 10},
      {"G Tj after TD", 120, 666, 5, 10},
      {"HI Tj after T* with TD's leading", 120, 652, 10, 10},
      {"J '", 120, 638, 5, 10},
      {"K L \" with aw 2 and ac 1", 120, 624, 20, 10},
      {"MN Tj after \", its spacing kept", 140, 624, 12, 10},
      {"O \" beginning a line", 120, 610, 5, 10},
      {"PQ Tj after it", 125, 610, 10, 10},
      {"R Tj after T*", 120, 596, 5, 10},
      {"TJ with -500 after Tm", 300, 500, 20, 10},
      {"Tj under a scaling Tm and 50 Tz", 50, 400, 10, 20},
      {"vertical Identity-V", 200, 300, 12, 24},
  };
  ASSERT_EQ(tokens.size(), std::size(cases));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    const auto& token = *tokens[i];
    Matrix m;
    token.GetTransformationMatrix(m);
    EXPECT_NEAR(m.e, cases[i].x, 1e-9);
    EXPECT_NEAR(m.f, cases[i].y, 1e-9);
    double width = 0;
    double height = 0;
    token.GetTextWidthHeight(width, height);
    EXPECT_NEAR(width, cases[i].width, 1e-9);
    EXPECT_NEAR(height, cases[i].height, 1e-9);
  }

  // Horizontal text: the box sits on the baseline, edges included.
  EXPECT_TRUE(tokens[0]->IsInside(100, 700));
  EXPECT_TRUE(tokens[0]->IsInside(110, 710));
  EXPECT_FALSE(tokens[0]->IsInside(110.01, 705));
  Rect rect;
  tokens[12]->GetBoundingRectangle(rect);  // 2 0 0 2 50 400 Tm
  EXPECT_NEAR(rect.x1, 50, 1e-9);
  EXPECT_NEAR(rect.x2, 70, 1e-9);
  EXPECT_NEAR(rect.y2, 440, 1e-9);

  // Vertical text hangs below its start, centred on it: one font size wide.
  const auto& vertical = *tokens[13];
  EXPECT_TRUE(vertical.IsInside(200, 288));
  EXPECT_TRUE(vertical.IsInside(194, 276));
  EXPECT_FALSE(vertical.IsInside(200, 301));
  EXPECT_FALSE(vertical.IsInside(207, 288));
  vertical.GetBoundingRectangle(rect);
  EXPECT_NEAR(rect.x1, 194, 1e-9);
  EXPECT_NEAR(rect.y1, 276, 1e-9);
  EXPECT_NEAR(rect.x2, 206, 1e-9);
  EXPECT_NEAR(rect.y2, 300, 1e-9);
}

// Each text of the page moved in turn: it lands 20 points higher and every other text stays
// where it was, whichever positioning operators its line and paragraph are built with;
// turned and scaled as well, the operators still draw it where its cache says.
TEST_F(TextTokenTest, MovingOneTextLeavesTheOthersInPlace) {
  std::vector<Matrix> original;
  {
    Open("text-cases.pdf");
    for (const auto& token : Tokens(ContentOf(1))) original.push_back(ReplayedPlace(*token));
  }
  for (std::size_t moved = 0; moved < original.size(); ++moved) {
    SCOPED_TRACE("moved text " + std::to_string(moved));
    auto core = OpenCore("text-cases.pdf", "moved" + std::to_string(moved) + ".pdf");
    const auto content = ContentOf(*core, 1);
    const auto tokens = Tokens(content, core);
    core->TakeSnapshot();
    tokens[moved]->Translate(0, 20);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Matrix now = ReplayedPlace(*tokens[i]);
      EXPECT_NEAR(now.e, original[i].e, 1e-6) << "text " << i;
      EXPECT_NEAR(now.f, original[i].f + (i == moved ? 20 : 0), 1e-6) << "text " << i;
    }
    Matrix cached;
    tokens[moved]->GetTransformationMatrix(cached);
    tokens[moved]->Rotate(cached.e, cached.f, std::numbers::pi / 6);
    tokens[moved]->Scale(cached.e, cached.f, 2, 1.5);
    tokens[moved]->GetTransformationMatrix(cached);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Matrix now = ReplayedPlace(*tokens[i]);
      const Matrix expected = i == moved ? cached : original[i];
      EXPECT_NEAR(now.a, expected.a, 1e-6) << "text " << i;
      EXPECT_NEAR(now.b, expected.b, 1e-6) << "text " << i;
      EXPECT_NEAR(now.e, expected.e, 1e-6) << "text " << i;
      EXPECT_NEAR(now.f, expected.f, 1e-6) << "text " << i;
    }
    // One undo step covers the edits: the page prints as it was.
    core->Undo(false);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_NEAR(ReplayedPlace(*tokens[i]).f, original[i].f, 1e-6) << "text " << i;
    }
  }
}

TEST_F(TextTokenTest, RefusedEditsChangeNothing) {
  Open("text-cases.pdf");
  const auto content = ContentOf(2);
  const auto tokens = Tokens(content);
  ASSERT_EQ(tokens.size(), 3u);
  core_->TakeSnapshot();
  const std::string before = Text(*content);
  const struct {
    const char* name;
    std::int32_t code;
    std::function<void()> edit;
  } cases[] = {
      // "One" shares its red with "Two": only a q/Q pair could confine a new colour to it.
      {"recolour needing q/Q", ERR_OBJ_NOT_SUPPORTED_OPERATION,
       [&] { tokens[0]->SetFillColor(30, 3, {0, 1, 0}); }},
      {"NaN colour", ERR_WRONG_PARAM, [&] { tokens[2]->SetFillColor(30, 3, {kNaN, 1, 0}); }},
      {"NaN move", ERR_WRONG_PARAM, [&] { tokens[0]->Translate(kNaN, 0); }},
      {"infinite scale", ERR_WRONG_PARAM,
       [&] { tokens[0]->Scale(0, 0, std::numeric_limits<double>::infinity(), 1); }},
      {"NaN pivot", ERR_WRONG_PARAM, [&] { tokens[1]->Rotate(kNaN, 0, 1); }},
      {"singular matrix", ERR_WRONG_PARAM, [&] { tokens[1]->SetTransformationMatrix(Matrix(1, 2, 2, 4, 0, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodeOf(c.edit), c.code);
    EXPECT_EQ(Text(*content), before);
    EXPECT_FALSE(content->IsModified());
  }
  // "Three" has a colour of its own: recolouring it rewrites that colour in place.
  tokens[2]->SetFillColor(30, 3, {0, 1, 0});
  const std::string after = Text(*content);
  EXPECT_NE(after.find("0 1 0 rg"), std::string::npos) << after;
  EXPECT_EQ(after.find("0 0 1 rg"), std::string::npos) << after;
}

TEST_F(TextTokenTest, LookupErrors) {
  Open("text-cases.pdf");
  const auto content = ContentOf(1);
  auto& list = content->GetOperators().operators;
  // Not a text-showing operator.
  try {
    TextToken token(core_, content, list.begin());  // BT
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.GetCode(), ERR_WRONG_PARAM);
    EXPECT_EQ(error.GetSecondaryCode(), Ops::kOperator_BT);
  }
  // Text shown before any font, and text without a BT or Tm before it: the token of the
  // text that needs them cannot be made, and its cache stays unset.
  const struct {
    const char* text;
    int nth;
    std::int32_t code;
  } broken[] = {
      {"BT 10 10 Td (A) Tj (B) Tj ET", 1, ERR_PDF_SYNTAX},
      {"/F1 10 Tf (A) Tj", 0, ERR_PDF_STRUCTURE},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.text);
    auto ops = Testing::LoadOps(c.text);
    ClearList(list);
    for (Ops::Operator* op : ops->operators) list.push_back(op->Clone());
    const auto text = TextOps(*content);
    EXPECT_EQ(CodeOf([&] { TextToken token(core_, content, text[c.nth]); }), c.code);
    EXPECT_FALSE(static_cast<Ops::TextShowingOperator*>(*text[c.nth])->tmCtmCacheValid);
  }
  // The first text of the font-less object is placed, but cannot be measured.
  auto ops = Testing::LoadOps("BT 10 10 Td (A) Tj ET");
  ClearList(list);
  for (Ops::Operator* op : ops->operators) list.push_back(op->Clone());
  TextToken token(core_, content, TextOps(*content)[0]);
  EXPECT_EQ(CodeOf([&] {
              double w = 0;
              double h = 0;
              token.GetTextWidthHeight(w, h);
            }),
            ERR_PDF_SYNTAX);
  ClearList(list);
}

// ---- the LibreOffice exports ----

struct Word {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

std::vector<Word> WordsOf(const std::filesystem::path& pdf) {
  const std::string html = RunCommand("pdftotext -bbox -f 1 -l 1 " + ShellQuote(pdf) + " -");
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  }
  return words;
}

class WriterTextTest : public TextTokenTest {
 public:
  void SetUp() override {
    TextTokenTest::SetUp();
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "needs pdftotext";
  }

  // True when the word's centre (pdftotext's top-down coordinates) lies in a page rectangle.
  bool InRect(const Word& w, const Rect& r) const {
    const double x = (w.xMin + w.xMax) / 2;
    const double y = pageTop_ - (w.yMin + w.yMax) / 2;
    return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
  }

  double pageTop_ = 0;
};

TEST_F(WriterTextTest, MovedTextIsTwentyPointsHigherAndNothingElseMoves) {
  const auto fixture = Testing::TokenFixture("writer-text.pdf");
  const std::vector<Word> before = WordsOf(fixture);
  ASSERT_GT(before.size(), 10u);
  Open("writer-text.pdf");
  pageTop_ = PageOf(*core_, 1)->MediaBox->URy.ToDouble();
  const auto tokens = Tokens(ContentOf(1));
  ASSERT_GE(tokens.size(), 3u);
  // The first line, which moves up into the top margin.
  Rect rect;
  tokens[0]->GetBoundingRectangle(rect);
  core_->TakeSnapshot();
  tokens[0]->Translate(0, 20);
  core_->Save();

  const std::vector<Word> after = WordsOf(Path("doc.pdf"));
  ASSERT_EQ(after.size(), before.size());
  int moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].text);
    const bool mine = InRect(before[i], rect);
    moved += mine ? 1 : 0;
    const double dy = mine ? 20 : 0;
    EXPECT_EQ(after[i].text, before[i].text);
    EXPECT_NEAR(after[i].xMin, before[i].xMin, 0.1);
    EXPECT_NEAR(after[i].xMax, before[i].xMax, 0.1);
    EXPECT_NEAR(after[i].yMin, before[i].yMin - dy, 0.1);
    EXPECT_NEAR(after[i].yMax, before[i].yMax - dy, 0.1);
  }
  EXPECT_EQ(moved, 5);  // "Moving words around a page."
}

// The advance of one string from the font's own widths, in text space for size 1.
double WidthsAdvance(const Sarn::Dictionary_Font& font, const std::string& bytes) {
  double sum = 0;
  if (font.FontType == Sarn::Dictionary_Font::kType0) {
    const auto& cid = *font.DescendantFonts.front();
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto code = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                   static_cast<unsigned char>(bytes[i + 1]));
      sum += cid.GetWidth(code) / 1000;
    }
    return sum;
  }
  for (const unsigned char c : bytes) {
    const int index = static_cast<int>(c) - font.FirstChar;
    if (index >= 0 && index < static_cast<int>(font.Widths.size())) sum += font.Widths[index] / 1000;
  }
  return sum;
}

// The width of every text from the fonts' Widths (or W) and its left edge from pdftotext,
// for the simple TrueType fonts of a Writer export and the Type 0 font of a cairo print.
TEST_F(WriterTextTest, WidthsAndLeftEdgesMatch) {
  for (const char* fixture : {"writer-text.pdf", "writer-text-type0.pdf"}) {
    SCOPED_TRACE(fixture);
    const std::vector<Word> words = WordsOf(Testing::TokenFixture(fixture));
    auto core = OpenCore(fixture, std::string("measure-") + fixture);
    pageTop_ = PageOf(*core, 1)->MediaBox->URy.ToDouble();
    const auto content = ContentOf(*core, 1);
    int type0 = 0;
    int placed = 0;
    for (const auto& token : Tokens(content, core)) {
      TextToken::FontPtr font;
      Content::Position setter;
      const double size = token->GetFontInfo(font, setter);
      if (font->FontType == Sarn::Dictionary_Font::kType0) ++type0;
      double expected = 0;
      const auto* op = *token->GetPosition();
      if (op->GetId() == Ops::kOperator_TJ) {
        for (const auto& element : static_cast<const Ops::Operator_TJ*>(op)->elements) {
          expected += element.isNumber ? -element.number / 1000 * size
                                       : WidthsAdvance(*font, std::string(element.text.data(), element.text.size())) * size;
        }
      } else {
        const auto& text = static_cast<const Ops::Operator_Tj*>(op)->text;
        expected = WidthsAdvance(*font, std::string(text.data(), text.size())) * size;
      }
      double width = 0;
      double height = 0;
      token->GetTextWidthHeight(width, height);
      Matrix m;
      token->GetTransformationMatrix(m);
      const double scale = std::hypot(m.a, m.b);
      EXPECT_NEAR(width * scale, expected * scale, 0.01);

      Rect rect;
      token->GetBoundingRectangle(rect);
      double left = std::numeric_limits<double>::max();
      for (const Word& w : words) {
        if (InRect(w, rect)) left = std::min(left, w.xMin);
      }
      if (left != std::numeric_limits<double>::max()) {
        EXPECT_NEAR(rect.x1, left, 0.5);
        ++placed;
      }
    }
    EXPECT_GE(placed, 2);
    if (std::string(fixture) == "writer-text-type0.pdf") {
      EXPECT_GT(type0, 0);
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
