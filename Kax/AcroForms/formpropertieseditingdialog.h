#pragma once
// The properties dialog of a form field: tabs by the field's kind, filled from the field's
// property map. Closing the dialog, however it is closed, confirms it: GetChangedProperties
// then gives only the properties the user changed.
#include <QDialog>
#include <QMap>
#include <QString>
#include <QVariant>

class QCheckBox;
class QPushButton;

namespace Velmora::Kax {

class AppearanceFormEditingTab;
class ButtonFormFieldActionsTab;
class ButtonFormFieldOptionTab;
class CheckFormFieldOptionTab;
class DropDownFormFieldOptionTab;
class FormPropertyTabWidget;
class GeneralFormEditingTab;
class ListBoxFormFieldOptionTab;
class RadioFormFieldOptionTab;
class TextFormFieldOptionsTab;

class FormPropertiesEditingDialog : public QDialog {
  Q_OBJECT

 public:
  FormPropertiesEditingDialog();

  // Fills the tabs of `kind` (a FormFieldsTypes code) from the map and sets the title.
  void SetProperties(const QMap<QString, QVariant>& properties, int kind);
  // Shows the tabs of `kind` and runs the dialog until it is closed.
  void Exec(int kind);
  // Shows the tabs of `kind` only; no page for a kind outside 0 to 5.
  void SetupTabs(int kind);
  // Adds the properties the user changed on the tabs of `kind`.
  void GetChangedProperties(QMap<QString, QVariant>& properties, int kind);

  int GetCurrentType() const { return currentType_; }
  FormPropertyTabWidget* GetTabWidget() const { return tabs_; }
  GeneralFormEditingTab* GetGeneralTab() const { return general_; }
  AppearanceFormEditingTab* GetAppearanceTab() const { return appearance_; }
  CheckFormFieldOptionTab* GetCheckBoxTab() const { return checkBox_; }
  ButtonFormFieldOptionTab* GetButtonTab() const { return button_; }
  ButtonFormFieldActionsTab* GetActionsTab() const { return actions_; }
  DropDownFormFieldOptionTab* GetDropDownTab() const { return dropDown_; }
  TextFormFieldOptionsTab* GetTextTab() const { return text_; }
  RadioFormFieldOptionTab* GetRadioTab() const { return radio_; }
  ListBoxFormFieldOptionTab* GetListBoxTab() const { return listBox_; }
  QCheckBox* GetLockedBox() const { return locked_; }
  QPushButton* GetCloseButton() const { return close_; }
  // The option tab of `kind`, or its actions tab for a push button; null for other kinds.
  QWidget* GetTypeTab(int kind) const;

 public slots:
  // Locks or unlocks the general and appearance tabs and the current kind's option tab (the
  // actions tab of a push button, which stays disabled).
  void LockEditing(bool locked);

 private:
  // Connects or disconnects the appearance tab's template signal to the option tab of `kind`
  // where that tab draws through the library's templates.
  void ConnectTemplateSignal(int kind, bool connectIt);

  int currentType_;
  GeneralFormEditingTab* general_;
  AppearanceFormEditingTab* appearance_;
  TextFormFieldOptionsTab* text_;
  CheckFormFieldOptionTab* checkBox_;
  RadioFormFieldOptionTab* radio_;
  ListBoxFormFieldOptionTab* listBox_;
  DropDownFormFieldOptionTab* dropDown_;
  ButtonFormFieldActionsTab* actions_;
  ButtonFormFieldOptionTab* button_;
  FormPropertyTabWidget* tabs_;
  QCheckBox* locked_;
  QPushButton* close_;
};

}  // namespace Velmora::Kax
