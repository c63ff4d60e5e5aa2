#pragma once
// A small button showing a colour; a click opens the colour dialog, and a different colour
// chosen there becomes the button's colour.
#include <QColor>
#include <QWidget>

namespace Velmora::Kax {

class ColorButtonContent;

class ColorButton : public QWidget {
  Q_OBJECT

 public:
  explicit ColorButton(QWidget* parent = nullptr);

  void SetColor(const QColor& color);
  QColor GetColor() const;
  bool IsHovered() const { return hover_; }
  bool HasFocusMark() const { return focus_; }

 signals:
  // A different, valid colour was chosen in the dialog.
  void ColorHasToBeChanged(QColor color);
  // After every mouse release on the button.
  void Clicked();

 public slots:
  // Runs the colour dialog; a cancelled dialog or the same colour changes nothing.
  void ShowColorDialog();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorButtonContent* content_;
  bool hover_ = false;
  bool focus_ = false;
};

}  // namespace Velmora::Kax
