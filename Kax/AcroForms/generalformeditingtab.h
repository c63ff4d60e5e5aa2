#pragma once
// The "General" tab of the form field properties dialog: the field's partial name, tool tip,
// visibility and read-only and required flags.
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

class QLineEdit;

namespace Velmora::Kax {

class PropertiesGroupBox;

class GeneralFormEditingTab : public QWidget {
  Q_OBJECT

 public:
  explicit GeneralFormEditingTab(QWidget* parent = nullptr);

  // `hidden` is the map's "Visibility": true for a hidden field.
  void SetValues(bool readOnly, bool required, bool hidden, const QString& name, const QString& toolTip,
                 const QString& orientation);
  // "ReadOnly", "Required", "Name", "ToolTip" and "Visibility", each when it changed; never
  // "Orientation".
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  QLineEdit* GetNameEdit() const { return name_; }
  QLineEdit* GetToolTipEdit() const { return toolTip_; }
  PropertiesGroupBox* GetPropertiesBox() const { return properties_; }

 private:
  bool initialReadOnly_ = false;
  bool initialRequired_ = false;
  bool initialHidden_ = true;
  QString initialName_;
  QString initialToolTip_;
  QString initialOrientation_;
  QLineEdit* name_;
  QLineEdit* toolTip_;
  PropertiesGroupBox* properties_;
};

}  // namespace Velmora::Kax
