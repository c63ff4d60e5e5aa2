// Ink, circle, square, line, polygon and polyline annotations: what they read, the errors
// of their accessors, and the geometry setters through a save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/dal/circle.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/line.h"
#include "pdf/dal/polygon.h"
#include "pdf/dal/polyline.h"
#include "pdf/dal/square.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;

// Entries of ShapesPdf.
enum ShapeEntry : std::size_t {
  // The values are positions in the page's Annots and must follow the order of the list in
  // ShapesPdf. A new entry belongs at the end, because the Python check further down also uses the
  // bare numbers 0, 8 and 10.
  kShapeInk = 0,
  kShapeInkBare,
  kShapeInkOdd,
  kShapeSquareRd,
  kShapeCircleExact,
  kShapeCircleWide,
  kShapeSquareHigh,
  kShapeSquareNegative,
  kShapeLine,
  kShapeLineBare,
  kShapePolygon,
  kShapePolygonOdd,
  kShapePolyLine,
  kShapePolygonDimension,
  kShapeSquareBorderArray,
  kShapeLineBorderArray,
};

// Builds one page whose annotations each carry a particular set of entries, good or malformed, for
// the rows below. {P} and {X0} are placeholders, the latter for the single form passed as the
// second argument.
std::string ShapesPdf() {
  return AnnotationsPdf(
      {
          "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /P {P} /InkList [[10 20 30 40] []] /BS << /W 2 /S "
          "/D /D [3 1] >> /AP << /N {X0} >> /M (D:20200101000000Z) >>",
          "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /P {P} /InkList [] >>",
          "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /P {P} /InkList [[1 2 3]] >>",
          "<< /Type /Annot /Subtype /Square /Rect [0 0 100 50] /P {P} /RD [1 2 3 4] /IC [1 0 0] /BS << /W -1 "
          ">> >>",
          "<< /Type /Annot /Subtype /Circle /Rect [0 0 4 10] /P {P} /RD [2 0 2 0] /IC [0.5] /BS << /W 0 /S "
          "/I "
          ">> >>",
          "<< /Type /Annot /Subtype /Circle /Rect [0 0 4 10] /P {P} /RD [3 0 2 0] /IC [1 0] >>",
          "<< /Type /Annot /Subtype /Square /Rect [0 0 100 5] /P {P} /RD [0 3 0 3] /IC [0 0 0 0 0] >>",
          "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /P {P} /RD [-2 1 1 1] >>",
          "<< /Type /Annot /Subtype /Line /Rect [0 0 100 100] /P {P} /L [100 50 10 20] /LL 15 /LLE 2.5 /LE "
          "[/OpenArrow /Slash] /IC [0 0 1] /BS << /W 3 /S /B >> /AP << /N {X0} >> >>",
          "<< /Type /Annot /Subtype /Line /Rect [0 0 100 100] /P {P} /LE [/Circle] >>",
          "<< /Type /Annot /Subtype /Polygon /Rect [0 0 100 100] /P {P} /Vertices [0 0 10 0 10 10] /IT "
          "/PolygonCloud /AP << /N {X0} >> >>",
          "<< /Type /Annot /Subtype /Polygon /Rect [0 0 100 100] /P {P} /Vertices [0 0 10] /IT "
          "/PolyLineDimension >>",
          "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 100 100] /P {P} /Vertices [1 2 3 4] /LE [/Square "
          "/Circle] /BS << /S /U >> /AP << /N {X0} >> >>",
          "<< /Type /Annot /Subtype /Polygon /Rect [0 0 100 100] /P {P} /IT /PolygonDimension >>",
          "<< /Type /Annot /Subtype /Square /Rect [0 0 100 100] /P {P} /Border [0 0 5] >>",
          "<< /Type /Annot /Subtype /Line /Rect [0 0 100 100] /P {P} /L [0 0 9 9] /Border [0 0 3] /BS << /W "
          "2 >> >>",
      },
      {Testing::FormXObject("0 0 1 RG 0 0 m 20 20 l S")});
}

