#pragma once
// The option tab of list box fields in the properties dialog. It keeps the values it is given and,
// having no controls yet, reports no change.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace Velmora::Kax {

class ListBoxFormFieldOptionTab : public QWidget {
  Q_OBJECT

 public:
  explicit ListBoxFormFieldOptionTab(QWidget* parent = nullptr);

  void SetValues(bool multiSelection, bool sort, const QStringList& selection,
                 const QStringList& exportedValues, const QStringList& items);
  void GetChangedProperties(QMap<QString, QVariant>& properties);

 public slots:
  void EnableAllWidgets(bool enabled);

 private:
  bool initialMultiSelection_ = false;
  bool initialSort_ = false;
  QStringList initialSelection_;
  QStringList initialItems_;
  QStringList initialExports_;
};

}  // namespace Velmora::Kax
