#pragma once
// The "Options" tab of a check box field: whether the box is checked by default, and its
// export value, shown only (the check box model does not write it).
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace Velmora::Kax {

class CheckFormFieldOptionTab : public QWidget {
  Q_OBJECT

 public:
  explicit CheckFormFieldOptionTab(QWidget* parent = nullptr);

  void SetValues(bool checked, const QString& exportedValue);
  // "CheckBoxChecked" when the box changed.
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  QLineEdit* GetExportedValueEdit() const { return exported_; }
  QCheckBox* GetCheckedBox() const { return checked_; }

 private:
  bool initialChecked_ = false;
  QLineEdit* exported_;
  QCheckBox* checked_;
};

}  // namespace Velmora::Kax
