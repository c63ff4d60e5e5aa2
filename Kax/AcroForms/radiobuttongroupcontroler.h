#pragma once
// The radio button items of one field, on every page of the view, kept in step: after a click
// or an edit every widget of the field shows the state the library now holds.
#include <QList>
#include <QObject>
#include <QString>

namespace Velmora::Kax {

class RadioButtonFormFieldItem;

class RadioButtonGroupControler : public QObject {
  Q_OBJECT

 public:
  explicit RadioButtonGroupControler(QObject* parent) : QObject(parent) {}

  void SetName(const QString& name) { name_ = name; }
  QString GetName() const { return name_; }
  // No check for duplicates.
  void AddButton(RadioButtonFormFieldItem* item) { buttons_.append(item); }
  // Removes the first occurrence; false when the item was not in the group.
  bool RemoveButton(RadioButtonFormFieldItem* item) { return buttons_.removeOne(item); }
  QList<RadioButtonFormFieldItem*> GetButtons() const { return buttons_; }
  bool IsEmpty() const { return buttons_.isEmpty(); }
  // Every button renders and shows its appearance anew, in registration order.
  void UpdateAll();

 private:
  QString name_;
  QList<RadioButtonFormFieldItem*> buttons_;
};

}  // namespace Velmora::Kax
