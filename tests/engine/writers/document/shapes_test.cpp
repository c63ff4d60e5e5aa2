// Vector graphics as RTF shapes, VML runs and DXF entities: shape lists built here, written by
// WriteShapes inside a one-page conversion, checked on the texts (DXF through a small reader of
// group codes, dxfreader.h).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/input/shape.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/engine/writers/document/dxfreader.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

using ShapesCursor = Iterator<std::list<Shape>>;

Shape ShapesSeg(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t order = 1,
                std::uint32_t colour = 0x0000ff, std::int32_t width = 12700) {
  Shape s;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  s.order = order;
  s.colour = colour;
  s.width = width;
  return s;
}

// An outline: its start with the extent of the points, then a vertex per point, the last one
// closing it with `fill`.
std::vector<Shape> ShapesOutline(const std::vector<std::pair<std::int32_t, std::int32_t>>& points,
                                 std::int32_t order = 2, std::uint32_t fill = 0x00ff00) {
  Shape start;
  start.kind = Shape::kPolygon;
  start.order = order;
  start.x0 = start.y0 = 1 << 30;
  start.x1 = start.y1 = -(1 << 30);
  for (const auto& [x, y] : points) {
    start.x0 = std::min(start.x0, x);
    start.x1 = std::max(start.x1, x);
    start.y0 = std::min(start.y0, y);
    start.y1 = std::max(start.y1, y);
  }
  start.colour = static_cast<std::uint32_t>(points.size());
  std::vector<Shape> out{start};
  for (std::size_t i = 0; i < points.size(); ++i) {
    Shape v;
    v.kind = i + 1 == points.size() ? Shape::kLastVertex : Shape::kVertex;
    v.x0 = points[i].first;
    v.y0 = points[i].second;
    v.order = order;
    v.colour = fill;
    out.push_back(v);
  }
  return out;
}

// A list the walk meets in the order given (records go in at the front, as page input puts
// them), with a cursor on the first.
struct ShapesList {
  std::shared_ptr<std::list<Shape>> list = std::make_shared<std::list<Shape>>();
  ShapesCursor cursor;

  explicit ShapesList(const std::vector<Shape>& walkOrder) {
    for (const Shape& s : walkOrder) list->push_front(s);
    if (!list->empty()) cursor = ShapesCursor(list, std::prev(list->end()));
  }
  // The records in walk order.
  std::vector<Shape> Walk() const {
    return std::vector<Shape>(list->rbegin(), list->rend());
  }
};

struct ShapesCall {
  std::int32_t stopId = -1;
  bool dxf = false;
  bool trueColour = false;
  std::int32_t yStop = -1;
  bool docx = false;
  std::int32_t zoneKind = -1;
  // Page number of the conversion's page (a two-page document when 2).
  std::uint32_t page = 1;
  bool hasHeader = false;
  bool imagesToBkgrnd = false;
  std::int32_t anchorY = 0;
  Token* paragraphs = nullptr;
};

struct ShapesOutcome {
  std::string text;
  std::int32_t handle = 0;
  std::vector<Shape> after;
  bool atEnd = false;
};

// Runs WriteShapes once over `shapes` on the page of a conversion with `options`.
ShapesOutcome ShapesWrite(const std::filesystem::path& out, const Options& options, const std::vector<Shape>& shapes,
                          const ShapesCall& call = {}) {
  std::vector<PageSpec> specs(call.page, PageSpec{});
  FixtureDocument document(specs, options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectPage(call.page);
  ShapesOutcome outcome;
  ShapesList list(shapes);
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           w.rtfBody.Clear();
                           w.document->imagesToBkgrnd = call.imagesToBkgrnd;
                           w.page->hasHeader = call.hasHeader;
                           w.paragraphAnchorY = call.anchorY;
                           w.marginTop = 0;
                           std::int32_t handle = 100;
                           std::string docx;
                           w.WriteShapes(list.cursor, call.stopId, call.dxf ? &handle : nullptr, call.trueColour,
                                         call.yStop, call.docx, &docx, call.zoneKind, call.paragraphs);
                           outcome.text = call.docx ? docx : w.rtfBody.MemoryText();
                           outcome.handle = handle;
                           w.rtfBody.Clear();
                         }}});
  try {
    static int run = 0;
    PDF2Document(&document, 0, U8ToU16(out.string() + "." + std::to_string(++run) + ".rtf"), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  outcome.after = list.Walk();
  outcome.atEnd = list.cursor.IsEnd();
  return outcome;
}

std::vector<std::string> ShapesMatches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1].str());
  return found;
}

