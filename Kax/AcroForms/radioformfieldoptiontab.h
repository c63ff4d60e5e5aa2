#pragma once
// The "Options" tab of a radio button: its default on state, selection in unison with
// same-named buttons and no toggling to off, and a hint on forming radio groups.
#include <QGroupBox>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;

namespace Velmora::Kax {

// The hint under the switches.
class RadioFormFieldGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit RadioFormFieldGroupBox(QWidget* parent = nullptr);
};

class RadioFormFieldOptionTab : public QWidget {
  Q_OBJECT

 public:
  explicit RadioFormFieldOptionTab(QWidget* parent = nullptr);

  void SetValues(bool checked, bool unison, bool noToggleOff);
  // "RadioChecked", "RadioUnison" and "RadioNoToggleOff", each only when its box differs from
  // the value given to SetValues (false, false and true before any filling).
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  QCheckBox* GetCheckedBox() const { return checked_; }
  QCheckBox* GetUnisonBox() const { return unison_; }
  QCheckBox* GetNoToggleBox() const { return noToggle_; }

 public slots:
  void EnableAllWidgets(bool enabled);

 private:
  bool initialChecked_ = false;
  bool initialUnison_ = false;
  bool initialNoToggleOff_ = true;
  QCheckBox* checked_;
  QCheckBox* unison_;
  QCheckBox* noToggle_;
};

}  // namespace Velmora::Kax
