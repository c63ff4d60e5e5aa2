// The view modes' layout over a made-up view: seven pages mixing A4 portrait, A4 landscape and
// Letter, at half zoom in an 800 x 600 viewport. The numbers expected are worked out by hand
// from the page sizes below.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "Kax/Views/continuousviewmode.h"
#include "Kax/Views/discreteviewmode.h"

namespace Velmora::Kax::Testing {
namespace viewmodes_test {

// Item sizes at zoom 0.5 (rounded to whole pixels to keep the sums readable).
const QSizeF kA4(397, 561);
const QSizeF kA4Wide(561, 397);
const QSizeF kLetter(408, 528);

ViewGeometry SevenPages(bool twoPage) {
  ViewGeometry g;
  g.viewportWidth = 800;
  g.viewportHeight = 600;
  g.viewHeight = 600;
  g.twoPage = twoPage;
  g.hBarExtent = 15;
  g.sizes = {kA4, kA4Wide, kLetter, kA4, kA4Wide, kLetter, kA4};
  g.scales = QVector<double>(7, 0.5);
  for (const QSizeF& size : g.sizes) g.bounds.append(QRectF(QPointF(0, 0), size / 0.5));
  g.rotations = QVector<int>(7, 0);
  return g;
}

QSet<quint32> Pages(std::initializer_list<quint32> pages) { return QSet<quint32>(pages); }

// The sizes at twice the zoom.
PageValues<QSizeF> Doubled(const PageValues<QSizeF>& sizes) {
  PageValues<QSizeF> doubled;
  for (const QSizeF& size : sizes) doubled.append(size * 2);
  return doubled;
}

TEST(KaxViewModesTest, LayoutTable) {
  ContinuousViewMode continuous(nullptr);
  DiscreteViewMode discrete(nullptr);
  struct Case {
    const char* name;
    AbstractViewMode* mode;
    bool twoPage;
    int vValue, vMax, hValue, hMax;
    double viewportHeight;
    QSet<quint32> visible, near;
    quint32 current;
    bool hOverflow, vOverflow;
    // Some positions: page, x, y.
    std::vector<std::tuple<quint32, double, double>> positions;
  };
  const Case cases[] = {
      // Tops 5, 576, 983, 1521, 2092, 2499, 3037; content 3603; the column 561 wide is centred.
      {"one column at the top", &continuous, false, 0, 3003, 0, 561, 600, Pages({1, 2}), Pages({3}), 1, false,
       true, {{1, 201, 5}, {2, 119, 576}}},
      {"one column further down", &continuous, false, 1500, 3003, 0, 561, 600, Pages({3, 4, 5}),
       Pages({2, 6}), 4, false, true, {{3, 196, 983 - 1500}, {5, 119, 2092 - 1500}}},
      // Rows 561, 561, 528, 561 high, tops 5, 576, 1147, 1685; the row 1124 wide overflows, so
      // the height the bar will leave is 585. Left pages right-aligned in their column.
      {"two columns at the top, middle", &continuous, true, 0, 1651, 562, 1124, 600, Pages({1, 2, 3, 4}),
       Pages({5, 6}), 1, true, true, {{1, 2, 5}, {2, 401, 87}, {3, -9, 576 + 16.5}}},
      {"two columns, right half", &continuous, true, 0, 1651, 1124, 1124, 600, Pages({1, 2, 3, 4}),
       Pages({5, 6}), 2, true, true, {}},
      // At the end the offset is the content less the 585 left: 1666. The last row holds page 7
      // alone, right-aligned in the left column (o = 5 - 334).
      {"two columns at the end", &continuous, true, 1651, 1651, 1124, 1124, 600, Pages({5, 6, 7}),
       Pages({3, 4}), 7, true, true, {{7, 5 - 334 + 561 - 397, 1685 - 1666}}},
      {"single page, third row", &discrete, false, 47, 139, 10, 20, 600, Pages({3}), Pages({2, 4}), 3, false,
       true, {{3, 196, 36}}},
      // The Letter page 528 high in a 400-pixel view: 7/19 of the way down its overflow.
      {"single page, 47 in a short view", &discrete, false, 47, 139, 10, 20, 400, Pages({3}), Pages({2, 4}), 3,
       false, true, {{3, 196, -45}}},
      // Pages 3 and 4 make a row 807 wide: horizontal value 21 makes the right one current.
      {"two pages, right page", &discrete, true, 20, 79, 21, 40, 600, Pages({3, 4}), Pages({1, 2, 5, 6}), 4,
       true, true, {{3, -4, 28.5}, {4, 406, 12}}},
      {"two pages, left page", &discrete, true, 20, 79, 0, 40, 600, Pages({3, 4}), Pages({1, 2, 5, 6}), 3,
       true, true, {{3, 5, 28.5}}},
      {"two pages, last row alone", &discrete, true, 79, 79, 0, 40, 600, Pages({7}), Pages({5, 6}), 7, false,
       true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewGeometry g = SevenPages(c.twoPage);
    g.viewportHeight = c.viewportHeight;
    g.vValue = g.vSlider = c.vValue;
    g.vMax = c.vMax;
    g.hValue = g.hSlider = c.hValue;
    g.hMax = c.hMax;
    if (c.mode == &continuous) {
      // The ranges the mode itself computes are the ones the case uses.
      const ScrollRanges r = c.mode->Ranges(g);
      EXPECT_EQ(r.vMax, c.vMax);
      EXPECT_EQ(r.hMax, c.hMax);
    }
    const PageLayout layout = c.mode->Layout(g, true);
    EXPECT_EQ(layout.visible, c.visible);
    EXPECT_EQ(layout.near, c.near);
    EXPECT_EQ(layout.currentPage, c.current);
    EXPECT_DOUBLE_EQ(layout.zoom, 0.5);
    EXPECT_EQ(layout.hOverflow, c.hOverflow);
    EXPECT_EQ(layout.vOverflow, c.vOverflow);
    for (const auto& [page, x, y] : c.positions) {
      EXPECT_DOUBLE_EQ(layout.positions[page - 1].x(), x) << "page " << page;
      EXPECT_DOUBLE_EQ(layout.positions[page - 1].y(), y) << "page " << page;
    }
    // Slider positions instead of values when asked.
    ViewGeometry moved = g;
    moved.vValue = 0;
    EXPECT_EQ(c.mode->Layout(moved, false).visible, c.visible);
  }
}

TEST(KaxViewModesTest, AColumnThatFitsIsCentredWithEveryPageVisible) {
  ContinuousViewMode continuous(nullptr);
  ViewGeometry g = SevenPages(false);
  g.sizes = {QSizeF(100, 100), QSizeF(100, 100), QSizeF(100, 100)};
  g.scales = {1, 1, 1};
  const ScrollRanges r = continuous.Ranges(g);
  EXPECT_EQ(r.vMax, 0);
  EXPECT_EQ(r.vValue, 0);
  const PageLayout layout = continuous.Layout(g, true);
  EXPECT_EQ(layout.visible, Pages({1, 2, 3}));
  EXPECT_TRUE(layout.near.isEmpty());
  EXPECT_EQ(layout.currentPage, 2u);
  EXPECT_FALSE(layout.vOverflow);
  // Content 330 high: 135 above and below it.
  EXPECT_DOUBLE_EQ(layout.positions[0].y(), 140);
  EXPECT_DOUBLE_EQ(layout.positions[2].y() + 100 + 5, 600 - 135);
  EXPECT_DOUBLE_EQ(layout.positions[0].x(), 350);
}

TEST(KaxViewModesTest, FittingScales) {
  ContinuousViewMode continuous(nullptr);
  DiscreteViewMode discrete(nullptr);
  ViewGeometry g = SevenPages(false);
  // Unscaled: A4 794 x 1122, landscape 1122 x 794, Letter 816 x 1056.
  g.fittingMode = 1;
  const QVector<double> rows = discrete.FittingScales(g).ToVector();
  ASSERT_EQ(rows.size(), 7);
  EXPECT_NEAR(rows[0], 590.0 / 1122, 1e-9);  // the height limits a portrait page
  EXPECT_NEAR(rows[1], 790.0 / 1122, 1e-9);  // the width a landscape one
  EXPECT_NEAR(rows[2], 590.0 / 1056, 1e-9);
  g.fittingMode = 0;
  const QVector<double> column = continuous.FittingScales(g).ToVector();
  ASSERT_EQ(column.size(), 7);
  for (double k : column) EXPECT_NEAR(k, 790.0 / 1122, 1e-9);
  // Two to a row: each row its own scale, a lone last page counted twice.
  g.twoPage = true;
  const QVector<double> pairs = discrete.FittingScales(g).ToVector();
  EXPECT_NEAR(pairs[0], 788.0 / (794 + 1122), 1e-9);
  EXPECT_DOUBLE_EQ(pairs[0], pairs[1]);
  EXPECT_NEAR(pairs[6], 788.0 / (2 * 794), 1e-9);
  g.fittingMode = 3;
  EXPECT_TRUE(continuous.FittingScales(g).isEmpty());
  EXPECT_TRUE(discrete.FittingScales(g).isEmpty());
  // Clamped to the zoom limits.
  g.fittingMode = 0;
  g.viewportWidth = 1e6;
  for (double k : continuous.FittingScales(g)) EXPECT_DOUBLE_EQ(k, 4.0);
}

TEST(KaxViewModesTest, ScrollRangesKeepThePositionAndStayInRange) {
  ContinuousViewMode continuous(nullptr);
  DiscreteViewMode discrete(nullptr);
  ViewGeometry g = SevenPages(false);
  g.vValue = 1500;
  g.vMax = 3003;
  g.hValue = 100;
  g.hMax = 561;
  ViewGeometry zoomed = g;
  zoomed.sizes = Doubled(zoomed.sizes);
  const ScrollRanges r = continuous.Ranges(zoomed);
  EXPECT_EQ(r.vMax, 2 * 3533 + 70 - 600);
  EXPECT_NEAR(double(r.vValue) / r.vMax, 1500.0 / 3003, 1e-3);
  EXPECT_NEAR(double(r.hValue) / r.hMax, 100.0 / 561, 1e-2);
  // A maximum of 0 gives a ratio of 0; values beyond int's range stop at INT_MAX.
  EXPECT_EQ(ScrollRatio(7, 0), 0.0);
  EXPECT_EQ(ClampedScrollInt(-3.5), 0);
  EXPECT_EQ(ClampedScrollInt(1e300), INT_MAX);
  ViewGeometry huge = g;
  huge.sizes = {QSizeF(1e12, 1e12)};
  huge.scales = {1};
  const ScrollRanges big = continuous.Ranges(huge);
  EXPECT_EQ(big.vMax, INT_MAX);
  EXPECT_EQ(big.hMax, INT_MAX);
  // Discrete: 20 units a row, the value kept within the range.
  g.vValue = 500;
  const ScrollRanges rows = discrete.Ranges(g);
  EXPECT_EQ(rows.vMax, 139);
  EXPECT_EQ(rows.vValue, 139);
  EXPECT_EQ(rows.hMax, 20);
  g.twoPage = true;
  EXPECT_EQ(discrete.Ranges(g).vMax, 79);
  EXPECT_EQ(discrete.Ranges(g).hMax, 40);
}

// A place (a point of a page, from the page's top left) put at the viewport's top left corner by
// its scroll values: laid out with them, the point lands there, to the pixel in the continuous
// mode and to the nearest of a row's 20 steps in the discrete one. Pages at twice the size, so
// that both bars have room; a place the bars cannot reach stops at their end.
TEST(KaxViewModesTest, PlacesLandAtTheTopLeftCorner) {
  ContinuousViewMode continuous(nullptr);
  DiscreteViewMode discrete(nullptr);
  for (const bool twoPage : {false, true}) {
    for (AbstractViewMode* mode :
         {static_cast<AbstractViewMode*>(&continuous), static_cast<AbstractViewMode*>(&discrete)}) {
      ViewGeometry g = SevenPages(twoPage);
      g.sizes = Doubled(g.sizes);
      g.scales = QVector<double>(7, 1.0);
      const ScrollRanges ranges = mode->Ranges(g);
      g.vMax = ranges.vMax;
      g.hMax = ranges.hMax;
      // Places the bars can reach in every layout (a discrete row scrolls only by its overflow).
      for (const auto& [page, offset] : {std::pair{2u, QPointF(100, 150)}, std::pair{3u, QPointF(10, 300)},
                                         std::pair{5u, QPointF(200, 100)}}) {
        SCOPED_TRACE(std::string(mode->GetModeType() == 0 ? "discrete" : "continuous") +
                     (twoPage ? ", two pages" : ", one page") + ", page " + std::to_string(page));
        const QPoint values = mode->PlaceScrollPosition(g, page, offset, true, true);
        g.vValue = g.vSlider = values.y();
        g.hValue = g.hSlider = values.x();
        const PageLayout layout = mode->Layout(g, true);
        const QPointF landed = layout.positions[int(page) - 1] + offset;
        // A discrete row is 20 steps: half a step of the part of the row that scrolls.
        const int i = int(page) - 1;
        const double row = twoPage ? std::max(g.sizes[i & ~1].height(), g.sizes[std::min(i | 1, 6)].height())
                                   : g.sizes[i].height();
        const double vTolerance = mode->GetModeType() == 0 ? (row + 2 * g.margin - 585) / 19 / 2 + 1 : 1;
        const double width = twoPage
                                 ? g.sizes[i & ~1].width() + g.sizes[std::min(i | 1, 6)].width() + g.spacing
                                 : g.sizes[i].width();
        const double hTolerance =
            mode->GetModeType() == 0 ? (width + 2 * g.margin - 800) / (20.0 * (twoPage ? 2 : 1)) / 2 + 1 : 1;
        EXPECT_NEAR(landed.y(), 0, vTolerance);
        EXPECT_NEAR(landed.x(), 0, hTolerance);
        // Without a left edge the page stands where a jump to it puts it across.
        EXPECT_EQ(mode->PlaceScrollPosition(g, page, offset, false, true).x(),
                  mode->PageScrollPosition(g, page).x());
      }
      // The last page's lower part cannot reach the top: the bar's end.
      if (mode == &continuous)
        EXPECT_EQ(mode->PlaceScrollPosition(g, 7, QPointF(0, 1000), false, true).y(), g.vMax);
    }
  }
}

TEST(KaxViewModesTest, ScrollActions) {
  ContinuousViewMode continuous(nullptr);
  DiscreteViewMode discrete(nullptr);
  using A = QAbstractSlider;
  struct Case {
    const char* name;
    AbstractViewMode* mode;
    bool vertical;
    int pages;
    int value;
    double visibleWidth, visibleHeight;
    quint32 current;
    bool twoPage;
    int action;
    int expected;
  };
  const int qt = 777;  // the position the bar computed itself
  const Case cases[] = {
      {"continuous line down", &continuous, true, 7, 100, 0, 0, 1, false, A::SliderSingleStepAdd, 130},
      {"continuous line up", &continuous, true, 7, 100, 0, 0, 1, false, A::SliderSingleStepSub, 70},
      {"continuous page down", &continuous, true, 7, 100, 0, 0, 1, false, A::SliderPageStepAdd, 400},
      {"continuous page up", &continuous, true, 7, 100, 0, 0, 1, false, A::SliderPageStepSub, -200},
      {"continuous to minimum", &continuous, true, 7, 100, 0, 0, 1, false, A::SliderToMinimum, qt},
      {"continuous sideways", &continuous, false, 7, 100, 0, 0, 1, false, A::SliderSingleStepSub, 70},
      {"continuous to maximum sideways", &continuous, false, 7, 100, 0, 0, 1, false, A::SliderToMaximum, qt},
      // Tall: 1000 in a 600 view, a step of (int)(1 / (1000 / 600 - 1) + 1) = 2.
      {"tall line down", &discrete, true, 7, 47, 0, 1000, 3, false, A::SliderSingleStepAdd, 49},
      {"tall line down to the row's bottom", &discrete, true, 7, 58, 0, 1000, 3, false, A::SliderSingleStepAdd,
       59},
      {"tall line down into the next row", &discrete, true, 7, 59, 0, 1000, 3, false, A::SliderSingleStepAdd,
       60},
      {"tall line up to the row's top", &discrete, true, 7, 41, 0, 1000, 3, false, A::SliderSingleStepSub, 40},
      {"tall line up into the row before", &discrete, true, 7, 40, 0, 1000, 3, false, A::SliderSingleStepSub,
       39},
      {"very tall steps by 1", &discrete, true, 7, 47, 0, 1300, 3, false, A::SliderSingleStepAdd, 48},
      {"tall page down", &discrete, true, 7, 47, 0, 1000, 3, false, A::SliderPageStepAdd, 57},
      // Not tall: q = 139 / 6 = 23 units a page.
      {"page by page forward", &discrete, true, 7, 47, 0, 500, 3, false, A::SliderSingleStepAdd, 69},
      {"page by page back", &discrete, true, 7, 47, 0, 500, 3, false, A::SliderSingleStepSub, 23},
      {"back to the first page", &discrete, true, 7, 20, 0, 500, 2, false, A::SliderPageStepSub, 0},
      {"on to the last page", &discrete, true, 7, 100, 0, 500, 6, false, A::SliderPageStepAdd, 139},
      {"one page forward", &discrete, true, 1, 0, 0, 500, 1, false, A::SliderSingleStepAdd, 0},
      {"one page back", &discrete, true, 1, 0, 0, 500, 1, false, A::SliderSingleStepSub, 0},
      {"two to a row: the next row", &discrete, true, 7, 25, 0, 500, 3, true, A::SliderSingleStepAdd, 40},
      {"discrete to minimum", &discrete, true, 7, 47, 0, 1000, 3, false, A::SliderToMinimum, qt},
      {"discrete to maximum", &discrete, true, 7, 47, 0, 500, 3, false, A::SliderToMaximum, qt},
      // Sideways: ratio 1.25 gives 5, 2.5 gives 1, 1 or less the limit 10 x columns.
      {"sideways by 5", &discrete, false, 7, 10, 1000, 0, 3, false, A::SliderSingleStepAdd, 15},
      {"sideways by 1", &discrete, false, 7, 10, 2000, 0, 3, false, A::SliderSingleStepSub, 9},
      {"sideways, row fits", &discrete, false, 7, 10, 800, 0, 3, false, A::SliderSingleStepAdd, 20},
      {"sideways, pair fits", &discrete, false, 7, 10, 700, 0, 3, true, A::SliderSingleStepAdd, 30},
      {"sideways page", &discrete, false, 7, 10, 1000, 0, 3, false, A::SliderPageStepSub, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewGeometry g = SevenPages(c.twoPage);
    g.sizes.resize(c.pages);
    g.scales.resize(c.pages);
    const ScrollRanges r = c.mode->Ranges(g);
    g.vMax = c.mode == &discrete ? r.vMax : 3003;
    g.vValue = g.hValue = c.value;
    g.visibleSize = QSizeF(c.visibleWidth, c.visibleHeight);
    g.currentPage = c.current;
    const int result =
        c.vertical ? c.mode->VerticalAction(g, c.action, qt) : c.mode->HorizontalAction(g, c.action, qt);
    EXPECT_EQ(result, c.expected);
  }
}

TEST(KaxViewModesTest, PageAndPointPositions) {
  ContinuousViewMode continuous(nullptr);
  DiscreteViewMode discrete(nullptr);
  ViewGeometry g = SevenPages(false);
  g.vMax = 3003;
  g.hMax = 561;
  // Page 4's top is 1521, 1516 below the first top: within the range.
  EXPECT_EQ(continuous.PageScrollPosition(g, 4), QPoint(280, 1516));
  EXPECT_EQ(continuous.PageScrollPosition(g, 7), QPoint(280, 3003));
  // A column that fits: the position is 0.
  ViewGeometry small = g;
  small.sizes = {QSizeF(10, 10)};
  small.scales = {1};
  small.vMax = 0;
  EXPECT_EQ(continuous.PageScrollPosition(small, 1).y(), 0);
  g.twoPage = true;
  g.hMax = 1124;
  EXPECT_EQ(continuous.PageScrollPosition(g, 3).x(), 281);
  EXPECT_EQ(continuous.PageScrollPosition(g, 4).x(), 843);
  g.vMax = 79;
  g.hMax = 40;
  EXPECT_EQ(discrete.PageScrollPosition(g, 4), QPoint(40, 20));
  EXPECT_EQ(discrete.PageScrollPosition(g, 5), QPoint(0, 40));
  // A point half-way down page 3 (Letter, 1056 unscaled): a quarter of the way into its row.
  g.twoPage = false;
  EXPECT_EQ(discrete.PointScrollPosition(g, 3, 408, 264), QPoint(10, 45));
  // The continuous mode centres it: top 983 plus 264 * 0.5, less half the view.
  EXPECT_EQ(continuous.PointScrollPosition(g, 3, 0, 264).y(), 983 + 132 - 300);
}

// Per-page values kept as what the pages share: every page reads what was written for it
// through one shared value, a few values with a byte a page and, past those, a table; a
// copy taken before a write keeps what it had.
TEST(KaxViewModesTest, PageValuesReadWhatWasWrittenPerPage) {
  struct Case {
    const char* name;
    // Page and value written, in order, over 1000 pages of 1.0.
    std::vector<std::pair<int, double>> writes;
    bool shared;
  };
  std::vector<std::pair<int, double>> many;
  for (int i = 0; i < 300; ++i) many.emplace_back(i * 3, 2.0 + i);
  // 1.0 and as many other values as make the few kept with a byte a page, then one more.
  std::vector<std::pair<int, double>> full;
  for (int i = 1; i < PageValues<double>::kPaletteSize; ++i) full.emplace_back(i * 7, 1.0 + i);
  std::vector<std::pair<int, double>> beyond = full;
  beyond.emplace_back(999, 100.0);
  beyond.emplace_back(7, 1.0);
  const Case cases[] = {
      {"nothing written", {}, true},
      {"the value every page has", {{0, 1.0}, {999, 1.0}}, true},
      {"one page of another value", {{500, 2.0}}, false},
      {"another value, then back", {{500, 2.0}, {500, 1.0}}, false},
      {"three values", {{0, 2.0}, {999, 3.0}, {10, 2.0}, {0, 3.0}}, false},
      {"as many values as are kept with a byte a page", full, false},
      {"one value more", beyond, false},
      {"more values than the few kept with a byte a page", many, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageValues<double> values(1000, 1.0);
    QVector<double> model(1000, 1.0);
    const PageValues<double> before = values;
    for (const auto& [page, value] : c.writes) {
      EXPECT_EQ(values.Set(page, value), model[page] != value);
      model[page] = value;
    }
    EXPECT_EQ(values.IsShared(), c.shared);
    ASSERT_EQ(values.size(), 1000);
    EXPECT_EQ(values.ToVector(), model);
    EXPECT_EQ(before.ToVector(), QVector<double>(1000, 1.0));
    // Appended and cut back, the pages read the same.
    PageValues<double> appended;
    for (double value : model) appended.append(value);
    EXPECT_EQ(appended.ToVector(), model);
    appended.resize(600);
    EXPECT_EQ(appended.ToVector(), model.mid(0, 600));
  }
  // Values made one by one are shared while they are all alike.
  EXPECT_TRUE(PageValues<QSizeF>({kA4, kA4, kA4}).IsShared());
  EXPECT_FALSE(PageValues<QSizeF>({kA4, kA4Wide, kA4}).IsShared());
  // Pages written back to one value are uniform again, as a fitting zoom for all asks.
  PageValues<double> two({2.0, 1.0});
  EXPECT_FALSE(two.IsUniform());
  two.Set(1, 2.0);
  EXPECT_TRUE(two.IsUniform());
}

// The totals a view keeps between layouts (rows, largest width, the positions' storage) give the
// layout a geometry without them gives, and are made again once the sizes' version changes:
// a page grown and a column turned into two pages a row both show in the next layout.
TEST(KaxViewModesTest, KeptTotalsFollowTheSizes) {
  ContinuousViewMode continuous(nullptr);
  DiscreteViewMode discrete(nullptr);
  auto totals = std::make_shared<GeometryTotals>();
  auto same = [](const PageLayout& a, const PageLayout& b) {
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.near, b.near);
    EXPECT_EQ(a.currentPage, b.currentPage);
    EXPECT_EQ(a.vOverflow, b.vOverflow);
  };
  ViewGeometry plain = SevenPages(false);
  plain.vMax = 3000;
  plain.vValue = plain.vSlider = 1000;
  ViewGeometry kept = plain;
  kept.totals = totals;
  kept.sizesVersion = 1;
  for (const AbstractViewMode* mode : {static_cast<const AbstractViewMode*>(&continuous),
                                       static_cast<const AbstractViewMode*>(&discrete)}) {
    SCOPED_TRACE(mode->GetModeType());
    for (int round = 0; round < 2; ++round) same(mode->Layout(kept, true), mode->Layout(plain, true));
  }
  EXPECT_EQ(continuous.Ranges(kept).vMax, continuous.Ranges(plain).vMax);
  // A layout's positions handed back are used again, cleared.
  PageLayout layout = continuous.Layout(kept, true);
  totals->GiveBackPositions(std::move(layout.positions));
  same(discrete.Layout(kept, true), discrete.Layout(plain, true));

  plain.sizes.Set(0, QSizeF(900, 1200));
  kept.sizes = plain.sizes;
  kept.sizesVersion = 2;
  same(continuous.Layout(kept, true), continuous.Layout(plain, true));
  EXPECT_EQ(continuous.Ranges(kept).hMax, continuous.Ranges(plain).hMax);
  plain.twoPage = kept.twoPage = true;
  same(continuous.Layout(kept, true), continuous.Layout(plain, true));
  EXPECT_EQ(continuous.PageScrollPosition(kept, 5), continuous.PageScrollPosition(plain, 5));
}

}  // namespace viewmodes_test
}  // namespace Velmora::Kax::Testing
