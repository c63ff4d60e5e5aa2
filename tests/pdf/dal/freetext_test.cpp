/*
 * Checks how free text annotations are drawn, stored and read back. Small helpers turn paths,
 * operator lists, colours and text lines into strings, so that tables of rows can hold input and
 * expected result side by side. The path and line ending tests work in memory; the fixture's tests
 * open a generated PDF, write an appearance with SaveAppearanceStream and read it through the
 * accessors, often after a save to the scratch directory and a reopening. Outside programs serve
 * as a second opinion on the saved file, and the checks that need them are skipped where they are
 * missing.
 */
#include "pdf/dal/freetext.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/content/operator_colour.h"
#include "pdf/content/operator_graphics.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/render/renderfixture.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
namespace FreeTextOps = Sarn::Content;
using QuarlinTest::CodeOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// Goes through the content writer's own number formatting, so a number in an expected string has
// the same digits as in a written stream: 5.0 gives "5" and 0.25 gives "0.25".
std::string FreeTextNumber(double value) { return ToStdString(FreeTextOps::FormatReal(value)); }

// "M x y|L x y|C x1 y1 x2 y2 x3 y3|Z".
std::string FreeTextPathText(const Path& path) {
  // Depends only on the element types and coordinates, so two paths give the same text exactly
  // when they would be built by the same calls after the rules of BuildingRules have been applied.
  std::string out;
  for (std::uint32_t i = 0; i < path.GetNumberOfElements(); ++i) {
    if (!out.empty()) out += "|";
    const PathElementPtr e = path.GetElement(i);
    // The blank stands before each number, so the letter and its numbers join without a trailing
    // space: MoveTo 1 2 gives "M" + " 1" + " 2".
    const auto n = [](double v) { return " " + FreeTextNumber(v); };
    switch (e->GetType()) {
      case PathElement::MOVE_TO: {
        const auto& m = static_cast<const ElementMoveTo&>(*e);
        out += "M" + n(m.x) + n(m.y);
        break;
      }
      case PathElement::LINE_TO: {
        const auto& l = static_cast<const ElementLineTo&>(*e);
        out += "L" + n(l.x) + n(l.y);
        break;
      }
      case PathElement::CUBIC_TO: {
        const auto& c = static_cast<const ElementCubicTo&>(*e);
        out += "C" + n(c.x1) + n(c.y1) + n(c.x2) + n(c.y2) + n(c.x3) + n(c.y3);
        break;
      }
      // The closing element carries no coordinates. Any type other than the three above also ends
      // up here as "Z".
      default:
        out += "Z";
    }
  }
  return out;
}

