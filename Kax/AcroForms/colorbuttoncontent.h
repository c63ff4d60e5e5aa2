#pragma once
// The coloured square inside a colour button. It shows its colour through a style sheet and
// passes its mouse presses and releases on to the button around it.
#include <QColor>
#include <QPushButton>

namespace Velmora::Kax {

class ColorButtonContent : public QPushButton {
  Q_OBJECT

 public:
  explicit ColorButtonContent(QWidget* parent = nullptr);

  void SetColor(const QColor& color);
  QColor GetColor() const { return color_; }
  // The sunken look while the button is held down, the raised one otherwise.
  void SetPressed(bool pressed);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor color_{255, 255, 255};
};

}  // namespace Velmora::Kax
