/*
 * Turns scroll bar values into a page layout, and places in a document back into scroll bar
 * values, for a view that shows one row of pages at a time. Ranges sizes the bars from the page
 * count; Layout splits the vertical value into a row and a fraction of that row; the two action
 * methods choose the next value for a slider action. The scroll position methods go the other way,
 * so they and Layout must agree on the same units per row. The geometry comes in as an argument
 * and is not changed.
 */
#include "Kax/Views/discreteviewmode.h"

#include <QAbstractSlider>
#include <algorithm>
#include <cmath>

#include "Kax/Views/basicdocview.h"

namespace Velmora::Kax {

namespace {

constexpr int kDiscreteRowUnits = 20;

// The first and last page (from 1) of a row (from 0); a last row with one page holds it twice.
void DiscreteRowPages(int row, int columns, int n, int* first, int* last) {
  *first = columns * row + 1;
  *last = std::min(*first + columns - 1, n);
}

// The size of a row: one page's own, or with two columns both pages side by side with the
// spacing between them and the taller height.
QSizeF DiscreteRowSize(const ViewGeometry& g, int columns, int first, int last) {
  const QSizeF& a = g.sizes[first - 1];
  // The last row of an odd page count has last equal to first, so in two columns its page counts
  // twice: 300 wide with a spacing of 10 gives a row of 610. The lone page therefore stays in the
  // left half instead of moving to the centre.
  if (columns != 2 || g.PageCount() == 1) return a;
  const QSizeF& b = g.sizes[last - 1];
  return QSizeF(a.width() + b.width() + g.spacing, std::max(a.height(), b.height()));
}

}  // namespace

ScrollRanges DiscreteViewMode::Ranges(const ViewGeometry& g) const {
  const int columns = Columns(g);
  const int rows = (g.PageCount() + columns - 1) / columns;
  ScrollRanges r;
  // Five pages in two columns make 3 rows and a top value of 59. Without pages the formula gives
  // -1, which is raised to 0 and keeps the clamp below valid.
  r.vMax = std::max(0, kDiscreteRowUnits * rows - 1);
  r.vValue = std::clamp(g.vValue, 0, r.vMax);
  r.hMax = columns == 2 ? 2 * kDiscreteRowUnits : kDiscreteRowUnits;
  r.hValue = g.hValue;
  return r;
}

PageLayout DiscreteViewMode::Layout(const ViewGeometry& g, bool useValues) const {
  PageLayout layout;
  const int n = g.PageCount();
  layout.positions = g.totals ? g.totals->Positions(n) : QVector<QPointF>(n);
  if (n == 0) return layout;
  const int columns = Columns(g);
  const int rows = (n + columns - 1) / columns;
  const int vpos = std::max(0, useValues ? g.vValue : g.vSlider);
  const int hpos = std::max(0, useValues ? g.hValue : g.hSlider);
  // A value of 30 is row 1 with 10 of its 19 steps done. Values past the end stay on the last row,
  // with the fraction held at 1.
  const int row = std::min(vpos / kDiscreteRowUnits, rows - 1);
  const double inside = std::min(1.0, double(vpos - kDiscreteRowUnits * row) / (kDiscreteRowUnits - 1));
  int first = 0;
  int last = 0;
  DiscreteRowPages(row, columns, n, &first, &last);
  // In two columns, horizontal values 0 to 20 make the left page current and 21 to 40 the right
  // one; the cap covers a last row that has no right page.
  layout.currentPage = static_cast<quint32>(std::min(first + hpos / 21, n));
  layout.zoom = g.scales[layout.currentPage - 1];
  for (int p = std::max(1, first - columns); p < first; ++p) layout.near.insert(static_cast<quint32>(p));
  for (int p = last + 1; p <= std::min(n, last + columns); ++p) layout.near.insert(static_cast<quint32>(p));

  const QSizeF rowSize = DiscreteRowSize(g, columns, first, last);
  const double rowWidth = rowSize.width();
  const double rowHeight = rowSize.height();
  const double vw = g.viewportWidth;
  const double vh = g.viewportHeight;
  layout.vOverflow = columns < n || vh < rowHeight;
  double hOffset = (vw - rowWidth) / 2;
  if (rowWidth > vw) {
    layout.hOverflow = true;
    // At 0 the row starts one margin in from the left, at the bar's end it stops one margin short
    // of the right. A view of 800, a row of 1000 and a margin of 10 give offsets from 10 to -210.
    hOffset = g.margin + (vw - 2 * g.margin - rowWidth) * hpos / (double(kDiscreteRowUnits) * columns);
  }
  double vOffset = (vh - rowHeight) / 2;
  if (rowHeight > vh) vOffset = static_cast<int>(g.margin + (vh - 2 * g.margin - rowHeight) * inside);
  const double usable = CorrectedHeight(g, layout.hOverflow);
  double along = 0;
  for (int p = first; p <= last; ++p) {
    const QSizeF& size = g.sizes[p - 1];
    const double y = rowHeight > usable ? rowHeight / 2 + vOffset - size.height() / 2 : usable / 2 - size.height() / 2;
    layout.positions[p - 1] = QPointF(std::floor(along + hOffset), y);
    along += size.width() + g.spacing;
    layout.visible.insert(static_cast<quint32>(p));
  }
  return layout;
}

int DiscreteViewMode::VerticalAction(const ViewGeometry& g, int action, int qtPosition) const {
  const int value = g.vValue;
  const int row = value / kDiscreteRowUnits;
  const int rowTop = kDiscreteRowUnits * row;
  const int rowBottom = rowTop + kDiscreteRowUnits - 1;
  const double vh = g.viewportHeight;
  const double height = g.visibleSize.height();
  const bool tall = vh > 0 && height > vh;
  int step = 1;
  // The less the page exceeds the view, the bigger the step: 1.25 views high gives 1 / 0.25 + 1 =
  // 5, barely taller gives 10, two views or more gives 1.
  if (tall && height < 2 * vh) step = std::min(10, static_cast<int>(1 / (height / vh - 1) + 1));

  // Not tall: the position of the page before or after the current one.
  const int n = g.PageCount();
  const int columns = Columns(g);
  auto pageStep = [&](bool forward) {
    if (columns == 2) {
      // Two to a row: a whole row.
      const int target = forward ? rowTop + kDiscreteRowUnits : rowTop - kDiscreteRowUnits;
      return std::clamp(target, 0, g.vMax);
    }
    const qint64 c = g.currentPage;
    // With 5 pages vMax is 99 and q is 24: forward from page 2 goes to 48, which lies in row 2 and
    // so shows page 3. Backward from page 1 the product is negative and the clamp makes it 0.
    const qint64 q = n > 1 ? g.vMax / (n - 1) : 0;
    qint64 target = 0;
    if (forward)
      target = c == n - 1 ? g.vMax : q * c;
    else
      target = c == 2 ? 0 : q * (c - 2);
    return static_cast<int>(std::clamp<qint64>(target, 0, g.vMax));
  };
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      if (!tall) return pageStep(false);
      // A step stops at the row's edge first, and only the next one leaves the row: from 22 with a
      // step of 5 it goes to 20, then to 19, the bottom of the row above.
      if (value - step >= rowTop) return value - step;
      return value != rowTop ? rowTop : rowTop - 1;
    case QAbstractSlider::SliderSingleStepAdd:
      if (!tall) return pageStep(true);
      if (value + step <= rowBottom) return value + step;
      return value != rowBottom ? rowBottom : rowBottom + 1;
    case QAbstractSlider::SliderPageStepSub:
      return tall ? value - 10 : pageStep(false);
    case QAbstractSlider::SliderPageStepAdd:
      return tall ? value + 10 : pageStep(true);
    default:
      return qtPosition;
  }
}

