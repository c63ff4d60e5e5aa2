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
#include <algorithm>
#include <functional>
#include <initializer_list>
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

// Whether two values a page holds are the same to the bit (where == of Qt's floating types
// lets values a little apart pass).
inline bool PageValueIdentical(double a, double b) { return a == b; }
inline bool PageValueIdentical(int a, int b) { return a == b; }
inline bool PageValueIdentical(const QSizeF& a, const QSizeF& b) {
  return a.width() == b.width() && a.height() == b.height();
}
inline bool PageValueIdentical(const QRectF& a, const QRectF& b) {
  return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// One value a page (index = page number - 1), kept for what pages have in common: one value
// while every page has the same, then the few values the pages have with a byte a page naming
// each page's, and a table of a value a page only once more than kPaletteSize values differ
// (a write looks its value up among them). A document of many pages of a few sizes thus fills
// no table of sizes. A value written is compared with the page's with its type's ==, and one
// equal to it leaves the page's as it is.
template <typename T>
class PageValues {
 public:
  static constexpr int kPaletteSize = 16;

  PageValues() = default;
  PageValues(int count, const T& value) : count_(count), common_(value) {}
  PageValues(const QVector<T>& values) {  // NOLINT(google-explicit-constructor)
    for (const T& value : values) append(value);
  }
  PageValues(std::initializer_list<T> values) {
    for (const T& value : values) append(value);
  }

  int size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  // Whether one value stands for every page.
  bool IsShared() const { return index_.isEmpty() && table_.isEmpty(); }
  // Whether every page has the same value, shared or not.
  bool IsUniform() const {
    if (IsShared()) return true;
    for (int i = 1; i < count_; ++i) {
      if (!((*this)[i] == (*this)[0])) return false;
    }
    return true;
  }
  const T& operator[](int index) const {
    if (!table_.isEmpty()) return table_.at(index);
    if (!index_.isEmpty()) return palette_.at(index_.at(index));
    return common_;
  }
  const T& at(int index) const { return (*this)[index]; }

  // `count` pages, all of `value`.
  void Fill(int count, const T& value) {
    count_ = count;
    common_ = value;
    palette_ = QVector<T>();
    index_ = QVector<quint8>();
    table_ = QVector<T>();
  }
  // Gives page `index` its value, writing only a value that differs from the page's, so that a
  // copy handed out before stays shared; true when it differed.
  bool Set(int index, const T& value) {
    if (!table_.isEmpty()) {
      if (table_.at(index) == value) return false;
      table_[index] = value;
      return true;
    }
    const T& kept = (*this)[index];
    if (PageValueIdentical(kept, value) || kept == value) return false;
    if (index_.isEmpty() && count_ == 1) {
      common_ = value;
      return true;
    }
    if (index_.isEmpty()) {
      palette_ = QVector<T>{common_};
      index_ = QVector<quint8>(count_, 0);
    }
    const int k = PaletteEntry(value);
    if (k < 0) {
      MakeTable();
      table_[index] = value;
    } else {
      index_[index] = static_cast<quint8>(k);
    }
    return true;
  }
  void append(const T& value) {
    if (count_ == 0) {
      Fill(1, value);
      return;
    }
    if (IsShared() && (PageValueIdentical(common_, value) || common_ == value)) {
      ++count_;
      return;
    }
    if (table_.isEmpty()) {
      if (index_.isEmpty()) {
        palette_ = QVector<T>{common_};
        index_ = QVector<quint8>(count_, 0);
      }
      const int k = PaletteEntry(value);
      if (k >= 0) {
        index_.append(static_cast<quint8>(k));
        ++count_;
        return;
      }
      MakeTable();
    }
    table_.append(value);
    ++count_;
  }
  // Keeps the first `count` pages; pages added take T().
  void resize(int count) {
    if (count <= count_) {
      if (!table_.isEmpty()) table_.resize(count);
      if (!index_.isEmpty()) index_.resize(count);
      count_ = count;
      return;
    }
    while (count_ < count) append(T());
  }
  QVector<T> ToVector() const {
    QVector<T> values;
    values.reserve(count_);
    for (int i = 0; i < count_; ++i) values.append((*this)[i]);
    return values;
  }

  class const_iterator {
   public:
    const_iterator(const PageValues* values, int index) : values_(values), index_(index) {}
    const T& operator*() const { return (*values_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    const PageValues* values_;
    int index_;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, count_); }

 private:
  // The entry of `value` in the palette, added when new; -1 when the palette is full.
  int PaletteEntry(const T& value) {
    for (int k = 0; k < palette_.size(); ++k) {
      if (PageValueIdentical(palette_.at(k), value)) return k;
    }
    if (palette_.size() >= kPaletteSize) return -1;
    palette_.append(value);
    return static_cast<int>(palette_.size()) - 1;
  }
  void MakeTable() {
    table_ = ToVector();
    palette_ = QVector<T>();
    index_ = QVector<quint8>();
  }

  int count_ = 0;
  // Every page's value while `index_` and `table_` are empty.
  T common_{};
  // The values the pages have and, per page, the entry of its value, while `table_` is empty.
  QVector<T> palette_;
  QVector<quint8> index_;
  QVector<T> table_;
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
  PageValues<QSizeF> sizes;
  PageValues<double> scales;
  PageValues<QRectF> bounds;
  PageValues<int> rotations;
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
  virtual PageValues<double> FittingScales(const ViewGeometry& g) const = 0;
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
