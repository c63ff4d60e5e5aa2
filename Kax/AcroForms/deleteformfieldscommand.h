#pragma once
// Removes fields of a page by their indexes (ascending) and their items; undo brings both back.
#include <QList>

#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class DeleteFormFieldsCommand : public FormFieldsCommand {
 public:
  DeleteFormFieldsCommand(quint32 pageNo, QList<quint32> indices, PdfDocument* document,
                          MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  // A removal the library refuses fails the command before any item goes.
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  QList<quint32> indices_;
};

}  // namespace Velmora::Kax
