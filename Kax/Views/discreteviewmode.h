#pragma once
// The discrete mode: one page, or one pair of pages side by side, at a time. Each row of pages
// owns 20 units of the vertical bar (its position inside the row runs over 0..19), each column
// 20 units of the horizontal bar.
#include "Kax/Views/abstractviewmode.h"

namespace Velmora::Kax {

class DiscreteViewMode : public AbstractViewMode {
  Q_OBJECT

 public:
  explicit DiscreteViewMode(BasicDocView* view) : AbstractViewMode(view) {}

  int GetModeType() const override { return 0; }
  // The vertical position to take after a zoom change, or -1 to keep the position.
  int AfterZoomPosition();
  int AfterZoomPosition(const ViewGeometry& g) const;

  int VerticalAction(const ViewGeometry& g, int action, int qtPosition) const override;
  int HorizontalAction(const ViewGeometry& g, int action, int qtPosition) const override;
  QPoint PageScrollPosition(const ViewGeometry& g, quint32 pageNo) const override;
  QPoint PointScrollPosition(const ViewGeometry& g, quint32 pageNo, double x, double y) const override;
  QPoint PlaceScrollPosition(const ViewGeometry& g, quint32 pageNo, const QPointF& offset, bool hasLeft,
                             bool hasTop) const override;
  PageValues<double> FittingScales(const ViewGeometry& g) const override;
  ScrollRanges Ranges(const ViewGeometry& g) const override;
  PageLayout Layout(const ViewGeometry& g, bool useValues) const override;

 private:
  static int Columns(const ViewGeometry& g) { return g.twoPage ? 2 : 1; }
};

}  // namespace Velmora::Kax
