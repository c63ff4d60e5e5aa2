// The table item's mouse editing: hit tests, cursors, grabbing and dragging lines within their
// limits, and the requests each tool sends.
#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <cmath>
#include <limits>

#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Kax {

namespace {

// At a rotation of 90 or 270 the item's x axis runs along the page's y axis, so the two
// conversions below read the other page coordinate.
bool MouseTurnedRotation(int rotation) { return rotation == 90 || rotation == 270; }

}  // namespace

// NaN is tested first because it fails both comparisons and would reach the cast. The ends are
// tested before the cast because converting a double outside the integer's range is undefined.
// Inside the range the fraction is dropped: 3.7 gives 3 and -3.7 gives -3.
qint32 CECTableGraphicsItem::ToWhole(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<qint32>::min();
  constexpr double high = std::numeric_limits<qint32>::max();
  if (value <= low) return std::numeric_limits<qint32>::min();
  if (value >= high) return std::numeric_limits<qint32>::max();
  return qint32(value);
}

// Goes from the item to the page item and from there to page units. Only one coordinate of the
// result is used, so the 0 passed for y does not matter. Without a page item the x is just
// truncated.
qint32 CECTableGraphicsItem::PageFromItemX(double x) const {
  if (!pageItem_) return ToWhole(x);
  const QPointF inPage = pageItem_->MapPointToPage(mapToItem(pageItem_, QPointF(x, 0)));
  BasicConversionPage* page = Page();
  return ToWhole(page && MouseTurnedRotation(page->GetTolkRotation()) ? inPage.y() : inPage.x());
}

// The counterpart of PageFromItemX, with the choice of page coordinate reversed.
qint32 CECTableGraphicsItem::PageFromItemY(double y) const {
  if (!pageItem_) return ToWhole(y);
  const QPointF inPage = pageItem_->MapPointToPage(mapToItem(pageItem_, QPointF(0, y)));
  BasicConversionPage* page = Page();
  return ToWhole(page && MouseTurnedRotation(page->GetTolkRotation()) ? inPage.x() : inPage.y());
}

// A UserUnit of 2 gives a step of 0.5.
double CECTableGraphicsItem::PageUnitStep() const {
  BasicConversionPage* page = Page();
  const double unit = page ? page->GetUserUnit() : 1.0;
  return std::isfinite(unit) && unit > 0 ? 1 / unit : 1.0;
}

// Without a page item the rectangle is null, so every limit taken from it is 0.
QRectF CECTableGraphicsItem::PageRectInItem() const {
  return pageItem_ ? mapRectFromItem(pageItem_, pageItem_->boundingRect()) : QRectF();
}

// The test for -1 has to come before the casts, since -1 as an unsigned number is a huge index.
// When keptEnd_ equals the number of lines, no line stands for the kept end and only the first
// kept line can match.
bool CECTableGraphicsItem::IsKeptEdge(int column) const {
  return column >= 0 && (quint64(column) == firstKept_ || quint64(column) == keptEnd_);
}

// Columns and row edges are searched separately, and the first entry in list order whose band
// holds the point is taken. The corner rule then decides between the two results.
void CECTableGraphicsItem::HitTest(const QPointF& point, int* column, int* row) const {
  const qsizetype n = columns_.size();
  const qsizetype m = rows_.size();
  const double tol = tolerance_;
  int v = -1;
  for (qsizetype i = 1; i < n; ++i) {
    // Both bounds are exclusive: with a tolerance of 4, a line at 100 is caught at 97 but not at
    // 96.
    if (columns_[i].x - tol < point.x() && point.x() < columns_[i].x + tol) {
      v = int(i);
      break;
    }
  }
  int h = -1;
  if (n < 2 || point.x() > columns_[1].x - tol) {
    for (qsizetype k = 0; k < m; ++k) {
      if (rows_[k] - tol < point.y() && point.y() < rows_[k] + tol) {
        h = int(k);
        break;
      }
    }
  }
  if (v != -1 && h != -1) {
    const bool corner = (v == 1 || v == n - 1) && (h == 0 || h == m - 1);
    if (!corner) h = -1;
  }
  *column = v;
  *row = h;
}

