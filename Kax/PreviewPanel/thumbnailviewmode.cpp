/*
 * Works out which thumbnails are in sight and where they go for the present scroll values. Scroll
 * steps, ranges and page positions come from a ContinuousViewMode, while Layout stacks and centres
 * the column itself.
 */
#include "Kax/PreviewPanel/thumbnailviewmode.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Kax {

ViewGeometry ThumbnailViewMode::OneColumn(const ViewGeometry& g) {
  ViewGeometry one = g;
  one.twoPage = false;
  return one;
}

int ThumbnailViewMode::VerticalAction(const ViewGeometry& g, int action, int qtPosition) const {
  return column_.VerticalAction(g, action, qtPosition);
}

int ThumbnailViewMode::HorizontalAction(const ViewGeometry& g, int action, int qtPosition) const {
  return column_.HorizontalAction(g, action, qtPosition);
}

QPoint ThumbnailViewMode::PageScrollPosition(const ViewGeometry& g, quint32 pageNo) const {
  return column_.PageScrollPosition(OneColumn(g), pageNo);
}

ScrollRanges ThumbnailViewMode::Ranges(const ViewGeometry& g) const { return column_.Ranges(OneColumn(g)); }

// Each box has the margin above and below it: three boxes of height 100 with margin 5 have tops 5,
// 115 and 225 and a content height of 330.
PageLayout ThumbnailViewMode::Layout(const ViewGeometry& g, bool) const {
  PageLayout layout;
  const int n = g.PageCount();
  layout.positions = g.totals ? g.totals->Positions(n) : QVector<QPointF>(n);
  // Nothing below works without a page: the clamp and the index into the scales need at least one.
  if (n == 0) return layout;
  const double m = g.margin;
  auto make = [&g, n, m] {
    RowTable table;
    table.tops.resize(n);
    double y = 0;
    for (int i = 0; i < n; ++i) {
      y += m;
      table.tops[i] = y;
      y += g.sizes[i].height() + m;
    }
    table.content = y;
    return table;
  };
  // The view keeps the tops between layouts; a geometry made by hand has them made here.
  RowTable own;
  if (!g.totals) own = make();
  const RowTable& rows = g.totals ? g.totals->Rows(g.sizesVersion, 2, m, make) : own;
  const QVector<double>& tops = rows.tops;
  const double wmax = LargestWidth(g);
  const double content = rows.content;
  // How many tops lie at or above `at`, by bisection over the ascending tops.
  auto topsAtMost = [&tops](double at) {
    return static_cast<int>(std::upper_bound(tops.begin(), tops.end(), at) - tops.begin());
  };

  layout.hOverflow = g.viewportWidth < wmax;
  layout.vOverflow = g.viewportHeight < content;
  const double vh = CorrectedHeight(g, layout.hOverflow);
  double offset = 0;
  int first = 0;
  int last = n - 1;
  // The boxes fit, so all are shown and centred: content 330 in a height of 430 gives offset -50,
  // and the first top lands at 55.
  if (vh > content - 2 * m) {
    offset = (content - vh) / 2;
  } else {
    // The last top at or above each edge gives the first and last box. With the tops 5, 115 and
    // 225, offset 130 and height 200 show the second and third.
    offset = std::ceil((content - vh) * ScrollRatio(g.vValue, g.vMax));
    first = topsAtMost(offset) - 1;
    last = topsAtMost(offset + vh) - 1;
  }
  // The current page is the one at the middle of the viewport; the clamp covers a middle above the
  // first top.
  layout.currentPage = static_cast<quint32>(std::clamp(topsAtMost(offset + vh / 2), 1, n));
  layout.zoom = g.scales[layout.currentPage - 1];
  first = std::max(first, 0);
  last = std::max(last, 0);

  // The ratio 0.5 centres a column that fits: width 100 and margin 5 in a viewport of 300 give
  // origin 100.
  const double rho = wmax > g.viewportWidth ? ScrollRatio(g.hValue, g.hMax) : 0.5;
  const double origin = m + (g.viewportWidth - wmax - 2 * m) * rho;
  for (int i = first; i <= last; ++i) {
    layout.visible.insert(static_cast<quint32>(i) + 1);
    layout.positions[i] = QPointF(std::floor(origin + (wmax - g.sizes[i].width()) / 2), tops[i] - offset);
  }
  // `first` and `last` count from 0 but the sets hold page numbers, so these are the pages just
  // before and just after the visible ones.
  if (first > 0) layout.near.insert(static_cast<quint32>(first));
  if (n >= last + 2) layout.near.insert(static_cast<quint32>(last) + 2);
  return layout;
}

}  // namespace Velmora::Kax
