#pragma once
// The flags box of the general tab: shown or hidden, read-only, required, and the field's
// orientation, which is shown only.
#include <QGroupBox>

class QCheckBox;
class QComboBox;

namespace Velmora::Kax {

class PropertiesGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit PropertiesGroupBox(QWidget* parent = nullptr);

  // "Visible" (index 0) or "Hidden" (index 1).
  QComboBox* GetVisibility() const { return visibility_; }
  QComboBox* GetOrientation() const { return orientation_; }
  QCheckBox* GetReadOnly() const { return readOnly_; }
  QCheckBox* GetRequired() const { return required_; }

 private:
  QComboBox* visibility_;
  QComboBox* orientation_;
  QCheckBox* readOnly_;
  QCheckBox* required_;
};

}  // namespace Velmora::Kax
