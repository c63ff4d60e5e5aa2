/*
 * Lays the pages out in one long column, or in rows of two, and ties the scroll bars to it.
 * RowTops gives the start of each row and the content's height, which the other computations
 * share. Layout turns a bar's value into a share of the overflow and from that places the pages
 * and picks the visible ones, their neighbours and the current page. The scroll position methods
 * run the opposite way, from a page or point to bar values, so a change to Layout's arithmetic
 * must be matched in PlaceScrollPosition.
 */
#include "Kax/Views/continuousviewmode.h"

#include <QAbstractSlider>
#include <algorithm>
#include <cmath>

namespace Velmora::Kax {

namespace {

// How many of the ascending `tops` are at most `y`, found by bisection.
int ContinuousTopsAtMost(const QVector<double>& tops, double y) {
  return static_cast<int>(std::upper_bound(tops.begin(), tops.end(), y) - tops.begin());
}

// Fixed steps from the present value replace the position Qt proposed: from 100 a page step goes
// to 400. Other actions keep Qt's position.
int ContinuousStep(int action, int value, int qtPosition) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return value + 30;
    case QAbstractSlider::SliderSingleStepSub:
      return value - 30;
    case QAbstractSlider::SliderPageStepAdd:
      return value + 300;
    case QAbstractSlider::SliderPageStepSub:
      return value - 300;
    default:
      return qtPosition;
  }
}

}  // namespace

double ContinuousViewMode::RowTops(const ViewGeometry& g, bool twoColumns, QVector<double>* tops,
                                   QVector<double>* heights) {
  auto make = [&g, twoColumns] {
    RowTable table;
    const int n = g.PageCount();
    const int per = twoColumns ? 2 : 1;
    const int rows = (n + per - 1) / per;
    table.tops.resize(rows);
    // Heights are filled for rows of two only; in one column the table stays empty, so callers
    // must not index it there.
    if (per == 2) table.heights.resize(rows);
    double top = g.margin;
    for (int r = 0; r < rows; ++r) {
      double h = g.sizes[r * per].height();
      if (per == 2 && r * 2 + 1 < n) h = std::max(h, g.sizes[r * 2 + 1].height());
      table.tops[r] = top;
      if (per == 2) table.heights[r] = h;
      top += h + 2 * g.margin;
    }
    // The last step added two margins below the row, and one is taken back: with margin 5 and two
    // rows of 100 the tops are 5 and 115, and the content is 225 - 5 = 220 high. Without pages it
    // is 0.
    table.content = top - g.margin;
    return table;
  };
  if (!g.totals) {
    const RowTable table = make();
    *tops = table.tops;
    *heights = table.heights;
    return table.content;
  }
  // The copies share the kept table's storage.
  const RowTable& table = g.totals->Rows(g.sizesVersion, twoColumns ? 1 : 0, g.margin, make);
  *tops = table.tops;
  *heights = table.heights;
  return table.content;
}

int ContinuousViewMode::VerticalAction(const ViewGeometry& g, int action, int qtPosition) const {
  return ContinuousStep(action, g.vValue, qtPosition);
}

int ContinuousViewMode::HorizontalAction(const ViewGeometry& g, int action, int qtPosition) const {
  return ContinuousStep(action, g.hValue, qtPosition);
}

ScrollRanges ContinuousViewMode::Ranges(const ViewGeometry& g) const {
  QVector<double> tops;
  QVector<double> heights;
  const bool two = TwoColumns(g);
  const double content = RowTops(g, two, &tops, &heights);
  const double wmax = LargestWidth(g);
  ScrollRanges r;
  r.vMax = ClampedScrollInt(content - g.viewportHeight);
  // The maximum is the full row width, not the overflow. Layout takes the bar's position as a
  // ratio to this maximum, so the two need not match.
  r.hMax = ClampedScrollInt(two ? g.spacing + 2 * wmax : wmax);
  // The relative position is kept across changes of zoom and window size.
  r.vValue = ClampedScrollInt(r.vMax * ScrollRatio(g.vValue, g.vMax));
  r.hValue = ClampedScrollInt(r.hMax * ScrollRatio(g.hValue, g.hMax));
  return r;
}