std::size_t ShapesCount(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// The RTF shapes written: "L<id>" for a single line, "P<id>:<points>" for a polyline,
// "F<id>:<points>" for a filled outline.
std::vector<std::string> ShapesRtfSummary(const std::string& rtf) {
  std::vector<std::string> summary;
  const std::regex shape(R"(\{\\shp \{\\\*\\shpinst[\s\S]*?\\shpz(-?\d+)\\shplid\d+([\s\S]*?)\n\}\})");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), shape); it != std::sregex_iterator(); ++it) {
    const std::string id = (*it)[1].str(), body = (*it)[2].str();
    std::smatch m;
    if (body.find("shapeType}{\\sv 20}") != std::string::npos) {
      summary.push_back("L" + id);
    } else if (std::regex_search(body, m, std::regex(R"(pVerticies\}\{\\sv 8;(\d+);)"))) {
      summary.push_back((body.find("fFilled}{\\sv 1}") != std::string::npos ? "F" : "P") + id + ":" + m[1].str());
    }
  }
  return summary;
}

}  // namespace

class ShapesTest : public WriterEngineTest {};

// Merging segments into polylines, on RTF and DOCX alike.
TEST_F(ShapesTest, PolylinesFromChainedSegments) {
  std::vector<Shape> longChain;
  for (int i = 0; i < 1001; ++i) longChain.push_back(ShapesSeg(1000 + i * 10, 2000, 1010 + i * 10, 2000 + (i % 2)));
  // Every segment runs from where the one before ends.
  for (std::size_t i = 1; i < longChain.size(); ++i) {
    longChain[i].x0 = longChain[i - 1].x1;
    longChain[i].y0 = longChain[i - 1].y1;
  }
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    std::vector<std::string> rtf;
    // DOCX: the number of points of each v:polyline.
    std::vector<std::size_t> docxPoints;
  };
  const std::vector<Case> cases = {
      {"second backwards", {ShapesSeg(100, 200, 300, 200), ShapesSeg(300, 400, 300, 200)}, {"P1:3"}, {3}},
      {"single", {ShapesSeg(100, 200, 300, 200)}, {"L1"}, {2}},
      {"three in a row",
       {ShapesSeg(0, 0, 10, 0), ShapesSeg(10, 0, 10, 10), ShapesSeg(10, 10, 20, 10)},
       {"P1:4"},
       {4}},
      {"colour differs", {ShapesSeg(0, 0, 10, 0), ShapesSeg(10, 0, 10, 10, 1, 0xff00)}, {"L1", "L1"}, {2, 2}},
      {"width differs", {ShapesSeg(0, 0, 10, 0), ShapesSeg(10, 0, 10, 10, 1, 0x0000ff, 1)}, {"L1", "L1"}, {2, 2}},
      {"order differs", {ShapesSeg(0, 0, 10, 0, 1), ShapesSeg(10, 0, 10, 10, 2)}, {"L1", "L2"}, {2, 2}},
      {"gap", {ShapesSeg(0, 0, 10, 0), ShapesSeg(11, 0, 20, 0)}, {"L1", "L1"}, {2, 2}},
      {"1001 in a chain", longChain, {"P1:1000", "P1:3"}, {1000, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShapesOutcome rtf = ShapesWrite(Path("rtf.rtf"), Options{}, c.shapes);
    EXPECT_EQ(ShapesRtfSummary(rtf.text), c.rtf);
    EXPECT_TRUE(rtf.atEnd);
    // lineJoinStyle only on a polyline of exactly three points.
    EXPECT_EQ(ShapesMatches(rtf.text, "(lineJoinStyle)").size(),
              static_cast<std::size_t>(std::count(c.rtf.begin(), c.rtf.end(), "P1:3")));
    ShapesCall docx;
    docx.docx = true;
    const ShapesOutcome vml = ShapesWrite(Path("docx.rtf"), Options{}, c.shapes, docx);
    std::vector<std::size_t> points;
    for (const std::string& p : ShapesMatches(vml.text, R"(<v:polyline [^>]*points="([^"]*)\")")) {
      points.push_back(static_cast<std::size_t>(std::count(p.begin(), p.end(), ',') + 1) / 2);
    }
    EXPECT_EQ(points, c.docxPoints);
    EXPECT_EQ(ShapesMatches(vml.text, "(<w:r>)").size(), c.docxPoints.size());
  }

  // The backwards segment is turned round in the list, and the polyline runs through it.
  const ShapesOutcome turned =
      ShapesWrite(Path("t.rtf"), Options{}, {ShapesSeg(100, 200, 300, 200), ShapesSeg(300, 400, 300, 200)});
  EXPECT_EQ(turned.after[1], ShapesSeg(300, 200, 300, 400));
  EXPECT_NE(turned.text.find("\\shpleft100\\shptop200\\shpright300\\shpbottom400"), std::string::npos);
  EXPECT_NE(turned.text.find("{\\sv 8;3;(0,0);(200,0);(200,200)}}"), std::string::npos);
  EXPECT_NE(turned.text.find("{\\sv 2;7;16384;45824;1;45824;1;45824;32768}}"), std::string::npos);
  ShapesCall docx;
  docx.docx = true;
  const ShapesOutcome vml =
      ShapesWrite(Path("t2.rtf"), Options{}, {ShapesSeg(100, 200, 300, 200), ShapesSeg(300, 400, 300, 200)}, docx);
  EXPECT_NE(vml.text.find("z-index:-99999;"), std::string::npos);
  EXPECT_NE(vml.text.find("points=\"5.00pt,10.00pt,15.00pt,10.00pt,15.00pt,20.00pt\" coordsize=\"200,200\""),
            std::string::npos);
  EXPECT_NE(vml.text.find("strokecolor=\"#ff0000\" strokeweight=\"12700\""), std::string::npos);
  EXPECT_NE(vml.text.find("<v:stroke joinstyle=\"bevel\" />"), std::string::npos);
}

// Filled outlines in RTF and DOCX; an outline reaching into the page's last 10 points is placed
// on the page even when shapes are anchored to paragraphs.
TEST_F(ShapesTest, Outlines) {
  const std::vector<Shape> square = ShapesOutline({{200, 300}, {600, 300}, {600, 700}, {200, 700}, {200, 300}}, 7, 0xff);
  const ShapesOutcome rtf = ShapesWrite(Path("o.rtf"), Options{}, square);
  EXPECT_EQ(ShapesRtfSummary(rtf.text), std::vector<std::string>{"F7:5"});
  EXPECT_NE(rtf.text.find("{\\sv 8;5;(0,0);(400,0);(400,400);(0,400);(0,0)}}"), std::string::npos);
  EXPECT_NE(rtf.text.find("{\\sn fillColor}{\\sv 255}"), std::string::npos);
  EXPECT_NE(rtf.text.find("\\shpbypage"), std::string::npos);

  ShapesCall docx;
  docx.docx = true;
  const ShapesOutcome vml = ShapesWrite(Path("o2.rtf"), Options{}, square, docx);
  EXPECT_NE(vml.text.find("margin-left:10.0pt;margin-top:15.0pt;width:20.0pt;height:20.0pt;z-index:-99993;"),
            std::string::npos);
  EXPECT_NE(vml.text.find("coordsize=\"400,400\" o:allowincell=\"f\" path=\"m0,0l400,0,400,400,0,400xe\" "
                          "fillcolor=\"#ff0000\" stroked=\"f\""),
            std::string::npos);

  // Orders of 100000 and more stand furthest back.
  for (const std::int32_t order : {100000, 250000}) {
    const ShapesOutcome back = ShapesWrite(Path("o4.rtf"), Options{}, ShapesOutline({{0, 0}, {20, 20}}, order), docx);
    EXPECT_NE(back.text.find("z-index:-1;"), std::string::npos);
  }

  Options anchoredOptions;
  anchoredOptions.SetAnchorVGrToPar(true);
  ShapesCall anchored;
  anchored.anchorY = 100;
  const std::int32_t low = (792 - 9) * 20;
  const std::vector<Shape> both = [&] {
    std::vector<Shape> s = ShapesOutline({{200, 300}, {600, 300}, {600, 700}}, 3);
    const std::vector<Shape> bottom = ShapesOutline({{200, low - 400}, {600, low - 400}, {600, low}}, 4);
    s.insert(s.end(), bottom.begin(), bottom.end());
    return s;
  }();
  const ShapesOutcome placed = ShapesWrite(Path("o3.rtf"), anchoredOptions, both, anchored);
  EXPECT_EQ(ShapesMatches(placed.text, R"(\\shpby(pa\w+)\\)"), (std::vector<std::string>{"para", "page"}));
  // The anchored one is placed against the paragraph: its top less the anchor.
  EXPECT_NE(placed.text.find("\\shptop200\\shpright600\\shpbottom600"), std::string::npos);
}

// Where the walk stops or passes shapes by: the order stop, the position stop of anchored
// shapes, and the zone filters.
TEST_F(ShapesTest, StopsAndZones) {
  const std::vector<Shape> shapes = {
      ShapesSeg(0, 200, 100, 200, 1),       // near the top (header zone: 48 pt = 960 twips)
      ShapesSeg(0, 4000, 100, 4000, 2),     // body
      ShapesSeg(0, 15600, 100, 15600, 3),   // footer zone (below 792 - 48 pt)
      ShapesSeg(0, 6000, 100, 6000, 4),     // body, lower
  };
  Options zones;
  zones.SetAddHeader(true);
  zones.SetAddFooter(true);
  Options drawn = zones;
  drawn.SetDrawHeadFootIfNoTokInside(true);
  Options anchoredOptions;
  anchoredOptions.SetAnchorVGrToPar(true);
  struct Case {
    const char* name;
    Options options;
    ShapesCall call;
    std::vector<std::string> written;
    // The order of the record the cursor stops on; 0 at the end.
    std::int32_t stoppedAt;
  };
  const auto call = [](auto set) {
    ShapesCall c;
    set(c);
    return c;
  };
  const std::vector<Case> cases = {
      {"everything", Options{}, {}, {"L1", "L2", "L3", "L4"}, 0},
      {"stop id", Options{}, call([](ShapesCall& c) { c.stopId = 3; }), {"L1", "L2"}, 3},
      {"stop id, pictures to the background", Options{},
       call([](ShapesCall& c) {
         c.stopId = 3;
         c.imagesToBkgrnd = true;
       }),
       {"L1", "L2", "L3", "L4"}, 0},
      {"y stop, not anchored", Options{}, call([](ShapesCall& c) { c.yStop = 5000; }), {"L1", "L2", "L3", "L4"}, 0},
      {"y stop, anchored", anchoredOptions, call([](ShapesCall& c) { c.yStop = 5000; }), {"L1", "L2"}, 3},
      {"header zone", zones,
       call([](ShapesCall& c) {
         c.zoneKind = 1;
         c.page = 2;
       }),
       {"L1"}, 0},
      {"footer zone", zones,
       call([](ShapesCall& c) {
         c.zoneKind = 2;
         c.page = 2;
       }),
       {"L3"}, 0},
      {"body of a page with a header", zones,
       call([](ShapesCall& c) {
         c.zoneKind = 0;
         c.page = 2;
         c.hasHeader = true;
       }),
       {"L2", "L3", "L4"}, 0},
      {"body of a page whose zones are drawn regardless", drawn,
       call([](ShapesCall& c) {
         c.zoneKind = 0;
         c.page = 2;
       }),
       {"L2", "L4"}, 0},
      {"zones on the first page take everything", zones, call([](ShapesCall& c) { c.zoneKind = 1; }),
       {"L1", "L2", "L3", "L4"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShapesOutcome outcome = ShapesWrite(Path("s.rtf"), c.options, shapes, c.call);
    EXPECT_EQ(ShapesRtfSummary(outcome.text), c.written);
    EXPECT_EQ(outcome.atEnd, c.stoppedAt == 0);
  }
  // Zone kind 3 leaves out a footer shape that reaches into the header zone.
  Options tall = zones;
  const std::vector<Shape> spanning = {ShapesSeg(0, 100, 0, 15600, 5), ShapesSeg(0, 15000, 0, 15600, 6)};
  ShapesCall footerOnly;
  footerOnly.zoneKind = 3;
  footerOnly.page = 2;
  EXPECT_EQ(ShapesRtfSummary(ShapesWrite(Path("z.rtf"), tall, spanning, footerOnly).text),
            std::vector<std::string>{"L6"});
}

// DXF entities read back group by group: every point is the shape's point through the drawing
// scale and offsets; hatches carry their fill in the colour placeholder.
TEST_F(ShapesTest, DxfEntities) {
  std::vector<Shape> shapes = {ShapesSeg(200, 400, 1200, 400, 1, 0x0000ff, 25400),
                               ShapesSeg(1200, 400, 1200, 1400, 1, 0x0000ff, 25400),
                               ShapesSeg(3000, 3000, 4000, 5000, 2, 0xff0000, 12700)};
  const std::vector<Shape> hatch = ShapesOutline({{200, 300}, {600, 300}, {600, 700}, {200, 300}}, 3, 0x0000ff);
  shapes.insert(shapes.end(), hatch.begin(), hatch.end());
  struct Case {
    const char* name;
    bool mm;
    double scale;
    double tx, ty;
    bool zeroWidth;
    bool trueColour;
  };
  const Case cases[] = {
      {"millimetres", true, 1, 0, 0, false, true},
      {"inches, scaled and moved", false, 2.5, 10, -4, false, false},
      {"zero width", true, 1, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.SetACADUnitsMM(c.mm);
    options.SetACADScale(c.scale);
    options.SetTransitionX(c.tx);
    options.SetTransitionY(c.ty);
    options.SetZeroWidthForACADLines(c.zeroWidth);
    ShapesCall call;
    call.dxf = true;
    call.trueColour = c.trueColour;
    const ShapesOutcome outcome = ShapesWrite(Path("d.rtf"), options, shapes, call);
    const double s = c.scale * (c.mm ? 0.352777778 : 0.013888888888888888);
    const auto X = [&](double twips) { return c.tx + twips / 20 * s; };
    const auto Y = [&](double twips) { return c.ty + (792 - twips / 20) * s; };
    const std::vector<std::vector<DxfGroup>> entities = DxfEntities(outcome.text);
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(outcome.handle, 103);
    // Polylines: the chain of the first two segments, then the single line.
    const std::vector<std::vector<std::pair<double, double>>> expected = {
        {{200, 400}, {1200, 400}, {1200, 1400}}, {{3000, 3000}, {4000, 5000}}};
    const double widths[] = {2, 1};
    for (std::size_t k = 0; k < 2; ++k) {
      const std::vector<DxfGroup>& e = entities[k];
      EXPECT_EQ(e[0].value, "LWPOLYLINE");
      EXPECT_EQ(DxfValues(e, 5), std::vector<std::string>{std::to_string(100 + k)});
      const std::vector<std::string> xs = DxfValues(e, 10), ys = DxfValues(e, 20);
      ASSERT_EQ(xs.size(), expected[k].size());
      EXPECT_EQ(std::stoi(DxfValues(e, 90)[0]), static_cast<int>(expected[k].size()));
      for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(std::stod(xs[i]), X(expected[k][i].first), 0.0005);
        EXPECT_NEAR(std::stod(ys[i]), Y(expected[k][i].second), 0.0005);
        EXPECT_EQ(xs[i].size() - xs[i].find('.'), 4u) << xs[i];
      }
      const std::string width = DxfValues(e, 43)[0];
      EXPECT_EQ(width, c.zeroWidth ? "0.000" : [&] {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", widths[k] * s);
        return std::string(text);
      }());
      EXPECT_EQ(DxfValues(e, 420).size(), c.trueColour ? 1u : 0u);
    }
    if (c.trueColour) {
      EXPECT_EQ(DxfValues(entities[0], 420)[0], "16711680");  // red
      EXPECT_EQ(DxfValues(entities[0], 62)[0], "1");
      EXPECT_EQ(DxfValues(entities[1], 420)[0], "255");  // blue
      EXPECT_EQ(DxfValues(entities[1], 62)[0], "5");
    }
    // The hatch: edges around the outline and back to its first vertex.
    const std::vector<DxfGroup>& h = entities[2];
    EXPECT_EQ(h[0].value, "HATCH");
    EXPECT_EQ(DxfValues(h, 93), std::vector<std::string>{"4"});
    const std::vector<std::string> x10 = DxfValues(h, 10), x11 = DxfValues(h, 11);
    ASSERT_EQ(x10.size(), 5u);  // the seed point, then one per edge
    ASSERT_EQ(x11.size(), 4u);
    EXPECT_NEAR(std::stod(x10[2]), X(600), 0.0005);
    EXPECT_NEAR(std::stod(x11[3]), X(200), 0.0005);
    if (c.trueColour) {
      EXPECT_NE(outcome.text.find("HATCH\n  5\n102\n  8\nH\n  6\nCONTINUOUS\n 100\nAcDbEntity\n 62\n  0\n 420\n"
                                  "   16711680\n 100\nAcDbHatch\n"),
                std::string::npos);
    } else {
      EXPECT_TRUE(DxfValues(h, 420).empty());
    }
  }
}

// Outlines that end without their closing vertex, or hold one vertex, end as complete shapes.
TEST_F(ShapesTest, BrokenOutlinesStayWellFormed) {
  std::vector<Shape> shapes = ShapesOutline({{0, 0}, {100, 0}, {100, 100}}, 1);
  shapes.pop_back();  // no closing vertex
  shapes.push_back(ShapesSeg(0, 0, 10, 10, 2));
  Shape lone;
  lone.kind = Shape::kPolygon;
  lone.order = 3;
  lone.colour = 1;
  shapes.push_back(lone);
  Shape vertex;
  vertex.kind = Shape::kVertex;
  vertex.order = 3;
  shapes.push_back(vertex);
  Shape stray;  // a vertex without its start
  stray.kind = Shape::kLastVertex;
  shapes.insert(shapes.begin(), stray);
  const ShapesOutcome rtf = ShapesWrite(Path("b.rtf"), Options{}, shapes);
  EXPECT_EQ(ShapesRtfSummary(rtf.text), (std::vector<std::string>{"F1:2", "L2", "F3:1"}));
  EXPECT_EQ(std::count(rtf.text.begin(), rtf.text.end(), '{'), std::count(rtf.text.begin(), rtf.text.end(), '}'));
  ShapesCall dxf;
  dxf.dxf = true;
  const ShapesOutcome d = ShapesWrite(Path("b2.rtf"), Options{}, shapes, dxf);
  EXPECT_EQ(DxfEntities(d.text).size(), 3u);
}

// Anchored outlines drawn after a positioned paragraph that they overlap wait for it; those
// beside it or drawn before it do not.
TEST_F(ShapesTest, WaitForPositionedParagraph) {
  Options options;
  options.SetAnchorVGrToPar(true);
  Token normal;
  normal.isBlank = false;
  Token positioned;
  positioned.isBlank = false;
  positioned.isApart = true;
  positioned.drawOrder = 5;
  positioned.left = 100;
  positioned.right = 200;
  positioned.top = 100;
  positioned.baseline = 120;
  normal.next = &positioned;
  const auto outline = [](std::int32_t order, std::int32_t x) {
    return ShapesOutline({{x * 20, 2000}, {(x + 50) * 20, 2000}, {(x + 50) * 20, 2400}}, order);
  };
  struct Case {
    const char* name;
    std::vector<Shape> shapes;
    std::vector<std::string> written;
  };
  const std::vector<Case> cases = {
      {"overlapping, drawn after", outline(6, 150), {}},
      {"overlapping, drawn before", outline(4, 150), {"F4:3"}},
      {"beside it", outline(6, 300), {"F6:3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapesCall call;
    call.paragraphs = &normal;
    EXPECT_EQ(ShapesRtfSummary(ShapesWrite(Path("p.rtf"), options, c.shapes, call).text), c.written);
  }
}

// Hostile pages: 200,000 chained segments and 50,000 one-vertex outlines are written whole in
// every form.
TEST_F(ShapesTest, ManyShapes) {
  std::vector<Shape> segments;
  for (std::int32_t i = 0; i < 200000; ++i) {
    const std::int32_t x = (i % 1000) * 10, y = 1000 + (i / 1000) * 50;
    segments.push_back(ShapesSeg(x, y + i % 2, x + 10, y + (i + 1) % 2, i / 1000));
  }
  std::vector<Shape> outlines;
  for (std::int32_t i = 0; i < 50000; ++i) {
    std::vector<Shape> one = ShapesOutline({{i % 5000, i / 50}}, i);
    one[1].kind = Shape::kVertex;  // never closed
    outlines.insert(outlines.end(), one.begin(), one.end());
  }
  for (const bool dxf : {false, true}) {
    SCOPED_TRACE(dxf ? "DXF" : "RTF");
    ShapesCall call;
    call.dxf = dxf;
    const ShapesOutcome lines = ShapesWrite(Path("m.rtf"), Options{}, segments, call);
    EXPECT_TRUE(lines.atEnd);
    // Each row of 1,000 chained segments is one polyline of 1,000 points and one of 2.
    EXPECT_EQ(ShapesCount(lines.text, dxf ? "LWPOLYLINE" : "{\\shp "), 400u);
    const ShapesOutcome fills = ShapesWrite(Path("n.rtf"), Options{}, outlines, call);
    EXPECT_EQ(ShapesCount(fills.text, dxf ? "HATCH" : "{\\shp "), 50000u);
  }
  ShapesCall docx;
  docx.docx = true;
  EXPECT_EQ(ShapesCount(ShapesWrite(Path("o.rtf"), Options{}, outlines, docx).text, "<v:shape "), 50000u);
}

// The page walk's entries: with shapes anchored to paragraphs the page's shapes are ordered
// into bands, each written once the text has passed above it; the header and the footer each
// walk the page from its start.
TEST_F(ShapesTest, WalkEntries) {
  Options options;
  options.SetAnchorVGrToPar(true);
  options.SetAddHeader(true);
  options.SetAddFooter(true);
  // Walk (drawing) order: low, high, footer, top (header zone), middle.
  const std::vector<Shape> shapes = {ShapesSeg(0, 9000, 100, 9000, 1), ShapesSeg(0, 3000, 100, 3000, 2),
                                     ShapesSeg(0, 15600, 100, 15600, 3), ShapesSeg(0, 200, 100, 200, 4),
                                     ShapesSeg(0, 3100, 100, 3100, 5)};
  std::vector<std::string> steps;
  std::vector<Page::ShapeBand> bands;
  FixtureDocument document({PageSpec{}, PageSpec{}}, options);
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectPage(2);
  ShapesList list(shapes);
  RecordingSteps recording({{"writePageText", [&](PDF2Document& w) {
                               document.vectorGraphicsAsShapes = true;
                               w.page->shapes = list.list;
                               w.page->firstShape = list.cursor;
                               w.page->hasHeader = w.page->hasFooter = true;
                               w.marginTop = 0;
                               w.StartPageShapes();
                               bands.assign(w.page->shapeBands.begin(), w.page->shapeBands.end());
                               const auto step = [&](const std::string& name) {
                                 steps.push_back(name + ": " + testing::PrintToString(ShapesRtfSummary(w.rtfBody.MemoryText())));
                                 w.rtfBody.Clear();
                               };
                               w.rtfBody.Clear();
                               w.WriteWalkShapes(-1, 1, nullptr);
                               step("header");
                               w.WriteWalkShapes(-1, 2, nullptr);
                               step("footer");
                               w.currentY = 2000;
                               w.WriteWalkShapes(-1, 0, nullptr);
                               step("above 2100");
                               w.currentY = 3100;
                               w.WriteWalkShapes(-1, 0, nullptr);
                               step("above 3200");
                               w.WriteWalkShapes(-1, -1, nullptr);
                               step("rest");
                             }}});
  try {
    PDF2Document(&document, 0, Wide("walk.rtf"), nullptr);
  } catch (const Error& e) {
    ADD_FAILURE() << e.ToString();
  }
  EXPECT_EQ(bands, (std::vector<Page::ShapeBand>{{200, 200}, {3000, 3000}, {3100, 3100}, {9000, 9000},
                                                 {15600, 15600}}));
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "header: { \"L4\" }", "footer: { \"L3\" }", "above 2100: {}",
                       "above 3200: { \"L2\", \"L5\" }", "rest: { \"L1\" }"}));
}

}  // namespace Velmora::Tolk::Testing