// Opens the shapes document afresh for each test, so the setters in one test can't disturb what
// another reads.
class ShapeAnnotationTest : public AnnotationHandleTest {
 protected:
  void SetUp() override {
    AnnotationHandleTest::SetUp();
    document_ = OpenBytes("shapes.pdf", ShapesPdf());
    page_ = FirstPage(*document_);
  }
  void TearDown() override {
    // The page handle is let go before the document it came from, and both before the base class
    // tears down.
    page_.reset();
    document_.reset();
    AnnotationHandleTest::TearDown();
  }

  // Declared ahead of page_ so that destruction, which runs in reverse order, also drops the page
  // first.
  std::unique_ptr<Document> document_;
  PageHandle page_;
};

TEST_F(ShapeAnnotationTest, FactoryMakesEachShapeClass) {
  Page& page = *page_;
  EXPECT_TRUE(AtAs<Ink>(page, kShapeInk));
  EXPECT_TRUE(AtAs<Square>(page, kShapeSquareRd));
  EXPECT_TRUE(AtAs<Circle>(page, kShapeCircleExact));
  EXPECT_TRUE(AtAs<Line>(page, kShapeLine));
  EXPECT_TRUE(AtAs<Polygon>(page, kShapePolygon));
  EXPECT_TRUE(AtAs<PolyLine>(page, kShapePolyLine));
  // The count ties the list in ShapesPdf to the 16 names of ShapeEntry.
  EXPECT_EQ(page.EnumerateAnnotations().size(), 16u);
}

TEST_F(ShapeAnnotationTest, InkStrokes) {
  Page& page = *page_;
  const auto strokes = AtAs<Ink>(page, kShapeInk)->GetLines();
  // InkList [[10 20 30 40] []] gives two strokes: numbers are paired into points, and an empty
  // stroke is kept as an empty list.
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0], (ShapePointList{{10, 20}, {30, 40}}));
  EXPECT_TRUE(strokes[1].empty());
  EXPECT_TRUE(AtAs<Ink>(page, kShapeInkBare)->GetLines().empty());
  // Three numbers leave an x without its y. This surfaces as a standard library exception, unlike
  // the error code a polygon gives for the same fault.
  EXPECT_THROW(AtAs<Ink>(page, kShapeInkOdd)->GetLines(), std::out_of_range);
}

