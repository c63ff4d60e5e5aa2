#pragma once
// The continuous mode: all pages in one column (or two, pages side by side), scrolled by pixels.
#include "Kax/Views/abstractviewmode.h"

namespace Velmora::Kax {

class ContinuousViewMode : public AbstractViewMode {
  Q_OBJECT

 public:
  explicit ContinuousViewMode(BasicDocView* view) : AbstractViewMode(view) {}

  int GetModeType() const override { return 1; }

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
  // Rows of the layout: one page each, or two in two columns (when there is more than one
  // page). `tops` holds each row's top and, in two columns, `heights` its height (a row of
  // one page is as high as its page, so one column keeps no table of heights); the content
  // height is returned.
  static double RowTops(const ViewGeometry& g, bool twoColumns, QVector<double>* tops, QVector<double>* heights);
  static bool TwoColumns(const ViewGeometry& g) { return g.twoPage && g.PageCount() != 1; }
};

}  // namespace Velmora::Kax