int DiscreteViewMode::HorizontalAction(const ViewGeometry& g, int action, int qtPosition) const {
  const int columns = Columns(g);
  const double ratio = g.viewportWidth > 0 ? g.visibleSize.width() / g.viewportWidth : 0;
  // A row no wider than the view: the limit the formula tends to as the ratio falls to 1.
  int f = 10 * columns;
  if (ratio >= 2)
    f = 1;
  else if (ratio > 1)
    f = static_cast<int>(std::min(1 / (ratio - 1) + 1, 10.0 * columns));
  const int step = std::min(f, 10 * columns);
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return g.hValue + step;
    case QAbstractSlider::SliderSingleStepSub:
      return g.hValue - step;
    case QAbstractSlider::SliderPageStepAdd:
      return g.hValue + 10;
    case QAbstractSlider::SliderPageStepSub:
      return g.hValue - 10;
    default:
      return qtPosition;
  }
}

QPoint DiscreteViewMode::PageScrollPosition(const ViewGeometry& g, quint32 pageNo) const {
  const int columns = Columns(g);
  const int vertical = kDiscreteRowUnits * (static_cast<int>(pageNo - 1) / columns);
  int horizontal = g.hMax / 2;
  if (columns == 2) horizontal = pageNo % 2 == 1 ? 0 : g.hMax;
  return QPoint(horizontal, vertical);
}

QPoint DiscreteViewMode::PointScrollPosition(const ViewGeometry& g, quint32 pageNo, double x, double y) const {
  const int n = g.PageCount();
  if (pageNo < 1 || static_cast<int>(pageNo) > n) return QPoint(0, 0);
  const int i = static_cast<int>(pageNo) - 1;
  const int c = g.twoPage && n != 1 ? 2 : 1;
  const QRectF& box = g.bounds[i];
  const double w = box.width();
  const double h = box.height();
  // An empty box would mean a division by zero below, so the page's plain position is used.
  if (w <= 0 || h <= 0) return PageScrollPosition(g, pageNo);
  const double dx = x - box.left();
  const double dy = y - box.top();
  // Negative rotations are brought into 0..179 first: -90 becomes 90 and is sideways, -180 becomes
  // 0 and is not.
  const bool sideways = ((g.rotations[i] % 180) + 180) % 180 != 0;
  const double u = std::clamp(sideways ? dx : dy, 0.0, h);
  const double v = std::clamp(sideways ? w - dy : dx, 0.0, w);
  int horizontal = static_cast<int>(21 * v / w);
  if (c == 2 && pageNo % 2 == 0) horizontal += kDiscreteRowUnits;
  return QPoint(horizontal, static_cast<int>(kDiscreteRowUnits * (i / c) + kDiscreteRowUnits * u / h));
}