PageLayout ContinuousViewMode::Layout(const ViewGeometry& g, bool useValues) const {
  PageLayout layout;
  const int n = g.PageCount();
  layout.positions = g.totals ? g.totals->Positions(n) : QVector<QPointF>(n);
  if (n == 0) return layout;
  const bool two = g.twoPage;
  QVector<double> tops;
  QVector<double> heights;
  const double content = RowTops(g, two, &tops, &heights);
  const int rows = tops.size();
  const double wmax = LargestWidth(g);
  const double rowWidth = two && n >= 2 ? 2 * wmax + g.spacing : wmax;
  const int vpos = useValues ? g.vValue : g.vSlider;
  const int hpos = useValues ? g.hValue : g.hSlider;

  layout.hOverflow = two ? rowWidth > g.viewportWidth : g.viewportWidth < wmax;
  layout.vOverflow = g.viewportHeight < content;
  const double vh = CorrectedHeight(g, layout.hOverflow);
  double offset = 0;
  int first = 0;
  int last = rows - 1;
  if (vh > content - 2 * g.margin) {
    // Everything fits: the negative offset centres the content. Content of 220 in a view of 400
    // gives -90, so the first top of 5 lands at 95.
    offset = (content - vh) / 2;
  } else {
    offset = (content - vh) * ScrollRatio(vpos, g.vMax);
    // The count less one is the index of the last row starting at or above the edge; 0 stands in
    // while the edge is still in the top margin. With tops 5 and 115, offset 60 and height 100,
    // rows 0 and 1 are visible.
    first = std::max(0, ContinuousTopsAtMost(tops, offset) - 1);
    last = std::max(0, ContinuousTopsAtMost(tops, offset + vh) - 1);
  }
  const int middleRow = ContinuousTopsAtMost(tops, offset + vh / 2);
  qint64 current = two ? 2 * qint64(middleRow) - 1 : middleRow;
  // The row count is 1-based, so the left page is 2 * row - 1; the right one is current from the
  // middle of the bar on, at hMax 99 from 50. Adding 1 as a double avoids both a division by zero
  // and an integer overflow.
  if (two && 2.0 * hpos / (double(g.hMax) + 1) >= 1) ++current;
  layout.currentPage = static_cast<quint32>(std::clamp<qint64>(current, 1, n));
  layout.zoom = g.scales[layout.currentPage - 1];

  const double rho = layout.hOverflow ? ScrollRatio(hpos, g.hMax) : 0.5;
  // At ratio 0.5 the row is centred: a view of 500, a row of 300 and margin 5 give 5 + 190 / 2 =
  // 100. When the row overflows, ratio 0 leaves the margin at its left and ratio 1 at its right.
  const double origin = g.margin + (g.viewportWidth - rowWidth - 2 * g.margin) * rho;
  for (int i = 0; i < n; ++i) {
    const QSizeF& size = g.sizes[i];
    if (!two) {
      layout.positions[i] = QPointF(std::floor(origin + (wmax - size.width()) / 2), tops.at(i) - offset);
    } else {
      const int r = i / 2;
      double x = 0;
      if (i % 2 == 1)
        x = std::floor(origin + wmax + g.spacing);
      else
        x = n < 2 ? std::floor(origin) : std::floor(origin + wmax - size.width());
      layout.positions[i] = QPointF(x, tops.at(r) - offset + (heights.at(r) - size.height()) / 2);
    }
  }
  const int per = two ? 2 : 1;
  auto addRow = [&](QSet<quint32>* set, int r) {
    for (int k = 0; k < per; ++k) {
      const int page = r * per + k + 1;
      if (page <= n) set->insert(static_cast<quint32>(page));
    }
  };
  for (int r = first; r <= last; ++r) addRow(&layout.visible, r);
  if (first > 0) addRow(&layout.near, first - 1);
  if (last + 1 < rows) addRow(&layout.near, last + 1);
  return layout;
}

QPoint ContinuousViewMode::PageScrollPosition(const ViewGeometry& g, quint32 pageNo) const {
  const bool two = TwoColumns(g);
  QVector<double> tops;
  QVector<double> heights;
  const double content = RowTops(g, two, &tops, &heights);
  const int row = static_cast<int>(pageNo - 1) / (two ? 2 : 1);
  if (row < 0 || row >= tops.size()) return QPoint(0, 0);
  const double above = tops.at(row) - g.margin;
  int vertical = g.vMax;
  if (above < g.vMax) {
    const double overflow = content - g.viewportHeight;
    vertical = overflow > 0 ? ClampedScrollInt(g.vMax * above / overflow) : 0;
  }
  int horizontal = g.hMax / 2;
  // Layout takes the bar's first half for the left page and its second for the right one, so a
  // quarter and three quarters pick the wanted page; qint64 keeps the product from overflowing.
  if (two) horizontal = pageNo % 2 == 1 ? g.hMax / 4 : static_cast<int>(qint64(g.hMax) * 3 / 4);
  return QPoint(horizontal, vertical);
}

