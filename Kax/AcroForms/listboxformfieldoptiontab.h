#pragma once
// The "Options" tab of a list box field: its items with their export values, the default
// choice (the selected rows, given and reported as export values), sorting and multiple
// selection.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Kax/AcroForms/itemlistoptiontab.h"

namespace Velmora::Kax {

class ListBoxFormFieldOptionTab : public ItemListOptionTab {
  Q_OBJECT

 public:
  explicit ListBoxFormFieldOptionTab(QWidget* parent = nullptr);

  // A sort switch that turns on sorts the rows at once; one already on from the previous
  // filling leaves them in the given order.
  void SetValues(bool multiSelection, bool sort, const QStringList& selection,
                 const QStringList& exportedValues, const QStringList& items);
  // "Multiselection", "SortListBox" and "ListBoxSelection" when changed; "ListBoxItems" and
  // "ListBoxExportedValues" together, index for index, when either list changed.
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  QCheckBox* GetMultipleSelectionBox() const { return second_; }

 public slots:
  void ChangeSelectionModel(int state);

 private:
  bool initialMultiSelection_ = false;
  bool initialSort_ = false;
  QStringList initialSelection_;
  QStringList initialItems_;
  QStringList initialExports_;
};

}  // namespace Velmora::Kax
