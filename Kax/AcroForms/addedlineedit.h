#pragma once
// The item text box of the drop-down and list box option tabs: tells its whole text after
// every key press.
#include <QLineEdit>

namespace Velmora::Kax {

class AddedLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 signals:
  void ContentChanged(QString text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace Velmora::Kax
