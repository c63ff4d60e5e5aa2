#pragma once
// The usage hint under the check box option tab.
#include <QGroupBox>

namespace Velmora::Kax {

class CheckFormFieldGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit CheckFormFieldGroupBox(QWidget* parent = nullptr);
};

}  // namespace Velmora::Kax
