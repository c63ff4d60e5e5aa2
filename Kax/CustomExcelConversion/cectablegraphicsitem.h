#pragma once
// One table of a page in the custom spreadsheet mode: a non-skipped section of the conversion
// page, drawn with its column lines in the page range's colour, its row edges, the eight handles
// of its kept region, the text tokens inside that region, and a context menu for the type of the
// column under the cursor. The item holds a picture of the section only: the page controller
// fills it, and the slots below apply the changes the page accepted. Requests go out as signals.
//
// Item coordinates: on a turned page the page controller turns the item so that its x axis runs
// across the columns; column positions are whole numbers, row edges keep their fraction.
//
// Mouse editing (cectablegraphicsitem_mouse.cpp): a drag moves the item's own copy of the
// grabbed line within its limits so the user sees it; the release puts the line back and sends
// the new position, and the line moves for good only when the page's accepted position comes
// back through the slots.
#include <QGraphicsItem>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include "Kax/Wrappers/cectypes.h"

class QMenu;
class QAction;

namespace Velmora::Kax {

class BasicConversionPage;
class MainDocViewPageItem;

class CECTableGraphicsItem : public QObject, public QGraphicsItem {
  Q_OBJECT
  Q_INTERFACES(QGraphicsItem)

 public:
  struct ColumnLine {
    qint32 x = 0;
    CEC::ColumnType type = CEC::ColumnDefault;
  };

  CECTableGraphicsItem(MainDocViewPageItem* pageItem, QGraphicsItem* parent);
  ~CECTableGraphicsItem() override;

  void ConnectToPage();
  void DisconnectFromPage();
  bool IsConnectedToPage() const { return connected_; }
  quint64 GetSectionNumber() const { return section_; }
  void SetSectionNumber(quint64 section) { section_ = section; }
  int GetTool() const { return tool_; }
  void SetTool(int tool);
  // Type 1 empties the row edges, any other type the column lines and the kept range.
  void ClearLines(CEC::LineType type);
  void AddColumnLine(const ColumnLine& line);
  void AddRowEdge(double y);
  // The first and last entries and indices outside the list are left alone.
  void RemoveLineAt(CEC::LineType type, double index);
  int GetNumberOfLines(CEC::LineType type) const;
  void UpdateTokenRects();

  const QList<ColumnLine>& GetColumnLines() const { return columns_; }
  const QList<double>& GetRowEdges() const { return rows_; }
  const QList<QRectF>& GetTokenRects() const { return tokens_; }
  quint64 GetFirstKeptColumn() const { return firstKept_; }
  quint64 GetKeptEnd() const { return keptEnd_; }
  // From the first kept line to the kept-end line (the page's right edge when the kept end is
  // the number of lines), over the whole section; empty when no column is kept.
  QRectF GetKeptRegionRect() const;
  double GetPenWidth() const { return penWidth_; }
  double GetTolerance() const { return tolerance_; }
  double GetHandleSize() const { return handleSize_; }
  // The centres of the eight handles, none when no column is kept.
  QList<QPointF> GetHandleCentres() const;
  QMenu* GetContextMenu() const { return menu_; }

  // A page position as an item x (across the columns) or y (along them).
  double ItemXFromPage(qint32 position) const;
  double ItemYFromPage(qint32 position) const;
  // An item x or y as whole page units, truncated toward zero.
  qint32 PageFromItemX(double x) const;
  qint32 PageFromItemY(double y) const;
  // A real number truncated toward zero into 32 bits; values beyond the range stop at its ends
  // and NaN gives 0, so that a file's odd page size cannot make the conversion undefined.
  static qint32 ToWhole(double value);