// Gives a fresh list with the same settings on each call, so that two lists in these tests differ
// only in the operators added to them.
FreeTextOps::Operators FreeTextEmptyList() {
  return FreeTextOps::Operators(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
}

// The printed operators of `operators`, "|" between two operators.
std::string FreeTextOpsText(FreeTextOps::Operators& operators) {
  std::string out;
  for (FreeTextOps::Operator* op : operators.operators) {
    // Each operator is printed through a list of its own, so the text can be split exactly between
    // operators and not by guessing at blanks, which also separate operands.
    FreeTextOps::Operators single = FreeTextEmptyList();
    // The clone keeps `operators` intact: its own pointer is not handed to a second list, and the
    // caller can still pass the list to LoadLineEnding afterwards, as the round trip test does.
    single.AddOperator(op->Clone());
    Mosk::String text;
    single.Save(std::make_shared<IO::StringBuffer>(&text));
    // The printed form can end in blanks or a newline. They are cut so that "0 0 m" and "10 5 l"
    // join as "0 0 m|10 5 l".
    std::string item = ToStdString(text);
    while (!item.empty() && (item.back() == '\n' || item.back() == ' ')) item.pop_back();
    out += (out.empty() ? "" : "|") + item;
  }
  return out;
}

// ---- paths ----

TEST(FreeTextPathTest, BuildingRules) {
  // `build` is a plain function pointer, so the lambdas in the table must not capture anything;
  // they reach the path through their parameter alone.
  struct Row {
    const char* name;
    void (*build)(Path&);
    const char* expected;
  };
  // A drawing element on an empty path first gets a MoveTo to 0 0. In the last row the line
  // therefore gives "M 0 0|L 1 1", then 3 3 is appended and 4 4 takes its place. Closing straight
  // after a MoveTo drops the point as well, which leaves a lone "Z".
  const Row rows[] = {
      {"LineTo on an empty path", [](Path& p) { p.LineTo(10, 20); }, "M 0 0|L 10 20"},
      {"CubicTo on an empty path",
       [](Path& p) {
         p.CubicTo({1, 2}, {3, 4}, {5, 6});
       },
       "M 0 0|C 1 2 3 4 5 6"},
      {"MoveTo replaces MoveTo", [](Path& p) { p.MoveTo(1, 1), p.MoveTo(2, 2); }, "M 2 2"},
      {"close on an empty path", [](Path& p) { p.CloseSubPath(); }, ""},
      {"close twice", [](Path& p) { p.MoveTo(1, 1), p.LineTo(2, 2), p.CloseSubPath(), p.CloseSubPath(); },
       "M 1 1|L 2 2|Z"},
      {"close replaces MoveTo", [](Path& p) { p.MoveTo(5, 5), p.CloseSubPath(); }, "Z"},
      {"MoveTo after a line", [](Path& p) { p.LineTo(1, 1), p.MoveTo(3, 3), p.MoveTo(4, 4); },
       "M 0 0|L 1 1|M 4 4"},
  };
  for (const Row& row : rows) {
    Path path;
    row.build(path);
    EXPECT_EQ(FreeTextPathText(path), row.expected) << row.name;
    // The index equal to the count is the first one past the end. For the row that closes an empty
    // path this is index 0, so the empty path is covered too.
    EXPECT_THROW(path.GetElement(path.GetNumberOfElements()), std::out_of_range) << row.name;
  }
  // A copy shares the elements.
  Path path;
  // The line on an empty path makes two elements, the added MoveTo at index 0 and the line at
  // index 1. The addresses are compared below, since equal coordinates would not show that the
  // element is shared.
  path.LineTo(1, 2);
  const Path copy = path;
  EXPECT_EQ(copy.GetElement(1).get(), path.GetElement(1).get());
}

// ---- line endings ----

Path FreeTextPathOf(std::initializer_list<std::vector<double>> elements) {
  // The number of values in an element picks the call. Whatever has neither two nor three values
  // is read as a cubic, so it must hold at least six.
  Path path;
  for (const auto& e : elements) {
    // This test comes before the one for a line because kZ also has two values. It follows that a
    // line to a negative x cannot be written in this shorthand; a negative y can.
    if (e.size() == 2 && e[0] < 0) {
      path.CloseSubPath();
    } else if (e.size() == 3) {
      // The leading 0 only makes the element three values long and is not read.
      path.MoveTo(e[1], e[2]);
    } else if (e.size() == 2) {
      path.LineTo(e[0], e[1]);
    } else {
      path.CubicTo({e[0], e[1]}, {e[2], e[3]}, {e[4], e[5]});
    }
  }
  return path;
}

// Element shorthands for FreeTextPathOf: {0, x, y} a MoveTo, {x, y} a LineTo, six numbers a
// CubicTo, kZ the closing element.
const std::vector<double> kZ{-1, -1};

// One row for each line ending style. The strings are bare pointers, so what they point to must
// outlive the vector of rows.
struct FreeTextEndingRow {
  std::int32_t style;
  Path path;
  const char* stroked;   // the operators without fill
  const char* filled;    // with fill
  const char* readBack;  // the path LoadLineEnding gives for them
};

// The rows stand in the order of the style numbers, 0 to 9, because the tests also fetch a row
// with the style as index. A new row must keep position and `style` equal.
std::vector<FreeTextEndingRow> FreeTextEndingRows() {
  // The sides differ, 10 wide and 20 high, so the expected "10 10 10 20 re" tells width from
  // height.
  const Path square = FreeTextPathOf({{0, 10, 10}, {20, 10}, {20, 30}, {10, 30}, kZ});
  // Four curves that end where they began, without a closing element. The writer adds `h` itself,
  // which is why the path read back has a "Z" that this one lacks.
  const Path circle = FreeTextPathOf(
      {{0, 0, 5}, {0, 8, 2, 10, 5, 10}, {8, 10, 10, 8, 10, 5}, {10, 2, 8, 0, 5, 0}, {2, 0, 0, 2, 0, 5}});
  // The fifth point repeats the first and the closing element follows it, six elements in all.
  // Unlike the closed arrow, the diamond is read back with its closing element.
  const Path diamond = FreeTextPathOf({{0, 5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}, kZ});
  // The same three points serve the open arrows, styles 3 and 7, and with a closing element the
  // closed ones, styles 4 and 8.
  const Path open = FreeTextPathOf({{0, 0, 0}, {10, 5}, {0, 10}});
  const Path closed = FreeTextPathOf({{0, 0, 0}, {10, 5}, {0, 10}, kZ});
  const Path bar = FreeTextPathOf({{0, 0, 0}, {0, 10}});
  const char* circleOps = "0 5 m|0 8 2 10 5 10 c|8 10 10 8 10 5 c|10 2 8 0 5 0 c|2 0 0 2 0 5 c|h";
  const char* circleBack = "M 0 5|C 0 8 2 10 5 10|C 8 10 10 8 10 5|C 10 2 8 0 5 0|C 2 0 0 2 0 5|Z";
  // Static, because the rows keep c_str() pointers into these strings after the function has
  // returned; locals would leave them dangling.
  static const std::string circleStroked = std::string(circleOps) + "|S";
  static const std::string circleFilled = std::string(circleOps) + "|B";
  // Open arrows and bars have no inside, so their operators end in `S` with fill as well. Shapes
  // written with separate closing use `S` or `B`, while `s` and `b` close the path as they paint
  // it. Style 5 writes nothing and reads back as an empty path.
  return {
      {0, square, "10 10 10 20 re|S", "10 10 10 20 re|B", "M 10 10|L 20 10|L 20 30|L 10 30|Z"},
      {1, circle, circleStroked.c_str(), circleFilled.c_str(), circleBack},
      {2, diamond, "5 0 m|10 5 l|5 10 l|0 5 l|5 0 l|s", "5 0 m|10 5 l|5 10 l|0 5 l|5 0 l|b",
       "M 5 0|L 10 5|L 5 10|L 0 5|L 5 0|Z"},
      {3, open, "0 0 m|10 5 l|0 10 l|S", "0 0 m|10 5 l|0 10 l|S", "M 0 0|L 10 5|L 0 10"},
      {4, closed, "0 0 m|10 5 l|0 10 l|s", "0 0 m|10 5 l|0 10 l|b", "M 0 0|L 10 5|L 0 10"},
      {5, square, "", "", ""},
      {6, bar, "0 0 m|0 10 l|S", "0 0 m|0 10 l|S", "M 0 0|L 0 10"},
      {7, open, "0 0 m|10 5 l|0 10 l|S", "0 0 m|10 5 l|0 10 l|S", "M 0 0|L 10 5|L 0 10"},
      {8, closed, "0 0 m|10 5 l|0 10 l|s", "0 0 m|10 5 l|0 10 l|b", "M 0 0|L 10 5|L 0 10"},
      {9, bar, "0 0 m|0 10 l|S", "0 0 m|0 10 l|S", "M 0 0|L 0 10"},
  };
}

// Each style, with and without fill: the operators written, the path read back after the
// callout's `s`, and the asymmetry of circles and closed arrows.
TEST(FreeTextLineEndingTest, RoundTripOverTheTenStyles) {
  for (const FreeTextEndingRow& row : FreeTextEndingRows()) {
    for (const bool fill : {false, true}) {
      SCOPED_TRACE("style " + std::to_string(row.style) + (fill ? " filled" : " stroked"));
      FreeTextOps::Operators ops = FreeTextEmptyList();
      ops.AddOperator(new FreeTextOps::Operator_m(1, 1));
      // This `s` stands for the end of the callout line. LoadLineEnding looks for the ending after
      // it, so without it each style would read back empty.
      ops.AddOperator(new FreeTextOps::Operator_s());
      FreeText::SaveLineEnding(row.style, ops, row.path, fill);
      const std::string text = FreeTextOpsText(ops);
      // The first character of `stroked` is the terminating null for style 5 only, which leaves
      // out the separator. It can decide for the filled case too, because both strings of that row
      // are empty.
      const std::string expected =
          std::string("1 1 m|s") + (*row.stroked ? "|" : "") + (fill ? row.filled : row.stroked);
      EXPECT_EQ(text, expected);
      Path back;
      // A point left from earlier use shows that loading replaces the content of the path and does
      // not append to it. For style 5 the result must be empty, not "M 99 99".
      back.MoveTo(99, 99);
      FreeText::LoadLineEnding(row.style, ops, back);
      EXPECT_EQ(FreeTextPathText(back), row.readBack);
    }
  }
  // A circle reads back with its closing element and a closed arrow without: neither is
  // taken back as it is.
  for (const std::int32_t style : {1, 4, 8}) {
    FreeTextOps::Operators ops = FreeTextEmptyList();
    ops.AddOperator(new FreeTextOps::Operator_s());
    // The rows are a temporary that lives until the end of this statement, long enough for the
    // path passed out of it.
    FreeText::SaveLineEnding(style, ops, FreeTextEndingRows()[static_cast<std::size_t>(style)].path, false);
    Path back;
    FreeText::LoadLineEnding(style, ops, back);
    FreeTextOps::Operators again = FreeTextEmptyList();
    // The circle comes back with one element too many for the writer and the closed arrow with one
    // too few. Code that passes a loaded ending on to SaveLineEnding has to adjust it first for
    // these styles.
    EXPECT_EQ(CodeOf([&] { FreeText::SaveLineEnding(style, again, back, false); }), ERR_WRONG_FORMAT)
        << style;
    EXPECT_TRUE(again.operators.empty());
  }
}

TEST(FreeTextLineEndingTest, ShapeAndSyntaxErrors) {
  // A diamond without its closing element; an empty path for every style but None.
  FreeTextOps::Operators ops = FreeTextEmptyList();
  // All five points of the diamond are right; only the closing element is absent, so the refusal
  // can have no other cause.
  const Path open = FreeTextPathOf({{0, 5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}});
  const Error wrong = QuarlinTest::ErrorOf([&] { FreeText::SaveLineEnding(2, ops, open, true); });
  EXPECT_EQ(wrong.GetCode(), ERR_WRONG_FORMAT);
  EXPECT_STREQ(wrong.GetFunction(), "Velmora::Mosk::DAL::FreeText::SaveLineEnding");
  for (std::int32_t style = 0; style <= 9; ++style) {
    // With style 5 the path is not needed and the code is 0, meaning that nothing was thrown. The
    // other nine styles refuse an empty path even though fill is requested.
    EXPECT_EQ(CodeOf([&] { FreeText::SaveLineEnding(style, ops, Path(), true); }),
              style == 5 ? 0 : ERR_WRONG_FORMAT)
        << style;
  }
  // A circle path given where a square is expected.
  EXPECT_EQ(CodeOf([&] { FreeText::SaveLineEnding(0, ops, FreeTextEndingRows()[1].path, false); }),
            ERR_WRONG_FORMAT);
  // One list went through all the refused calls above. That it is still empty shows that the shape
  // is checked before the first operator is added.
  EXPECT_TRUE(ops.operators.empty());

  // `s` followed by `re` while the style is Circle; a list without `s` gives an empty path.
  ops.AddOperator(new FreeTextOps::Operator_s());
  // A circle begins with `m`, so a rectangle right after the marker cannot belong to it and is
  // reported as a syntax error, not read as some other shape.
  ops.AddOperator(new FreeTextOps::Operator_re(0, 0, 5, 5));
  Path path;
  EXPECT_EQ(CodeOf([&] { FreeText::LoadLineEnding(1, ops, path); }), ERR_PDF_SYNTAX);
  // A square after a marker at the very end of the list.
  FreeTextOps::Operators cut = FreeTextEmptyList();
  // The marker is there but nothing follows it. This is an error, whereas a list without any
  // marker, as below, just means that there is no ending.
  cut.AddOperator(new FreeTextOps::Operator_s());
  EXPECT_EQ(CodeOf([&] { FreeText::LoadLineEnding(0, cut, path); }), ERR_PDF_SYNTAX);
  FreeTextOps::Operators none = FreeTextEmptyList();
  // The rectangle and the capital `S` would make a valid square ending, but no `s` comes before
  // them, so for no style may they be taken as one.
  none.AddOperator(new FreeTextOps::Operator_re(0, 0, 5, 5));
  none.AddOperator(new FreeTextOps::Operator_S());
  for (std::int32_t style = 0; style <= 9; ++style) {
    // Gives the path content again in each round, because the call before has emptied it;
    // otherwise only the first style would show that old elements are removed.
    path.MoveTo(1, 1);
    FreeText::LoadLineEnding(style, none, path);
    EXPECT_EQ(path.GetNumberOfElements(), 0u) << style;
  }
}

// ---- the annotation ----

// Entries of FreeTextPdf.
enum FreeTextEntry : std::size_t {
  // The values are positions in the page's annotation array. The Python snippets below use the
  // same numbers as literals, such as annots[1], annots[3] and annots[4], so moving an entry means
  // changing those as well.
  kFreeTextExample = 0,  // the example: a three-point callout, Square ending, BS, opacity 0.5
  kFreeTextInsets = 1,   // RD 1 2 3 4, CL of four, BS of style S with D 3 2, no AP
  kFreeTextFiveCL = 2,   // CL of five, RD 6 0 5 0 on a Rect 10 wide, BS without D
  kFreeTextFits = 3,     // RD 5 0 5 0 on a Rect 10 wide, no BS
  kFreeTextPainted = 4,  // opacity 1, Square ending, the box inset into the top right of Rect
};

std::string FreeTextPdf() {
  // {P} and {X0} are placeholders that AnnotationsPdf fills in: {X0} is the first form of the
  // second list. Only the first annotation refers to it, so the others begin without an
  // appearance.
  return AnnotationsPdf(
      {
          "<< /Type /Annot /Subtype /FreeText /Rect [100 200 300 260] /P {P} /CL [40 100 70 150 100 230] "
          "/LE /Square /RD [0 0 0 0] /BS << /W 2 /S /D /D [3 1] >> /CA 0.5 /M (D:20200101000000Z) "
          "/DA (0 g /Helv 12 Tf) /AP << /N {X0} >> >>",
          "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /P {P} /CL [1 2 3 4] /RD [1 2 3 4] "
          "/BS << /S /S /D [3 2] >> >>",
          "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /P {P} /CL [1 2 3 4 5] /RD [6 0 5 0] "
          "/BS << /W 3 >> >>",
          "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /P {P} /RD [5 0 5 0] >>",
          "<< /Type /Annot /Subtype /FreeText /Rect [0 0 300 330] /P {P} /CL [20 20 60 60 100 290] "
          "/RD [100 250 0 0] /LE /Square >>",
      },
      {Testing::FormXObject("0 0 1 RG 0 0 20 20 re S")});
}

// Runs from the lower left corner along the bottom edge and closes, which is the shape the Square
// style demands. For 95, 225 and side 10 it is "M 95 225|L 105 225|L 105 235|L 95 235|Z".
Path FreeTextSquareEnding(double x, double y, double side) {
  Path path;
  path.MoveTo(x, y);
  path.LineTo(x + side, y);
  path.LineTo(x + side, y + side);
  path.LineTo(x, y + side);
  path.CloseSubPath();
  return path;
}

// Adds string forms of colours and lines to the annotation fixture, along with saving and a
// comparable dump of a saved file. The base class supplies the scratch directory and the opening
// of documents.
class FreeTextTest : public AnnotationHandleTest {
 protected:
  // Joins however many components there are, so an absent colour gives an empty string and a list
  // of the wrong length shows up in the comparison.
  static std::string Rgb(const Annotation::RealList& c) {
    std::string out;
    for (const double v : c) out += (out.empty() ? "" : " ") + FreeTextNumber(v);
    return out;
  }
  static std::string Lines(const FreeText::TextLines& lines) {
    std::string out;
    for (const auto& l : lines)
      out += ToStdString(l.text) + "@" + FreeTextNumber(l.x) + "," + FreeTextNumber(l.y) + ";";
    return out;
  }
  void SaveFull(Document& document, const fs::path& path) {
    document.SaveTo(std::make_shared<IO::File>(path.string(), true, false));
  }
  // The objects of `path` as qpdf --json shows them, the trailer left out.
  static std::string QpdfObjects(const fs::path& path) {
    // The second member of the "qpdf" array holds the objects. The keys are sorted, so two files
    // compare equal when their objects do, whatever order the entries were written in.
    return RunCommand("qpdf --json=2 --json-key=qpdf " + ShellQuote(path) + " | /usr/bin/python3 -c " +
                      ShellQuote("import json,sys\nj=json.load(sys.stdin)['qpdf'][1]\nj.pop('trailer',None)\n"
                                 "print(json.dumps(j,sort_keys=True))"));
  }
};

// The example: the operator order, the form's entries, C, the old form deleted, and the
// accessors reading it all back after a save.
TEST_F(FreeTextTest, ExampleAppearanceAndAccessors) {
  // What is checked after the save is read by these tools, so the test stops here before any
  // document is made.
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path out = scratch_ / "example-saved.pdf";
  {
    // The block ends the life of the document before other programs open the saved file.
    const auto document = OpenBytes("example.pdf", FreeTextPdf());
    const PageHandle pageHandle = FirstPage(*document);
    const auto freeText = AtAs<FreeText>(*pageHandle, kFreeTextExample);
    ASSERT_TRUE(freeText);
    // The three colours are those of the lines, the inside and the words. The ending's points and
    // the first text position are in page coordinates, while 0, -14 moves from the first line to
    // the next.
    freeText->SaveAppearanceStream({1, 0, 0}, {0.25, 0.5, 0.75}, {0, 0, 1}, FreeTextSquareEnding(95, 225, 10),
                                   {{"First", 105, 245}, {"Second", 0, -14}});
    DateFields fields;
    WString rawM;
    freeText->GetModificationDate(fields, rawM);
    EXPECT_EQ(Testing::AnnotUtf8(rawM), "D:20200101000000Z");  // M stays
    SaveFull(*document, out);
  }
  EXPECT_TRUE(QpdfCheckClean(out));
  // `m l l` is the callout and `s` the marker after it; the first `re B` is the Square ending, the
  // second the box. The words stand between `q` and `Q`, clipped by `re W n`. The opacity 0.5
  // reaches the stream through R0, for both fill and stroke. In Differences a number sets the code
  // of the name after it, so code 160 shows the Euro sign. The final False tells that the old
  // form's stream is gone.
  EXPECT_EQ(
      Pike(out,
           "a = annots[0]\nn = a.AP.N\n"
           "print(' '.join(str(op.operator) for op in pikepdf.parse_content_stream(n)))\n"
           "print(list(n.BBox), list(n.Matrix), list(n.Resources.ProcSet))\n"
           "gs = n.Resources.ExtGState\nprint(list(gs.keys()), gs.R0.ca, gs.R0.CA)\n"
           "f = n.Resources.Font.Helv\nprint(f.Subtype, f.BaseFont, f.Name, '/BaseEncoding' in f.Encoding)\n"
           "d = list(f.Encoding.Differences)\nprint(d[:3], d[-2:], len(d))\n"
           "i = d.index(160)\nprint(d[i:i+2], d[d.index(172):d.index(172)+3])\n"
           "print(list(a.C), a.objgen != (0, 0))\n"
           "print(any(isinstance(o, pikepdf.Stream) and o.read_bytes() == b'0 0 1 RG 0 0 20 20 re S' "
           "for o in pdf.objects))"),
      "gs d w RG rg m l l m s re B re B q cm re W n g G d w BT Tf rg Td Tj Td Tj ET Q\n"
      "[100, 200, 300, 260] [1, 0, 0, 1, -100, -200] [pikepdf.Name(\"/PDF\"), pikepdf.Name(\"/Text\")]\n"
      "['/R0'] 0.5 0.5\n"
      "/Type1 /Helvetica /Helv False\n"
      "[128, pikepdf.Name(\"/bullet\"), pikepdf.Name(\"/dagger\")] [pikepdf.Name(\"/thorn\"), "
      "pikepdf.Name(\"/ydieresis\")] 127\n"
      "[160, pikepdf.Name(\"/Euro\")] [172, pikepdf.Name(\"/logicalnot\"), pikepdf.Name(\"/.notdef\")]\n"
      "[Decimal('0.25'), Decimal('0.5'), Decimal('0.75')] True\n"
      "False\n");
}

// Reopened, the accessors read the example back from the operators.
TEST_F(FreeTextTest, AccessorsReadTheGeneratedAppearanceBack) {
  const fs::path out = scratch_ / "readback.pdf";
  {
    const auto document = OpenBytes("readback-source.pdf", FreeTextPdf());
    const auto freeText = AtAs<FreeText>(*FirstPage(*document), kFreeTextExample);
    ASSERT_TRUE(freeText);
    // The accented letter in the second line shows that text outside ASCII survives the way into
    // the font's encoding, through the file and back to UTF-8.
    freeText->SaveAppearanceStream({1, 0, 0}, {0.25, 0.5, 0.75}, {0, 0, 1}, FreeTextSquareEnding(95, 225, 10),
                                   {{"First", 105, 245}, {"Second \xC3\xA9", 0, -14}});
    SaveFull(*document, out);
  }
  const auto document = Open(out);
  const auto freeText = AtAs<FreeText>(*FirstPage(*document), kFreeTextExample);
  ASSERT_TRUE(freeText);
  EXPECT_EQ(Rgb(freeText->GetLineColor(30, 3)), "1 0 0");
  EXPECT_EQ(Rgb(freeText->GetInteriorColor(30, 3)), "0.25 0.5 0.75");
  EXPECT_EQ(Rgb(freeText->GetTextColor(30, 3)), "0 0 1");
  // The annotation's own colour entry follows the interior colour, not the line colour.
  EXPECT_EQ(Rgb(freeText->GetColor(30, 3)), "0.25 0.5 0.75");
  EXPECT_EQ(Lines(freeText->GetTextFromApStream()), "First@105,245;Second \xC3\xA9@0,-14;");
  EXPECT_EQ(freeText->GetLineEndingStyle(), FreeText::STYLE_SQUARE);
  // The path comes from the operators after the callout's `s`, read according to the style above;
  // the page coordinates are those given to SaveAppearanceStream.
  EXPECT_EQ(FreeTextPathText(freeText->GetLineEnding()), "M 95 225|L 105 225|L 105 235|L 95 235|Z");
  EXPECT_EQ(freeText->GetLineWidth(), 2);
  EXPECT_EQ(freeText->GetLineDashPattern().dashes, (Annotation::RealList{3, 1}));
  const auto callout = freeText->GetCalloutCoordinates();
  EXPECT_EQ(callout, (FreeText::Callout{40, 100, 70, 150, 100, 230}));
}

// CL, BS and RD as the dictionary holds them.
TEST_F(FreeTextTest, CalloutBorderAndInsets) {
  const auto document = OpenBytes("geometry.pdf", FreeTextPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto insets = AtAs<FreeText>(page, kFreeTextInsets);
  const auto five = AtAs<FreeText>(page, kFreeTextFiveCL);
  const auto fits = AtAs<FreeText>(page, kFreeTextFits);
  const auto painted = AtAs<FreeText>(page, kFreeTextPainted);
  ASSERT_TRUE(insets && five && fits && painted);
  // Four numbers are a callout of two points, and the absent third one is reported as -1 -1.
  EXPECT_EQ(insets->GetCalloutCoordinates(), (FreeText::Callout{1, 2, 3, 4, -1, -1}));
  // Five numbers fit neither two nor three points, so the whole entry counts as absent; the first
  // four are not used.
  EXPECT_EQ(five->GetCalloutCoordinates(), (FreeText::Callout{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(painted->GetCalloutCoordinates(), (FreeText::Callout{20, 20, 60, 60, 100, 290}));
  EXPECT_EQ(fits->GetCalloutCoordinates(), (FreeText::Callout{-1, -1, -1, -1, -1, -1}));

  // Without a border style the width is 1 and the line is solid. The same width holds below for a
  // border style that has no W.
  EXPECT_EQ(fits->GetLineWidth(), 1.0);
  EXPECT_TRUE(fits->GetLineDashPattern().dashes.empty());
  EXPECT_EQ(fits->GetLineDashPattern().phase, 0);
  EXPECT_EQ(insets->GetLineWidth(), 1.0);
  // The dashes are returned although this border style says S, solid; the accessor reports the
  // array and does not look at the style first.
  EXPECT_EQ(insets->GetLineDashPattern().dashes, (Annotation::RealList{3, 2}));
  EXPECT_EQ(five->GetLineWidth(), 3.0);
  EXPECT_TRUE(five->GetLineDashPattern().dashes.empty());

  // RD 1 2 3 4 comes back as its fourth, second, first and third number. The painted entry shows
  // the same with RD 100 250 0 0, which gives 0, 250, 100, 0.
  EXPECT_EQ(insets->GetInnerIndent(), (FreeText::Insets{4, 2, 1, 3}));
  // The insets 6 and 5 add up to 11 on a width of 10. The next entry has 5 and 5, which leaves a
  // box of width 0 and is still accepted, so the limit itself is allowed.
  EXPECT_EQ(CodeOf([&] { five->GetInnerIndent(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(fits->GetInnerIndent(), (FreeText::Insets{0, 0, 5, 5}));
  EXPECT_EQ(painted->GetInnerIndent(), (FreeText::Insets{0, 250, 100, 0}));
  EXPECT_EQ(AtAs<FreeText>(page, kFreeTextExample)->GetInnerIndent(), (FreeText::Insets{0, 0, 0, 0}));
  EXPECT_EQ(painted->GetLineEndingStyle(), FreeText::STYLE_SQUARE);
  EXPECT_EQ(insets->GetLineEndingStyle(), FreeText::STYLE_NONE);

  // -1 removes CL and still sets M; a missing third point writes four numbers.
  const Testing::ClockAndZone clock("UTC", 1768525200);
  insets->SetCalloutCoordinates(-1, -1, -1, -1, -1, -1);
  EXPECT_EQ(insets->GetCalloutCoordinates(), (FreeText::Callout{-1, -1, -1, -1, -1, -1}));
  DateFields fields;
  WString raw;
  insets->GetModificationDate(fields, raw);
  EXPECT_EQ(fields.year, 2026);
  // An x of -1 is enough to drop the third point; its y of 5 is discarded with it.
  fits->SetCalloutCoordinates(0, 0, 10, 10, -1, 5);
  EXPECT_EQ(fits->GetCalloutCoordinates(), (FreeText::Callout{0, 0, 10, 10, -1, -1}));
  // Non-numbers are no coordinates.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The entry held five numbers before. With a NaN as the first coordinate it is removed from the
  // dictionary, as the check of annots[2] in the saved file confirms.
  five->SetCalloutCoordinates(nan, 1, 2, 3, 4, 5);
  EXPECT_EQ(five->GetCalloutCoordinates(), (FreeText::Callout{-1, -1, -1, -1, -1, -1}));
  // Placed here so that the checks on the open document have already run when the tools are
  // missing.
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path out = scratch_ / "geometry-saved.pdf";
  SaveFull(*document, out);
  EXPECT_TRUE(QpdfCheckClean(out));
  EXPECT_EQ(Pike(out, "print('/CL' in annots[1], list(annots[3].CL), '/CL' in annots[2])"),
            "False [0, 0, 10, 10] False\n");
}

// Appearances without text and annotations without any.
TEST_F(FreeTextTest, MissingTextAndMissingAppearance) {
  const auto document = OpenBytes("missing.pdf", FreeTextPdf());
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto bare = AtAs<FreeText>(page, kFreeTextInsets);
  ASSERT_TRUE(bare);
  // Without an appearance the line colour gives another code than the text and interior colours
  // do. Callers that treat a missing appearance as ordinary have to expect both.
  EXPECT_EQ(CodeOf([&] { bare->GetLineColor(30, 3); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { bare->GetTextColor(30, 3); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { bare->GetInteriorColor(30, 3); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { bare->GetTextFromApStream(); }), ERR_OBJECT_NOT_FOUND);
  // The ending is the exception among these accessors: it gives an empty path and throws nothing.
  EXPECT_EQ(bare->GetLineEnding().GetNumberOfElements(), 0u);

  const auto fits = AtAs<FreeText>(page, kFreeTextFits);
  ASSERT_TRUE(fits);
  // With no lines to draw the text colour may be empty, and with no LE entry the ending path may
  // be too. Only the line colour is needed for the edge of the box.
  fits->SaveAppearanceStream({0, 1, 0}, {}, {}, Path(), {});
  EXPECT_EQ(Rgb(fits->GetLineColor(30, 3)), "0 1 0");
  EXPECT_TRUE(fits->GetInteriorColor(30, 3).empty());
  // Now there is an appearance, but one without words, so the code differs from the one above.
  // GetTextFromApStream gives the same code in both cases.
  EXPECT_EQ(CodeOf([&] { fits->GetTextColor(30, 3); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { fits->GetTextFromApStream(); }), ERR_OBJECT_NOT_FOUND);
  // With the default box style an empty interior colour means a white box. The colour entry says
  // white, while GetInteriorColor above reports that no interior was given.
  EXPECT_EQ(Rgb(fits->GetColor(30, 3)), "1 1 1");
  const FormPtr form = fits->GetNormalAppearanceForm();
  ASSERT_TRUE(form.IsNotNull());
  EXPECT_TRUE(form->Resources->Font.empty());
  // Insets of 5 on either side of a Rect 10 wide leave "5 0 0 10 re", a box of width 0 and height
  // 10. There is no border style, so neither `w` nor `d` is written, and `1 g` is the white used
  // for want of an interior colour.
  EXPECT_EQ(ToStdString(form->Data),
            "/R0 gs 0 1 0 RG 1 g 5 0 0 10 re B q 1 0 0 1 0 0 cm 5 0 0 10 re W n 0 g 0 G Q ");
}

// Appearances other programs write: where the normal form lies on the page (its Matrix, then its
// BBox mapped onto Rect), the size of its first Tf, grey levels read as colours, and DS. Then a
// box drawn again at another size, left open and without its edge: no fill, no RG or G, C
// removed.
TEST_F(FreeTextTest, ForeignAppearancesAndOpenBoxes) {
  // Computes /Length from the content, so a changed stream stays consistent with its dictionary.
  // The newline before endstream is not counted.
  const auto form = [](const std::string& entries, const std::string& content) {
    return "<< /Type /XObject /Subtype /Form " + entries + " /Length " + std::to_string(content.size()) +
           " >>\nstream\n" + content + "\nendstream";
  };
  const auto document = OpenBytes(
      "foreign.pdf",
      AnnotationsPdf(
          {"<< /Type /Annot /Subtype /FreeText /Rect [100 300.956 167.977 311] /P {P} /DA (/Helvetica 9 Tf) "
           "/DS (font: Helvetica 9pt; color:#0000FF) /AP << /N {X0} >> >>",
           "<< /Type /Annot /Subtype /FreeText /Rect [246.4 209.1 304.3 229] /P {P} /DA (/Helv 10 Tf 0 g) "
           "/AP << /N {X1} >> >>",
           "<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 60] /P {P} /AP << /N {X2} >> >>"},
          {form("/BBox [0 -10.044 67.977 0]",
                "q 0 -10.044 67.977 10.044 re W n BT /FXF0 9 Tf 0 0 1 rg 0 -8.145 Td (FreeText content) Tj ET Q"),
           form("/BBox [246.4 209.1 304.3 229] /Matrix [1 0 0 1 -246.4 -209.1]",
                "0.5 G 246.9 209.6 56.9 18.9 re S BT /Helv 10 Tf 0.25 g 246.4 219 Td (Hello World) Tj ET"),
           form("/BBox [0 0 50 25]", "BT /Helv 6 Tf 1 2 Td (x) Tj ET")}));
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto typewriter = AtAs<FreeText>(page, 0);
  const auto placed = AtAs<FreeText>(page, 1);
  const auto scaled = AtAs<FreeText>(page, 2);
  ASSERT_TRUE(typewriter && placed && scaled);
  // Maps a point of the form onto the page and prints it. Matrix::Apply returns its result through
  // the last two arguments.
  const auto at = [](const Mosk::Matrix& m, double x, double y) {
    double px = 0, py = 0;
    m.Apply(x, y, px, py);
    return FreeTextNumber(px) + " " + FreeTextNumber(py);
  };
  // The BBox has the size of Rect, so this is a plain shift by 100 and 311: -8.145 + 311 is
  // 302.855.
  EXPECT_EQ(at(typewriter->GetAppearancePlacement(), 0, -8.145), "100 302.855");
  // The form's Matrix takes the BBox to the origin and the mapping onto Rect takes it back again,
  // so the two cancel out.
  EXPECT_EQ(at(placed->GetAppearancePlacement(), 246.4, 219), "246.4 219");
  // A BBox of 50 by 25 on a Rect of 100 by 50 doubles lengths, then 10 is added to both: 1 becomes
  // 12 and 2 becomes 14.
  EXPECT_EQ(at(scaled->GetAppearancePlacement(), 1, 2), "12 14");
  EXPECT_EQ(FreeTextNumber(typewriter->GetAppearanceFontSize()), "9");
  EXPECT_EQ(FreeTextNumber(placed->GetAppearanceFontSize()), "10");
  // The size is the operand of `Tf` as written. The placement doubles this form on the page, yet
  // the answer is 6 and not 12.
  EXPECT_EQ(FreeTextNumber(scaled->GetAppearanceFontSize()), "6");
  EXPECT_EQ(Rgb(typewriter->GetTextColor(30, 3)), "0 0 1");
  EXPECT_EQ(CodeOf([&] { typewriter->GetLineColor(30, 3); }), ERR_WRONG_PARAM);
  // A single grey level is spread over three components, so callers get RGB whichever operator the
  // stream uses.
  EXPECT_EQ(Rgb(placed->GetLineColor(30, 3)), "0.5 0.5 0.5");
  EXPECT_EQ(Rgb(placed->GetTextColor(30, 3)), "0.25 0.25 0.25");
  // Positions are in the form's own coordinates. Applying the placement gives 100 302.855, the
  // page position with which the line is written again further down.
  EXPECT_EQ(Lines(typewriter->GetTextFromApStream()), "FreeText content@0,-8.145;");
  EXPECT_EQ(ToStdString(typewriter->GetDefaultStyle()), "font: Helvetica 9pt; color:#0000FF");
  EXPECT_EQ(ToStdString(placed->GetDefaultStyle()), "");
  EXPECT_TRUE(typewriter->GetColor(30, 3).empty());

  // With both flags off, an empty interior colour means no fill instead of white, and the box is
  // drawn without an edge, so the line colour may be empty too.
  FreeText::BoxStyle open;
  open.fontSize = 9;
  open.whiteWithoutFill = false;
  open.border = false;
  // The new Rect has to be in place before the appearance is written, since the box is taken from
  // it.
  typewriter->SetCoordinates({100, 290, 200, 311});
  typewriter->SaveAppearanceStream({}, {}, {0, 0, 1}, Path(), {{"FreeText content", 100, 302.855}}, open);
  const std::string data = ToStdString(typewriter->GetNormalAppearanceForm()->Data);
  // The box is still put down as a path, but `n` ends it without painting. A fill would show up as
  // a grey level right before the box's first number, 100, which is what the search for " g 100"
  // rules out.
  EXPECT_NE(data.find("re n q"), std::string::npos) << data;
  EXPECT_NE(data.find("/Helv 9 Tf 0 0 1 rg"), std::string::npos) << data;
  EXPECT_EQ(data.find(" g 100"), std::string::npos) << "no fill: " << data;
  EXPECT_EQ(data.find("RG"), std::string::npos) << data;
  EXPECT_EQ(data.find(" G "), std::string::npos) << data;
  EXPECT_TRUE(typewriter->GetColor(30, 3).empty()) << "no C";
  EXPECT_TRUE(typewriter->GetInteriorColor(30, 3).empty());
  EXPECT_EQ(CodeOf([&] { typewriter->GetLineColor(30, 3); }), ERR_WRONG_PARAM);
  EXPECT_EQ(FreeTextNumber(typewriter->GetAppearanceFontSize()), "9");
  // An edge, no fill; a size that is not above 0 is refused.
  open.border = true;
  // The edge is back, so a line colour has to be given again. The box is then stroked with `S`
  // alone, which leaves the inside open.
  placed->SaveAppearanceStream({0.5, 0.5, 0.5}, {}, {0, 0, 0}, Path(), {{"Hello World", 246.4, 219}}, open);
  EXPECT_NE(ToStdString(placed->GetNormalAppearanceForm()->Data).find("re S q"), std::string::npos);
  open.fontSize = 0;
  EXPECT_EQ(CodeOf([&] { placed->SaveAppearanceStream({0, 0, 0}, {}, {0, 0, 0}, Path(), {{"x", 1, 1}}, open); }),
            ERR_WRONG_PARAM);
}

// A second appearance is named R0 again and its predecessor leaves the document.
TEST_F(FreeTextTest, SecondAppearanceReplacesTheFirst) {
  const auto document = OpenBytes("second.pdf", FreeTextPdf());
  const auto freeText = AtAs<FreeText>(*FirstPage(*document), kFreeTextPainted);
  ASSERT_TRUE(freeText);
  freeText->SaveAppearanceStream({0, 0, 0}, {1, 1, 0}, {0, 0, 0}, FreeTextSquareEnding(10, 10, 20),
                                 {{"One", 105, 310}});
  const FormPtr first = freeText->GetNormalAppearanceForm();
  ASSERT_TRUE(first.IsIndirect());
  // The number is noted now because the second call takes this form out of the document.
  const std::int64_t firstNumber = first.GetObjNum();
  freeText->SaveAppearanceStream({0, 0, 0}, {}, {0, 0, 0}, FreeTextSquareEnding(10, 10, 20),
                                 {{"Two", 105, 310}});
  const FormPtr second = freeText->GetNormalAppearanceForm();
  EXPECT_NE(second.GetObjNum(), firstNumber);
  // Names are given afresh for each form, so the count starts again at R0 and does not go on to
  // R1. The entry is written although this annotation has no opacity of its own.
  ASSERT_EQ(second->Resources->ExtGState.size(), 1u);
  EXPECT_EQ(second->Resources->ExtGState.begin()->first, "R0");
  EXPECT_EQ(Lines(freeText->GetTextFromApStream()), "Two@105,310;");
  // Without fill the ending is stroked.
  EXPECT_EQ(FreeTextPathText(freeText->GetLineEnding()), "M 10 10|L 30 10|L 30 30|L 10 30|Z");
  // The rectangle directly after the callout's `s` is the ending, and `S` strokes it. The search
  // covers operator, operands and order in one go.
  EXPECT_NE(ToStdString(second->Data).find(" s 10 10 20 20 re S "), std::string::npos)
      << ToStdString(second->Data);
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  const fs::path out = scratch_ / "second-saved.pdf";
  SaveFull(*document, out);
  EXPECT_TRUE(QpdfCheckClean(out));
  // The one stream with `Tj` is the new appearance. A count of 2 would mean that the first one was
  // left behind in the file.
  EXPECT_EQ(
      Pike(out,
           "print(sum(1 for o in pdf.objects if isinstance(o, pikepdf.Stream) and b'Tj' in o.read_bytes()))\n"
           "print(b'(Two) Tj' in annots[4].AP.N.read_bytes())"),
      "1\nTrue\n");
}

// Each refused call gives its code and leaves the saved file as it was.
TEST_F(FreeTextTest, RefusedAppearancesChangeNothing) {
  // Both dumps of the file are made by qpdf, so nothing of this test is left without it.
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  struct Row {
    const char* name;
    std::size_t entry;
    Annotation::RealList line, interior, text;
    Path ending;
    FreeText::TextLines lines;
    std::int32_t code;
  };
  const Path diamondOpen = FreeTextPathOf({{0, 5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}});
  // Each row spoils one thing and keeps the rest valid, so the code can be traced to one cause.
  // The example has the Square style, so an open diamond does not fit it; the last row fails
  // through its insets of 6 and 5 on a width of 10.
  const Row rows[] = {
      {"no line colour",
       kFreeTextExample,
       {},
       {1, 1, 1},
       {0, 0, 0},
       FreeTextSquareEnding(0, 0, 5),
       {},
       ERR_WRONG_PARAM},
      {"lines without text colour",
       kFreeTextExample,
       {0, 0, 0},
       {1, 1, 1},
       {},
       FreeTextSquareEnding(0, 0, 5),
       {{"x", 1, 1}},
       ERR_WRONG_PARAM},
      {"interior colour of two",
       kFreeTextExample,
       {0, 0, 0},
       {1, 1},
       {},
       FreeTextSquareEnding(0, 0, 5),
       {},
       ERR_WRONG_PARAM},
      {"wrong ending path",
       kFreeTextExample,
       {0, 0, 0},
       {1, 1, 1},
       {0, 0, 0},
       diamondOpen,
       {{"x", 1, 1}},
       ERR_WRONG_FORMAT},
      {"RD wider than Rect",
       kFreeTextFiveCL,
       {0, 0, 0},
       {1, 1, 1},
       {0, 0, 0},
       Path(),
       {{"x", 1, 1}},
       ERR_INCONSISTENCY},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The position of the row in the table keeps the file names apart. This works only while the
    // loop takes the rows by reference; a copy would have an address outside the table.
    const std::string stem = "refused-" + std::to_string(&row - rows);
    const auto document = OpenBytes(stem + ".pdf", FreeTextPdf());
    const auto freeText = AtAs<FreeText>(*FirstPage(*document), row.entry);
    ASSERT_TRUE(freeText);
    const fs::path before = scratch_ / (stem + "-before.pdf");
    const fs::path after = scratch_ / (stem + "-after.pdf");
    // Both files are saved from the same open document, one on either side of the refused call, so
    // a difference between them can only come from that call.
    SaveFull(*document, before);
    EXPECT_EQ(CodeOf([&] {
                freeText->SaveAppearanceStream(row.line, row.interior, row.text, row.ending, row.lines);
              }),
              row.code);
    SaveFull(*document, after);
    const std::string objects = QpdfObjects(before);
    // Guards the comparison below: if the command failed, both dumps would be empty and would
    // count as equal.
    EXPECT_GT(objects.size(), 100u);
    EXPECT_EQ(QpdfObjects(after), objects);
  }
}

// A free text the library adds (no RD, no BS) and one made by Ghostscript's pdfmark get an
// appearance that survives a save and a reopening.
TEST_F(FreeTextTest, NewAndForeignFreeTextsGetAnAppearance) {
  const fs::path out = scratch_ / "made-saved.pdf";
  const FreeText::TextLines lines{{"Made here", 310, 540}, {"and there", 0, -14}};
  {
    const auto document = OpenCopy(TypedData("pdfmark-annotations.pdf"), "made.pdf");
    const PageHandle pageHandle = FirstPage(*document);
    Page& page = *pageHandle;
    // The loop does not stop at the first match, so the last free text on the page is kept.
    std::shared_ptr<FreeText> foreign;
    for (const auto& each : page.EnumerateAnnotations())
      if (auto f = std::dynamic_pointer_cast<FreeText>(each)) foreign = f;
    ASSERT_TRUE(foreign);
    // The file's own LE entry decides which path is accepted. For an open arrow that is three
    // points without a closing element, as built here.
    EXPECT_EQ(foreign->GetLineEndingStyle(), FreeText::STYLE_OPEN_ARROW);
    Path arrow;
    arrow.MoveTo(255, 430);
    arrow.LineTo(250, 420);
    arrow.LineTo(245, 430);
    foreign->SaveAppearanceStream({0, 0, 1}, {1, 1, 0.5}, {0, 0, 1}, arrow, lines);
    // The result of AddAnnotation is handed on to CreateAnnotation to get the typed object. The
    // cast gives null if the annotation made is no free text.
    const auto added =
        std::dynamic_pointer_cast<FreeText>(page.CreateAnnotation(page.AddAnnotation(2, u"new-free")));
    ASSERT_TRUE(added);
    // Sets Rect before the appearance is written, because the box and the form's BBox follow from
    // it.
    added->SetCoordinates({20, 20, 220, 80});
    added->SaveAppearanceStream({1, 0, 0}, {}, {0, 0.5, 0}, Path(), {{"New one", 25, 60}});
    SaveFull(*document, out);
  }
  // Only this check depends on the tools; the reopening below uses the library alone and runs in
  // any case.
  if (HaveOracles()) {
    EXPECT_TRUE(QpdfCheckClean(out));
  }
  const auto document = Open(out);
  std::vector<std::shared_ptr<FreeText>> found;
  for (const auto& each : FirstPage(*document)->EnumerateAnnotations())
    if (auto f = std::dynamic_pointer_cast<FreeText>(each)) found.push_back(f);
  // The order is that of the page's array: the free text from the file first, the added one after
  // it.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(Rgb(found[0]->GetLineColor(30, 3)), "0 0 1");
  EXPECT_EQ(Rgb(found[0]->GetInteriorColor(30, 3)), "1 1 0.5");
  EXPECT_EQ(Rgb(found[0]->GetTextColor(30, 3)), "0 0 1");
  EXPECT_EQ(Lines(found[0]->GetTextFromApStream()), "Made here@310,540;and there@0,-14;");
  EXPECT_EQ(FreeTextPathText(found[0]->GetLineEnding()), "M 255 430|L 250 420|L 245 430");
  EXPECT_EQ(Rgb(found[1]->GetLineColor(30, 3)), "1 0 0");
  EXPECT_TRUE(found[1]->GetInteriorColor(30, 3).empty());
  EXPECT_EQ(Rgb(found[1]->GetTextColor(30, 3)), "0 0.5 0");
  EXPECT_EQ(Lines(found[1]->GetTextFromApStream()), "New one@25,60;");
  EXPECT_EQ(Rgb(found[1]->GetColor(30, 3)), "1 1 1");
}

// Flattened, the appearance is what the peers draw: the text, the fill at an interior pixel,
// and the ending where its path puts it.
TEST_F(FreeTextTest, FlattenedAppearanceMatchesThePeers) {
  if (!HaveOracles() || !Velmora::Testing::HaveTool("pdftoppm") || !Velmora::Testing::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf, pikepdf, poppler-utils or mutool missing";
  const fs::path saved = scratch_ / "painted.pdf";
  {
    const auto document = OpenBytes("painted-source.pdf", FreeTextPdf());
    const PageHandle pageHandle = FirstPage(*document);
    Page& page = *pageHandle;
    // Only the painted one stays on the page: the others carry opacity or no appearance.
    const auto freeText = AtAs<FreeText>(page, kFreeTextPainted);
    ASSERT_TRUE(freeText);
    freeText->SaveAppearanceStream({0, 0, 0}, {0.2, 0.6, 0.9}, {0, 0, 0}, FreeTextSquareEnding(10, 10, 20),
                                   {{"First line", 105, 310}, {"Costs 5\xE2\x82\xAC", 0, -14}});
    SaveFull(*document, saved);
  }
  EXPECT_TRUE(QpdfCheckClean(saved));
  const fs::path single = scratch_ / "painted-single.pdf";
  const fs::path flat = scratch_ / "painted-flat.pdf";
  // Reduces the page to the annotation at index 4, the painted one, so that the colours read later
  // cannot come from its neighbours.
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "/usr/bin/python3 -c " +
      ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\npage=p.pages[0].obj\n"
                 "page.Annots=pikepdf.Array([page.Annots[4]])\np.save(sys.argv[2])\n") +
      " " + ShellQuote(saved) + " " + ShellQuote(single)));
  // qpdf ends with 3 when it succeeded but gave warnings, so that status is accepted besides 0.
  ASSERT_TRUE(Velmora::Testing::ExitsWith(
      "qpdf --flatten-annotations=all " + ShellQuote(single) + " " + ShellQuote(flat), {0, 3}));
  const std::string text = RunCommand("pdftotext " + ShellQuote(flat) + " -");
  EXPECT_NE(text.find("First line"), std::string::npos) << text;
  EXPECT_NE(text.find("Costs 5\xE2\x82\xAC"), std::string::npos) << text;  // the Euro sign at its code, 160
  int status = -1;
  // The script finds the renderer under test through the PDFRENDER variable. Its error output is
  // merged in, so that a failure shows the reason along with the status.
  const std::string compared =
      RunCommand("PDFRENDER=" + ShellQuote(QUARLIN_PDFRENDER) + " " +
                     ShellQuote(fs::path(QUARLIN_SOURCE_DIR) / "tests/tools/rendercompare") + " -r 144 " +
                     ShellQuote(flat) + " 2>&1",
                 &status);
  EXPECT_EQ(status, 0) << compared;
  // Pixels at 144 dpi of the 400-point page: the box interior at (280, 260), the ending's
  // centre at (20, 20) and a point outside it at (45, 20), in each renderer.
  const std::string pixels = RunCommand(
      "/usr/bin/python3 -c " +
      ShellQuote(
          "import subprocess,sys,tempfile,os\nfrom PIL import Image\n"
          "src, ours = sys.argv[1], sys.argv[2]\nd = tempfile.mkdtemp()\n"
          "subprocess.run([ours, '-r', '144', src, d + '/o'], check=True, capture_output=True)\n"
          "subprocess.run(['pdftoppm', '-r', '144', '-png', '-singlefile', src, d + '/p'], check=True)\n"
          "subprocess.run(['mutool', 'draw', '-q', '-r', '144', '-o', d + '/m.png', src, '1'], check=True)\n"
          "import glob\n"
          "for name in [sorted(glob.glob(d + '/o*.png'))[0], d + '/p.png', d + '/m.png']:\n"
          "  im = Image.open(name).convert('RGB')\n"
          "  print(' '.join('%d,%d,%d' % im.getpixel((x * 2, (400 - y) * 2)) for x, y in "
          "[(280, 260), (20, 20), (45, 20)]))\n") +
      " " + ShellQuote(flat) + " " + ShellQuote(QUARLIN_PDFRENDER));
  // Allows 3 levels per channel for rounding and colour handling in different renderers. A text
  // that does not hold three numbers, the empty one included, gives false.
  const auto near = [](const std::string& got, int r, int g, int b) {
    int gr = -1, gg = -1, gb = -1;
    if (std::sscanf(got.c_str(), "%d,%d,%d", &gr, &gg, &gb) != 3) return false;
    return std::abs(gr - r) <= 3 && std::abs(gg - g) <= 3 && std::abs(gb - b) <= 3;
  };
  std::istringstream lines(pixels);
  std::string line;
  // Without this count a script that printed nothing would pass, since the loop body with its
  // checks would not run at all.
  int renderers = 0;
  while (std::getline(lines, line)) {
    ++renderers;
    std::istringstream items(line);
    std::string interior, ending, outside;
    items >> interior >> ending >> outside;
    // The interior colour 0.2 0.6 0.9 times 255 is 51, 153 and 229.5, rounded to 230. The box runs
    // from 100 to 300 and from 250 to 330, and the pixel lies in its lower right part, clear of
    // the words.
    EXPECT_TRUE(near(interior, 51, 153, 230)) << line;
    // The callout line starts at this very point, 20 20. The ending is painted after it and covers
    // it, so the fill shows here and not the black of the line.
    EXPECT_TRUE(near(ending, 51, 153, 230)) << line;
    EXPECT_TRUE(near(outside, 255, 255, 255)) << line;
  }
  EXPECT_EQ(renderers, 3) << pixels;
}

// Hostile values: CL of huge numbers, an appearance of 10^5 operators, lines of 10^5
// characters.
TEST_F(FreeTextTest, HostileValuesStayBounded) {
  std::string big = "1 0 0 RG\n0.5 0.5 0.5 rg\n";
  // The colours are set before these operators and used after them, so the accessors have to carry
  // the state across the whole list to give the right answers.
  for (int i = 0; i < 100000; ++i) big += "0 0 m\n";
  big += "0 0 100 100 re f\nBT /F1 12 Tf 0 0 1 rg 1 2 Td (x) Tj ET\n";
  const std::string pdf = AnnotationsPdf(
      {"<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /P {P} /LE /Circle /AP << /N {X0} >> >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /P {P} /LE /Diamond >>"},
      {Testing::FormXObject(big)});
  const auto document = OpenBytes("hostile.pdf", pdf);
  const PageHandle pageHandle = FirstPage(*document);
  Page& page = *pageHandle;
  const auto heavy = AtAs<FreeText>(page, 0);
  ASSERT_TRUE(heavy);
  EXPECT_EQ(Rgb(heavy->GetLineColor(30, 3)), "1 0 0");
  EXPECT_EQ(Rgb(heavy->GetTextColor(30, 3)), "0 0 1");
  EXPECT_EQ(Rgb(heavy->GetInteriorColor(30, 3)), "0.5 0.5 0.5");
  EXPECT_EQ(Lines(heavy->GetTextFromApStream()), "x@1,2;");
  // The style is Circle, but the stream has no `s` to mark the end of a callout, so the ending is
  // empty and no error is raised.
  EXPECT_EQ(heavy->GetLineEnding().GetNumberOfElements(), 0u);

  const auto wide = AtAs<FreeText>(page, 1);
  ASSERT_TRUE(wide);
  // The first coordinate is an ordinary number, so the callout is kept and the NaN in third place
  // is replaced on writing. A NaN in first place would remove the entry, as CalloutBorderAndInsets
  // shows.
  wide->SetCalloutCoordinates(1e300, 1e300, std::numeric_limits<double>::quiet_NaN(), 1e300, 1e300, -0.0);
  // The path starts at 1e300 0 and its fifth point is 5 0, so it does not meet itself. It is
  // accepted all the same: the kinds and the order of the elements count, not whether the points
  // agree.
  Path diamond = FreeTextPathOf({{0, 1e300, 0}, {1e300, 1e300}, {1, -1e300}, {0, 5}, {5, 0}, kZ});
  std::string longText(100000, 'A');
  longText += "\xE2\x82\xAC";  // above U+00FF, in the font's Differences
  const Error failure = QuarlinTest::ErrorOf([&] {
    wide->SaveAppearanceStream({0, 0, 0}, {1, 1, 1}, {0, 0, 0}, diamond,
                               {{ToString(longText), 1e300, -1e300}});
  });
  // Code 0 means that nothing was thrown. It is asserted, because the checks below read what the
  // call has written.
  ASSERT_EQ(failure.GetCode(), 0) << failure.GetFunction() << " " << failure.GetSecondaryCode();
  const auto lines = wide->GetTextFromApStream();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(ToStdString(lines[0].text), longText);
  EXPECT_EQ(wide->GetLineEnding().GetNumberOfElements(), 6u);
  // Saved and reopened, the annotation still reads.
  const fs::path out = scratch_ / "hostile-saved.pdf";
  SaveFull(*document, out);
  const auto reopened = Open(out);
  const auto back = AtAs<FreeText>(*FirstPage(*reopened), 1);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetCalloutCoordinates()[2], 0);  // the NaN is written as 0
  // The size counts UTF-8 bytes: 100000 letters and three for the Euro sign, 100003 in all.
  EXPECT_EQ(back->GetTextFromApStream().at(0).text.size(), longText.size());
}

// What an appearance draws its words with, read through the graphics state at its first shown
// text: q and Q, colour spaces, the text matrix and cm; a text object that shows nothing is
// passed over; the font dictionary when the form's resources hold it. A colour set for the
// words is no fill of the box; one a path is filled with is.
TEST_F(FreeTextTest, DrawnTextFollowsTheGraphicsState) {
  // The resources hold F0 alone, so a row that selects another font has a name to report but no
  // dictionary.
  const auto form = [](const std::string& content) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F0 << /Type /Font "
           "/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  const struct {
    const char* content;
    const char* size;  // "-" when no words are drawn
    const char* fill;
    const char* font;
    bool dictionary;
    const char* boxFill;
  } rows[] = {
      {"BT /F0 9 Tf 2 5 Td (x) Tj ET", "9", "0 0 0", "F0", true, ""},
      {"0 0 1 rg BT /F0 9 Tf 1 0 0 rg ET q 0 1 0 rg Q BT (x) Tj ET", "9", "1 0 0", "F0", true, ""},
      {"q 0.5 g BT /Other 22 Tf ET Q BT /F0 8 Tf 2 0 0 2 0 0 Tm (x) Tj ET", "16", "0 0 0", "F0", true, ""},
      {"2 0 0 3 0 0 cm /DeviceRGB cs 1 0 0 sc BT /Other 4 Tf (x) ' ET", "12", "1 0 0", "Other", false, ""},
      {"/Pattern cs /P0 scn BT /F0 9 Tf [(x)] TJ ET", "9", "", "F0", true, ""},
      {"q 0.5 0 0.5 rg BT /F0 22 Tf 14 40 Td (x) Tj ET Q", "22", "0.5 0 0.5", "F0", true, ""},
      {"q 0 0 1 rg 0 0 10 10 re f Q BT /F0 9 Tf ET", "-", "", "", false, "0 0 1"},
  };
  std::vector<std::string> annots, forms;
  // Annotation and form share the index, so the loop further down can compare annotation i with
  // row i.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    annots.push_back("<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 30] /P {P} /AP << /N {X" +
                     std::to_string(i) + "} >> >>");
    forms.push_back(form(rows[i].content));
  }
  const auto document = OpenBytes("drawn.pdf", AnnotationsPdf(annots, forms));
  const PageHandle pageHandle = FirstPage(*document);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].content);
    const auto annotation = AtAs<FreeText>(*pageHandle, static_cast<std::int32_t>(i));
    ASSERT_TRUE(annotation);
    const FreeText::DrawnText drawn = annotation->GetDrawnText();
    // The size is looked at only when words are drawn; otherwise the row's "-" stands for none.
    EXPECT_EQ(drawn.drawsText ? FreeTextNumber(drawn.fontSize) : "-", rows[i].size);
    EXPECT_EQ(Rgb(drawn.fill), rows[i].fill);
    EXPECT_EQ(ToStdString(drawn.fontName), rows[i].font);
    EXPECT_EQ(drawn.font.IsNotNull(), rows[i].dictionary);
    EXPECT_EQ(Rgb(annotation->GetInteriorColor(30, 3)), rows[i].boxFill);
  }
}

// The colour an appearance paints its words with, set through a colour space its resources
// name (cs, then sc or scn) or through a device operator, is the colour the renderer paints:
// the pixel of a square filled the same way with the same resources. A colour the renderer
// refuses leaves the one before; a pattern leaves the colour unknown.
TEST_F(FreeTextTest, DrawnColourIsTheColourTheRendererPaints) {
  // An RGB profile that is not sRGB (wide primaries, gamma 1.8), so that its colours change on
  // the way to the screen.
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  // One curve serves all three channels, so it is released once, after the profile made from it
  // has been closed.
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // The first call has no buffer and only reports the size needed; the second fills a string of
  // that size.
  ASSERT_TRUE(cmsSaveProfileToMem(wide, nullptr, &size));
  std::string icc(size, '\0');
  ASSERT_TRUE(cmsSaveProfileToMem(wide, icc.data(), &size));
  cmsCloseProfile(wide);
  cmsFreeToneCurve(gamma);

  // {X0} is the profile stream, the first of the extra objects. The forms therefore start at {X1},
  // which is why the loop below adds 1 to the row number.
  const std::string resources =
      "/ColorSpace << /Cs1 [/ICCBased {X0}] /Cs2 /DeviceRGB /Cs3 [/CalRGB << /WhitePoint [0.9505 1 1.089] "
      "/Gamma [1.8 1.8 1.8] /Matrix [0.5767 0.2973 0.0270 0.1856 0.6273 0.0707 0.1882 0.0752 0.9911] >>] "
      "/Cs4 [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
      "/Cs5 [/Indexed /DeviceRGB 1 <FF000033CC66>] "
      "/Cs6 [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.1 0.8 0 0.1] "
      "/N 1 >>] /Cs7 [/Pattern /DeviceRGB] >>";
  const struct {
    const char* colour;
    bool known;
  } rows[] = {
      {"/Cs1 cs 0.528 0.307 0.995 sc", true},
      {"/Cs2 cs 0.528 0.307 0.995 sc", true},
      {"/Cs3 cs 0.528 0.307 0.995 scn", true},
      {"/Cs4 cs 50 40 -60 sc", true},
      {"/Cs5 cs 1 sc", true},
      {"/Cs6 cs 0.7 scn", true},
      {"/Cs1 cs", true},                       // the space's initial colour
      {"0 0 1 rg /Cs1 cs 0.2 0.4 sc", true},   // two operands: refused, the initial colour stays
      {"0 0 1 rg /Nope cs 1 0 0 sc", true},    // no such space: the blue stays
      {"0.1 0.6 0 0.2 k", true},
      {"/DeviceCMYK cs 0 1 1 0 sc", true},
      {"0.3 g", true},
      {"/Cs7 cs 1 0 0 /P0 scn", false},
  };
  std::vector<std::string> annots;
  // N is 3 to agree with the three channels of the profile. The length is taken from the string's
  // size, because the binary data may contain null bytes.
  std::vector<std::string> extras = {"<< /N 3 /Length " + std::to_string(icc.size()) + " >>\nstream\n" + icc +
                                     "\nendstream"};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    annots.push_back("<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 30] /P {P} /AP << /N {X" +
                     std::to_string(i + 1) + "} >> >>");
    const std::string content = std::string(rows[i].colour) + " BT /F0 9 Tf 2 5 Td (x) Tj ET";
    extras.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F0 << /Type "
                     "/Font /Subtype /Type1 /BaseFont /Helvetica >> >> " +
                     resources + " >> /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream");
  }
  const auto document = OpenBytes("colours.pdf", AnnotationsPdf(annots, extras));
  const PageHandle pageHandle = FirstPage(*document);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].colour);
    const auto annotation = AtAs<FreeText>(*pageHandle, i);
    ASSERT_TRUE(annotation);
    const FreeText::DrawnText drawn = annotation->GetDrawnText();
    ASSERT_TRUE(drawn.drawsText);
    // A pattern has no single colour to compare with a pixel, so here it is enough that the fill
    // is reported as empty.
    if (!rows[i].known) {
      EXPECT_TRUE(drawn.fill.empty()) << Rgb(drawn.fill);
      continue;
    }
    ASSERT_EQ(drawn.fill.size(), 3u);
    const auto form = annotation->GetNormalAppearanceForm();
    // The row's own operators fill the whole of a 10 by 10 raster with the resources of the same
    // form, so both sides resolve the colour space names alike. The fill lies between 0 and 1 and
    // is scaled by 255; one level of difference is left for rounding.
    const Velmora::Testing::Raster square = Velmora::Testing::RenderContent(
        document->GetCore(), std::string(rows[i].colour) + " 0 0 10 10 re f", 10, 10,
        Velmora::Testing::RasterKind::Rgb, form->Resources);
    ASSERT_FALSE(square.Empty());
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(drawn.fill[c] * 255, square.Pixel(5, 5)[c], 1.0) << "channel " << c << ": " << Rgb(drawn.fill);
  }
  // The profile's purple is not the same numbers in sRGB: the words' colour was converted.
  const FreeText::DrawnText purple = AtAs<FreeText>(*pageHandle, 0)->GetDrawnText();
  // The loop above would also pass if both sides left the numbers as they were. A clear shift in
  // red and green against 0.528 and 0.307 rules that out.
  EXPECT_GT(std::abs(purple.fill[0] - 0.528) + std::abs(purple.fill[1] - 0.307), 0.05) << Rgb(purple.fill);
}