Qt::CursorShape CECTableGraphicsItem::CursorShapeAt(const QPointF& point) const {
  if (tool_ != CEC::DrawTable && tool_ != CEC::AddColumns && tool_ != CEC::AddRows && tool_ != CEC::NoTool)
    return Qt::ArrowCursor;
  const quint64 n = quint64(columns_.size());
  // An empty or fully skipped table has no kept region to test against, and the index below would
  // lie outside the list.
  if (n == 0 || firstKept_ >= n) return Qt::ArrowCursor;
  const double left = columns_[qsizetype(firstKept_)].x;
  const double right = KeptEndX();
  if (!(left - tolerance_ < point.x() && point.x() < right + tolerance_)) return Qt::ArrowCursor;
  int v = -1, h = -1;
  HitTest(point, &v, &h);
  BasicConversionPage* page = Page();
  const int rotation = page ? page->GetTolkRotation() : 0;
  const int itemRotation = pageItem_ ? int(pageItem_->rotation()) : 0;
  // A quarter turn of the page or of the page item swaps the axes on screen, and two quarter turns
  // cancel out: 90 with 0 is turned, 90 with 90 is not.
  const bool turned = (rotation % 180 != 0) != (itemRotation % 180 != 0);
  const int m = int(rows_.size());
  const bool first = v != -1 && quint64(v) == firstKept_;
  const bool end = v != -1 && quint64(v) == keptEnd_;
  // Diagonal cursors need a kept edge. A corner caught at another line falls through to the plain
  // column cursor.
  if ((h == 0 && first) || (h == m - 1 && end)) return turned ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
  if ((h == 0 && end) || (h == m - 1 && first)) return turned ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  if (v != -1) return turned ? Qt::SizeVerCursor : Qt::SizeHorCursor;
  if (h != -1) return turned ? Qt::SizeHorCursor : Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

void CECTableGraphicsItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  setCursor(CursorShapeAt(event->pos()));
}

// The press point is stored first because the tool handlers read it instead of the event.
// Accepting the press makes this item the mouse grabber, so the moves and the release come here
// too.
void CECTableGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  pressPoint_ = event->pos();
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  switch (tool_) {
    case CEC::AddColumns:
    case CEC::AddRows:
      AddLinePress();
      break;
    case CEC::DrawTable:
    case CEC::NoTool:
      MoveLinePress();
      break;
    case CEC::EraseColumnLine:
    case CEC::EraseRowLine:
      ErasePress();
      break;
    case CEC::RemoveColumn:
    case CEC::RemoveRow:
      RemovePress();
      break;
    case CEC::DeleteTable:
      emit DeleteTableRequestSignal(section_);
      break;
    default:
      break;
  }
}

void CECTableGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  if (tool_ != CEC::DrawTable && tool_ != CEC::AddColumns && tool_ != CEC::AddRows && tool_ != CEC::NoTool) return;
  // The comparison is exact, so the line stands still while another button is held along with the
  // left one.
  if (event->buttons() != Qt::LeftButton || !dragging_) return;
  Drag(event->pos());
}

void CECTableGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  if (tool_ != CEC::DrawTable && tool_ != CEC::AddColumns && tool_ != CEC::AddRows && tool_ != CEC::NoTool) return;
  if (event->button() != Qt::LeftButton) return;
  FinishDrag();
}

