#pragma once
// The layout of the thumbnail view: one column of equally tall boxes, scrolled by pixels. The
// scroll steps, ranges and page positions follow the one-column rule of the continuous mode;
// the column is centred while it fits, fitting never rescales the thumbnails and a point of a
// page is never scrolled to.
#include "Kax/Views/abstractviewmode.h"
#include "Kax/Views/continuousviewmode.h"

namespace Velmora::Kax {

class ThumbnailViewMode : public AbstractViewMode {
  Q_OBJECT

 public:
  explicit ThumbnailViewMode(BasicDocView* view) : AbstractViewMode(view), column_(nullptr) {}

  int GetModeType() const override { return 2; }
  void GetPointScrollPosition(quint32, double, double, int*, int*) override {}
  void ApplyFitting(QVector<BasicPageItem*>&) override {}

  int VerticalAction(const ViewGeometry& g, int action, int qtPosition) const override;
  int HorizontalAction(const ViewGeometry& g, int action, int qtPosition) const override;
  QPoint PageScrollPosition(const ViewGeometry& g, quint32 pageNo) const override;
  QPoint PointScrollPosition(const ViewGeometry&, quint32, double, double) const override { return QPoint(0, 0); }
  PageValues<double> FittingScales(const ViewGeometry&) const override { return {}; }
  ScrollRanges Ranges(const ViewGeometry& g) const override;
  // Always from the bars' values, whatever `useValues` says.
  PageLayout Layout(const ViewGeometry& g, bool useValues) const override;

 private:
  // The one-column computations of the continuous mode (never two pages to a row).
  static ViewGeometry OneColumn(const ViewGeometry& g);
  ContinuousViewMode column_;
};

}  // namespace Velmora::Kax
