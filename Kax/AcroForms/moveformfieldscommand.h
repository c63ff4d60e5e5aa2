#pragma once
// Moves the listed fields of a page by an offset in page units (y upwards), as a finished drag
// of the selection reports it; the page controller moves the items by the same offset, and back
// by its negation after an undo.
#include <QList>

#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class MoveFormFieldsCommand : public FormFieldsCommand {
 public:
  MoveFormFieldsCommand(quint32 pageNo, double dx, double dy, QList<quint32> indices, PdfDocument* document,
                        MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  void Refresh(double dx, double dy);

  double dx_, dy_;
  QList<quint32> indices_;
};

}  // namespace Velmora::Kax