// Grabs the line under the press, or asks for a new one if there is none. The limits start wide,
// from the page and the neighbouring sections, and are narrowed once a line is caught.
void CECTableGraphicsItem::AddLinePress() {
  BasicConversionPage* page = Page();
  if (page) customRowLines_ = page->IsCustomHorizontalLinesEnabled();
  const int rotation = page ? page->GetTolkRotation() : 0;
  // The two corners of the page that bound it along the item's y axis.
  const QRectF bounds = pageItem_ ? pageItem_->boundingRect() : QRectF();
  // lowY_ is read from p1 and highY_ from p2, so the order of the corners matters: 180 uses the
  // corners of 0 in reverse, and 270 those of 90.
  QPointF p1 = bounds.topLeft(), p2 = bounds.bottomLeft();
  if (rotation == 90) p2 = bounds.topRight();
  if (rotation == 180) p1 = bounds.bottomLeft(), p2 = bounds.topLeft();
  if (rotation == 270) p1 = bounds.topRight(), p2 = bounds.topLeft();
  if (pageItem_) p1 = mapFromItem(pageItem_, p1), p2 = mapFromItem(pageItem_, p2);
  const quint64 sections = page ? page->GetNumberOfSections() : 1;
  lowY_ = p1.y();
  highY_ = p2.y();
  if (sections > 1 && page) {
    // The section may grow into its neighbours, but stays one tolerance short of the far edge of
    // each. The first and last sections keep the page's bound on their outer side.
    if (section_ != 0) lowY_ = ItemYFromPage(page->GetSectionTopPos(section_ - 1)) + tolerance_;
    if (section_ + 1 != sections) highY_ = ItemYFromPage(page->GetSectionBottomPos(section_ + 1)) - tolerance_;
  }
  const QRectF pageRect = PageRectInItem();
  lowX_ = pageRect.left();
  highX_ = pageRect.right();
  int v = -1, h = -1;
  HitTest(pressPoint_, &v, &h);
  grabbedColumn_ = v;
  grabbedRow_ = h;
  dragging_ = false;
  const int n = int(columns_.size());
  const int m = int(rows_.size());
  if (v != -1) {
    dragging_ = true;
    grabbedX_ = columns_[v].x;
    offsetX_ = columns_[v].x - pressPoint_.x();
    // With neighbours at 100 and 200 and a tolerance of 4, the line can move from 104 to 196. The
    // last line keeps the page's right edge as its upper limit.
    if (v != 0) lowX_ = columns_[v - 1].x + tolerance_;
    if (v != n - 1) highX_ = columns_[v + 1].x - tolerance_;
  }
  if (h != -1) {
    dragging_ = true;
    grabbedY_ = rows_[h];
    offsetY_ = rows_[h] - pressPoint_.y();
    // Only inner row edges are held between their neighbours; the first and last keep the section
    // limits set above.
    if (h != 0 && h != m - 1) {
      lowY_ = rows_[h - 1] + tolerance_;
      highY_ = rows_[h + 1] - tolerance_;
    }
  }
  // A press on an existing line begins a drag and must not add a second line there.
  if (v != -1 || h != -1) return;
  if (tool_ == CEC::AddColumns) {
    // The new line splits the column under the press, so it takes that column's type; outside the
    // columns it starts as skipped. The page's type is preferred to the item's copy.
    const int column = ColumnAt(pressPoint_.x());
    CEC::ColumnType type = CEC::ColumnSkip;
    if (column >= 0) type = page ? page->GetVerticalLineColumnType(section_, quint64(column)) : columns_[column].type;
    emit NewVerticalLineAdded(section_, type, PageFromItemX(pressPoint_.x()));
  } else {
    emit NewHorizontalLineAdded(section_, PageFromItemY(pressPoint_.y()));
  }
}

