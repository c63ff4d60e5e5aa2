#pragma once
// The check box items of one field name, kept in step: after a click every widget of the field
// shows the state the library now holds.
#include <QList>
#include <QObject>
#include <QString>

namespace Velmora::Kax {

class CheckBoxFormFieldItem;

class CheckBoxGroupControler : public QObject {
  Q_OBJECT

 public:
  explicit CheckBoxGroupControler(QObject* parent) : QObject(parent) {}

  void SetName(const QString& name) { name_ = name; }
  QString GetName() const { return name_; }
  bool IsEmpty() const { return items_.isEmpty(); }
  void AddItem(CheckBoxFormFieldItem* item) { items_.append(item); }
  QList<CheckBoxFormFieldItem*> GetItems() const { return items_; }
  // False when the item was not in the group.
  bool RemoveItem(CheckBoxFormFieldItem* item) { return items_.removeOne(item); }
  // Every item renders and shows its appearance anew, in list order.
  void UpdateItems();

 private:
  QString name_;
  QList<CheckBoxFormFieldItem*> items_;
};

}  // namespace Velmora::Kax
