// Shape ordering for flowing documents (groups by top, bands in drawing order, the group edge
// queries) and the graphic lines recorded as Word table borders.
#include "engine/writers/document/graphics/shapeorder.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/page.h"
#include "engine/writers/document/pdf2document.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

// A group written as text: "s<order>:<top>-<bottom>" a segment (two for "S", chained), "o<order>:
// <top>-<bottom>" an outline of two vertices.
std::vector<Shape> OrderGroup(char kind, std::int32_t order, std::int32_t top, std::int32_t bottom) {
  std::vector<Shape> out;
  Shape s;
  s.order = order;
  if (kind == 'o') {
    s.kind = Shape::kPolygon;
    s.x1 = 100;
    s.y0 = top;
    s.y1 = bottom;
    s.colour = 2;
    out.push_back(s);
    Shape v;
    v.order = order;
    v.kind = Shape::kVertex;
    v.y0 = top;
    out.push_back(v);
    v.kind = Shape::kLastVertex;
    v.y0 = bottom;
    out.push_back(v);
    return out;
  }
  s.y0 = bottom;  // upwards: the top is the smaller end wherever it lies
  s.y1 = top;
  out.push_back(s);
  if (kind == 'S') {
    s.y0 = top;
    s.y1 = (top + bottom) / 2;
    out.push_back(s);
  }
  return out;
}

struct OrderList {
  std::shared_ptr<std::list<Shape>> list = std::make_shared<std::list<Shape>>();
  ShapeListCursor cursor;
  // Records in walk order; the cursor on the first.
  explicit OrderList(const std::vector<std::vector<Shape>>& groups, std::size_t passed = 0) {
    std::vector<Shape> all;
    for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
    for (const Shape& s : all) list->push_front(s);
    cursor = ShapeListCursor(list, std::prev(list->end()));
    for (std::size_t i = 0; i < passed; ++i) --cursor;
  }
  // From the cursor on: per group, its kind letter, order and top.
  std::vector<std::string> Groups() const {
    std::vector<std::string> out;
    const Shape* previous = nullptr;
    for (ShapeListCursor c = cursor; !c.IsEnd(); --c) {
      const Shape* shape = &*c;
      const bool sameGroup = previous && previous->kind == Shape::kSegment && shape->kind == Shape::kSegment &&
                             previous->order == shape->order;
      previous = shape;
      if (sameGroup || c->kind == Shape::kVertex || c->kind == Shape::kLastVertex) continue;
      out.push_back(std::string(c->kind == Shape::kPolygon ? "o" : "s") + std::to_string(c->order) + ":" +
                    std::to_string(std::min(c->y0, c->y1)));
    }
    return out;
  }
  std::size_t Size() const { return list->size(); }
};

}  // namespace