// Unlike AddLinePress, this takes the limits from the page's own positions and keeps one page step
// from the neighbours instead of the tolerance.
void CECTableGraphicsItem::MoveLinePress() {
  BasicConversionPage* page = Page();
  if (page) customRowLines_ = page->IsCustomHorizontalLinesEnabled();
  int v = -1, h = -1;
  HitTest(pressPoint_, &v, &h);
  grabbedColumn_ = v;
  grabbedRow_ = h;
  dragging_ = false;
  const QRectF pageRect = PageRectInItem();
  lowY_ = pageRect.top();
  highY_ = pageRect.bottom();
  lowX_ = pageRect.left();
  highX_ = pageRect.right();
  const double step = PageUnitStep();
  const int n = int(columns_.size());
  const int m = int(rows_.size());
  if (h != -1 && (!page || !page->IsSectionSkipped(section_))) {
    dragging_ = true;
    grabbedY_ = rows_[h];
    offsetY_ = rows_[h] - pressPoint_.y();
    const quint64 sections = page ? page->GetNumberOfSections() : 0;
    // Row limits are narrowed only for a section with neighbours on both sides; otherwise the page
    // rectangle set above stays in force.
    if (page && section_ != 0 && section_ + 1 < sections) {
      // The neighbouring lines or edges in page units, one least step inside them.
      double a = 0, b = 0;
      if (h == 0) {
        a = page->GetSectionTopPos(section_ - 1);
      } else if (h == 1 || h == m - 1) {
        // The bottom edge shares this case: it is limited by the section's top, not by the last
        // inner line, so it may pass inner lines.
        a = page->GetSectionTopPos(section_);
      } else {
        a = page->GetHorizontalLinePos(section_, quint64(h - 2));
      }
      if (h == 0 || h == m - 2) {
        b = page->GetSectionBottomPos(section_);
      } else if (h == m - 1) {
        b = page->GetSectionBottomPos(section_ + 1);
      } else {
        b = page->GetHorizontalLinePos(section_, quint64(h));
      }
      // Page positions can fall while item y grows, so the step is applied according to which end
      // is larger. With a step of 1, 700 and 500 become 699 and 501; equal ends stay as they are.
      if (b > a) {
        a += step;
        b -= step;
      } else if (b < a) {
        a -= step;
        b += step;
      }
      lowY_ = ItemYFromPage(ToWhole(a));
      highY_ = ItemYFromPage(ToWhole(b));
    }
  }
  if (v != -1) {
    double u = step;
    if (page && n >= 3 && page->GetVerticalLinePos(section_, 2) < page->GetVerticalLinePos(section_, 1)) u = -u;
    dragging_ = true;
    grabbedX_ = columns_[v].x;
    offsetX_ = columns_[v].x - pressPoint_.x();
    if (page && v != 0) lowX_ = ItemXFromPage(ToWhole(page->GetVerticalLinePos(section_, quint64(v - 1)) + u));
    if (page && v != 0 && v != n - 1)
      highX_ = ItemXFromPage(ToWhole(page->GetVerticalLinePos(section_, quint64(v + 1)) - u));
  }
}

bool CECTableGraphicsItem::RowEdgeTakesPart() const {
  const int m = int(rows_.size());
  if (grabbedRow_ == -1) return false;
  if (grabbedColumn_ == -1) return true;
  return IsKeptEdge(grabbedColumn_) && (grabbedRow_ == 0 || grabbedRow_ == m - 1);
}

// The offset from the press keeps the line from jumping to the pointer: a line at 100 pressed at
// 103 has offset -3, so a pointer at 150 puts it at 147.
void CECTableGraphicsItem::Drag(const QPointF& pointer) {
  const int m = int(rows_.size());
  const int v = grabbedColumn_;
  const int h = grabbedRow_;
  if (v != -1 && v < columns_.size()) {
    // When the limits cross, the lowest wins.
    const double x = std::max(std::min(pointer.x() + offsetX_, highX_), lowX_);
    // Qt wants prepareGeometryChange called before an item's bounds change, and a kept edge shapes
    // the kept region; so do the outer row edges below.
    if (IsKeptEdge(v)) prepareGeometryChange();
    columns_[v].x = ToWhole(x);
    update();
  }
  if (RowEdgeTakesPart() && h < m) {
    const bool edge = h == 0 || h == m - 1;
    // Inner row edges follow only if custom row lines were enabled at the press. FinishDrag sends
    // their position under the same condition.
    if (edge || customRowLines_) {
      const double y = std::max(std::min(pointer.y() + offsetY_, highY_), lowY_);
      if (edge) prepareGeometryChange();
      rows_[h] = y;
      update();
    }
  }
}

