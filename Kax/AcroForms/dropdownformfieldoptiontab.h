#pragma once
// The "Options" tab of a drop-down field: its items with their export values, the default
// choice, sorting and custom text. The choice goes in and out as an export value.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Kax/AcroForms/itemlistoptiontab.h"

namespace Velmora::Kax {

class DropDownFormFieldOptionTab : public ItemListOptionTab {
  Q_OBJECT

 public:
  explicit DropDownFormFieldOptionTab(QWidget* parent = nullptr);

  void SetValues(bool customText, bool sorted, const QString& selection, const QStringList& exportedValues,
                 const QStringList& items);
  // "EditComboBox", "SortComboBox" and "ComboBoxSelection" (the selected row's export value)
  // when changed; "ComboBoxItems" and "ComboBoxExportedValues" together, index for index, when
  // either list changed.
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  QCheckBox* GetCustomTextBox() const { return second_; }

 private:
  bool initialCustomText_ = false;
  bool initialSorted_ = false;
  QString initialSelection_;
  QStringList initialItems_;
  QStringList initialExports_;
};

}  // namespace Velmora::Kax
