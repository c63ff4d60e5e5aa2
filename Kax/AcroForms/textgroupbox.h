#pragma once
// The "Text" box of the appearance tab: the font size, typed or picked, and the text colour.
#include <QGroupBox>

class QComboBox;
class QLabel;

namespace Velmora::Kax {

class ColorButton;

class TextGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit TextGroupBox(QWidget* parent = nullptr);

  QComboBox* GetTextSize() const { return size_; }
  ColorButton* GetColorButton() const { return color_; }
  QLabel* GetLabel() const { return label_; }

 private:
  QLabel* label_;
  QComboBox* size_;
  ColorButton* color_;
};

}  // namespace Velmora::Kax
