// The page drawer's reading-order operations: glyphs of real page geometry (the word boxes
// pdftotext gives for the generated Writer pages, cut into equal glyphs) fed in drawing orders
// the operations repair, the operations' own cases, and hostile streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/input/draw.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/document/documentkit.h"

namespace Velmora::Tolk::Testing {
namespace {

// The override draws nothing and returns null. Each test fills the inherited glyph list by hand
// and calls the ordering operations directly on it.
class OrderDrawer : public Draw {
 public:
  using Draw::Draw;
  std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t, std::int32_t, bool, bool, bool, std::int32_t,
                                              ProgressMonitor*) override {
    return nullptr;
  }
};

// y is the glyph's bottom edge, so a glyph covers y - height up to y, with y growing down the
// page. Rotation comes last with a default, so five-value initialisers give an unrotated glyph.
struct OrderGlyph {
  char16_t code;
  float x, y, width, height;
  std::int32_t rotation = 0;
};

// A line of glyphs as given, or cut from a word box.
using OrderLine = std::vector<OrderGlyph>;

// Reads the codes in list order, without looking at positions, so the string shows exactly what
// the operations did to the list.
std::u16string OrderSequence(const Draw& drawer) {
  std::u16string text;
  for (const Glyph& g : *drawer.glyphs->glyphs) text += char16_t(g.code);
  return text;
}

// Collects the glyphs in the given order and runs both operations.
std::u16string OrderAfterSorting(Document& document, const std::vector<OrderGlyph>& drawn) {
  // A fresh drawer for every call keeps glyphs of one case out of the next, although the document
  // is shared.
  OrderDrawer drawer(&document);
  drawer.glyphs = std::make_unique<GlyphSorter>();
  std::int32_t order = 0;
  for (const OrderGlyph& g : drawn) {
    drawer.glyphs->AddNewGlyph(g.code, g.x, g.y, g.width, g.height, 0xff000000, ++order, g.rotation, nullptr);
  }
  // The expected strings in the tests hold for this sequence: glyphs are sorted within their rows
  // first, then the order of the lines is repaired.
  drawer.SortGlyphsInsideEachRow();
  drawer.ChangeGlyphsOrder();
  return OrderSequence(drawer);
}

// The words of a page, line by line, each cut into glyphs of equal width on the box's bottom.
std::vector<std::vector<OrderLine>> OrderPageWords(const std::vector<Word>& words) {
  std::vector<std::vector<OrderLine>> lines;
  std::int32_t line = -1;
  for (const Word& word : words) {
    // A line opens whenever the number differs from the previous word's, so words of one line must
    // arrive together. Starting at -1 makes a first word numbered 0 or more open a line, which
    // lines.back() below relies on.
    if (word.line != line) {
      lines.emplace_back();
      line = word.line;
    }
    const std::u16string text = U8ToU16(word.text);
    // A box from 100 to 130 holding three units gives a width of 10 and glyphs at 100, 110 and
    // 120. An empty text skips the loop and adds a word without glyphs.
    const double width = (word.xMax - word.xMin) / double(text.size());
    OrderLine glyphs;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Each position is computed from xMin in double and narrowed last, so rounding does not add
      // up along the word.
      glyphs.push_back({text[i], static_cast<float>(word.xMin + width * double(i)),
                        static_cast<float>(word.yMax), static_cast<float>(width),
                        static_cast<float>(word.yMax - word.yMin)});
    }
    lines.back().push_back(glyphs);
  }
  return lines;
}

// Searches the raw text instead of parsing the JSON: the list runs from its opening bracket to the
// next closing one. The words must therefore contain neither a closing bracket nor a quote.
std::vector<std::string> OrderTruthWords(const std::string& json) {
  std::ifstream in(json);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::size_t start = all.find("\"words\": [");
  const std::size_t end = all.find(']', start);
  std::vector<std::string> words;
  static const std::regex quoted("\"([^\"]*)\"");
  // 10 is the length of the search string, its bracket included, so the list starts right after
  // the bracket.
  const std::string list = all.substr(start + 10, end - start - 10);
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted); it != std::sregex_iterator(); ++it) {
    words.push_back((*it)[1]);
  }
  return words;
}

