#pragma once
// The header of a collapsible panel: its name and an image button, the button on the left
// (button side 1) or on the right (any other side).
#include <QWidget>

class QLabel;

namespace Velmora::Kax {

class PixmapButton;

class BasicShowHidePanelWidget : public QWidget {
  Q_OBJECT

 public:
  BasicShowHidePanelWidget(const QString& name, const QString& imagePath, int buttonSide,
                           QWidget* parent = nullptr);

  QLabel* GetNameLabel() const { return nameLabel_; }
  PixmapButton* GetButton() const { return button_; }

 private:
  QLabel* nameLabel_;
  PixmapButton* button_;
};

}  // namespace Velmora::Kax
