#pragma once
// The button of a push button field on the page: no border, background or text, so that the
// field's rendered appearance is what shows.
#include <QPushButton>

namespace Velmora::Kax {

class PushButtonFormFieldWidget : public QPushButton {
  Q_OBJECT

 public:
  explicit PushButtonFormFieldWidget(QWidget* parent = nullptr);
};

}  // namespace Velmora::Kax
