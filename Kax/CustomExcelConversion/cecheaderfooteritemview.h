#pragma once
// The header band or the footer band of one page in the custom spreadsheet mode: a translucent
// strip with a solid line along its inner edge. In the item's own coordinates the band is always
// a horizontal strip whose line is its bottom edge (header) or its top edge (footer); the page
// controller turns the item on a turned page. The line is dragged with the left button while a
// dashed prediction follows the pointer; the release reports the new line position in page units
// and the band waits for the page controller to move it. The band never writes to the page.
//
// The reported position is not clamped to the page: the conversion page decides.
#include <QColor>
#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QRectF>

class QMenu;

namespace Velmora::Kax {

class MainDocViewPageItem;

// The dashed line that follows the pointer while the band's line is dragged.
class CECHeaderFooterItemViewPrediction : public QGraphicsItem {
 public:
  CECHeaderFooterItemViewPrediction(const QRectF& rect, int bandKind, QGraphicsItem* parent);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  // The top edge moves to y, the bottom edge stays.
  void SetTop(qreal y);
  // The bottom edge moves to y, the top edge stays.
  void SetBottom(qreal y);
  void SetRect(const QRectF& rect);
  const QRectF& GetRect() const { return rect_; }

 private:
  QRectF rect_;
  int bandKind_;
};

class CECHeaderFooterItemView : public QGraphicsObject {
  Q_OBJECT

 public:
  enum BandKind : int { Header = 0, Footer = 1 };

  // `parent` is the page item's bands layer.
  CECHeaderFooterItemView(int rotation, int bandKind, MainDocViewPageItem* pageItem, QGraphicsItem* parent);
  ~CECHeaderFooterItemView() override;

  int GetRotation() const { return rotation_; }
  int GetBandKind() const { return bandKind_; }
  const QRectF& GetBandRect() const { return band_; }
  // The line's y in item coordinates.
  qreal GetLineY() const;
  double GetTolerance() const { return tolerance_; }
  bool IsDragging() const { return dragging_; }
  QMenu* GetContextMenu() const { return menu_; }
  CECHeaderFooterItemViewPrediction* GetPrediction() const { return prediction_; }

  void SetBandRect(const QRectF& rect);
  // Moves the line to a position in page units.
  void SetHeaderPosition(qreal pos);
  void SetFooterPosition(qreal pos);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void UpdateTolerance();

 signals:
  void HeaderPositionChangeRequest(qreal yPos);
  void FooterPositionChangeRequest(qreal yPos);
  void DisableHeaderRequest();
  void DisableFooterRequest();

 protected:
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  // Whether the conversion page is turned by a quarter, so that the line runs across page-item x.
  bool LineAlongPageX() const;
  // The item y of a page position.
  qreal ItemYFromPage(qreal pos) const;
  // Moves the band's bottom (header) or top (footer) edge and the prediction's to a page position.
  void MoveLineTo(qreal pos, bool bottom);
  // The page position of an item y on the line.
  qreal PageFromItemY(qreal y) const;

  int rotation_;
  QRectF band_;
  QColor fill_{118, 142, 154, 100};
  int bandKind_;
  bool dragging_ = false;
  MainDocViewPageItem* pageItem_;
  CECHeaderFooterItemViewPrediction* prediction_;
  QMenu* menu_;
  double tolerance_ = 5;
};

}  // namespace Velmora::Kax
