#pragma once
// The choice of a trigger and an action to add to a push button's action tree.
#include <QGroupBox>
#include <QString>

class QComboBox;

namespace Velmora::Kax {

class AddActionsGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit AddActionsGroupBox(QWidget* parent = nullptr);

  QComboBox* GetTriggers() const { return triggers_; }
  QComboBox* GetActions() const { return actions_; }

 signals:
  void NewActionHasToBeAdded(QString trigger, QString action, quint32 actionIndex);

 public slots:
  void PrepareActionsForAdding();

 private:
  QComboBox* triggers_;
  QComboBox* actions_;
};

}  // namespace Velmora::Kax