TEST(ShapeOrderTest, SortAndBands) {
  struct Case {
    const char* name;
    std::vector<std::vector<Shape>> groups;
    std::vector<std::string> byTop;
    std::vector<std::string> banded;
    std::vector<Page::ShapeBand> bands;
  };
  const std::vector<Case> cases = {
      {"three tops",
       {OrderGroup('s', 1, 300, 310), OrderGroup('s', 2, 100, 110), OrderGroup('s', 3, 200, 210)},
       {"s2:100", "s3:200", "s1:300"},
       {"s2:100", "s3:200", "s1:300"},
       {{100, 110}, {200, 210}, {300, 310}}},
      {"equal tops keep their order",
       {OrderGroup('s', 5, 100, 300), OrderGroup('o', 2, 100, 120), OrderGroup('s', 1, 50, 60)},
       {"s1:50", "s5:100", "o2:100"},
       {"s1:50", "o2:100", "s5:100"},
       {{50, 60}, {100, 300}}},
      {"bands by overlap, drawing order inside",
       {OrderGroup('S', 9, 150, 400), OrderGroup('o', 4, 500, 600), OrderGroup('s', 7, 100, 200)},
       {"s7:100", "s9:150", "o4:500"},
       {"s7:100", "s9:150", "o4:500"},
       {{100, 400}, {500, 600}}},
      {"smaller id first in a band",
       {OrderGroup('s', 3, 100, 200), OrderGroup('S', 2, 150, 400), OrderGroup('s', 8, 500, 600)},
       {"s3:100", "s2:150", "s8:500"},
       {"s2:150", "s3:100", "s8:500"},
       {{100, 400}, {500, 600}}},
      {"a band reaching a later group",
       {OrderGroup('s', 6, 0, 1000), OrderGroup('s', 5, 900, 950), OrderGroup('s', 4, 999, 2000),
        OrderGroup('s', 1, 3000, 3001)},
       {"s6:0", "s5:900", "s4:999", "s1:3000"},
       {"s4:999", "s5:900", "s6:0", "s1:3000"},
       {{0, 2000}, {3000, 3001}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderList list(c.groups);
    const std::size_t size = list.Size();
    SortShapesByYMin(list.cursor);
    EXPECT_EQ(list.Groups(), c.byTop);
    std::vector<Page::ShapeBand> bands;
    SeparateAndSortShapesByZord(list.cursor, bands);
    EXPECT_EQ(list.Groups(), c.banded);
    EXPECT_EQ(std::vector<Page::ShapeBand>(bands.begin(), bands.end()), c.bands);
    EXPECT_EQ(list.Size(), size);
  }
}

// Records the walk passed before the cursor stay where they are; an empty walk changes nothing.
TEST(ShapeOrderTest, OnlyTheRestMoves) {
  OrderList list({OrderGroup('s', 1, 900, 901), OrderGroup('s', 2, 300, 301), OrderGroup('s', 3, 100, 101)}, 1);
  SortShapesByYMin(list.cursor);
  EXPECT_EQ(list.Groups(), (std::vector<std::string>{"s3:100", "s2:300"}));
  std::vector<std::int32_t> walk;
  for (auto it = list.list->rbegin(); it != list.list->rend(); ++it) walk.push_back(it->order);
  EXPECT_EQ(walk, (std::vector<std::int32_t>{1, 3, 2}));

  OrderList none({OrderGroup('s', 1, 0, 1)}, 1);
  ASSERT_TRUE(none.cursor.IsEnd());
  std::vector<Page::ShapeBand> bands;
  SortShapesByYMin(none.cursor);
  SeparateAndSortShapesByZord(none.cursor, bands);
  EXPECT_TRUE(bands.empty());
}

// A cursor standing on an outline's vertex is refused by both sorts, and nothing moves.
TEST(ShapeOrderTest, VertexUnderTheCursor) {
  for (const char* function : {"Velmora::Tolk::SortShapesByYMin", "Velmora::Tolk::SeparateAndSortShapesByZord"}) {
    SCOPED_TRACE(function);
    OrderList list({OrderGroup('s', 1, 500, 501), OrderGroup('o', 2, 100, 200), OrderGroup('s', 3, 50, 51)}, 2);
    const std::vector<std::string> before = list.Groups();
    try {
      if (std::string(function).find("YMin") != std::string::npos) {
        SortShapesByYMin(list.cursor);
      } else {
        std::vector<Page::ShapeBand> bands;
        SeparateAndSortShapesByZord(list.cursor, bands);
      }
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_UNKNOWN);
      EXPECT_EQ(std::string(e.GetFunction()), function);
    }
    EXPECT_EQ(list.Groups(), before);
  }
}

TEST(ShapeOrderTest, GroupEdges) {
  // A stand-alone segment gives its own edges; a group of three segments 100-150, 120-300 and
  // 90-200 gives 90 and 300; an outline its start's extent; the next group does not count.
  std::vector<Shape> three;
  for (const auto& [a, b] : {std::pair{150, 100}, {120, 300}, {200, 90}}) three.push_back(OrderGroup('s', 4, a, b)[0]);
  for (Shape& s : three) std::swap(s.y0, s.y1);
  OrderList list({OrderGroup('s', 1, 10, 20), three, OrderGroup('o', 5, 40, 60), OrderGroup('s', 6, 0, 1000)});
  ShapeListCursor c = list.cursor;
  EXPECT_EQ(GroupLowEdge(c), 10);
  EXPECT_EQ(GroupHighEdge(c), 20);
  --c;
  EXPECT_EQ(GroupLowEdge(c), 90);
  EXPECT_EQ(GroupHighEdge(c), 300);
  --c, --c, --c;
  EXPECT_EQ(GroupLowEdge(c), 40);
  EXPECT_EQ(GroupHighEdge(c), 60);
  --c;
  EXPECT_THROW(GroupLowEdge(c), Error);  // a vertex
  ShapeListCursor end;
  EXPECT_THROW(GroupHighEdge(end), Error);
}

// Hostile pages: many groups sort in n log n and keep every record.
TEST(ShapeOrderTest, ManyGroups) {
  for (const bool outlines : {false, true}) {
    SCOPED_TRACE(outlines ? "50,000 one-vertex outlines" : "200,000 segments");
    const std::int32_t n = outlines ? 50000 : 200000;
    auto list = std::make_shared<std::list<Shape>>();
    for (std::int32_t i = 0; i < n; ++i) {
      Shape s;
      s.order = static_cast<std::int32_t>((std::int64_t{i} * 7919) % n);
      s.y0 = static_cast<std::int32_t>((std::int64_t{i} * 104729) % 100000);
      s.y1 = s.y0 + 5;
      s.kind = outlines ? Shape::kPolygon : Shape::kSegment;
      s.colour = outlines ? 1 : 0;
      list->push_front(s);
      if (outlines) {
        Shape v;
        v.order = s.order;
        v.kind = Shape::kVertex;
        v.y0 = s.y0;
        list->push_front(v);
      }
    }
    ShapeListCursor cursor(list, std::prev(list->end()));
    const std::size_t size = list->size();
    SortShapesByYMin(cursor);
    std::vector<Page::ShapeBand> bands;
    SeparateAndSortShapesByZord(cursor, bands);
    EXPECT_EQ(list->size(), size);
    std::int32_t lastBottom = -1;
    for (const Page::ShapeBand& band : bands) {
      EXPECT_GT(band.top, lastBottom);
      lastBottom = band.bottom;
    }
    // Tops never fall from band to band, and inside a band the orders rise.
    std::int32_t lastOrder = -1;
    std::size_t bandIndex = 0;
    for (ShapeListCursor c = cursor; !c.IsEnd(); --c) {
      if (c->kind == Shape::kVertex) continue;
      while (bandIndex < bands.size() && std::min(c->y0, c->y1) > bands[bandIndex].bottom) {
        ++bandIndex;
        lastOrder = -1;
      }
      ASSERT_LT(bandIndex, bands.size());
      EXPECT_GE(c->order, lastOrder);
      lastOrder = c->order;
    }
  }
}

// Both sorts in one walk leave the list, the cursor and the bands as the two sorts one after
// the other do: random pages of segments, chains and outlines, few orders (so that segment
// groups of one order meet once sorted, and read as one group) and few tops (ties), some
// records passed before the cursor.
TEST(ShapeOrderTest, OneWalkSortsAsTheTwo) {
  std::mt19937 random(20261215);
  const auto pick = [&](int n) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(n));
  };
  const auto contents = [](const OrderList& list, const ShapeListCursor& cursor) {
    std::vector<Shape> shapes(list.list->begin(), list.list->end());
    shapes.push_back(*cursor);  // where the cursor stands
    return shapes;
  };
  // A fixed page where the sort brings two groups of order 3 together: one group, so one band
  // though they do not overlap. Then random ones.
  std::vector<std::vector<std::vector<Shape>>> pages = {
      {OrderGroup('s', 3, 100, 105), OrderGroup('o', 3, 500, 520), OrderGroup('S', 3, 200, 230),
       OrderGroup('s', 1, 300, 305)}};
  for (int p = 0; p < 200; ++p) {
    std::vector<std::vector<Shape>> groups;
    const int count = 1 + pick(12);
    for (int g = 0; g < count; ++g) {
      const std::int32_t top = 10 * pick(8);
      groups.push_back(OrderGroup("sSo"[pick(3)], pick(4), top, top + 5 + 10 * pick(4)));
    }
    pages.push_back(groups);
  }
  std::size_t joined = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p);
    // Every third page with its first group passed.
    const std::size_t passed = p % 3 == 1 && pages[p].size() > 1 ? pages[p][0].size() : 0;
    OrderList two(pages[p], passed), one(pages[p], passed);
    std::vector<Page::ShapeBand> twoBands, oneBands;
    SortShapesByYMin(two.cursor);
    const std::size_t sortedGroups = two.Groups().size();
    SeparateAndSortShapesByZord(two.cursor, twoBands);
    SortShapesIntoBands(one.cursor, oneBands);
    EXPECT_EQ(contents(one, one.cursor), contents(two, two.cursor));
    ASSERT_EQ(oneBands.size(), twoBands.size());
    for (std::size_t b = 0; b < oneBands.size(); ++b) {
      EXPECT_EQ(oneBands[b].top, twoBands[b].top);
      EXPECT_EQ(oneBands[b].bottom, twoBands[b].bottom);
    }
    if (two.Groups().size() < sortedGroups) ++joined;
    if (p == 0) {
      EXPECT_EQ(oneBands.size(), 3u);
    }
  }
  // The joining case came up, the fixed page among them.
  EXPECT_GT(joined, 1u);
}

