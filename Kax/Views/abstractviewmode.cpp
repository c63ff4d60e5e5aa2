/*
 * Connects a document view to the layout computations of its mode and keeps the totals those
 * computations share. The operations called by the view take a fresh ViewGeometry, pass it to a
 * virtual computation and hand back its result; ApplyFitting instead writes zooms into the view.
 * GeometryTotals saves work between layouts by keying row tables and the largest width to the
 * version of the page sizes, and by recycling the storage of positions.
 */
#include "Kax/Views/abstractviewmode.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Kax/Views/basicdocview.h"
#include "Kax/Views/basicpageitem.h"

namespace Velmora::Kax {

int ClampedScrollInt(double value) {
  // Written this way round so that a NaN also gives 0. 7.9 gives 7, and values past INT_MAX are
  // caught before a cast that would be undefined.
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

double ScrollRatio(int value, int maximum) { return maximum > 0 ? double(value) / maximum : 0.0; }

AbstractViewMode::AbstractViewMode(BasicDocView* view) : QObject(view), view_(view) {}

// A bar of extent 15 on a viewport of 600 gives 615 when it is shown but no longer needed, and 585
// when it is needed but not yet shown.
double AbstractViewMode::CorrectedHeight(const ViewGeometry& g, bool hOverflow) {
  if (!hOverflow && g.hBarVisible) return g.viewportHeight + g.hBarExtent;
  if (hOverflow && !g.hBarVisible) return g.viewportHeight - g.hBarExtent;
  return g.viewportHeight;
}

const RowTable& GeometryTotals::Rows(quint64 version, int kind, double margin,
                                     const std::function<RowTable()>& make) {
  for (Entry& entry : entries_) {
    if (entry.kind == kind && entry.version == version && entry.margin == margin) return entry.rows;
  }
  Entry& entry = entries_[nextEntry_];
  // The three slots are reused in turn, so a returned reference keeps its rows until the third
  // later miss.
  nextEntry_ = (nextEntry_ + 1) % 3;
  // Kind -1 marks the slot unused while it is rebuilt, and the real kind goes in last, so a make
  // that throws leaves no half-filled entry to be found.
  entry.kind = -1;
  entry.rows = make();
  entry.version = version;
  entry.margin = margin;
  entry.kind = kind;
  return entry.rows;
}

double GeometryTotals::LargestWidth(quint64 version, const std::function<double()>& make) {
  if (!widthValid_ || widthVersion_ != version) {
    largestWidth_ = make();
    widthVersion_ = version;
    widthValid_ = true;
  }
  return largestWidth_;
}

QVector<QPointF> GeometryTotals::Positions(int n) {
  // Storage still shared with another vector would be copied on the first write, so only unshared
  // storage of the exact size is reused.
  if (sparePositions_.size() != n || !sparePositions_.isDetached()) return QVector<QPointF>(n);
  QVector<QPointF> positions = std::move(sparePositions_);
  sparePositions_ = QVector<QPointF>();
  positions.fill(QPointF());
  return positions;
}

void GeometryTotals::GiveBackPositions(QVector<QPointF>&& positions) { sparePositions_ = std::move(positions); }

double AbstractViewMode::LargestWidth(const ViewGeometry& g) {
  auto make = [&g] {
    // One shared value stands for every page, so no walk is needed.
    if (g.sizes.IsShared()) return g.sizes.isEmpty() ? 0.0 : std::max(0.0, g.sizes.at(0).width());
    double width = 0;
    for (const QSizeF& size : g.sizes) width = std::max(width, size.width());
    return width;
  };
  return g.totals ? g.totals->LargestWidth(g.sizesVersion, make) : make();
}

int AbstractViewMode::MapVerticalAction(int action) {
  // 2 names the vertical bar, 1 the horizontal.
  return VerticalAction(view_->GetViewGeometry(), action, view_->GetSliderPosition(2));
}

int AbstractViewMode::MapHorizontalAction(int action) {
  return HorizontalAction(view_->GetViewGeometry(), action, view_->GetSliderPosition(1));
}

void AbstractViewMode::GetPageScrollPosition(quint32 pageNo, int* vertical, int* horizontal) {
  const QPoint p = PageScrollPosition(view_->GetViewGeometry(), pageNo);
  *horizontal = p.x();
  *vertical = p.y();
}

void AbstractViewMode::GetPointScrollPosition(quint32 pageNo, double x, double y, int* vertical, int* horizontal) {
  const QPoint p = PointScrollPosition(view_->GetViewGeometry(), pageNo, x, y);
  *horizontal = p.x();
  *vertical = p.y();
}

void AbstractViewMode::GetPlaceScrollPosition(quint32 pageNo, const QPointF& offset, bool hasLeft,
                                              bool hasTop, int* vertical, int* horizontal) {
  const QPoint p = PlaceScrollPosition(view_->GetViewGeometry(), pageNo, offset, hasLeft, hasTop);
  *horizontal = p.x();
  *vertical = p.y();
}

QPoint AbstractViewMode::PlaceScrollPosition(const ViewGeometry& g, quint32 pageNo, const QPointF&, bool,
                                             bool) const {
  return PageScrollPosition(g, pageNo);
}

void AbstractViewMode::ApplyFitting(QVector<BasicPageItem*>& items) {
  const PageValues<double> scales = FittingScales(view_->GetViewGeometry());
  // One zoom for every page is set as one, so that the view keeps no table of it.
  if (!scales.isEmpty() && scales.size() == items.size() && scales.IsUniform()) {
    view_->SetAllPageZooms(scales.at(0));
    return;
  }
  // Pages past the shorter of the two lists keep their zoom, and empty scales change nothing.
  for (int i = 0; i < scales.size() && i < items.size(); ++i) view_->SetPageZoom(static_cast<quint32>(i) + 1, scales[i]);
}

void AbstractViewMode::GetScrollRanges(int* vValue, int* vMax, int* hValue, int* hMax) {
  const ScrollRanges r = Ranges(view_->GetViewGeometry());
  *vValue = r.vValue;
  *vMax = r.vMax;
  *hValue = r.hValue;
  *hMax = r.hMax;
}

void AbstractViewMode::LayoutPages(QVector<QPointF>* positions, QSet<quint32>* visible, QSet<quint32>* near,
                                   quint32* currentPage, double* zoom, bool* hOverflow, bool* vOverflow,
                                   bool useValues) {
  PageLayout layout = Layout(view_->GetViewGeometry(), useValues);
  *positions = std::move(layout.positions);
  *visible = std::move(layout.visible);
  *near = std::move(layout.near);
  *currentPage = layout.currentPage;
  *zoom = layout.zoom;
  *hOverflow = layout.hOverflow;
  *vOverflow = layout.vOverflow;
}

}  // namespace Velmora::Kax