TEST(ReadingOrderTest, RepairsTheDrawingOrderOfWriterPages) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
  FixtureDocument document({{612, 792}});
  using Order = std::function<std::vector<OrderGlyph>(const std::vector<std::vector<OrderLine>>&)>;
  // Each entry takes the page in its true order and returns the same glyphs in a disturbed drawing
  // order. Positions are untouched, so the operations have enough to restore the reading.
  const std::pair<const char*, Order> orders[] = {
      {"the words of every line right to left, each word left to right",
       [](const std::vector<std::vector<OrderLine>>& lines) {
         std::vector<OrderGlyph> out;
         for (const auto& line : lines) {
           for (auto word = line.rbegin(); word != line.rend(); ++word)
             out.insert(out.end(), word->begin(), word->end());
         }
         return out;
       }},
      {"every line right to left glyph by glyph",
       [](const std::vector<std::vector<OrderLine>>& lines) {
         std::vector<OrderGlyph> out;
         for (const auto& line : lines) {
           // The line is flattened before it is reversed, so the letters inside each word are
           // turned round as well as the words.
           std::vector<OrderGlyph> glyphs;
           for (const OrderLine& word : line) glyphs.insert(glyphs.end(), word.begin(), word.end());
           out.insert(out.end(), glyphs.rbegin(), glyphs.rend());
         }
         return out;
       }},
      {"every line after the first drawn after the line below it",
       [](const std::vector<std::vector<OrderLine>>& lines) {
         std::vector<std::size_t> sequence = {0};
         for (std::size_t i = 1; i < lines.size(); i += 2) {
           if (i + 1 < lines.size()) sequence.push_back(i + 1);
           sequence.push_back(i);
         }
         std::vector<OrderGlyph> out;
         for (const std::size_t i : sequence) {
           for (const OrderLine& word : lines[i]) out.insert(out.end(), word.begin(), word.end());
         }
         return out;
       }},
  };
  for (const char* name : {"single-column-1", "single-column-2", "single-column-3"}) {
    SCOPED_TRACE(name);
    const std::string pdf = std::string(QUARLIN_TEST_DATA_DIR) + "/layout/" + name + ".pdf";
    const std::vector<Word> words = PdftotextWords(pdf, 1);
    // The oracle reads the page as its source wrote it.
    std::vector<std::string> read;
    for (const Word& w : words) read.push_back(w.text);
    // If pdftotext read the page differently from its source, the expected string built from its
    // words would be wrong, so the test stops here.
    ASSERT_EQ(read, OrderTruthWords(std::string(QUARLIN_TEST_DATA_DIR) + "/layout/" + name + ".json"));
    // Joined without spaces, because the glyphs are cut from words and no blanks are ever fed.
    std::u16string reading;
    for (const Word& w : words) reading += U8ToU16(w.text);
    const std::vector<std::vector<OrderLine>> lines = OrderPageWords(words);
    ASSERT_GT(lines.size(), 10u);
    for (const auto& [what, order] : orders) {
      SCOPED_TRACE(what);
      const std::vector<OrderGlyph> drawn = order(lines);
      ASSERT_EQ(drawn.size(), reading.size());
      EXPECT_EQ(OrderAfterSorting(document, drawn), reading);
    }
  }
}