class TableLinesTest : public WriterEngineTest {};

// Graphic lines within 3 points of a table's row line and inside its extent are recorded;
// a line 4 points off, or running past the ends, is not.
TEST_F(TableLinesTest, RowAndColumnLines) {
  const auto hor = [](double start, double end, double y, std::int32_t id) {
    GraphicLine l;
    l.start = start;
    l.end = end;
    l.position = y;
    l.index = id;
    return l;
  };
  FixtureDocument document({PageSpec{}}, Options{});
  document.SetDrawer(std::make_shared<TokenDrawer>(&document, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  document.SelectAllPages();
  std::vector<Page::TableLineRecord> records;
  RecordingSteps steps({{"writePageText", [&](PDF2Document& w) {
                           Page& page = *w.page;
                           GraphicLineTable table;
                           table.horLines = {hor(50, 300, 100, -1), hor(50, 300, 200, -1)};
                           table.vertLines = {hor(100, 200, 50, -1), hor(100, 200, 300, -1)};
                           GraphicLineTable unused = table;
                           unused.active = false;
                           page.GraphicLineTables = {table, unused};
                           page.HorGraphicLines = {
                               hor(60, 290, 98, 1),    // 2 points above the first row line
                               hor(60, 290, 104, 2),   // 4 points below it
                               hor(40, 290, 200, 3),   // starts past the left end
                               hor(50, 300, 201, 4),   // on the second row line...
                               hor(50, 300, 400, 4),   // ...and its operator draws off the grid too
                               hor(50, 150, 200.5, 5), // two pieces of one operator on one row line
                               hor(150, 300, 200.5, 5),
                           };
                           page.HorGraphicLineCount = static_cast<std::int32_t>(page.HorGraphicLines.size());
                           page.VertGraphicLines = {hor(101, 199, 52, 7), hor(90, 199, 300, 8)};
                           page.VertGraphicLineCount = 2;
                           w.MatchTableLines();
                           records = page.tableLines;
                         }}});
  PDF2Document(&document, 0, Wide("t.rtf"), nullptr);
  EXPECT_EQ(records, (std::vector<Page::TableLineRecord>{{1, -1}, {4, 201}, {5, -1}, {7, -1}}));

  // Without the option nothing is recorded.
  Options off;
  off.SetMSWordTables(false);
  FixtureDocument second({PageSpec{}}, off);
  second.SetDrawer(std::make_shared<TokenDrawer>(&second, std::map<std::uint32_t, std::vector<WriterTokenDef>>{}));
  second.SelectAllPages();
  bool empty = false;
  RecordingSteps offSteps({{"writePageText", [&](PDF2Document& w) {
                              GraphicLineTable table;
                              table.horLines = {hor(50, 300, 100, -1)};
                              w.page->GraphicLineTables = {table};
                              w.page->HorGraphicLines = {hor(60, 290, 100, 1)};
                              w.page->HorGraphicLineCount = 1;
                              w.MatchTableLines();
                              empty = w.page->tableLines.empty();
                            }}});
  PDF2Document(&second, 0, Wide("u.rtf"), nullptr);
  EXPECT_TRUE(empty);
}

}  // namespace Velmora::Tolk::Testing
