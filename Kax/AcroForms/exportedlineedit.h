#pragma once
// The export value box of the drop-down and list box option tabs: tells its text when it
// loses the focus, which is when an edited export value is taken.
#include <QLineEdit>

namespace Velmora::Kax {

class ExportedLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 signals:
  void ExportedValueEdited(QString text);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace Velmora::Kax
