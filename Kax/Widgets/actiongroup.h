#pragma once
// An exclusive group of checkable actions: checking one unchecks the one checked before.
// Unlike QActionGroup it lets the user uncheck the checked action, leaving none checked.
#include <QList>
#include <QObject>

class QAction;

namespace Velmora::Kax {

class ActionGroup : public QObject {
  Q_OBJECT

 public:
  explicit ActionGroup(QObject* parent = nullptr);

  // Groups a checkable action; any other is left out and logged.
  void AddAction(QAction* action);
  const QList<QAction*>& GetActions() const { return actions_; }

 public slots:
  void ActionToggled(bool checked);

 private:
  QList<QAction*> actions_;
  bool exclusive_ = true;
  QList<QAction*> checked_;
};

}  // namespace Velmora::Kax