// Reads the dragged positions, restores the old ones and only then emits, so a directly connected
// receiver that answers at once finds the lists as they were before the drag. A caught line is
// reported even if the pointer never moved.
void CECTableGraphicsItem::FinishDrag() {
  dragging_ = false;
  const int v = grabbedColumn_;
  const int h = grabbedRow_;
  const int m = int(rows_.size());
  // The lists may have become shorter since the press, and then the stored indices no longer fit.
  // The value -1 passes this test and is handled below.
  if (v >= columns_.size() || h >= m) return;
  double newX = 0, newY = 0;
  if (v != -1) {
    newX = columns_[v].x;
    if (IsKeptEdge(v)) prepareGeometryChange();
    columns_[v].x = ToWhole(grabbedX_);
    update();
  }
  if (h != -1) {
    newY = rows_[h];
    if (RowEdgeTakesPart()) {
      if (h == 0 || h == m - 1) prepareGeometryChange();
      rows_[h] = grabbedY_;
      update();
    }
  }
  constexpr quint32 kNoRow = quint32(-1);
  if (v != -1 && h != -1) {
    // HitTest pairs a column line only with the first or last row edge, so anything but 0 means
    // the bottom. For the top edge, h - 1 wraps to the same value as kNoRow.
    const quint32 types = h == 0 ? (CEC::ColumnLine | CEC::SectionTop) : (CEC::ColumnLine | CEC::SectionBottom);
    emit LinePositionChanged(section_, types, quint32(v), PageFromItemX(newX), quint32(h - 1), PageFromItemY(newY));
  } else if (v != -1) {
    emit LinePositionChanged(section_, CEC::ColumnLine, quint32(v), PageFromItemX(newX));
  } else if (h == 0) {
    emit LinePositionChanged(section_, CEC::SectionTop, kNoRow, PageFromItemY(newY));
  } else if (h == m - 1) {
    emit LinePositionChanged(section_, CEC::SectionBottom, kNoRow, PageFromItemY(newY));
  } else if (h != -1 && customRowLines_) {
    emit LinePositionChanged(section_, CEC::RowLine, quint32(h - 1), PageFromItemY(newY));
  }
}

void CECTableGraphicsItem::ErasePress() {
  int v = -1, h = -1;
  HitTest(pressPoint_, &v, &h);
  grabbedColumn_ = v;
  grabbedRow_ = h;
  if (tool_ == CEC::EraseColumnLine) {
    if (v != -1 && firstKept_ < quint64(v) && quint64(v) < keptEnd_) emit RemoveLineSignal(section_, CEC::ColumnLine, quint64(v));
  } else if (h > 0 && h < rows_.size() - 1) {
    // The outer edges are the section's top and bottom, so only inner ones are erased, again
    // counted from the first inner line.
    emit RemoveLineSignal(section_, CEC::RowLine, quint64(h - 1));
  }
}

namespace {

// The cell between positions i and i + 1 that holds c; -1 before the first or at or beyond the last.
template <typename List, typename Position>
int MouseCellIndex(const List& list, double c, Position position) {
  // Needs ascending positions. With 0, 50 and 120, c = 60 stops at 120 and gives cell 1; c = 50
  // also belongs to cell 1.
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (c < position(list[i])) return int(i) - 1;
  }
  return -1;
}

}  // namespace

void CECTableGraphicsItem::RemovePress() {
  if (tool_ == CEC::RemoveColumn) {
    const int n = int(columns_.size());
    const int i = MouseCellIndex(columns_, pressPoint_.x(), [](const ColumnLine& line) { return double(line.x); });
    // Two lines enclose a single column, which must remain.
    if (i < 0 || n <= 2) return;
    const auto kept = [&](int c) { return c >= 0 && c < n && columns_[c].type != CEC::ColumnSkip; };
    // A column between two skipped columns stays.
    if ((i > 0 && kept(i - 1)) || kept(i + 1)) emit RemoveRowOrColumnSignal(this, CEC::ColumnLine, quint64(i));
  } else {
    const int i = MouseCellIndex(rows_, pressPoint_.y(), [](double y) { return y; });
    // At least two rows are needed, so that one remains. The index sent is the cell's number, not
    // an edge number less one as in ErasePress.
    if (i >= 0 && rows_.size() > 2) emit RemoveRowOrColumnSignal(this, CEC::RowLine, quint64(i));
  }
}

}  // namespace Velmora::Kax