  // The column line (never line 0) and the row edge under an item point, -1 for none; both
  // stand only at a corner of the table, elsewhere a caught column line wins.
  void HitTest(const QPointF& point, int* column, int* row) const;
  // The cursor shape the tools that drag lines show over an item point.
  Qt::CursorShape CursorShapeAt(const QPointF& point) const;
  bool IsDragging() const { return dragging_; }
  // The drag limits of the last press: lowest and highest x, lowest and highest y.
  QRectF GetDragLimits() const { return QRectF(QPointF(lowX_, lowY_), QPointF(highX_, highY_)); }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void SetColumnType(quint64 sectionNum, quint32 columnNum, Velmora::Kax::CEC::ColumnType columnType);
  void SetSectionTopPosition(quint64 sectionNum, qint32 newPos);
  void SetSectionBottomPosition(quint64 sectionNum, qint32 newPos);
  void OnPageScaleChanged();
  void MapColumnSignal(int columnType);
  void SetLinePosition(quint64 sectionNum, Velmora::Kax::CEC::LineType lineType, quint32 lineIndex, qint32 newPos);
  void AddNewVerticalLine(quint64 sectionNum, Velmora::Kax::CEC::ColumnType columnType, qint32 posInUserSpace);
  void AddNewHorizontalLine(quint64 sectionNum, qint32 posInUserSpace);
  void RemoveLine(quint64 sectionNum, Velmora::Kax::CEC::LineType lineType, quint64 lineIndex);

 signals:
  void ColumnTypeChanged(quint64 sectionNo, quint32 columnNumber, Velmora::Kax::CEC::ColumnType columnType);
  void DeleteTableRequestSignal(quint64 sectionNo);
  void LinePositionChanged(quint64 sectionNo, Velmora::Kax::CEC::LineType lineType, quint32 lineIndex, qint32 newPos);
  void LinePositionChanged(quint64 sectionNo, quint32 lineTypes, quint32 verticalLineIndex, qint32 newVerticalPos,
                           quint32 horizontalLineIndex, qint32 newHorizontalPos);
  void NewVerticalLineAdded(quint64 sectionNo, Velmora::Kax::CEC::ColumnType columnType, qint32 pos);
  void NewHorizontalLineAdded(quint64 sectionNo, qint32 pos);
  void RemoveLineSignal(quint64 sectionNo, Velmora::Kax::CEC::LineType lineType, quint64 lineIndex);
  void RemoveRowOrColumnSignal(Velmora::Kax::CECTableGraphicsItem* invoker, Velmora::Kax::CEC::LineType lineType,
                               quint64 index);

 protected:
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  BasicConversionPage* Page() const;
  // Whether a page signal reached a slot from a thread other than the item's own.
  bool FromOtherThread() const;
  void UpdateKeptRange();
  // The column whose band holds x (lines i and i + 1), or -1.
  int ColumnAt(double x) const;
  // The page item's right edge in item coordinates.
  double PageRightX() const;
  double KeptEndX() const;
  void RepaintPageItem();
  // The page's 1/UserUnit, the least step of a dragged line; 1 when the UserUnit is not a
  // positive finite number.
  double PageUnitStep() const;
  // The page item's bounding rectangle in item coordinates.
  QRectF PageRectInItem() const;
  bool IsKeptEdge(int column) const;
  // Whether the grabbed row edge follows the pointer: alone, or at a corner with the column line.
  bool RowEdgeTakesPart() const;
  void AddLinePress();
  void MoveLinePress();
  void ErasePress();
  void RemovePress();
  void Drag(const QPointF& pointer);
  void FinishDrag();

  MainDocViewPageItem* pageItem_;
  quint64 section_ = 0;
  int tool_ = CEC::NoTool;
  double penWidth_ = 1;
  double tolerance_ = 4;
  double handleSize_ = 5;
  QList<ColumnLine> columns_;
  QList<double> rows_;
  QList<QRectF> tokens_;
  quint64 firstKept_ = 0;
  quint64 keptEnd_ = 0;
  bool customRowLines_ = false;
  bool connected_ = false;
  QPointF pressPoint_;
  bool dragging_ = false;
  int grabbedColumn_ = -1;
  int grabbedRow_ = -1;
  double offsetX_ = 0;
  double offsetY_ = 0;
  double grabbedX_ = 0;
  double grabbedY_ = 0;
  double lowY_ = 0;
  double highY_ = 0;
  double lowX_ = 0;
  double highX_ = 0;
  QMenu* menu_;
  QAction* typeActions_[3] = {};
  QPointF menuPoint_;
};

}  // namespace Velmora::Kax