TEST_F(ShapeAnnotationTest, InnerIndentRows) {
  Page& page = *page_;
  using Indent = std::array<double, 4>;
  // The result isn't in RD's order: [1 2 3 4] comes back as {4, 2, 1, 3}, that is the fourth,
  // second, first and third number.
  EXPECT_EQ(AtAs<Square>(page, kShapeSquareRd)->GetInnerIndent(), (Indent{4, 2, 1, 3}));
  EXPECT_EQ(AtAs<Circle>(page, kShapeCircleExact)->GetInnerIndent(), (Indent{0, 0, 2, 2}));  // exactly fits
  // The indents may use up the box but not exceed it. In a width of 4, 2 + 2 fits exactly while 3
  // + 2 = 5 is refused; in a height of 5, 3 + 3 = 6 is refused as well.
  EXPECT_EQ(CodeOf([&] { AtAs<Circle>(page, kShapeCircleWide)->GetInnerIndent(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { AtAs<Square>(page, kShapeSquareHigh)->GetInnerIndent(); }), ERR_INCONSISTENCY);
  // RD starts with -2 here, and the negative indent is read as 0 in the third place of the result.
  EXPECT_EQ(AtAs<Square>(page, kShapeSquareNegative)->GetInnerIndent(), (Indent{1, 1, 0, 1}));
  // A square handle over a circle dictionary reads the square's part, which has no RD.
  const auto circleAsSquare = std::make_shared<Square>(At(page, kShapeCircleExact)->GetDictionary(),
                                                       page.GetDictionary(), page.GetCore());
  // Four times -1 marks a missing RD, which can't be mistaken for a real indent because negative
  // ones are read as 0.
  EXPECT_EQ(circleAsSquare->GetInnerIndent(), (Indent{-1, -1, -1, -1}));
}

// The border accessors: width, dash pattern and style, with their errors.
TEST_F(ShapeAnnotationTest, BorderAccessorRows) {
  Page& page = *page_;
  const auto ink = AtAs<Ink>(page, kShapeInk);
  EXPECT_EQ(ink->GetLineWidth(), 2.0);
  EXPECT_EQ(ink->GetLineDashPattern().dashes, (std::vector<double>{3, 1}));
  EXPECT_EQ(ink->GetLineDashPattern().phase, 0.0);
  EXPECT_EQ(ink->GetBorderStyle(), 1);
  const auto bare = AtAs<Ink>(page, kShapeInkBare);
  // Without BS and Border the width falls back to 1, but dash pattern and style have no fallback
  // and raise two different errors.
  EXPECT_EQ(bare->GetLineWidth(), 1.0);
  EXPECT_EQ(CodeOf([&] { bare->GetLineDashPattern(); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { bare->GetBorderStyle(); }), ERR_NOT_INITIALIZED);
  // This square's BS has W -1, and a negative width is an error instead of being replaced by the
  // default.
  EXPECT_EQ(CodeOf([&] { AtAs<Square>(page, kShapeSquareRd)->GetLineWidth(); }), ERR_PDF_SYNTAX);
  const auto circle = AtAs<Circle>(page, kShapeCircleExact);
  // A width of 0 is a real value and must not turn into the default of 1.
  EXPECT_EQ(circle->GetLineWidth(), 0.0);
  EXPECT_EQ(circle->GetBorderStyle(), 3);
  // BS is there but has no D, which gives an empty pattern; only a missing BS raises the error
  // seen above.
  EXPECT_TRUE(circle->GetLineDashPattern().dashes.empty());
  EXPECT_EQ(AtAs<Line>(page, kShapeLine)->GetLineWidth(), 3.0);
  EXPECT_EQ(AtAs<Line>(page, kShapeLine)->GetBorderStyle(), 2);
  EXPECT_EQ(AtAs<PolyLine>(page, kShapePolyLine)->GetBorderStyle(), 4);
  // BS holds just a style here, so the width again falls back to 1.
  EXPECT_EQ(AtAs<PolyLine>(page, kShapePolyLine)->GetLineWidth(), 1.0);
  // Without BS the Border array gives the width; BS wins over it.
  EXPECT_EQ(AtAs<Square>(page, kShapeSquareBorderArray)->GetLineWidth(), 5.0);
  EXPECT_EQ(AtAs<Line>(page, kShapeLineBorderArray)->GetLineWidth(), 2.0);
  EXPECT_EQ(CodeOf([&] { AtAs<Polygon>(page, kShapePolygon)->GetBorderStyle(); }), ERR_NOT_INITIALIZED);
}

TEST_F(ShapeAnnotationTest, InteriorColourRows) {
  Page& page = *page_;
  const auto red = AtAs<Square>(page, kShapeSquareRd)->GetInteriorColor(30, 3);
  ASSERT_EQ(red.size(), 3u);
  // The tolerance leaves room for rounding in a colour conversion.
  EXPECT_NEAR(red[0], 1, 0.02);
  EXPECT_NEAR(red[1], 0, 0.02);
  EXPECT_EQ(AtAs<Circle>(page, kShapeCircleExact)->GetInteriorColor(20, 1).size(), 1u);
  // The number of components follows the requested space and not IC: three numbers in the file
  // come back as four.
  EXPECT_EQ(AtAs<Line>(page, kShapeLine)->GetInteriorColor(40, 6).size(), 4u);
  // IC with two numbers, and below with five, fits no colour space of one, three or four
  // components and counts as damaged.
  EXPECT_EQ(CodeOf([&] { AtAs<Circle>(page, kShapeCircleWide)->GetInteriorColor(30, 3); }),
            ERR_PDF_OBJECT_DAMAGED);
  EXPECT_EQ(CodeOf([&] { AtAs<Square>(page, kShapeSquareHigh)->GetInteriorColor(30, 3); }),
            ERR_PDF_OBJECT_DAMAGED);
  // Without IC neither argument is looked at.
  EXPECT_TRUE(AtAs<Square>(page, kShapeSquareNegative)->GetInteriorColor(99, 0).empty());
  // The same 99 that was ignored on the square without IC is refused here, where there is a colour
  // to convert.
  EXPECT_EQ(CodeOf([&] { AtAs<Square>(page, kShapeSquareRd)->GetInteriorColor(99, 3); }), ERR_WRONG_PARAM);
}

TEST_F(ShapeAnnotationTest, LineAndPolygonRows) {
  Page& page = *page_;
  const auto line = AtAs<Line>(page, kShapeLine);
  EXPECT_EQ(line->GetLineCoordinates(), (Line::Coordinates{100, 50, 10, 20}));
  EXPECT_EQ(line->GetLeaderLineLength(), 15.0);
  EXPECT_EQ(line->GetLeaderLineExtensionLength(), 2.5);
  // Both start at -1, which isn't among the expected results, so an output that was never written
  // would fail the checks.
  std::int32_t start = -1, end = -1;
  line->GetLineEnding(start, end);
  // OpenArrow reads as 3 and Slash as 9. The later rows add Square as 0, Circle as 1 and None as
  // 5.
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 9);
  const auto bare = AtAs<Line>(page, kShapeLineBare);
  // A missing L reads as four zeros, whereas the missing leader line entries raise an error.
  EXPECT_EQ(bare->GetLineCoordinates(), (Line::Coordinates{0, 0, 0, 0}));
  EXPECT_EQ(CodeOf([&] { bare->GetLeaderLineLength(); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(CodeOf([&] { bare->GetLeaderLineExtensionLength(); }), ERR_OBJECT_NOT_FOUND);
  bare->GetLineEnding(start, end);  // LE of one name: both ends None
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 5);

  const auto polygon = AtAs<Polygon>(page, kShapePolygon);
  EXPECT_EQ(polygon->GetPoints(), (ShapePointList{{0, 0}, {10, 0}, {10, 10}}));
  // PolygonCloud is 1 and PolygonDimension 2. An intent meant for polylines is a syntax error on a
  // polygon, as the odd entry shows.
  EXPECT_EQ(polygon->GetIntent(), 1);
  EXPECT_EQ(AtAs<Polygon>(page, kShapePolygonDimension)->GetIntent(), 2);
  EXPECT_TRUE(AtAs<Polygon>(page, kShapePolygonDimension)->GetPoints().empty());
  const auto odd = AtAs<Polygon>(page, kShapePolygonOdd);
  // Vertices [0 0 10] can't be split into pairs; a missing Vertices, by contrast, simply gives no
  // points.
  EXPECT_EQ(CodeOf([&] { odd->GetPoints(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { odd->GetIntent(); }), ERR_PDF_SYNTAX);

  const auto polyline = AtAs<PolyLine>(page, kShapePolyLine);
  EXPECT_EQ(polyline->GetPoints(), (ShapePointList{{1, 2}, {3, 4}}));
  polyline->GetLineEnding(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1);
  const auto polygonLine =
      std::make_shared<PolyLine>(polygon->GetDictionary(), page.GetDictionary(), page.GetCore());
  polygonLine->GetLineEnding(start, end);  // the polyline part of a polygon: no LE
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 5);
}

// Every setter removes AP and sets M; an incremental and a full save keep the geometry and
// pass qpdf --check.
TEST_F(ShapeAnnotationTest, GeometrySettersSurviveSaves) {
  if (!HaveOracles()) GTEST_SKIP() << "qpdf or pikepdf missing";
  // The fixed time is 14 November 2023, 22:13:20 UTC. The zone is fixed too, since a few hours
  // further east the date written to M would already be the 15th.
  const Testing::ClockAndZone clock("UTC", 1700000000);
  Page& page = *page_;
  // Taken before the first setter, so that it holds the state from before the edits.
  document_->TakeSnapshot();
  // An empty stroke between two others and a point with fractions check that neither gets lost or
  // rounded on the way through a file.
  const Ink::StrokeList strokes{{{1, 2}, {3, 4}}, {}, {{5.5, 6.25}}};
  AtAs<Ink>(page, kShapeInk)->SetLines(strokes);
  // These are the coordinates the line already has. The setter must still drop AP and set M, so it
  // may not skip an unchanged value.
  AtAs<Line>(page, kShapeLine)->SetLineCoordinates({100, 50, 10, 20});
  AtAs<Polygon>(page, kShapePolygon)->SetPoints({});
  AtAs<PolyLine>(page, kShapePolyLine)->SetPoints({{7, 8}, {9, 10}, {11, 12}});
  // These four entries all start with an AP, so finding none proves its removal. The ink also had
  // an M from 2020, which must be replaced.
  for (const std::size_t index : {kShapeInk, kShapeLine, kShapePolygon, kShapePolyLine}) {
    const auto annotation = At(page, index);
    EXPECT_TRUE(annotation->GetDictionary()->AP.IsNull()) << index;
    DateFields fields;
    WString text;
    annotation->GetModificationDate(fields, text);
    EXPECT_EQ(fields.year, 2023) << index;
  }

  const auto check = [&](const std::filesystem::path& path) {
    EXPECT_TRUE(QpdfCheckClean(path)) << path;
    const auto reopened = Open(path);
    // The handle is kept in a variable of its own because the reference below is used until the
    // end of the check.
    const PageHandle againHandle = FirstPage(*reopened);
    Page& again = *againHandle;
    EXPECT_EQ(AtAs<Ink>(again, kShapeInk)->GetLines(), strokes);
    EXPECT_EQ(AtAs<Line>(again, kShapeLine)->GetLineCoordinates(), (Line::Coordinates{100, 50, 10, 20}));
    EXPECT_TRUE(AtAs<Polygon>(again, kShapePolygon)->GetPoints().empty());
    EXPECT_EQ(AtAs<PolyLine>(again, kShapePolyLine)->GetPoints(),
              (ShapePointList{{7, 8}, {9, 10}, {11, 12}}));
    // Reads the file without the library under test. The strokes of two, no and one point are
    // stored as 4, 0 and 2 numbers, and the polygon counts 0 whether Vertices is empty or absent.
    EXPECT_EQ(Pike(path,
                   "print([len(s) for s in annots[0].InkList], '/AP' in annots[0], '/AP' in annots[8], "
                   "len(annots[10].get('/Vertices', [])), str(annots[0].M)[:10])"),
              "[4, 0, 2] False False 0 D:20231114\n");
  };
  // Save updates shapes.pdf in place and SaveTo then writes the same document to a second file.
  // Both files are checked only after both saves.
  ASSERT_TRUE(document_->Save());
  const auto full = scratch_ / "shapes-full.pdf";
  document_->SaveTo(std::make_shared<IO::File>(full.string(), true, false));
  check(scratch_ / "shapes.pdf");
  check(full);
}

// The look written for a line without one draws its endings as pdftoppm draws them from L and
// LE: six pen widths deep, an arrow's sides thirty degrees off the line, a reversed arrow open
// beyond the end. The box of each ending's dark pixels is compared (the earlier heads of
// 3 w + 3 units were 8 pixels narrower on the line of 3 units).
TEST_F(AnnotationHandleTest, LineEndingsAreWrittenAtTheSizeReadersDrawThem) {
  if (!HaveOracles() || !Velmora::Testing::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm or pikepdf missing";
  // The lines run from x 60 to 240 and lie 60 points apart, so the boxes reaching 30 points around
  // each end never overlap.
  std::vector<std::string> lines;
  for (const auto& [y, width, ends] : std::vector<std::tuple<int, int, std::string>>{
           {250, 3, "/OpenArrow /ClosedArrow"}, {190, 1, "/ClosedArrow /OpenArrow"},
           {130, 4, "/ROpenArrow /RClosedArrow"}})
    lines.push_back("<< /Type /Annot /Subtype /Line /Rect [20 " + std::to_string(y - 30) + " 280 " +
                    std::to_string(y + 30) + "] /P {P} /F 4 /C [1 0 0] /L [60 " + std::to_string(y) + " 240 " +
                    std::to_string(y) + "] /BS << /W " + std::to_string(width) + " >> /LE [" + ends + "] >>");
  // The same bytes go into both files. The plain one has no AP, which leaves the drawing of the
  // endings to pdftoppm.
  const std::string bytes = AnnotationsPdf(lines);
  const std::filesystem::path plain = WriteScratch("line-endings.pdf", bytes);
  const std::filesystem::path looked = scratch_ / "line-endings-looked.pdf";
  {
    const auto document = OpenBytes("line-endings-work.pdf", bytes);
    const PageHandle page = FirstPage(*document);
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_TRUE(At(*page, i)->GenerateAppearance()) << i;
    SaveInFull(*document, looked);
  }
  // Per end: the box of the dark pixels within 30 points of it at 96 dpi on the page of 400
  // points, in pdftoppm's drawing of the file without looks and in that of the written looks.
  constexpr const char* kBoxes = R"(import subprocess, sys
from PIL import Image
def draw(path):
  subprocess.run(['pdftoppm', '-r', '96', '-gray', '-singlefile', path, path + '-r'], check=True)
  return Image.open(path + '-r.pgm').point(lambda v: 255 if v < 160 else 0)
a, b = draw(sys.argv[1]), draw(sys.argv[2])
s = 96 / 72
for y in (250, 190, 130):
  for x in (60, 240):
    box = tuple(round(v * s) for v in (x - 30, 400 - y - 30, x + 30, 400 - y + 30))
    print(x, y, *a.crop(box).getbbox(), *b.crop(box).getbbox())
)";
  // Image rows count from the top, so y is flipped on the page of 400 points: the end at (60, 250)
  // covers 30 to 90 across and 120 to 180 down, or pixels 40 to 120 and 160 to 240 at 96/72. Dark
  // pixels are turned to 255 because getbbox looks for nonzero ones.
  const std::string boxes = RunPython(kBoxes, {plain, looked});
  std::istringstream rows(boxes);
  int x = 0, y = 0, count = 0;
  int peer[4] = {}, ours[4] = {};
  // Reading stops at the first incomplete row, so empty or broken output would pass without a
  // comparison; the count of 6 below, three lines with two ends each, rules that out.
  while (rows >> x >> y >> peer[0] >> peer[1] >> peer[2] >> peer[3] >> ours[0] >> ours[1] >> ours[2] >> ours[3]) {
    ++count;
    // Each of the four edges may differ by two pixels, which allows for smoothing and rounding.
    for (int i = 0; i < 4; ++i)
      EXPECT_LE(std::abs(peer[i] - ours[i]), 2) << "ending at " << x << "," << y << " edge " << i << "\n" << boxes;
  }
  EXPECT_EQ(count, 6) << boxes;
  EXPECT_TRUE(QpdfCheckClean(looked));
}

// A stroke of 10^6 numbers reads and writes back whole.
TEST_F(AnnotationHandleTest, InkListOfAMillionNumbers) {
  std::string numbers;
  // Each thousand numbers takes 10 * 2 + 90 * 3 + 900 * 4 = 3890 characters with the spaces, so
  // the whole text is 3,890,000 long and fits without growing.
  numbers.reserve(4'000'000);
  for (int i = 0; i < 1'000'000; ++i) numbers += std::to_string(i % 1000) + ' ';
  const auto document =
      OpenBytes("ink-million.pdf",
                AnnotationsPdf({"<< /Type /Annot /Subtype /Ink /Rect [0 0 1000 1000] /P {P} /InkList [[" +
                                numbers + "]] >>"}));
  const PageHandle pageHandle = FirstPage(*document);
  const auto ink = AtAs<Ink>(*pageHandle, 0);
  auto strokes = ink->GetLines();
  ASSERT_EQ(strokes.size(), 1u);
  ASSERT_EQ(strokes[0].size(), 500'000u);
  document->TakeSnapshot();
  // The last point is made of the numbers at 999,998 and 999,999, and 999,999 % 1000 is 999. A
  // list cut short or shifted by one would not end like this.
  EXPECT_EQ(strokes[0][499'999].y, 999.0);
  // The list that was read is written back as it is and serves again as the expected value once
  // the saved file is reopened.
  ink->SetLines(strokes);
  const auto out = scratch_ / "ink-million-saved.pdf";
  document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
  const auto reopened = Open(out);
  const PageHandle reopenedPage = FirstPage(*reopened);
  EXPECT_EQ(AtAs<Ink>(*reopenedPage, 0)->GetLines(), strokes);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
