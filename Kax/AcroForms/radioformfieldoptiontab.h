#pragma once
// The option tab of radio button fields in the properties dialog. It keeps the values it is given and,
// having no controls yet, reports no change.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace Velmora::Kax {

class RadioFormFieldOptionTab : public QWidget {
  Q_OBJECT

 public:
  explicit RadioFormFieldOptionTab(QWidget* parent = nullptr);

  void SetValues(bool checked, bool unison, bool noToggleOff);
  void GetChangedProperties(QMap<QString, QVariant>& properties);

 public slots:
  void EnableAllWidgets(bool enabled);

 private:
  bool initialChecked_ = false;
  bool initialUnison_ = false;
  bool initialNoToggleOff_ = false;
};

}  // namespace Velmora::Kax
