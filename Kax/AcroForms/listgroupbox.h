#pragma once
// The hint under the item list of the drop-down and list box option tabs.
#include <QGroupBox>

namespace Velmora::Kax {

class ListGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit ListGroupBox(QWidget* parent = nullptr);
};

}  // namespace Velmora::Kax