// A box with Rotate 90 gets a form whose BBox is the turned box and whose Matrix turns it back
// onto Rect; its words are placed in the turned frame. The file's font is kept when it can show
// the words, Helvetica is written when it cannot; Rotate values that are no quarter turn count
// as none.
TEST_F(FreeTextTest, TurnedBoxesAndTheFileFont) {
  const std::string content = "BT /F0 9 Tf 0 0 1 rg 2 5 Td (x) Tj ET";
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 160 40] /Matrix [0 1 -1 0 0 0] /Resources << /Font << /F0 "
      "<< "
      "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> /Length " +
      std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  const auto document = OpenBytes(
      "turned.pdf",
      AnnotationsPdf(
          {"<< /Type /Annot /Subtype /FreeText /Rect [400 300 440 460] /Rotate 90 /P {P} /AP << /N {X0} "
           ">> >>",
           "<< /Type /Annot /Subtype /FreeText /Rect [10 10 50 30] /Rotate -270 /P {P} >>",
           "<< /Type /Annot /Subtype /FreeText /Rect [10 10 50 30] /Rotate 45 /P {P} >>",
           "<< /Type /Annot /Subtype /FreeText /Rect [10 10 50 30] /Rotate /Ninety /P {P} >>"},
          {form}));
  const PageHandle pageHandle = FirstPage(*document);
  const auto turned = AtAs<FreeText>(*pageHandle, 0);
  ASSERT_TRUE(turned);
  // A rotation is brought into the range of one turn, so -270 counts as 90. An angle of 45 and a
  // name in place of a number both give 0.
  EXPECT_EQ(turned->GetRotation(), 90);
  EXPECT_EQ(AtAs<FreeText>(*pageHandle, 1)->GetRotation(), 90);
  EXPECT_EQ(AtAs<FreeText>(*pageHandle, 2)->GetRotation(), 0);
  EXPECT_EQ(AtAs<FreeText>(*pageHandle, 3)->GetRotation(), 0);
  // The frame: the turned box's lower left corner is Rect's lower right one, its x axis runs up.
  const Mosk::Matrix frame = FreeText::RotatedTextFrame({400, 300, 440, 460}, 90);
  double x = 0, y = 0;
  frame.Apply(440, 300, x, y);
  EXPECT_EQ(FreeTextNumber(x) + " " + FreeTextNumber(y), "0 0");
  frame.Apply(440, 310, x, y);
  EXPECT_EQ(FreeTextNumber(x) + " " + FreeTextNumber(y), "10 0");

  const FreeText::DrawnText drawn = turned->GetDrawnText();
  FreeText::BoxStyle style;
  style.fontSize = 9;
  style.whiteWithoutFill = false;
  style.border = false;
  // Name and dictionary come from the appearance now in place, so the new one can go on using the
  // font the file already has.
  style.fontName = drawn.fontName;
  style.font = drawn.font;
  // The new Rect is 50 wide and 180 high. Turned, it becomes a BBox of 180 by 50, starting at 0 0.
  turned->SetCoordinates({400, 300, 450, 480});
  turned->SaveAppearanceStream({}, {}, {0, 0, 1}, Path(), {{"Words \xc3\xa9t\xc3\xa9", 2, 36}}, style);
  auto written = turned->GetNormalAppearanceForm();
  const auto& box = *written->BBox;
  EXPECT_EQ(FreeTextNumber(box.LLx.ToDouble()) + " " + FreeTextNumber(box.LLy.ToDouble()) + " " +
                FreeTextNumber(box.URx.ToDouble()) + " " + FreeTextNumber(box.URy.ToDouble()),
            "0 0 180 50");
  std::string matrix;
  for (const double v : written->Matrix) matrix += FreeTextNumber(v) + " ";
  // The matrix takes 0 0 to 450 300, the lower right corner of Rect, and 180 50 to 400 480, the
  // upper left one, so the turned box covers Rect exactly.
  EXPECT_EQ(matrix, "0 1 -1 0 450 300 ");
  std::string data = ToStdString(written->Data);
  // A result of 0 from rfind with start 0 means that the data begins with this text. The operator
  // is the inverse of the form's Matrix: 450 300 goes to 0 0.
  EXPECT_EQ(data.rfind("0 -1 1 0 -300 450 cm", 0), 0u) << "page space into the frame first: " << data;
  // The words keep the position 2 36 given to the call, which is already in the turned frame. Each
  // accented letter is one byte, E9, as WinAnsi has it, and no longer two as in UTF-8.
  EXPECT_NE(data.find("/F0 9 Tf 0 0 1 rg 2 36 Td (Words \xe9t\xe9) Tj"), std::string::npos) << data;
  EXPECT_TRUE(turned->GetDrawnText().font.IsNotNull());
  // A letter WinAnsi has no code for: Helvetica with the library's own encoding.
  turned->SaveAppearanceStream({}, {}, {0, 0, 1}, Path(),
                               {{"\xc5\x81"
                                 "odz",
                                 2, 36}},
                               style);
  // The style still names F0, yet one letter without a code is enough to switch the whole
  // appearance to Helv. F0 must not be named anywhere in the stream then.
  data = ToStdString(turned->GetNormalAppearanceForm()->Data);
  EXPECT_NE(data.find("/Helv 9 Tf"), std::string::npos) << data;
  EXPECT_EQ(data.find("/F0"), std::string::npos) << data;
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
