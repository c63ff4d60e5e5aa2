#pragma once
// A view mode: the layout strategy of a document view. It computes the scroll ranges, what a
// scroll-bar action does, the scale of every page when fitting, where each page item stands in
// the viewport-sized scene, which pages are visible and which are their neighbours, and which
// page is current.
//
// Every computation works on a ViewGeometry, a snapshot of the values it reads from the view
// (sizes, scroll bars, page items), so that it can be checked without a window.
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QVector>
#include <functional>
#include <memory>

namespace Velmora::Kax {

class BasicDocView;
class BasicPageItem;

// Rows of a layout: each row's top and height (an arrangement may leave the heights empty
// where they are its pages' own), and the height of the content.
struct RowTable {
  QVector<double> tops;
  QVector<double> heights;
  double content = 0;
};

// Totals a layout computes from every page's size, kept by the view between layouts: they are
// made again only when a page's size changes, so that scrolling does not walk all the pages.
class GeometryTotals {
 public:
  // The rows of arrangement `kind` (each mode numbers its own) with `margin`, made by `make`
  // unless made already for this version of the sizes.
  const RowTable& Rows(quint64 version, int kind, double margin, const std::function<RowTable()>& make);
  // The largest page width, made by `make` unless made already for this version.
  double LargestWidth(quint64 version, const std::function<double()>& make);
  // `n` points at the origin, in the storage of positions a finished layout gave back when
  // there is one, so that a layout does not take fresh memory for every page each time.
  QVector<QPointF> Positions(int n);
  void GiveBackPositions(QVector<QPointF>&& positions);
  bool HasSparePositions() const { return !sparePositions_.isEmpty(); }

 private:
  struct Entry {
    quint64 version = 0;
    int kind = -1;
    double margin = 0;
    RowTable rows;
  };
  Entry entries_[3];
  int nextEntry_ = 0;
  quint64 widthVersion_ = 0;
  bool widthValid_ = false;
  double largestWidth_ = 0;
  QVector<QPointF> sparePositions_;
};

struct ViewGeometry {
  double viewportWidth = 0;
  double viewportHeight = 0;
  // The view widget's own height (fit page reads it).
  double viewHeight = 0;
  double margin = 5.0;
  double spacing = 2.0;
  double minZoom = 0.05;
  double maxZoom = 4.0;
  // 0 fit width, 1 fit page, 2 actual size, 3 free zoom.
  int fittingMode = 3;
  bool twoPage = false;
  int vValue = 0;
  int vSlider = 0;
  int vMax = 0;
  int hValue = 0;
  int hSlider = 0;
  int hMax = 0;
  bool hBarVisible = false;
  int hBarExtent = 0;
  // Per page, index = page number - 1: the size of the item's scene bounding rectangle
  // (scaled and turned), its scale, its local bounding rectangle and its rotation in degrees.
  QVector<QSizeF> sizes;
  QVector<double> scales;
  QVector<QRectF> bounds;
  QVector<int> rotations;
  // The size of the union of the visible pages' scene rectangles, and the current page.
  QSizeF visibleSize;
  quint32 currentPage = 1;

  // The view's store of totals and the version of `sizes` they are valid for; without a store
  // (a geometry made by hand) every computation walks the pages.
  std::shared_ptr<GeometryTotals> totals;
  quint64 sizesVersion = 0;

  int PageCount() const { return static_cast<int>(sizes.size()); }
};

struct PageLayout {
  QVector<QPointF> positions;
  QSet<quint32> visible;
  QSet<quint32> near;
  quint32 currentPage = 1;
  double zoom = 1.0;
  bool hOverflow = false;
  bool vOverflow = false;
};

struct ScrollRanges {
  int vValue = 0;
  int vMax = 0;
  int hValue = 0;
  int hMax = 0;
};

// A double made a scroll maximum or value: truncated toward zero and kept within 0..INT_MAX.
int ClampedScrollInt(double value);
// value / maximum, 0 when the maximum is not above 0.
double ScrollRatio(int value, int maximum);

class AbstractViewMode : public QObject {
  Q_OBJECT

 public:
  // The view is also the mode's Qt parent; null only where a test runs the computations alone.
  explicit AbstractViewMode(BasicDocView* view);

  BasicDocView* GetView() const { return view_; }

  // The operations the view calls; each reads the view's geometry and runs the computation
  // below on it.
  virtual int MapVerticalAction(int action);
  virtual int MapHorizontalAction(int action);
  virtual void GetPageScrollPosition(quint32 pageNo, int* vertical, int* horizontal);
  // The point is in the item's unscaled (local) coordinates.
  virtual void GetPointScrollPosition(quint32 pageNo, double x, double y, int* vertical, int* horizontal);
  // `offset` is a point of the page in scene units from the page's top left corner.
  void GetPlaceScrollPosition(quint32 pageNo, const QPointF& offset, bool hasLeft, bool hasTop, int* vertical,
                              int* horizontal);
  virtual void ApplyFitting(QVector<BasicPageItem*>& items);
  virtual void GetScrollRanges(int* vValue, int* vMax, int* hValue, int* hMax);
  virtual void LayoutPages(QVector<QPointF>* positions, QSet<quint32>* visible, QSet<quint32>* near,
                           quint32* currentPage, double* zoom, bool* hOverflow, bool* vOverflow, bool useValues);
  // 0 discrete, 1 continuous, 2 thumbnails.
  virtual int GetModeType() const = 0;

  // The computations. `qtPosition` is the slider position the bar computed for the action.
  virtual int VerticalAction(const ViewGeometry& g, int action, int qtPosition) const = 0;
  virtual int HorizontalAction(const ViewGeometry& g, int action, int qtPosition) const = 0;
  // (horizontal, vertical) scroll values.
  virtual QPoint PageScrollPosition(const ViewGeometry& g, quint32 pageNo) const = 0;
  virtual QPoint PointScrollPosition(const ViewGeometry& g, quint32 pageNo, double x, double y) const = 0;
  // The scroll values that put the page's point `offset` (scene units from the page's top
  // left) at the top edge of the viewport when `hasTop`, and at its left edge when `hasLeft`,
  // as far as the bars go; the other direction as for the page's top. This one: the page's top.
  virtual QPoint PlaceScrollPosition(const ViewGeometry& g, quint32 pageNo, const QPointF& offset,
                                     bool hasLeft, bool hasTop) const;
  // The scale of every page for the fitting mode; empty when the mode changes nothing.
  virtual QVector<double> FittingScales(const ViewGeometry& g) const = 0;
  virtual ScrollRanges Ranges(const ViewGeometry& g) const = 0;
  virtual PageLayout Layout(const ViewGeometry& g, bool useValues) const = 0;

 protected:
  // The usable height: the viewport's, corrected for a horizontal bar about to appear or go.
  static double CorrectedHeight(const ViewGeometry& g, bool hOverflow);
  static double LargestWidth(const ViewGeometry& g);

 private:
  BasicDocView* view_;
};

}  // namespace Velmora::Kax
