#pragma once
// The "Actions" tab of a push button field: triggers and the actions attached to them. No
// property carries actions, so the tab reports nothing; the dialog shows it disabled.
#include <QWidget>

namespace Velmora::Kax {

class ActionsGroupBox;
class AddActionsGroupBox;

class ButtonFormFieldActionsTab : public QWidget {
  Q_OBJECT

 public:
  explicit ButtonFormFieldActionsTab(QWidget* parent = nullptr);

  AddActionsGroupBox* GetAddActionsBox() const { return add_; }
  ActionsGroupBox* GetActionsBox() const { return actions_; }

 private:
  AddActionsGroupBox* add_;
  ActionsGroupBox* actions_;
};

}  // namespace Velmora::Kax
