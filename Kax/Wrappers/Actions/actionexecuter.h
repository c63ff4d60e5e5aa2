#pragma once
// Runs PDF actions on one document view and announces each one carried out.
#include <QObject>

namespace Velmora::Kax {

class ActionTarget;
class PDFAction;

class ActionExecuter : public QObject {
  Q_OBJECT

 public:
  ActionExecuter(ActionTarget* view, QObject* parent);

  // Executes `action` on the view; emits ActionExecuted when it answers true.
  void ExecuteAction(PDFAction* action);

 signals:
  void ActionExecuted(Velmora::Kax::PDFAction* action);

 private:
  ActionTarget* view_;
};

}  // namespace Velmora::Kax