QPoint ContinuousViewMode::PointScrollPosition(const ViewGeometry& g, quint32 pageNo, double x, double y) const {
  const int n = g.PageCount();
  if (pageNo < 1 || static_cast<int>(pageNo) > n) return QPoint(0, 0);
  const int i = static_cast<int>(pageNo) - 1;
  const bool two = TwoColumns(g);
  const double k = g.scales[i];
  const double dx = k * (x - g.bounds[i].left());
  const double dy = k * (y - g.bounds[i].top());
  QVector<double> tops;
  QVector<double> heights;
  RowTops(g, two, &tops, &heights);
  const double above = tops.at(two ? i / 2 : i);
  const double wmax = LargestWidth(g);
  double horizontal = dx + (wmax - g.sizes[i].width()) / 2;
  if (two && pageNo % 2 == 0) horizontal += wmax;
  return QPoint(ClampedScrollInt(horizontal), ClampedScrollInt(dy + above - g.viewportHeight / 2));
}

QPoint ContinuousViewMode::PlaceScrollPosition(const ViewGeometry& g, quint32 pageNo, const QPointF& offset,
                                               bool hasLeft, bool hasTop) const {
  QPoint position = PageScrollPosition(g, pageNo);
  const int n = g.PageCount();
  if (pageNo < 1 || static_cast<int>(pageNo) > n) return position;
  const int i = static_cast<int>(pageNo) - 1;
  // The same rows, widths and overflow as Layout's.
  const bool two = g.twoPage;
  QVector<double> tops;
  QVector<double> heights;
  const double content = RowTops(g, two, &tops, &heights);
  const int row = two ? i / 2 : i;
  if (row >= tops.size()) return position;
  const double wmax = LargestWidth(g);
  const double rowWidth = two && n >= 2 ? 2 * wmax + g.spacing : wmax;
  const bool hOverflow = two ? rowWidth > g.viewportWidth : g.viewportWidth < wmax;
  if (hasTop) {
    // Layout shows the content from (content - vh) * value / vMax on.
    const double vh = CorrectedHeight(g, hOverflow);
    const double pageTop = tops.at(row) + (two ? (heights.at(row) - g.sizes[i].height()) / 2 : 0);
    const double overflow = content - vh;
    double value = 0;
    if (overflow > 0 && g.vMax > 0)
      value = std::clamp(g.vMax * (pageTop + offset.y()) / overflow, 0.0, double(g.vMax));
    position.setY(ClampedScrollInt(std::round(value)));
  }
  if (hasLeft && hOverflow && g.hMax > 0) {
    // Layout puts the row's origin at margin + (viewport - row - 2 margin) * value / hMax; the
    // point lies `within` further right.
    double within = (wmax - g.sizes[i].width()) / 2 + offset.x();
    if (two && n >= 2) within = (i % 2 == 1 ? wmax + g.spacing : wmax - g.sizes[i].width()) + offset.x();
    // With a view of 300, a row of 500 and margin 5 the span is 210. A point 100 within gives 105
    // / 210 = 0.5; Layout then puts the origin at 5 - 105 = -100 and the point at 0, the view's
    // left edge.
    const double span = rowWidth + 2 * g.margin - g.viewportWidth;
    const double ratio = std::clamp((g.margin + within) / span, 0.0, 1.0);
    position.setX(ClampedScrollInt(std::round(ratio * g.hMax)));
  }
  return position;
}

PageValues<double> ContinuousViewMode::FittingScales(const ViewGeometry& g) const {
  if (g.fittingMode != 0 && g.fittingMode != 1) return {};
  const int n = g.PageCount();
  const int columns = TwoColumns(g) ? 2 : 1;
  double wu = 0;
  double hu = 0;
  // Pages all of one size and scale: the first one stands for all.
  const int walk = g.sizes.IsShared() && g.scales.IsShared() ? std::min(n, 1) : n;
  for (int i = 0; i < walk; ++i) {
    if (g.scales[i] <= 0) continue;
    wu = std::max(wu, g.sizes[i].width() / g.scales[i]);
    hu = std::max(hu, g.sizes[i].height() / g.scales[i]);
  }
  if (wu <= 0 || hu <= 0) return {};
  double k = (g.viewportWidth - 2 * g.margin - g.spacing * (columns - 1)) / (columns * wu);
  if (g.fittingMode == 1) {
    k = std::clamp(k, g.minZoom, g.maxZoom);
    // The height can only lower the zoom: a width zoom of 2 with pages 800 high, a view of 810 and
    // margin 5 becomes 800 / 800 = 1. The clamp that follows may raise it to the minimum again,
    // and the page is then higher than the view.
    if (g.viewHeight - 2 * g.margin < k * hu) k = (g.viewHeight - 2 * g.margin) / hu;
  }
  k = std::clamp(k, g.minZoom, g.maxZoom);
  return PageValues<double>(n, k);
}

}  // namespace Velmora::Kax