TEST(ReadingOrderTest, TheOperationsOwnCases) {
  FixtureDocument document({{612, 792}});
  // Glyphs 10 wide, 10 high; a line of `text` from x on baseline y.
  const auto line = [](const std::u16string& text, float x, float y, float height = 10) {
    std::vector<OrderGlyph> glyphs;
    for (const char16_t c : text) {
      glyphs.push_back({c, x, y, 10, height});
      x += 10;
    }
    return glyphs;
  };
  const auto join = [](std::initializer_list<std::vector<OrderGlyph>> parts) {
    std::vector<OrderGlyph> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const auto reversed = [](std::vector<OrderGlyph> glyphs) {
    std::reverse(glyphs.begin(), glyphs.end());
    return glyphs;
  };
  std::vector<OrderGlyph> rotatedPage =
      join({line(u"ab", 10, 50), line(u"ef", 10, 150), line(u"cd", 10, 100)});
  // Index 3 is the f, as the glyphs are drawn a, b, e, f, c, d. The same drawing without rotation
  // is a case below and does get its lines reordered.
  rotatedPage[3].rotation = 90;
  std::vector<OrderGlyph> twice = line(u"xab", 10, 50);
  // Puts b on top of a, both at x 20. With equal positions only the drawing order can decide, and
  // it must survive.
  twice[2].x = twice[1].x;
  // In the superscript cases the 2 covers 82 to 88, wholly above the line abc at 90 to 100. The Z
  // of the last case covers 80 to 100 and so reaches above the 2, which then stays where it was
  // drawn.
  struct Case {
    const char* what;
    std::vector<OrderGlyph> drawn;
    std::u16string read;
  } const cases[] = {
      {"a line drawn right to left", reversed(line(u"abcdef", 10, 50)), u"abcdef"},
      {"a word drawn right to left glyph by glyph", reversed(line(u"ABCD", 10, 50)), u"ABCD"},
      {"two glyphs at one position keep their order", twice, u"xab"},
      {"the first drawn line is the bottom line and stays first",
       join({line(u"zz", 10, 200), line(u"aa", 10, 100), line(u"bb", 10, 150)}), u"zzaabb"},
      {"lines drawn after the line below them",
       join({line(u"ab", 10, 50), line(u"ef", 10, 150), line(u"cd", 10, 100)}), u"abcdef"},
      {"one rotated glyph keeps the line order of the drawing", rotatedPage, u"abefcd"},
      {"a baseline exactly 1 away stays in the row, unsorted",
       join({line(u"b", 20, 100), line(u"a", 10, 101)}), u"ba"},
      {"a baseline 0.5 away is sorted", join({line(u"b", 20, 100), line(u"a", 10, 100.5f)}), u"ab"},
      {"a superscript after its line ending the list moves before the line",
       join({line(u"xy", 10, 50), line(u"abc", 10, 100), line(u"2", 40, 88, 6)}), u"xy2abc"},
      {"a superscript after its line, the next line's top below it",
       join({line(u"xy", 10, 50), line(u"abc", 10, 100), line(u"2", 40, 88, 6), line(u"de", 10, 150)}),
       u"xy2abcde"},
      {"a superscript followed by a glyph reaching above it stays",
       join({line(u"xy", 10, 50), line(u"abc", 10, 100), line(u"2", 40, 88, 6), line(u"Z", 50, 100, 20)}),
       u"xyabc2Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OrderAfterSorting(document, c.drawn), c.read);
  }

  // This drawer has no glyph list yet, which both operations must report as an error. An empty
  // list, set further down, is valid input and stays empty.
  OrderDrawer drawer(&document);
  EXPECT_EQ(CodeOf([&] { drawer.SortGlyphsInsideEachRow(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { drawer.ChangeGlyphsOrder(); }), ERR_INCONSISTENCY);
  drawer.glyphs = std::make_unique<GlyphSorter>();
  drawer.SortGlyphsInsideEachRow();
  drawer.ChangeGlyphsOrder();
  EXPECT_TRUE(drawer.glyphs->glyphs->empty());
}

// The in-row sort as first written: the anchor found by walking the row from its start.
void OrderReferenceRowSort(GlyphList& list) {
  // Accepts the bounds in either order, so a negative width still describes a range. A NaN value
  // fails both comparisons and counts as outside.
  const auto inside = [](double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); };
  const auto overlapping = [&](const Glyph& g, const Glyph& n) {
    const double gx = g.x, nx = n.x, gw = g.width, nw = n.width;
    // The tenth left out at the edges lets touching neighbours pass as separate. With widths of 10
    // and n at 20, a g at 28 overlaps (20 to 29), while one at 10 or 30 does not.
    return inside(gx, nx, nx + 0.9 * nw) || inside(nx, gx, gx + 0.9 * gw) ||
           inside(gx + gw, nx + 0.1 * nw, nx + nw);
  };
  const auto end = list.end();
  // The end iterator stands for "none yet" in both variables.
  auto rowStart = end, prev = end;
  for (auto g = list.begin(); g != end;) {
    // Taken before any splice, because moving g changes what follows it.
    const auto following = std::next(g);
    // Measured against the row's start, not the previous glyph, so small steps cannot drift: after
    // 100, a baseline of 101 stays in the row and 101.5 opens a new one.
    if (rowStart == end || std::fabs(double(rowStart->y) - g->y) > 1) rowStart = g;
    const double centre = double(g->x) + double(g->width) * 0.5;
    // A glyph moves only if the one before it starts right of its centre. The negated comparisons
    // make NaN leave the glyph in place, as does a baseline exactly 1 away.
    if (g == rowStart || prev == end || !(std::fabs(double(rowStart->y) - g->y) < 1) || !(prev->x > centre)) {
      prev = g;
      g = following;
      continue;
    }
    auto anchor = rowStart;
    // Stops at the first glyph beyond the centre, even if later ones lie left of it again. A NaN
    // position also ends the walk. The indexed search must reproduce both.
    for (auto step = std::next(anchor); step != g && step->x <= centre; ++step) anchor = step;
    const auto after = std::next(anchor);
    // A glyph overlapping either neighbour at its new place is left as drawn, so stacked glyphs
    // keep their order.
    if (overlapping(*g, *anchor) || (after != g && overlapping(*g, *after))) {
      prev = g;
      g = following;
      continue;
    }
    // The anchor is also the row start when only that glyph lies left of the centre, hence the
    // second test. Going in front makes g the new row start, so later walks and baseline
    // comparisons begin from it.
    if (anchor == rowStart && rowStart->x > centre) {
      list.splice(rowStart, list, g);
      rowStart = g;
    } else {
      // Splicing relinks the node without copying it, so prev and rowStart stay valid. prev needs
      // no update, since it now directly precedes the following glyph.
      list.splice(after, list, g);
    }
    g = following;
  }
}

TEST(ReadingOrderTest, TheIndexedAnchorIsTheWalkedOne) {
  FixtureDocument document({{612, 792}});
  // The fixed seed repeats the same lists in every run, so a failing round can be reproduced.
  std::mt19937 random(65);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    OrderDrawer drawer(&document);
    drawer.glyphs = std::make_unique<GlyphSorter>();
    const int count = 1 + static_cast<int>(random() % 120);
    // Around 100 these cover the same row, a sortable offset, the exact limit of 1 and new rows.
    const float baselines[] = {100, 100, 100, 100.5f, 101, 102, 140};
    for (int i = 0; i < count; ++i) {
      float x = static_cast<float>(random() % 400) / 4.0f;
      // Widths run from -1.5 to 13.25 in quarter steps, zero and negative ones included. Quarters
      // are exact in float.
      float width = static_cast<float>(static_cast<int>(random() % 60) - 6) / 4.0f;
      if (random() % 50 == 0) x = std::numeric_limits<float>::quiet_NaN();
      if (random() % 60 == 0) width = std::numeric_limits<float>::quiet_NaN();
      drawer.glyphs->AddNewGlyph(u'x', x, baselines[random() % 7], width, 10, 0xff000000, i, 0, nullptr);
    }
    // Copied before the drawer sorts its own list, so both sorts start from the same drawing
    // order. All codes are equal, and only the order numbers tell the glyphs apart.
    GlyphList reference = *drawer.glyphs->glyphs;
    OrderReferenceRowSort(reference);
    drawer.SortGlyphsInsideEachRow();
    std::vector<std::int32_t> expected, sorted;
    for (const Glyph& g : reference) expected.push_back(g.order);
    for (const Glyph& g : *drawer.glyphs->glyphs) sorted.push_back(g.order);
    ASSERT_EQ(sorted, expected);
  }
}

// Glyph streams built to make the walks long end, in order, under the sanitizers.
TEST(ReadingOrderTest, HostileStreamsEnd) {
  FixtureDocument document({{612, 792}});
  {
    SCOPED_TRACE("200,000 glyphs on one baseline drawn right to left");
    OrderDrawer drawer(&document);
    drawer.glyphs = std::make_unique<GlyphSorter>();
    const int n = 200000;
    for (int i = n - 1; i >= 0; --i) {
      // Neighbours touch without overlapping, so every glyph after the first has to move to the
      // front of the row.
      drawer.glyphs->AddNewGlyph(static_cast<std::uint16_t>(u'a' + i % 26), 2.0f * float(i), 500, 2, 10,
                                 0xff000000, n - i, 0, nullptr);
    }
    drawer.SortGlyphsInsideEachRow();
    drawer.ChangeGlyphsOrder();
    const GlyphList& list = *drawer.glyphs->glyphs;
    ASSERT_EQ(list.size(), std::size_t(n));
    EXPECT_TRUE(
        std::is_sorted(list.begin(), list.end(), [](const Glyph& a, const Glyph& b) { return a.x < b.x; }));
  }
  {
    SCOPED_TRACE("200,000 glyphs on one baseline, the words drawn right to left");
    OrderDrawer drawer(&document);
    drawer.glyphs = std::make_unique<GlyphSorter>();
    const int words = 40000, letters = 5;
    for (int w = words - 1; w >= 0; --w) {
      for (int i = 0; i < letters; ++i) {
        // Words are 10 wide and start 14 apart. A word's first letter goes to the front of the
        // row, and its other letters must then land behind it, not at the front.
        drawer.glyphs->AddNewGlyph(u'w', 14.0f * float(w) + 2.0f * float(i), 500, 2, 10, 0xff000000, w, 0,
                                   nullptr);
      }
    }
    drawer.SortGlyphsInsideEachRow();
    const GlyphList& list = *drawer.glyphs->glyphs;
    ASSERT_EQ(list.size(), std::size_t(words) * letters);
    EXPECT_TRUE(
        std::is_sorted(list.begin(), list.end(), [](const Glyph& a, const Glyph& b) { return a.x < b.x; }));
  }
  {
    SCOPED_TRACE("10^6 glyphs, the bottom line drawn first, then the others top down or bottom up");
    OrderDrawer drawer(&document);
    drawer.glyphs = std::make_unique<GlyphSorter>();
    const int lines = 1000, perLine = 1000;
    const auto add = [&](int row) {
      for (int i = 0; i < perLine; ++i) {
        // The order field carries the row number instead of a running count, so the checks below
        // can tell which line a glyph came from. Lines are 12 apart and 10 high, leaving a gap of
        // 2.
        drawer.glyphs->AddNewGlyph(u'x', 0.5f * float(i), 12.0f * float(row + 1), 0.5f, 10, 0xff000000, row,
                                   0, nullptr);
      }
    };
    add(lines - 1);
    for (int row = 0; row < lines - 1; ++row) add(row);
    drawer.SortGlyphsInsideEachRow();
    drawer.ChangeGlyphsOrder();
    const GlyphList& list = *drawer.glyphs->glyphs;
    ASSERT_EQ(list.size(), std::size_t(lines) * perLine);
    // The first drawn line stays in front even though it is the bottom one; the check after it
    // covers only the glyphs behind that line.
    EXPECT_EQ(list.front().order, lines - 1);
    EXPECT_TRUE(std::is_sorted(std::next(list.begin(), perLine), list.end(),
                               [](const Glyph& a, const Glyph& b) { return a.order < b.order; }));

    // Every line bottom up: the searches would walk the page for every glyph; the step budget
    // ends them with every glyph kept and the bottom line first.
    drawer.glyphs = std::make_unique<GlyphSorter>();
    for (int row = lines - 1; row >= 0; --row) add(row);
    drawer.SortGlyphsInsideEachRow();
    drawer.ChangeGlyphsOrder();
    // The list reference above was bound to the sorter just replaced, so the new one needs its
    // own.
    const GlyphList& reversed = *drawer.glyphs->glyphs;
    ASSERT_EQ(reversed.size(), std::size_t(lines) * perLine);
    EXPECT_TRUE(std::all_of(reversed.begin(), std::next(reversed.begin(), perLine),
                            [&](const Glyph& g) { return g.order == lines - 1; }));
    // No line order is demanded here, only that each row still has all its glyphs, with none lost
    // or doubled.
    std::vector<int> perRow(lines);
    for (const Glyph& g : reversed) ++perRow[g.order];
    EXPECT_TRUE(std::all_of(perRow.begin(), perRow.end(), [&](int n) { return n == perLine; }));
  }
  {
    SCOPED_TRACE("every line drawn above the one before it");
    const int lines = 200, perLine = 100;
    std::vector<OrderGlyph> drawn;
    std::u16string read;
    for (int row = 0; row < lines; ++row) {
      // Letters repeat every 26 rows. The bottom row, 199, gives 199 % 26 = 17, an R, so the
      // result must begin with 100 of them.
      for (int i = 0; i < perLine; ++i) read += char16_t(u'A' + row % 26);
    }
    drawn.reserve(read.size());
    for (int row = lines - 1; row >= 0; --row) {
      for (int i = 0; i < perLine; ++i)
        drawn.push_back({char16_t(u'A' + row % 26), 2.0f * float(i), 12.0f * float(row + 1), 2, 10});
    }
    const std::u16string sorted = OrderAfterSorting(document, drawn);
    ASSERT_EQ(sorted.size(), read.size());
    // The bottom line stays first; every glyph is kept.
    EXPECT_EQ(sorted.substr(0, perLine), read.substr(read.size() - perLine));
    // This form reads as many elements from the second string as the first one has, so it depends
    // on the size check above.
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), read.begin()));
  }
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
