#pragma once
// The invisible rectangle that follows a form field inside its item. It carries the field's
// tool tip, the required flag and the sub-mode; it paints nothing that can be seen.
#include <QGraphicsRectItem>
#include <array>

namespace Velmora::Kax {

// The eight 6 x 6 handle squares on a bounding rectangle: corners, top and bottom middles,
// left and right middles.
std::array<QRectF, 8> MakeHandleSquares(const QRectF& bounds);

class BorderRectangle : public QGraphicsRectItem {
 public:
  explicit BorderRectangle(QGraphicsItem* parent);

  void SetBorderRect(const QRectF& rect);
  void SetRequired(bool required);
  bool IsRequired() const { return required_; }
  void SetSubMode(int subMode);
  int GetSubMode() const { return subMode_; }
  void SetToolTip(const QString& text) { setToolTip(text); }
  const std::array<QRectF, 8>& GetHandles() const { return handles_; }

  // The rectangle grown by 3 on every side.
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  bool required_ = false;
  int subMode_ = 2;
  std::array<QRectF, 8> handles_;
};

}  // namespace Velmora::Kax
