#pragma once
// The line edit inside a drop-down field's combo box: it takes keys only while the field's
// editable-text flag is set.
#include <QColor>
#include <QLineEdit>

namespace Velmora::Kax {

class LineEditComboBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineEditComboBox(QWidget* parent = nullptr);

  void SetTextColor(const QColor& colour) { colour_ = colour; }
  QColor GetTextColor() const { return colour_; }
  void SetEditable(bool editable) { editable_ = editable; }
  bool IsEditable() const { return editable_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor colour_;
  bool editable_ = false;
};

}  // namespace Velmora::Kax
