#pragma once
// The hover tooltip of an annotation: its modification date over a line and its text, on an
// opaque pale yellow ground with a thin frame. It keeps its size on the screen whatever the
// zoom and the turn of the page, wraps its text to a readable width (at most the room the
// screen gives it) and stands where it is wholly on the screen: moved left and up from the
// corner it is given as far as it has to be.
#include <QDateTime>
#include <QGraphicsObject>

class QGraphicsProxyWidget;
class QLabel;

namespace Velmora::Kax {

class AnnotationTooltipDisplay : public QGraphicsObject {
  Q_OBJECT

 public:
  static constexpr const char* kDateFormat = "dd/MM/yyyy hh:mm:ss";
  // The widest the text runs before it wraps, in pixels.
  static constexpr int kTextWidth = 360;
  // The space kept between the tooltip and the edges of the room it has, in pixels.
  static constexpr int kScreenMargin = 4;

  // (x, y) is the corner in the parent's coordinates where the tooltip's top-left goes.
  AnnotationTooltipDisplay(qreal x, qreal y, const QDateTime& date, const QString& text, QGraphicsItem* parent);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  QString GetDateText() const;
  QString GetText() const;
  // The colour of the ground.
  static QColor GroundColor();

 private:
  // The rectangle, in the coordinates of the first view's viewport, that the tooltip has to
  // stay in: the viewport's within the screen's available area; empty without a view.
  QRect Room() const;
  // Moves the tooltip by whole pixels so that it lies in Room().
  void KeepInRoom();

  QString text_;
  QRectF rect_;
  qreal margin_ = 1;
  QGraphicsProxyWidget* proxy_;
  QLabel* dateLabel_;
  QLabel* textLabel_;
  QWidget* widget_;
};

}  // namespace Velmora::Kax