PageValues<double> DiscreteViewMode::FittingScales(const ViewGeometry& g) const {
  if (g.fittingMode != 0 && g.fittingMode != 1) return {};
  const int n = g.PageCount();
  const int columns = Columns(g);
  // Made row by row in page order, so that rows all given one scale leave one value.
  PageValues<double> scales;
  auto unscaled = [&g](int p) {
    // The sizes include the current scale, so it is divided out; a scale of 0 or less counts as 1.
    const double k = g.scales[p - 1] > 0 ? g.scales[p - 1] : 1.0;
    return g.sizes[p - 1] / k;
  };
  for (int row = 0; row * columns < n; ++row) {
    int first = 0;
    int last = 0;
    DiscreteRowPages(row, columns, n, &first, &last);
    double width = unscaled(first).width();
    double height = unscaled(first).height();
    if (columns == 2 && n != 1) {
      width += unscaled(last).width();
      height = std::max(height, unscaled(last).height());
    }
    if (width <= 0 || height <= 0) {
      // These pages must still add a value each, or the scales of later rows would belong to the
      // wrong pages.
      for (int p = first; p <= last; ++p) scales.append(g.scales.at(p - 1));
      continue;
    }
    double k = (g.viewportWidth - 2 * g.margin - g.spacing * (columns - 1)) / width;
    // In one column, a view of 820 by 620 with margins of 10 and a page of 400 by 500 allows 2.0
    // by width, but that would be 1000 high, so the height cuts it to 1.2.
    if (g.fittingMode == 1 && g.viewHeight - 2 * g.margin < k * height) k = (g.viewHeight - 2 * g.margin) / height;
    k = std::clamp(k, g.minZoom, g.maxZoom);
    for (int p = first; p <= last; ++p) scales.append(k);
  }
  return scales;
}

QPoint DiscreteViewMode::PlaceScrollPosition(const ViewGeometry& g, quint32 pageNo, const QPointF& offset,
                                             bool hasLeft, bool hasTop) const {
  QPoint position = PageScrollPosition(g, pageNo);
  const int n = g.PageCount();
  if (pageNo < 1 || static_cast<int>(pageNo) > n) return position;
  const int i = static_cast<int>(pageNo) - 1;
  const int columns = Columns(g);
  int first = 0;
  int last = 0;
  DiscreteRowPages(i / columns, columns, n, &first, &last);
  const QSizeF rowSize = DiscreteRowSize(g, columns, first, last);
  const double rowWidth = rowSize.width();
  const double rowHeight = rowSize.height();
  // Within a row the bar has 20 steps: the nearest one to the place.
  if (hasTop && rowHeight > g.viewportHeight) {
    const double pageTop = (rowHeight - g.sizes[i].height()) / 2;
    // Solves Layout's offset for the fraction that brings the place to the top edge: a row of
    // 1000, a view of 620, a margin of 10 and a place 190 down give 200 / 400 = 0.5, which rounds
    // to step 10 of the row.
    const double inside = std::clamp(
        (g.margin + pageTop + offset.y()) / (rowHeight + 2 * g.margin - g.viewportHeight), 0.0, 1.0);
    position.setY(kDiscreteRowUnits * (i / columns) +
                  static_cast<int>(std::lround(inside * (kDiscreteRowUnits - 1))));
  }
  if (hasLeft && rowWidth > g.viewportWidth) {
    const double within =
        (static_cast<int>(pageNo) == last && last != first ? g.sizes[first - 1].width() + g.spacing : 0) +
        offset.x();
    const double ratio =
        std::clamp((g.margin + within) / (rowWidth + 2 * g.margin - g.viewportWidth), 0.0, 1.0);
    position.setX(static_cast<int>(std::lround(ratio * kDiscreteRowUnits * columns)));
  }
  return position;
}

int DiscreteViewMode::AfterZoomPosition() { return AfterZoomPosition(GetView()->GetViewGeometry()); }

int DiscreteViewMode::AfterZoomPosition(const ViewGeometry& g) const {
  if (g.visibleSize.height() > g.viewportHeight) return -1;
  // A single page is also the last one and gets vMax; since it fits the view, that value does not
  // shift it.
  if (static_cast<int>(g.currentPage) == g.PageCount()) return g.vMax;
  if (g.currentPage == 1) return 0;
  return -1;
}

}  // namespace Velmora::Kax
